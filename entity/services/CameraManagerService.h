#pragma once

#include "base/containers/Array.h"
#include "core/world/InstalledService.h"

class WorldNode;

// The level's camera manager as the entities call it. level/ implements it (CameraManager) and the start-up table
// installs it; callers skip their step while none is. Main thread only.
class CameraManagerService : public InstalledService<CameraManagerService>
{
public:
    virtual ~CameraManagerService() = default;

    // Appends the active cameras in list order. A camera's world transform has the viewer's position in its
    // translation row and the viewing axis in its second row.
    virtual void GetActiveCameras(Array<WorldNode*>& out) = 0;

protected:
    CameraManagerService() = default;
};

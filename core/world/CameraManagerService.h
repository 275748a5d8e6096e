#pragma once

#include "base/containers/Array.h"
#include "base/math/ConvexVolume.h"
#include "core/world/InstalledService.h"

class WorldNode;

// The level's camera manager as the game layer calls it: the entities, and the particle systems beneath them. level/
// implements it (CameraManager) and the start-up table installs it; callers skip their step while none is. Main
// thread only.
class CameraManagerService : public InstalledService<CameraManagerService>
{
public:
    virtual ~CameraManagerService() = default;

    // Appends the active cameras in list order. A camera's world transform has the viewer's position in its
    // translation row and the viewing axis in its second row.
    virtual void GetActiveCameras(Array<WorldNode*>& out) = 0;
    // Appends the view volume of every camera of the level, in the order of the level's manager of cameras (the
    // camera describes its view and the volume is built from it); its origin is the camera's position.
    virtual void GetCameraVolumes(Array<ConvexVolume>& out) = 0;

protected:
    CameraManagerService() = default;
};

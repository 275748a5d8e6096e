#pragma once

#include "base/containers/Array.h"
#include "base/math/ConvexVolume.h"
#include "core/world/InstalledService.h"

class ObjectDatabase;

// The level's cameras as the subsystems beneath them see them: for the cameras of a database, in their manager's
// order, the view volume each camera's view describes. The particle systems ask it which hidden systems a camera
// could see. The cameras implement it when they come and the start-up table installs it; while none is installed
// there is no camera, and callers act as a level without one. Main thread only.
class CameraViewService : public InstalledService<CameraViewService>
{
public:
    virtual ~CameraViewService() = default;

    // Appends one view volume per camera of the database.
    virtual void GetViewVolumes(ObjectDatabase* database, Array<ConvexVolume>& volumes) = 0;

protected:
    CameraViewService() = default;
};

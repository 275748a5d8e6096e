#pragma once

#include "core/world/InstalledService.h"

class CoreObject;

// The bullet trails as the entities call them. weapons/ implements it (BulletTrails) and the start-up table installs
// it; callers skip their step while none is. Main thread only.
class BulletTrailsService : public InstalledService<BulletTrailsService>
{
public:
    virtual ~BulletTrailsService() = default;

    // Every trail names the new object wherever it named the old one (null clears it).
    virtual void ReplaceReference(CoreObject* oldObject, CoreObject* newObject) = 0;

protected:
    BulletTrailsService() = default;
};

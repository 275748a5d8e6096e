#pragma once

#include "core/world/InstalledService.h"

class CoreObject;

// The explosion blasts in progress as the entities call them. weapons/ implements it and the start-up table installs
// it; callers skip their step while none is. Main thread only.
class ExplosionBlastService : public InstalledService<ExplosionBlastService>
{
public:
    virtual ~ExplosionBlastService() = default;

    // Every blast names the new object wherever it named the old one (null clears it).
    virtual void ReplaceExplosionBlastReference(CoreObject* oldObject, CoreObject* newObject) = 0;

protected:
    ExplosionBlastService() = default;
};

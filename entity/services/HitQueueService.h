#pragma once

#include "core/world/InstalledService.h"
class CoreObject;
class HitInfo;

// The frame's hit processing as the entities hand hits to it: a queued hit is delivered to its victim with the
// damage rules when the frame processes hits. weapons/ implements it and the start-up table installs it; while none
// is installed a hit that would be queued is dropped. Main thread only.
class HitQueueService : public InstalledService<HitQueueService>
{
public:
    virtual ~HitQueueService() = default;

    // Copies the hit (its attacker and victim counted again).
    virtual void QueueHit(const HitInfo& hit) = 0;
    // The damage the hit would do after the damage rules (where no service is installed, callers take the hit's own
    // amount). HitInfo is only declared here, so that this folder stays beneath the entity core that defines it.
    virtual float GetFinalAmount(const HitInfo& hit) = 0;
    // A queued attacker or victim equal to the old object becomes the replacement (null drops it); the entity
    // manager calls it for every entity it removes.
    virtual void ReplaceHitQueueReference(CoreObject* oldObject, CoreObject* newObject) = 0;

protected:
    HitQueueService() = default;
};

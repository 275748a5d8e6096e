#pragma once

#include "core/world/InstalledService.h"
#include "entity/HitInfo.h"

class CoreObject;

// The frame's hit processing as the entities hand hits to it: a queued hit is delivered to its victim with the
// damage rules when the frame processes hits. weapons/ implements it and the start-up table installs it; while none
// is installed a hit that would be queued is dropped. Main thread only.
class HitQueueService : public InstalledService<HitQueueService>
{
public:
    virtual ~HitQueueService() = default;

    // Copies the hit (its attacker and victim counted again).
    virtual void QueueHit(const HitInfo& hit) = 0;
    // The damage the hit would do after the damage rules; the hit's own amount where no rules apply.
    virtual float GetFinalAmount(const HitInfo& hit) { return hit.mAmount; }
    // A queued attacker or victim equal to the old object becomes the replacement (null drops it); the entity
    // manager calls it for every entity it removes.
    virtual void ReplaceHitQueueReference(CoreObject* oldObject, CoreObject* newObject) = 0;

protected:
    HitQueueService() = default;
};

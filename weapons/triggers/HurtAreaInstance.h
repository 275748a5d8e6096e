#pragma once

#include "base/containers/Counted.h"
#include "weapons/triggers/AreaTrigger.h"

#include <cstdint>

class HurtAreaResource;
class MsgInit;

// An area trigger that hurts: while anything its mask admits stands in its area, each look at its input at least
// "UpdateTime" seconds of game time after the last volley queues one hit of the resource's "Damage" on every
// occupant (kind 32, zone 3, no attacker), delivered later in the frame by the damage rules. Players, friends and
// enemies are always admitted, it re-arms at once and never runs out. Without a resource it hurts nothing and its
// input stays off. Registered as "HurtAreaInstance" (parent "AreaTrigger").
class HurtAreaInstance : public AreaTrigger
{
    DROVMARK_DECLARE_CLASS(HurtAreaInstance)

public:
    // The UCF, Draskari and enemy bits every hurt area watches.
    static constexpr uint32_t kHurtMask = 0x700;

    HurtAreaInstance() = default;
    ~HurtAreaInstance() override;

    void OnInit(MsgInit& message) override;
    bool EvaluateInput() override;

    HurtAreaResource* GetResource() const { return mResource.Get(); }
    void SetResource(HurtAreaResource* resource);
    // When the last volley was queued (the initialisation's time before the first).
    float GetLastHitTime() const { return mLastHitTime; }

private:
    void QueueVolley(const Array<Entity*>& occupants);

    Counted<HurtAreaResource> mResource;
    float mLastHitTime = 0.0f;
};

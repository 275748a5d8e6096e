#pragma once

#include "weapons/pickups/Pickup.h"

#include <cstdint>

// A pickup of charges for the laser designator of the playable character Corwell. Placed without a resource, it takes
// the level's first laser-charge resource whose charges equal its own "NumCharges", else keeps its count with none;
// without any mesh it shows the level's static mesh "ChargePickup". Only a player whose actor takes the charges
// (Corwell's) collects it; anybody else leaves it for another player. Its checkpoint record is the entity's, then the
// charges (4 bytes), so that a pickup collected after a checkpoint comes back with them. Registered as
// "PickupLaserCharge". Main thread only.
class PickupLaserCharge : public Pickup
{
    DROVMARK_DECLARE_CLASS(PickupLaserCharge)

public:
    static constexpr const char* kDefaultMeshName = "ChargePickup";
    // The most charges a restored record may hold.
    static constexpr int32_t kMaxRestoredCharges = 100000;

    void Respawn() override;
    bool IsEmpty() override { return mNumCharges == 0; }
    bool OnTouched(MsgTriggerEvent& message) override;
    void GiveTo(Entity* actor) override;
    void SaveState(CheckpointStream& stream) override;
    void LoadState(CheckpointStream& stream) override;

    void OnInitLaserCharge(MsgInit& message);

    int32_t mNumCharges = 1;
};

#pragma once

#include "base/containers/Counted.h"
#include "collision/spatial/OrientedBox.h"
#include "core/object/ClassRegistration.h"
#include "weapons/triggers/UseArea.h"

#include <cstdint>

class MsgInit;
class VaultAreaResource;

// A low obstacle a player jumps over: the area's box is the obstacle, and an entry box lies on its +Y side (A) and,
// unless the area is one-way, on its -Y side (B): each reaches 2 m outward from the obstacle's centre plane, has its
// half width, ends at its designed top and reaches 0.2 m below its designed bottom (MsgInit lowers the area by 0.1 m
// and adds 0.1 to the height of "Extents" for that). A standing actor with the vault ability (64) inside an entry,
// facing across within 25 degrees (strictly), not changing stance, vaults while it holds Action; the action is a
// VaultAction. A resource's "One direction" overrides "OneWay". Usable as 0x40. Registered as "VaultAreaInstance"
// (parent "UseArea"). Main thread only.
class VaultAreaInstance : public UseArea
{
    DROVMARK_DECLARE_CLASS(VaultAreaInstance)

public:
    static constexpr uint32_t kClassFlags = 3;
    static constexpr uint32_t kUsableAsVault = 0x40;
    // The bit the area carries from its construction until its MsgInit.
    static constexpr uint32_t kUsableAsUninitialised = 0x80;
    static constexpr int32_t kUseKind = 5;
    static constexpr int32_t kRequiredAbility = 64;
    static constexpr float kHeadingTolerance = 0.43633234f;
    static constexpr int32_t kStandingMask = 4;

    VaultAreaInstance();
    ~VaultAreaInstance() override;

    void OnInit(MsgInit& message);

    VaultAreaResource* GetResource() const { return mResource.Get(); }
    void SetResource(VaultAreaResource* resource);

    // The use protocol: where to stand (the entry the actor is in), whether it may vault now, and the start.
    bool InteractionHook3(Entity* user, UsePlacement& placement) override;
    bool InteractionHook4(Entity* user, int kind) override;
    ActorAction* InteractionHook5(Entity* user, int kind, ControlState& state) override;

    const OrientedBox& GetEntryA() const { return mEntryA; }
    const OrientedBox& GetEntryB() const { return mEntryB; }

    bool mOneWay = false;
    int32_t mRequiredAbility = kRequiredAbility;

private:
    Counted<VaultAreaResource> mResource;
    OrientedBox mEntryA;
    OrientedBox mEntryB;
};

#pragma once

#include "base/containers/Counted.h"
#include "core/object/ClassRegistration.h"
#include "entity/services/AIEmplacedWeapon.h"
#include "entity/services/AIPeekArea.h"
#include "weapons/triggers/UseArea.h"

#include <cstdint>

class Actor;
class MsgInit;
class PeekAreaResource;

// A piece of cover a user peeks from: a fixed box of 0.8 x 0.7 x 2 about the origin (the designer's "Extents" plays
// no part), the stand position 0.7 out along the area's Y axis and 1 down. A player with the peek ability (0x200)
// whose weapon has a loaded "Peek.<weapon>" model set, newly pressing Action inside the box a tenth larger, gets a
// PeekAction. The AI mans it as an emplaced weapon: an agent reserves it (the reservation is not counted and is let
// go when the agent goes: ForgetAgent, or the reference replaced by null), takes its "AIBodyPeekArea", made by class
// name at MsgInit (none until the AI registers the class), and asks whether it hides the agent from its threats and
// lets it see its target. Usable as 0x200. Registered as "PeekAreaInstance" (parent "UseArea"). Main thread only.
class PeekAreaInstance : public UseArea, public AIEmplacedWeapon, public AIPeekArea
{
    DROVMARK_DECLARE_CLASS(PeekAreaInstance)

public:
    static constexpr uint32_t kClassFlags = 5;
    static constexpr uint32_t kUsableAsPeek = 0x200;
    static constexpr int32_t kUseKind = 1;
    static constexpr int32_t kCrouchedOrStanding = 6;
    static constexpr float kBoundsReach = 2.0f;
    static constexpr const char* kAIBodyClassName = "AIBodyPeekArea";

    enum UseState : int32_t
    {
        kIdle = 0,
        kEntering = 1,
        kPeeking = 2,
        kLeaving = 3,
    };
    // The AI's posture ids.
    enum Posture : int32_t
    {
        kPostureAny = 0,
        kPostureStanding = 1,
        kPostureCrouched = 2,
    };

    PeekAreaInstance();
    ~PeekAreaInstance() override;

    void OnInit(MsgInit& message);

    PeekAreaResource* GetResource() const { return mResource.Get(); }
    void SetResource(PeekAreaResource* resource);
    int32_t GetUseState() const { return mUseState; }
    void SetUseState(int32_t state) { mUseState = state; }
    CoreObject* GetReservedBy() const { return mReservedBy; }
    CoreObject* GetAIBody() const { return mAIBody.Get(); }

    // On the floor below the box's centre, 0.7 m out along the area's Y axis.
    Vector3 GetStandPosition();
    // The area's heading turned half round, in [0, 2 pi): a user faces the cover.
    float GetFacingHeading() const;
    int32_t GetRequiredPosture() const;
    // No threat of the agent sees the area: through the waypoint table for a threat on a waypoint, else through the
    // area waypoint's sector ranges at crouching height.
    bool IsHiddenFromThreats(CoreObject* agent);
    // The agent knows the entity as a threat and could see it from the area or a waypoint next to it.
    bool CanSeeThreat(CoreObject* agent, Entity* entity);
    // The agent's reservation is let go when it leaves the level.
    void ForgetAgent(CoreObject* agent);

    // Entity.
    void* InteractionHook1() override { return static_cast<AIEmplacedWeapon*>(this); }
    void Update(float dt) override;
    void ReplaceReferences(CoreObject* oldObject, CoreObject* newObject) override;
    bool InteractionHook3(Entity* user, UsePlacement& placement) override;
    bool InteractionHook4(Entity* user, int kind) override;
    ActorAction* InteractionHook5(Entity* user, int kind, ControlState& state) override;

    // AIEmplacedWeapon: the reservation is the claim, and its holder may claim it again.
    String GetEmplacedName() override { return GetName(); }
    void GetEmplacedBounds(Box& bounds) override;
    bool Claim(CoreObject* agent) override;
    void ReleaseClaim() override { mReservedBy = nullptr; }
    bool IsClaimed() override { return mReservedBy != nullptr; }
    bool IsClaimedBy(CoreObject* agent) override { return mReservedBy != nullptr && mReservedBy == agent; }
    // The stance mask of the required posture: 6 for any, 4 standing, 2 crouched.
    int32_t GetUseStance() override;
    float GetUseHeading() override { return GetFacingHeading(); }
    bool CanBeUsedByAgent(CoreObject* agent) override;
    bool IsBeingMounted() override { return mUseState == kEntering; }
    bool IsManned() override { return mUseState == kPeeking; }
    bool IsFree() override { return mUseState == kIdle; }
    Entity* GetEmplacedEntity() override { return this; }
    CoreObject* GetEmplacedAIBody() override { return mAIBody.Get(); }
    // Empty: the peek body fires the user's own weapons, which the action hands it.
    Array<Counted<CoreObject>> GetWeaponInterfaces() override { return Array<Counted<CoreObject>>(); }
    uint16_t GetNearestWaypoint(const String&) override { return GetNavWaypointId(); }
    bool NeedsRest() override { return true; }
    // Whether the agent should man the area against the target: the area on a waypoint, usable by the agent's actor,
    // hidden from the agent's threats and seeing the target.
    bool EvaluateForAgent(CoreObject* agent, Entity* target, int32_t& out);

    // AIPeekArea.
    Vector3 GetPeekStandPosition() override { return GetStandPosition(); }
    float GetPeekHeading() override { return GetFacingHeading(); }
    bool AllowsPeekPosition(int32_t position) override;

private:
    Counted<PeekAreaResource> mResource;
    int32_t mUseState = kIdle;
    // Not counted: cleared when the agent goes.
    CoreObject* mReservedBy = nullptr;
    Counted<CoreObject> mAIBody;
    bool mWaypointPending = false;
};

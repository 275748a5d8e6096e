/*
 * Turns a weapon choice into a request to the body's select-weapon goal and waits for that goal to
 * end. An Init gathers the weapon situation, lets a chooser pick, and passes the pick through
 * SwitchOr to SwitchTo; stowing goes to SwitchTo directly. Update then polls the same goal through
 * AwaitSwitch. The actions keep no state of their own: the wanted weapon lives in the body goal
 * between the two calls.
 */
#include "ai/agents/actions/AIActionSelectWeapon.h"

#include "ai/agents/AIAgent.h"
#include "ai/agents/AICommand.h"
#include "ai/agents/actions/AIIndividualFacts.h"
#include "ai/agents/actions/AIWeaponChoice.h"
#include "ai/agents/config/AIIndividualConfig.h"
#include "ai/bodies/AIBodyGoalContainer.h"
#include "ai/bodies/AIBodyInterface.h"
#include "ai/bodies/goals/AIBodyGoal.h"
#include "entity/services/AIMarker.h"

DROVMARK_DEFINE_CLASS(AIActionSelectBestWeapon, AIIndividualAction) {}
DROVMARK_DEFINE_CLASS(AIActionSelectReloadWeapon, AIIndividualAction) {}
DROVMARK_DEFINE_CLASS(AIActionSelectSuppressiveWeapon, AIActionSelectBestWeapon) {}
DROVMARK_DEFINE_CLASS(AIActionSelectScanWeapon, AIActionSelectBestWeapon) {}
DROVMARK_DEFINE_CLASS(AIActionSelectMoveWeapon, AIActionSelectBestWeapon) {}
DROVMARK_DEFINE_CLASS(AIActionSelectOrderedWeapon, AIActionSelectBestWeapon) {}
DROVMARK_DEFINE_CLASS(AIActionSelectCloseCombatWeapon, AIActionSelectBestWeapon) {}
DROVMARK_DEFINE_CLASS(AIActionSelectNullWeapon, AIActionSelectBestWeapon) {}

namespace
{

// Close combat rates every weapon at arm's length.
constexpr float kCloseCombatDistance = 0.5f;

// Null covers both an agent without a goal container and a container without this goal.
AIBodyGoalSelectWeapon* FindSelectGoal(AIAgent& agent)
{
    AIBodyGoalContainer* container = agent.GetBodyGoalContainer();
    return container != nullptr ? container->FindGoal<AIBodyGoalSelectWeapon>() : nullptr;
}

// The best weapon for the one situation the flag names (none: the plain fight), at the distance.
AIWeaponInterface* ChooseFor(AIAgent& agent, bool AIWeaponPurpose::*flag, float distance)
{
    AIWeaponPurpose purpose;
    if (flag != nullptr)
    {
        // The pointer to member raises one flag on a fresh purpose: &AIWeaponPurpose::mScan sets
        // mScan and leaves the other flags at their defaults.
        purpose.*flag = true;
    }
    return ChooseBestWeapon(GatherWeaponSituation(agent), purpose, distance);
}

// A null object, or one that is not a marker, yields a default Vector3 instead of a failure, so
// callers cannot tell it from a real position.
Vector3 ObjectPosition(CoreObject* object)
{
    auto* marker = object != nullptr ? RttiCast<AIMarker>(object) : nullptr;
    return marker != nullptr ? marker->GetWorldTransform().GetTranslation() : Vector3();
}

} // namespace

int32_t AIActionSelectBestWeapon::SwitchTo(AIAgent& agent, AIWeaponInterface* weapon)
{
    AIBodyGoalSelectWeapon* goal = FindSelectGoal(agent);
    if (goal == nullptr)
    {
        return kFailed;
    }
    // The weapon must be set before IsDone is asked, since the goal may still hold the weapon of
    // an earlier request.
    goal->SetWeapon(weapon);
    if (goal->IsDone())
    {
        return kDone;
    }
    // The container needs no null test here: a goal was found, so it exists.
    agent.GetBodyGoalContainer()->SetGoal<AIBodyGoalSelectWeapon>(kMainSlot);
    return kRunning;
}

// A null weapon means here that nothing qualified, and the goal is left untouched. In SwitchTo
// null is a real request, to hold no weapon.
int32_t AIActionSelectBestWeapon::SwitchOr(AIAgent& agent, AIWeaponInterface* weapon, int32_t withoutWeapon)
{
    return weapon != nullptr ? SwitchTo(agent, weapon) : withoutWeapon;
}

// A missing goal counts as finished, so the step cannot wait forever on a body that lost it. kDone
// tells that the goal stopped, not which weapon is in hand.
int32_t AIActionSelectBestWeapon::AwaitSwitch(AIAgent& agent)
{
    AIBodyGoalSelectWeapon* goal = FindSelectGoal(agent);
    return goal != nullptr && goal->IsActive() ? kRunning : kDone;
}

int32_t AIActionSelectBestWeapon::Init(AIAgent& agent, float time)
{
    (void)time;
    return SwitchOr(agent, ChooseFor(agent, nullptr, -1.0f), kFailed);
}

// The derived actions inherit this wait and override only Init.
int32_t AIActionSelectBestWeapon::Update(AIAgent& agent, const AITimeSlice& slice)
{
    (void)slice;
    return AwaitSwitch(agent);
}

int32_t AIActionSelectSuppressiveWeapon::Init(AIAgent& agent, float time)
{
    (void)time;
    return SwitchOr(agent, ChooseFor(agent, &AIWeaponPurpose::mSuppress, -1.0f), kFailed);
}

int32_t AIActionSelectScanWeapon::Init(AIAgent& agent, float time)
{
    (void)time;
    // kDone rather than kFailed: finding no scan weapon does not fail the step.
    return SwitchOr(agent, ChooseFor(agent, &AIWeaponPurpose::mScan, -1.0f), kDone);
}

int32_t AIActionSelectMoveWeapon::Init(AIAgent& agent, float time)
{
    (void)time;
    return SwitchOr(agent, ChooseFor(agent, &AIWeaponPurpose::mMove, -1.0f), kDone);
}

int32_t AIActionSelectCloseCombatWeapon::Init(AIAgent& agent, float time)
{
    (void)time;
    return SwitchOr(agent, ChooseFor(agent, &AIWeaponPurpose::mCloseCombat, kCloseCombatDistance), kFailed);
}

int32_t AIActionSelectOrderedWeapon::Init(AIAgent& agent, float time)
{
    (void)time;
    const AIWeaponSituation situation = GatherWeaponSituation(agent);
    // Without weapons the step fails before the order or the body is read.
    if (situation.mWeapons == nullptr)
    {
        return kFailed;
    }
    const AICommand* order = GetFrontCommand(agent);
    // With no front order the choice still runs, on these initial values.
    String weaponId;
    float distance = 0.0f;
    if (order != nullptr)
    {
        weaponId = order->mText;
        // The order's marker to the body: the order record keeps no region of its own.
        const Vector3 from = ObjectPosition(order->mObjectCount > 0 ? order->mObjects[0] : nullptr);
        const AIBodyInterface* body = agent.GetBodyGoalContainer()->GetBody();
        // Straight-line distance, height included: a marker offset from the body by (3, 0, 4)
        // gives 5.
        distance = (from - body->GetPosition()).Length();
    }
    return SwitchOr(agent, ChooseOrderedWeapon(situation, weaponId, distance), kFailed);
}

int32_t AIActionSelectNullWeapon::Init(AIAgent& agent, float time)
{
    (void)time;
    const AIIndividualConfig* configuration = GetIndividualConfiguration(agent);
    // A missing configuration counts as one that does not stow, and the weapon stays in hand.
    if (configuration == nullptr || !configuration->mStowWeapon)
    {
        return kDone;
    }
    // SwitchOr would take the null for a failed choice and post nothing, so the request goes
    // straight to SwitchTo.
    return SwitchTo(agent, nullptr);
}

int32_t AIActionSelectReloadWeapon::Init(AIAgent& agent, float time)
{
    (void)time;
    // This class does not derive from AIActionSelectBestWeapon, so it borrows the static helpers
    // by name and needs its own Update. The purpose carries no situation flag, as in the plain
    // fight.
    return AIActionSelectBestWeapon::SwitchOr(
        agent, ChooseReloadWeapon(GatherWeaponSituation(agent), AIWeaponPurpose()), kFailed);
}

int32_t AIActionSelectReloadWeapon::Update(AIAgent& agent, const AITimeSlice& slice)
{
    (void)slice;
    return AIActionSelectBestWeapon::AwaitSwitch(agent);
}

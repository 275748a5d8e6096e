/*
 * Checks how strongly each individual goal bids for control in a given situation, and what the end
 * of its plan does to the order behind it. Small subclasses replace the goals' questions about the
 * world with plain fields, and GoalRig supplies an armed individual facing one hostile. The large
 * table changes one rig per row, evaluates the goal at time 10 and compares its priority. The
 * remaining tests run goals over time: a flee order counting down, orders completing, recovery
 * after a failure, and goals placed on an agent that is no individual.
 */
#include "ai/agents/AICommand.h"
#include "ai/agents/actions/objects/AIActionPickCollectableObject.h"
#include "ai/agents/config/AIIndividualConfig.h"
#include "ai/agents/goals/AIGoalAttackMarker.h"
#include "ai/agents/goals/AIGoalClassList.h"
#include "ai/agents/goals/AIGoalCloseCombatAttack.h"
#include "ai/agents/goals/AIGoalEliminateThreats.h"
#include "ai/agents/goals/AIGoalFlee.h"
#include "ai/agents/goals/AIGoalIdle.h"
#include "ai/agents/goals/AIGoalKeepWeaponReady.h"
#include "ai/agents/goals/AIGoalMoveToPosition.h"
#include "ai/agents/goals/AIGoalPlayAnimation.h"
#include "ai/agents/goals/AIGoalPursueThreat.h"
#include "ai/agents/goals/AIGoalScanSurroundings.h"
#include "ai/agents/goals/AIGoalSearchThreat.h"
#include "ai/agents/goals/AIGoalSuppressThreats.h"
#include "ai/agents/goals/AIGoalTalk.h"
#include "ai/agents/goals/AIGoalWander.h"
#include "ai/agents/goals/objects/AIGoalCollectObject.h"
#include "ai/agents/goals/objects/AIGoalUseEmplacedWeapon.h"
#include "ai/agents/goals/objects/AIGoalUseIdleObject.h"
#include "ai/agents/goals/objects/AIGoalUseOrderedObject.h"
#include "ai/agents/goals/preservation/AIGoalFleeDangerArea.h"
#include "ai/agents/goals/preservation/AIGoalFleeSquad.h"
#include "ai/agents/goals/preservation/AIGoalHealSelf.h"
#include "ai/agents/goals/preservation/AIGoalRelocate.h"
#include "ai/agents/goals/preservation/AIGoalSurvival.h"
#include "ai/agents/goals/squad/AIGoalApproachSquad.h"
#include "ai/agents/goals/squad/AIGoalJoinSquad.h"
#include "ai/agents/goals/squad/AIPreferredSquad.h"
#include "core/object/ClassRegistry.h"
#include "tests/ai/AITestAgents.h"
#include "tests/ai/agents/actions/ActionTestWorld.h"
#include "tests/ai/agents/goals/ScriptedGoals.h"
#include "tests/ai/agents/goals/SpecialObjectFakes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <set>
#include <string>

using action_test::Rig;
using action_test::Thing;
using action_test::Things;
using action_test::Weapon;
using goal_test::ConfiguredRig;
using goal_test::ScriptedHealSelf;
using goal_test::ScriptedSurvival;
using goal_test::ScriptedWander;

namespace
{

// The goals with the individual's fire tests scripted, so that their rules are seen on their own.
class ScriptedKeepWeaponReady : public AIGoalKeepWeaponReady
{
public:
    // Decides which clips matter. Off target, the default, a low clip in either weapon calls for a
    // reload; on target only the weapon in hand counts.
    bool mOnTarget = false;

protected:
    // Ignores both arguments, so no line of fire, range or aim has to be arranged for a row to be
    // on target.
    bool CanFireAtTarget(AIAgent&, const AIThreat&) override { return mOnTarget; }
};

class ScriptedEliminateThreats : public AIGoalEliminateThreats
{
public:
    // True by default, so a row needs to touch it only to show that a threat out of reach of the
    // weapons is not fought.
    bool mCanEngage = true;

protected:
    bool CanEngage(AIAgent&, const AIThreat&) override { return mCanEngage; }
};

// Splits the fire test in two because the goal asks different questions at different times:
// whether the weapon in hand will do before it starts, and whether any weapon reaches the threat
// once it is active.
class ScriptedCloseCombat : public AIGoalCloseCombatAttack
{
public:
    // Both start false, which is the case that favours close combat: with no usable weapon the
    // goal bids 0.9 at 6 m.
    bool mAnyWeapon = false;
    bool mInHand = false;

protected:
    bool CanFireWithAnyWeapon(AIAgent&, const AIThreat&) override { return mAnyWeapon; }
    bool CanFireStrictly(AIAgent&, const AIThreat&) override { return mInHand; }
};

class ScriptedPursue : public AIGoalPursueThreat
{
public:
    // True by default, leaving the pursuit rows to depend on how long the threat has been lost.
    bool mCanFire = true;

protected:
    bool CanFireAtWithAnyWeapon(AIAgent&, const AIThreat&) override { return mCanFire; }
};

class ScriptedFleeDangerArea : public AIGoalFleeDangerArea
{
public:
    // The individual starts inside the area, so the rows about failed flights need no further
    // setup.
    bool mInside = true;

protected:
    bool IsInsideDangerArea(AIAgent&) override { return mInside; }
};

class ScriptedRelocate : public AIGoalRelocate
{
public:
    // Seconds spent in one spot, set directly so that no row has to let time pass.
    float mStationary = 0.0f;

protected:
    float GetStationaryTime(AIAgent&) override { return mStationary; }
};

// The preferred squad the two squad goals see.
template <class Goal>
class ScriptedSquadGoal : public Goal
{
public:
    // Left as made, it describes no preferred squad, and the join goal then bids 0.
    AIPreferredSquadView mView;

protected:
    // The override compiles only for goals that have this virtual function, which limits the
    // template to the squad goals.
    AIPreferredSquadView ViewSquad(AIAgent&) override { return mView; }
};
using ScriptedApproach = ScriptedSquadGoal<AIGoalApproachSquad>;
using ScriptedJoin = ScriptedSquadGoal<AIGoalJoinSquad>;

class ScriptedEmplaced : public AIGoalUseEmplacedWeapon
{
public:
    // Answers for the search for a gun. A gun already manned, or named in an order, comes from the
    // rig instead.
    bool mFinds = true;

protected:
    bool FindsEmplacedWeapon(AIAgent&) override { return mFinds; }
};

class ScriptedIdleObject : public AIGoalUseIdleObject
{
public:
    bool mFinds = true;

protected:
    bool FindsFreeIdleObject(AIAgent&) override { return mFinds; }
};

class ScriptedCollect : public AIGoalCollectObject
{
public:
    // The default choice holds no object, which is the "nothing found" row. The flag beside the
    // object marks the need as urgent and lifts the bid from 0.2 to 0.9.
    AICollectableChoice mChoice;

protected:
    AICollectableChoice FindObject(AIAgent&) override { return mChoice; }
};

// The goal of the class named after "AIGoal", with the individual's fire tests scripted where it has them.
Counted<AIGoal> MakeGoal(const std::string& name)
{
    // Each lambda states AIGoal* as its return type. Left to deduction, each would return its own
    // subclass pointer and no longer convert to the one function pointer type of the table.
    static const std::pair<const char*, AIGoal* (*)()> kScripted[] = {
        {"Survival", []() -> AIGoal* { return new ScriptedSurvival(); }},
        {"HealSelf", []() -> AIGoal* { return new ScriptedHealSelf(); }},
        {"PursueThreat", []() -> AIGoal* { return new ScriptedPursue(); }},
        {"Wander", []() -> AIGoal* { return new ScriptedWander(); }},
        {"FleeDangerArea", []() -> AIGoal* { return new ScriptedFleeDangerArea(); }},
        {"Relocate", []() -> AIGoal* { return new ScriptedRelocate(); }},
        {"ApproachSquad", []() -> AIGoal* { return new ScriptedApproach(); }},
        {"JoinSquad", []() -> AIGoal* { return new ScriptedJoin(); }},
        {"UseEmplacedWeapon", []() -> AIGoal* { return new ScriptedEmplaced(); }},
        {"UseIdleObject", []() -> AIGoal* { return new ScriptedIdleObject(); }},
        {"CollectObject", []() -> AIGoal* { return new ScriptedCollect(); }},
    };
    for (const auto& [scriptedName, make] : kScripted)
    {
        if (name == scriptedName)
        {
            return Counted<AIGoal>(make());
        }
    }
    // These three are scripted as well. A goal whose scripted form were skipped here would come
    // from the registry instead, and the casts in the table to its scripted class would then be
    // wrong.
    if (name == "KeepWeaponReady")
    {
        return Counted<AIGoal>(new ScriptedKeepWeaponReady());
    }
    if (name == "EliminateThreats")
    {
        return Counted<AIGoal>(new ScriptedEliminateThreats());
    }
    if (name == "CloseCombatAttack")
    {
        return Counted<AIGoal>(new ScriptedCloseCombat());
    }
    // A goal without a scripted form is made through the registry, so its class must be registered
    // by now. An unknown name or an abstract class ends as null, which the callers have to check.
    ClassDescriptor* goalClass = ClassRegistry::FindClass(String(("AIGoal" + name).c_str()));
    return Counted<AIGoal>(goalClass != nullptr ? RttiCast<AIGoal>(goalClass->Create()) : nullptr);
}

// An individual with a rifle in hand and a pistol beside it, and one hostile 5 m ahead (confirmed, in sight, last
// seen there) as its current target.
struct GoalRig : ConfiguredRig
{
    GoalRig()
    {
        // The order matters: index 0 is the rifle and index 1 the pistol, and mCurrent picks the
        // one in hand. The recovery test switches weapons by setting mCurrent to 1.
        body->mWeapons = {rifle.Get(), pistol.Get()};
        body->mCurrent = 0;
        ReadyWithConfiguration();
        hostile.mPosition = Vector3(0.0f, 5.0f, 0.0f);
        // Fully confirmed at 1.0. Rows that need a mere suspicion lower mConfirmation to 0.5.
        threat = &AddThreat(hostile, 1.0f);
        threat->mFlags |= AIThreat::kInSight;
        // The record keeps its own idea of where the hostile is, apart from the hostile's real
        // position. A row that moves one has to decide whether the other moves too.
        threat->mLastSeenPosition = hostile.mPosition;
        individual->SetCurrentTarget(Things::Ref(hostile));
    }
    // The alert level the threat knowledge reaches from a request at its next update; the update leaves the threat
    // record as the case set it.
    void Alert(int32_t level)
    {
        // The whole record is copied and put back because the update may change it. A row can
        // therefore edit the threat before or after calling Alert and keep its values.
        const AIThreat kept = *threat;
        // This only requests the level; it takes effect in the update on the next line.
        individual->GetThreats().SetAlertLevel(level);
        individual->GetThreats().Update(body.Get(), nullptr, 0.0f, 1.0f, 1.0f);
        *threat = kept;
        // A fatal check leaves only this helper and not the test that called it. The row then goes
        // on with a failure already recorded.
        ASSERT_EQ(individual->GetThreats().GetAlertLevel(), level);
    }
    // The hostile watches the individual from where the case put it: the threat knowledge's next update finds the
    // individual exposed at the level.
    void Expose(int32_t level)
    {
        // Must come before Alert, since the update inside it is what notices the watcher. For the
        // same reason a row that moves the hostile does so before calling Expose.
        hostile.mWatching = true;
        Alert(level);
        ASSERT_TRUE(individual->GetThreats().IsExposed());
    }
    // The second value matters only to some orders. For a flee order it is the duration in
    // seconds.
    void Order(int32_t type, float value2 = 0.0f)
    {
        AICommand command;
        command.mType = type;
        command.mValue2 = value2;
        individual->QueueCommand(command);
    }

    // An order to use the gun, which the holder (or nobody) has claimed.
    void OrderUse(int32_t type, CoreObject* holder)
    {
        AICommand command;
        command.mType = type;
        command.mSpecialObject = &gun;
        // Null leaves the gun free and the order can be followed, for a bid of 0.7. With another
        // individual as holder the same order gives 0.
        gun.mHolder = holder;
        individual->QueueCommand(command);
    }
    // Makes the goal the individual's current one (its plan is empty) and makes the gun its special object.
    void Man(AIGoal& goal, CoreObject* holder)
    {
        individual->AddGoal(&goal);
        // The goal is alone, but a goal at 0 is never chosen, so the situation must already give
        // it a positive priority. That is why the rows that man the gun raise the alert first. The
        // time is one 0.2 s slice before the table evaluates at 10.
        individual->SelectGoal(AITimeSlice{9.8f, 0.2f});
        ASSERT_EQ(individual->GetCurrentGoal(), &goal);
        individual->SetSpecialObject(&gun, String(), 0);
        // The claim changes hands after the goal has become current, which is how a row can show a
        // running goal losing its gun to someone else.
        gun.mHolder = holder;
        gun.mState = 2;
    }

    // Initialised before the constructor's body runs, so both weapons already exist when the
    // constructor hands them to the body.
    Counted<Weapon> rifle{new Weapon("rifle")};
    Counted<Weapon> pistol{new Weapon("pistol")};
    Thing hostile;
    AIThreat* threat = nullptr;
    special_test::Gun gun;
    special_test::Collectable pickup;
    // A second individual used purely as a rival claimant for the gun.
    Counted<AIIndividual> other{new AIIndividual()};
};

} // namespace

// One table of goal and situation to priority, for every goal built here.
TEST(AIIndividualGoals, PriorityBySituation)
{
    struct Case
    {
        const char* mName;
        const char* mGoal;
        // Changes the rig and the goal before the single evaluation. The goal arrives as its base
        // class, so rows that set scripted fields cast it to the class MakeGoal returns for that
        // name.
        std::function<void(GoalRig&, AIGoal&)> mSituation;
        float mPriority;
    };
    // Builds the situation of the rows that do nothing but raise the alert. The level is captured
    // by value because the returned lambda outlives this call.
    const auto alert = [](int32_t level) { return [level](GoalRig& rig, AIGoal&) { rig.Alert(level); }; };
    // A row states only its difference from the rig's starting point: calm, a rifle in hand, and
    // one confirmed hostile in sight 5 m ahead. A time written as "2 s ago" is counted back from
    // the evaluation at 10, so it appears as 8.0. An expected 0 means the goal does not compete at
    // all.
    const Case cases[] = {
        {"idle always", "Idle", [](GoalRig&, AIGoal&) {}, 0.1f},
        {"reload: nothing to refill", "KeepWeaponReady", [](GoalRig&, AIGoal&) {}, 0.0f},
        {"reload: no weapon set", "KeepWeaponReady", [](GoalRig& rig, AIGoal&) { rig.body->mHasWeapons = false; },
         0.0f},
        {"reload: an empty clip in hand in combat on target", "KeepWeaponReady",
         [](GoalRig& rig, AIGoal& goal)
         {
             // An empty clip bids 0.6225 and is the yardstick for the rows below, whose quarter
             // clips bid a fraction of it.
             rig.Alert(3);
             static_cast<ScriptedKeepWeaponReady&>(goal).mOnTarget = true;
             rig.rifle->mClip = 0.0f;
         },
         0.6225f},
        {"reload: a quarter clip, not exposed", "KeepWeaponReady",
         [](GoalRig& rig, AIGoal&) { rig.pistol->mClip = 0.25f; }, 0.43575f},
        {"reload: a quarter clip, exposed to a near threat", "KeepWeaponReady",
         [](GoalRig& rig, AIGoal&)
         {
             // Being watched from 5 m makes a reload that can wait unattractive: a quarter clip
             // bids 0.1245, a fifth of the empty clip's 0.6225. Unexposed it was 0.43575, seven
             // tenths of it.
             rig.Expose(3);
             rig.pistol->mClip = 0.25f;
         },
         0.1245f},
        {"reload: a quarter clip, exposed to a far threat", "KeepWeaponReady",
         [](GoalRig& rig, AIGoal&)
         {
             // Moved before Expose so that the update sees the hostile at 30 m. The bid of 0.31125
             // is half of 0.6225, between the near and the unexposed case.
             rig.hostile.mPosition = Vector3(0.0f, 30.0f, 0.0f);
             rig.threat->mLastSeenPosition = rig.hostile.mPosition;
             rig.Expose(3);
             rig.pistol->mClip = 0.25f;
         },
         0.31125f},
        {"reload: on target only the weapon in hand counts", "KeepWeaponReady",
         [](GoalRig& rig, AIGoal& goal)
         {
             // The rifle in hand is loaded, so the pistol's empty clip is ignored while on target.
             // The next row changes only mOnTarget and gets the full 0.6225.
             rig.Alert(3);
             static_cast<ScriptedKeepWeaponReady&>(goal).mOnTarget = true;
             rig.pistol->mClip = 0.0f;
         },
         0.0f},
        {"reload: off target every weapon counts", "KeepWeaponReady",
         [](GoalRig& rig, AIGoal&)
         {
             rig.Alert(3);
             rig.pistol->mClip = 0.0f;
         },
         0.6225f},
        {"reload: empty but nothing to reload from", "KeepWeaponReady",
         [](GoalRig& rig, AIGoal&)
         {
             // The two weapons are barred in different ways: the rifle has no spare clip, and the
             // pistol is out of ammunition altogether.
             rig.rifle->mClip = 0.0f;
             rig.rifle->mSpare = false;
             rig.pistol->mClip = 0.0f;
             rig.pistol->mOutOfAmmo = true;
         },
         0.0f},
        {"reload: an order asks for it", "KeepWeaponReady",
         [](GoalRig& rig, AIGoal&) { rig.Order(AICommand::kReadyWeapon); }, 0.7f},
        {"eliminate: near at alert 3", "EliminateThreats", alert(3), 0.9f},
        {"eliminate: far at alert 4", "EliminateThreats",
         [](GoalRig& rig, AIGoal&)
         {
             // Only the last seen position moves to 30 m while the hostile itself stays at 5 m.
             // The distance is judged from what the individual knows, and the bid falls from 0.9
             // to 0.4.
             rig.Alert(4);
             rig.threat->mLastSeenPosition = Vector3(0.0f, 30.0f, 0.0f);
         },
         0.4f},
        {"eliminate: a suspected threat is not fought", "EliminateThreats",
         [](GoalRig& rig, AIGoal&) { rig.threat->mConfirmation = 0.5f; }, 0.0f},
        {"eliminate: lost for longer than the lost time", "EliminateThreats",
         [](GoalRig& rig, AIGoal&)
         {
             rig.Alert(3);
             // The flag and the timer are both set, since a threat still marked as in sight is not
             // treated as lost however long the timer says.
             rig.threat->mFlags &= ~AIThreat::kInSight;
             rig.threat->mTimeOutOfSight = 5.5f;
         },
         0.0f},
        {"eliminate: no weapon can reach it", "EliminateThreats",
         [](GoalRig& rig, AIGoal& goal)
         {
             rig.Alert(3);
             static_cast<ScriptedEliminateThreats&>(goal).mCanEngage = false;
         },
         0.0f},
        {"eliminate: a protected threat", "EliminateThreats",
         [](GoalRig& rig, AIGoal&)
         {
             rig.Alert(3);
             rig.hostile.mProtection = 1.0f;
         },
         0.0f},
        {"eliminate: stealthy", "EliminateThreats",
         [](GoalRig& rig, AIGoal&)
         {
             // Stealth alone silences the goal, although the threat is confirmed, near and within
             // reach.
             rig.Alert(3);
             rig.individual->SetStealth(AIDirectableAgent::kStealthy);
         },
         0.0f},
        {"eliminate: failed with this weapon 2 s ago", "EliminateThreats",
         [](GoalRig& rig, AIGoal& goal)
         {
             rig.Alert(3);
             // A failure scales the bid down to 0.1 and recovers by 0.2 a second, so after 2 s the
             // factor is 0.1 + 2 * 0.2 = 0.5 and the bid 0.45. This holds because the rifle it
             // failed with is still in hand.
             goal.OnPlanFailed(*rig.individual, 8.0f);
         },
         0.9f * 0.5f},
        {"eliminate: an engage order while calm", "EliminateThreats",
         [](GoalRig& rig, AIGoal&) { rig.Order(AICommand::kEngage); }, 0.7f},
        {"talk: no order", "Talk", [](GoalRig&, AIGoal&) {}, 0.0f},
        {"talk: ordered", "Talk", [](GoalRig& rig, AIGoal&) { rig.Order(AICommand::kTalk); }, 1.0f},
        {"animation: ordered", "PlayAnimation", [](GoalRig& rig, AIGoal&) { rig.Order(AICommand::kPlayAnimation); },
         1.0f},
        {"attack marker: ordered", "AttackMarker", [](GoalRig& rig, AIGoal&) { rig.Order(AICommand::kAttackMarker); },
         0.7f},
        {"move: ordered", "MoveToPosition", [](GoalRig& rig, AIGoal&) { rig.Order(AICommand::kMoveUp); }, 0.7f},
        {"move: failed 2 s ago", "MoveToPosition",
         [](GoalRig& rig, AIGoal& goal)
         {
             rig.Order(AICommand::kMoveTo);
             // An ordered goal is held down after a failure as well: 0.7 becomes 0.35 two seconds
             // later. The order itself stays in place.
             goal.OnPlanFailed(*rig.individual, 8.0f);
         },
         0.7f * 0.5f},
        {"suppress: every threat hidden", "SuppressThreats",
         [](GoalRig& rig, AIGoal&)
         {
             rig.Alert(3);
             // Only the sight level drops to 0, while the flag that marks the threat as in sight
             // stays set. The goal goes by the level.
             rig.threat->mSightLevel = 0.0f;
         },
         0.36f},
        {"suppress: one in view", "SuppressThreats", alert(3), 0.0f},
        {"suppress: one believed close", "SuppressThreats",
         [](GoalRig& rig, AIGoal&)
         {
             rig.Alert(3);
             rig.threat->mSightLevel = 0.0f;
             // Hidden, but believed to be 2 m away. Suppression is meant for a threat at some
             // distance, so the bid of 0.36 from the row before last becomes 0.
             rig.threat->mEstimatedPosition = Vector3(0.0f, 2.0f, 0.0f);
         },
         0.0f},
        {"suppress: nothing loaded", "SuppressThreats",
         [](GoalRig& rig, AIGoal&)
         {
             rig.Alert(3);
             rig.threat->mSightLevel = 0.0f;
             // Neither weapon can shoot at once, the rifle for an empty clip and the pistol for
             // want of ammunition, so there is nothing to suppress with.
             rig.rifle->mClip = 0.0f;
             rig.pistol->mOutOfAmmo = true;
         },
         0.0f},
        {"suppress: an order, failed a second ago", "SuppressThreats",
         [](GoalRig& rig, AIGoal& goal)
         {
             rig.Order(AICommand::kSuppress);
             // Written into the field directly, because OnPlanFailed would complete a suppress
             // order, as the plan-end table further down shows, and leave nothing to evaluate. One
             // second after the failure the order is worth 0.7 * 0.2 = 0.14.
             goal.mFailedTime = 9.0f;
         },
         0.7f * 0.2f},
        {"close combat: panic at 3.5 m", "CloseCombatAttack",
         [](GoalRig& rig, AIGoal&) { rig.hostile.mPosition = Vector3(0.0f, 3.5f, 0.0f); }, 0.94455f},
        {"close combat: scared at 6 m with no usable weapon", "CloseCombatAttack",
         [](GoalRig& rig, AIGoal&) { rig.hostile.mPosition = Vector3(0.0f, 6.0f, 0.0f); }, 0.9f},
        {"close combat: at 6 m the weapon in hand will do", "CloseCombatAttack",
         [](GoalRig& rig, AIGoal& goal)
         {
             rig.hostile.mPosition = Vector3(0.0f, 6.0f, 0.0f);
             // At the same 6 m an unusable weapon gave 0.9. A weapon in hand that can fire makes
             // closing in pointless.
             static_cast<ScriptedCloseCombat&>(goal).mInHand = true;
         },
         0.0f},
        {"close combat: active 2 s, 10 m, no weapon reaches", "CloseCombatAttack",
         [](GoalRig& rig, AIGoal& goal)
         {
             rig.hostile.mPosition = Vector3(0.0f, 10.0f, 0.0f);
             // Activation at 8.0 makes the goal 2 s old. An active goal keeps its hold at 10 m, a
             // good deal farther than the 3.5 m and 6 m at which the rows above start one.
             goal.mActivatedTime = 8.0f;
         },
         0.94455f},
        {"close combat: active 2 s, 10 m, a weapon reaches", "CloseCombatAttack",
         [](GoalRig& rig, AIGoal& goal)
         {
             rig.hostile.mPosition = Vector3(0.0f, 10.0f, 0.0f);
             goal.mActivatedTime = 8.0f;
             // Once the goal is active the wider question applies: any weapon that reaches the
             // threat ends the close combat, not just the one in hand.
             static_cast<ScriptedCloseCombat&>(goal).mAnyWeapon = true;
         },
         0.0f},
        {"close combat: active 2 s, 13 m", "CloseCombatAttack",
         [](GoalRig& rig, AIGoal& goal)
         {
             // Active as in the rows at 10 m and again without a weapon that reaches, but 13 m is
             // too far and the goal lets go.
             rig.hostile.mPosition = Vector3(0.0f, 13.0f, 0.0f);
             goal.mActivatedTime = 8.0f;
         },
         0.0f},
        {"close combat: failed a second ago", "CloseCombatAttack",
         [](GoalRig& rig, AIGoal& goal)
         {
             rig.hostile.mPosition = Vector3(0.0f, 3.5f, 0.0f);
             // At 3.5 m the bid would be 0.94455. A failure one second ago removes it entirely,
             // where other goals merely scale theirs down.
             goal.OnPlanFailed(*rig.individual, 9.0f);
         },
         0.0f},
        {"close combat: resting", "CloseCombatAttack",
         [](GoalRig& rig, AIGoal& goal)
         {
             rig.hostile.mPosition = Vector3(0.0f, 3.5f, 0.0f);
             // The rest lasts longer than the 0.2 s slice, so it has not run out when the priority
             // is set, and even a hostile at panic range is left alone.
             static_cast<ScriptedCloseCombat&>(goal).mRestTimer = 1.0f;
         },
         0.0f},
        {"close combat: an order", "CloseCombatAttack",
         [](GoalRig& rig, AIGoal&) { rig.Order(AICommand::kCloseCombatAttack); }, 0.7f},
        {"scan: calm and alone", "ScanSurroundings",
         [](GoalRig& rig, AIGoal&) { rig.individual->GetThreats().RemoveThreat(Things::Ref(rig.hostile)); }, 0.05f},
        {"scan: calm with a suspicion", "ScanSurroundings",
         [](GoalRig& rig, AIGoal&) { rig.threat->mConfirmation = 0.5f; }, 0.2f},
        {"scan: alert", "ScanSurroundings", alert(3), 0.2f},
        {"scan: a watch order while calm", "ScanSurroundings",
         [](GoalRig& rig, AIGoal&)
         {
             // Lowering the threat to a suspicion is what lets the watch order count for 0.7. With
             // the threat left confirmed, the next row gets 0.05 from the same order.
             rig.threat->mConfirmation = 0.5f;
             rig.Order(AICommand::kWatch);
         },
         0.7f},
        {"scan: a watch order with a confirmed threat first", "ScanSurroundings",
         [](GoalRig& rig, AIGoal&) { rig.Order(AICommand::kWatch); }, 0.05f},
        {"search: lost for 10 s", "SearchThreat",
         [](GoalRig& rig, AIGoal&)
         {
             rig.Alert(3);
             rig.threat->mFlags &= ~AIThreat::kInSight;
             // Ten seconds falls inside the period in which a lost threat is searched for. The
             // rows with 3 s and 40 s fall on either side of it and give 0.
             rig.threat->mTimeOutOfSight = 10.0f;
         },
         0.4f},
        {"search: lost for only 3 s", "SearchThreat",
         [](GoalRig& rig, AIGoal&)
         {
             rig.Alert(3);
             rig.threat->mFlags &= ~AIThreat::kInSight;
             rig.threat->mTimeOutOfSight = 3.0f;
         },
         0.0f},
        {"search: still in sight", "SearchThreat", alert(3), 0.0f},
        {"search: lost for 40 s", "SearchThreat",
         [](GoalRig& rig, AIGoal&)
         {
             rig.Alert(3);
             rig.threat->mFlags &= ~AIThreat::kInSight;
             rig.threat->mTimeOutOfSight = 40.0f;
         },
         0.0f},
        {"eliminate: out of sight 6 s, lost time 5", "EliminateThreats",
         [](GoalRig& rig, AIGoal&)
         {
             rig.Alert(3);
             rig.threat->mFlags &= ~AIThreat::kInSight;
             rig.threat->mTimeOutOfSight = 6.0f;
         },
         0.0f},
        {"eliminate: failed now, a success 2 s ago", "EliminateThreats",
         [](GoalRig& rig, AIGoal& goal)
         {
             rig.Alert(3);
             // The success has to be recorded before the failure. With a success only 2 s old, a
             // failure now drops the bid to 0, where the next row, without the success, keeps a
             // tenth of it.
             goal.OnPlanSucceeded(*rig.individual, 8.0f);
             goal.OnPlanFailed(*rig.individual, 10.0f);
         },
         0.0f},
        {"eliminate: failed now, no success for 3 s", "EliminateThreats",
         [](GoalRig& rig, AIGoal& goal)
         {
             rig.Alert(3);
             // Failed at the very moment of evaluation, so the factor is at its lowest: 0.9 * 0.1
             // = 0.09.
             goal.OnPlanFailed(*rig.individual, 10.0f);
         },
         0.09f},
        {"patrol: ordered while calm", "Patrol",
         [](GoalRig& rig, AIGoal&)
         {
             // Patrolling is for quiet times: with a suspicion the order counts for 0.7, while the
             // confirmed threat of the next row cancels it.
             rig.threat->mConfirmation = 0.5f;
             rig.Order(AICommand::kPatrol);
         },
         0.7f},
        {"patrol: ordered with a threat confirmed", "Patrol",
         [](GoalRig& rig, AIGoal&)
         {
             rig.Alert(3);
             rig.Order(AICommand::kPatrol);
         },
         0.0f},
        {"flee: no order", "Flee", [](GoalRig&, AIGoal&) {}, 0.0f},
        {"flee: ordered, not yet current", "Flee", [](GoalRig& rig, AIGoal&) { rig.Order(AICommand::kFlee, 4.0f); },
         0.986f},

        {"survival: neither sight nor hearing", "Survival",
         [](GoalRig&, AIGoal& goal)
         {
             // An individual that can neither see nor hear bids 0.95 for survival, even while
             // calm.
             static_cast<ScriptedSurvival&>(goal).mSight = 0.0f;
             static_cast<ScriptedSurvival&>(goal).mHearing = 0.0f;
         },
         0.95f},
        {"survival: factors of 1e-30 count as none", "Survival",
         [](GoalRig&, AIGoal& goal)
         {
             // Tiny factors of either sign count as zero, so the test is for nearness to 0 and not
             // for equality.
             static_cast<ScriptedSurvival&>(goal).mSight = 1e-30f;
             static_cast<ScriptedSurvival&>(goal).mHearing = -1e-30f;
         },
         0.95f},
        {"survival: a sight factor of 1e-20 still sees", "Survival",
         [](GoalRig&, AIGoal& goal)
         {
             // Together with the row above this brackets the threshold: 1e-30 counts as blind,
             // 1e-20 as seeing. One working sense is enough to bring the bid to 0.
             static_cast<ScriptedSurvival&>(goal).mSight = 1e-20f;
             static_cast<ScriptedSurvival&>(goal).mHearing = 0.0f;
         },
         0.0f},
        {"survival: getting hit for 0.6 s", "Survival",
         [](GoalRig& rig, AIGoal& goal)
         {
             rig.Alert(6);
             // The evaluation adds its own slice to the timer, so 0.4 becomes the 0.6 s in the
             // row's name, long enough for the bid of 0.9.
             static_cast<ScriptedSurvival&>(goal).mGettingHitTimer = 0.4f;
         },
         0.9f},
        {"survival: getting hit, a cover plan failed 2 s ago", "Survival",
         [](GoalRig& rig, AIGoal& goal)
         {
             rig.Alert(6);
             static_cast<ScriptedSurvival&>(goal).mGettingHitTimer = 0.4f;
             // The situation that gave 0.9 a row earlier gives only 0.05 after a failed cover
             // plan, which lets another goal take over.
             goal.OnPlanFailed(*rig.individual, 8.0f);
         },
         0.05f},
        {"survival: under attack past its delay", "Survival",
         [](GoalRig& rig, AIGoal& goal)
         {
             rig.Alert(5);
             // The 0.2 s slice takes this from 2.9 to 3.1 and so past the delay. Starting just
             // short of the limit shows that the evaluation itself advances the timer.
             static_cast<ScriptedSurvival&>(goal).mUnderAttackTimer = 2.9f;
         },
         0.9f},
        {"survival: under attack, hit timer held at 0", "Survival",
         [](GoalRig& rig, AIGoal& goal)
         {
             rig.Alert(5);
             // At alert 5 the individual is under attack but not being hit. The hit timer is held
             // at 0 and the 0.4 set here has no effect.
             static_cast<ScriptedSurvival&>(goal).mGettingHitTimer = 0.4f;
         },
         0.0f},
        {"survival: no weapon reaches a confirmed threat", "Survival",
         [](GoalRig& rig, AIGoal& goal)
         {
             rig.Alert(3);
             // A confirmed threat that cannot be fought gives a mild 0.29, the same value that
             // stealth and long exposure give in the rows below.
             static_cast<ScriptedSurvival&>(goal).mCanFight = false;
         },
         0.29f},
        {"survival: stealthy counts as unable to fight", "Survival",
         [](GoalRig& rig, AIGoal&)
         {
             rig.Alert(3);
             rig.individual->SetStealth(AIDirectableAgent::kStealthy);
         },
         0.29f},
        {"survival: exposed for 10.2 s while calm", "Survival",
         [](GoalRig&, AIGoal& goal)
         {
             // Both fields are needed. The flag lets the slice extend the timer from 10.0 to 10.2;
             // the next row leaves it out, and the same 10.0 then counts for nothing.
             static_cast<ScriptedSurvival&>(goal).mExposed = true;
             static_cast<ScriptedSurvival&>(goal).mExposedTimer = 10.0f;
         },
         0.29f},
        {"survival: exposure interrupted restarts the count", "Survival",
         [](GoalRig&, AIGoal& goal) { static_cast<ScriptedSurvival&>(goal).mExposedTimer = 10.0f; }, 0.0f},
        {"survival: a take-cover order", "Survival", [](GoalRig& rig, AIGoal&) { rig.Order(AICommand::kTakeCover); },
         0.7f},
        {"survival: a take-cover order after a failure", "Survival",
         [](GoalRig& rig, AIGoal& goal)
         {
             rig.Order(AICommand::kTakeCover);
             // The order would be worth 0.7, but a failure 3 s ago brings it to 0.05. The penalty
             // for failed cover applies to orders too.
             goal.OnPlanFailed(*rig.individual, 7.0f);
         },
         0.05f},
        {"heal: hurt with the reserve low", "HealSelf",
         [](GoalRig& rig, AIGoal& goal)
         {
             // Healing goes on while the reserve is below the stop value, here 0.5 against 0.8.
             // The next row keeps the same health and reserve but the default stop value, and the
             // goal ends at once.
             rig.config->mHealStopReplenishable = 0.8f;
             rig.self.mHealth = 0.2f;
             static_cast<ScriptedHealSelf&>(goal).mReserve = 0.5f;
         },
         0.9f},
        {"heal: the default stop value ends it at once", "HealSelf",
         [](GoalRig& rig, AIGoal& goal)
         {
             rig.self.mHealth = 0.2f;
             static_cast<ScriptedHealSelf&>(goal).mReserve = 0.5f;
         },
         0.0f},
        {"danger area: inside", "FleeDangerArea", [](GoalRig&, AIGoal&) {}, 0.95f},
        {"danger area: outside", "FleeDangerArea",
         [](GoalRig&, AIGoal& goal) { static_cast<ScriptedFleeDangerArea&>(goal).mInside = false; }, 0.0f},
        {"danger area: a flight failed 4 s ago", "FleeDangerArea",
         [](GoalRig& rig, AIGoal& goal) { goal.OnPlanFailed(*rig.individual, 6.0f); }, 0.0f},
        {"danger area: a flight failed 5 s ago", "FleeDangerArea",
         [](GoalRig& rig, AIGoal& goal) { goal.OnPlanFailed(*rig.individual, 5.0f); }, 0.95f},
        {"squad flee: no order", "FleeSquad", [](GoalRig&, AIGoal&) {}, 0.0f},
        {"relocate: 20 s in one spot", "Relocate",
         [](GoalRig&, AIGoal& goal) { static_cast<ScriptedRelocate&>(goal).mStationary = 20.0f; }, 0.6f},
        {"relocate: 19 s in one spot", "Relocate",
         [](GoalRig&, AIGoal& goal) { static_cast<ScriptedRelocate&>(goal).mStationary = 19.0f; }, 0.0f},
        {"relocate: time out 0 never relocates", "Relocate",
         [](GoalRig& rig, AIGoal& goal)
         {
             // A time out of 0 switches relocation off; it does not mean "relocate at once", as
             // the 100 s in one spot show.
             rig.config->mRelocateTimeOut = 0.0f;
             static_cast<ScriptedRelocate&>(goal).mStationary = 100.0f;
         },
         0.0f},
        {"relocate: running holds", "Relocate",
         [](GoalRig& rig, AIGoal& goal) { goal.Activate(*rig.individual, 9.0f); }, 0.6f},
        {"pursue: lost 2 s, in the window", "PursueThreat",
         [](GoalRig& rig, AIGoal&)
         {
             rig.threat->mFlags &= ~AIThreat::kInSight;
             // Two seconds after losing sight the pursuit bids 0.445. The row with 7 s has left
             // the window and gets 0.
             rig.threat->mTimeOutOfSight = 2.0f;
         },
         0.445f},
        {"pursue: still in sight", "PursueThreat", [](GoalRig&, AIGoal&) {}, 0.0f},
        {"pursue: lost past the window", "PursueThreat",
         [](GoalRig& rig, AIGoal&)
         {
             rig.threat->mFlags &= ~AIThreat::kInSight;
             rig.threat->mTimeOutOfSight = 7.0f;
         },
         0.0f},
        {"pursue: lost past the window but beyond the fighting distance", "PursueThreat",
         [](GoalRig& rig, AIGoal&)
         {
             // The range ends at 15 m and the threat is believed to be at 20 m, so the pursuit is
             // on again although 7 s is past the window. Only the estimated position is moved, so
             // that is where the distance comes from.
             rig.config->mFightingDistance = FloatRange(5.0f, 15.0f);
             rig.threat->mFlags &= ~AIThreat::kInSight;
             rig.threat->mTimeOutOfSight = 7.0f;
             rig.threat->mEstimatedPosition = Vector3(0.0f, 20.0f, 0.0f);
         },
         0.445f},
        {"pursue: a plan ended since the threat was lost", "PursueThreat",
         [](GoalRig& rig, AIGoal& goal)
         {
             rig.threat->mFlags &= ~AIThreat::kInSight;
             rig.threat->mTimeOutOfSight = 2.0f;
             // The threat was lost at 10 - 2 = 8.0 and a plan ended at 9.0, after the loss. One
             // pursuit for each loss is enough, so the goal does not start another.
             goal.OnPlanSucceeded(*rig.individual, 9.0f);
         },
         0.0f},
        {"pursue: no weapon can fire at it", "PursueThreat",
         [](GoalRig& rig, AIGoal& goal)
         {
             rig.threat->mFlags &= ~AIThreat::kInSight;
             rig.threat->mTimeOutOfSight = 2.0f;
             static_cast<ScriptedPursue&>(goal).mCanFire = false;
         },
         0.0f},
        {"pursue: a body that cannot move", "PursueThreat",
         [](GoalRig& rig, AIGoal&)
         {
             rig.threat->mFlags &= ~AIThreat::kInSight;
             rig.threat->mTimeOutOfSight = 2.0f;
             rig.body->mCanMove = false;
         },
         0.0f},
        {"wander: calm with markers ties with idle", "Wander", [](GoalRig&, AIGoal&) {}, 0.1f},
        {"wander: alert 3", "Wander", alert(3), 0.0f},
        {"wander: no markers", "Wander",
         [](GoalRig&, AIGoal& goal) { static_cast<ScriptedWander&>(goal).mMarkers = false; }, 0.0f},
        {"wander: ordered", "Wander",
         [](GoalRig& rig, AIGoal& goal)
         {
             // Without markers the goal bids 0 by itself. Removing them here shows that the 0.7
             // comes from the order alone.
             static_cast<ScriptedWander&>(goal).mMarkers = false;
             rig.Order(AICommand::kWander);
         },
         0.7f},
        {"wander: a wait time, every threat lost longer", "Wander",
         [](GoalRig& rig, AIGoal&)
         {
             // An alert of 3 silences wandering two rows up. With a wait time of 5 set, a threat
             // lost for 6 s no longer holds it back even at alert 4, while the 3 s of the next row
             // is too short.
             rig.Alert(4);
             rig.config->mWanderWaitTime = 5.0f;
             rig.threat->mFlags &= ~AIThreat::kInSight;
             rig.threat->mTimeOutOfSight = 6.0f;
         },
         0.29f},
        {"wander: a wait time, lost only 3 s", "Wander",
         [](GoalRig& rig, AIGoal&)
         {
             rig.config->mWanderWaitTime = 5.0f;
             rig.threat->mFlags &= ~AIThreat::kInSight;
             rig.threat->mTimeOutOfSight = 3.0f;
         },
         0.0f},
        {"approach: first member 9 m away", "ApproachSquad",
         [](GoalRig&, AIGoal& goal)
         { static_cast<ScriptedApproach&>(goal).mView = {false, 1, Vector3(0.0f, 9.0f, 0.0f)}; },
         0.968f},
        {"join: first member 9 m away", "JoinSquad",
         [](GoalRig&, AIGoal& goal) { static_cast<ScriptedJoin&>(goal).mView = {false, 1, Vector3(0.0f, 9.0f, 0.0f)}; },
         0.95f},
        {"approach: first member 7 m away", "ApproachSquad",
         [](GoalRig&, AIGoal& goal)
         { static_cast<ScriptedApproach&>(goal).mView = {false, 1, Vector3(0.0f, 7.0f, 0.0f)}; },
         0.0f},
        {"join: first member 7 m away", "JoinSquad",
         [](GoalRig&, AIGoal& goal) { static_cast<ScriptedJoin&>(goal).mView = {false, 1, Vector3(0.0f, 7.0f, 0.0f)}; },
         0.95f},
        {"join: first member 12 m away", "JoinSquad",
         [](GoalRig&, AIGoal& goal)
         { static_cast<ScriptedJoin&>(goal).mView = {false, 1, Vector3(0.0f, 12.0f, 0.0f)}; },
         0.0f},
        {"join: a squad without members", "JoinSquad",
         [](GoalRig&, AIGoal& goal) { static_cast<ScriptedJoin&>(goal).mView = {false, 0, Vector3()}; }, 0.95f},
        {"approach: a squad without members", "ApproachSquad",
         [](GoalRig&, AIGoal& goal) { static_cast<ScriptedApproach&>(goal).mView = {false, 0, Vector3()}; }, 0.0f},
        {"approach: failed 4 s ago", "ApproachSquad",
         [](GoalRig& rig, AIGoal& goal)
         {
             static_cast<ScriptedApproach&>(goal).mView = {false, 1, Vector3(0.0f, 9.0f, 0.0f)};
             // The squad is 9 m away, which would give 0.968 and so beat joining at 0.95. After a
             // failure 4 s ago the approach drops out and leaves the field to the other goal.
             goal.OnPlanFailed(*rig.individual, 6.0f);
         },
         0.0f},
        {"join: no preferred squad", "JoinSquad", [](GoalRig&, AIGoal&) {}, 0.0f},
        {"emplaced: manned with a threat 30 m away", "UseEmplacedWeapon",
         [](GoalRig& rig, AIGoal& goal)
         {
             rig.Alert(3);
             rig.threat->mEstimatedPosition = Vector3(0.0f, 30.0f, 0.0f);
             // Has to follow Alert, because the goal becomes current only if it already has a
             // priority above 0.
             rig.Man(goal, rig.individual.Get());
         },
         0.9045f},
        {"emplaced: manned but another took the claim", "UseEmplacedWeapon",
         [](GoalRig& rig, AIGoal& goal)
         {
             rig.Alert(3);
             rig.threat->mEstimatedPosition = Vector3(0.0f, 30.0f, 0.0f);
             // Running, but with the claim in other hands the bid falls from 0.9045 to 0.0045. It
             // loses 0.9 yet stays just above 0.
             rig.Man(goal, rig.other.Get());
         },
         0.0045f},
        {"emplaced: in combat, none found", "UseEmplacedWeapon",
         [](GoalRig& rig, AIGoal& goal)
         {
             rig.Alert(3);
             // The same alert with a gun to be found gives 0.9045 in the next row, so the search
             // result decides here.
             static_cast<ScriptedEmplaced&>(goal).mFinds = false;
         },
         0.0f},
        {"emplaced: one found, threat 5 m away", "UseEmplacedWeapon", alert(3), 0.9045f},
        {"emplaced: one found, failed 2 s ago", "UseEmplacedWeapon",
         [](GoalRig& rig, AIGoal& goal)
         {
             rig.Alert(3);
             goal.OnPlanFailed(*rig.individual, 8.0f);
         },
         0.05f},
        {"emplaced: ordered while calm, the gun free", "UseEmplacedWeapon",
         [](GoalRig& rig, AIGoal&) { rig.OrderUse(AICommand::kUseEmplacedWeapon, nullptr); }, 0.7f},
        {"emplaced: ordered while calm, the gun another's", "UseEmplacedWeapon",
         [](GoalRig& rig, AIGoal&) { rig.OrderUse(AICommand::kUseEmplacedWeapon, rig.other.Get()); }, 0.0f},
        {"idle object: used 10 s ago, interval 20 s", "UseIdleObject",
         [](GoalRig&, AIGoal& goal)
         {
             // The last use was at 0, which is 10 s before the evaluation and only half of the 20
             // s interval, so the bid stays low at 0.05.
             goal.mSucceededTime = 0.0f;
             static_cast<ScriptedIdleObject&>(goal).mIdleInterval = 20.0f;
         },
         0.05f},
        {"idle object: used 20 s ago, interval 20 s", "UseIdleObject",
         [](GoalRig&, AIGoal& goal)
         {
             // A negative time puts the last use exactly 20 s back. The interval counts as over
             // once it is reached, not only when it is exceeded, and the bid rises to 0.109.
             goal.mSucceededTime = -10.0f;
             static_cast<ScriptedIdleObject&>(goal).mIdleInterval = 20.0f;
         },
         0.109f},
        {"idle object: none free", "UseIdleObject",
         [](GoalRig&, AIGoal& goal) { static_cast<ScriptedIdleObject&>(goal).mFinds = false; }, 0.0f},
        {"idle object: suspicious", "UseIdleObject",
         [](GoalRig& rig, AIGoal&)
         {
             // Lowered before Alert, whose restored copy therefore already holds the 0.5.
             rig.threat->mConfirmation = 0.5f;
             rig.Alert(2);
         },
         0.0f},
        {"idle object: failed 2 s ago", "UseIdleObject",
         [](GoalRig& rig, AIGoal& goal) { goal.OnPlanFailed(*rig.individual, 8.0f); }, 0.0f},
        {"idle object: ordered", "UseIdleObject", [](GoalRig& rig, AIGoal&) { rig.Order(AICommand::kUseIdleObject); },
         0.7f},
        {"ordered object: ordered", "UseOrderedObject",
         [](GoalRig& rig, AIGoal&) { rig.Order(AICommand::kUseOrderedObject); }, 0.7f},
        {"ordered object: running without the object", "UseOrderedObject",
         [](GoalRig& rig, AIGoal& goal)
         {
             rig.Order(AICommand::kUseOrderedObject);
             // Making the goal current after the order arrives puts it in the running state
             // without a special object in hand. The order that gave 0.7 in the row above then
             // gives 0.
             rig.individual->AddGoal(&goal);
             rig.individual->SelectGoal(AITimeSlice{9.8f, 0.2f});
         },
         0.0f},
        {"collect: an urgent need", "CollectObject",
         [](GoalRig& rig, AIGoal& goal) { static_cast<ScriptedCollect&>(goal).mChoice = {&rig.pickup, true}; }, 0.9f},
        {"collect: a need", "CollectObject",
         [](GoalRig& rig, AIGoal& goal) { static_cast<ScriptedCollect&>(goal).mChoice = {&rig.pickup, false}; }, 0.2f},
        {"collect: nothing found", "CollectObject", [](GoalRig&, AIGoal&) {}, 0.0f},
        {"collect: ordered", "CollectObject", [](GoalRig& rig, AIGoal&) { rig.Order(AICommand::kCollectObject); },
         0.7f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mName);
        // A fresh rig and goal for every row, so that orders, failures and timers from one row
        // cannot reach the next.
        GoalRig rig;
        Counted<AIGoal> goal = MakeGoal(c.mGoal);
        ASSERT_NE(goal, nullptr);
        c.mSituation(rig, *goal);
        const AIObjectRef target = rig.individual->GetCurrentTarget();
        const int32_t commands = rig.individual->GetCommands().GetCount();
        // The reference point for all the times in the rows. Changing either number shifts every
        // "seconds ago" and every timer set just short of its limit.
        const AITimeSlice slice{10.0f, 0.2f};
        goal->Evaluate(*rig.individual, slice);
        // Compares with a small tolerance, since some rows expect products such as 0.9f * 0.5f
        // that need not match the goal's own arithmetic bit for bit.
        EXPECT_FLOAT_EQ(goal->mPriority, c.mPriority);
        // Evaluating changes nothing the individual keeps.
        EXPECT_EQ(rig.individual->GetCurrentTarget(), target);
        EXPECT_EQ(rig.individual->GetCommands().GetCount(), commands);
        // Evaluating must only weigh the situation; starting something on the body belongs to the
        // goal's plan.
        EXPECT_EQ(rig.Slot(3), nullptr);
    }
}

// A 4 s flee order: the goal wins and reads the order, counts down 0.2 s a think for the next 20 thinks, then drops
// to 0 and its deactivation completes the order.
TEST(AIIndividualGoals, AFleeOrderLastsItsDurationThenCompletes)
{
    GoalRig rig;
    auto* flee = new AIGoalFlee();
    rig.individual->AddGoal(flee);
    // Idle bids a constant 0.1, so it takes over as soon as the flee goal drops to 0, and that
    // change is what ends the loop.
    rig.individual->AddGoal(new AIGoalIdle());
    rig.Order(AICommand::kFlee, 4.0f);
    float time = 0.0f;
    int thinks = 0;
    // The limit of 40 is well above the expected 21, so a flee goal that never ended would fail on
    // the count and not hang the test.
    for (; thinks < 40; ++thinks)
    {
        rig.individual->SelectGoal(AITimeSlice{time, 0.2f});
        time += 0.2f;
        if (rig.individual->GetCurrentGoal() != flee)
        {
            break;
        }
    }
    // The first think picks up the order, and 4 s at 0.2 s a think needs 20 more. The think after
    // those chooses idle and breaks out before the counter moves again, which leaves 21.
    EXPECT_EQ(thinks, 1 + 20);
    EXPECT_EQ(flee->mPriority, 0.0f);
    EXPECT_EQ(rig.individual->GetCurrentCommand(), nullptr);
}

// A goal at 0 is never chosen, even alone.
TEST(AIIndividualGoals, AGoalAtZeroIsNeverChosen)
{
    GoalRig rig;
    // Nothing in the rig needs a refill, so this goal evaluates to 0 and the individual is left
    // without a goal although one is available.
    rig.individual->AddGoal(new AIGoalKeepWeaponReady());
    rig.individual->SelectGoal(AITimeSlice{1.0f, 0.2f});
    EXPECT_EQ(rig.individual->GetCurrentGoal(), nullptr);
}

// The 27 goal classes keep their order and bases and are made by name under their base; the abstract base of the
// object goals makes no goal.
TEST(AIIndividualGoals, TheGoalClassList)
{
    RegisterAI();
    const auto classes = GetIndividualGoalClasses();
    ASSERT_EQ(classes.size(), 27u);
    for (const AIGoalClassEntry& entry : classes)
    {
        SCOPED_TRACE(entry.mName);
        ClassDescriptor* found = ClassRegistry::FindClass(String(entry.mName));
        // The list and the registry must agree on the same descriptor object, not merely on the
        // name.
        EXPECT_EQ(found, entry.mDescriptor);
        ASSERT_NE(found, nullptr);
        EXPECT_STREQ(found->GetParent()->GetName().GetText(), entry.mParent);
        const bool abstract = std::string(entry.mName) == "AIGoalUseSpecialObject";
        const Counted<AIGoal> made(RttiCast<AIGoal>(found->Create()));
        // Checks both directions: the abstract class must make nothing, and each of the others
        // must make something that really is a goal.
        EXPECT_EQ(made == nullptr, abstract);
    }
}

// What the end of a plan does to the order it carried out.
TEST(AIIndividualGoals, PlanEndsCompleteTheirOrders)
{
    struct Case
    {
        const char* mGoal;
        int32_t mOrder;
        bool mSucceeded;
        float mTime;
        bool mCompleted;
    };
    // A failed reload keeps its order so that it can be tried again, while a failed suppression
    // gives its order up. Success ends only an order that belongs to the goal, so AttackMarker
    // leaves an engage order alone. A suppress order outlasts a success at 3 s but not one at 6 s,
    // and an engage order survives an elimination.
    const Case cases[] = {
        {"KeepWeaponReady", AICommand::kReadyWeapon, true, 1.0f, true},
        {"KeepWeaponReady", AICommand::kReadyWeapon, false, 1.0f, false},
        {"AttackMarker", AICommand::kAttackMarker, true, 1.0f, true},
        {"AttackMarker", AICommand::kEngage, true, 1.0f, false},
        {"PlayAnimation", AICommand::kPlayAnimation, true, 1.0f, true},
        {"MoveToPosition", AICommand::kMoveTo, true, 1.0f, true},
        {"SuppressThreats", AICommand::kSuppress, false, 1.0f, true},
        {"SuppressThreats", AICommand::kSuppress, true, 3.0f, false},
        {"SuppressThreats", AICommand::kSuppress, true, 6.0f, true},
        {"EliminateThreats", AICommand::kEngage, true, 1.0f, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.mGoal) + (c.mSucceeded ? " succeeded at " : " failed at ") +
                     std::to_string(c.mTime));
        GoalRig rig;
        Counted<AIGoal> goal = MakeGoal(c.mGoal);
        rig.Order(c.mOrder);
        // With the order starting at 0, the row's time is also the order's age, which the
        // suppression rows depend on.
        ASSERT_EQ(rig.individual->GetCommandStartTime(), 0.0f);
        if (c.mSucceeded)
        {
            goal->OnPlanSucceeded(*rig.individual, c.mTime);
            // The end of the plan is noted whether or not it completed the order, since later
            // evaluations work from these times.
            EXPECT_EQ(goal->mSucceededTime, c.mTime);
        }
        else
        {
            goal->OnPlanFailed(*rig.individual, c.mTime);
            EXPECT_EQ(goal->mFailedTime, c.mTime);
        }
        EXPECT_EQ(rig.individual->GetCurrentCommand() == nullptr, c.mCompleted);
    }
}

// A failed elimination holds the goal down only while the weapon it failed with stays in hand.
TEST(AIIndividualGoals, EliminationRecoversFromAFailureWithTheSameWeapon)
{
    struct Case
    {
        float mNow;
        bool mSwitched;
        float mPriority;
    };
    // The factor starts at 0.1 and grows by 0.2 a second: 0.1 at once, 0.3 after 1 s, and back to
    // 1 after 4.5 s at 12.5. The last row evaluates at the moment of failure but with the other
    // weapon, and gets the full 0.9.
    const Case cases[] = {
        {8.0f, false, 0.9f * 0.1f}, {9.0f, false, 0.9f * 0.3f}, {12.5f, false, 0.9f}, {8.0f, true, 0.9f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mNow);
        GoalRig rig;
        rig.Alert(3);
        ScriptedEliminateThreats goal;
        goal.OnPlanFailed(*rig.individual, 8.0f);
        // The weapon is remembered when the plan fails. Later evaluations compare it with the one
        // in hand.
        EXPECT_EQ(goal.mFailedWeapon, rig.rifle.Get());
        // Must come after the failure; switching earlier would make the pistol the weapon the goal
        // failed with.
        rig.body->mCurrent = c.mSwitched ? 1 : 0;
        goal.Evaluate(*rig.individual, AITimeSlice{c.mNow, 0.2f});
        EXPECT_FLOAT_EQ(goal.mPriority, c.mPriority);
    }
}

// Every goal answers an agent that takes orders but is no individual (it knows no threats, holds no object, has no
// body) with a finite priority, through every order type and every end of its plan.
TEST(AIIndividualGoals, EveryGoalCopesWithAnAgentThatIsNoIndividual)
{
    RegisterAI();
    for (const AIGoalClassEntry& entry : GetIndividualGoalClasses())
    {
        Counted<AIGoal> goal(RttiCast<AIGoal>(entry.mDescriptor->Create()));
        // The abstract base of the object goals is in the list too but makes no object, so there
        // is nothing to try.
        if (goal == nullptr)
        {
            continue;
        }
        // Relies on kCustom and kNone being the first and last order types. A type added outside
        // that range would not be covered.
        for (int32_t type = AICommand::kCustom; type <= AICommand::kNone; ++type)
        {
            SCOPED_TRACE(std::string(entry.mName) + " under " + AICommand::GetTypeName(type));
            // The agent is new for each order type while the goal stays the same, so the goal also
            // has to cope with whatever the previous round left in it.
            Counted<StubDirectableAgent> agent(new StubDirectableAgent("stub"));
            AICommand command;
            command.mType = type;
            command.mValue2 = 1.0f;
            agent->QueueCommand(command);
            agent->AddGoal(goal.Get());
            // A copy, so that whatever the goal does to the order while handling it does not reach
            // the one the agent holds.
            AICommand arrived = *agent->GetCurrentCommand();
            (void)goal->OnCommand(arrived, *agent);
            agent->SelectGoal(AITimeSlice{1.0f, 0.2f});
            goal->Evaluate(*agent, AITimeSlice{1.2f, 0.2f});
            // Catches a division by zero or a NaN that a missing threat, object or body could
            // cause; the next check rules out negative priorities.
            EXPECT_TRUE(std::isfinite(goal->mPriority));
            EXPECT_GE(goal->mPriority, 0.0f);
            // Success, failure and deactivation follow one another whether or not the order still
            // exists, so each must also work after an earlier one has completed it.
            goal->OnPlanSucceeded(*agent, 1.4f);
            goal->OnPlanFailed(*agent, 1.6f);
            goal->Deactivate(*agent, 1.8f);
            // Takes the goal off this agent before the next round adds it to another.
            agent->ClearGoals();
        }
    }
}

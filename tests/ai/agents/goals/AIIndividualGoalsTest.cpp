#include "ai/agents/AICommand.h"
#include "ai/agents/goals/AIGoalAttackMarker.h"
#include "ai/agents/goals/AIGoalClassList.h"
#include "ai/agents/goals/AIGoalCloseCombatAttack.h"
#include "ai/agents/goals/AIGoalEliminateThreats.h"
#include "ai/agents/goals/AIGoalFlee.h"
#include "ai/agents/goals/AIGoalIdle.h"
#include "ai/agents/goals/AIGoalKeepWeaponReady.h"
#include "ai/agents/goals/AIGoalMoveToPosition.h"
#include "ai/agents/goals/AIGoalPlayAnimation.h"
#include "ai/agents/goals/AIGoalScanSurroundings.h"
#include "ai/agents/goals/AIGoalSearchThreat.h"
#include "ai/agents/goals/AIGoalSuppressThreats.h"
#include "ai/agents/goals/AIGoalTalk.h"
#include "core/object/ClassRegistry.h"
#include "tests/ai/agents/actions/ActionTestWorld.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>

using action_test::Rig;
using action_test::Thing;
using action_test::Things;
using action_test::Weapon;

namespace
{

// The goals with the individual's fire tests scripted, so that their rules are seen on their own.
class ScriptedKeepWeaponReady : public AIGoalKeepWeaponReady
{
public:
    bool mOnTarget = false;

protected:
    bool CanFireAtTarget(AIAgent&, const AIThreat&) override { return mOnTarget; }
};

class ScriptedEliminateThreats : public AIGoalEliminateThreats
{
public:
    bool mCanEngage = true;

protected:
    bool CanEngage(AIAgent&, const AIThreat&) override { return mCanEngage; }
};

class ScriptedCloseCombat : public AIGoalCloseCombatAttack
{
public:
    bool mAnyWeapon = false;
    bool mInHand = false;

protected:
    bool CanFireWithAnyWeapon(AIAgent&, const AIThreat&) override { return mAnyWeapon; }
    bool CanFireStrictly(AIAgent&, const AIThreat&) override { return mInHand; }
};

// The goal of the class named after "AIGoal", with the individual's fire tests scripted where it has them.
Counted<AIGoal> MakeGoal(const std::string& name)
{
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
    ClassDescriptor* goalClass = ClassRegistry::FindClass(String(("AIGoal" + name).c_str()));
    return Counted<AIGoal>(goalClass != nullptr ? RttiCast<AIGoal>(goalClass->Create()) : nullptr);
}

// An individual with a rifle in hand and a pistol beside it, and one hostile 5 m ahead (confirmed, in sight, last
// seen there) as its current target.
struct GoalRig : Rig
{
    GoalRig()
    {
        body->mWeapons = {rifle.Get(), pistol.Get()};
        body->mCurrent = 0;
        Ready();
        hostile.mPosition = Vector3(0.0f, 5.0f, 0.0f);
        threat = &AddThreat(hostile, 1.0f);
        threat->mFlags |= AIThreat::kInSight;
        threat->mLastSeenPosition = hostile.mPosition;
        individual->SetCurrentTarget(Things::Ref(hostile));
    }
    // The alert level the threat knowledge reaches from a request at its next update; the update leaves the threat
    // record as the case set it.
    void Alert(int32_t level)
    {
        const AIThreat kept = *threat;
        individual->GetThreats().SetAlertLevel(level);
        individual->GetThreats().Update(body.Get(), nullptr, 0.0f, 1.0f, 1.0f);
        *threat = kept;
        ASSERT_EQ(individual->GetThreats().GetAlertLevel(), level);
    }
    // The hostile watches the individual from where the case put it: the threat knowledge's next update finds the
    // individual exposed at the level.
    void Expose(int32_t level)
    {
        hostile.mWatching = true;
        Alert(level);
        ASSERT_TRUE(individual->GetThreats().IsExposed());
    }
    void Order(int32_t type, float value2 = 0.0f)
    {
        AICommand command;
        command.mType = type;
        command.mValue2 = value2;
        individual->QueueCommand(command);
    }

    Counted<Weapon> rifle{new Weapon("rifle")};
    Counted<Weapon> pistol{new Weapon("pistol")};
    Thing hostile;
    AIThreat* threat = nullptr;
};

} // namespace

// One table of goal and situation to priority, for every goal built here.
TEST(AIIndividualGoals, PriorityBySituation)
{
    struct Case
    {
        const char* mName;
        const char* mGoal;
        std::function<void(GoalRig&, AIGoal&)> mSituation;
        float mPriority;
    };
    const auto alert = [](int32_t level) { return [level](GoalRig& rig, AIGoal&) { rig.Alert(level); }; };
    const Case cases[] = {
        {"idle always", "Idle", [](GoalRig&, AIGoal&) {}, 0.1f},
        {"reload: nothing to refill", "KeepWeaponReady", [](GoalRig&, AIGoal&) {}, 0.0f},
        {"reload: no weapon set", "KeepWeaponReady", [](GoalRig& rig, AIGoal&) { rig.body->mHasWeapons = false; },
         0.0f},
        {"reload: an empty clip in hand in combat on target", "KeepWeaponReady",
         [](GoalRig& rig, AIGoal& goal)
         {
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
             rig.Expose(3);
             rig.pistol->mClip = 0.25f;
         },
         0.1245f},
        {"reload: a quarter clip, exposed to a far threat", "KeepWeaponReady",
         [](GoalRig& rig, AIGoal&)
         {
             rig.hostile.mPosition = Vector3(0.0f, 30.0f, 0.0f);
             rig.threat->mLastSeenPosition = rig.hostile.mPosition;
             rig.Expose(3);
             rig.pistol->mClip = 0.25f;
         },
         0.31125f},
        {"reload: on target only the weapon in hand counts", "KeepWeaponReady",
         [](GoalRig& rig, AIGoal& goal)
         {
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
             rig.Alert(3);
             rig.individual->SetStealth(AIDirectableAgent::kStealthy);
         },
         0.0f},
        {"eliminate: failed with this weapon 2 s ago", "EliminateThreats",
         [](GoalRig& rig, AIGoal& goal)
         {
             rig.Alert(3);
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
             goal.OnPlanFailed(*rig.individual, 8.0f);
         },
         0.7f * 0.5f},
        {"suppress: every threat hidden", "SuppressThreats",
         [](GoalRig& rig, AIGoal&)
         {
             rig.Alert(3);
             rig.threat->mSightLevel = 0.0f;
         },
         0.36f},
        {"suppress: one in view", "SuppressThreats", alert(3), 0.0f},
        {"suppress: one believed close", "SuppressThreats",
         [](GoalRig& rig, AIGoal&)
         {
             rig.Alert(3);
             rig.threat->mSightLevel = 0.0f;
             rig.threat->mEstimatedPosition = Vector3(0.0f, 2.0f, 0.0f);
         },
         0.0f},
        {"suppress: nothing loaded", "SuppressThreats",
         [](GoalRig& rig, AIGoal&)
         {
             rig.Alert(3);
             rig.threat->mSightLevel = 0.0f;
             rig.rifle->mClip = 0.0f;
             rig.pistol->mOutOfAmmo = true;
         },
         0.0f},
        {"suppress: an order, failed a second ago", "SuppressThreats",
         [](GoalRig& rig, AIGoal& goal)
         {
             rig.Order(AICommand::kSuppress);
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
             static_cast<ScriptedCloseCombat&>(goal).mInHand = true;
         },
         0.0f},
        {"close combat: active 2 s, 10 m, no weapon reaches", "CloseCombatAttack",
         [](GoalRig& rig, AIGoal& goal)
         {
             rig.hostile.mPosition = Vector3(0.0f, 10.0f, 0.0f);
             goal.mActivatedTime = 8.0f;
         },
         0.94455f},
        {"close combat: active 2 s, 10 m, a weapon reaches", "CloseCombatAttack",
         [](GoalRig& rig, AIGoal& goal)
         {
             rig.hostile.mPosition = Vector3(0.0f, 10.0f, 0.0f);
             goal.mActivatedTime = 8.0f;
             static_cast<ScriptedCloseCombat&>(goal).mAnyWeapon = true;
         },
         0.0f},
        {"close combat: active 2 s, 13 m", "CloseCombatAttack",
         [](GoalRig& rig, AIGoal& goal)
         {
             rig.hostile.mPosition = Vector3(0.0f, 13.0f, 0.0f);
             goal.mActivatedTime = 8.0f;
         },
         0.0f},
        {"close combat: failed a second ago", "CloseCombatAttack",
         [](GoalRig& rig, AIGoal& goal)
         {
             rig.hostile.mPosition = Vector3(0.0f, 3.5f, 0.0f);
             goal.OnPlanFailed(*rig.individual, 9.0f);
         },
         0.0f},
        {"close combat: resting", "CloseCombatAttack",
         [](GoalRig& rig, AIGoal& goal)
         {
             rig.hostile.mPosition = Vector3(0.0f, 3.5f, 0.0f);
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
        {"patrol: ordered while calm", "Patrol",
         [](GoalRig& rig, AIGoal&)
         {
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
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mName);
        GoalRig rig;
        Counted<AIGoal> goal = MakeGoal(c.mGoal);
        ASSERT_NE(goal, nullptr);
        c.mSituation(rig, *goal);
        const AIObjectRef target = rig.individual->GetCurrentTarget();
        const int32_t commands = rig.individual->GetCommands().GetCount();
        const AITimeSlice slice{10.0f, 0.2f};
        goal->Evaluate(*rig.individual, slice);
        EXPECT_FLOAT_EQ(goal->mPriority, c.mPriority);
        // Evaluating changes nothing the individual keeps.
        EXPECT_EQ(rig.individual->GetCurrentTarget(), target);
        EXPECT_EQ(rig.individual->GetCommands().GetCount(), commands);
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
    rig.individual->AddGoal(new AIGoalIdle());
    rig.Order(AICommand::kFlee, 4.0f);
    float time = 0.0f;
    int thinks = 0;
    for (; thinks < 40; ++thinks)
    {
        rig.individual->SelectGoal(AITimeSlice{time, 0.2f});
        time += 0.2f;
        if (rig.individual->GetCurrentGoal() != flee)
        {
            break;
        }
    }
    EXPECT_EQ(thinks, 1 + 20);
    EXPECT_EQ(flee->mPriority, 0.0f);
    EXPECT_EQ(rig.individual->GetCurrentCommand(), nullptr);
}

// A goal at 0 is never chosen, even alone.
TEST(AIIndividualGoals, AGoalAtZeroIsNeverChosen)
{
    GoalRig rig;
    rig.individual->AddGoal(new AIGoalKeepWeaponReady());
    rig.individual->SelectGoal(AITimeSlice{1.0f, 0.2f});
    EXPECT_EQ(rig.individual->GetCurrentGoal(), nullptr);
}

// The 27 goal classes keep their order and bases; those built are made by name under their base, the others are
// unknown so that a behaviour naming one makes no goal.
TEST(AIIndividualGoals, TheGoalClassList)
{
    RegisterAI();
    const auto classes = GetIndividualGoalClasses();
    ASSERT_EQ(classes.size(), 27u);
    const std::set<std::string> built = {"AIGoalAttackMarker",
                                         "AIGoalCloseCombatAttack",
                                         "AIGoalEliminateThreats",
                                         "AIGoalFlee",
                                         "AIGoalKeepWeaponReady",
                                         "AIGoalMoveToPosition",
                                         "AIGoalScanSurroundings",
                                         "AIGoalSearchThreat",
                                         "AIGoalSuppressThreats",
                                         "AIGoalIdle",
                                         "AIGoalTalk",
                                         "AIGoalPlayAnimation",
                                         "AIGoalPatrol"};
    for (const AIGoalClassEntry& entry : classes)
    {
        SCOPED_TRACE(entry.mName);
        ClassDescriptor* found = ClassRegistry::FindClass(String(entry.mName));
        EXPECT_EQ(found, entry.mDescriptor);
        EXPECT_EQ(found != nullptr, built.count(entry.mName) == 1);
        if (found != nullptr)
        {
            EXPECT_STREQ(found->GetParent()->GetName().GetText(), entry.mParent);
        }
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
        ASSERT_EQ(rig.individual->GetCommandStartTime(), 0.0f);
        if (c.mSucceeded)
        {
            goal->OnPlanSucceeded(*rig.individual, c.mTime);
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
    const Case cases[] = {
        {8.0f, false, 0.9f * 0.1f}, {9.0f, false, 0.9f * 0.3f}, {12.5f, false, 0.9f}, {8.0f, true, 0.9f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mNow);
        GoalRig rig;
        rig.Alert(3);
        ScriptedEliminateThreats goal;
        goal.OnPlanFailed(*rig.individual, 8.0f);
        EXPECT_EQ(goal.mFailedWeapon, rig.rifle.Get());
        rig.body->mCurrent = c.mSwitched ? 1 : 0;
        goal.Evaluate(*rig.individual, AITimeSlice{c.mNow, 0.2f});
        EXPECT_FLOAT_EQ(goal.mPriority, c.mPriority);
    }
}

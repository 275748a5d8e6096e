/*
 * Drives the flee, survival, heal, wander, idle and squad goals with hand-set times, alert levels,
 * health and distances, and checks the priorities they arrive at. Some tests call Evaluate on a
 * goal that was not added to the individual, which isolates its formula; the others add goals and
 * go through SelectGoal, which also shows which goal wins. Goals carry timers and latches from one
 * think to the next, so the order of the rows within a case matters, and a fresh rig and goal are
 * built where cases must not influence each other.
 */
#include "ai/agents/AICommand.h"
#include "ai/agents/AIManager.h"
#include "ai/agents/config/AIIndividualConfig.h"
#include "ai/agents/goals/AIGoalIdle.h"
#include "ai/agents/goals/AIGoalWander.h"
#include "ai/agents/goals/preservation/AIGoalFleeSquad.h"
#include "ai/agents/goals/preservation/AIGoalHealSelf.h"
#include "ai/agents/goals/preservation/AIGoalSurvival.h"
#include "ai/agents/goals/squad/AIGoalApproachSquad.h"
#include "ai/agents/goals/squad/AIGoalJoinSquad.h"
#include "tests/ai/agents/goals/ScriptedGoals.h"

#include <gtest/gtest.h>

#include <vector>

using action_test::Rig;
using action_test::Thing;
using action_test::Things;
using goal_test::ScriptedHealSelf;
using goal_test::ScriptedSurvival;
using goal_test::ScriptedWander;

namespace
{

// One confirmed hostile 5 m ahead.
struct PreservationRig : goal_test::ConfiguredRig
{
    PreservationRig()
    {
        ReadyWithConfiguration();
        hostile.mPosition = Vector3(0.0f, 5.0f, 0.0f);
        AddThreat(hostile, 1.0f);
    }
    // Sets the level and runs a threat update, then confirms that the update left the level in
    // place, so later checks really run at the level asked for. A failed ASSERT leaves only this
    // helper; the calling test goes on.
    void Alert(int32_t level)
    {
        individual->GetThreats().SetAlertLevel(level);
        individual->GetThreats().Update(body.Get(), nullptr, 0.0f, 1.0f, 1.0f);
        ASSERT_EQ(individual->GetThreats().GetAlertLevel(), level);
    }

    Thing hostile;
};

} // namespace

// The fault this mends: read only on activation, the timer stayed unset, the goal at 0 and so never activated. Read
// as the order arrives, a 1.1 s order holds the goal for six thinks of 0.2 s, then it gives way and leaves the order.
TEST(AIPreservationGoals, ASquadFleeOrderHoldsForItsDuration)
{
    PreservationRig rig;
    auto* flee = new AIGoalFleeSquad();
    rig.individual->AddGoal(flee);
    rig.individual->AddGoal(new AIGoalIdle());
    AICommand order;
    order.mType = AICommand::kFlee;
    order.mValue2 = 1.1f;
    rig.individual->QueueCommand(order);
    // The order is started by hand at time 0, before the first think, so that its 1.1 s are
    // counted from there.
    AICommand arrived = *rig.individual->GetCurrentCommand();
    (void)rig.individual->StartCommand(arrived, 0.0f);
    std::vector<float> priorities;
    int32_t thinks = 0;
    // The thinks at 0.0 to 1.0 s keep the goal; the one at 1.2 s is past 1.1 s and loses it. The
    // break skips the increment, so thinks ends as the number of thinks held, 6, while priorities
    // has a seventh entry, the 0 of the losing think. The cap of 10 ends the loop if the goal
    // never gives way.
    for (float time = 0.0f; thinks < 10; time += 0.2f, ++thinks)
    {
        rig.individual->SelectGoal(AITimeSlice{time, 0.2f});
        priorities.push_back(flee->mPriority);
        if (rig.individual->GetCurrentGoal() != flee)
        {
            break;
        }
    }
    EXPECT_EQ(thinks, 6);
    EXPECT_EQ(priorities.front(), 1.0f);
    EXPECT_EQ(priorities.back(), 0.0f);
    EXPECT_NE(rig.individual->GetCurrentCommand(), nullptr);
}

// The three timers run only while evaluated, restart when the level drops, and a cover plan that succeeds clears
// them; each think lasts 0.25 s.
TEST(AIPreservationGoals, SurvivalTimers)
{
    struct Step
    {
        int32_t mAlert;
        // A row with this set reports a plan success instead of evaluating, so its priority is not
        // compared.
        bool mSucceed;
        float mPriority;
    };
    struct Case
    {
        const char* mName;
        std::vector<Step> mSteps;
    };
    // Two thinks at level 6 make 0.5 s and still give 0; the third gives 0.9. Likewise twelve
    // thinks at level 5 make 3 s without effect and the thirteenth lifts the goal. Quarter seconds
    // add up exactly in floating point, so rounding cannot shift these counts.
    const Case cases[] = {
        {"getting hit past 0.5 s", {{6, false, 0.0f}, {6, false, 0.0f}, {6, false, 0.9f}}},
        {"a success clears the hit timer", {{6, false, 0.0f}, {6, false, 0.0f}, {6, true, 0.0f}, {6, false, 0.0f}}},
        {"under attack past 3 s, once the level falls the count restarts",
         {{5, false, 0.0f},
          {5, false, 0.0f},
          {5, false, 0.0f},
          {5, false, 0.0f},
          {5, false, 0.0f},
          {5, false, 0.0f},
          {5, false, 0.0f},
          {5, false, 0.0f},
          {5, false, 0.0f},
          {5, false, 0.0f},
          {5, false, 0.0f},
          {5, false, 0.0f},
          {5, false, 0.9f},
          {4, false, 0.0f},
          {5, false, 0.0f}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mName);
        PreservationRig rig;
        // The scripted readings stay at their defaults (full senses, able to fight, not exposed),
        // so within a case only the alert level, the time and a reported success vary.
        ScriptedSurvival goal;
        float time = 10.0f;
        for (const Step& step : c.mSteps)
        {
            rig.Alert(step.mAlert);
            if (step.mSucceed)
            {
                goal.OnPlanSucceeded(*rig.individual, time);
            }
            else
            {
                goal.Evaluate(*rig.individual, AITimeSlice{time, 0.25f});
                EXPECT_FLOAT_EQ(goal.mPriority, step.mPriority) << "at " << time;
            }
            time += 0.25f;
        }
    }
}

// Once started, healing holds while health rises and ends only when the reserve reaches the stop value.
TEST(AIPreservationGoals, HealingLatches)
{
    struct Step
    {
        float mHealth;
        float mReserve;
        float mPriority;
    };
    // Health 0.5 does not start healing, 0.2 does; it then holds at health 0.9 while the reserve
    // is 0.79 and ends at 0.8. The last row shows that low health does not start it again while
    // the reserve is at the stop value.
    const Step steps[] = {{0.5f, 0.5f, 0.0f},  {0.2f, 0.5f, 0.9f}, {0.9f, 0.5f, 0.9f},
                          {0.9f, 0.79f, 0.9f}, {0.9f, 0.8f, 0.0f}, {0.2f, 0.8f, 0.0f}};
    PreservationRig rig;
    rig.config->mHealStopReplenishable = 0.8f;
    // One goal serves all the rows because the latch lives in it; a new goal per row would give 0
    // in the third, at health 0.9.
    ScriptedHealSelf goal;
    for (const Step& step : steps)
    {
        SCOPED_TRACE(testing::Message() << "health " << step.mHealth << ", reserve " << step.mReserve);
        rig.self.mHealth = step.mHealth;
        goal.mReserve = step.mReserve;
        goal.Evaluate(*rig.individual, AITimeSlice{10.0f, 0.2f});
        EXPECT_FLOAT_EQ(goal.mPriority, step.mPriority);
    }
}

// Wandering and idling tie at 0.1 while calm: the goal listed first is chosen.
TEST(AIPreservationGoals, WanderAndIdleTieByListOrder)
{
    for (const bool wanderFirst : {true, false})
    {
        SCOPED_TRACE(wanderFirst ? "wander first" : "idle first");
        PreservationRig rig;
        // The rig starts with a confirmed hostile, which has to go for the individual to be calm.
        rig.individual->GetThreats().RemoveThreat(Things::Ref(rig.hostile));
        Counted<AIGoal> wander(new ScriptedWander());
        Counted<AIGoal> idle(new AIGoalIdle());
        rig.individual->AddGoal(wanderFirst ? wander.Get() : idle.Get());
        rig.individual->AddGoal(wanderFirst ? idle.Get() : wander.Get());
        rig.individual->SelectGoal(AITimeSlice{1.0f, 0.2f});
        // Equal priorities show that the list order, not a difference in value, decided the choice
        // checked next.
        EXPECT_FLOAT_EQ(wander->mPriority, idle->mPriority);
        EXPECT_EQ(rig.individual->GetCurrentGoal(), wanderFirst ? wander.Get() : idle.Get());
    }
}

// The squad goals read the preferred squad through the individual: another agent whose own object stands 9 m or 7 m
// away.
TEST(AIPreservationGoals, SquadGoalsFollowThePreferredSquadsFirstMember)
{
    struct Case
    {
        float mDistance;
        float mApproach;
        float mJoin;
    };
    // The distances bracket both limits: approaching starts somewhere between 7 and 9 m, and
    // joining stops somewhere between 9 and 11 m. At 9 m both goals apply and approaching ranks
    // higher, 0.968 against 0.95.
    const Case cases[] = {{9.0f, 0.968f, 0.95f}, {7.0f, 0.0f, 0.95f}, {11.0f, 0.968f, 0.0f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mDistance);
        PreservationRig rig;
        Rig leader;
        leader.self.mPosition = Vector3(0.0f, c.mDistance, 0.0f);
        AIGoalApproachSquad approach;
        AIGoalJoinSquad join;
        const AITimeSlice slice{10.0f, 0.2f};
        // Evaluated first with no preferred squad, although the leader already stands in place, so
        // the later values can only come from setting the squad.
        approach.Evaluate(*rig.individual, slice);
        join.Evaluate(*rig.individual, slice);
        EXPECT_EQ(approach.mPriority, 0.0f);
        EXPECT_EQ(join.mPriority, 0.0f);
        rig.individual->SetPreferredSquad(leader.individual.Get());
        approach.Evaluate(*rig.individual, slice);
        join.Evaluate(*rig.individual, slice);
        EXPECT_FLOAT_EQ(approach.mPriority, c.mApproach);
        EXPECT_FLOAT_EQ(join.mPriority, c.mJoin);
        // The leader is declared after the rig and so is destroyed first; clearing the squad here
        // ends the individual's link to it before that.
        rig.individual->SetPreferredSquad(nullptr);
    }
}

#include "ai/agents/AIAgent.h"

#include "ai/agents/AITimeSlice.h"
#include "base/containers/Counted.h"
#include "tests/ai/AITestAgents.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

// An agent with goals of the given priorities, in list order, each with a one-step plan that keeps running.
class AgentFixture : public testing::Test
{
protected:
    ScriptedGoal* AddGoal(const char* name, float priority)
    {
        auto* goal = new ScriptedGoal(name, priority);
        goal->mPlan.Append(new ScriptedAction((std::string(name) + ".step").c_str()));
        static_cast<ScriptedAction*>(goal->mPlan.mSteps[0].Get())->mInit = {AIAction::kRunning};
        mAgent->AddGoal(goal);
        return goal;
    }
    void Think(float time)
    {
        mTrace.clear();
        mAgent->Update(AITimeSlice{time, 0.2f});
    }
    std::string Current() const
    {
        return mAgent->GetCurrentGoal() != nullptr ? static_cast<ScriptedGoal*>(mAgent->GetCurrentGoal())->mLabel
                                                   : "none";
    }

    std::vector<std::string> mTrace;
    Counted<ScriptedAgent> mAgent{new ScriptedAgent("A", &mTrace)};
};

} // namespace

// Who wins a think: the rule's cases as the edge cases name them.
TEST_F(AgentFixture, SelectionRules)
{
    struct Case
    {
        const char* mName;
        std::vector<float> mFirst;  // priorities at the first think
        std::vector<float> mSecond; // at the second
        const char* mAfterFirst;
        const char* mAfterSecond;
    };
    const Case cases[] = {
        {"ties go to list order", {0.5f, 0.7f, 0.7f}, {0.5f, 0.7f, 0.7f}, "g1", "g1"},
        {"the current goal keeps its place", {0.5f, 0.0f}, {0.5f, 0.5f}, "g0", "g0"},
        {"a strictly higher rival takes over", {0.5f, 0.0f}, {0.5f, 0.51f}, "g0", "g1"},
        {"a current goal at 0 is dropped when nothing beats it", {0.5f, 0.0f}, {0.0f, 0.0f}, "g0", "none"},
        {"-1 loses to -0.5", {0.5f, 0.0f}, {-1.0f, -0.5f}, "g0", "g1"},
        {"a negative current goal is dropped when nothing beats it", {0.5f, -2.0f}, {-1.0f, -2.0f}, "g0", "none"},
        {"nothing at or below 0 is chosen", {0.0f, -0.5f}, {0.0f, -0.5f}, "none", "none"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mName);
        mAgent->ClearGoals();
        std::vector<ScriptedGoal*> goals;
        for (size_t i = 0; i < c.mFirst.size(); ++i)
        {
            goals.push_back(AddGoal(("g" + std::to_string(i)).c_str(), c.mFirst[i]));
        }
        Think(1.0f);
        EXPECT_EQ(Current(), c.mAfterFirst);
        for (size_t i = 0; i < c.mSecond.size(); ++i)
        {
            goals[i]->mScripted = c.mSecond[i];
        }
        Think(1.2f);
        EXPECT_EQ(Current(), c.mAfterSecond);
    }
}

// A switch aborts the running step once, deactivates the old goal before the new one is activated, and starts the new
// plan in the same think.
TEST_F(AgentFixture, ASwitchAbortsTheRunningStepOnce)
{
    ScriptedGoal* first = AddGoal("patrol", 0.5f);
    ScriptedGoal* second = AddGoal("attack", 0.0f);
    Think(1.0f);
    EXPECT_EQ(mTrace, (std::vector<std::string>{"think A 1.0000", "activate patrol", "init patrol.step=0",
                                                "update patrol.step=0"}));
    second->mScripted = 0.8f;
    Think(1.2f);
    EXPECT_EQ(mTrace, (std::vector<std::string>{"think A 1.2000", "abort patrol.step", "deactivate patrol",
                                                "activate attack", "init attack.step=0", "update attack.step=0"}));
    EXPECT_EQ(first->mDeactivatedTime, 1.2f);
    EXPECT_EQ(second->mActivatedTime, 1.2f);
}

// A goal that asks for reactivation restarts its plan from the first step although nothing beats it.
TEST_F(AgentFixture, AReactivatedGoalRestartsItsPlan)
{
    ScriptedGoal* goal = AddGoal("custom", 0.7f);
    Think(1.0f);
    goal->mReactivate = true;
    Think(1.2f);
    EXPECT_EQ(mTrace,
              (std::vector<std::string>{"think A 1.2000", "abort custom.step", "deactivate custom", "activate custom",
                                        "init custom.step=1", "finish custom.step", "succeeded custom"}));
    EXPECT_EQ(Current(), "none");
}

// An agent going to sleep drops its goal at the switch; a sleeping agent does not think.
TEST_F(AgentFixture, SleepingAgentsDoNotThink)
{
    ScriptedGoal* goal = AddGoal("patrol", 0.5f);
    mAgent->mGoingToSleep = true;
    Think(1.0f);
    EXPECT_EQ(Current(), "none");
    EXPECT_EQ(goal->mActivatedTime, AIGoal::kNever);
    mAgent->mGoingToSleep = false;
    mAgent->mSleeping = true;
    Think(1.2f);
    EXPECT_EQ(mTrace, (std::vector<std::string>{"think A 1.2000"}));
    mAgent->SetSleeping(false);
    Think(1.4f);
    EXPECT_EQ(Current(), "patrol");
}

// An ended plan clears the current goal after the goal's hook; the next think may choose the goal again.
TEST_F(AgentFixture, AnEndedPlanFreesTheGoal)
{
    ScriptedGoal* goal = AddGoal("patrol", 0.5f);
    auto* step = static_cast<ScriptedAction*>(goal->mPlan.mSteps[0].Get());
    step->mInit = {AIAction::kFailed, AIAction::kDone};
    Think(1.0f);
    EXPECT_EQ(mTrace, (std::vector<std::string>{"think A 1.0000", "activate patrol", "init patrol.step=2",
                                                "abort patrol.step", "failed patrol"}));
    EXPECT_EQ(goal->mFailedTime, 1.0f);
    Think(1.2f);
    EXPECT_EQ(goal->mSucceededTime, 1.2f);
    EXPECT_EQ(Current(), "none");
}

#include "ai/agents/AIPlan.h"

#include "ai/agents/AITimeSlice.h"
#include "base/containers/Counted.h"
#include "tests/ai/AITestAgents.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

class PlanFixture : public testing::Test
{
protected:
    ScriptedAction* AddStep(const char* name, std::deque<int32_t> init, std::deque<int32_t> update = {})
    {
        auto* step = new ScriptedAction(name);
        step->mInit = std::move(init);
        step->mUpdate = std::move(update);
        mPlan.Append(step);
        return step;
    }
    std::vector<std::string> Step(float time)
    {
        mTrace.clear();
        mPlan.Step(*mAgent, AITimeSlice{time, 0.2f});
        return mTrace;
    }

    std::vector<std::string> mTrace;
    Counted<ScriptedAgent> mAgent{new ScriptedAgent("A", &mTrace)};
    AIPlan mPlan;
};

using Lines = std::vector<std::string>;

} // namespace

TEST_F(PlanFixture, StepsFinishingInInitChainInOneThink)
{
    AddStep("a", {AIAction::kDone});
    AddStep("b", {AIAction::kDone});
    AddStep("c", {AIAction::kRunning});
    mPlan.Reset();
    EXPECT_EQ(Step(0.0f), (Lines{"init a=1", "finish a", "init b=1", "finish b", "init c=0", "update c=0"}));
    EXPECT_EQ(mPlan.mResult, AIPlan::kRunning);
    EXPECT_EQ(mPlan.mIndex, 2);
}

// A step that ends in Update hands over at the next think; the last one ends the plan.
TEST_F(PlanFixture, AStepEndingInUpdateHandsOverAtTheNextThink)
{
    AddStep("a", {AIAction::kRunning}, {AIAction::kRunning, AIAction::kDone});
    AddStep("b", {AIAction::kDone});
    mPlan.Reset();
    EXPECT_EQ(Step(0.0f), (Lines{"init a=0", "update a=0"}));
    EXPECT_EQ(Step(0.2f), (Lines{"update a=1", "finish a"}));
    EXPECT_EQ(mPlan.mResult, AIPlan::kRunning);
    EXPECT_EQ(Step(0.4f), (Lines{"init b=1", "finish b"}));
    EXPECT_EQ(mPlan.mResult, AIPlan::kSucceeded);
}

// Status 3 restarts the plan at its first step at the next think, with neither hook.
TEST_F(PlanFixture, RestartCallsNoHook)
{
    AddStep("a", {AIAction::kDone, AIAction::kRunning});
    AddStep("b", {AIAction::kRunning}, {AIAction::kRunning, AIAction::kRestart});
    mPlan.Reset();
    EXPECT_EQ(Step(0.0f), (Lines{"init a=1", "finish a", "init b=0", "update b=0"}));
    EXPECT_EQ(Step(0.2f), (Lines{"update b=3"}));
    EXPECT_EQ(mPlan.mIndex, 0);
    EXPECT_EQ(Step(0.4f), (Lines{"init a=0", "update a=0"}));
}

TEST_F(PlanFixture, AFailedStepFailsThePlan)
{
    AddStep("a", {AIAction::kRunning}, {AIAction::kRunning, AIAction::kFailed});
    AddStep("b", {AIAction::kDone});
    mPlan.Reset();
    (void)Step(0.0f);
    EXPECT_EQ(Step(0.2f), (Lines{"update a=2", "abort a"}));
    EXPECT_EQ(mPlan.mResult, AIPlan::kFailed);
}

// Abort reaches only a running step: not one between steps, nor a plan never started.
TEST_F(PlanFixture, AbortReachesOnlyARunningStep)
{
    AddStep("a", {AIAction::kDone, AIAction::kDone});
    AddStep("b", {AIAction::kRunning, AIAction::kRunning}, {AIAction::kRunning, AIAction::kDone});
    AddStep("c", {AIAction::kRunning});
    mTrace.clear();
    mPlan.Abort(*mAgent, 0.0f);
    EXPECT_TRUE(mTrace.empty());
    mPlan.Reset();
    (void)Step(0.0f);
    (void)Step(0.2f); // b finished in Update: c not started yet
    mTrace.clear();
    mPlan.Abort(*mAgent, 0.4f);
    EXPECT_TRUE(mTrace.empty());
    EXPECT_EQ(mPlan.mResult, AIPlan::kFailed);
    mPlan.Reset();
    (void)Step(0.6f);
    mTrace.clear();
    mPlan.Abort(*mAgent, 0.8f);
    EXPECT_EQ(mTrace, (Lines{"abort b"}));
}

TEST_F(PlanFixture, AnEmptyPlanSucceedsAtOnce)
{
    mPlan.Reset();
    EXPECT_TRUE(Step(0.0f).empty());
    EXPECT_EQ(mPlan.mResult, AIPlan::kSucceeded);
}

// A status outside the four fails the plan instead of running on.
TEST_F(PlanFixture, AnUnknownStatusFailsThePlan)
{
    AddStep("a", {7});
    mPlan.Reset();
    EXPECT_EQ(Step(0.0f), (Lines{"init a=7", "abort a"}));
    EXPECT_EQ(mPlan.mResult, AIPlan::kFailed);
}

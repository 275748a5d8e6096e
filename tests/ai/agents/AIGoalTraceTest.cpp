#include "ai/agents/AIManager.h"

#include "ai/AILibrary.h"
#include "base/containers/Counted.h"
#include "core/object/MsgBase.h"
#include "tests/ai/AIHarness.h"
#include "tests/ai/AITestAgents.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace
{

// A goal whose priority is drawn at each think: its band at a random position.
class DrawnGoal : public ScriptedGoal
{
public:
    DrawnGoal(const char* name, int32_t band) : ScriptedGoal(name), mBand(band), mSite("goal." + mLabel) {}

    void Evaluate(AIAgent& agent, const AITimeSlice& slice) override
    {
        (void)agent;
        (void)slice;
        mPriority = GetPriorityBand(mBand, AIManager::Get()->Random(mSite.c_str()));
    }

    int32_t mBand;
    std::string mSite;
};

// Two soldiers whose patrol (band 6, 0.5 to 0.725) and attack (band 5, 0.6 to 0.645) rise and fall with the draws,
// beside a rest that never rises above 0.05, stepped at 30 Hz for a second.
std::vector<std::string> RunScenario(bool extraDraw)
{
    RegisterAI();
    std::vector<std::string> trace;
    Counted<RecordingAIManagerBase> manager(new RecordingAIManagerBase(&trace));
    AIManager::SetCurrent(manager.Get());
    MsgInit init;
    manager->OnInit(init);
    std::vector<Counted<ScriptedAgent>> soldiers;
    for (const char* name : {"A", "B"})
    {
        soldiers.emplace_back(new ScriptedAgent(name, &trace));
        auto* patrol = new DrawnGoal("Patrol", 6);
        auto* pick = new ScriptedAction("PickPatrolPosition");
        auto* walk = new ScriptedAction("MoveToPosition");
        walk->mInit = {AIAction::kRunning, AIAction::kRunning, AIAction::kRunning};
        walk->mUpdate = {AIAction::kRunning, AIAction::kDone, AIAction::kRunning, AIAction::kDone};
        patrol->mPlan.Append(pick);
        patrol->mPlan.Append(walk);
        auto* attack = new DrawnGoal("Attack", 5);
        auto* aim = new ScriptedAction("AttackTarget");
        aim->mInit = {AIAction::kRunning, AIAction::kRunning, AIAction::kRunning};
        aim->mUpdate = {AIAction::kRunning, AIAction::kFailed, AIAction::kRestart};
        attack->mPlan.Append(aim);
        soldiers.back()->AddGoal(patrol);
        soldiers.back()->AddGoal(attack);
        soldiers.back()->AddGoal(new ScriptedGoal("Rest", 0.05f));
        manager->AddAgent(soldiers.back().Get());
    }
    manager->ResetClocks(0.0f);
    {
        AIDrawLog log(trace);
        if (extraDraw)
        {
            (void)manager->Random("extra");
        }
        AIClockDriver clock(*manager, 0.0f);
        clock.Run(1.0f / 30.0f, 30);
    }
    AIManager::SetCurrent(nullptr);
    return trace;
}

} // namespace

// The scripted soldiers' decisions, draws and steps, line for line; the same run twice gives the same trace.
TEST(AIGoalTrace, ScriptedSoldiersMatchTheirGolden)
{
    const std::vector<std::string> trace = RunScenario(false);
    ExpectGoldenTrace("goals", trace);
    EXPECT_EQ(RunScenario(false), trace);
}

// The order of draws is behaviour: one extra draw at the start changes the decisions, and the golden catches it.
TEST(AIGoalTrace, OneExtraDrawChangesTheTrace)
{
    std::vector<std::string> shifted = RunScenario(true);
    ASSERT_FALSE(shifted.empty());
    EXPECT_EQ(shifted[0], "rng extra 0x00000000");
    shifted.erase(shifted.begin());
    const std::vector<std::string> golden = ReadGoldenTrace("goals");
    ASSERT_FALSE(golden.empty());
    EXPECT_NE(shifted, golden);
    // Not only the logged states: some decision differs.
    auto decisions = [](const std::vector<std::string>& lines)
    {
        std::vector<std::string> kept;
        std::copy_if(lines.begin(), lines.end(), std::back_inserter(kept),
                     [](const std::string& line) { return line.rfind("rng ", 0) != 0; });
        return kept;
    };
    EXPECT_NE(decisions(shifted), decisions(golden));
}

// The clock driver accumulates its time in f32, as the frame does: 30 steps of 0.2 are a little short of 6.
TEST(AIClockDriver, AccumulatesTheTimeInSinglePrecision)
{
    RegisterAI();
    Counted<RecordingAIManagerBase> manager(new RecordingAIManagerBase());
    AIClockDriver clock(*manager, 0.0f);
    clock.Run(0.2f, 30);
    EXPECT_EQ(clock.GetTime(), 5.9999986f);
    EXPECT_LT(clock.GetTime(), 6.0f);
    EXPECT_EQ(manager->GetGameTime(), clock.GetTime());
}

// The AI's agents in the running level's checkpoint: their command queues come back with a restore.

#include "ai/agents/AIDirectableAgent.h"
#include "ai/agents/AIGoalCommandActivated.h"
#include "ai/agents/AIManager.h"
#include "base/containers/Counted.h"
#include "game/script/ScriptInterface.h"
#include "tests/game/CheckpointLevel.h"
#include "tests/game/LumpTestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

class OrderedAgent : public AIDirectableAgent
{
public:
    OrderedAgent()
    {
        mName = String("Sergeant");
        AddGoal(new AIGoalCustom());
    }
    void OnIndividualDisabled(const AIObjectRef&) override {}
    bool IsGoingToSleep() override { return false; }
    bool IsSleeping() override { return false; }
    void WakeUp() override {}
    void CommunicateThreatsTo(AIAgent*) override {}
    void CommunicateThreatTo(AIAgent*, AIThreat*) override {}
    void ReceiveThreat(AIThreat*) override {}
    bool IsInCombat() override { return false; }
};

class AIObjectsCheckpointTest : public LumpWorld
{
};

TEST_F(AIObjectsCheckpointTest, TheAgentsQueuesComeBackAsTheyWere)
{
    std::string error;
    ASSERT_TRUE(CheckpointLevel::WriteScripts(*mDevice, error)) << error;
    CheckpointLevel level;
    ScriptInterface* application = level.GetApplication();
    AIManager* ai = application->GetAIManager();
    ASSERT_NE(ai, nullptr);
    Counted<OrderedAgent> agent(new OrderedAgent());
    ai->AddAgent(agent.Get());
    agent->StartCommandSequence();
    agent->OrderDelay(2.0f);
    agent->OrderReportToScript(String("Done"));
    agent->EndCommandSequence();
    application->TakeCheckpoint(application->GetDeadObject());

    agent->CancelOrders();
    agent->OrderReportToScript(String("Later"));
    ASSERT_TRUE(application->RestoreCheckpoint());
    ASSERT_EQ(agent->GetCommands().GetCount(), 2);
    EXPECT_EQ(agent->GetCommands()[1].mText, String("Done"));
    ai->RemoveAgent(agent.Get());
}

// An agent that left the level after the checkpoint cannot take its record back: the restore is refused.
TEST_F(AIObjectsCheckpointTest, ARecordOfAnAgentThatLeftIsRefused)
{
    std::string error;
    ASSERT_TRUE(CheckpointLevel::WriteScripts(*mDevice, error)) << error;
    CheckpointLevel level;
    ScriptInterface* application = level.GetApplication();
    AIManager* ai = application->GetAIManager();
    ASSERT_NE(ai, nullptr);
    Counted<OrderedAgent> agent(new OrderedAgent());
    ai->AddAgent(agent.Get());
    application->TakeCheckpoint(application->GetDeadObject());
    ai->RemoveAgent(agent.Get());
    agent = nullptr;
    EXPECT_FALSE(application->RestoreCheckpoint());
}

} // namespace

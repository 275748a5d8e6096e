// The AI's agents in the running level's checkpoint: their command queues come back with a restore.

#include "ai/agents/AIDirectableAgent.h"
#include "ai/agents/AIGoalCommandActivated.h"
#include "ai/agents/AIManager.h"
#include "base/containers/Counted.h"
#include "game/script/ScriptInterface.h"
#include "level/objects/CheckPoint.h"
#include "tests/game/CheckpointLevel.h"
#include "tests/game/GameTestEntity.h"
#include "tests/game/LumpTestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

class OrderedAgent : public AIDirectableAgent
{
public:
    explicit OrderedAgent(const char* name = "Sergeant")
    {
        mName = String(name);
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
    (void)level.AddAgentHolder(agent.Get());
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
    GameTestAgentHolder* holder = level.AddAgentHolder(agent.Get());
    application->TakeCheckpoint(application->GetDeadObject());
    holder->mAgent = nullptr;
    ai->RemoveAgent(agent.Get());
    agent = nullptr;
    EXPECT_FALSE(application->RestoreCheckpoint());
}

// Before the AI objects are written, an agent that no record of the checkpoint holds leaves the AI manager; one that
// an entity's record holds stays and is written, at every checkpoint.
TEST_F(AIObjectsCheckpointTest, AnAgentNoRecordHoldsIsPrunedAndAHeldOneStays)
{
    std::string error;
    ASSERT_TRUE(CheckpointLevel::WriteScripts(*mDevice, error)) << error;
    CheckpointLevel level;
    ScriptInterface* application = level.GetApplication();
    AIManager* ai = application->GetAIManager();
    ASSERT_NE(ai, nullptr);
    Counted<OrderedAgent> held(new OrderedAgent("Sergeant"));
    (void)level.AddAgentHolder(held.Get());
    Counted<OrderedAgent> loose(new OrderedAgent("Straggler"));
    ai->AddAgent(loose.Get());
    Counted<OrderedAgent> squad(new OrderedAgent("Patrol"));
    ai->AddSquad(squad.Get());
    held->OrderReportToScript(String("Held"));

    application->TakeCheckpoint(level.mCheckPoint);
    EXPECT_EQ(ai->FindIndividual(String("Sergeant")), held.Get());
    EXPECT_EQ(ai->FindIndividual(String("Straggler")), nullptr);
    EXPECT_EQ(ai->FindSquad(String("Patrol")), nullptr);
    // The second checkpoint prunes too: an agent that joined since and that nothing holds goes.
    Counted<OrderedAgent> latecomer(new OrderedAgent("Latecomer"));
    ai->AddAgent(latecomer.Get());
    application->TakeCheckpoint(level.mCheckPoint);
    EXPECT_EQ(ai->FindIndividual(String("Latecomer")), nullptr);
    EXPECT_EQ(ai->FindIndividual(String("Sergeant")), held.Get());

    held->CancelOrders();
    ASSERT_TRUE(application->RestoreCheckpoint());
    ASSERT_EQ(held->GetCommands().GetCount(), 1);
    EXPECT_EQ(held->GetCommands()[0].mText, String("Held"));
    ai->RemoveAgent(held.Get());
}

} // namespace

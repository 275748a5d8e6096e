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

#include <memory>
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

// The checkpoint level with its application and AI manager.
class AIObjectsCheckpointTest : public LumpWorld
{
protected:
    void SetUp() override
    {
        std::string error;
        ASSERT_TRUE(CheckpointLevel::WriteScripts(*mDevice, error)) << error;
        mLevel = std::make_unique<CheckpointLevel>();
        mApplication = mLevel->GetApplication();
        mAI = mApplication->GetAIManager();
        ASSERT_NE(mAI, nullptr);
    }
    void TearDown() override { mLevel.reset(); }

    std::unique_ptr<CheckpointLevel> mLevel;
    ScriptInterface* mApplication = nullptr;
    AIManager* mAI = nullptr;
};

TEST_F(AIObjectsCheckpointTest, TheAgentsQueuesComeBackAsTheyWere)
{
    Counted<OrderedAgent> agent(new OrderedAgent());
    (void)mLevel->AddAgentHolder(agent.Get());
    agent->StartCommandSequence();
    agent->OrderDelay(2.0f);
    agent->OrderReportToScript(String("Done"));
    agent->EndCommandSequence();
    mApplication->TakeCheckpoint(mApplication->GetDeadObject());

    agent->CancelOrders();
    agent->OrderReportToScript(String("Later"));
    ASSERT_TRUE(mApplication->RestoreCheckpoint());
    ASSERT_EQ(agent->GetCommands().GetCount(), 2);
    EXPECT_EQ(agent->GetCommands()[1].mText, String("Done"));
    mAI->RemoveAgent(agent.Get());
}

// An agent that left the level after the checkpoint cannot take its record back: the restore is refused.
TEST_F(AIObjectsCheckpointTest, ARecordOfAnAgentThatLeftIsRefused)
{
    Counted<OrderedAgent> agent(new OrderedAgent());
    GameTestAgentHolder* holder = mLevel->AddAgentHolder(agent.Get());
    mApplication->TakeCheckpoint(mApplication->GetDeadObject());
    holder->mAgent = nullptr;
    mAI->RemoveAgent(agent.Get());
    agent = nullptr;
    EXPECT_FALSE(mApplication->RestoreCheckpoint());
}

// Before the AI objects are written, an agent that no record of the checkpoint holds leaves the AI manager; one that
// an entity's record holds stays and is written, at every checkpoint.
TEST_F(AIObjectsCheckpointTest, AnAgentNoRecordHoldsIsPrunedAndAHeldOneStays)
{
    Counted<OrderedAgent> held(new OrderedAgent("Sergeant"));
    (void)mLevel->AddAgentHolder(held.Get());
    Counted<OrderedAgent> loose(new OrderedAgent("Straggler"));
    mAI->AddAgent(loose.Get());
    Counted<OrderedAgent> squad(new OrderedAgent("Patrol"));
    mAI->AddSquad(squad.Get());
    held->OrderReportToScript(String("Held"));

    mApplication->TakeCheckpoint(mLevel->mCheckPoint);
    EXPECT_EQ(mAI->FindIndividual(String("Sergeant")), held.Get());
    EXPECT_EQ(mAI->FindIndividual(String("Straggler")), nullptr);
    EXPECT_EQ(mAI->FindSquad(String("Patrol")), nullptr);
    // The second checkpoint prunes too: an agent that joined since and that nothing holds goes.
    Counted<OrderedAgent> latecomer(new OrderedAgent("Latecomer"));
    mAI->AddAgent(latecomer.Get());
    mApplication->TakeCheckpoint(mLevel->mCheckPoint);
    EXPECT_EQ(mAI->FindIndividual(String("Latecomer")), nullptr);
    EXPECT_EQ(mAI->FindIndividual(String("Sergeant")), held.Get());

    held->CancelOrders();
    ASSERT_TRUE(mApplication->RestoreCheckpoint());
    ASSERT_EQ(held->GetCommands().GetCount(), 1);
    EXPECT_EQ(held->GetCommands()[0].mText, String("Held"));
    mAI->RemoveAgent(held.Get());
}

} // namespace

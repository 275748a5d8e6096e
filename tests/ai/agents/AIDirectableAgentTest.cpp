#include "ai/agents/AIDirectableAgent.h"

#include "ai/AILibrary.h"
#include "ai/agents/AIGoalCommandActivated.h"
#include "ai/agents/AITimeSlice.h"
#include "base/containers/Counted.h"
#include "tests/ai/AITestAgents.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// A step that is done as soon as it starts.
class DoneAtOnce : public AIAction
{
    DROVMARK_DECLARE_CLASS(DoneAtOnce)

public:
    int32_t Init(AIAgent&, float) override { return kDone; }
    int32_t Update(AIAgent&, const AITimeSlice&) override { return kDone; }
};

DROVMARK_DEFINE_CLASS(DoneAtOnce, AIAction) {}

namespace
{

// A directable agent with the custom goal, whose one step ends at once, and a goal that never applies.
class OrderedAgent : public AIDirectableAgent
{
public:
    OrderedAgent()
    {
        mName = String("Sergeant");
        auto* custom = new AIGoalCustom();
        custom->mPlan.Append(new DoneAtOnce());
        AddGoal(custom);
    }
    void ForgetEntity(Entity* entity) override { AIDirectableAgent::ForgetEntity(entity); }
    void OnIndividualDisabled(const AIObjectRef&) override {}
    bool IsGoingToSleep() override { return false; }
    bool IsSleeping() override { return false; }
    void WakeUp() override {}
    void CommunicateThreatsTo(AIAgent*) override {}
    void CommunicateThreatTo(AIAgent*, AIThreat*) override {}
    void ReceiveThreat(AIThreat*) override {}
    bool IsInCombat() override { return mInCombat; }

    bool mInCombat = false;
};

struct OrdersFixture : testing::Test
{
    OrdersFixture()
    {
        RegisterAI();
        AIManager::SetCurrent(mManager.Get());
    }
    ~OrdersFixture() override { AIManager::SetCurrent(nullptr); }

    void Think(float time) { mAgent->Update(AITimeSlice{time, 0.2f}); }
    std::vector<float> Priorities() const
    {
        std::vector<float> priorities;
        for (const AICommand& command : mAgent->GetCommands())
        {
            priorities.push_back(command.mPriority);
        }
        return priorities;
    }
    AICommand SquadOrder() const
    {
        AICommand command;
        command.mType = AICommand::kMoveUp;
        command.mIssuerLevel = AICommand::kIssuerSquad;
        return command;
    }

    std::vector<std::string> mTrace;
    Counted<RecordingAIManagerBase> mManager{new RecordingAIManagerBase(&mTrace)};
    Counted<OrderedAgent> mAgent{new OrderedAgent()};
};

} // namespace

// Outside a sequence an order replaces the queue, at priority -1: the goal then uses its own command priority.
TEST_F(OrdersFixture, APlainOrderReplacesTheQueue)
{
    mAgent->OrderCustom(0.0f, 0.0f);
    mAgent->OrderDelay(3.0f);
    ASSERT_EQ(mAgent->GetCommands().GetCount(), 1);
    EXPECT_EQ(mAgent->GetCommands()[0].mType, AICommand::kDelay);
    EXPECT_EQ(Priorities(), std::vector<float>{-1.0f});
    EXPECT_EQ(mAgent->GetCommands()[0].mIssuerLevel, AICommand::kIssuerScript);
}

// A prioritized sequence lines its orders up at its mode's band; the modes are read ignoring case.
TEST_F(OrdersFixture, SequencesLineOrdersUpAtTheirModesPriority)
{
    struct Case
    {
        const char* mMode;
        float mPriority;
    };
    const Case cases[] = {{"FOLLOW ORDERS", 0.7f},
                          {"Blind Following", 1.0f},
                          {"non battle initiative", 0.2f},
                          {"idle", 0.1f},
                          {"marching", -1.0f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mMode);
        mAgent->StartPrioritizedCommandSequence(String(c.mMode));
        for (int i = 0; i < 3; ++i)
        {
            mAgent->OrderCustom(0.0f, 1.0f);
        }
        mAgent->EndCommandSequence();
        EXPECT_EQ(Priorities(), std::vector<float>(3, c.mPriority));
        EXPECT_FALSE(mAgent->IsInSequence());
    }
}

// Custom orders given 0 and 1 end with their goal's plan, one per think, in turn; a sequence left open closes at the
// next think.
TEST_F(OrdersFixture, CustomOrdersEndWithTheirPlans)
{
    mAgent->StartCommandSequence();
    for (int i = 0; i < 3; ++i)
    {
        mAgent->OrderCustom(0.0f, 1.0f);
    }
    Think(1.0f);
    EXPECT_FALSE(mAgent->IsInSequence());
    EXPECT_EQ(mAgent->GetCommands().GetCount(), 2);
    Think(1.2f);
    Think(1.4f);
    EXPECT_TRUE(mAgent->GetCommands().IsEmpty());
    // With 0 and 0 the command stays and the plan runs again at every think.
    mAgent->OrderCustom(0.0f, 0.0f);
    for (float time : {1.6f, 1.8f, 2.0f})
    {
        Think(time);
        EXPECT_EQ(mAgent->GetCommands().GetCount(), 1);
        ASSERT_NE(mAgent->GetGoals()[0]->mSucceededTime, AIGoal::kNever);
        EXPECT_EQ(mAgent->GetGoals()[0]->mSucceededTime, time);
    }
}

// A report order sends its event and ends at once, so the order behind it starts in the same think.
TEST_F(OrdersFixture, AReportOrderHandsOverInTheSameThink)
{
    mAgent->StartCommandSequence();
    mAgent->OrderReportToScript(String("GuardReady"));
    mAgent->OrderCustom(0.0f, 1.0f);
    Think(1.0f);
    EXPECT_EQ(mTrace, std::vector<std::string>{"event GuardReady Sergeant"});
    EXPECT_TRUE(mAgent->GetCommands().IsEmpty()) << "the custom order ran its plan in the same think";
}

// A delay of 2 s ends at the first think more than 2 s after it was started.
TEST_F(OrdersFixture, ADelayEndsAfterItsTime)
{
    mAgent->OrderDelay(2.0f);
    Think(1.0f);
    EXPECT_EQ(mAgent->GetCommandStartTime(), 1.0f);
    for (float time : {1.2f, 2.0f, 3.0f})
    {
        Think(time);
        EXPECT_EQ(mAgent->GetCommands().GetCount(), 1) << time;
    }
    Think(3.2f);
    EXPECT_TRUE(mAgent->GetCommands().IsEmpty());
}

// A squad's order never displaces a script's; after CancelOrders it is taken. A current command from a higher issuer
// survives CancelOrders.
TEST_F(OrdersFixture, IssuerLevelsDecideWhoIsObeyed)
{
    mAgent->OrderDelay(10.0f);
    mAgent->QueueCommand(SquadOrder());
    EXPECT_EQ(mAgent->GetCommands()[0].mType, AICommand::kDelay);
    mAgent->CancelOrders();
    EXPECT_TRUE(mAgent->GetCommands().IsEmpty());
    mAgent->QueueCommand(SquadOrder());
    EXPECT_EQ(mAgent->GetCommands()[0].mType, AICommand::kMoveUp);
    AICommand higher = SquadOrder();
    higher.mIssuerLevel = 3;
    mAgent->QueueCommand(higher);
    mAgent->CancelOrders();
    EXPECT_EQ(mAgent->GetCommands().GetCount(), 1);
}

// Commands about an object that is forgotten go, and the next one becomes current; stealth ends in combat.
TEST_F(OrdersFixture, ForgottenTargetsTakeTheirCommandsAlong)
{
    struct AnyObject : AIObjectInterface
    {
        bool IsValid(CoreObject* object) const override { return object != nullptr; }
    };
    static AnyObject anything;
    const AIObjectRef enemy(&anything, mManager.Get());
    mAgent->StartCommandSequence();
    AICommand engage;
    engage.mType = AICommand::kEngage;
    engage.mIssuerLevel = AICommand::kIssuerScript;
    engage.mTarget = enemy;
    EXPECT_TRUE(engage.IsTargetOrder());
    mAgent->QueueCommand(engage);
    mAgent->OrderDelay(5.0f);
    Think(1.0f);
    EXPECT_FALSE(mAgent->IsQueueChanged());
    mAgent->ForgetObject(enemy);
    ASSERT_EQ(mAgent->GetCommands().GetCount(), 1);
    EXPECT_TRUE(mAgent->IsQueueChanged());
    EXPECT_STREQ(AICommand::GetTypeName(mAgent->GetCommands()[0].mType), "invalid");
    EXPECT_STREQ(AICommand::GetTypeName(AICommand::kEngage), "cmd_engage");
    EXPECT_STREQ(AICommand::GetTypeName(99), "invalid");
    mAgent->ScriptSetStealth();
    EXPECT_FALSE(mAgent->IsStealthEngageAllowed());
    mAgent->mInCombat = true;
    Think(1.2f);
    EXPECT_TRUE(mAgent->IsStealthEngageAllowed());
}

// Only 15 objects count in one command.
TEST(AICommand, HoldsAtMostFifteenObjects)
{
    AICommand command;
    for (int i = 0; i < 20; ++i)
    {
        command.AddObject(reinterpret_cast<CoreObject*>(static_cast<uintptr_t>(16 * (i + 1))));
    }
    EXPECT_EQ(command.mObjectCount, 15);
    EXPECT_EQ(command.mObjects[15], nullptr);
}

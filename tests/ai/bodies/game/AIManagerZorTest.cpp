#include "ai/bodies/game/AIManagerZor.h"

#include "ai/AILibrary.h"
#include "base/containers/Counted.h"
#include "core/object/ClassRegistry.h"
#include "core/object/GlobalContext.h"
#include "core/object/ObjectDatabase.h"
#include "core/script/ScriptMessage.h"
#include "tests/ai/AITestAgents.h"
#include "tests/support/RecordingServices.h"

#include <gtest/gtest.h>

namespace
{

struct ManagerZorFixture : testing::Test
{
    ManagerZorFixture()
    {
        mServices.mGameSystem.mScriptMessageQueue = mQueue.Get();
        SendCreateCallback created(mLevel.Get());
        mManager.Reset(RttiCast<AIManagerZor>(ClassRegistry::CreateObjectByName(String("AIManagerZor"), created)));
    }

    AILevelDatabase mLevel;
    RecordingServices mServices;
    Counted<ScriptMessageQueue> mQueue{new ScriptMessageQueue()};
    Counted<AIManagerZor> mManager;
};

} // namespace

// Made by class name as the level start makes it, with the designers' defaults.
TEST_F(ManagerZorFixture, IsMadeByClassNameWithItsDefaults)
{
    ASSERT_NE(mManager, nullptr);
    EXPECT_EQ(mManager->mBuddyRange, 20.0f);
    EXPECT_EQ(mManager->mIdleTimeOut, 20.0f);
    EXPECT_EQ(mManager->mBigSpreeSize, 5);
    EXPECT_EQ(mManager->mBurstGoodScore, 0.6f);
}

// A completed scripted command reaches the mission scripts as a message named after the goal, about the agent.
TEST_F(ManagerZorFixture, CommandCompletionIsPostedToTheScripts)
{
    ASSERT_NE(mManager, nullptr);
    const Counted<ScriptedAgent> agent(new ScriptedAgent("Sergeant", nullptr));
    const Counted<ScriptedGoal> goal(new ScriptedGoal("patrol"));
    mManager->NotifyCommandComplete(agent.Get(), goal.Get());
    ASSERT_EQ(mQueue->GetMessageCount(), 1);
    ScriptMessage* message = mQueue->GetMessage(0);
    EXPECT_EQ(message->GetID(), String("ScriptedGoalComplete"));
    EXPECT_EQ(message->GetSender(), mManager.Get());
    EXPECT_EQ(message->GetObject(), agent.Get());
    EXPECT_EQ(message->GetCustomData(), String());
}

// Without a queue the event goes nowhere, and without an entity manager no name is found.
TEST_F(ManagerZorFixture, MissingGameServicesAreSkipped)
{
    ASSERT_NE(mManager, nullptr);
    mServices.mGameSystem.mScriptMessageQueue = nullptr;
    mManager->SendScriptEvent(nullptr, String("Event"));
    EXPECT_EQ(mQueue->GetMessageCount(), 0);
    EXPECT_EQ(mManager->GetObjectRefByName(String("Guard")), AIObjectRef());
    EXPECT_EQ(mManager->GetObjectRefOf(mManager.Get()), AIObjectRef());
}

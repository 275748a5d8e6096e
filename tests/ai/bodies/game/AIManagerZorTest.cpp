#include "ai/bodies/game/AIManagerZor.h"

#include "ai/agents/AISignalType.h"
#include "entity/core/Entity.h"
#include "entity/services/AIThreatService.h"

#include "ai/AILibrary.h"
#include "base/containers/Counted.h"
#include "core/object/ClassRegistry.h"
#include "core/object/GlobalContext.h"
#include "core/object/ObjectDatabase.h"
#include "core/script/ScriptMessage.h"
#include "tests/ai/AITestAgents.h"
#include "tests/support/RecordingServices.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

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
    // No player in the game description: no buddy speaks.
    EXPECT_EQ(mManager->FindBuddyForFeedback(String("msg_hint_continue")), nullptr);
}

namespace
{

// The threat knowledge of the players' views, recording what each view is told to drop.
class DroppingThreats : public AIThreatService
{
public:
    void UpdateThreats(CoreObject*, Actor*, float) override {}
    void UpdateAlertLevel(CoreObject*) override {}
    int NextConfirmedThreat(CoreObject*, int, AIThreatReport&) override { return -1; }
    void RemoveThreat(CoreObject* view, CoreObject* entity) override { mRemoved.emplace_back(view, entity); }
    void ForgetView(CoreObject*) override {}
    bool IsAlive(const AIObjectRef&) override { return false; }
    CoreObject* GetSquad(CoreObject*) override { return nullptr; }
    void ReportThreatSeen(CoreObject*, const AIObjectRef&) override {}
    void RegisterAtWaypoint(const AIObjectRef&, uint16_t, float) override {}

    std::vector<std::pair<CoreObject*, CoreObject*>> mRemoved;
};

// An entity of no kind of its own, to be named by a reference.
class PlainEntity : public Entity
{
public:
    float GetDrawDistance() override { return 0.0f; }
    void AddToRenderQueue(RenderView*, Array<DrawRecord>&, DrawableEntity&) override {}
    const Box* GetLocalBounds() override { return nullptr; }
    float GetTuningValue() override { return 0.0f; }
    void UpdatePhase(int, float) override {}
    void LateUpdate(float) override {}
    void UpdateForView(const Vector3&, const Vector3&, bool, float*) override {}
};

class EntityAnswers : public AIObjectInterface
{
public:
    bool IsValid(CoreObject* object) const override { return object != nullptr; }
    Entity* GetEntity(CoreObject*) const override { return mEntity; }
    Entity* mEntity = nullptr;
};

} // namespace

// An object forgotten by the AI leaves the threat knowledge of every player that has a view; one that designates
// nothing is not passed on.
TEST_F(ManagerZorFixture, AForgottenObjectLeavesThePlayersThreatKnowledge)
{
    ASSERT_NE(mManager, nullptr);
    DroppingThreats threats;
    AIThreatService* previous = AIThreatService::Install(&threats);
    Counted<CoreObject> firstView(new CoreObject());
    Counted<CoreObject> secondView(new CoreObject());
    mServices.mGameSystem.mPlayers = {{nullptr, firstView.Get()}, {nullptr, nullptr}, {nullptr, secondView.Get()}};
    Counted<PlainEntity> entity(new PlainEntity());
    EntityAnswers answers;
    answers.mEntity = entity.Get();
    mManager->ForgetObject(AIObjectRef(&answers, entity.Get()));
    mManager->ForgetObject(AIObjectRef());
    using Removal = std::pair<CoreObject*, CoreObject*>;
    EXPECT_EQ(threats.mRemoved,
              (std::vector<Removal>{{firstView.Get(), entity.Get()}, {secondView.Get(), entity.Get()}}));
    mServices.mGameSystem.mPlayers.clear();
    (void)AIThreatService::Install(previous);
}

namespace
{

class VoicedAgent : public ScriptedAgent
{
public:
    VoicedAgent(const char* name, int32_t voice) : ScriptedAgent(name, nullptr), mVoice(voice) {}
    int32_t GetVoiceId() const override { return mVoice; }
    int32_t mVoice;
};

// The player at the origin with scripted buddies in place of the game description's.
class ScriptedBuddiesManager : public AIManagerZor
{
public:
    bool GetFeedbackPlayer(FeedbackPlayer& player, Array<FeedbackBuddy>& buddies) override
    {
        player = FeedbackPlayer();
        buddies = mBuddies;
        return true;
    }
    Array<FeedbackBuddy> mBuddies;
};

} // namespace

// Among the buddies that are alive, nearer than 20 m and have the line in their voice, the first is chosen and each
// further one takes its place when the generator's top bit is clear, one draw each: from level start the bits run
// 0, 0, 0, 1.
TEST(AIManagerZorFeedback, TheBuddyForALineIsAnEligibleOneChosenByTheGenerator)
{
    AILevelDatabase level;
    for (int32_t voice : {0, 1})
    {
        level.Make<AISignalType>("msg_health_low")->mVoiceId = voice;
    }
    Counted<ScriptedBuddiesManager> manager(new ScriptedBuddiesManager());
    level.StartLevel(*manager);
    std::vector<Counted<VoicedAgent>> agents;
    const struct
    {
        const char* mName;
        Vector3 mAt;
        bool mAlive;
        int32_t mVoice; // -2: the actor has no agent
    } buddies[] = {
        {"dead", Vector3(1.0f, 0.0f, 0.0f), false, 0},         {"first", Vector3(5.0f, 0.0f, 0.0f), true, 0},
        {"at the range", Vector3(0.0f, 20.0f, 0.0f), true, 0}, {"no agent", Vector3(2.0f, 0.0f, 0.0f), true, -2},
        {"other voice", Vector3(3.0f, 0.0f, 0.0f), true, 2},   {"second", Vector3(0.0f, 0.0f, 19.9f), true, 1},
    };
    for (const auto& b : buddies)
    {
        AIManagerZor::FeedbackBuddy buddy;
        buddy.mPosition = b.mAt;
        buddy.mAlive = b.mAlive;
        if (b.mVoice != -2)
        {
            agents.emplace_back(new VoicedAgent(b.mName, b.mVoice));
            buddy.mAgent = agents.back().Get();
        }
        manager->mBuddies.Add(buddy);
    }
    std::vector<std::string> chosen;
    for (int i = 0; i < 4; ++i)
    {
        AIAgent* agent = manager->FindBuddyForFeedback(String("msg_health_low"));
        chosen.push_back(agent != nullptr ? agent->GetOwnName().GetText() : "none");
    }
    EXPECT_EQ(chosen, (std::vector<std::string>{"second", "second", "second", "first"}));
    EXPECT_EQ(manager->GetRandom().GetState(), 0xD1CCF6E9u * 1664525u + 1013904223u);
    // A line no buddy has in its voice: nobody, and no draw.
    EXPECT_EQ(manager->FindBuddyForFeedback(String("msg_health_high")), nullptr);
    EXPECT_EQ(manager->GetRandom().GetState(), 0xD1CCF6E9u * 1664525u + 1013904223u);
}

#include "ai/bodies/game/AIManagerZor.h"

#include "ai/agents/AICommand.h"
#include "ai/agents/AIDirectableAgent.h"
#include "ai/agents/AIGoal.h"
#include "ai/agents/AISignalType.h"
#include "entity/services/AIThreatService.h"

#include "base/containers/Counted.h"
#include "tests/ai/AITestAgents.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

// A buddy's agent that writes what it is told to say: "say <line>" for a line posted at once, "talk <line>" for a
// talk order, each with its name.
class TalkingBuddy : public StubDirectableAgent
{
public:
    TalkingBuddy(const char* name, std::vector<std::string>* said) : StubDirectableAgent(name), mSaid(said) {}
    int32_t GetVoiceId() const override { return 0; }

    void PostSignal(const AISignal& signal) override
    {
        mSaid->push_back(std::string(GetOwnName().GetText()) + " say " + signal.mType->GetName().GetText());
        mLast = signal;
    }
    void QueueCommand(const AICommand& command) override
    {
        mSaid->push_back(std::string(GetOwnName().GetText()) + " talk " + command.mSignal.mType->GetName().GetText());
        mLastOrder = command;
    }

    AISignal mLast;
    AICommand mLastOrder;

private:
    std::vector<std::string>* mSaid;
};

// The player and its buddies as the test scripts them: the statistics counters, where everybody stands, and
// whether the player knows of a confirmed threat.
class ScriptedFeedbackManager : public AIManagerZor
{
public:
    bool GetFeedbackPlayer(FeedbackPlayer& player, Array<FeedbackBuddy>& buddies) override
    {
        player = mPlayer;
        buddies = mBuddies;
        return true;
    }
    bool HasConfirmedThreat(const FeedbackPlayer&) override { return mThreat; }

    FeedbackPlayer mPlayer;
    Array<FeedbackBuddy> mBuddies;
    bool mThreat = false;
};

// Any object stands for the player: the lines name it as their addressee.
class PlayerAnswers : public AIObjectInterface
{
public:
    bool IsValid(CoreObject*) const override { return true; }
    int GetKind(CoreObject*) const override { return 2; }
};

PlayerAnswers gPlayerAnswers;
PlayerAnswers gBuddyAnswers[2];

const char* const kLines[] = {
    "msg_performance_headshot",
    "msg_performance_multi_kill",
    "msg_performance_killing_spree",
    "msg_performance_very_good",
    "msg_performance_good",
    "msg_performance_ok",
    "msg_performance_poor",
    "msg_performance_ammo_waste",
    "msg_hint_continue",
    "msg_alert_threat_behind",
    "msg_health_low",
    "msg_health_med",
    "msg_health_high",
};

// One player, one buddy 3 m away, every line in the buddy's voice; the level started.
struct FeedbackWorld
{
    FeedbackWorld()
    {
        for (const char* line : kLines)
        {
            mLevel.Make<AISignalType>(line);
        }
        mManager->mPlayer.mReference = AIObjectRef(&gPlayerAnswers, nullptr);
        mManager->mPlayer.mView = mView.Get();
        mManager->mPlayer.mAlive = true;
        AddBuddy("Vance", Vector3(3.0f, 0.0f, 0.0f));
        mLevel.StartLevel(*mManager);
    }
    ~FeedbackWorld() { mManager = nullptr; }

    TalkingBuddy* AddBuddy(const char* name, const Vector3& at)
    {
        mAgents.emplace_back(new TalkingBuddy(name, &mSaid));
        AIManagerZor::FeedbackBuddy buddy;
        buddy.mReference = AIObjectRef(&gBuddyAnswers[mAgents.size() - 1], mAgents.back().Get());
        buddy.mPosition = at;
        buddy.mViewPosition = at;
        buddy.mAlive = true;
        buddy.mHealthFraction = 1.0f;
        buddy.mAgent = mAgents.back().Get();
        mManager->mBuddies.Add(buddy);
        return mAgents.back().Get();
    }
    // One update: what was said in it, "" for nothing.
    std::string Update(float now)
    {
        mSaid.clear();
        mManager->UpdateFeedback(now);
        std::string said;
        for (const std::string& line : mSaid)
        {
            said += (said.empty() ? "" : "; ") + line;
        }
        return said;
    }

    AILevelDatabase mLevel;
    Counted<CoreObject> mView{new CoreObject()};
    Counted<ScriptedFeedbackManager> mManager{new ScriptedFeedbackManager()};
    std::vector<Counted<TalkingBuddy>> mAgents;
    std::vector<std::string> mSaid;
};

struct FeedbackFixture : FeedbackWorld, testing::Test
{
};

// One update of the player's shooting: the time, what the statistics added since the last one, and whether the
// player knows of a confirmed threat; then what the buddy says.
struct ShotStep
{
    float mTime;
    int32_t mShots;
    int32_t mHits;
    int32_t mHeadShots;
    int32_t mKills;
    bool mThreat;
    const char* mSaid;
};

void RunShots(FeedbackWorld& f, const std::vector<ShotStep>& steps)
{
    for (const ShotStep& step : steps)
    {
        SCOPED_TRACE(testing::Message() << "at " << step.mTime);
        ActorShotCounts& counts = f.mManager->mPlayer.mCounts;
        counts.mBulletsFired += step.mShots;
        counts.mEnemyHits += step.mHits;
        counts.mHeadShots += step.mHeadShots;
        counts.mKills += step.mKills;
        f.mManager->mThreat = step.mThreat;
        EXPECT_EQ(f.Update(step.mTime), step.mSaid);
    }
}

} // namespace

// Kills within 3 s of each other make a spree: 3 say multi_kill on every update of the spree (a pause in it too), 5
// say killing_spree; a head shot says its own line even mid-spree; a spree ends 3 s after its last kill. Each kill
// here hits once in ten shots, too poor for a line of its own.
TEST_F(FeedbackFixture, SpreesAndHeadShotsHaveTheirLines)
{
    RunShots(*this, {
                        {1.0f, 10, 1, 0, 1, true, ""},
                        {2.0f, 10, 1, 0, 1, true, ""},
                        {3.0f, 10, 1, 0, 1, true, "Vance say msg_performance_multi_kill"},
                        {3.5f, 0, 0, 0, 0, true, "Vance say msg_performance_multi_kill"},
                        {4.0f, 10, 1, 1, 1, true, "Vance say msg_performance_headshot"},
                        {5.0f, 10, 1, 0, 1, true, "Vance say msg_performance_killing_spree"},
                        {8.0f, 0, 0, 0, 0, false, "Vance say msg_performance_killing_spree"},
                        {8.5f, 0, 0, 0, 0, false, ""},
                    });
}

// A kill is judged by the burst's hit ratio: 0.6 with two head shots in the burst very good, 0.6 good, 0.2 okay;
// friendly hits count against it. A head shot of the same update says the head-shot line instead.
TEST_F(FeedbackFixture, AKillIsJudgedByTheBurstsHitRatio)
{
    const struct
    {
        const char* mName;
        std::vector<ShotStep> mSteps;
        int32_t mFriendlyHits;
    } cases[] = {
        {"good", {{1.0f, 5, 3, 0, 1, false, "Vance say msg_performance_good"}}, 0},
        {"okay", {{1.0f, 5, 1, 0, 1, false, "Vance say msg_performance_ok"}}, 0},
        {"friendly hits lower the ratio", {{1.0f, 5, 3, 0, 1, false, "Vance say msg_performance_ok"}}, 2},
        {"very good",
         {{1.0f, 2, 2, 2, 0, false, "Vance say msg_performance_headshot"},
          {2.0f, 1, 1, 0, 1, false, "Vance say msg_performance_very_good"}},
         0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.mName);
        FeedbackWorld f;
        f.mManager->mPlayer.mCounts.mFriendlyHits = c.mFriendlyHits;
        RunShots(f, c.mSteps);
    }
}

// Eleven shots without a kill and with no hit pass the default limit of 10: poor under a confirmed threat, wasted
// ammunition once the last threat is more than 2 s old. Shooting keeps the burst going past 5 s; an update without
// shots 5 s after the last restarts it.
TEST_F(FeedbackFixture, AWastefulBurstIsPoorUnderThreatAndWasteWithout)
{
    RunShots(*this, {
                        {1.0f, 6, 0, 0, 0, true, ""},
                        {2.0f, 5, 0, 0, 0, true, "Vance say msg_performance_poor"},
                        {3.0f, 1, 0, 0, 0, false, ""},
                        {4.5f, 1, 0, 0, 0, false, "Vance say msg_performance_ammo_waste"},
                        {9.6f, 1, 0, 0, 0, false, "Vance say msg_performance_ammo_waste"},
                        {15.0f, 0, 0, 0, 0, false, ""},
                        {15.5f, 1, 0, 0, 0, false, ""},
                    });
    EXPECT_EQ(mManager->GetFeedbackState().mBurstShots, 1);
}

// The limit comes from the player's weapon when it has one: a burst of 4 passes a limit of 3.
TEST_F(FeedbackFixture, TheShotLimitIsThePlayersOwn)
{
    mManager->mPlayer.mShotLimit = 3;
    RunShots(*this, {{1.0f, 4, 0, 0, 0, true, "Vance say msg_performance_poor"}});
}

// The counters are read at level start: what the player did before is no burst of this level.
TEST_F(FeedbackFixture, LevelStartTakesTheCountersAsTheyStand)
{
    mManager->mPlayer.mCounts.mBulletsFired = 400;
    mManager->mPlayer.mCounts.mKills = 12;
    mLevel.StartLevel(*mManager);
    RunShots(*this, {{1.0f, 0, 0, 0, 0, true, ""}});
    EXPECT_EQ(mManager->GetFeedbackState().mSeen.mBulletsFired, 400);
    EXPECT_EQ(mManager->GetFeedbackState().mSpreeKills, 0);
}

// A buddy that is stealthy, dead or beyond 20 m says nothing; the line's addressee is the player, its sender the
// buddy.
TEST_F(FeedbackFixture, OnlyANearWakefulBuddySpeaks)
{
    const struct
    {
        const char* mName;
        Vector3 mAt;
        bool mAlive;
        int32_t mStealth;
        const char* mSaid;
    } cases[] = {
        {"near", Vector3(0.0f, 19.9f, 0.0f), true, 0, "Vance say msg_performance_headshot"},
        {"beyond the range", Vector3(0.0f, 20.5f, 0.0f), true, 0, ""},
        {"dead", Vector3(3.0f, 0.0f, 0.0f), false, 0, ""},
        {"stealthy", Vector3(3.0f, 0.0f, 0.0f), true, AIDirectableAgent::kStealthy, ""},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.mName);
        FeedbackWorld f;
        f.mManager->mBuddies[0].mPosition = c.mAt;
        f.mManager->mBuddies[0].mAlive = c.mAlive;
        f.mAgents[0]->SetStealth(c.mStealth);
        RunShots(f, {{1.0f, 1, 1, 1, 1, false, c.mSaid}});
        if (*c.mSaid != '\0')
        {
            EXPECT_EQ(f.mAgents[0]->mLast.mSender, f.mAgents[0].Get());
            EXPECT_EQ(f.mAgents[0]->mLast.mAbout1, f.mManager->mPlayer.mReference);
            EXPECT_EQ(f.mAgents[0]->mLast.mTime, 1.0f);
        }
    }
}

// The hint comes after 20 s in which the player neither moved 1 m nor had a confirmed threat, and at most every
// 20 s, as a talk order of band 12 that carries the line.
TEST_F(FeedbackFixture, TheHintToGoOnComesAfterTwentyIdleSecondsAndAtMostEveryTwenty)
{
    const struct
    {
        float mTime;
        Vector3 mAt;
        bool mThreat;
        const char* mSaid;
    } steps[] = {
        {20.0f, Vector3(), false, ""},
        {20.1f, Vector3(), false, "Vance talk msg_hint_continue"},
        {30.0f, Vector3(0.9f, 0.0f, 0.0f), false, ""},
        {40.0f, Vector3(0.9f, 0.0f, 0.0f), false, ""},
        {40.2f, Vector3(0.9f, 0.0f, 0.0f), false, "Vance talk msg_hint_continue"},
        {41.0f, Vector3(2.0f, 0.0f, 0.0f), false, ""},
        {60.5f, Vector3(2.0f, 0.0f, 0.0f), false, ""},
        {61.1f, Vector3(2.0f, 0.0f, 0.0f), false, "Vance talk msg_hint_continue"},
        {70.0f, Vector3(2.0f, 0.0f, 0.0f), true, ""},
        {85.0f, Vector3(2.0f, 0.0f, 0.0f), false, ""},
        {90.1f, Vector3(2.0f, 0.0f, 0.0f), false, "Vance talk msg_hint_continue"},
    };
    for (const auto& step : steps)
    {
        SCOPED_TRACE(testing::Message() << "at " << step.mTime);
        mManager->mPlayer.mPosition = step.mAt;
        mManager->mThreat = step.mThreat;
        EXPECT_EQ(Update(step.mTime), step.mSaid);
    }
    const AICommand& order = mAgents[0]->mLastOrder;
    EXPECT_EQ(order.mType, AICommand::kTalk);
    EXPECT_EQ(order.mPriority, AIGoal::GetPriorityBand(12, 0.0f));
    EXPECT_EQ(order.mSignal.mSender, mAgents[0].Get());
    EXPECT_EQ(order.mSignal.mAbout1, mManager->mPlayer.mReference);
}

// With no buddy to say it, no hint is given and the next update tries again; a stealthy buddy takes the hint's turn
// without a word.
TEST_F(FeedbackFixture, AHintNobodyCanGiveWaitsForABuddy)
{
    mManager->mBuddies[0].mPosition = Vector3(0.0f, 30.0f, 0.0f);
    EXPECT_EQ(Update(21.0f), "");
    EXPECT_EQ(mManager->GetFeedbackState().mLastHintTime, 0.0f);
    mManager->mBuddies[0].mPosition = Vector3(0.0f, 3.0f, 0.0f);
    EXPECT_EQ(Update(22.0f), "Vance talk msg_hint_continue");
    mAgents[0]->SetStealth(AIDirectableAgent::kStealthy);
    EXPECT_EQ(Update(42.5f), "");
    EXPECT_EQ(mManager->GetFeedbackState().mLastHintTime, 42.5f);
}

// A buddy the player looks at reports its health after more than 1 s of being looked at, between 1 s and 10 s after
// the last confirmed threat, at most every 10 s: below 0.4 low, below 0.8 medium (0.4 itself), else high.
TEST_F(FeedbackFixture, ABuddyLookedAtAfterAFightReportsItsHealth)
{
    const struct
    {
        float mHealth;
        const char* mLine;
    } healths[] = {{0.39f, "Vance talk msg_health_low"},
                   {0.4f, "Vance talk msg_health_med"},
                   {0.8f, "Vance talk msg_health_high"}};
    for (const auto& health : healths)
    {
        SCOPED_TRACE(health.mHealth);
        FeedbackWorld f;
        // The player looks along y; the buddy stands 5 m ahead. Nobody idles long enough for the hint.
        f.mManager->mBuddies[0].mPosition = Vector3(0.0f, 5.0f, 0.0f);
        f.mManager->mBuddies[0].mViewPosition = Vector3(0.0f, 5.0f, 0.0f);
        f.mManager->mBuddies[0].mHealthFraction = health.mHealth;
        f.mManager->mIdleTimeOut = 1000.0f;
        const struct
        {
            float mTime;
            bool mThreat;
            bool mLooking;
            const char* mSaid;
        } steps[] = {
            {12.0f, true, false, ""},           {12.5f, false, true, ""}, {13.4f, false, true, ""},
            {13.6f, false, true, health.mLine}, {14.0f, false, true, ""}, {23.7f, false, false, ""},
            {23.8f, false, true, ""},           {25.0f, false, true, ""},
        };
        for (const auto& step : steps)
        {
            SCOPED_TRACE(testing::Message() << "at " << step.mTime);
            f.mManager->mThreat = step.mThreat;
            f.mManager->mPlayer.mViewDirection = step.mLooking ? Vector3(0.0f, 1.0f, 0.0f) : Vector3(1.0f, 0.0f, 0.0f);
            EXPECT_EQ(f.Update(step.mTime), step.mSaid);
        }
    }
}

// A buddy the AI forgets is no longer the one in view: looked at again, it is a new look.
TEST_F(FeedbackFixture, AForgottenBuddyIsNoLongerInView)
{
    mManager->mBuddies[0].mPosition = Vector3(0.0f, 5.0f, 0.0f);
    mManager->mBuddies[0].mViewPosition = Vector3(0.0f, 5.0f, 0.0f);
    EXPECT_EQ(Update(2.0f), "");
    ASSERT_EQ(mManager->GetFeedbackState().mBuddyInView, mManager->mBuddies[0].mReference);
    mManager->ForgetObject(mManager->mBuddies[0].mReference);
    EXPECT_EQ(mManager->GetFeedbackState().mBuddyInView, AIObjectRef());
    EXPECT_EQ(Update(3.0f), "");
    EXPECT_EQ(mManager->GetFeedbackState().mBuddyInViewSince, 3.0f);
}

// Of the buddies inside the cone (0.3 of the field of view each side) and within 20 m the nearest is the one looked
// at, the list order breaking ties; a dead one is not.
TEST_F(FeedbackFixture, TheBuddyInViewIsTheNearestInsideTheCone)
{
    AddBuddy("Orla", Vector3());
    AIManagerZor::FeedbackPlayer& player = mManager->mPlayer;
    auto place = [&](int index, const Vector3& at, bool alive)
    {
        mManager->mBuddies[index].mPosition = at;
        mManager->mBuddies[index].mViewPosition = at;
        mManager->mBuddies[index].mAlive = alive;
    };
    auto inView = [&]() -> std::string
    {
        const AIManagerZor::FeedbackBuddy* buddy = mManager->FindBuddyInView(player, mManager->mBuddies);
        return buddy != nullptr ? buddy->mAgent->GetOwnName().GetText() : "none";
    };
    // cos(0.3 x 90 degrees) = 0.891: 26 degrees off the view is inside, 28 outside.
    const float inside = 26.0f * 0.017453294f;
    const float outside = 28.0f * 0.017453294f;
    place(0, Vector3(10.0f * std::sin(inside), 10.0f * std::cos(inside), 0.0f), true);
    place(1, Vector3(8.0f * std::sin(outside), 8.0f * std::cos(outside), 0.0f), true);
    EXPECT_EQ(inView(), "Vance");
    place(1, Vector3(0.0f, 8.0f, 0.0f), true);
    EXPECT_EQ(inView(), "Orla");
    place(1, Vector3(0.0f, 8.0f, 0.0f), false);
    EXPECT_EQ(inView(), "Vance");
    place(0, Vector3(0.0f, 21.0f, 0.0f), true);
    EXPECT_EQ(inView(), "none");
    // A camera of 40 degrees narrows the cone to 12 each side.
    player.mFieldOfView = 40.0f;
    place(0, Vector3(10.0f * std::sin(inside), 10.0f * std::cos(inside), 0.0f), true);
    EXPECT_EQ(inView(), "none");
}

namespace
{

// Threat knowledge as the test scripts it: the player's view's confirmed records with their scores and whether each
// is perceived, and each agent's confirmed threats with the score the player's knowledge gives them.
class ScoredThreats : public AIThreatService
{
public:
    struct Own
    {
        float mScore;
        bool mPerceived;
    };
    struct Theirs
    {
        CoreObject* mAgent;
        AIObjectRef mThreat;
        float mScore;
    };

    ScoredThreats() { mPrevious = Install(this); }
    ~ScoredThreats() override { Install(mPrevious); }

    void UpdateThreats(CoreObject*, Actor*, float) override {}
    void UpdateAlertLevel(CoreObject*) override {}
    int NextConfirmedThreat(CoreObject*, int previous, AIThreatReport&) override
    {
        return previous + 1 < int(mOwn.size()) ? previous + 1 : -1;
    }
    float ScoreThreat(CoreObject*, int index, bool& perceived) override
    {
        perceived = mOwn[size_t(index)].mPerceived;
        return mOwn[size_t(index)].mScore;
    }
    int NextConfirmedAgentThreat(CoreObject* agent, int previous, AIThreatReport& threat) override
    {
        for (int i = previous + 1; i < int(mTheirs.size()); ++i)
        {
            if (mTheirs[size_t(i)].mAgent == agent)
            {
                threat.mObject = mTheirs[size_t(i)].mThreat;
                threat.mFlags = AIThreatReport::kValid | AIThreatReport::kConfirmed;
                return i;
            }
        }
        return -1;
    }
    float ScoreAgentThreat(CoreObject*, CoreObject*, int index) override { return mTheirs[size_t(index)].mScore; }
    void RemoveThreat(CoreObject*, CoreObject*) override {}
    void ForgetView(CoreObject*) override {}
    bool IsAlive(const AIObjectRef&) override { return true; }
    CoreObject* GetSquad(CoreObject*) override { return nullptr; }
    void ReportThreatSeen(CoreObject*, const AIObjectRef&) override {}
    void RegisterAtWaypoint(const AIObjectRef&, uint16_t, float) override {}

    std::vector<Own> mOwn;
    std::vector<Theirs> mTheirs;

private:
    AIThreatService* mPrevious = nullptr;
};

// A threat standing at a fixed place.
class PlacedThreat : public AIObjectInterface
{
public:
    explicit PlacedThreat(const Vector3& at) : mAt(at) {}
    bool IsValid(CoreObject*) const override { return true; }
    Vector3 GetPosition(CoreObject*) const override { return mAt; }
    Vector3 mAt;
};

} // namespace

// A buddy's confirmed threat behind the player (against the view direction from the view position) warns when its
// score is above 0.5 and more than 0.2 above the best the player perceives itself; the warning is said at once.
TEST_F(FeedbackFixture, AThreatBehindThePlayerIsOneAsBadAndWorseThanItsOwn)
{
    PlacedThreat behind(Vector3(0.0f, -5.0f, 0.0f));
    PlacedThreat ahead(Vector3(0.0f, 5.0f, 0.0f));
    const struct
    {
        const char* mName;
        std::vector<ScoredThreats::Own> mOwn;
        PlacedThreat* mAt;
        float mScore;
        bool mWithAgent;
        bool mWarns;
    } cases[] = {
        {"alone behind", {}, &behind, 0.8f, true, true},
        {"at the threshold", {}, &behind, 0.5f, true, false},
        {"ahead", {}, &ahead, 0.8f, true, false},
        {"own perceived threat as bad", {{0.7f, true}, {0.1f, true}}, &behind, 0.8f, true, false},
        {"own threat not perceived", {{0.7f, false}}, &behind, 0.8f, true, true},
        {"own threat far weaker", {{0.3f, true}}, &behind, 0.8f, true, true},
        {"a buddy without an agent", {}, &behind, 0.8f, false, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.mName);
        FeedbackWorld f;
        f.mManager->mIdleTimeOut = 1000.0f;
        ScoredThreats threats;
        threats.mOwn = c.mOwn;
        threats.mTheirs.push_back({f.mAgents[0].Get(), AIObjectRef(c.mAt, nullptr), c.mScore});
        if (!c.mWithAgent)
        {
            f.mManager->mBuddies[0].mAgent = nullptr;
        }
        EXPECT_EQ(f.mManager->IsThreatBehindPlayer(f.mManager->mPlayer, f.mManager->mBuddies), c.mWarns);
        EXPECT_EQ(f.Update(1.0f), c.mWarns ? "Vance say msg_alert_threat_behind" : "");
    }
}

// The world update runs the feedback at the manager's game time; a dead player hears nothing, though its threats
// still count.
TEST_F(FeedbackFixture, TheWorldUpdateRunsTheFeedbackWhileThePlayerLives)
{
    mManager->ResetClocks(0.0f);
    mManager->mPlayer.mCounts.mHeadShots = 1;
    mManager->mPlayer.mCounts.mKills = 1;
    mManager->UpdateWorld(0.5f);
    EXPECT_EQ(mSaid, (std::vector<std::string>{"Vance say msg_performance_headshot"}));
    mManager->mPlayer.mAlive = false;
    mManager->mPlayer.mCounts.mHeadShots = 2;
    mManager->mThreat = true;
    EXPECT_EQ(Update(1.0f), "");
    EXPECT_EQ(mManager->GetFeedbackState().mLastThreatTime, 1.0f);
}

/*
 * Steps one online game frame by frame against a recording host and a scripted phase, and checks
 * what a frame calls, how the game moves through its phases and what brings it to an end. The host
 * supplies the clock, pad, link and level state, the phase supplies the session time and the ready
 * rule, and the loop writes back through both, so a test sets fields, runs frames and reads the
 * logs. The loop must be bound before it is started. Time moves only when a test moves it, which
 * lets limits of hours be checked in a few frames.
 */
#include "online/main/OnlineGameLoop.h"

#include "online/records/DrovmarkGameSettings.h"
#include "tests/online/main/OnlineMainFakes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

#include <string>
#include <vector>

namespace
{

class GameLoop : public ::testing::Test
{
protected:
    GameLoop()
    {
        // The loop works on these two objects from here on; they are declared before it and so
        // outlive it.
        mLoop.Bind(mHost, mPhase);
        mSettings = Counted<DrovmarkGameSettings>(new DrovmarkGameSettings());
    }
    // Clears what starting itself left in the host's log, the refresh count and the list of set
    // phases, so a test sees just the effects of its own frames. A test that cares about the start
    // calls mLoop.Start instead.
    void Start()
    {
        mLoop.Start(mSettings);
        mHost.mLog.clear();
        mHost.mRefreshes = 0;
        mPhase.mSet.clear();
    }

    RecordingOnlineGameHost mHost;
    ScriptedGamePhase mPhase;
    Counted<DrovmarkGameSettings> mSettings;
    OnlineGameLoop mLoop;
};

TEST_F(GameLoop, AFrameRunsTheMenusTheLobbyTheManagerThenTheGamesFrame)
{
    Start();
    mLoop.RunFrame();
    // The lobby is served twice, before and after the queue, and all of that precedes the game's
    // own begin, update and end.
    const std::vector<std::string> expected = {"menus",    "lobby", "queue",     "lobby", "network",
                                               "commands", "begin", "update 63", "end"};
    EXPECT_EQ(mHost.mLog, expected);
}

TEST_F(GameLoop, TheUpdateMaskFollowsTheMenuAndThePhase)
{
    // In bits, 63 is 111111. An open menu takes out 8 and 16, which leaves 39 (100111), and the
    // post-game phase under a menu also takes out 32, which leaves 7. Without a menu the post-game
    // phase keeps the full mask.
    struct Case
    {
        bool mMenuOpen;
        int32_t mPhase;
        const char* mUpdate;
    } const cases[] = {
        {false, OnlineGamePhase::kPreGame, "update 63"}, {false, OnlineGamePhase::kPostGame, "update 63"},
        {true, OnlineGamePhase::kPreGame, "update 39"},  {true, OnlineGamePhase::kInGame, "update 39"},
        {true, OnlineGamePhase::kPostGame, "update 7"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.mPhase) + (c.mMenuOpen ? " under a menu" : ""));
        Start();
        mPhase.mPhase = c.mPhase;
        int mask = 15;
        Array<Counted<CoreObject>> objects;
        if (c.mMenuOpen)
        {
            // The menu's own mask goes from 15 to 12: the game takes the two lowest bits out of it
            // for as long as the menu is open.
            mLoop.OnMenuBegin(mask, objects);
            EXPECT_EQ(mask, 12);
        }
        mLoop.RunFrame();
        EXPECT_NE(std::find(mHost.mLog.begin(), mHost.mLog.end(), c.mUpdate), mHost.mLog.end());
        // Runs in every case so that no open menu is carried into the next one; without a matching
        // begin it does no harm here.
        mLoop.OnMenuEnd(mask);
    }
}

TEST_F(GameLoop, ErrorEventsEndTheGameWhenTheLoadPassesFive)
{
    struct Case
    {
        const char* mName;
        bool mInMenu;
        int mErrorFrames; // frames with an error event, then none
        int mEndedAt;     // 0: not ended within ten frames
    } const cases[] = {
        {"one error event", false, 1, 0},
        {"an error every frame", false, 10, 5},
        {"an error every menu frame", true, 10, 3},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mName);
        // A loop of its own for each case, because load gathered in one case would bring the next
        // to its end too early.
        OnlineGameLoop loop;
        loop.Bind(mHost, mPhase);
        loop.Start(mSettings);
        int endedAt = 0;
        for (int frame = 1; frame <= 10 && endedAt == 0; ++frame)
        {
            // Frames count from 1, so with mErrorFrames 1 just the first frame has an error, and a
            // single one is not enough to end the game.
            mHost.mErrorRunCode = frame <= c.mErrorFrames ? -7 : 0;
            if (c.mInMenu)
            {
                // Set anew for each frame because OnBeforeFrame can change it. Under a menu this
                // call is the game's frame, and the same errors end the game at frame 3 instead of
                // 5.
                int mask = 12;
                loop.OnBeforeFrame(mask);
            }
            else
            {
                loop.RunFrame();
            }
            if (loop.HasEnded())
            {
                endedAt = frame;
            }
        }
        EXPECT_EQ(endedAt, c.mEndedAt);
        // The host is shared by the cases, so the error must not stay on it.
        mHost.mErrorRunCode = 0;
    }
}

TEST_F(GameLoop, ALostLinkEndsTheGameAtOnceAndAStoppedGameRunsNoFrameBody)
{
    Start();
    // One frame with the link down is enough; no time or count has to pass first.
    mHost.mSessionActive = false;
    mLoop.RunFrame();
    EXPECT_TRUE(mLoop.HasEnded());
    mHost.mLog.clear();
    mLoop.RunFrame();
    // The menus and one lobby pass still run after the end, but nothing from the queue onwards.
    EXPECT_EQ(mHost.mLog, (std::vector<std::string>{"menus", "lobby"}));
    // Under the menu, a stopped game hands whole frames back to it.
    int mask = 12;
    mLoop.OnBeforeFrame(mask);
    EXPECT_EQ(mask, 15);
}

TEST_F(GameLoop, AClientWhosePhaseObjectNeverArrivesEndsTwentySecondsAfterItsFirstFrame)
{
    mHost.mHost = false;
    mPhase.mHasPhase = false;
    mPhase.mNegotiation = OnlineGamePhase::kNotAvailable;
    // Start happens at 100 s and the first frame at 103 s, and the wait counts from the frame. At
    // 123 s exactly 20 s have passed and the game goes on; at 123.1 s it ends. Counted from Start,
    // it would have ended at 123 s already.
    mHost.mTime = 100.0f;
    Start();
    mHost.mTime = 103.0f;
    mLoop.RunFrame();
    mHost.mTime = 123.0f;
    mLoop.RunFrame();
    EXPECT_FALSE(mLoop.HasEnded());
    mHost.mTime = 123.1f;
    mLoop.RunFrame();
    EXPECT_TRUE(mLoop.HasEnded());
    // Giving up is the client's own end; it must not touch the phase.
    EXPECT_TRUE(mPhase.mSet.empty());
}

TEST_F(GameLoop, TheHostStartsTheGameOnTheReadyRuleAndEndsItWithTheLevel)
{
    Start();
    // Being ready is published in the first frame, but the phase stays until the phase object's
    // rule says yes.
    mLoop.mReady = 1;
    mLoop.RunFrame();
    EXPECT_EQ(mPhase.mPublished, (std::vector<int32_t>{1}));
    EXPECT_TRUE(mPhase.mSet.empty());
    // Published only when it changes.
    mLoop.RunFrame();
    EXPECT_EQ(mPhase.mPublished.size(), 1u);

    mPhase.mRule = true;
    mLoop.RunFrame();
    EXPECT_EQ(mPhase.mSet, (std::vector<int32_t>{OnlineGamePhase::kInGame}));
    // The loop takes up the new phase in the same frame in which the host sets it.
    EXPECT_EQ(mLoop.GetState(), OnlineGamePhase::kInGame);

    mHost.mLevelFinished = true;
    // Cleared here so that the counts below cover the frame that ends the level and the one after
    // it.
    mHost.mLog.clear();
    mLoop.RunFrame();
    EXPECT_EQ(mPhase.mSet.back(), OnlineGamePhase::kPostGame);
    // The play timer ran, so the level is set finished once.
    EXPECT_EQ(std::count(mHost.mLog.begin(), mHost.mLog.end(), "level finished"), 1);
    mLoop.RunFrame();
    EXPECT_EQ(std::count(mHost.mLog.begin(), mHost.mLog.end(), "level finished"), 1);
    // The post-game phase queues the menu for the first local player.
    EXPECT_EQ(std::count(mHost.mLog.begin(), mHost.mLog.end(), "queue first"), 1);
}

// A front end that answers for the in-game lobby menu (the plan of a headless run) has it never queued: shown, it
// would wait on a pad nobody holds and hold the game in its pre-game phase.
TEST_F(GameLoop, WithoutInGameMenusNoPhaseQueuesTheLobbyMenu)
{
    for (const bool show : {true, false})
    {
        SCOPED_TRACE(show ? "shown" : "answered by the front end");
        mHost.mLog.clear();
        mHost.mLevelFinished = false;
        // Assigned in place, so the object the loop is bound to stays the same while its script
        // starts afresh.
        mPhase = ScriptedGamePhase();
        mLoop.ShowInGameMenus(show);
        // Called directly and not through the fixture's Start, which would clear the log and hide
        // a menu queued by the start itself.
        mLoop.Start(mSettings);
        mLoop.RunFrame();
        mPhase.mRule = true;
        mLoop.RunFrame();
        mHost.mLevelFinished = true;
        mLoop.RunFrame();
        mLoop.RunFrame();
        // The game must really have gone through its phases, or a count of zero would prove
        // nothing.
        ASSERT_EQ(mLoop.GetState(), OnlineGamePhase::kPostGame);
        // Whole entries are compared, so "queue" does not count "queue first" and both have to be
        // added up.
        const auto queued = std::count(mHost.mLog.begin(), mHost.mLog.end(), "queue") +
                            std::count(mHost.mLog.begin(), mHost.mLog.end(), "queue first");
        if (show)
        {
            EXPECT_GE(queued, 3);
        }
        else
        {
            EXPECT_EQ(queued, 0);
        }
        // Ends this game before the next case starts the same loop again.
        mLoop.End();
    }
}

TEST_F(GameLoop, AClientFollowsThePhaseAndNeverSetsIt)
{
    mHost.mHost = false;
    Start();
    // The ready rule, a finished level and a game no longer running are set together: none of them
    // may make a client set the phase.
    mPhase.mRule = true;
    mHost.mLevelFinished = true;
    mHost.mRunning = false;
    mLoop.RunFrame();
    EXPECT_TRUE(mPhase.mSet.empty());
}

TEST_F(GameLoop, WithoutATimeLimitTheTextIsEmptyAndTheGameTimeIsUnlimited)
{
    Start();
    mPhase.mPhase = OnlineGamePhase::kInGame;
    mLoop.RunFrame();
    EXPECT_STREQ(mLoop.GetTimeString().GetText(), "");
    // 65535 is the game time that stands for no limit.
    EXPECT_EQ(mLoop.GetGameTime(), 65535);
}

TEST_F(GameLoop, TheTimeTextCountsTheLimitDownInTheGameOnly)
{
    mHost.mHasTimeLimit = true;
    mHost.mTimeLimit = 600.0f;
    Start();
    struct Case
    {
        int32_t mPhase;
        float mSessionTime;
        const char* mText;
        int32_t mGameTime;
    } const cases[] = {
        {OnlineGamePhase::kPreGame, 0.0f, "", 65535},   {OnlineGamePhase::kInGame, 0.0f, "10:00", 600},
        {OnlineGamePhase::kInGame, 0.5f, "09:59", 599}, {OnlineGamePhase::kInGame, 595.2f, "00:04", 4},
        {OnlineGamePhase::kInGame, 599.5f, "00:00", 0}, {OnlineGamePhase::kInGame, 700.0f, "00:00", 0},
        {OnlineGamePhase::kPostGame, 700.0f, "", 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mSessionTime);
        mPhase.mPhase = c.mPhase;
        mPhase.mSessionTime = c.mSessionTime;
        mLoop.RunFrame();
        EXPECT_STREQ(mLoop.GetTimeString().GetText(), c.mText);
        // The pre-game row carries 65535 as a mark to skip this check; its game time is not
        // tested.
        if (c.mGameTime != 65535)
        {
            EXPECT_EQ(mLoop.GetGameTime(), c.mGameTime);
        }
    }
}

TEST_F(GameLoop, OneWarningAtTenFiveAndOneMinuteAndOneCountdownNoticeASecondBelowThirtyOne)
{
    mHost.mHasTimeLimit = true;
    mHost.mTimeLimit = 600.0f;
    Start();
    mPhase.mPhase = OnlineGamePhase::kInGame;
    std::vector<std::string> added;
    // Ten frames a second of session time, with the notices moved on by a frame each.
    for (int tenth = 0; tenth <= 6000; ++tenth)
    {
        mPhase.mSessionTime = float(tenth) / 10.0f;
        mLoop.RunFrame();
        mLoop.UpdateTimeNotices(0.1f);
        const Array<GameNotice>& notices = mLoop.GetTimeNotices();
        // A notice's text is never shown twice in a row, so a new newest text is a new notice.
        if (notices.GetCount() > 0)
        {
            // New notices are appended, so the last element is the newest.
            const std::string newest = notices[notices.GetCount() - 1].mText.GetText();
            if (added.empty() || added.back() != newest)
            {
                added.push_back(newest);
            }
        }
    }
    std::vector<std::string> expected = {"10:00", "05:00", "01:00"};
    // 31 countdown notices, 00:30 down to 00:00, after the three warnings: 34 in all.
    for (int second = 30; second >= 0; --second)
    {
        char text[16];
        std::snprintf(text, sizeof text, "00:%02d", second);
        expected.push_back(text);
    }
    EXPECT_EQ(added, expected);
}

TEST_F(GameLoop, AWarningShowsForFiveSecondsWithItsFades)
{
    mHost.mHasTimeLimit = true;
    mHost.mTimeLimit = 600.0f;
    Start();
    mPhase.mPhase = OnlineGamePhase::kInGame;
    mLoop.RunFrame();
    // A step of no time lets the count be checked before the notice has aged.
    mLoop.UpdateTimeNotices(0.0f);
    ASSERT_EQ(mLoop.GetTimeNotices().GetCount(), 1);
    // The same text in the next frames adds nothing; the warning fades in, holds 5 s and fades out.
    for (int tenth = 1; tenth <= 55; ++tenth)
    {
        mLoop.RunFrame();
        mLoop.UpdateTimeNotices(0.1f);
    }
    EXPECT_EQ(mLoop.GetTimeNotices().GetCount(), 1);
    // The text becomes 09:59, for which no warning is due. Ten more steps bring the age to 6.5 s,
    // by which time the old notice must be gone.
    mPhase.mSessionTime = 1.0f;
    for (int tenth = 0; tenth < 10; ++tenth)
    {
        mLoop.RunFrame();
        mLoop.UpdateTimeNotices(0.1f);
    }
    EXPECT_EQ(mLoop.GetTimeNotices().GetCount(), 0);
}

TEST_F(GameLoop, TheIdleLimitCountsGameTimeWithoutPadActivity)
{
    Start();
    mHost.mTime = 5999.0f;
    mLoop.RunFrame();
    EXPECT_FALSE(mLoop.HasEnded());
    // A press is activity: the limit counts from it.
    mHost.mPad.mButtons[3] = 1.0f;
    mLoop.RunFrame();
    // Exactly 6000 s after the press, which is still within the limit; 12000.5 s is 6001.5 s after
    // it and ends the game.
    mHost.mTime = 11999.0f;
    mLoop.RunFrame();
    EXPECT_FALSE(mLoop.HasEnded());
    // A stick moved by no more than 0.1 is none.
    mHost.mPad.mAxes[0] = 0.1f;
    mHost.mTime = 12000.5f;
    mLoop.RunFrame();
    EXPECT_TRUE(mLoop.HasEnded());
}

TEST_F(GameLoop, TheGameClockStandingStillNeverReachesTheIdleLimit)
{
    Start();
    // An unreadable pad gives no activity, but idle time is taken from the game clock and not from
    // the number of frames, so a hundred frames at one time add nothing.
    mHost.mPadReadable = false;
    for (int frame = 0; frame < 100; ++frame)
    {
        mLoop.RunFrame();
    }
    EXPECT_FALSE(mLoop.HasEnded());
}

TEST_F(GameLoop, TheLobbyRecordIsRefreshedAfterTwentyFiveSecondsOfGameTime)
{
    Start();
    // A refresh needs more than 25 s since the last one. At 25 s it is not yet due, at 26 s it is;
    // from there 51 s is again exactly 25 s and 52 s brings the second. The third would fall at 78
    // s.
    for (int second = 0; second <= 60; ++second)
    {
        mHost.mTime = float(second);
        mLoop.RunFrame();
    }
    // At 26 s and at 52 s.
    EXPECT_EQ(mHost.mRefreshes, 2);
    // Read through the fixture's own reference: the refresh writes into the very settings object
    // that Start was given.
    EXPECT_EQ(mSettings->GetPing(), 42);
}

TEST_F(GameLoop, TheQuitAndBackToLobbyRequestsStopTheGame)
{
    struct Case
    {
        bool mQuit;
        bool mAbort;
    } const cases[] = {{true, false}, {false, true}};
    for (const Case& c : cases)
    {
        // A new loop, as the stop and its reason from the first case would otherwise still be set.
        OnlineGameLoop loop;
        loop.Bind(mHost, mPhase);
        loop.Start(mSettings);
        // Both host flags are written in each case, which also clears the one left by the case
        // before.
        mHost.mQuit = c.mQuit;
        mHost.mAbort = c.mAbort;
        loop.RunFrame();
        EXPECT_TRUE(loop.IsStopped());
        EXPECT_EQ(loop.IsQuit(), c.mQuit);
        EXPECT_EQ(loop.IsBackToLobby(), c.mAbort);
        // A request stops the game without counting as an end, so a caller has to ask for the two
        // separately.
        EXPECT_FALSE(loop.HasEnded());
    }
}

TEST_F(GameLoop, TheGameTypeTextFollowsTheMode)
{
    Start();
    // Mode 5 shares its text with mode 0, and a mode outside 0 to 6, negative ones included, gives
    // an empty text instead of an error.
    const struct
    {
        int32_t mMode;
        const char* mText;
    } cases[] = {
        {0, "$Online.GameTypeAssault"},
        {1, "$Online.GameTypeDeathmatch"},
        {2, "$Online.GameTypeTeamDeathmatch"},
        {3, "$Online.GameTypeSupplyDrop"},
        {4, "$Online.GameTypeDomination"},
        {5, "$Online.GameTypeAssault"},
        {6, "$Online.GameTypeDefendAndDestroy"},
        {7, ""},
        {-1, ""},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.mMode);
        mHost.mMode = c.mMode;
        // No frame runs between the change and the call, so the text follows the host's mode at
        // the time of asking.
        EXPECT_STREQ(mLoop.GetGameTypeText().GetText(), c.mText);
    }
}

TEST_F(GameLoop, TheEndReportsLeavesAndEndsTheLevelAndFlushesOnlyOverAWorkingLink)
{
    struct Case
    {
        bool mHost;
        bool mLinkUp;
        std::vector<std::string> mLog;
    } const cases[] = {
        {true, true, {"game ending", "report end", "leave", "flush", "end level"}},
        {false, true, {"report end", "leave", "flush", "end level"}},
        {true, false, {"game ending", "report end", "leave", "end level"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.mHost ? "host" : "client") + (c.mLinkUp ? "" : " without a link"));
        mHost.mHost = c.mHost;
        // Cleared for each case, because the phase object is shared and has to be released anew,
        // also without a link.
        mPhase.mReleased = false;
        Start();
        // Set after the start, so the link is lost in a game already under way.
        mHost.mSessionActive = c.mLinkUp;
        mLoop.End();
        EXPECT_EQ(mHost.mLog, c.mLog);
        EXPECT_TRUE(mPhase.mReleased);
    }
}

} // namespace

namespace
{

// The in-game lobby menu sets the ready value by its text; a text that is neither is refused and changes nothing.
TEST(GameLoopReady, TheReadyValueIsSetByItsTextAndAnyOtherTextIsRefused)
{
    // Letter case does not matter, as "ready" shows; an empty text is refused like any other
    // unknown one.
    const struct
    {
        const char* mText;
        bool mAccepted;
        int32_t mReady;
    } cases[] = {{"Ready", true, 1}, {"Not ready", true, 0}, {"ready", true, 1}, {"Maybe", false, 7}, {"", false, 7}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.mText);
        OnlineGameLoop loop;
        // Neither of the two values the texts can set, so a refused text that wrote something
        // would be noticed.
        loop.mReady = 7;
        // The loop is neither bound nor started here; setting the value by its name needs no host.
        EXPECT_EQ(loop.SetAttributeText("mReady", String(c.mText)), c.mAccepted);
        EXPECT_EQ(loop.mReady, c.mReady);
    }
}

} // namespace

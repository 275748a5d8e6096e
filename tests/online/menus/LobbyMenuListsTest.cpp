/*
 * Drives the interface between the lobby's network states and the menu script, and checks what
 * reaches the script, the dialog and the game description. The lobby client is a fake that answers
 * nothing, so a test calls the interface's callbacks by hand or queues answers that fire when
 * LobbyProgress reaches a given code. Calls that wait for the network or for a dialog return only
 * when the answer is there, which is why answers and pad keys are set up before the call. The
 * script functions write to one log that is emptied by reading it. Much of the state is global, so
 * each test puts it back.
 */
#include "online/menus/NetworkStateMachineToMenuInterface.h"

#include "base/files/FileSystem.h"
#include "base/system/ApplicationVersion.h"
#include "core/object/ClassRegistry.h"
#include "core/object/ObjectReferenceTracker.h"
#include "core/object/ResourceLocator.h"
#include "core/script/CoreScript.h"
#include "entity/control/PadKeys.h"
#include "game/description/GamePlayInfo.h"
#include "game/system/GameSystem.h"
#include "game/text/QJLocalizer.h"
#include "online/OnlineLibrary.h"
#include "online/lobby/ChatStates.h"
#include "online/lobby/NetworkState.h"
#include "online/lobby/NetworkStateMachine.h"
#include "online/lobby/TalvexServerSettings.h"
#include "online/menus/LobbyProgress.h"
#include "online/records/DrovmarkGameSettings.h"
#include "online/records/OnlinePlayerStats.h"
#include "online/session/OnlineBuild.h"
#include "tests/online/menus/AnsweringPad.h"
#include "tests/online/menus/OnlineTexts.h"
#include "tests/support/MemoryFileDevice.h"
#include "tests/support/RecordingTalvexLobby.h"
#include "tests/support/ScriptTestSupport.h"
#include "ui/menu/DialogBox.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace
{

// Logs every call with its arguments (a flag as the binding gives it: 1 or nil); the three lump functions answer from
// the globals the test sets.
const char* const kRecorderScript = R"(
log = ""
modeScript = "Deathmatch"
levelFile = "Town"
missionScript = ""
local function Record(name, ...)
    local parts = {}
    for i = 1, select("#", ...) do
        local v = select(i, ...)
        if type(v) == "userdata" or type(v) == "table" then v = "o" end
        parts[i] = tostring(v)
    end
    log = log .. name .. "(" .. table.concat(parts, ",") .. ");"
end
for _, name in ipairs({"AddChatChannel", "UpdateChatChannel", "RemoveChatChannel", "ChannelsRetrieved",
                       "ClearAllNews", "AddDrovmarkNews", "AddUniverseNews", "NewsReceived", "AddLobbyPlayer",
                       "UpdateLobbyPlayer", "RemoveLobbyPlayer", "RetrievePlayersSucceeded", "SetGame",
                       "GamesFiltered", "ChatMessageReceived"}) do
    _G[name] = function(...) Record(name, ...) end
end
function GetModeScript(mode) return modeScript end
function GetLevelFile(mode, level) return levelFile end
function GetMissionScript(mode, level) return missionScript end
function SetLumps(level, mission) levelFile = level; missionScript = mission end
function TakeLog() local l = log; log = ""; return l end
)";

// A request that answers for another: once LobbyProgress holds the pending code it runs the answer and ends.
class AnswerState : public NetworkState
{
public:
    AnswerState(int32_t pending, std::function<void()> answer) : mPending(pending), mAnswer(std::move(answer)) {}
    // Nothing is sent: the state only counts as pending, so that the state machine goes on polling
    // it.
    void Start() override { SetStatus(RequestPending); }
    void Poll() override
    {
        // Each state waits for its own code, so the answers to a long chain of requests can all be
        // queued before the first request is made.
        if (LobbyProgress == mPending)
        {
            // The answer is run once, since the state ends right after it. It normally moves
            // LobbyProgress on, often to the code the next queued state waits for.
            mAnswer();
            SetStatus(RequestDone);
        }
    }

private:
    int32_t mPending;
    std::function<void()> mAnswer;
};

// The interface on a recorder menu script and the application's game description, the lobby client the recording
// fake (it takes every request and answers none: the tests answer through AnswerState), lumps on a "cache:" in memory.
class LobbyMenuListsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ObjectReferenceTracker::Reset();
        RegisterOnline();
        NetworkStateMachine::Init();
        // The region is a global of the application, so the old value is kept for TearDown.
        mRegion = gApplicationVersion.mRegion;
        // With region 1 cross confirms and triangle cancels, which the keys pressed by the pads
        // rely on.
        gApplicationVersion.mRegion = 1;
        mCacheRoot = ResourceLocator::GetGlobal().GetCacheRoot();
        // The device is still filled after it is mounted, so the fixture keeps a plain pointer to
        // it and never deletes it.
        mDevice = new MemoryFileDevice("cache:");
        ASSERT_TRUE(FileSystem::Mount("cache:", mDevice, false));
        ResourceLocator::GetGlobal().SetCacheRoot("cache:");
        // The lumps that count as present on this console. The join cases name Harbour and Siege
        // because neither is in this list; the content is a mere "x", so what matters there is
        // that the file exists.
        for (const char* lump : {"Level.Town", "GameMode.Deathmatch", "Mission.Raid"})
        {
            mDevice->SetFile(std::string("Lumps/") + lump + ".core", "x");
        }
        mApplication = Counted<GameSystem>(CreateApplication());
        SetApplication(mApplication.Get());
        mApplication->Start();
        (void)mApplication->ReadUserSettings();
        ASSERT_NE(mApplication->GetGamePlayInfo(), nullptr);
        LoadOnlineTexts(*mApplication, mTexts);
        SendCreateInitCallback createAlone(nullptr);
        mInterface.Reset(RttiCast<NetworkStateMachineToMenuInterface>(
            ClassRegistry::CreateObject(&NetworkStateMachineToMenuInterface::StaticClassDescriptor, createAlone)));
        ASSERT_TRUE(mInterface);
        // A frozen clock with a fixed step makes each menu frame equally long, so panels and waits
        // do not depend on how fast the test runs.
        mInterface->mClock.mFrozen = true;
        mInterface->mClock.mDelta = 31;
        ASSERT_TRUE(LoadScriptSource(mScript.GetContext(), kRecorderScript));
        // The interface gets a plain pointer to the fixture's script, which is loaded first so
        // that its functions exist before anything can call them.
        mInterface->mScript = &mScript;
        // The pad looks into this dialog to decide when to press, so it must not be read once the
        // interface is gone.
        mPad.mDialog = &mInterface->GetDialog();
        ZORMenu::SetInputDevices(&mPad, nullptr);
        // The tests begin as if the lobby were already up, without walking through a login.
        CurrentLobbyConnection = 1;
        LobbyProgress = LobbyCode::kLobbyStarted;
        GameInfoProgress = LobbyCode::kIdle;
    }
    void TearDown() override
    {
        // The pads go first: mPad holds a pointer into the dialog of the interface released on the
        // next line.
        ZORMenu::SetInputDevices(nullptr, nullptr);
        mInterface = nullptr;
        // Drops answers nobody asked for. They capture the fixture, so they must not be left in
        // the global state machine for the next test.
        NetworkStateMachine::GetInstance().Shutdown();
        SetApplication(nullptr);
        mApplication = nullptr;
        FileSystem::Unmount("cache:");
        // TearDown also runs when an assertion in SetUp failed. If that was before the texts were
        // loaded, the pointer is still null and there is no second mount to take back.
        if (mTexts != nullptr)
        {
            FileSystem::Unmount("appdir:");
        }
        ResourceLocator::GetGlobal().SetCacheRoot(String(mCacheRoot.GetText()));
        CurrentLobbyConnection = -1;
        gApplicationVersion.mRegion = mRegion;
        // Both progress codes are global and would otherwise carry the last test's outcome into
        // the next one.
        LobbyProgress = LobbyCode::kIdle;
        GameInfoProgress = LobbyCode::kIdle;
        ObjectReferenceTracker::Destroy();
    }

    void Answer(int32_t pending, std::function<void()> answer)
    {
        // Call this before the interface method that makes the request: that method waits for its
        // answer, so code after it would come too late.
        NetworkStateMachine::GetInstance().AddState(std::make_unique<AnswerState>(pending, std::move(answer)));
    }
    std::string TakeLog()
    {
        // The script empties its log as it hands it over, so each check sees only the entries
        // since the last one. The text is copied into a string of its own before the script runs
        // again.
        const char* text = nullptr;
        EXPECT_TRUE(mScript.GetContext().CallFunctionWithResult("TakeLog", 's', &text));
        return text != nullptr ? text : "";
    }
    void SetLumps(const char* levelFile, const char* missionScript)
    {
        // Sets what the script answers for the level file and the mission script; the mode script
        // stays Deathmatch.
        ASSERT_TRUE(mScript.GetContext().CallFunctionWithArgs("SetLumps", "ss", levelFile, missionScript));
    }
    static Counted<OnlinePlayerStats> Player(int32_t id, const char* name, int32_t status, int32_t channel)
    {
        SendCreateInitCallback createAlone(nullptr);
        Counted<OnlinePlayerStats> player(RttiCast<OnlinePlayerStats>(
            ClassRegistry::CreateObject(&OnlinePlayerStats::StaticClassDescriptor, createAlone)));
        player->mPlayerId = id;
        player->mName = String(name);
        player->mStatus = status;
        player->mChannelId = channel;
        return player;
    }
    static Counted<DrovmarkGameSettings> Game()
    {
        Counted<DrovmarkGameSettings> game(new DrovmarkGameSettings());
        game->SetGameName(String("Raid"));
        return game;
    }
    // Expected texts are looked up by key in the loaded texts, so the tests do not depend on their
    // wording.
    static std::string Expanded(const char* key) { return ExpandLocalizedText(String(key)).GetText(); }
    GamePlayInfo& Info() { return *mApplication->GetGamePlayInfo(); }

    int mRegion = 0;
    PathString mCacheRoot;
    MemoryFileDevice* mDevice = nullptr;
    MemoryFileDevice* mTexts = nullptr;
    RecordingTalvexLobby mLobby;
    Counted<GameSystem> mApplication;
    Counted<NetworkStateMachineToMenuInterface> mInterface;
    CoreScript mScript;
    AnsweringPad mPad;
};

TEST_F(LobbyMenuListsTest, ChannelListsAddUpdateAndRemoveTheirChannels)
{
    mInterface->SetUpdateChannelsState();
    // A second update before the first answered cancels the first.
    mInterface->SetUpdateChannelsState();
    NetworkStateMachine::GetInstance().Update(true, true);
    EXPECT_EQ(NetworkStateMachine::GetInstance().GetStateCount(), 1);
    // Three reports make two channels. Ids 11 and 12 are new and added; 11 then comes again with 5
    // in place of 3 and is updated instead of being added twice. The name with markup characters
    // has to reach the script escaped.
    mInterface->OnChannel(11, String("Main"), 3, 4);
    mInterface->OnChannel(12, String("<b>Clan$"), 0, 0);
    mInterface->OnChannel(11, String("Main"), 5, 4);
    mInterface->OnChannelListDone();
    EXPECT_EQ(LobbyProgress, LobbyCode::kChannelListDone);
    EXPECT_EQ(TakeLog(), "AddChatChannel(11,Main,3,4,nil);AddChatChannel(12," +
                             std::string(EscapeMenuText(String("<b>Clan$")).GetText()) +
                             ",0,0,nil);UpdateChatChannel(11,Main,5,4,nil);ChannelsRetrieved();");
    // A late callback of a finished list changes nothing.
    mInterface->OnChannel(13, String("Late"), 0, 0);
    EXPECT_EQ(TakeLog(), "");

    // A failed list ends like a complete one: channels it did not report again go.
    mInterface->SetUpdateChannelsState();
    // Channel 12 is still known from the first list, and is matched by its id: the changed name
    // and counts give an update, not a new channel.
    mInterface->OnChannel(12, String("Clan"), 1, 1);
    mInterface->OnChannelListFailed();
    EXPECT_EQ(TakeLog(), "UpdateChatChannel(12,Clan,1,1,nil);RemoveChatChannel(11);ChannelsRetrieved();");
}

TEST_F(LobbyMenuListsTest, NewsSortsAnnouncementsAfterTheirNewsWithinOneRetrieval)
{
    // The alternate build shows only items marked as this title's or a universe's.
    const std::string marker = kOnlineAlternateBuild ? "[DROVMARK_NEWS]" : "";
    // The callbacks are called by hand here, so the test sets the code that a running retrieval
    // would have set.
    LobbyProgress = LobbyCode::kNewsPending;
    mInterface->OnNewsItem(3, String((marker + "Patch 1.1").c_str()), 1);
    // Id 3 comes a second time and is logged with 1 although 0 is passed, while id 9, seen once,
    // turns its 0 into nil. In the alternate build this text has no marker and is shown because
    // its id was already accepted.
    mInterface->OnNewsItem(3, String("Patch 1.1"), 0);
    mInterface->OnNewsItem(9, String((marker + "Maintenance <now>").c_str()), 0);
    mInterface->OnNewsDone();
    EXPECT_EQ(TakeLog(), "AddDrovmarkNews(3,Patch 1.1,1);AddDrovmarkNews(3,Patch 1.1,1);AddDrovmarkNews(9," +
                             std::string(EscapeMenuText(String("Maintenance <now>")).GetText()) +
                             ",nil);NewsReceived();");
    // The two requests expected in this branch belong to the marked items with ids 3 and 9; the
    // unmarked second item of id 3 adds none.
    if (kOnlineAlternateBuild)
    {
        // Each marked item is marked read as it is shown; an unmarked new one is not shown.
        EXPECT_EQ(NetworkStateMachine::GetInstance().GetStateCount(), 2);
        LobbyProgress = LobbyCode::kNewsPending;
        mInterface->OnNewsItem(12, String("Unmarked"), 1);
        EXPECT_EQ(TakeLog(), "");
    }
    EXPECT_FALSE(mInterface->HasNews());
    // The retrieval forgets the ids again; a failed one shows nothing more.
    Answer(LobbyCode::kNewsPending, [this] { mInterface->OnNewsFailed(); });
    mInterface->SetRetrieveNewsState();
    // The old news is cleared before the request is answered. The failure adds no NewsReceived,
    // unlike a failed channel list, which still logs ChannelsRetrieved.
    EXPECT_EQ(TakeLog(), "ClearAllNews();");
    EXPECT_EQ(LobbyProgress, LobbyCode::kNewsFailed);
}

TEST_F(LobbyMenuListsTest, JoinRefusalsSayWhyByHowTheGameWasReached)
{
    struct Case
    {
        const char* name;
        bool create;
        int32_t joinLock;
        // Code 1 alone does not decide the text: a locked game, a game that is not locked and one
        // this console has just created each get a different one. Codes 2 and 4 have a text of
        // their own.
        int32_t code;
        const char* text;
    };
    const Case cases[] = {
        {"locked game", false, DrovmarkGameSettings::kJoinLockEnabled, 1, "$Online.JoinGameNoLateJoiners"},
        {"ended game", false, 0, 1, "$Online.JoinGameEnded"},
        {"own game", true, 0, 1, "$Online.JoinGameIsLocked"},
        {"bad password", false, 0, 2, "$Online.JoinGamePasswordInvalid"},
        {"timed out", true, 0, 4, "$Online.JoinGameTimeOut"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Counted<DrovmarkGameSettings> game = Game();
        game->mJoinLock = c.joinLock;
        const int32_t code = c.code;
        // A created game is joined next by the same call, so the creation is answered with success
        // and the refusal arrives at the join.
        if (c.create)
        {
            Answer(LobbyCode::kCreateGamePending, [this] { mInterface->OnGameCreated(); });
        }
        Answer(LobbyCode::kJoinPending, [this, code] { mInterface->OnJoinGameFailed(code); });
        // The error panel stays open until it is confirmed, so without this answer the call below
        // would go on waiting.
        mPad.mAnswers = {LobbyModal::kKeyConfirm};
        EXPECT_FALSE(c.create ? mInterface->SetCreateGameState(game.Get()) : mInterface->SetJoinGameState(game.Get()));
        EXPECT_EQ(mPad.TakeAnswered(), (std::vector<std::string>{Expanded(c.text)}));
        EXPECT_EQ(mInterface->GetCurrentGame(), game.Get()) << "the current game stays after a failure";
        EXPECT_FALSE(mInterface->IsDialogShown());
        // Removes leftover states, so that one case cannot answer for the next.
        NetworkStateMachine::GetInstance().Shutdown();
    }
}

TEST_F(LobbyMenuListsTest, AJoinedGameFillsTheDescriptionOnlyWithOptionsThisConsoleCanPlay)
{
    struct Case
    {
        const char* name;
        std::function<void(DrovmarkGameSettings&)> change;
        // An empty level file is refused, but an empty mission script only means that there is
        // none and is playable. A mission that is named and not found, like Siege, is refused.
        const char* levelFile;
        const char* missionScript;
        bool joined;
    };
    const Case cases[] = {
        {"playable", [](DrovmarkGameSettings&) {}, "Town", "Raid", true},
        {"no mission script", [](DrovmarkGameSettings&) {}, "Town", "", true},
        {"mode 9", [](DrovmarkGameSettings& g) { g.mGameMode = 9; }, "Town", "", false},
        {"20 bots", [](DrovmarkGameSettings& g) { g.mBots = 20; }, "Town", "", false},
        {"time limit 7", [](DrovmarkGameSettings& g) { g.mTimeLimit = 7; }, "Town", "", false},
        {"kill limit -1", [](DrovmarkGameSettings& g) { g.mKillLimit = -1; }, "Town", "", false},
        {"level outside the lumps", [](DrovmarkGameSettings&) {}, "../x", "", false},
        {"level not on the disc", [](DrovmarkGameSettings&) {}, "Harbour", "", false},
        {"no level", [](DrovmarkGameSettings&) {}, "", "", false},
        {"mission not on the disc", [](DrovmarkGameSettings&) {}, "Town", "Siege", false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The values 5, 4 and 0 differ from the 2, 7 and 3 expected after a join, so the checks
        // can tell a description left alone from one filled in.
        Info().SetGameMode(5);
        Info().SetNumberOfBots(4);
        Info().SetGameType(0);
        Counted<DrovmarkGameSettings> game = Game();
        game->mGameMode = 2;
        game->mBots = 7;
        game->mTimeLimit = 16;
        game->mSpawnLimit = 4;
        game->mKillLimit = 1;
        game->mPointsLimit = 32;
        // The change comes after a full set of playable values, so a case fails for the one thing
        // it alters.
        c.change(*game);
        SetLumps(c.levelFile, c.missionScript);
        Answer(LobbyCode::kJoinPending, [this] { mInterface->OnGameJoined(); });
        // Queued for the good cases too: no panel opens there, so the answer stays unused and the
        // list of answered panels is empty. The next pass replaces it.
        mPad.mAnswers = {LobbyModal::kKeyConfirm};
        EXPECT_EQ(mInterface->SetJoinGameState(game.Get()), c.joined);
        if (c.joined)
        {
            EXPECT_TRUE(mPad.TakeAnswered().empty());
            EXPECT_EQ(Info().GetGameMode(), 2);
            EXPECT_EQ(Info().GetNumberOfBots(), 7);
            // The record above is given no type; the 3 is set by joining.
            EXPECT_EQ(Info().GetGameType(), 3);
            EXPECT_EQ(Info().GetTimeLimit(), 16);
            EXPECT_STREQ(Info().GetLevelFile().GetText(), "Town");
        }
        else
        {
            EXPECT_EQ(mPad.TakeAnswered(), (std::vector<std::string>{Expanded("$Online.JoinGameGeneralError")}));
            // A refused game must leave the description as it was, not half filled: all the
            // options have to be checked before the first one is written.
            EXPECT_EQ(Info().GetGameMode(), 5);
            EXPECT_EQ(Info().GetNumberOfBots(), 4);
            EXPECT_EQ(Info().GetGameType(), 0);
        }
        NetworkStateMachine::GetInstance().Shutdown();
    }
}

TEST_F(LobbyMenuListsTest, JoiningAChattingPlayerFailsWithoutARequest)
{
    Counted<OnlinePlayerStats> player = Player(5, "Cy", kPlayerChatting, 11);
    (void)mLobby.TakeCalls();
    // The refusal is shown in a panel, so the pad has to confirm it although no request is made.
    mPad.mAnswers = {LobbyModal::kKeyConfirm};
    EXPECT_FALSE(mInterface->SetJoinGameByPlayer(player.Get()));
    EXPECT_EQ(mPad.TakeAnswered(), (std::vector<std::string>{Expanded("$Online.PlayerIsntPlaying")}));
    EXPECT_EQ(NetworkStateMachine::GetInstance().GetStateCount(), 0);
    for (const std::string& call : mLobby.TakeCalls())
    {
        // The lobby client may still be updated while the panel waits. A call with another name
        // would mean that a request went out.
        EXPECT_EQ(call.rfind("Update", 0), 0u) << call;
    }
}

TEST_F(LobbyMenuListsTest, TheDetailedLobbyListShowsOnlyPlayersItsInformationPlacesInTheChannel)
{
    // The current channel of this console: its own id is the account id 0 until a login.
    mInterface->ListLobbyPlayers(false);
    // Id 0 equals this console's own id before a login, so of the two players reported only Ann is
    // logged.
    mInterface->OnPlayer(Player(0, "Me", kPlayerChatting, -1));
    mInterface->OnPlayer(Player(7, "Ann", kPlayerChatting, -1));
    mInterface->OnPlayerListDone();
    EXPECT_EQ(TakeLog(), "AddLobbyPlayer(o);RetrievePlayersSucceeded();") << "the own player is never listed";

    mInterface->ListLobbyPlayers(true);
    // Bob is new, while Ann's id 7 is already shown from the list before. Neither may reach the
    // script until the information about them has come.
    Counted<OnlinePlayerStats> ann = Player(7, "Ann", kPlayerChatting, -1);
    Counted<OnlinePlayerStats> bob = Player(8, "Bob", kPlayerChatting, -1);
    mInterface->OnPlayer(ann);
    mInterface->OnPlayer(bob);
    mInterface->OnPlayerListDone();
    EXPECT_EQ(TakeLog(), "") << "nothing shows before the information";
    // The other players here carry channel -1, which matches the console's current channel; 40
    // puts Bob somewhere else.
    bob->mChannelId = 40;
    mInterface->OnPlayerInfo(bob);
    // Ann's information comes in a new object. Her id 7 finds the entry already shown, so the
    // script gets an update and not a second player.
    mInterface->OnPlayerInfo(Player(7, "Ann", kPlayerPlaying, -1));
    // Bob's information places him in another channel: he goes at the end.
    EXPECT_EQ(TakeLog(), "UpdateLobbyPlayer(o,nil);RemoveLobbyPlayer(o);RetrievePlayersSucceeded();");
    EXPECT_EQ(mInterface->GetLobbyPlayerCount(), 1);
    mInterface->ListLobbyPlayers(true);
    mInterface->OnPlayer(Player(9, "Cy", kPlayerChatting, -1));
    mInterface->OnPlayerListFailed();
    // Two removals follow: Ann, who was shown and is not reported this time, and Cy, whose
    // information failed. The count drops from 1 to 0, and the script is still told that the
    // retrieval is over.
    mInterface->OnPlayerInfoFailed(Player(9, "Cy", kPlayerChatting, -1));
    EXPECT_EQ(TakeLog(), "RemoveLobbyPlayer(o);RemoveLobbyPlayer(o);RetrievePlayersSucceeded();");
    EXPECT_EQ(mInterface->GetLobbyPlayerCount(), 0);
}

TEST_F(LobbyMenuListsTest, TheOwnNameInOtherLettersIsNoBuddy)
{
    auto* own = RttiCast<OnlinePlayerStats>(Info().GetPlayerStatistics(0));
    // The description may have no player yet, so one is made and its statistics are asked for
    // again.
    if (own == nullptr)
    {
        Info().SetNrOfPlayers(1);
        own = RttiCast<OnlinePlayerStats>(Info().GetPlayerStatistics(0));
    }
    // The cast also gives null when the statistics are of another class, and then there is no name
    // to compare with.
    if (own == nullptr)
    {
        GTEST_SKIP() << "the game description's statistics are not the online ones here";
    }
    own->mName = String("Ada");
    mPad.mAnswers = {LobbyModal::kKeyConfirm};
    // "aDA" and "Ada" differ only in case and have to count as the same name. The refusal comes
    // before a request is queued, as the state count of 0 shows.
    EXPECT_FALSE(mInterface->BuddyAddByNameRequest(String("aDA")));
    EXPECT_EQ(mPad.TakeAnswered(), (std::vector<std::string>{Expanded("$Online.AddBuddyCantAddYourself")}));
    EXPECT_EQ(NetworkStateMachine::GetInstance().GetStateCount(), 0);
}

// The login road answered step by step on the fake: the interface then holds a buddy list with Bob in it.
class LobbyMenuBuddyTest : public LobbyMenuListsTest
{
protected:
    void LogIn()
    {
        using namespace LobbyCode;
        // The whole road is queued in advance, each step waiting for its own code. There are two
        // connections: the first serves the login and is closed again, the second leads to the
        // lobby, and OnConnected answers both.
        Answer(kAuthConnectPending, [this] { mInterface->OnConnected(); });
        Answer(kSessionPending, [this] { mInterface->OnSessionCreated(); });
        Answer(kLocalizationPending, [this] { mInterface->OnLocalizationSet(); });
        Answer(kLoginPending,
               [this] { mInterface->OnLoggedIn(Counted<TalvexServerSettings>(new TalvexServerSettings()), 4); });
        Answer(kPolicyPending, [this] { mInterface->OnPolicy(String("Fair play.")); });
        Answer(kDisconnectPending, [this] { mInterface->OnDisconnected(); });
        Answer(kLobbyConnectPending, [this] { mInterface->OnConnected(); });
        Answer(kLobbyOptionsPending, [this] { mInterface->OnLobbyOptionsSet(); });
        Answer(kBuddyListPending, [this] { mInterface->OnBuddyListRefreshed(); });
        // This one call runs through all the steps queued above and returns true only when the
        // last of them has been answered.
        ASSERT_TRUE(
            mInterface->SetLoginAccountState(String("10.1.2.3"), 1, String("Ada"), String("pw-secret-1"), true));
        ASSERT_NE(mInterface->GetBuddyManager(), nullptr);
        mBob = Player(9, "Bob", kPlayerChatting, 11);
        // The refreshed buddy list was answered without entries, so Bob gets into it through a
        // status report.
        mInterface->GetBuddyManager()->OnBuddyStatus(mBob);
        ASSERT_TRUE(mInterface->GetBuddyManager()->IsBuddy(*mBob));
        // What the login left behind is dropped here and on the next line, so the tests count only
        // their own states and find only their own requests.
        NetworkStateMachine::GetInstance().Shutdown();
        mLobby.mRequests.clear();
    }
    // The pad: nothing for a while, then each key for one reading, then nothing.
    void Keys(std::initializer_list<int> keys)
    {
        // Eight empty readings come before the first key and after each one, so the panel has time
        // to open and every key is let go before the next. Two keys make 8 + 1 + 8 + 1 + 8 = 26
        // readings.
        mKeys.mReadings.assign(8, PadReading{});
        for (int key : keys)
        {
            mKeys.mReadings.push_back(ScriptedPad::Make(0, 0, 0, 0, {key}));
            mKeys.mReadings.insert(mKeys.mReadings.end(), 8, PadReading{});
        }
        mKeys.mNext = 0;
        // Takes the place of mPad, whose queued answers are not pressed until it is set as the
        // input device again.
        ZORMenu::SetInputDevices(&mKeys, nullptr);
    }
    bool SentChat() const
    {
        for (const auto& [type, record] : mLobby.mRequests)
        {
            // Looks for the request type among all requests since the login, because other
            // requests may have been made as well.
            if (type == SendChatMessageState::kRequestType)
            {
                return true;
            }
        }
        return false;
    }

    Counted<OnlinePlayerStats> mBob;
    ScriptedPad mKeys;
};

TEST_F(LobbyMenuBuddyTest, ACancelledKeyboardSendsNothingAndAnAcceptedOneSendsToTheBuddy)
{
    LogIn();
    // No answer is queued for this first half: a message sent by mistake would show up as a chat
    // request.
    Keys({PadKeys::kTriangle});
    mInterface->SendBuddyChatMessage(mBob.Get());
    EXPECT_FALSE(SentChat());
    EXPECT_EQ(NetworkStateMachine::GetInstance().GetStateCount(), 0);

    // Typed and accepted, the message goes to the buddy.
    Answer(LobbyCode::kBuddyMessagePending, [this] { mInterface->OnChatMessageSent(); });
    Keys({PadKeys::kCircle, PadKeys::kCross});
    mInterface->SendBuddyChatMessage(mBob.Get());
    EXPECT_TRUE(SentChat());
    EXPECT_EQ(LobbyProgress, LobbyCode::kBuddyMessageSent);
}

TEST_F(LobbyMenuBuddyTest, AFailedRemovalShowsItsErrorAndStillAnswersTrue)
{
    LogIn();
    Answer(LobbyCode::kBuddyRemovePending, [this] { mInterface->OnBuddyRemoveFailed(mBob); });
    // Two panels follow each other, so two answers are needed; with one, the error panel would
    // stay open and the call would not return.
    mPad.mAnswers = {LobbyModal::kKeyConfirm, LobbyModal::kKeyConfirm};
    ZORMenu::SetInputDevices(&mPad, nullptr);
    // The result does not say whether the removal worked; that is read from LobbyProgress
    // afterwards.
    EXPECT_TRUE(mInterface->RemoveBuddy(mBob.Get()));
    EXPECT_EQ(mPad.TakeAnswered().size(), 2u) << "the question, then the error";
    EXPECT_EQ(LobbyProgress, LobbyCode::kBuddyRemoveFailed);
    // A buddy request declined is answered; the square key leaves it pending.
    mPad.mAnswers = {LobbyModal::kKeyCancel};
    EXPECT_TRUE(mInterface->ConfirmAddBuddy(mBob.Get()));
    mPad.mAnswers = {LobbyModal::kKeySquare};
    EXPECT_FALSE(mInterface->ConfirmAddBuddy(mBob.Get()));
    // The square answer was really pressed on an open panel, so the false above is the outcome of
    // that key.
    EXPECT_TRUE(mPad.mAnswers.empty());
}

TEST_F(LobbyMenuListsTest, ASystemMessageFromTheSourceBecomesOneEscapedNotice)
{
    // The second message is empty. Three frames read the first, the empty one and then nothing,
    // and only the first may become a notice.
    std::vector<String> messages = {String("Server <restart>"), String()};
    mInterface->SetSystemMessageSource(
        [&messages](String& text)
        {
            // False tells the interface that nothing is waiting; true hands over one message,
            // which is taken out so that the next frame does not get it again.
            if (messages.empty())
            {
                return false;
            }
            text = messages.front();
            messages.erase(messages.begin());
            return true;
        });
    mInterface->MenuFrameUpdate();
    mInterface->MenuFrameUpdate();
    mInterface->MenuFrameUpdate();
    ASSERT_EQ(mInterface->GetNoticeCount(), 1);
    EXPECT_EQ(std::string(mInterface->GetNotice(0).mBody.GetText().GetText()),
              std::string(EscapeMenuText(String("Server <restart>")).GetText()));
}

} // namespace

/*
 * Drives the lobby menu's requests end to end: a login, a channel join or an account deletion goes
 * from the menu interface through the state machine and a real lobby client to a server on
 * loopback. A test gives the pad its answers, makes a blocking call, then checks the panels
 * answered, LobbyProgress and the calls logged by the recorder script. The state machine,
 * LobbyProgress, the application and the lobby library are process-wide, so SetUp installs them
 * and TearDown takes them back in order. A test's server starts without accounts, so each test
 * creates those it needs.
 */
#include "online/menus/NetworkStateMachineToMenuInterface.h"

#include "base/files/FileSystem.h"
#include "base/system/ApplicationVersion.h"
#include "core/object/ClassRegistry.h"
#include "core/object/ResourceLocator.h"
#include "core/script/CoreScript.h"
#include "game/description/GamePlayInfo.h"
#include "game/system/GameSystem.h"
#include "game/text/QJLocalizer.h"
#include "host/talvex/TalvexLobbyClient.h"
#include "online/OnlineLibrary.h"
#include "online/lobby/BuddyListManager.h"
#include "online/lobby/NetworkStateMachine.h"
#include "online/menus/LobbyProgress.h"
#include "online/records/DrovmarkGameSettings.h"
#include "online/records/OnlinePlayerStats.h"
#include "tests/online/menus/AnsweringPad.h"
#include "tests/online/menus/OnlineTexts.h"
#include "tests/online/session/QuietNetworkSystem.h"
#include "tests/support/MemoryFileDevice.h"
#include "tests/support/ScriptTestSupport.h"
#include "tests/support/TalvexServerRig.h"
#include "ui/menu/DialogBox.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

namespace
{

// Ada and Bob share this password, so a rejected login in these tests comes from the name or from
// a deliberately different password.
const char* const kPassword = "correct-horse-9";

// Stands in for the menu script: the entry points append their calls to one string, which the
// tests compare as text. select("#") counts nil arguments too, so a trailing nil is logged as
// "nil" and not dropped. Objects are logged as "o", because tostring would give an address that
// differs from run to run. SetPolicy and ClearInvitationList log their argument count instead, as
// in "ClearInvitationList/0;". The mode and level names returned here have to match the lump files
// that SetUp creates.
const char* const kRecorderScript = R"(
log = ""
function SetPolicy(...) log = log .. "SetPolicy/" .. select("#", ...) .. "(" .. tostring((...)) .. ");" end
function ClearInvitationList(...) log = log .. "ClearInvitationList/" .. select("#", ...) .. ";" end
local function Record(name, ...)
    local parts = {}
    for i = 1, select("#", ...) do
        local v = select(i, ...)
        if type(v) == "userdata" or type(v) == "table" then v = "o" end
        parts[i] = tostring(v)
    end
    log = log .. name .. "(" .. table.concat(parts, ",") .. ");"
end
for _, name in ipairs({"ClearUniverses", "AddUniverse", "SetUniverseListNews", "AddChatChannel", "UpdateChatChannel", "RemoveChatChannel", "ChannelsRetrieved", "SetGame",
                       "GamesFiltered", "AddLobbyPlayer", "RemoveLobbyPlayer", "RetrievePlayersSucceeded"}) do
    _G[name] = function(...) Record(name, ...) end
end
function GetModeScript(mode) return "Deathmatch" end
function GetLevelFile(mode, level) return "Town" end
function GetMissionScript(mode, level) return "" end
function GetLog() return log end
function ClearLog() log = "" end
)";

// The interface on a recorder menu script against talvexd on a free loopback port, the lobby client started; the
// requests time out on the wall clock while the panels run on frames of a thirty-second of a second, and the pad
// answers each panel once it has opened with the answer's control.
class LobbyMenuLoginTest : public ::testing::Test
{
protected:
    // The globals that TearDown restores, region and cache root, are saved before the first
    // ASSERT, because gtest runs TearDown even when SetUp stops early.
    void SetUp() override
    {
        NetworkStateMachine::Init();
        RegisterOnline();
        // The clock keeps its own copy of the start time, since it is called long after SetUp has
        // returned. It counts on from 100, so 2.5 seconds into a test it reads 102.5.
        const auto start = std::chrono::steady_clock::now();
        NetworkStateMachine::SetClock(
            [start]
            { return 100.0f + std::chrono::duration<float>(std::chrono::steady_clock::now() - start).count(); });
        mRegion = gApplicationVersion.mRegion;
        gApplicationVersion.mRegion = 1;
        // The game description a created game fills, and the lumps its options name.
        mCacheRoot = ResourceLocator::GetGlobal().GetCacheRoot();
        mDevice = new MemoryFileDevice("cache:");
        ASSERT_TRUE(FileSystem::Mount("cache:", mDevice, false));
        ResourceLocator::GetGlobal().SetCacheRoot("cache:");
        // Town and Deathmatch are the names the recorder script answers for level and mode; the
        // content is a mere filler.
        mDevice->SetFile("Lumps/Level.Town.core", "x");
        mDevice->SetFile("Lumps/GameMode.Deathmatch.core", "x");
        mApplication = Counted<GameSystem>(CreateApplication());
        SetApplication(mApplication.Get());
        mApplication->Start();
        (void)mApplication->ReadUserSettings();
        // The steps below and several tests use the play info without checking it, so a null one
        // has to end the test here.
        ASSERT_NE(mApplication->GetGamePlayInfo(), nullptr);
        LoadOnlineTexts(*mApplication, mTexts);
        // The local player, whose identity a login fills.
        mApplication->GetGamePlayInfo()->SetNrOfPlayers(1);
        TalvexLobbyContent content;
        // The policy comes in two pieces that are joined without a separator, so the space at the
        // end of the first is needed. The angle brackets check that server text is escaped before
        // it reaches the menu.
        content.mPolicy[0] = {"Be <kind>. "};
        content.mPolicy[1] = {"Play fair."};
        content.mChannels = {{11, "Main"}};
        // The two names cover both listing cases: one has a suffix that the menu must not show,
        // the other has characters that need escaping. The distinct numbers 1 to 8 would reveal
        // swapped arguments.
        content.mUniverses = {{"Loop~$NGS", "first", "one", 1, 2, 3, 4}, {"<Wide>", "second", "two", 5, 6, 7, 8}};
        content.mUniverseNews = {"Two universes"};
        mRig = std::make_unique<TalvexServerRig>(std::set<uint32_t>{7}, nullptr, ":memory:", content);
        ASSERT_TRUE(mRig->Started());
        // The client is a member of the fixture, so the library it replaces is kept and put back
        // before the client is destroyed.
        mPrevious = TalvexSetLobbyLibrary(&mClient);
        SendCreateInitCallback createAlone(nullptr);
        mInterface.Reset(RttiCast<NetworkStateMachineToMenuInterface>(
            ClassRegistry::CreateObject(&NetworkStateMachineToMenuInterface::StaticClassDescriptor, createAlone)));
        ASSERT_TRUE(mInterface);
        // A frozen clock advances by 31 milliseconds a frame whatever the real time, which keeps
        // the panels' fades and waits independent of the machine's speed.
        mInterface->mClock.mFrozen = true;
        mInterface->mClock.mDelta = 31;
        ASSERT_TRUE(LoadScriptSource(mScript.GetContext(), kRecorderScript));
        mInterface->mScript = &mScript;
        // The pad looks at the interface's own dialog to know when a panel is open, so it needs
        // that pointer before it becomes the input device.
        mPad.mDialog = &mInterface->GetDialog();
        ZORMenu::SetInputDevices(&mPad, nullptr);
        // The pending code is set before the state is queued, because the wait below is for
        // progress to leave exactly this code.
        LobbyProgress = LobbyCode::kLobbyStartPending;
        NetworkStateMachine::GetInstance().AddState(std::make_unique<LobbyStartUpState>(mInterface.Get()));
        mInterface->WaitWhilePending(LobbyCode::kLobbyStartPending);
        ASSERT_EQ(LobbyProgress, LobbyCode::kLobbyStarted);
    }
    void TearDown() override
    {
        // The pad goes first, as it points into the dialog of the interface released next. The
        // state machine is shut down while client and server still exist, then the client closes,
        // and the server is stopped last.
        ZORMenu::SetInputDevices(nullptr, nullptr);
        mInterface = nullptr;
        NetworkStateMachine::GetInstance().Shutdown();
        mClient.Close();
        TalvexSetLobbyLibrary(mPrevious);
        mRig.reset();
        NetworkStateMachine::SetClock(nullptr);
        CurrentLobbyConnection = -1;
        SetApplication(nullptr);
        mApplication = nullptr;
        FileSystem::Unmount("cache:");
        // The texts are mounted late in SetUp; when it stopped before that, mTexts is still null
        // and there is nothing to unmount.
        if (mTexts != nullptr)
        {
            FileSystem::Unmount("appdir:");
        }
        ResourceLocator::GetGlobal().SetCacheRoot(mCacheRoot);
        gApplicationVersion.mRegion = mRegion;
        LobbyProgress = LobbyCode::kIdle;
    }

    // A negative port selects the test's own server; a test passes a port of its own to reach one
    // that has stopped. With creationRefused set, an unknown name fails at once instead of raising
    // the creation question.
    bool Login(const char* name, const char* password, bool creationRefused, int32_t port = -1)
    {
        return mInterface->SetLoginAccountState(String("127.0.0.1"), port < 0 ? mRig->Port() : port, String(name),
                                                String(password), creationRefused);
    }
    // Reading does not empty the log: it holds everything since the last ClearLog, so later
    // expectations include the earlier calls.
    std::string Log()
    {
        const char* text = nullptr;
        EXPECT_TRUE(mScript.GetContext().CallFunctionWithResult("GetLog", 's', &text));
        return text != nullptr ? text : "";
    }
    // Expected texts go through the same localizer as the panels, so the tests name keys and do
    // not depend on the wording.
    static std::string Expanded(const char* key) { return ExpandLocalizedText(String(key)).GetText(); }

    int mRegion = 0;
    PathString mCacheRoot;
    MemoryFileDevice* mDevice = nullptr;
    MemoryFileDevice* mTexts = nullptr;
    Counted<GameSystem> mApplication;
    std::unique_ptr<TalvexServerRig> mRig;
    TalvexLobbyClient mClient;
    TalvexLobbyLibrary* mPrevious = nullptr;
    QuietNetworkSystem mSystem;
    // Members are destroyed in reverse order, so mScript and mPad would go before the interface
    // that uses them. TearDown therefore releases the interface itself, while both still exist.
    Counted<NetworkStateMachineToMenuInterface> mInterface;
    CoreScript mScript;
    AnsweringPad mPad;
};

TEST_F(LobbyMenuLoginTest, ConfirmedCreationRegistersLogsInAndReachesTheLobby)
{
    // Notices are switched on beforehand so that finding them off after the login shows that the
    // login itself turned them off.
    mInterface->EnablePopUps(true);
    mPad.mAnswers = {LobbyModal::kKeyConfirm};
    ASSERT_TRUE(Login("Ada", kPassword, false));
    // TakeAnswered hands over the texts of the panels answered since the last call, in order, and
    // forgets them. Comparing the whole list also proves that no other panel appeared.
    EXPECT_EQ(mPad.TakeAnswered(), (std::vector<std::string>{Expanded("$Online.CreateAccount$")}));
    EXPECT_EQ(LobbyProgress, LobbyCode::kBuddyListReceived);
    EXPECT_FALSE(mInterface->ArePopUpsEnabled()) << "notices wait for the menu to enable them";
    EXPECT_NE(mInterface->GetOwnAccountId(), 0);
    EXPECT_TRUE(mInterface->IsBuddyManagerAttached());
    EXPECT_EQ(mInterface->GetBuddyManager(), BuddyListManager::GetLiveInstance());
    ASSERT_NE(mInterface->GetServerSettings(), nullptr);
    EXPECT_EQ(mInterface->GetServerSettings()->GetPort(), mRig->Port());
    EXPECT_FALSE(mInterface->IsDialogShown());
    // The local player is the account now.
    auto* own = RttiCast<OnlinePlayerStats>(mApplication->GetGamePlayInfo()->GetPlayerStatistics(0));
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(own->mPlayerId, mInterface->GetOwnAccountId());
    EXPECT_STREQ(own->mName.GetText(), "Ada");
    // The server's policy is shown as the characters it sent.
    const std::string policy =
        "SetPolicy/1(" + std::string(EscapeMenuText(String("Be <kind>. Play fair.")).GetText()) + ");";
    // Exactly one call with one argument: the two policy pieces arrived as a single text.
    EXPECT_EQ(Log(), policy);

    // Logging out without the question opens no panel: the closed one does not even run its frames.
    const float panelTime = mInterface->GetDialog().mFades.mTime;
    EXPECT_TRUE(mInterface->SetLogoutAccountState(false));
    EXPECT_FALSE(mInterface->IsDialogShown());
    EXPECT_EQ(mInterface->GetDialog().mFades.mTime, panelTime);
    // The log was not cleared, so the policy call from the login still stands in front.
    EXPECT_EQ(Log(), policy + "ClearInvitationList/0;");
    EXPECT_EQ(mInterface->GetBuddyManager(), nullptr);
    EXPECT_FALSE(mInterface->IsBuddyManagerAttached());
    EXPECT_EQ(mInterface->GetCurrentChannelId(), -1);
    // The comparison relies on the order of the lobby codes: a value from kLobbyStarted upwards
    // means the client is running.
    EXPECT_GE(LobbyProgress, LobbyCode::kLobbyStarted) << "the lobby client stays up";

    // The account exists now: no question.
    ASSERT_TRUE(Login("Ada", kPassword, false));
    EXPECT_TRUE(mPad.TakeAnswered().empty());
    EXPECT_TRUE(mInterface->SetLogoutAccountState(false));
}

TEST_F(LobbyMenuLoginTest, TheLobbyListsItsChannelsGamesAndPlayersAndJoinsAChannel)
{
    mPad.mAnswers = {LobbyModal::kKeyConfirm};
    ASSERT_TRUE(Login("Ada", kPassword, false));
    (void)mPad.TakeAnswered();
    // Drops the policy call that the login logged, so the next expectation sees the channel calls
    // alone.
    ASSERT_TRUE(mScript.GetContext().CallFunction("ClearLog"));
    mInterface->SetUpdateChannelsState();
    mInterface->WaitWhilePending(LobbyCode::kChannelListPending);
    EXPECT_EQ(LobbyProgress, LobbyCode::kChannelListDone);
    EXPECT_EQ(Log(), "AddChatChannel(11,Main,0,0,nil);ChannelsRetrieved();");

    ASSERT_TRUE(mInterface->SetJoinChannelState(11, String()));
    EXPECT_EQ(mInterface->GetCurrentChannelId(), 11);
    EXPECT_TRUE(mPad.TakeAnswered().empty());
    // The current channel: no request at all.
    EXPECT_TRUE(mInterface->SetJoinChannelState(11, String()));
    // No state left in the machine means that the second join was answered locally and nothing was
    // queued.
    EXPECT_EQ(NetworkStateMachine::GetInstance().GetStateCount(), 0);

    ASSERT_TRUE(mScript.GetContext().CallFunction("ClearLog"));
    EXPECT_TRUE(mInterface->SetRequestGameListState(0, 20));
    // No game has been created yet, so the list is empty and only the closing call with a count of
    // 0 is logged.
    EXPECT_EQ(Log(), "GamesFiltered(0);");
    ASSERT_TRUE(mScript.GetContext().CallFunction("ClearLog"));
    // The own player is never listed.
    mInterface->ListLobbyPlayers(false);
    // ListLobbyPlayers returns while its request is still pending, so the frames are pumped here
    // until progress leaves the pending code.
    while (LobbyProgress == LobbyCode::kLobbyPlayersPending)
    {
        mInterface->PumpLobbyFrame();
    }
    EXPECT_EQ(LobbyProgress, LobbyCode::kLobbyPlayersComplete);
    // Ada is alone on the server; an AddLobbyPlayer entry in front of this call would mean that
    // she had been listed herself.
    EXPECT_EQ(Log(), "RetrievePlayersSucceeded();");

    // A game created in the channel is joined and fills the game description (it is listed once its host's first
    // world update gives it its settings text).
    auto* game = RttiCast<DrovmarkGameSettings>(mInterface->CreateGameSettings());
    ASSERT_NE(game, nullptr);
    game->SetGameName(String("Raid"));
    // The values differ from one another, so a setting copied into the wrong field of the play
    // info would show below.
    game->mGameMode = 1;
    game->mBots = 3;
    game->mTimeLimit = 8;
    game->mSpawnLimit = 4;
    game->mKillLimit = 1;
    game->mPointsLimit = 32;
    ASSERT_TRUE(mInterface->SetCreateGameState(game));
    EXPECT_TRUE(mPad.TakeAnswered().empty());
    EXPECT_EQ(LobbyProgress, LobbyCode::kJoined);
    GamePlayInfo& info = *mApplication->GetGamePlayInfo();
    EXPECT_EQ(info.GetGameType(), 2);
    EXPECT_EQ(info.GetGameMode(), 1);
    EXPECT_EQ(info.GetNumberOfBots(), 3);
    // The level name comes from GetLevelFile in the recorder script, not from the settings object.
    EXPECT_STREQ(info.GetLevelFile().GetText(), "Town");
    // Compares pointers: the current game is the very object passed to SetCreateGameState, which
    // also received its world id.
    EXPECT_EQ(mInterface->GetCurrentGame(), game);
    EXPECT_GT(game->GetWorldId(), 0);
    EXPECT_TRUE(mInterface->SetLogoutAccountState(false));
}

TEST_F(LobbyMenuLoginTest, TheUniversesComeBeforeAnyLoginAndAClosedServerSaysSo)
{
    ASSERT_TRUE(mInterface->SetRequestingUniversesState(String("127.0.0.1"), mRig->Port()));
    const std::string wide = EscapeMenuText(String("<Wide>")).GetText();
    const std::string log = Log();
    // With position 0, rfind can match only at the very start, so this checks that the old list is
    // cleared before anything is added.
    EXPECT_EQ(log.rfind("ClearUniverses();", 0), 0u) << log;
    // "Loop~$NGS" is listed as "Loop" and the last argument becomes 1; "<Wide>", which has no such
    // suffix, gets nil there.
    EXPECT_NE(log.find("AddUniverse(Loop,first,one,1,2,3,4,1);"), std::string::npos) << log;
    EXPECT_NE(log.find("AddUniverse(" + wide + ",second,two,5,6,7,8,nil);"), std::string::npos) << log;
    EXPECT_NE(log.find("SetUniverseListNews(Two universes);"), std::string::npos) << log;
    // The list is fetched over a connection of its own, which is closed again even on success.
    EXPECT_EQ(LobbyProgress, LobbyCode::kDisconnected);
    EXPECT_FALSE(mInterface->IsDialogShown());

    int32_t port = 0;
    {
        // The inner scope stops this server at its closing brace; the port number outlives it,
        // with nobody listening there.
        TalvexServerRig closed;
        ASSERT_TRUE(closed.Started());
        port = closed.Port();
    }
    mPad.mAnswers = {LobbyModal::kKeyConfirm};
    EXPECT_FALSE(mInterface->SetRequestingUniversesState(String("127.0.0.1"), port));
    EXPECT_EQ(mPad.TakeAnswered(),
              (std::vector<std::string>{Expanded("$Online.ConnectToUniverseInformationServerFailed")}));
}

TEST_F(LobbyMenuLoginTest, ABuddyIsFoundByNameAskedForAndNeverOneself)
{
    // Two accounts are needed: Ada to be found and Bob to search. Ada logs out first, as the
    // interface holds one session at a time.
    mPad.mAnswers = {LobbyModal::kKeyConfirm};
    ASSERT_TRUE(Login("Ada", kPassword, false));
    ASSERT_TRUE(mInterface->SetLogoutAccountState(false));
    mPad.mAnswers = {LobbyModal::kKeyConfirm};
    ASSERT_TRUE(Login("Bob", kPassword, false));
    (void)mPad.TakeAnswered();

    // The own name in other letters: refused before any request.
    mPad.mAnswers = {LobbyModal::kKeyConfirm};
    // "bOB" is recognised as Bob, so the comparison with the own name ignores case.
    EXPECT_FALSE(mInterface->BuddyAddByNameRequest(String("bOB")));
    EXPECT_EQ(mPad.TakeAnswered(), (std::vector<std::string>{Expanded("$Online.AddBuddyCantAddYourself")}));
    EXPECT_EQ(mInterface->GetBuddyManager()->GetPendingCount(), 0u);

    // A name nobody has.
    mPad.mAnswers = {LobbyModal::kKeyConfirm};
    EXPECT_FALSE(mInterface->BuddyAddByNameRequest(String("Nobody")));
    // Progress keeps the outcome of the search after the message is closed, which tells this
    // refusal from the one for the own name.
    EXPECT_EQ(LobbyProgress, LobbyCode::kPlayerNotFound);
    EXPECT_EQ(mPad.TakeAnswered().size(), 1u);

    // Ada is found; the question is answered yes and the request goes to the buddy list.
    mPad.mAnswers = {LobbyModal::kKeyConfirm};
    EXPECT_TRUE(mInterface->BuddyAddByNameRequest(String("Ada")));
    EXPECT_EQ(LobbyProgress, LobbyCode::kPlayerFound);
    EXPECT_EQ(mPad.TakeAnswered().size(), 1u) << "the question";
    EXPECT_FALSE(mInterface->IsDialogShown());
    EXPECT_TRUE(mInterface->SetLogoutAccountState(false));
}

TEST_F(LobbyMenuLoginTest, FailedLoginsShowTheirMessageAndEndTheSession)
{
    // Creates Ada for the wrong password case. Bob must not exist, since the first two cases
    // depend on an unknown name.
    mPad.mAnswers = {LobbyModal::kKeyConfirm};
    ASSERT_TRUE(Login("Ada", kPassword, false));
    ASSERT_TRUE(mInterface->SetLogoutAccountState(false));
    (void)mPad.TakeAnswered();
    // One failing login: the answers are given in the order the panels open, and shown lists the
    // texts of those panels in the same order.
    struct Case
    {
        const char* name;
        const char* password;
        bool creationRefused;
        std::vector<int32_t> answers;
        std::vector<std::string> shown;
    };
    // In the second case 201 turns the creation question down and 200 closes the message that
    // follows; the other two cases open just the message.
    const Case cases[] = {
        {"Bob", kPassword, true, {200}, {Expanded("$Online.AccountNotFoundAndCreateNotAllowed")}},
        {"Bob",
         kPassword,
         false,
         {201, 200},
         {Expanded("$Online.CreateAccount$"), Expanded("$Online.AccountNotFound")}},
        {"Ada", "wrong-horse-77", false, {200}, {Expanded("$Online.InvalidPassword")}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.name) + (c.creationRefused ? " refused" : ""));
        mPad.mAnswers = c.answers;
        EXPECT_FALSE(Login(c.name, c.password, c.creationRefused));
        EXPECT_EQ(mPad.TakeAnswered(), c.shown);
        EXPECT_FALSE(mInterface->IsDialogShown());
        // The session was ended and the connection closed.
        EXPECT_EQ(LobbyProgress, LobbyCode::kDisconnected);
    }
    // The refused creation made no account.
    mPad.mAnswers = {LobbyModal::kKeyConfirm};
    // Creation is refused again, so this login could only succeed if one of the cases above had
    // left an account for Bob with this password.
    EXPECT_FALSE(Login("Bob", kPassword, true));
}

TEST_F(LobbyMenuLoginTest, NoServerOnThePortShowsTheConnectFailure)
{
    // The port of a server that has stopped again.
    int32_t port = 0;
    {
        // Starting a server and letting it stop at the end of the scope yields a port number on
        // which nothing answers.
        TalvexServerRig closed;
        ASSERT_TRUE(closed.Started());
        port = closed.Port();
    }
    mPad.mAnswers = {LobbyModal::kKeyConfirm};
    EXPECT_FALSE(Login("Ada", kPassword, false, port));
    EXPECT_EQ(mPad.TakeAnswered(), (std::vector<std::string>{Expanded("$Online.FailedToConnect")}));
    // Progress stays at the connect failure, unlike logins rejected by a running server, which end
    // at kDisconnected.
    EXPECT_EQ(LobbyProgress, LobbyCode::kAuthConnectFailed);
    EXPECT_FALSE(mInterface->IsDialogShown());
}

TEST_F(LobbyMenuLoginTest, DeletingAnAccountAsksFirstAndAMissingOneCountsAsDeleted)
{
    mPad.mAnswers = {LobbyModal::kKeyConfirm};
    ASSERT_TRUE(Login("Ada", kPassword, false));
    ASSERT_TRUE(mInterface->SetLogoutAccountState(false));
    (void)mPad.TakeAnswered();
    const String host("127.0.0.1");
    const int32_t port = mRig->Port();
    // No.
    mPad.mAnswers = {LobbyModal::kKeyCancel};
    // Declining the question returns false, just as a failure does, but without a second panel.
    EXPECT_FALSE(mInterface->SetDeleteAccountState(host, port, String("Ada"), String(kPassword)));
    EXPECT_EQ(mPad.TakeAnswered(), (std::vector<std::string>{Expanded("$Online.DeletingAccountText")}));
    // A wrong password deletes nothing.
    mPad.mAnswers = {LobbyModal::kKeyConfirm, LobbyModal::kKeyConfirm};
    EXPECT_FALSE(mInterface->SetDeleteAccountState(host, port, String("Ada"), String("wrong-horse-77")));
    EXPECT_EQ(mPad.TakeAnswered(),
              (std::vector<std::string>{Expanded("$Online.DeletingAccountText"), Expanded("$Online.InvalidPassword")}));
    mPad.mAnswers = {LobbyModal::kKeyConfirm, LobbyModal::kKeyConfirm};
    EXPECT_TRUE(mInterface->SetDeleteAccountState(host, port, String("Ada"), String(kPassword)));
    // This text also proves that the declined and the rejected attempt left the account alone;
    // otherwise the one for an unknown account, expected below, would appear here.
    EXPECT_EQ(mPad.TakeAnswered(), (std::vector<std::string>{Expanded("$Online.DeletingAccountText"),
                                                             Expanded("$Online.AccountDeletedSuccessfully")}));
    mPad.mAnswers = {LobbyModal::kKeyConfirm, LobbyModal::kKeyConfirm};
    // Returns true although nothing was deleted: the account is gone, which is what the caller
    // asked for. Only the text tells the two outcomes apart.
    EXPECT_TRUE(mInterface->SetDeleteAccountState(host, port, String("Ada"), String(kPassword)));
    EXPECT_EQ(mPad.TakeAnswered(), (std::vector<std::string>{Expanded("$Online.DeletingAccountText"),
                                                             Expanded("$Online.AccountDoesNotExist")}));
    EXPECT_EQ(LobbyProgress, LobbyCode::kDisconnected);
    EXPECT_FALSE(mInterface->IsDialogShown());
}

} // namespace

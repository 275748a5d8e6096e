#include "online/lobby/AccountStates.h"
#include "online/lobby/BuddyListManager.h"
#include "online/lobby/ChatStates.h"
#include "online/lobby/ConnectionStates.h"
#include "online/lobby/LobbyObjects.h"
#include "online/lobby/LobbyStartUpStates.h"
#include "online/lobby/NewsStates.h"

#include "core/object/ClassRegistry.h"
#include "host/talvex/TalvexLobbyClient.h"
#include "tests/online/lobby/LobbyTestSupport.h"
#include "tests/online/session/QuietNetworkSystem.h"
#include "tests/support/TalvexServerRig.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <thread>

namespace
{

const char* const kPassword = "correct-horse-9";
const char* const kWrongPassword = "wrong-horse-77";

std::string ReadFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The lobby's request states against talvexd on a free loopback port, in real time: the login road from the
// authentication server to the lobby server that the login names.
class LobbyLoopbackTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        NetworkStateMachine::Init();
        char folder[] = "/tmp/drovmark-lobby-XXXXXX";
        ASSERT_NE(mkdtemp(folder), nullptr);
        mFolder = folder;
        TalvexLobbyContent content;
        content.mPolicy[0] = {"Be kind. ", "Play fair. "};
        content.mPolicy[1] = {"No cheating."};
        content.mNews = {{3, "Patch 1.1", false}, {9, "Server maintenance", true}};
        content.mUniverseNews = {"Two universes"};
        content.mUniverses = {{"Loop~$NGS", "first", "one", 1, 2, 3, 4}, {"Wide", "second", "two", 5, 6, 7, 8}};
        content.mChannels = {{11, "Main"}, {12, "Clan"}};
        mRig = std::make_unique<TalvexServerRig>(std::set<uint32_t>{7}, &mReports, (mFolder / "lobby.db").string(),
                                                 content);
        ASSERT_TRUE(mRig->Started());
        mPrevious = TalvexSetLobbyLibrary(&mClient);
    }
    void TearDown() override
    {
        mMachine.Shutdown();
        mClient.Close();
        TalvexSetLobbyLibrary(mPrevious);
        mRig.reset();
        std::error_code ignored;
        std::filesystem::remove_all(mFolder, ignored);
        CurrentLobbyConnection = -1;
    }

    // Queues the request and runs frames until its listener has heard one more call (at most 5 s); that call.
    std::string Run(std::unique_ptr<NetworkState> state)
    {
        const size_t before = mListener.mLog.size();
        mMachine.AddState(std::move(state));
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (mListener.mLog.size() == before && std::chrono::steady_clock::now() < deadline)
        {
            mMachine.Update(true, false);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return mListener.mLog.size() > before ? mListener.mLog.back() : "nothing";
    }

    Counted<TalvexServerSettings> AuthenticationServer()
    {
        SendCreateCallback callback(nullptr);
        Counted<TalvexServerSettings> settings(static_cast<TalvexServerSettings*>(
            ClassRegistry::CreateObject(&TalvexServerSettings::StaticClassDescriptor, callback)));
        settings->SetHostName(String("127.0.0.1"));
        settings->SetPort(mRig->Port());
        return settings;
    }

    // The lobby client runs (a second client in the process starts without the session component, which runs once).
    void ConnectWithSession()
    {
        if (&TalvexGetLobbyLibrary() == &mClient)
        {
            ASSERT_EQ(Run(std::make_unique<LobbyStartUpState>(&mListener)), "OnLobbyStarted");
        }
        else
        {
            const TalvexLobbyInitParams params{&OnLobbyChatMessage, {}};
            int32_t result = -1;
            ASSERT_EQ(TalvexInitialize(&params, &result), 0);
        }
        ASSERT_EQ(Run(std::make_unique<ConnectState>(AuthenticationServer(), &mListener)), "OnConnected");
        ASSERT_EQ(Run(std::make_unique<CreateSessionState>(&mListener)), "OnSessionCreated");
        ASSERT_EQ(Run(std::make_unique<SetLocalizationState>(1, 1, &mListener)), "OnLocalizationSet");
    }

    // Registers and logs the account in, then moves to the lobby server the login names.
    void LogInToTheLobby(const char* name)
    {
        ConnectWithSession();
        ASSERT_EQ(Run(std::make_unique<AccountRegisterState>(String(name), String(kPassword), &mListener)),
                  "OnAccountRegistered");
        ASSERT_EQ(Login(name, kPassword).rfind("OnLoggedIn", 0), 0u);
        ASSERT_EQ(Run(std::make_unique<DisconnectState>(&mListener)), "OnDisconnected");
        ASSERT_EQ(Run(std::make_unique<ConnectState>(mListener.mLobbyServer, &mListener)), "OnConnected");
        mListener.mLobbyServer = nullptr;
    }

    void JoinChannel(int32_t channel)
    {
        ASSERT_EQ(Run(std::make_unique<JoinChannelState>(channel, String(""), &mListener)), "OnChannelJoined");
        ASSERT_EQ(Run(std::make_unique<DisconnectState>(&mListener)), "OnDisconnected");
        ASSERT_EQ(Run(std::make_unique<ConnectState>(mListener.mChannelServer, &mListener)), "OnConnected");
        mListener.mChannelServer = nullptr;
    }

    // Runs frames until the listener's log has the count of entries (at most 5 s).
    void RunUntil(size_t count)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (mListener.mLog.size() < count && std::chrono::steady_clock::now() < deadline)
        {
            mMachine.Update(true, false);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    std::string Login(const char* name, const char* password)
    {
        return Run(std::make_unique<AccountLoginState>(String(name), String(password), &mListener));
    }

    std::filesystem::path mFolder;
    std::vector<std::string> mReports;
    std::unique_ptr<TalvexServerRig> mRig;
    TalvexLobbyClient mClient;
    TalvexLobbyLibrary* mPrevious = nullptr;
    QuietNetworkSystem mSystem;
    LoggingLobbyListener mListener;
    NetworkStateMachine mMachine;
};

TEST_F(LobbyLoopbackTest, RegisterLogInAndMoveToTheLobbyServer)
{
    ConnectWithSession();
    ASSERT_EQ(Run(std::make_unique<AccountRegisterState>(String("Ada"), String(kPassword), &mListener)),
              "OnAccountRegistered");
    EXPECT_EQ(Run(std::make_unique<AccountRegisterState>(String("ada"), String(kPassword), &mListener)),
              "OnAccountRegisterFailed")
        << "names are told apart without case";
    EXPECT_EQ(Login("Ada", kWrongPassword), "OnLoginFailed 2");
    EXPECT_EQ(Login("Bob", kPassword), "OnLoginFailed 1");
    const std::string loggedIn = Login("Ada", kPassword);
    ASSERT_EQ(loggedIn.rfind("OnLoggedIn ", 0), 0u) << loggedIn;
    EXPECT_NE(loggedIn, "OnLoggedIn 0");
    EXPECT_EQ(Login("Ada", kPassword), "OnLoginFailed 5") << "a second login of the account";

    Counted<TalvexServerSettings> lobbyServer = mListener.mLobbyServer;
    ASSERT_TRUE(lobbyServer);
    EXPECT_STREQ(lobbyServer->GetHostName().GetText(), "127.0.0.1");
    EXPECT_EQ(lobbyServer->GetPort(), mRig->Port());
    EXPECT_EQ(Run(std::make_unique<DisconnectState>(&mListener)), "OnDisconnected");
    ASSERT_EQ(Run(std::make_unique<ConnectState>(lobbyServer, &mListener)), "OnConnected");
    EXPECT_EQ(Run(std::make_unique<LobbyOptionsState>(&mListener)), "OnLobbyOptionsSet");
    // The ticket was good once.
    EXPECT_EQ(Run(std::make_unique<ConnectState>(lobbyServer, &mListener)), "OnConnectFailed");
    mListener.mLobbyServer = nullptr;
}

TEST_F(LobbyLoopbackTest, NoPasswordReachesTheLogOrTheDatabase)
{
    ConnectWithSession();
    ASSERT_EQ(Run(std::make_unique<AccountRegisterState>(String("Ada"), String(kPassword), &mListener)),
              "OnAccountRegistered");
    EXPECT_EQ(Login("Ada", kWrongPassword), "OnLoginFailed 2");
    ASSERT_EQ(Login("Ada", kPassword).rfind("OnLoggedIn", 0), 0u);
    EXPECT_EQ(Run(std::make_unique<AccountDeleteState>(String(kWrongPassword), &mListener)), "OnAccountDeleteFailed");
    ASSERT_EQ(Run(std::make_unique<AccountRegisterState>(String("Eve"), String(kPassword), &mListener)),
              "OnAccountRegistered");
    mListener.mLobbyServer = nullptr;
    mMachine.Shutdown();
    mClient.Close();
    mRig.reset(); // the server's reports may be read once its thread is gone

    std::string stored;
    for (const char* name : {"lobby.db", "lobby.db-wal"})
    {
        stored += ReadFile(mFolder / name);
    }
    ASSERT_FALSE(stored.empty());
    EXPECT_NE(stored.find("$argon2id$"), std::string::npos);
    ASSERT_FALSE(mReports.empty());
    for (const char* password : {kPassword, kWrongPassword})
    {
        SCOPED_TRACE(password);
        EXPECT_EQ(stored.find(password), std::string::npos);
        for (const std::string& report : mReports)
        {
            EXPECT_EQ(report.find(password), std::string::npos) << report;
        }
    }
}

TEST_F(LobbyLoopbackTest, KeyedRequestsWithoutTheSessionAreDenied)
{
    ASSERT_EQ(Run(std::make_unique<LobbyStartUpState>(&mListener)), "OnLobbyStarted");
    ASSERT_EQ(Run(std::make_unique<ConnectState>(AuthenticationServer(), &mListener)), "OnConnected");
    EXPECT_EQ(Run(std::make_unique<AccountRegisterState>(String("Ada"), String(kPassword), &mListener)),
              "OnAccountRegisterFailed");
    EXPECT_EQ(Login("Ada", kPassword), "OnLoginFailed 0");
}

TEST_F(LobbyLoopbackTest, PolicyNewsChannelsAndChat)
{
    LogInToTheLobby("Ada");
    mListener.Take();
    mMachine.AddState(std::make_unique<GetPolicyState>(&mListener));
    mMachine.AddState(std::make_unique<GetNewsState>(false, &mListener));
    mMachine.AddState(std::make_unique<GetChannelListState>(0, 255, &mListener));
    RunUntil(7);
    std::vector<std::string> heard = mListener.Take();
    // The three requests' answers interleave as the server sends them; each one's own come in order.
    std::sort(heard.begin(), heard.end());
    EXPECT_EQ(heard,
              (std::vector<std::string>{"OnChannel 11 Main 0 0", "OnChannel 12 Clan 0 0", "OnChannelListDone",
                                        "OnNewsDone", "OnNewsItem 3 Patch 1.1 1", "OnNewsItem 9 Server maintenance 0",
                                        "OnPolicy Be kind. Play fair. No cheating."}));
    JoinChannel(11);

    // A second player in the same process, on a client of his own, joins the channel and chats.
    TalvexLobbyClient bob;
    TalvexSetLobbyLibrary(&bob);
    LogInToTheLobby("Bob");
    JoinChannel(11);
    mMachine.AddState(std::make_unique<SendChatMessageState>(String("hello all"), -1, 'a', &mListener));
    mMachine.AddState(std::make_unique<LobbyShutDownState>(&mListener));
    RunUntil(mListener.mLog.size() + 2);
    TalvexSetLobbyLibrary(&mClient);

    ClearLobbyChatQueues();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (LobbyChatQueues::GetInstance().Count('a') == 0 && std::chrono::steady_clock::now() < deadline)
    {
        mMachine.Update(true, false);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    mListener.Take();
    mMachine.AddState(std::make_unique<GetChatMessagesState>(10, 'a', &mListener));
    mMachine.Update(true, false);
    heard = mListener.Take();
    ASSERT_EQ(heard.size(), 2u);
    EXPECT_EQ(heard[0], "OnChatMessageCount a 1");
    EXPECT_NE(heard[1].find(" Bob: hello all"), std::string::npos) << heard[1];
}

TEST_F(LobbyLoopbackTest, TheUniverseListComesBeforeAnyLogin)
{
    ASSERT_EQ(Run(std::make_unique<LobbyStartUpState>(&mListener)), "OnLobbyStarted");
    ASSERT_EQ(Run(std::make_unique<ConnectState>(AuthenticationServer(), &mListener)), "OnConnected");
    mMachine.AddState(std::make_unique<GetUniverseListState>(1, 1, &mListener));
    RunUntil(6);
    EXPECT_EQ(mListener.Take(),
              (std::vector<std::string>{"OnLobbyStarted", "OnConnected", "OnUniverseNews Two universes",
                                        "OnUniverse Loop|first|one|1|2|3|4|marked",
                                        "OnUniverse Wide|second|two|5|6|7|8|plain", "OnUniverseListDone"}));
}

class BuddyLog : public BuddyListListener
{
public:
    std::vector<std::string> mLog;
    static std::string Id(const Counted<OnlinePlayerStats>& player) { return std::to_string(player->mPlayerId); }
    void OnBuddyRequestReceived(const Counted<OnlinePlayerStats>& p) override { mLog.push_back("Request " + Id(p)); }
    void OnBuddyAdded(const Counted<OnlinePlayerStats>& p) override { mLog.push_back("Added " + Id(p)); }
    void OnBuddyChanged(const Counted<OnlinePlayerStats>& p) override { mLog.push_back("Changed " + Id(p)); }
    void OnBuddyListRefreshed() override { mLog.push_back("Refreshed"); }
    void OnBuddyRemoved(const Counted<OnlinePlayerStats>& p) override { mLog.push_back("Removed " + Id(p)); }
    void OnBuddyRemoveFailed(const Counted<OnlinePlayerStats>& p) override { mLog.push_back("RemoveFailed " + Id(p)); }
    void OnBuddyOnline(const Counted<OnlinePlayerStats>& p) override { mLog.push_back("Online " + Id(p)); }
    void OnBuddyOffline(const Counted<OnlinePlayerStats>& p) override { mLog.push_back("Offline " + Id(p)); }
    void OnBuddyNotice(const Counted<OnlinePlayerStats>&, const String&) override { mLog.push_back("Notice"); }
    void OnGameInvitation(const Counted<OnlinePlayerStats>& p) override { mLog.push_back("Invitation " + Id(p)); }
    void OnBuddyChat(const Counted<OnlinePlayerStats>&, const String&) override { mLog.push_back("Chat"); }
};

int32_t LoggedInAccount(const std::vector<std::string>& log)
{
    for (auto it = log.rbegin(); it != log.rend(); ++it)
    {
        if (it->rfind("OnLoggedIn ", 0) == 0)
        {
            return std::atoi(it->c_str() + 11);
        }
    }
    return 0;
}

TEST_F(LobbyLoopbackTest, ABuddyRequestAnsweredShowsTheBuddyInTheNextRefresh)
{
    ScriptedLobbyClock clock;
    LogInToTheLobby("Ada");
    const int32_t ada = LoggedInAccount(mListener.mLog);
    const int32_t adaConnection = CurrentLobbyConnection;
    ASSERT_NE(ada, 0);

    // Bob, on a client of his own, asks Ada to be his buddy.
    TalvexLobbyClient bob;
    TalvexSetLobbyLibrary(&bob);
    LogInToTheLobby("Bob");
    const int32_t bobId = LoggedInAccount(mListener.mLog);
    Counted<OnlinePlayerStats> adaPlayer = NewLobbyPlayer();
    adaPlayer->mPlayerId = ada;
    mMachine.AddState(std::make_unique<AddBuddyState>(adaPlayer));
    const auto sent = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (mMachine.GetStateCount() > 0 && std::chrono::steady_clock::now() < sent)
    {
        mMachine.Update(true, false);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_EQ(mMachine.GetStateCount(), 0);
    TalvexSetLobbyLibrary(&mClient);
    CurrentLobbyConnection = adaConnection;

    // Ada's buddy list hears the request, she accepts it, and the next refresh lists Bob.
    BuddyLog heard;
    BuddyListManager buddies(mMachine);
    buddies.SetListener(&heard);
    // The game clock follows the frames, a millisecond each.
    auto runUntil = [&](const std::string& line)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (std::find(heard.mLog.begin(), heard.mLog.end(), line) == heard.mLog.end() &&
               std::chrono::steady_clock::now() < deadline)
        {
            clock.mNow += 0.001f;
            buddies.Update(false);
            mMachine.Update(true, false);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return std::find(heard.mLog.begin(), heard.mLog.end(), line) != heard.mLog.end();
    };
    ASSERT_TRUE(runUntil("Request " + std::to_string(bobId)));
    ASSERT_TRUE(runUntil("Refreshed")) << "the first refresh, before Bob is a buddy";
    EXPECT_EQ(buddies.GetBuddyCount(), 0);
    Counted<OnlinePlayerStats> bobPlayer = NewLobbyPlayer();
    bobPlayer->mPlayerId = bobId;
    heard.mLog.clear();
    // The answer goes out at the next frame, and a refresh follows it at once.
    buddies.AnswerBuddyRequest(bobPlayer, true);
    ASSERT_TRUE(runUntil("Refreshed"));
    EXPECT_NE(std::find(heard.mLog.begin(), heard.mLog.end(), "Added " + std::to_string(bobId)), heard.mLog.end());
    EXPECT_EQ(buddies.GetBuddyCount(), 1);
    buddies.SetListener(nullptr);
}

} // namespace

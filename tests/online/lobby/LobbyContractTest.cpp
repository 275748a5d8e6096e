// One contract for the lobby client, run against its recording fake and against the real client over talvexd: the
// same request states, the same records out, the same outcomes heard. Each step names what the server answers the
// request; the fake is told that answer, the real server has to give it. A step that passes against the fake and
// fails against the server shows the fake has drifted from what the server does, and the other way round.

#include "online/lobby/AccountStates.h"
#include "online/lobby/ChatStates.h"
#include "online/lobby/ConnectionStates.h"
#include "online/lobby/GameStates.h"

#include "core/object/ClassRegistry.h"
#include "host/talvex/TalvexLobbyClient.h"
#include "tests/online/lobby/LobbyTestSupport.h"
#include "tests/online/session/QuietNetworkSystem.h"
#include "tests/support/RecordingTalvexLobby.h"
#include "tests/support/TalvexServerRig.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <thread>

namespace
{
const char* const kPassword = "contract-pass-1";
constexpr int32_t kChannel = 11;

enum class Lobby
{
    Fake,
    Server,
};

// What the server answers a step's request: a connection, or a record of a size with its status word; the fake is
// handed it, the server is expected to give the same.
struct ServerAnswer
{
    enum Kind
    {
        None,
        Connection,
        Record,
    } mKind = None;
    int32_t mValue = 0; // the connection, or the record's status
    int32_t mType = 0;
    size_t mSize = 28;
    std::function<void(std::vector<uint8_t>&)> mFill;
};

ServerAnswer Connects(int32_t connection)
{
    ServerAnswer answer;
    answer.mKind = ServerAnswer::Connection;
    answer.mValue = connection;
    return answer;
}
ServerAnswer Answers(int32_t type, int32_t status, size_t size = 28,
                     std::function<void(std::vector<uint8_t>&)> fill = nullptr)
{
    ServerAnswer answer;
    answer.mKind = ServerAnswer::Record;
    answer.mValue = status;
    answer.mType = type;
    answer.mSize = size;
    answer.mFill = std::move(fill);
    return answer;
}

// A server block at the offset, as login and channel answers carry it: the host and a ticket.
void PutServerBlock(std::vector<uint8_t>& answer, size_t offset)
{
    std::strcpy(reinterpret_cast<char*>(answer.data() + offset + 8), "127.0.0.1");
    std::strcpy(reinterpret_cast<char*>(answer.data() + offset + 120), "TICKET");
}

// A login answer's account word and lobby server block, as the server writes them.
void LoginAnswer(std::vector<uint8_t>& answer)
{
    const int32_t account = 1;
    std::memcpy(answer.data() + 28, &account, sizeof account);
    PutServerBlock(answer, 40);
}

class LobbyContractTest : public ::testing::TestWithParam<Lobby>
{
protected:
    void SetUp() override
    {
        NetworkStateMachine::Init();
        if (GetParam() == Lobby::Fake)
        {
            mFake = std::make_unique<RecordingTalvexLobby>();
            mFake->mSessionKey = "KEYKEYKEYKEYKEY1";
        }
        else
        {
            TalvexLobbyContent content;
            content.mChannels = {{kChannel, "Main"}};
            mRig = std::make_unique<TalvexServerRig>(std::set<uint32_t>{7}, nullptr, ":memory:", content);
            ASSERT_TRUE(mRig->Started());
            mClient = std::make_unique<TalvexLobbyClient>();
            mPrevious = TalvexSetLobbyLibrary(mClient.get());
        }
        const TalvexLobbyInitParams params{&OnLobbyChatMessage, {}};
        int32_t result = -1;
        ASSERT_EQ(TalvexInitialize(&params, &result), 0);
        EXPECT_EQ(result, 0);
    }
    void TearDown() override
    {
        mMachine.Shutdown();
        mListener.mLobbyServer = nullptr;
        mListener.mChannelServer = nullptr;
        if (mClient)
        {
            mClient->Close();
            TalvexSetLobbyLibrary(mPrevious);
        }
        mFake.reset();
        mClient.reset();
        mRig.reset();
        CurrentLobbyConnection = -1;
    }

    Counted<TalvexServerSettings> AuthenticationServer()
    {
        SendCreateCallback callback(nullptr);
        Counted<TalvexServerSettings> settings(static_cast<TalvexServerSettings*>(
            ClassRegistry::CreateObject(&TalvexServerSettings::StaticClassDescriptor, callback)));
        settings->SetHostName(String("127.0.0.1"));
        settings->SetPort(mRig ? mRig->Port() : 3658);
        return settings;
    }

    // Queues the request, lets it send, hands the fake the server's answer, and runs frames until the listener has
    // heard one more call (at most 5 s); that call.
    std::string Step(std::unique_ptr<NetworkState> state, const ServerAnswer& answer)
    {
        const size_t before = mListener.mLog.size();
        mMachine.AddState(std::move(state));
        mMachine.Update(true, false);
        if (mFake && answer.mKind == ServerAnswer::Connection)
        {
            mFake->QueueConnect(answer.mValue);
            // Its answers come on the connection made, as the server's do.
            mFake->mConnection = answer.mValue >= 0 ? answer.mValue : mFake->mConnection;
        }
        else if (mFake && answer.mKind == ServerAnswer::Record)
        {
            mFake->QueueAnswer(answer.mType, answer.mSize, answer.mValue, answer.mFill);
        }
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (mListener.mLog.size() == before && std::chrono::steady_clock::now() < deadline)
        {
            mMachine.Update(true, false);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            if (mFake)
            {
                mFake->TakeCalls();
            }
        }
        return mListener.mLog.size() > before ? mListener.mLog.back() : "nothing";
    }

    std::string Login(const char* name, const char* password, const ServerAnswer& answer)
    {
        return Step(std::make_unique<AccountLoginState>(String(name), String(password), &mListener), answer);
    }

    std::unique_ptr<RecordingTalvexLobby> mFake;
    std::unique_ptr<TalvexServerRig> mRig;
    std::unique_ptr<TalvexLobbyClient> mClient;
    TalvexLobbyLibrary* mPrevious = nullptr;
    QuietNetworkSystem mSystem;
    LoggingLobbyListener mListener;
    NetworkStateMachine mMachine;
};

constexpr int32_t kLogin = AccountLoginState::kRequestType;
constexpr size_t kLoginBytes = AccountLoginState::kAnswerBytes;

TEST_P(LobbyContractTest, TheLoginRoadToTheLobbyServerAndAChannel)
{
    EXPECT_EQ(Step(std::make_unique<ConnectState>(AuthenticationServer(), &mListener), Connects(1)), "OnConnected");
    EXPECT_EQ(Step(std::make_unique<CreateSessionState>(&mListener), Answers(CreateSessionState::kRequestType, 0, 48)),
              "OnSessionCreated");
    EXPECT_EQ(
        Step(std::make_unique<SetLocalizationState>(1, 1, &mListener), Answers(SetLocalizationState::kRequestType, 0)),
        "OnLocalizationSet");
    EXPECT_EQ(Step(std::make_unique<AccountRegisterState>(String("Ada"), String(kPassword), &mListener),
                   Answers(AccountRegisterState::kRequestType, 0)),
              "OnAccountRegistered");
    const struct
    {
        const char* mName;
        const char* mPassword;
        int32_t mStatus;
        const char* mHeard;
    } failures[] = {
        {"Ada", "wrong-password", -978, "OnLoginFailed 2"},
        {"Bob", kPassword, -998, "OnLoginFailed 1"},
    };
    for (const auto& failure : failures)
    {
        SCOPED_TRACE(failure.mHeard);
        EXPECT_EQ(Login(failure.mName, failure.mPassword, Answers(kLogin, failure.mStatus, kLoginBytes)),
                  failure.mHeard);
    }
    EXPECT_EQ(Login("Ada", kPassword, Answers(kLogin, 0, kLoginBytes, LoginAnswer)), "OnLoggedIn 1");
    EXPECT_EQ(Login("Ada", kPassword, Answers(kLogin, -997, kLoginBytes)), "OnLoginFailed 5")
        << "a second login of the account";
    Counted<TalvexServerSettings> lobbyServer = mListener.mLobbyServer;
    ASSERT_TRUE(lobbyServer);
    EXPECT_STREQ(lobbyServer->GetHostName().GetText(), "127.0.0.1");

    EXPECT_EQ(Step(std::make_unique<DisconnectState>(&mListener), ServerAnswer{}), "OnDisconnected");
    EXPECT_EQ(Step(std::make_unique<ConnectState>(lobbyServer, &mListener), Connects(2)), "OnConnected");
    EXPECT_EQ(Step(std::make_unique<LobbyOptionsState>(&mListener), Answers(LobbyOptionsState::kRequestType, 0)),
              "OnLobbyOptionsSet");
    // In the lobby: a channel, a line of chat there, and a game list with no game in it.
    EXPECT_EQ(Step(std::make_unique<JoinChannelState>(kChannel, String(""), &mListener),
                   Answers(JoinChannelState::kRequestType, 0, 184,
                           [](std::vector<uint8_t>& answer) { PutServerBlock(answer, 28); })),
              "OnChannelJoined");
    Counted<TalvexServerSettings> channelServer = mListener.mChannelServer;
    mListener.mChannelServer = nullptr;
    ASSERT_TRUE(channelServer);
    EXPECT_EQ(
        Step(std::make_unique<GetGameListState>(0, 20, &mListener), Answers(GetGameListState::kRequestType, 1, 400)),
        "OnGameListDone");
    EXPECT_EQ(Step(std::make_unique<DisconnectState>(&mListener), ServerAnswer{}), "OnDisconnected");
    EXPECT_EQ(Step(std::make_unique<ConnectState>(channelServer, &mListener), Connects(3)), "OnConnected");
    EXPECT_EQ(Step(std::make_unique<SendChatMessageState>(String("hello"), -1, 'a', &mListener), ServerAnswer{}),
              "OnChatMessageSent");

    EXPECT_EQ(Step(std::make_unique<DisconnectState>(&mListener), ServerAnswer{}), "OnDisconnected");
    EXPECT_EQ(Step(std::make_unique<ConnectState>(lobbyServer, &mListener), Connects(-1)), "OnConnectFailed")
        << "a lobby ticket is good once";
}

TEST_P(LobbyContractTest, KeyedRequestsWithoutASessionAreDenied)
{
    ASSERT_EQ(Step(std::make_unique<ConnectState>(AuthenticationServer(), &mListener), Connects(1)), "OnConnected");
    if (mFake)
    {
        mFake->mSessionKey.clear();
    }
    EXPECT_EQ(Step(std::make_unique<AccountRegisterState>(String("Ada"), String(kPassword), &mListener),
                   Answers(AccountRegisterState::kRequestType, -1000)),
              "OnAccountRegisterFailed");
    EXPECT_EQ(Login("Ada", kPassword, Answers(kLogin, -1000, kLoginBytes)), "OnLoginFailed 0");
}

INSTANTIATE_TEST_SUITE_P(FakeAndServer, LobbyContractTest, ::testing::Values(Lobby::Fake, Lobby::Server),
                         [](const ::testing::TestParamInfo<Lobby>& info)
                         { return info.param == Lobby::Fake ? "RecordingFake" : "Talvexd"; });
} // namespace

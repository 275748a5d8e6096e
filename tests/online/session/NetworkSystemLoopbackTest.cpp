/*
 * Puts two members into one world on a local server: NetworkSystem through the client library, and
 * a raw client that encodes its own wire messages. The overrides of LoggingNetworkSystem turn
 * events into text lines, and UpdateUntil keeps updating until enough lines have come. Since the
 * answers travel over sockets, each wait polls with a limit instead of expecting a result at once.
 */
#include "online/session/NetworkSystem.h"

#include "host/talvex/TalvexSession.h"
#include "tests/support/TalvexLoopbackClient.h"
#include "tests/support/TalvexServerRig.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace
{
class LoggingNetworkSystem : public NetworkSystem
{
public:
    // Registers nothing but reports success, so that the start can go on.
    bool RegisterReplicatedClasses() override { return true; }
    // Dropped, because UpdateUntil counts lines and stray texts would upset the count.
    void OnComponentText(const char*, bool) override {}
    void OnMessage(int32_t sender, MessageStream& stream) override
    {
        mLog.push_back("message from " + std::to_string(sender) + ": " + std::to_string(stream.GetCount()) + " bytes");
    }
    void OnClientJoinedWorld(int32_t clientId) override { mLog.push_back("joined " + std::to_string(clientId)); }
    void OnClientLeftWorld(int32_t clientId) override { mLog.push_back("left " + std::to_string(clientId)); }
    void SetHost(int32_t oldHost, int32_t newHost) override
    {
        // The override replaces the base version, so the base has to be called for the host to be
        // recorded at all.
        NetworkSystem::SetHost(oldHost, newHost);
        mLog.push_back("host " + std::to_string(newHost));
    }

    std::vector<std::string> mLog;
};

// The count covers the whole log, which is not emptied between calls: waiting for 2 means one line
// more than after waiting for 1. Gives false after three seconds.
bool UpdateUntil(LoggingNetworkSystem& system, size_t lines)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    while (system.mLog.size() < lines && std::chrono::steady_clock::now() < end)
    {
        system.Update(0.0f);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return system.mLog.size() >= lines;
}
} // namespace

// The network system over the real client library and talvexd on loopback, a raw client as the world's other member.
TEST(NetworkSystemLoopback, JoinsAWorldHostsItAndHearsTheOtherMember)
{
    TalvexServerRig server({1});
    ASSERT_TRUE(server.Started());
    LoggingNetworkSystem system;
    ASSERT_TRUE(system.StartSessionComponent());
    system.mGameSettings->SetWorldServer(String("127.0.0.1"), server.Port(), 1);
    system.mGameSettings->SetMaxPlayers(8);
    system.mUpdateFrequency = 20.0f;
    ASSERT_EQ(system.Connect(nullptr, nullptr), 0);
    int32_t state = kTalvexConnectionConnecting;
    // At least a millisecond per round, so the connection has three seconds or more before the
    // test gives up.
    for (int i = 0; i < 3000 && state == kTalvexConnectionConnecting; ++i)
    {
        ASSERT_EQ(system.PollConnect(&state), 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_EQ(state, kTalvexConnectionConnected);
    ASSERT_TRUE(system.JoinWorld("Test"));
    // The first member of the world gets id 0 and hosts it, so the system has to join before the
    // raw client, which then gets id 1.
    EXPECT_EQ(system.mLocalClientId, 0);
    EXPECT_TRUE(system.mIsHost);

    TalvexLoopbackClient other(server.Port());
    ASSERT_TRUE(other.Hello());
    WireJoinWorld join;
    join.mWorldId = 1;
    WireJoinAnswer answer;
    ASSERT_TRUE(other.JoinWorld(join, answer));
    ASSERT_EQ(answer.mClientId, 1u);
    // Waiting for the join before sending fixes the order of the two log lines.
    ASSERT_TRUE(UpdateUntil(system, 1));
    std::vector<uint8_t> payload;
    // The bytes are a length word of 12, which counts the whole message, the code 17 and four
    // payload bytes, each word lowest byte first. The handler id has to be the network system's
    // own for the message to reach OnMessage.
    EncodeSendMessage(payload, WireSendMessage{kTalvexToAll,
                                               static_cast<uint16_t>(NetworkSystem::GetMessageHandlerId()),
                                               64,
                                               {12, 0, 0, 0, 17, 0, 0, 0, 1, 2, 3, 4}});
    ASSERT_TRUE(other.Send(TalvexKindSendMessage, payload));
    ASSERT_TRUE(UpdateUntil(system, 2));
    // Counts the other members only: the world has two, the list one.
    EXPECT_EQ(system.mClients.GetCount(), 1);
    EXPECT_EQ(system.mLog, (std::vector<std::string>{"joined 1", "message from 1: 12 bytes"}));
    EXPECT_TRUE(system.Leave());
    // Leave ends the world and the connection; the component belongs to the process and is closed
    // separately.
    TalvexSessionClose();
}

/*
 * Checks the server over real loopback sockets: its start, its refusal of a bad address, and what
 * two clients in one world see of each other. Most tests start a server through the rig, connect
 * clients to its port and send Hello before anything else. Both world tests join with the same
 * Join record, so their clients meet in world 7.
 */
#include "talvexd/core/TalvexServer.h"

#include "tests/support/TalvexLoopbackClient.h"
#include "tests/support/TalvexServerRig.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
WireJoinWorld Join()
{
    WireJoinWorld join;
    join.mWorldId = 7;
    std::strcpy(join.mName, "Test");
    join.mClientLimit = 8;
    return join;
}
} // namespace

TEST(TalvexServer, ListensOnAFreeLoopbackPortByDefault)
{
    TalvexServerRig server;
    ASSERT_TRUE(server.Started());
    EXPECT_NE(server.Port(), 0);
    TalvexLoopbackClient client(server.Port());
    ASSERT_TRUE(client.Connected());
    EXPECT_TRUE(client.Hello());
}

TEST(TalvexServer, AnAddressThatIsNoIpv4AddressIsRefused)
{
    TalvexServerOptions options;
    // An address with a port attached is refused as a whole. Start returns false, and the reason
    // is then found in Error.
    options.mAddress = "localhost:1";
    TalvexServer server(options);
    EXPECT_FALSE(server.Start());
    EXPECT_EQ(server.Error(), "\"localhost:1\" is no IPv4 address");
}

TEST(TalvexServer, TwoClientsMeetInAWorldAndExchangeMessages)
{
    TalvexServerRig server;
    ASSERT_TRUE(server.Started());
    TalvexLoopbackClient a(server.Port()), b(server.Port());
    ASSERT_TRUE(a.Hello());
    ASSERT_TRUE(b.Hello());
    WireJoinAnswer answerA, answerB;
    ASSERT_TRUE(a.JoinWorld(Join(), answerA));
    ASSERT_TRUE(b.JoinWorld(Join(), answerB));
    // Client ids follow the order of joining, from 0, and the first to join is the host.
    EXPECT_EQ(answerA.mClientId, 0u);
    EXPECT_EQ(answerB.mClientId, 1u);
    EXPECT_EQ(answerB.mHostId, 0u);

    std::vector<uint8_t> payload;
    EncodeSendMessage(payload, WireSendMessage{kTalvexToAll, 1, 64, {8, 0, 0, 0, 5, 0, 0, 0}});
    ASSERT_TRUE(a.Send(TalvexKindSendMessage, payload));
    TalvexFrame frame;
    ASSERT_TRUE(b.ReceiveKind(TalvexKindMessage, frame));
    WireMessage message;
    ASSERT_EQ(DecodeMessage(frame.mPayload.data(), frame.mPayload.size(), message), nullptr);
    // The server names the sender: a never wrote its own id into the message.
    EXPECT_EQ(message.mSender, 0u);
    EXPECT_EQ(message.mBytes, (std::vector<uint8_t>{8, 0, 0, 0, 5, 0, 0, 0}));
}

TEST(TalvexServer, ASpooferSendingAnOverlongFrameIsDroppedAndItsDepartureTold)
{
    TalvexServerRig server;
    ASSERT_TRUE(server.Started());
    TalvexLoopbackClient a(server.Port()), spoofer(server.Port());
    ASSERT_TRUE(a.Hello());
    ASSERT_TRUE(spoofer.Hello());
    WireJoinAnswer answer;
    ASSERT_TRUE(a.JoinWorld(Join(), answer));
    ASSERT_TRUE(spoofer.JoinWorld(Join(), answer));
    TalvexFrame frame;
    // Takes the notice of the second join out of the way, so that the next frame for a can only be
    // about the departure.
    ASSERT_TRUE(a.ReceiveKind(TalvexKindMemberJoined, frame));

    // These eight bytes are all that is sent. The server has to drop the connection on them alone,
    // without waiting for a payload.
    ASSERT_TRUE(spoofer.SendRaw({0x00, 0x00, 0x10, 0x00, 4, 0, 0, 0}));
    EXPECT_FALSE(spoofer.Receive(frame));
    EXPECT_TRUE(spoofer.Closed());
    // The other client stays connected and learns of the drop as an ordinary departure.
    ASSERT_TRUE(a.Receive(frame));
    EXPECT_EQ(frame.mKind, TalvexKindMemberLeft);
    WireClientId left;
    ASSERT_EQ(DecodeClientId(frame.mPayload.data(), frame.mPayload.size(), left), nullptr);
    EXPECT_EQ(left.mClientId, 1u);
}

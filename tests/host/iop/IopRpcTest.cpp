/*
 * Checks calls from the main program to a server on an I/O processor thread, a call from one such
 * thread to that server, and command packets sent the other way. The fixture spawns a thread that
 * registers the dispatch function and enters the kernel's loop; the client then binds and calls.
 * Spawned threads advance at delivery points, which a test gives with Poll() or which a bind or
 * blocking call gives by itself. Results return through globals, so a test must start from known
 * values in them.
 */
#include "tests/support/IopTestSupport.h"

#include "base/system/ConsoleSystem.h"
#include "base/system/Heap.h"
#include "base/system/IopModule.h"
#include "host/iop/IopRpc.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace
{
const IopKernel* K()
{
    return IopGetKernel();
}

constexpr uint32_t kServer = 0x12340001;
constexpr int kReverse = 1;
constexpr int kVersion = 2;
constexpr int kWho = 3;

uint8_t gReceive[64];
uint32_t gReply[16];
uint32_t gAnsweredVersion = 0;

void* Serve(int function, void* buffer, int size)
{
    // Zeros after the bytes a case writes show that nothing is left of an earlier reply.
    std::memset(gReply, 0, sizeof(gReply));
    auto* bytes = static_cast<uint8_t*>(buffer);
    switch (function)
    {
        case kReverse:
            for (int i = 0; i < size; ++i)
            {
                // The largest request the server accepts is 64 bytes, and the 16 words of gReply
                // hold just as many. With 1 2 3 4, i = 0 takes bytes[3], and the reply is 4 3 2 1.
                reinterpret_cast<uint8_t*>(gReply)[i] = bytes[size - 1 - i];
            }
            break;
        case kVersion:
            gReply[0] = gAnsweredVersion;
            break;
        case kWho:
            gReply[0] = uint32_t(K()->GetThreadId());
            gReply[1] = uint32_t(size);
            break;
        default:
            return nullptr;
    }
    return gReply;
}

void ServerThread(void*)
{
    int queue = K()->RpcCreateQueue();
    // Registration happens only when this thread first gets the processor; until then a bind finds
    // no server.
    K()->RpcRegisterServer(queue, kServer, Serve, gReceive, sizeof(gReceive));
    K()->RpcLoop(queue);
}

int gEnds = 0;
void* gEndParameter = nullptr;

void OnEnd(void* parameter)
{
    ++gEnds;
    gEndParameter = parameter;
}

class IopRpcTest : public IopTest
{
protected:
    void SetUp() override
    {
        IopTest::SetUp();
        gEnds = 0;
        gEndParameter = nullptr;
        gAnsweredVersion = 0x05052004;
    }

    // Starts the server and binds the client to it.
    void Serve()
    {
        // Inside the class this method hides the dispatch function of the same name, which
        // ServerThread still registers. A failed ASSERT leaves only this helper, not the test that
        // called it.
        mServerThread = Spawn(ServerThread, 40, nullptr, "server");
        ASSERT_EQ(IopRpcBind(mClient, kServer), 0);
        ASSERT_TRUE(mClient.mBound);
    }

    IopRpcClient mClient;
    int mServerThread = 0;
};
} // namespace

TEST_F(IopRpcTest, ABindFindsTheServerOnceItsThreadHasRegisteredIt)
{
    // Nothing serves yet: the client stays unbound, and a call is refused.
    ASSERT_EQ(IopRpcBind(mClient, kServer), 0);
    // A bind that finds no server still returns 0, so only mBound tells whether the client can
    // call.
    EXPECT_FALSE(mClient.mBound);
    EXPECT_LT(IopRpcCall(mClient, kReverse, 0, nullptr, 0, nullptr, 0), 0);
    Spawn(ServerThread, 40);
    // The bind itself gives the I/O processor the delivery point in which the server registers.
    ASSERT_EQ(IopRpcBind(mClient, kServer), 0);
    EXPECT_TRUE(mClient.mBound);
}

TEST_F(IopRpcTest, ABlockingCallCarriesTheSendBufferThereAndTheReplyBack)
{
    Serve();
    const char send[] = "abcdefgh";
    // Only 8 bytes of reply are asked for; the ninth stays zero and ends the string.
    char receive[9] = {};
    ASSERT_EQ(IopRpcCall(mClient, kReverse, 0, send, 8, receive, 8, OnEnd, this), 0);
    EXPECT_EQ(std::string(receive), "hgfedcba");
    EXPECT_FALSE(IopRpcIsBusy(mClient));
    EXPECT_EQ(gEnds, 1);
    EXPECT_EQ(gEndParameter, this);
    // The server ran on its own thread and saw the size sent.
    uint32_t who[2] = {};
    ASSERT_EQ(IopRpcCall(mClient, kWho, 0, send, 5, who, sizeof(who)), 0);
    EXPECT_EQ(int(who[0]), mServerThread);
    EXPECT_EQ(who[1], 5u);
}

TEST_F(IopRpcTest, ACallWithoutWaitingCompletesAtALaterDeliveryPoint)
{
    Serve();
    uint8_t send[4] = {1, 2, 3, 4};
    uint8_t receive[4] = {};
    ASSERT_EQ(IopRpcCall(mClient, kReverse, kIopRpcNoWait, send, 4, receive, 4, OnEnd, nullptr), 0);
    // The send buffer was copied: changing it now changes nothing.
    send[0] = 9;
    EXPECT_TRUE(IopRpcIsBusy(mClient));
    EXPECT_EQ(gEnds, 0);
    // A client carries one call at a time. The refused second call must leave the first one
    // intact, which the checks after Poll() show.
    EXPECT_EQ(IopRpcCall(mClient, kReverse, 0, send, 4, receive, 4), IOP_ERROR_BUSY);
    Poll();
    EXPECT_FALSE(IopRpcIsBusy(mClient));
    EXPECT_EQ(gEnds, 1);
    EXPECT_EQ(receive[0], 4);
    // The last byte of the reply is the first byte sent. Had the server seen the later change,
    // this would be 9.
    EXPECT_EQ(receive[3], 1);
}

TEST_F(IopRpcTest, ASendLargerThanTheServersBufferIsRefused)
{
    Serve();
    uint8_t send[65] = {};
    EXPECT_EQ(IopRpcCall(mClient, kReverse, 0, send, sizeof(send), nullptr, 0), IOP_ERROR_ILLEGAL_ARGUMENT);
    EXPECT_FALSE(IopRpcIsBusy(mClient));
    EXPECT_NE(Console().find("65 bytes sent to a buffer of 64"), std::string::npos) << Console();
    EXPECT_EQ(IopRpcCall(mClient, kReverse, 0, send, 64, nullptr, 0), 0);
}

TEST_F(IopRpcTest, ARemovedServerEndsTheCallsWaitingForIt)
{
    Serve();
    // No delivery point follows before the removal, so the server has not answered yet when it
    // goes.
    ASSERT_EQ(IopRpcCall(mClient, kReverse, kIopRpcNoWait, "ab", 2, nullptr, 0, OnEnd, nullptr), 0);
    EXPECT_EQ(K()->RpcRemoveServer(kServer), 0);
    Poll();
    EXPECT_FALSE(IopRpcIsBusy(mClient));
    EXPECT_EQ(gEnds, 1);
    // The client was bound before the removal, yet a new call comes back with an error instead of
    // waiting for ever.
    EXPECT_EQ(IopRpcCall(mClient, kReverse, 0, "ab", 2, nullptr, 0), IOP_ERROR_NOT_FOUND);
}

namespace
{
uint32_t gIopReply[16];
// Starts at 1, so the 0 the test expects can only come from the call.
int gIopCallResult = 1;

void IopClient(void*)
{
    int binding = K()->RpcBind(kServer);
    const char send[] = "xyz";
    gIopCallResult = K()->RpcCall(binding, kReverse, IOP_RPC_WAIT, send, 3, gIopReply, 3);
    K()->RpcUnbind(binding);
}
} // namespace

TEST_F(IopRpcTest, AModuleCanCallAnotherModulesServer)
{
    Serve();
    std::memset(gIopReply, 0, sizeof(gIopReply));
    // At 30 the client runs ahead of the server's 40, so it must wait inside its call for the
    // server to get the processor.
    Spawn(IopClient, 30);
    Poll();
    EXPECT_EQ(gIopCallResult, 0);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(gIopReply)), "zyx");
    EXPECT_EQ(K()->RpcBind(0xDEAD), IOP_ERROR_NOT_FOUND);
}

namespace
{
// A death test matches its pattern against the child's standard error, so the message goes there,
// caption first.
int ShowOnStderr(const char* text, const char* caption, int, int, int)
{
    std::fprintf(stderr, "(%s) %s\n", caption, text);
    return 0;
}

uint32_t AskVersion(IopRpcClient& client)
{
    uint32_t reply[4] = {};
    EXPECT_EQ(IopRpcCall(client, kVersion, 0, nullptr, 0, reply, sizeof(reply)), 0);
    return reply[0];
}
} // namespace

TEST_F(IopRpcTest, AWrongVersionEndsTheProgramWithTheVersionMessage)
{
    // This style starts the test program afresh and runs the test again up to EXPECT_EXIT, so the
    // steps before it happen in the child too.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    Serve();
    CreateSystem();
    gSystem->mMessageFunction = ShowOnStderr;
    // The right version passes.
    IopModule::CheckVersion("Quillet.irx", 0x05052004, AskVersion(mClient));
    gAnsweredVersion = 0x12345678;
    EXPECT_EXIT(
        IopModule::CheckVersion("Quillet.irx", 0x05052004, AskVersion(mClient)), testing::ExitedWithCode(1),
        "\\(FatalError\\) Error loading 'Quillet\\.irx': Wrong version!!! \\(expected:5052004, got 12345678\\)");
    DestroySystem();
}

namespace
{
std::string gPacket;
uint32_t gPacketSize = 0;
void* gPacketData = nullptr;

void OnCommand(const void* packet, uint32_t size, void* data)
{
    gPacket.assign(static_cast<const char*>(packet), size);
    gPacketSize = size;
    gPacketData = data;
}

uint32_t gSent = 0;
uint32_t gTarget = 0;

void SendCommand(void*)
{
    // The first four words are room for the header; the payload starts at word 4.
    uint32_t packet[8] = {0, 0, 0, 0, 0xAAAA0001, 0xBBBB0002, 0xCCCC0003, 0xDDDD0004};
    const char extra[] = "extra!";
    gSent = K()->SifSendCmd(3, packet, sizeof(packet), extra, gTarget, 6);
}
} // namespace

TEST_F(IopRpcTest, CommandsReachTheirHandlerAtTheDeliveryPointAfterTheirData)
{
    gPacket.clear();
    auto* target = static_cast<char*>(Heap::Allocate(16));
    std::memset(target, 0, 16);
    gTarget = GuestAddr(target);
    int data = 0;
    ASSERT_TRUE(IopSetCommandHandler(3, OnCommand, &data));
    EXPECT_FALSE(IopSetCommandHandler(kIopCommandCount, OnCommand, nullptr));
    Spawn(SendCommand, 20);
    Poll();
    EXPECT_NE(gSent, 0u);
    EXPECT_EQ(std::string(target), "extra!");
    // Eight words of 4 bytes. The first header word joins this size with that of the extra data:
    // 32 + 6 * 256 = 1568, or 0x620.
    ASSERT_EQ(gPacketSize, 32u);
    uint32_t words[8];
    std::memcpy(words, gPacket.data(), sizeof(words));
    // The header: sizes, the data's destination, the command; then the payload as sent.
    EXPECT_EQ(words[0], 32u | (6u << 8));
    EXPECT_EQ(words[1], gTarget);
    EXPECT_EQ(words[2], 3u);
    EXPECT_EQ(words[4], 0xAAAA0001u);
    EXPECT_EQ(words[7], 0xDDDD0004u);
    EXPECT_EQ(gPacketData, &data);

    // Without a handler the command is dropped with a report; a destination outside main memory refuses the send.
    IopResetClients();
    gPacketSize = 0;
    Spawn(SendCommand, 20);
    Poll();
    EXPECT_EQ(gPacketSize, 0u);
    EXPECT_NE(Console().find("SIF command 0x3 dropped"), std::string::npos) << Console();
    gTarget = 0x0FFFFFF0;
    Spawn(SendCommand, 20);
    Poll();
    EXPECT_EQ(gSent, 0u);
    // Freed only now, because the second send still named this block as its destination.
    Heap::Free(target);
}

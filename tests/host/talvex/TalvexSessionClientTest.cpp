#include "host/talvex/TalvexSessionClient.h"

#include "host/talvex/wire/TalvexMessages.h"

#include "tests/support/TalvexServerRig.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

using Lines = std::vector<std::string>;

namespace
{
// One console's session component with every callback written into its log.
struct Console
{
    TalvexSessionClient mClient;
    Lines mLog;
    int32_t mConnection = -1;
    int32_t mHandler = 0;
    TalvexVoiceSettings mVoice{};

    Console()
    {
        TalvexSessionInitParams init{};
        EXPECT_EQ(mClient.Initialize(&init), kTalvexOk);
        EXPECT_EQ(mClient.SetMessageHandler(&Console::OnMessage, this, &mHandler), kTalvexOk);
    }

    static void OnJoined(int32_t, int32_t client, void* user)
    {
        static_cast<Console*>(user)->mLog.push_back("client joined " + std::to_string(client));
    }
    static void OnLeft(int32_t, int32_t client, void* user)
    {
        static_cast<Console*>(user)->mLog.push_back("client left " + std::to_string(client));
    }
    static void OnWorld(const TalvexMembershipRecord* record, void* user)
    {
        static_cast<Console*>(user)->mLog.push_back(std::string(record->mEvent == 0 ? "world joined " : "world left ") +
                                                    std::to_string(record->mClientId));
    }
    static void OnHost(int32_t host, void* user)
    {
        static_cast<Console*>(user)->mLog.push_back("host " + std::to_string(host));
    }
    static int32_t OnMessage(int32_t sender, const uint8_t*, int32_t size, void* user)
    {
        static_cast<Console*>(user)->mLog.push_back("message from " + std::to_string(sender) + ": " +
                                                    std::to_string(size) + " bytes");
        return size;
    }

    int32_t Connect(uint16_t port, int32_t worldId = 7)
    {
        TalvexSessionConnectParams params{};
        params.mServer.mAddressKind = 3;
        std::strcpy(params.mServer.mHost, "127.0.0.1");
        params.mServer.mPort = port;
        params.mServer.mWorldId = worldId;
        params.mClientLimit = 8;
        params.mClientJoined = &Console::OnJoined;
        params.mClientLeft = &Console::OnLeft;
        params.mUser = this;
        params.mVoice = mVoice;
        return mClient.Connect(&params, &mConnection);
    }

    int32_t Join()
    {
        TalvexSessionJoinParams join{};
        join.mConnection = mConnection;
        std::strcpy(join.mWorldName, "Test");
        join.mObjectLimit = 64;
        join.mMode = 2;
        join.mWorldCallback = &Console::OnWorld;
        join.mHostCallback = &Console::OnHost;
        join.mUser = this;
        return mClient.JoinWorld(&join);
    }

    int32_t State()
    {
        int32_t state = -1;
        mClient.GetConnectionState(mConnection, &state);
        return state;
    }

    int32_t LocalId()
    {
        int32_t id = -1;
        mClient.GetLocalClientId(mConnection, &id);
        return id;
    }

    int32_t HostId()
    {
        int32_t id = -1;
        mClient.GetHostClientId(mConnection, &id);
        return id;
    }

    Lines TakeLog() { return std::exchange(mLog, {}); }
};

// A loopback listener that accepts and answers nothing by itself; its socket (the port in the argument), -1 on failure.
int SilentListener(uint16_t& port)
{
    const int listener = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (listener < 0 || bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(listener, 4) != 0 || getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
    {
        return -1;
    }
    port = ntohs(address.sin_port);
    return listener;
}

// Runs every console's full update until the condition holds, at most 3 s.
bool UpdateUntil(std::vector<Console*> consoles, const std::function<bool()>& done)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    while (std::chrono::steady_clock::now() < end)
    {
        for (Console* console : consoles)
        {
            console->mClient.Update(true);
        }
        if (done())
        {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

// Connects and joins each console in turn, the earlier ones' updates running meanwhile.
void JoinAll(uint16_t port, std::vector<Console*> consoles)
{
    for (Console* console : consoles)
    {
        ASSERT_EQ(console->Connect(port), kTalvexOk);
        ASSERT_TRUE(UpdateUntil(consoles, [&] { return console->State() == kTalvexConnectionConnected; }));
        ASSERT_EQ(console->Join(), kTalvexOk);
    }
    // Every one has heard of every other.
    ASSERT_TRUE(UpdateUntil(consoles,
                            [&]
                            {
                                for (Console* console : consoles)
                                {
                                    int joined = 0;
                                    for (const std::string& line : console->mLog)
                                    {
                                        joined += line.rfind("world joined", 0) == 0;
                                    }
                                    if (joined != static_cast<int>(consoles.size()) - 1)
                                    {
                                        return false;
                                    }
                                }
                                return true;
                            }));
}
} // namespace

TEST(TalvexSessionClient, EntriesBeforeTheStartAnswerNotStarted)
{
    TalvexSessionClient client;
    int32_t value = 0;
    uint32_t clock = 0;
    TalvexSessionConnectParams params{};
    EXPECT_EQ(client.Connect(&params, &value), kTalvexNotStarted);
    EXPECT_EQ(client.GetConnectionState(0, &value), kTalvexNotStarted);
    EXPECT_EQ(client.Update(true), kTalvexNotStarted);
    EXPECT_EQ(client.GetClockMs(&clock), kTalvexNotStarted);
    EXPECT_EQ(client.SendMessage(64, 0, -1, 1, 0, nullptr), kTalvexNotStarted);
    EXPECT_EQ(client.Close(), kTalvexNotStarted);
    TalvexSessionInitParams init{};
    EXPECT_EQ(client.Initialize(&init), kTalvexOk);
    EXPECT_EQ(client.Initialize(&init), kTalvexLockFailed);
    EXPECT_EQ(client.Update(true), kTalvexOk);
    EXPECT_EQ(client.Close(), kTalvexOk);
}

TEST(TalvexSessionClient, BadArgumentsAreRefused)
{
    Console console;
    TalvexSessionConnectParams params{};
    int32_t connection = -1;
    const struct
    {
        const char* mName;
        void (*mSet)(TalvexSessionConnectParams&);
    } cases[] = {
        {"no address kind", [](TalvexSessionConnectParams& p) { p.mServer.mAddressKind = 0; }},
        {"host without NUL", [](TalvexSessionConnectParams& p) { std::memset(p.mServer.mHost, '1', 16); }},
        {"host not dotted", [](TalvexSessionConnectParams& p) { std::strcpy(p.mServer.mHost, "localhost"); }},
        {"port 0", [](TalvexSessionConnectParams& p) { p.mServer.mPort = 0; }},
        {"port over 65535", [](TalvexSessionConnectParams& p) { p.mServer.mPort = 65536; }},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.mName);
        params = {};
        params.mServer.mAddressKind = 3;
        std::strcpy(params.mServer.mHost, "127.0.0.1");
        params.mServer.mPort = 1;
        c.mSet(params);
        EXPECT_EQ(console.mClient.Connect(&params, &connection), kTalvexBadArgument);
    }
    EXPECT_EQ(console.mClient.SendMessage(64, 0, -1, console.mHandler, 4, "abcd"), kTalvexBadArgument);
    EXPECT_EQ(console.mClient.MeasureLatency(3, kTalvexServerLatencyTarget, nullptr, nullptr), kTalvexBadArgument);
    EXPECT_EQ(console.mClient.SetMessageHandler(nullptr, nullptr, &connection), kTalvexBadArgument);
}

TEST(TalvexSessionClient, TheFirstToJoinHostsAndEachHearsOfTheOthers)
{
    TalvexServerRig server;
    ASSERT_TRUE(server.Started());
    Console a, b;
    JoinAll(server.Port(), {&a, &b});
    EXPECT_EQ(a.LocalId(), 0);
    EXPECT_EQ(a.HostId(), 0);
    EXPECT_EQ(b.LocalId(), 1);
    EXPECT_EQ(b.HostId(), 0);
    EXPECT_EQ(a.TakeLog(), (Lines{"client joined 1", "world joined 1"}));
    EXPECT_EQ(b.TakeLog(), (Lines{"client joined 0", "world joined 0"}));
}

TEST(TalvexSessionClient, AMessageToAllReachesEveryOtherMemberWithItsSender)
{
    TalvexServerRig server;
    ASSERT_TRUE(server.Started());
    Console a, b, c;
    JoinAll(server.Port(), {&a, &b, &c});
    a.TakeLog();
    b.TakeLog();
    c.TakeLog();
    const uint8_t message[8] = {8, 0, 0, 0, 3, 0, 0, 0};
    ASSERT_EQ(b.mClient.SendMessage(64, b.mConnection, -1, b.mHandler, 8, message), kTalvexOk);
    ASSERT_TRUE(UpdateUntil({&a, &b, &c}, [&] { return !a.mLog.empty() && !c.mLog.empty(); }));
    ASSERT_EQ(c.mClient.SendMessage(64, c.mConnection, 0, c.mHandler, 8, message), kTalvexOk);
    ASSERT_TRUE(UpdateUntil({&a, &b, &c}, [&] { return a.mLog.size() == 2; }));
    EXPECT_EQ(a.TakeLog(), (Lines{"message from 1: 8 bytes", "message from 2: 8 bytes"}));
    EXPECT_EQ(c.TakeLog(), (Lines{"message from 1: 8 bytes"}));
    EXPECT_EQ(b.TakeLog(), Lines{});
}

TEST(TalvexSessionClient, WhenTheHostLeavesTheOthersHearItGoThenTheNewHost)
{
    TalvexServerRig server;
    ASSERT_TRUE(server.Started());
    Console a, b, c;
    JoinAll(server.Port(), {&a, &b, &c});
    b.TakeLog();
    c.TakeLog();
    ASSERT_EQ(a.mClient.LeaveWorld(a.mConnection), kTalvexOk);
    ASSERT_TRUE(UpdateUntil({&b, &c}, [&] { return b.mLog.size() == 3 && c.mLog.size() == 3; }));
    EXPECT_EQ(b.TakeLog(), (Lines{"client left 0", "world left 0", "host 1"}));
    EXPECT_EQ(c.TakeLog(), (Lines{"client left 0", "world left 0", "host 1"}));
    EXPECT_EQ(b.HostId(), 1);
    EXPECT_EQ(a.HostId(), kTalvexNoHost);
}

TEST(TalvexSessionClient, TheReducedUpdateHoldsTheWorldsCallbacksForTheNextFullOne)
{
    TalvexServerRig server;
    ASSERT_TRUE(server.Started());
    Console a, b;
    JoinAll(server.Port(), {&a, &b});
    a.TakeLog();
    b.TakeLog();
    const uint8_t message[8] = {8, 0, 0, 0, 3, 0, 0, 0};
    ASSERT_EQ(a.mClient.SendMessage(64, a.mConnection, -1, a.mHandler, 8, message), kTalvexOk);
    ASSERT_EQ(a.mClient.LeaveWorld(a.mConnection), kTalvexOk);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    while (b.mClient.HeldBytes(b.mConnection) < 8 + 8 + 4 + 8 && std::chrono::steady_clock::now() < end)
    {
        EXPECT_EQ(b.mClient.Update(false), kTalvexOk);
    }
    EXPECT_EQ(b.TakeLog(), Lines{});
    EXPECT_EQ(b.mClient.Update(true), kTalvexOk);
    EXPECT_EQ(b.TakeLog(), (Lines{"message from 0: 8 bytes", "client left 0", "world left 0", "host 1"}));
    EXPECT_EQ(b.mClient.HeldBytes(b.mConnection), 0u);
}

TEST(TalvexSessionClient, LatencyIsSampledToTheServerAndToAnotherMember)
{
    TalvexServerRig server;
    ASSERT_TRUE(server.Started());
    Console a, b;
    JoinAll(server.Port(), {&a, &b});
    std::vector<std::pair<int32_t, int32_t>> samples;
    auto record = [](int32_t error, int32_t ms, void* user)
    { static_cast<std::vector<std::pair<int32_t, int32_t>>*>(user)->emplace_back(error, ms); };
    ASSERT_EQ(a.mClient.MeasureLatency(a.mConnection, kTalvexServerLatencyTarget, record, &samples), kTalvexOk);
    ASSERT_EQ(a.mClient.MeasureLatency(a.mConnection, 1, record, &samples), kTalvexOk);
    EXPECT_EQ(a.mClient.MeasureLatency(a.mConnection, 5, record, &samples), kTalvexBadArgument);
    ASSERT_TRUE(UpdateUntil({&a, &b}, [&] { return samples.size() == 2; }));
    for (const auto& [error, ms] : samples)
    {
        EXPECT_EQ(error, 0);
        EXPECT_GE(ms, 0);
        EXPECT_LT(ms, 1000);
    }
}

TEST(TalvexSessionClient, TheWorldClockIsTheServersOnEveryConsoleAndNeverRunsBack)
{
    TalvexServerRig server;
    ASSERT_TRUE(server.Started());
    Console a, b;
    JoinAll(server.Port(), {&a, &b});
    uint32_t clockA = 0, clockB = 0;
    ASSERT_TRUE(UpdateUntil({&a, &b},
                            [&] { return a.mClient.GetClockMs(&clockA) == 0 && b.mClient.GetClockMs(&clockB) == 0; }));
    uint32_t last = 0;
    for (int i = 0; i < 50; ++i)
    {
        a.mClient.Update(true);
        b.mClient.Update(true);
        ASSERT_EQ(a.mClient.GetClockMs(&clockA), 0);
        ASSERT_EQ(b.mClient.GetClockMs(&clockB), 0);
        EXPECT_LE(static_cast<int32_t>(clockA - clockB), 20);
        EXPECT_GE(static_cast<int32_t>(clockA - clockB), -20);
        EXPECT_GE(static_cast<int32_t>(clockA - last), 0);
        last = clockA;
    }
}

TEST(TalvexSessionClient, AJoinThatIsNotAnsweredFailsWithinItsTime)
{
    // A listener that accepts and then says nothing.
    uint16_t port = 0;
    const int listener = SilentListener(port);
    ASSERT_GE(listener, 0);
    Console a;
    a.mClient.SetJoinTimeoutMs(200);
    ASSERT_EQ(a.Connect(port), kTalvexOk);
    EXPECT_EQ(a.State(), kTalvexConnectionConnecting);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(a.Join(), kTalvexNotStarted);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    EXPECT_EQ(a.LocalId(), -1);
    close(listener);
}

TEST(TalvexSessionClient, AJoinOfAClosedWorldIsRefused)
{
    TalvexServerRig server;
    ASSERT_TRUE(server.Started());
    Console a;
    ASSERT_EQ(a.Connect(server.Port(), 9), kTalvexOk);
    EXPECT_EQ(a.Join(), kTalvexBadArgument);
    EXPECT_EQ(a.HostId(), kTalvexNoHost);
}

TEST(TalvexSessionClient, ALostServerEndsTheConnectionAndTheUpdateSaysSo)
{
    Console a;
    {
        TalvexServerRig server;
        ASSERT_TRUE(server.Started());
        ASSERT_EQ(a.Connect(server.Port()), kTalvexOk);
        ASSERT_TRUE(UpdateUntil({&a}, [&] { return a.State() == kTalvexConnectionConnected; }));
    }
    ASSERT_TRUE(UpdateUntil({&a}, [&] { return a.State() == kTalvexConnectionNone; }));
    EXPECT_EQ(a.mClient.Update(true), kTalvexNotStarted);
}

TEST(TalvexSessionClient, ASampleWaitingWhenTheConnectionIsLostIsAnsweredWithAnError)
{
    // A server that greets and then goes away before it answers anything else.
    uint16_t port = 0;
    const int listener = SilentListener(port);
    ASSERT_GE(listener, 0);
    Console a;
    ASSERT_EQ(a.Connect(port), kTalvexOk);
    const int server = accept(listener, nullptr, nullptr);
    ASSERT_GE(server, 0);
    std::vector<uint8_t> payload;
    EncodeWelcome(payload, WireWelcome{});
    std::vector<uint8_t> frame;
    AppendFrame(frame, TalvexKindWelcome, 0, payload.data(), payload.size());
    ASSERT_EQ(send(server, frame.data(), frame.size(), 0), static_cast<ssize_t>(frame.size()));
    ASSERT_TRUE(UpdateUntil({&a}, [&] { return a.State() == kTalvexConnectionConnected; }));

    std::vector<int32_t> errors;
    auto record = [](int32_t error, int32_t, void* user)
    { static_cast<std::vector<int32_t>*>(user)->push_back(error); };
    ASSERT_EQ(a.mClient.MeasureLatency(a.mConnection, kTalvexServerLatencyTarget, record, &errors), kTalvexOk);
    close(server);
    ASSERT_TRUE(UpdateUntil({&a}, [&] { return !errors.empty(); }));
    EXPECT_EQ(errors, (std::vector<int32_t>{kTalvexNotStarted}));
    EXPECT_EQ(a.State(), kTalvexConnectionNone);
    close(listener);
}

namespace
{
std::vector<std::string> gLookups;
void RecordLookup(const TalvexResolveAnswer* answer)
{
    gLookups.push_back(std::string(answer->mAddress) + " " + std::to_string(answer->mFound) + " " +
                       (answer->mError != 0 ? "error" : "ok"));
}
} // namespace

TEST(TalvexSessionClient, AHostLookupIsAnsweredInsideTheNextUpdate)
{
    TalvexSessionClient client;
    TalvexResolveHostRecord record{};
    std::strcpy(record.mHostName, "127.0.0.1");
    std::strcpy(record.mNameServer, "127.0.0.1");
    record.mCallback = &RecordLookup;
    EXPECT_EQ(client.ResolveHost(&record), kTalvexNotStarted);
    TalvexSessionInitParams init{};
    ASSERT_EQ(client.Initialize(&init), kTalvexOk);
    gLookups.clear();
    EXPECT_EQ(client.ResolveHost(&record), kTalvexOk);
    std::strcpy(record.mHostName, "localhost");
    EXPECT_EQ(client.ResolveHost(&record), kTalvexOk);
    EXPECT_TRUE(gLookups.empty());
    client.Update(false);
    // A name that does not resolve is left to the fake's tests: here it could wait on the machine's name server.
    EXPECT_EQ(gLookups, (std::vector<std::string>{"127.0.0.1 1 ok", "127.0.0.1 1 ok"}));
    std::memset(record.mHostName, 'x', sizeof record.mHostName);
    EXPECT_EQ(client.ResolveHost(&record), kTalvexBadArgument) << "a name without its NUL";
    EXPECT_EQ(client.Close(), kTalvexOk);
}

namespace
{
// The microphone's next recording and what the speaker played, for the voice callbacks (they carry no user word).
std::string gRecorded;
Lines gPlayed;

void Capture(TalvexVoiceRecord* record)
{
    const size_t length = std::min(gRecorded.size(), static_cast<size_t>(record->mSize));
    std::memcpy(record->mBuffer, gRecorded.data(), length);
    record->mLength = static_cast<int32_t>(length);
    record->mType = length > 0 ? kTalvexVoiceWritten : 0;
    gRecorded.clear();
}

void Play(TalvexVoiceRecord* record)
{
    gPlayed.emplace_back(reinterpret_cast<const char*>(record->mBuffer), static_cast<size_t>(record->mLength));
}

void UpdateFor(std::vector<Console*> consoles, int milliseconds)
{
    (void)UpdateUntil(consoles, [end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds)]
                      { return std::chrono::steady_clock::now() >= end; });
}
} // namespace

TEST(TalvexSessionClient, RecordedVoiceReachesTheOthersPlaybackWhileAStreamRunsAndSomeoneIsTheTarget)
{
    TalvexSessionClient idle;
    EXPECT_EQ(idle.StartVoiceStream(0, 0), kTalvexNotStarted);

    TalvexServerRig rig;
    Console a, b;
    a.mVoice.mCaptureCallback = reinterpret_cast<void*>(&Capture);
    b.mVoice.mPlaybackCallback = reinterpret_cast<void*>(&Play);
    JoinAll(rig.Port(), {&a, &b});
    gPlayed.clear();
    const struct
    {
        int32_t mConnection;
        int32_t mStreamOrTarget;
        bool mTarget;
    } refused[] = {{a.mConnection, 64, false}, {a.mConnection, -1, false}, {3, 0, false}, {a.mConnection, 1, true}};
    for (const auto& r : refused)
    {
        SCOPED_TRACE(r.mStreamOrTarget);
        EXPECT_EQ(r.mTarget ? a.mClient.SetVoiceTarget(r.mConnection, r.mStreamOrTarget)
                            : a.mClient.StartVoiceStream(r.mConnection, r.mStreamOrTarget),
                  kTalvexBadArgument);
    }

    gRecorded = "not asked for";
    UpdateFor({&a, &b}, 100);
    EXPECT_EQ(gRecorded, "not asked for") << "no stream runs: the microphone is not read";

    ASSERT_EQ(a.mClient.StartVoiceStream(a.mConnection, 5), kTalvexOk);
    gRecorded = "hello";
    ASSERT_TRUE(UpdateUntil({&a, &b}, [] { return !gPlayed.empty(); }));
    EXPECT_EQ(gPlayed, (Lines{"hello"}));

    ASSERT_EQ(a.mClient.SetVoiceTarget(a.mConnection, kTalvexVoiceToNobody), kTalvexOk);
    gRecorded = "to nobody";
    UpdateFor({&a, &b}, 100);
    EXPECT_TRUE(gRecorded.empty()) << "recorded all the same";
    EXPECT_EQ(gPlayed, (Lines{"hello"}));

    ASSERT_EQ(a.mClient.SetVoiceTarget(a.mConnection, kTalvexVoiceToAll), kTalvexOk);
    ASSERT_EQ(a.mClient.StopVoiceStream(a.mConnection, 5), kTalvexOk);
    gRecorded = "stopped";
    UpdateFor({&a, &b}, 100);
    EXPECT_EQ(gRecorded, "stopped");
    EXPECT_EQ(gPlayed, (Lines{"hello"}));
}

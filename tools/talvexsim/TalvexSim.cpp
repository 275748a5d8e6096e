// talvexsim: a soak of talvexd. It starts the server program on a free loopback port with as many open worlds as
// asked, joins the clients to them in turn (each client its own session component, all in this process), and for the
// time given has every client send a numbered message to all members of its world every 20 ms while all of them
// update. Then it checks that every member got every other member's messages once each and in order, that nobody's
// connection was dropped, and that the server's peak memory stayed under the limit. With --mode lobby it loads the
// lobby role instead (tools/talvexsim/LobbyLoad.h). Usage:
//   talvexsim --server PATH [--mode worlds|lobby] [--clients 64] [--worlds 8] [--seconds 30] [--memory-mib 64]
//             [--p99-ms 50]
// Exit status 0 when every check held, 1 with the reasons otherwise, 2 for a bad option.

#include "host/talvex/TalvexSessionClient.h"
#include "tools/talvexsim/LobbyLoad.h"
#include "tools/talvexsim/TalvexdProcess.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace
{
// That is 50 messages a second from each client. With 64 clients in 8 worlds, each one hears 7
// others, so 350 messages a second.
constexpr int kTickMs = 20;

// One simulated player. OnMessage gets the member back through the user pointer, so a member must
// keep its address once the handler is set.
struct Member
{
    TalvexSessionClient mClient;
    int32_t mIndex = 0;
    int32_t mWorld = 0;
    int32_t mConnection = -1;
    int32_t mHandler = 0;
    // Both the count of messages sent and the number of the next one; the first message carries 0.
    uint32_t mSent = 0;
    // The next number expected of each sender index, and what went wrong.
    std::map<int32_t, uint32_t> mExpected;
    // Counts each message of the right size, even one out of order. The drain after the run uses
    // it to tell when to stop waiting.
    uint64_t mReceived = 0;
    int mFaults = 0;

    static int32_t OnMessage(int32_t, const uint8_t* bytes, int32_t size, void* user)
    {
        auto* member = static_cast<Member*>(user);
        // A message is four 32-bit words: length, code, sender index and number. Any other size is
        // a fault, and its bytes are not read.
        if (size != 16)
        {
            ++member->mFaults;
            return size;
        }
        int32_t sender = 0;
        uint32_t number = 0;
        std::memcpy(&sender, bytes + 8, 4);
        std::memcpy(&number, bytes + 12, 4);
        // A sender not heard before starts at 0, which matches the first number it sends.
        uint32_t& expected = member->mExpected[sender];
        if (number != expected)
        {
            ++member->mFaults;
        }
        // Follows the number that came, so one gap is one fault: if 5 is expected and 7 comes,
        // that counts once and 8 is expected next. A repeated number is a fault too.
        expected = number + 1;
        ++member->mReceived;
        return size;
    }
};

int Usage(const char* why)
{
    std::fprintf(stderr,
                 "talvexsim: %s\nusage: talvexsim --server PATH [--mode worlds|lobby] [--clients N] [--worlds N] "
                 "[--seconds N] [--memory-mib N] [--p99-ms N]\n",
                 why);
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    std::string serverPath;
    long clients = 64, worlds = 8, seconds = 30, memoryMib = 64, p99Ms = 50;
    bool lobby = false;
    // Options come in pairs, and the index moves once more inside the loop to take the value.
    for (int i = 1; i < argc; ++i)
    {
        const std::string option = argv[i];
        if (i + 1 >= argc)
        {
            // The temporary string lives until the full expression ends, so the pointer stays
            // valid throughout the call.
            return Usage(("option \"" + option + "\" needs a value or is unknown").c_str());
        }
        const char* value = argv[++i];
        char* end = nullptr;
        const long number = std::strtol(value, &end, 10);
        // The whole value must be digits as strtol reads them: "12x" stops at the x and is
        // refused, and so is an empty value.
        const bool isNumber = *value != '\0' && *end == '\0';
        if (option == "--server")
        {
            serverPath = value;
        }
        else if (option == "--clients" && isNumber && number >= 1 && number <= 1000)
        {
            clients = number;
        }
        else if (option == "--worlds" && isNumber && number >= 1 && number <= 256)
        {
            worlds = number;
        }
        else if (option == "--seconds" && isNumber && number >= 1 && number <= 3600)
        {
            seconds = number;
        }
        else if (option == "--memory-mib" && isNumber && number >= 1)
        {
            memoryMib = number;
        }
        else if (option == "--mode" && (std::string(value) == "worlds" || std::string(value) == "lobby"))
        {
            lobby = std::string(value) == "lobby";
        }
        else if (option == "--p99-ms" && isNumber && number >= 1)
        {
            p99Ms = number;
        }
        else
        {
            return Usage(("bad option \"" + option + " " + value + "\"").c_str());
        }
    }
    if (serverPath.empty())
    {
        return Usage("--server names the talvexd program");
    }

    if (lobby)
    {
        // The number of worlds plays no part in this mode, just as the p99 bound plays none in the
        // other.
        return RunLobbyLoad(serverPath, clients, seconds, memoryMib, p99Ms);
    }
    std::string config;
    // Worlds are numbered from 1 here, and the members below must use the same numbers.
    for (long w = 1; w <= worlds; ++w)
    {
        config += "world " + std::to_string(w) + "\n";
    }
    const std::string configPath = WriteTemporaryFile(config);
    TalvexdProcess server;
    if (configPath.empty() || !StartTalvexd(serverPath, {"--config", configPath}, false, server))
    {
        if (!configPath.empty())
        {
            unlink(configPath.c_str());
        }
        return 1;
    }
    const int port = server.mPort;

    int faults = 0;
    std::vector<std::unique_ptr<Member>> members;
    for (long i = 0; i < clients; ++i)
    {
        auto member = std::make_unique<Member>();
        member->mIndex = static_cast<int32_t>(i);
        // Deals the clients out in turn: with 8 worlds, client 0 goes to world 1, client 7 to
        // world 8 and client 8 to world 1 again.
        member->mWorld = static_cast<int32_t>(i % worlds) + 1;
        TalvexSessionInitParams init{};
        member->mClient.Initialize(&init);
        // The raw pointer stays good after the move into the vector, since only the unique_ptr
        // moves and not the member.
        member->mClient.SetMessageHandler(&Member::OnMessage, member.get(), &member->mHandler);
        TalvexSessionConnectParams params{};
        params.mServer.mAddressKind = 3;
        std::strcpy(params.mServer.mHost, "127.0.0.1");
        params.mServer.mPort = port;
        params.mServer.mWorldId = member->mWorld;
        params.mClientLimit = 256;
        TalvexSessionJoinParams join{};
        std::strcpy(join.mWorldName, "Soak");
        // The comma copies the connection id only after Connect has succeeded and written it, and
        // before JoinWorld reads the parameters.
        if (member->mClient.Connect(&params, &member->mConnection) != kTalvexOk ||
            (join.mConnection = member->mConnection, member->mClient.JoinWorld(&join)) != kTalvexOk)
        {
            std::fprintf(stderr, "talvexsim: client %ld could not join world %d\n", i, member->mWorld);
            ++faults;
        }
        members.push_back(std::move(member));
    }

    const auto start = std::chrono::steady_clock::now();
    const auto end = start + std::chrono::seconds(seconds);
    auto nextTick = start;
    // A client that could not join skips the whole run, as the counts would mean nothing without
    // it.
    while (faults == 0 && std::chrono::steady_clock::now() < end)
    {
        if (std::chrono::steady_clock::now() >= nextTick)
        {
            // Steps from the planned time and not from now, so lost ticks are made up, one a pass:
            // if a pass ends at 70 ms with the tick of 20 ms still due, the next three passes send
            // those of 20, 40 and 60 ms.
            nextTick += std::chrono::milliseconds(kTickMs);
            for (auto& member : members)
            {
                uint8_t message[16];
                const int32_t length = 16, code = 1;
                std::memcpy(message, &length, 4);
                std::memcpy(message + 4, &code, 4);
                std::memcpy(message + 8, &member->mIndex, 4);
                std::memcpy(message + 12, &member->mSent, 4);
                if (member->mClient.SendMessage(64, member->mConnection, -1, member->mHandler, 16, message) ==
                    kTalvexOk)
                {
                    // A refused send keeps its number for the next tick, so the receivers see no
                    // gap.
                    ++member->mSent;
                }
            }
        }
        for (auto& member : members)
        {
            member->mClient.Update(true);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // What is still on its way arrives: at most 3 s more.
    uint64_t expected = 0;
    for (auto& member : members)
    {
        for (auto& other : members)
        {
            // Members do not count their own messages. Eight members of a world that sent 1500
            // each should get 7 * 1500 = 10500 apiece.
            expected += other != member && other->mWorld == member->mWorld ? other->mSent : 0;
        }
    }
    // Added up anew on each call, because the updates in the drain loop keep raising the counts.
    auto received = [&]
    {
        uint64_t total = 0;
        for (auto& member : members)
        {
            total += member->mReceived;
        }
        return total;
    };
    const auto drainEnd = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    // The total only ends the wait early; whether the right messages came is checked for each pair
    // of members below.
    while (received() < expected && std::chrono::steady_clock::now() < drainEnd)
    {
        for (auto& member : members)
        {
            member->mClient.Update(true);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }

    uint64_t sent = 0, deliveries = 0;
    for (auto& member : members)
    {
        sent += member->mSent;
        deliveries += member->mReceived;
        // Starts as not connected, so a call that leaves it untouched counts as a dropped client.
        int32_t state = kTalvexConnectionNone;
        member->mClient.GetConnectionState(member->mConnection, &state);
        if (state != kTalvexConnectionConnected)
        {
            std::fprintf(stderr, "talvexsim: client %d was dropped\n", member->mIndex);
            ++faults;
        }
        if (member->mFaults)
        {
            std::fprintf(stderr, "talvexsim: client %d got %d messages out of order or malformed\n", member->mIndex,
                         member->mFaults);
            ++faults;
        }
        for (auto& other : members)
        {
            if (other != member && other->mWorld == member->mWorld)
            {
                // The expected number is the last one received plus one, so it equals the sender's
                // count when the final message came: after number 1499 it is 1500. Gaps before
                // that are caught by mFaults, and a sender never heard gives 0.
                const uint32_t got = member->mExpected.count(other->mIndex) ? member->mExpected[other->mIndex] : 0;
                if (got != other->mSent)
                {
                    std::fprintf(stderr, "talvexsim: client %d got %u of client %d's %u messages\n", member->mIndex,
                                 got, other->mIndex, other->mSent);
                    ++faults;
                }
            }
        }
    }
    // Read while the server still runs, as its record in the kernel goes away once it is stopped.
    const long peakKib = PeakMemoryKib(server);
    const bool clean = StopTalvexd(server);
    unlink(configPath.c_str());
    // A peak equal to the limit passes here; -1, an unreadable figure, fails.
    if (peakKib < 0 || peakKib > memoryMib * 1024)
    {
        std::fprintf(stderr, "talvexsim: the server's peak memory was %ld KiB, over %ld MiB\n", peakKib, memoryMib);
        ++faults;
    }
    if (!clean)
    {
        std::fprintf(stderr, "talvexsim: the server did not end cleanly\n");
        ++faults;
    }
    std::printf("talvexsim: %ld clients in %ld worlds for %ld s: %llu messages sent, %llu deliveries, the server's "
                "peak memory %.1f MiB: %s\n",
                clients, worlds, seconds, static_cast<unsigned long long>(sent),
                static_cast<unsigned long long>(deliveries), static_cast<double>(peakKib) / 1024.0,
                faults == 0 ? "every message delivered once and in order, nobody dropped" : "FAILED");
    return faults == 0 ? 0 : 1;
}

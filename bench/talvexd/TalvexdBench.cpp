// talvexd's message relay beside its floor, in one run: eight members of a world each send 64-byte messages to all
// (so each message is delivered seven times), the server on a thread of its own; then the same bytes go the same
// way through a plain loopback echo that forwards what each socket sends to the seven others and checks nothing.
// The counters give the server's deliveries per second and its time over the echo's (the floor).

#include "bench/talvexd/LoopbackEcho.h"
#include "tests/support/TalvexLoopbackClient.h"
#include "tests/support/TalvexServerRig.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

namespace
{
constexpr int kMembers = 8;
constexpr int kRounds = 32; // messages each member sends per measured batch
constexpr size_t kMessageBytes = 64;

std::vector<uint8_t> MessageFrame()
{
    std::vector<uint8_t> payload;
    EncodeSendMessage(payload, WireSendMessage{kTalvexToAll, 1, 64, std::vector<uint8_t>(kMessageBytes, 0x5A)});
    std::vector<uint8_t> frame;
    AppendFrame(frame, TalvexKindSendMessage, 0, payload.data(), payload.size());
    return frame;
}

// Every member sends its batch, then each reads until it has the others' messages; the seconds it took.
double RunBatch(std::vector<std::unique_ptr<TalvexLoopbackClient>>& members, const std::vector<uint8_t>& batch)
{
    const auto start = std::chrono::steady_clock::now();
    for (auto& member : members)
    {
        member->SendRaw(batch);
    }
    for (auto& member : members)
    {
        TalvexFrame frame;
        for (int got = 0; got < (kMembers - 1) * kRounds; ++got)
        {
            if (!member->Receive(frame, 5000))
            {
                std::abort(); // a lost delivery would make the figure a lie
            }
        }
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void MessagesToAllBesideALoopbackEcho(benchmark::State& state)
{
    std::vector<uint8_t> batch;
    const std::vector<uint8_t> frame = MessageFrame();
    for (int i = 0; i < kRounds; ++i)
    {
        batch.insert(batch.end(), frame.begin(), frame.end());
    }

    // The relay as fast as it goes: no member limit.
    TalvexServerRig server({7}, nullptr, ":memory:", {}, false);
    std::vector<std::unique_ptr<TalvexLoopbackClient>> members;
    WireJoinWorld join;
    join.mWorldId = 7;
    for (int i = 0; i < kMembers; ++i)
    {
        members.push_back(std::make_unique<TalvexLoopbackClient>(server.Port()));
        WireJoinAnswer answer;
        if (!members.back()->Hello() || !members.back()->JoinWorld(join, answer) || answer.mStatus != 0)
        {
            state.SkipWithError("the members could not join");
            return;
        }
    }
    // The joins' notices first, so that each batch reads only its messages.
    for (auto& member : members)
    {
        TalvexFrame notice;
        while (member->Receive(notice, 100))
        {
        }
    }

    LoopbackEcho echo(kMembers);
    std::vector<std::unique_ptr<TalvexLoopbackClient>> peers;
    for (int i = 0; i < kMembers; ++i)
    {
        peers.push_back(std::make_unique<TalvexLoopbackClient>(echo.Port()));
    }
    echo.Start();

    double serverSeconds = 0.0;
    double floorSeconds = 0.0;
    for (auto _ : state)
    {
        serverSeconds += RunBatch(members, batch);
        floorSeconds += RunBatch(peers, batch);
    }
    const double deliveries = static_cast<double>(state.iterations()) * kMembers * (kMembers - 1) * kRounds;
    state.counters["deliveries_per_s"] = deliveries / serverSeconds;
    state.counters["floor_deliveries_per_s"] = deliveries / floorSeconds;
    state.counters["time_over_floor"] = serverSeconds / floorSeconds;
}
BENCHMARK(MessagesToAllBesideALoopbackEcho)->Unit(benchmark::kMillisecond)->UseRealTime();
} // namespace

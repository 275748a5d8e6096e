// talvexd's share of a core while a game's objects replicate: eight members of one world, 32 objects of a 240-byte
// actor record (four each), each object's position, heading and state sent 20 times a second by its owner, the
// server's loop on a thread of its own. The server thread's CPU time over the wall time is the figure (target under
// 5 % of one core); beside it, the same frames through a plain loopback echo that forwards every byte to the seven
// others and checks nothing give the floor the sockets alone cost.

#include "bench/talvexd/LoopbackEcho.h"
#include "talvexd/core/TalvexServer.h"
#include "tests/support/TalvexLoopbackClient.h"

#include <benchmark/benchmark.h>

#include <pthread.h>
#include <time.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

namespace
{
constexpr int kMembers = 8;
constexpr int kObjectsPerMember = 4;
constexpr int kTickMs = 50;
constexpr int kSeconds = 5;

// The tests' smoke run (DROVMARK_BENCH_SMOKE set) only shows that it runs: a fifth of a second of each.
int TickCount()
{
    return (std::getenv("DROVMARK_BENCH_SMOKE") != nullptr ? 200 : kSeconds * 1000) / kTickMs;
}
constexpr uint32_t kRecordBytes = 240;

// Position (three floats), heading (a float) and state (a word) of the actor record.
WireJoinWorld ActorWorld()
{
    WireJoinWorld join;
    join.mWorldId = 7;
    std::strcpy(join.mName, "Bench");
    join.mObjectLimit = 64;
    join.mClientLimit = kMembers;
    WireClass actor;
    std::strcpy(actor.mName, "NetworkActorState");
    actor.mRecordSize = kRecordBytes;
    actor.mFields.push_back(WireClassField{0, 12, 13, 1, 0, 0, 0.0f, 0});
    actor.mFields.push_back(WireClassField{12, 4, 6, 1, 0, 0, 0.0f, 0});
    actor.mFields.push_back(WireClassField{16, 4, 4, 1, 0, 0, 0.0f, 0});
    join.mClasses.push_back(actor);
    return join;
}

double ThreadSeconds(clockid_t clock)
{
    timespec now{};
    clock_gettime(clock, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

void Drain(TalvexLoopbackClient& member, int64_t& frames)
{
    TalvexFrame frame;
    // The client's wait is in whole milliseconds: 2 waits at least one.
    while (member.Receive(frame, 2))
    {
        ++frames;
    }
}

// Every member sends its tick's frames, 20 times a second for the run, while all of them read what reaches them; the
// wall seconds it took, and the frames received added to the count.
double RunTicks(std::vector<std::unique_ptr<TalvexLoopbackClient>>& members,
                const std::vector<std::vector<uint8_t>>& ticks, int64_t& received)
{
    const auto start = std::chrono::steady_clock::now();
    auto next = start;
    for (int tick = 0; tick < TickCount(); ++tick)
    {
        for (size_t i = 0; i < members.size(); ++i)
        {
            members[i]->SendRaw(ticks[i]);
        }
        for (auto& member : members)
        {
            Drain(*member, received);
        }
        next += std::chrono::milliseconds(kTickMs);
        std::this_thread::sleep_until(next);
    }
    for (auto& member : members)
    {
        Drain(*member, received);
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void ObjectUpdatesAtTwentyHertz(benchmark::State& state)
{
    TalvexServerOptions options;
    options.mLobby.mDatabase = ":memory:";
    options.mLobby.mMinimumHashCost = true;
    options.mWorld.mOpenWorlds = {7};
    options.mWorld.mReport = [](const std::string&) {};
    TalvexServer server(options);
    if (!server.Start())
    {
        state.SkipWithError("the server did not start");
        return;
    }
    std::thread loop([&server] { server.Run(); });
    clockid_t serverClock{};
    pthread_getcpuclockid(loop.native_handle(), &serverClock);

    std::vector<std::unique_ptr<TalvexLoopbackClient>> members;
    std::vector<std::vector<uint32_t>> handles(kMembers);
    bool joined = true;
    for (int i = 0; i < kMembers && joined; ++i)
    {
        members.push_back(std::make_unique<TalvexLoopbackClient>(server.Port()));
        WireJoinAnswer answer;
        joined = members.back()->Hello() && members.back()->JoinWorld(ActorWorld(), answer) && answer.mStatus == 0;
        for (uint32_t sequence = 1; joined && sequence <= kObjectsPerMember; ++sequence)
        {
            WireCreateObject create;
            create.mHandle = (answer.mClientId << 16) | sequence;
            create.mName[0] = 'A';
            create.mRecord.assign(kRecordBytes, 0);
            std::vector<uint8_t> payload;
            EncodeCreateObject(payload, create);
            joined = members.back()->Send(TalvexKindCreateObject, payload);
            handles[size_t(i)].push_back(create.mHandle);
        }
    }
    int64_t received = 0;
    for (auto& member : members)
    {
        Drain(*member, received);
    }
    if (!joined)
    {
        server.Stop();
        loop.join();
        state.SkipWithError("the members could not join");
        return;
    }

    // One tick's frames of each member: three fields of each of its objects.
    std::vector<std::vector<uint8_t>> ticks(kMembers);
    const uint32_t fieldBytes[3] = {12, 4, 4};
    for (int i = 0; i < kMembers; ++i)
    {
        for (uint32_t handle : handles[size_t(i)])
        {
            for (uint16_t field = 0; field < 3; ++field)
            {
                std::vector<uint8_t> payload;
                EncodeFieldUpdate(
                    payload, WireFieldUpdate{0, handle, field, 0, std::vector<uint8_t>(fieldBytes[field], 1)}, false);
                AppendFrame(ticks[size_t(i)], TalvexKindFieldUpdate, 0, payload.data(), payload.size());
            }
        }
    }

    LoopbackEcho echo(kMembers);
    std::vector<std::unique_ptr<TalvexLoopbackClient>> peers;
    for (int i = 0; i < kMembers; ++i)
    {
        peers.push_back(std::make_unique<TalvexLoopbackClient>(echo.Port()));
    }
    echo.Start();

    double cpuSeconds = 0.0;
    double wallSeconds = 0.0;
    double floorCpuSeconds = 0.0;
    double floorWallSeconds = 0.0;
    received = 0;
    int64_t echoed = 0;
    for (auto _ : state)
    {
        const double cpuStart = ThreadSeconds(serverClock);
        wallSeconds += RunTicks(members, ticks, received);
        cpuSeconds += ThreadSeconds(serverClock) - cpuStart;
        const double floorStart = ThreadSeconds(echo.CpuClock());
        floorWallSeconds += RunTicks(peers, ticks, echoed);
        floorCpuSeconds += ThreadSeconds(echo.CpuClock()) - floorStart;
    }
    server.Stop();
    loop.join();
    const double sent = double(state.iterations()) * TickCount() * kMembers * kObjectsPerMember * 3;
    state.counters["server_cpu_percent_of_core"] = 100.0 * cpuSeconds / wallSeconds;
    state.counters["floor_cpu_percent_of_core"] = 100.0 * floorCpuSeconds / floorWallSeconds;
    state.counters["cpu_over_floor"] = cpuSeconds / floorCpuSeconds;
    state.counters["updates_in_per_s"] = sent / wallSeconds;
    state.counters["deliveries_per_s"] = double(received) / wallSeconds;
    state.counters["deliveries_expected_per_s"] = sent * (kMembers - 1) / wallSeconds;
}
BENCHMARK(ObjectUpdatesAtTwentyHertz)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
} // namespace

// bench_profile: the memory-card commands of the player profiles, each run to its end one step per frame, on the
// host's card in a temporary folder (the folder card library as the game runs it: real files, the creation-date
// index, the temporary copy that replaces a file as it closes, the work on the library's worker thread). A frame is one
// host poll (where the card's command runs) and one step of the command, with a millisecond between frames for the
// card's worker (a frame of the game is 16 to 20). The figure that matters is the longest frame ("max_frame_us"), which
// must stay under 1 ms so that a card command never stalls the game; "frames" is the command's length in frames, and
// the time shown is the sum of its frames' own time.
//
//   Save: a save of an existing profile (the check that it is unchanged, then the rewrite of its file).
//   Load: a load of it (the check, then the read and its digest).
//   ListSixteen: a card check and the listing of 16 saves, each verified and loaded.
//   Create: a new save with its icons and "icon.sys", deleted again outside the timing.

#include "base/containers/Counted.h"
#include "base/files/FileSystem.h"
#include "base/files/MemoryCardDevice.h"
#include "base/system/ApplicationVersion.h"
#include "base/system/ConsoleSystem.h"
#include "game/profile/MemoryCardInterface.h"
#include "game/profile/PlayerProfile.h"
#include "host/iop/IopHost.h"
#include "host/memcard/HostFakeMemoryCards.h"
#include "host/system/GuestMemory.h"
#include "host/system/HostSystem.h"
#include "tests/support/MemoryFileDevice.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace
{
std::unique_ptr<HostFakeMemoryCards> gCards;
MemoryCardInterface* gInterface = nullptr;

// Every frame's time of the current case, for its percentiles.
std::vector<double> gFrameTimes;

struct CommandFrames
{
    double mLongest = 0.0;
    double mTotal = 0.0;
    int mFrames = 0;
    int mAnswer = 99;
};

// The time between two frames, for the card's worker to do its part in; not counted.
constexpr auto kFrameGap = std::chrono::microseconds(1000);

// Runs the command started on the interface to its end, timing each frame.
CommandFrames RunTimed(MemoryCardInterface& cards)
{
    CommandFrames run;
    for (int frame = 0; frame < 100000; ++frame)
    {
        if (frame > 0)
        {
            std::this_thread::sleep_for(kFrameGap);
        }
        auto start = std::chrono::steady_clock::now();
        HostPoll();
        int answer = cards.UpdateCmd();
        double micro = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
        run.mLongest = std::max(run.mLongest, micro);
        gFrameTimes.push_back(micro);
        run.mTotal += micro;
        ++run.mFrames;
        if (answer != 1)
        {
            run.mAnswer = answer;
            break;
        }
    }
    return run;
}

void Report(benchmark::State& state, double longest, int frames)
{
    state.counters["max_frame_us"] = longest;
    state.counters["frames"] = frames;
    if (!gFrameTimes.empty())
    {
        std::sort(gFrameTimes.begin(), gFrameTimes.end());
        state.counters["p99_frame_us"] = gFrameTimes[gFrameTimes.size() * 99 / 100];
        state.counters["median_frame_us"] = gFrameTimes[gFrameTimes.size() / 2];
        // The frames beyond the 1 ms a command may take of a frame, over all the frames run.
        auto over = std::find_if(gFrameTimes.begin(), gFrameTimes.end(), [](double micro) { return micro > 1000.0; });
        state.counters["over_1ms"] = double(gFrameTimes.end() - over);
        state.counters["all_frames"] = double(gFrameTimes.size());
    }
    gFrameTimes.clear();
}

Counted<PlayerProfile> MakeSavedProfile(const char* name)
{
    Counted<PlayerProfile> profile(new PlayerProfile());
    profile->Initialize(String(name), 1);
    gInterface->CreateProfileCmd(profile.Get(), true);
    (void)RunTimed(*gInterface);
    return profile;
}

void Save(benchmark::State& state)
{
    Counted<PlayerProfile> profile = MakeSavedProfile("Saver");
    double longest = 0.0;
    int frames = 0;
    gFrameTimes.clear();
    for (auto _ : state)
    {
        gInterface->SaveProfileCmd(profile.Get());
        CommandFrames run = RunTimed(*gInterface);
        if (run.mAnswer != 0 || gInterface->GetProfileCmdResult() != 1)
        {
            state.SkipWithError("the save failed");
            return;
        }
        longest = std::max(longest, run.mLongest);
        frames = run.mFrames;
        state.SetIterationTime(run.mTotal * 1e-6);
    }
    Report(state, longest, frames);
}

void Load(benchmark::State& state)
{
    Counted<PlayerProfile> profile = MakeSavedProfile("Loader");
    double longest = 0.0;
    int frames = 0;
    gFrameTimes.clear();
    for (auto _ : state)
    {
        gInterface->LoadProfileCmd(profile.Get());
        CommandFrames run = RunTimed(*gInterface);
        if (run.mAnswer != 0 || gInterface->GetProfileCmdResult() != 1)
        {
            state.SkipWithError("the load failed");
            return;
        }
        longest = std::max(longest, run.mLongest);
        frames = run.mFrames;
        state.SetIterationTime(run.mTotal * 1e-6);
    }
    Report(state, longest, frames);
}

void ListSixteen(benchmark::State& state)
{
    (void)gCards->RemoveCard(0, 0);
    (void)gCards->InsertCard(0, 0, true);
    for (int i = 0; i < 16; ++i)
    {
        char name[16];
        std::snprintf(name, sizeof(name), "Player%d", i);
        (void)MakeSavedProfile(name);
    }
    gInterface->SetProfileFilter(1);
    double longest = 0.0;
    int frames = 0;
    gFrameTimes.clear();
    for (auto _ : state)
    {
        gInterface->LoadProfilesCmd();
        CommandFrames run = RunTimed(*gInterface);
        if (run.mAnswer != 0 || gInterface->GetNumProfiles() != 16)
        {
            state.SkipWithError("the listing did not find the 16 saves");
            return;
        }
        longest = std::max(longest, run.mLongest);
        frames = run.mFrames;
        state.SetIterationTime(run.mTotal * 1e-6);
    }
    Report(state, longest, frames);
}

void Create(benchmark::State& state)
{
    Counted<PlayerProfile> profile(new PlayerProfile());
    profile->Initialize(String("Creator"), 1);
    double longest = 0.0;
    int frames = 0;
    gFrameTimes.clear();
    for (auto _ : state)
    {
        gInterface->CreateProfileCmd(profile.Get(), false);
        CommandFrames run = RunTimed(*gInterface);
        if (run.mAnswer != 0 || gInterface->GetProfileCmdResult() != 1)
        {
            state.SkipWithError("the new save failed");
            return;
        }
        longest = std::max(longest, run.mLongest);
        frames = run.mFrames;
        state.SetIterationTime(run.mTotal * 1e-6);
        state.PauseTiming();
        gInterface->DeleteProfileCmd(profile.Get());
        (void)RunTimed(*gInterface);
        state.ResumeTiming();
    }
    Report(state, longest, frames);
}

BENCHMARK(Save)->Unit(benchmark::kMicrosecond)->UseManualTime();
BENCHMARK(Load)->Unit(benchmark::kMicrosecond)->UseManualTime();
BENCHMARK(Create)->Unit(benchmark::kMicrosecond)->UseManualTime();
BENCHMARK(ListSixteen)->Unit(benchmark::kMicrosecond)->UseManualTime();
} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    CreateSystem();
    gApplicationVersion.mProductCode = "GQWT-61830";
    gApplicationVersion.mRegionLetter = 'E';
    IopStart(HostPtr);
    gCards = std::make_unique<HostFakeMemoryCards>();
    // As the game's own library: the card's work on a thread of its own.
    (void)gCards->SetWorkerThread(true); // nothing is in flight yet
    HostSetMemoryCards(gCards.get());
    if (!gCards->InsertCard(0, 0, true) ||
        !FileSystem::Mount(String("mc00:"), new MemoryCardDevice(0, 0, PathString("mc00:")), false))
    {
        std::fprintf(stderr, "bench_profile: the card could not be set up\n");
        return 1;
    }
    auto* source = new MemoryFileDevice("source:");
    for (const char* icon : {"static.icn", "copying.icn", "deleting.icn"})
    {
        source->SetFile(std::string("memorycard/") + icon, std::string(1024, 'i'));
    }
    if (!FileSystem::Mount(String("source:"), source, false))
    {
        return 1;
    }
    Counted<MemoryCardInterface> cards(new MemoryCardInterface());
    gInterface = cards.Get();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    gInterface = nullptr;
    cards.Reset(nullptr);
    FileSystem::UnmountAll();
    HostSetMemoryCards(nullptr);
    gCards.reset();
    IopStop();
    return 0;
}

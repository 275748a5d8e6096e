// Ten seconds of sound from the sound driver module: 48 voices playing looping ADPCM samples at mixed pitches, with a
// reverb, mixed by the host's sound processor in virtual time (the mix follows the I/O processor's clock, so the
// benchmark measures the module's ticks and the processor's mixing, not waiting). The target is 10 s of sound in
// 50 ms: half a percent of one core. "mixing share" is the part of that the mixing alone takes: after the timed runs
// the processor mixes as many frames again by itself, in whole slices, with the same voices and reverb playing on; the
// rest is the module, the I/O processor's kernel and the hand-overs between its threads.

#include "host/iop/IopHost.h"
#include "host/spu2/HostSpu.h"
#include "host/system/HostReport.h"
#include "tests/support/ChorlapRig.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>

using namespace SoundProtocol;

namespace
{
constexpr uint64_t kSeconds = 10;
constexpr int kVoices = 48;

void Quiet(const char*, size_t) {}

// Seconds the sound processor takes to mix seconds of sound by itself, as the host mixes it: in slices of at most 256
// frames. The voices play on from where they are.
double TimeMixingAlone(uint64_t seconds)
{
    constexpr int kSliceFrames = 256;
    int16_t slice[kSliceFrames * 2];
    HostSpuAccess processor;
    auto start = std::chrono::steady_clock::now();
    for (uint64_t frames = seconds * 48000; frames > 0;)
    {
        int count = int(std::min<uint64_t>(frames, kSliceFrames));
        processor->Render(slice, count);
        benchmark::DoNotOptimize(slice);
        frames -= uint64_t(count);
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_FortyEightVoicesWithReverb(benchmark::State& state)
{
    IopSetConsoleOutput(Quiet);
    ChorlapRig::Options options;
    options.mSource = ChorlapRig::Source::Builtin;
    // Delivery points as often as a game reaches them: a few per frame.
    options.mStepMicroseconds = uint64_t(state.range(0));
    ChorlapRig rig(options);
    if (!rig.IsReady())
    {
        state.SkipWithError("the module did not start");
        return;
    }
    // Two samples: a second of a tone, and a noisy one, both looping.
    std::vector<int16_t> tone = TestTone(440, 48000, 0x2000, 48000);
    std::vector<int16_t> noise(24000);
    uint32_t seed = 1;
    for (int16_t& sample : noise)
    {
        seed = seed * 1664525 + 1013904223;
        sample = int16_t(seed >> 20) - 2048;
    }
    std::vector<uint8_t> a = EncodeTestAdpcm(tone);
    std::vector<uint8_t> b = EncodeTestAdpcm(noise);
    if (!rig.Batch().Append(SoundCommand::LoadSample,
                            LoadPayload{1, 1, rig.PutInMainMemory(a), uint32_t(a.size()), 48000, 1, 1}) ||
        !rig.Batch().Append(SoundCommand::LoadSample,
                            LoadPayload{2, 1, rig.PutInMainMemory(b), uint32_t(b.size()), 22050, 1, 1}) ||
        !rig.Batch().Append(SoundCommand::SetReverb, SetReverbPayload{5, 40, 0, 0}))
    {
        state.SkipWithError("the loads do not fit the batch");
        return;
    }
    rig.Flush();
    rig.Advance(100000);
    rig.Flush();
    // Half of the plays have effect voices while the reverb is on; the rest take the free voices.
    for (int i = 0; i < kVoices; ++i)
    {
        PlaySamplePayload play;
        play.resource = uint16_t(1 + i % 2);
        play.instance = uint16_t(1 + i);
        play.dry = VolumePair(0x0800, 0x0800);
        play.wet = VolumePair(0x0400, 0x0400);
        play.pitch = 2048 + uint32_t(i) * 97; // 0.5 to about 1.6 times the recorded speed
        play.loop = 1;
        if (!rig.Batch().Append(SoundCommand::PlaySample, play))
        {
            state.SkipWithError("the plays do not fit the batch");
            return;
        }
    }
    SoundReply reply = rig.Flush();
    state.counters["busy voices"] = 48 - reply.GetFreeVoicesCore0() - reply.GetFreeVoicesCore1();
    auto start = std::chrono::steady_clock::now();
    for (auto _ : state)
    {
        rig.Advance(kSeconds * 1000000);
        benchmark::DoNotOptimize(rig.Flush().CountInstanceEvents());
    }
    double perRun = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() /
                    double(std::max<benchmark::IterationCount>(state.iterations(), 1));
    state.counters["seconds of sound"] =
        benchmark::Counter(double(kSeconds), benchmark::Counter::kIsIterationInvariant);
    state.counters["mixing share"] = TimeMixingAlone(kSeconds) / perRun;
    IopSetConsoleOutput(nullptr);
}
BENCHMARK(BM_FortyEightVoicesWithReverb)->Arg(500)->Arg(4000)->Arg(16683)->Unit(benchmark::kMillisecond);
} // namespace

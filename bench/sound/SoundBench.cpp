// Ten seconds of sound from the sound driver module: 48 voices playing looping ADPCM samples at mixed pitches, with a
// reverb, mixed by the host's sound processor in virtual time (the mix follows the I/O processor's clock, so the
// benchmark measures the module's ticks and the processor's mixing, not waiting). The target is 10 s of sound in well
// under 100 ms: under 1% of one core.

#include "host/iop/IopHost.h"
#include "host/system/HostReport.h"
#include "tests/support/ChorlapRig.h"

#include <benchmark/benchmark.h>

using namespace SoundProtocol;

namespace
{
constexpr uint64_t kSeconds = 10;
constexpr int kVoices = 48;

void Quiet(const char*, size_t) {}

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
    for (auto _ : state)
    {
        rig.Advance(kSeconds * 1000000);
        benchmark::DoNotOptimize(rig.Flush().CountInstanceEvents());
    }
    state.counters["seconds of sound"] =
        benchmark::Counter(double(kSeconds), benchmark::Counter::kIsIterationInvariant);
    IopSetConsoleOutput(nullptr);
}
BENCHMARK(BM_FortyEightVoicesWithReverb)->Arg(500)->Arg(4000)->Arg(16683)->Unit(benchmark::kMillisecond);
} // namespace

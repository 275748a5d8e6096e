// The main program's side of sound for one frame: 300 positioned voices circling the listener, their parameters
// computed and the frame's batch built and sent to the sound driver module (running as a built-in module in virtual
// time; its work on the previous batch happens while the frame waits for it and is counted). The target is under
// 0.2 ms per frame. The driver has 48 voices: the starts beyond them are refused and those voices go idle, as in a
// game with more sounds than voices.

#include "base/system/Heap.h"
#include "base/system/IopModule.h"
#include "host/iop/IopHost.h"
#include "host/quillet/QuilletModule.h"
#include "host/spu2/HostSpu.h"
#include "host/system/GuestMemory.h"
#include "host/system/HostSystem.h"
#include "iop/sound/Chorlap.h"
#include "sound/HwSoundDevice.h"
#include "sound/HwSoundInstance.h"
#include "sound/HwSoundResource.h"
#include "tests/support/ChorlapRig.h"
#include "tests/support/GlobalStateGuards.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

using namespace SoundProtocol;

namespace
{
constexpr int kInstances = 300;
constexpr uint64_t kFrameMicroseconds = 16683;
constexpr uint64_t kStepMicroseconds = 4000;

void Advance(uint64_t microseconds)
{
    AdvanceIopClock(microseconds, kStepMicroseconds);
}

void Frame()
{
    GetSoundDevice().Flush();
    Advance(kFrameMicroseconds);
}

void BM_ThreeHundredVoicesInThreeDimensions(benchmark::State& state)
{
    TimeGuard time;
    if (const char* failure = StartBuiltinSoundDevice())
    {
        state.SkipWithError(failure);
        return;
    }
    HwSoundDevice& device = GetSoundDevice();
    device.SetListener(Vector4(0, 0, 0, 1), Vector4(), Vector4(0, 1, 0, 0), Vector4(0, 0, 1, 0));
    std::vector<uint8_t> adpcm = EncodeTestAdpcm(TestTone(440, 48000, 0x2000, 48000));
    std::vector<uint8_t> file = MakeTestSampleFile(adpcm, 48000);
    {
        HwSoundResource resource;
        resource.mMinDist = 2.0f;
        resource.mMaxDist = 60.0f;
        resource.mDefaultLooping = true;
        resource.mLengthSamples = 48000;
        resource.mHandle = device.CreateSampleResource();
        void* data = device.AllocTransferMemory(uint32_t(file.size()), true);
        std::memcpy(data, file.data(), file.size());
        if (!device.LoadSound(resource.mHandle, data, uint32_t(file.size()), true, false))
        {
            // The timed loop then runs no iteration; the set-up is still taken down below.
            state.SkipWithError("the sample did not load");
        }
        for (int i = 0; i < 20 && !device.IsReady(resource.mHandle); ++i)
        {
            Frame();
        }
        Heap::Free(data);
        std::vector<std::unique_ptr<HwSoundInstance>> voices;
        for (int i = 0; i < kInstances; ++i)
        {
            voices.push_back(std::make_unique<HwSoundInstance>());
            voices.back()->SetResource(&resource);
            voices.back()->Start(0);
        }
        for (int i = 0; i < 5; ++i)
        {
            Frame();
        }
        float turn = 0.0f;
        for (auto _ : state)
        {
            turn += 0.01f;
            for (int i = 0; i < kInstances; ++i)
            {
                float angle = turn + float(i) * 0.02f;
                float radius = 3.0f + float(i % 50);
                voices[size_t(i)]->mPosition = Vector4(radius * std::sin(angle), radius * std::cos(angle), 0, 1);
            }
            device.Flush();
            state.PauseTiming();
            Advance(kFrameMicroseconds);
            state.ResumeTiming();
        }
        int playing = 0;
        for (const auto& voice : voices)
        {
            playing += voice->GetPlayPosition() >= 0 ? 1 : 0;
        }
        state.counters["playing voices"] = playing;
        voices.clear();
        Frame();
        resource.mHandle = 0;
    }
    IopStop();
    IopResetBuiltinModules();
    HostSpuStop();
    IopModule::Reset();
    HwSoundDevice::ResetState();
    IopSetConsoleOutput(nullptr);
}
} // namespace

BENCHMARK(BM_ThreeHundredVoicesInThreeDimensions)->Unit(benchmark::kMicrosecond);

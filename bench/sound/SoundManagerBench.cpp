// The game's side of sound for one frame: 300 sound instances (world nodes) moving around the listener, each taking
// its new position and velocity from its node, then the sound manager's frame update, which builds the batch and sends
// it to the sound driver module (a built-in module in virtual time). The target is under 0.2 ms per frame.

#include "base/system/Heap.h"
#include "base/system/IopModule.h"
#include "core/object/ClassRegistry.h"
#include "core/object/MsgBase.h"
#include "core/object/ObjectReferenceTracker.h"
#include "host/iop/IopHost.h"
#include "host/quillet/QuilletModule.h"
#include "host/spu2/HostSpu.h"
#include "host/system/GuestMemory.h"
#include "host/system/HostSystem.h"
#include "iop/sound/Chorlap.h"
#include "sound/HwSoundDevice.h"
#include "sound/SoundInstance.h"
#include "sound/SoundLibrary.h"
#include "sound/SoundManager.h"
#include "sound/SoundResource.h"
#include "tests/support/ChorlapRig.h"
#include "tests/support/GlobalStateGuards.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <vector>

using namespace SoundProtocol;

namespace
{
constexpr int kInstances = 300;
// The virtual clock moves 16683 microseconds a frame, while the update messages below count frames
// of 1/60 s, about 16667; the two are kept separately.
constexpr uint64_t kFrameMicroseconds = 16683;
constexpr float kFrameSeconds = 1.0f / 60.0f;
constexpr uint64_t kStepMicroseconds = 4000;

void Advance(uint64_t microseconds)
{
    AdvanceIopClock(microseconds, kStepMicroseconds);
}

// Makes the object through the class registry, so T's class must be registered first. The caller
// gets one reference of its own and has to give it back with Release.
template <typename T>
T* Create()
{
    SendCreateCallback create(nullptr);
    T* object = RttiCast<T>(ClassRegistry::CreateObject(&T::StaticClassDescriptor, create));
    object->AddRef();
    return object;
}

void BM_ThreeHundredSoundInstancesThroughTheManager(benchmark::State& state)
{
    TimeGuard time;
    // The registry and the tracker start empty, whatever ran before in this process; RegisterSound
    // has to follow, since Create looks classes up in the registry.
    ClassRegistry::Destroy();
    ObjectReferenceTracker::Reset();
    RegisterSound();
    if (const char* failure = StartBuiltinSoundDevice())
    {
        state.SkipWithError(failure);
        return;
    }
    HwSoundDevice& device = GetSoundDevice();
    device.SetListener(Vector4(0, 0, 0, 1), Vector4(), Vector4(0, 1, 0, 0), Vector4(0, 0, 1, 0));
    std::vector<uint8_t> adpcm = EncodeTestAdpcm(TestTone(440, 48000, 0x2000, 48000));
    std::vector<uint8_t> file = MakeTestSampleFile(adpcm, 48000);

    SoundManager* manager = Create<SoundManager>();
    SoundResource* resource = Create<SoundResource>();
    manager->AddObject(resource);
    resource->SetMinDist(2.0f);
    // The radii used below run from 3 to 52, so each instance stays between the minimum and the
    // maximum distance.
    resource->SetMaxDist(60.0f);
    // The sample lasts one second (48000 samples at 48000 Hz), so the voices have to loop to
    // outlast a long run.
    resource->SetDefaultLooping(true);
    resource->mHwSound.mLengthSamples = 48000;
    resource->mHwSound.mHandle = device.CreateSampleResource();
    void* data = device.AllocTransferMemory(uint32_t(file.size()), true);
    std::memcpy(data, file.data(), file.size());
    if (!device.LoadSound(resource->mHwSound.mHandle, data, uint32_t(file.size()), true, false))
    {
        // The timed loop then runs no iteration; the set-up is still taken down below.
        state.SkipWithError("the sample did not load");
    }
    int32_t frame = 0;
    MsgUpdate update;
    update.mDelta = kFrameSeconds;
    // Sends one manager update. The time is the frame number times the frame length, so rounding
    // does not add up over a long run. The I/O processor's clock stands still here: callers
    // advance it themselves.
    auto step = [&]
    {
        update.mCounter = ++frame;
        update.mTime = float(frame) * kFrameSeconds;
        manager->Update(update);
    };
    // The limit of 20 frames, about a third of a second of virtual time, ends the wait even when
    // the sample never becomes ready.
    for (int i = 0; i < 20 && !device.IsReady(resource->mHwSound.mHandle); ++i)
    {
        step();
        Advance(kFrameMicroseconds);
    }
    Heap::Free(data);
    std::vector<SoundInstance*> instances;
    for (int i = 0; i < kInstances; ++i)
    {
        SoundInstance* instance = Create<SoundInstance>();
        instance->SetResource(resource);
        instance->Play(0);
        instances.push_back(instance);
    }
    // Five untimed frames let the starts go through before the measurement.
    for (int i = 0; i < 5; ++i)
    {
        step();
        Advance(kFrameMicroseconds);
    }
    float turn = 0.0f;
    for (auto _ : state)
    {
        turn += 0.01f;
        for (int i = 0; i < kInstances; ++i)
        {
            // Neighbours are 0.02 radians apart, so 300 of them span about 6 radians, nearly a
            // full circle. At turn 0, instance 120 has the angle 2.4 and the radius 3 + 20 = 23.
            float angle = turn + float(i) * 0.02f;
            float radius = 3.0f + float(i % 50);
            SoundInstance* instance = instances[size_t(i)];
            instance->SetTranslation(radius * std::sin(angle), radius * std::cos(angle), 0);
            // The message still carries the counter and time of the last step; step() moves them
            // on afterwards.
            instance->OnUpdate(update);
        }
        step();
        state.PauseTiming();
        Advance(kFrameMicroseconds);
        state.ResumeTiming();
    }
    int playing = 0;
    for (SoundInstance* instance : instances)
    {
        // A negative play position counts as not playing. It is read before Release, which may
        // destroy the instance.
        playing += instance->mVoice.GetPlayPosition() >= 0 ? 1 : 0;
        instance->Release();
    }
    state.counters["playing voices"] = playing;
    // One more frame runs after the instances are released, while the manager, the resource and
    // the device still exist.
    step();
    Advance(kFrameMicroseconds);
    manager->RemoveAllObjects();
    resource->Release();
    manager->Release();
    IopStop();
    IopResetBuiltinModules();
    HostSpuStop();
    IopModule::Reset();
    HwSoundDevice::ResetState();
    ObjectReferenceTracker::Destroy();
    ClassRegistry::Destroy();
    IopSetConsoleOutput(nullptr);
}
} // namespace

BENCHMARK(BM_ThreeHundredSoundInstancesThroughTheManager)->Unit(benchmark::kMicrosecond);

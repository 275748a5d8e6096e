#include "tools/sceneview/SceneSound.h"

#include "base/containers/PathString.h"
#include "base/containers/String.h"
#include "base/files/FileSystem.h"
#include "base/system/Heap.h"
#include "base/system/IopModule.h"
#include "host/adapters/HostFolderDevice.h"
#include "host/iop/IopHost.h"
#include "host/quillet/QuilletModule.h"
#include "host/spu2/HostSpu.h"
#include "host/system/GuestMemory.h"
#include "host/system/HostSystem.h"
#include "sound/HwSoundDevice.h"
#include "sound/HwSoundInstance.h"
#include "sound/HwSoundResource.h"
#include "sound/SoundProtocol.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

namespace
{
constexpr uint64_t kFrameMicroseconds = 16683;
constexpr uint64_t kMicrosecondsPerMillisecond = 1000;
constexpr uint64_t kStepMicroseconds = 500;
// Frames a load may take before the sound is given up.
constexpr int kLoadFrames = 60;
// Frames for the stops to reach the driver before the sounds are freed.
constexpr int kSettleFrames = 15;
constexpr float kHumNearest = 1.0f;
constexpr float kHumFarthest = 20.0f;
constexpr float kOneShotNearest = 1.0f;
constexpr float kOneShotFarthest = 15.0f;

std::vector<uint8_t> ReadFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

// A sample file's length in samples, from its header; 0 when the file is not a sample.
uint32_t SampleLength(const std::vector<uint8_t>& file)
{
    using namespace SoundProtocol;
    if (file.size() < kSampleHeaderBytes || Get32(file.data(), 0) != kSampleMagic)
    {
        return 0;
    }
    const uint32_t bytes = std::min<uint32_t>(Get32(file.data(), 12), uint32_t(file.size()) - kSampleHeaderBytes);
    return bytes / kAdpcmBlockBytes * kAdpcmBlockSamples;
}

// A stream's length in samples per channel, from its header; 0 when the header is not a stream's.
uint32_t StreamLength(const std::vector<uint8_t>& header)
{
    using namespace SoundProtocol;
    if (header.size() < kStreamHeaderBytes || Get32(header.data(), 0) != kStreamMagic)
    {
        return 0;
    }
    const uint32_t perTrack = uint32_t(header[22]) * uint32_t(header[20]);
    return perTrack == 0 ? 0 : Get32(header.data(), 12) / perTrack / kAdpcmBlockBytes * kAdpcmBlockSamples;
}

Vector4 Point(const Vector3& v)
{
    return Vector4(v.x, v.y, v.z, 1.0f);
}
} // namespace

const Vector3 SceneSound::kHumPlace(2.5f, 7.5f, 2.2f);

SceneSound::SceneSound() = default;

SceneSound::~SceneSound()
{
    Stop();
}

void SceneSound::Wait()
{
    if (mRealTime)
    {
        std::this_thread::sleep_for(std::chrono::microseconds(kFrameMicroseconds));
    }
    else
    {
        // In short steps, each polled, so the driver's threads run as often as they would in real time.
        for (uint64_t left = kFrameMicroseconds; left > 0;)
        {
            const uint64_t step = std::min(left, kStepMicroseconds);
            const uint64_t cycles = step * kHostCyclesPerMs / kMicrosecondsPerMillisecond;
            if (cycles > kHostPollCycles)
            {
                HostAdvanceCycles(cycles - kHostPollCycles);
            }
            HostPoll();
            left -= step;
        }
        return;
    }
    HostPoll();
}

bool SceneSound::Load(uint32_t handle, const std::vector<uint8_t>& bytes)
{
    HwSoundDevice& device = GetSoundDevice();
    void* data = device.AllocTransferMemory(uint32_t(bytes.size()), true);
    if (data == nullptr)
    {
        return false;
    }
    std::memcpy(data, bytes.data(), bytes.size());
    const bool started = device.LoadSound(handle, data, uint32_t(bytes.size()), true, false);
    for (int i = 0; started && i < kLoadFrames && !device.IsLoadFinished(handle); ++i)
    {
        device.Flush();
        Wait();
    }
    Heap::Free(data);
    return started && device.IsReady(handle);
}

void SceneSound::Play(HwSoundResource* resource, int32_t mode, const Vector3& place)
{
    auto voice = std::make_unique<HwSoundInstance>();
    voice->SetResource(resource);
    voice->mMode = mode;
    voice->mPosition = Point(place);
    if (voice->Start(0))
    {
        mVoices.push_back(std::move(voice));
    }
}

HwSoundResource* SceneSound::LoadSample(const std::string& name, bool looping, float nearest, float farthest)
{
    const std::vector<uint8_t> file = ReadFile(mDisc + "/SOUND/" + name + ".VAG");
    auto sample = std::make_unique<HwSoundResource>();
    sample->mLengthSamples = SampleLength(file);
    sample->mHandle = GetSoundDevice().CreateSampleResource();
    sample->mDefaultLooping = looping;
    sample->mMinDist = nearest;
    sample->mMaxDist = farthest;
    if (sample->mLengthSamples == 0 || !Load(sample->mHandle, file))
    {
        std::fprintf(stderr, "sceneview: %s.VAG could not be loaded; it stays silent\n", name.c_str());
        return nullptr;
    }
    mResources.push_back(std::move(sample));
    return mResources.back().get();
}

bool SceneSound::PlayAt(const std::string& name, const Vector3& position)
{
    if (!mStarted)
    {
        return false;
    }
    auto found = mOneShots.find(name);
    if (found == mOneShots.end())
    {
        found = mOneShots.emplace(name, LoadSample(name, false, kOneShotNearest, kOneShotFarthest)).first;
    }
    if (found->second == nullptr)
    {
        return false;
    }
    Play(found->second, HwSoundInstance::kPositioned, position);
    return true;
}

bool SceneSound::Start(const std::string& disc, const std::string& module, const std::string& wav)
{
    Stop();
    mRealTime = wav.empty();
    mDisc = disc;
    HostSpuSettings settings;
    settings.mOutput = mRealTime ? HostSpuOutput::Sdl : HostSpuOutput::Wav;
    settings.mWavPath = wav;
    if (!HostSpuStart(settings))
    {
        std::fprintf(stderr, "sceneview: the sound output could not be opened\n");
        return false;
    }
    QuilletRegisterModule();
    IopStart(HostPtr);
    mStarted = true;
    const std::filesystem::path modulePath(module);
    if (!FileSystem::Mount(
            "binaries:", new HostFolderDevice(modulePath.parent_path().string(), PathString("binaries:")), false) ||
        !FileSystem::Mount("snd:", new HostFolderDevice(disc + "/SOUND", PathString("snd:")), false))
    {
        std::fprintf(stderr, "sceneview: the sound folders could not be mounted\n");
        return false;
    }
    HwSoundDevice& device = GetSoundDevice();
    if (!device.Initialize())
    {
        std::fprintf(stderr, "sceneview: the sound driver did not start\n");
        return false;
    }

    std::vector<uint8_t> stream = ReadFile(disc + "/SOUND/MUSIC.MSS");
    stream.resize(std::min<size_t>(stream.size(), SoundProtocol::kStreamHeaderBytes));
    auto music = std::make_unique<HwSoundResource>();
    music->mType = HwSoundResource::kPrebuffer;
    music->mLengthSamples = StreamLength(stream);
    music->mDefaultLooping = true;
    music->mHandle = device.CreateStreamResource(String("snd:MUSIC"), false);
    if (music->mLengthSamples == 0 || !Load(music->mHandle, stream))
    {
        std::fprintf(stderr, "sceneview: MUSIC.MSS could not be loaded; it stays silent\n");
    }
    else
    {
        mResources.push_back(std::move(music));
        Play(mResources.back().get(), 0, Vector3(0.0f, 0.0f, 0.0f));
    }

    if (HwSoundResource* hum = LoadSample("HUM", true, kHumNearest, kHumFarthest))
    {
        Play(hum, HwSoundInstance::kPositioned, kHumPlace);
    }
    return true;
}

void SceneSound::Frame(const Vector3& eye, float yaw)
{
    if (!mStarted)
    {
        return;
    }
    HwSoundDevice& device = GetSoundDevice();
    device.SetListener(Point(eye), Vector4(), Vector4(std::sin(yaw), std::cos(yaw), 0.0f, 0.0f),
                       Vector4(0.0f, 0.0f, 1.0f, 0.0f));
    device.Flush();
    if (mRealTime)
    {
        HostPoll();
    }
}

void SceneSound::Stop()
{
    if (!mStarted)
    {
        return;
    }
    HwSoundDevice& device = GetSoundDevice();
    mVoices.clear();
    for (int i = 0; i < kSettleFrames; ++i)
    {
        device.Flush();
        Wait();
    }
    mResources.clear();
    mOneShots.clear();
    device.Flush();
    Wait();
    device.Shutdown();
    IopStop();
    HostSpuStop();
    IopModule::Reset();
    mStarted = false;
}

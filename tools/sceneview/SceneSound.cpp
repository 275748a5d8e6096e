/*
 * Runs the scene's sound on the emulated sound processor, from opening the output to taking it
 * down. Start builds a private object database with its sound manager, and the loaders read each
 * disc file, put a resource in that database and run whole frames of Update and PassFrame until
 * the driver has answered or the wait runs out. Update sends the manager one frame's message,
 * while PassFrame lets the clock and the driver's threads move on, so a wait needs both. After
 * Start the caller drives Frame once per frame, and Stop undoes everything in reverse. The raw
 * resource and manager pointers kept here are owned by the database and must not outlive it.
 */
#include "tools/sceneview/SceneSound.h"

#include "base/containers/PathString.h"
#include "base/containers/String.h"
#include "base/files/File.h"
#include "base/files/FileModuleClient.h"
#include "base/files/FileSystem.h"
#include "base/system/Heap.h"
#include "core/object/MsgBase.h"
#include "core/object/ObjectDatabase.h"
#include "host/spu2/HostSpu.h"
#include "host/system/HostSystem.h"
#include "sound/HwSoundDevice.h"
#include "sound/InterleavedSoundStream.h"
#include "sound/SoundInstance.h"
#include "sound/SoundLibrary.h"
#include "sound/SoundManager.h"
#include "sound/SoundProtocol.h"
#include "sound/SoundResource.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <thread>

namespace
{
// The disc's sounds lie beside its archive.
constexpr const char* kSoundFolder = "cdrom0:SOUND/";
constexpr uint64_t kFrameMicroseconds = 16683;
constexpr uint64_t kMicrosecondsPerMillisecond = 1000;
// PassFrame cuts a virtual frame into steps of this size: 16683 microseconds make 33 whole steps
// and a last one of 183.
constexpr uint64_t kStepMicroseconds = 500;
// Frames a load may take before the sound is given up.
constexpr int kLoadFrames = 60;
// Frames for the stops to reach the driver before the sounds are freed.
constexpr int kSettleFrames = 15;
constexpr float kHumNearest = 1.0f;
constexpr float kHumFarthest = 20.0f;
constexpr float kOneShotNearest = 1.0f;
constexpr float kOneShotFarthest = 15.0f;
// The ambience's file and its two stereo channels' names.
constexpr const char* kAmbienceFile = "AMBIENT.MSS";
constexpr const char* kAmbienceName = "Ambient";
constexpr const char* kAmbienceChannels[] = {"Room", "Hall"};

// A file of the disc, read through the file module; empty when it cannot be read.
std::vector<uint8_t> ReadFile(const std::string& path)
{
    File file;
    if (!file.Open(PathString(path.c_str()), FileModeRead))
    {
        return {};
    }
    // An empty file gives an empty vector and skips the read, so callers see it just as they see a
    // file that did not open.
    std::vector<uint8_t> bytes(size_t(file.GetLength()));
    if (!bytes.empty() && !file.Read(bytes.data(), uint32_t(bytes.size())))
    {
        // A failed read drops the whole buffer, so no caller parses zeros as a header.
        bytes.clear();
    }
    return bytes;
}

// A sample file's length in samples, from its header; 0 when the file is not a sample.
uint32_t SampleLength(const std::vector<uint8_t>& file)
{
    using namespace SoundProtocol;
    if (file.size() < kSampleHeaderBytes || Get32(file.data(), 0) != kSampleMagic)
    {
        return 0;
    }
    // The length in the header is cut to what the file really holds, so a truncated file does not
    // claim more samples than it has. The subtraction cannot wrap, because a file shorter than the
    // header was turned away above. Dividing before multiplying drops an incomplete last block.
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
    // The data length at offset 12 is shared out by the product of these two header bytes: with 2
    // and 2, each channel gets a quarter of it. A zero in either would divide by zero, so it
    // yields length 0, which the loaders treat as not loadable. Nothing is checked against the
    // file's size here, since callers pass the header alone.
    const uint32_t perTrack = uint32_t(header[22]) * uint32_t(header[20]);
    return perTrack == 0 ? 0 : Get32(header.data(), 12) / perTrack / kAdpcmBlockBytes * kAdpcmBlockSamples;
}

Vector4 Point(const Vector3& v)
{
    return Vector4(v.x, v.y, v.z, 1.0f);
}

// The sound manager's update carries the scene's fixed step.
constexpr float kFrameSeconds = float(kFrameMicroseconds) / 1e6f;
} // namespace

const Vector3 SceneSound::kHumPlace(2.5f, 7.5f, 2.2f);

SceneSound::SceneSound() = default;

SceneSound::~SceneSound()
{
    Stop();
}

// In virtual time nothing sleeps: the clock moves only by what is advanced here, with a poll after
// each step.
void SceneSound::PassFrame()
{
    if (mRealTime)
    {
        std::this_thread::sleep_for(std::chrono::microseconds(kFrameMicroseconds));
        HostPoll();
        return;
    }
    for (uint64_t left = kFrameMicroseconds; left > 0;)
    {
        const uint64_t step = std::min(left, kStepMicroseconds);
        const uint64_t cycles = step * kHostCyclesPerMs / kMicrosecondsPerMillisecond;
        // The poll's own kHostPollCycles are taken out of the step's advance. A step no longer
        // than that gets the poll alone, which also keeps the unsigned subtraction from wrapping.
        if (cycles > kHostPollCycles)
        {
            HostAdvanceCycles(cycles - kHostPollCycles);
        }
        HostPoll();
        left -= step;
    }
}

void SceneSound::Update()
{
    MsgUpdate update;
    update.mCounter = ++mFrame;
    update.mDelta = kFrameSeconds;
    update.mDeltaMs = int32_t(kFrameMicroseconds / kMicrosecondsPerMillisecond);
    update.mTime = float(mFrame) * kFrameSeconds;
    // Total time is worked out from the frame count and not by adding up mDeltaMs, which is cut to
    // 16: after 60 frames this gives 1000 ms where the sum would give 960. The product is taken in
    // 64 bits because a 32-bit one would overflow after about 128,700 frames.
    update.mTimeMs = int32_t(uint64_t(mFrame) * kFrameMicroseconds / kMicrosecondsPerMillisecond);
    // Through the database, so the placed instances follow their nodes as the manager's own update runs.
    mDatabase->BroadcastMessage(update);
    // The stream's opens and reads wait in the file module's batch: the frame's end sends it without waiting, as the
    // game system's end of frame does.
    FileModuleClient::SendBatch(false);
}

// Needs mDatabase, and blocks for up to kLoadFrames frames, about one second of scene time, while
// the manager keeps updating the sounds already playing.
SoundResource* SceneSound::Load(const std::string& file, uint32_t type, bool looping, float nearest, float farthest)
{
    std::vector<uint8_t> bytes = ReadFile(std::string(kSoundFolder) + file);
    const bool stream = type != HwSoundResource::kNormal;
    if (stream)
    {
        // Only ever shortens: a file smaller than the header keeps its size and then fails
        // StreamLength's size check.
        bytes.resize(std::min<size_t>(bytes.size(), SoundProtocol::kStreamHeaderBytes));
    }
    const std::string name = file.substr(0, file.find('.'));
    Counted<SoundResource> resource(new SoundResource());
    resource->SetName(String(name.c_str()));
    HwSoundResource& sound = resource->mHwSound;
    sound.mType = type;
    sound.mLengthSamples = stream ? StreamLength(bytes) : SampleLength(bytes);
    // The path goes without its extension: "MUSIC.MSS" becomes "cdrom0:SOUND/MUSIC".
    sound.mPath = String((std::string(kSoundFolder) + name).c_str());
    resource->SetDefaultLooping(looping);
    resource->SetMinDist(nearest);
    resource->SetMaxDist(farthest);
    mDatabase->AddObject(resource.Get());
    // A length of 0 stands for an unreadable file or a wrong header, and then no data is allocated
    // and no load is requested.
    void* data = sound.mLengthSamples == 0 ? nullptr : sound.AllocData(uint32_t(bytes.size()));
    if (data != nullptr)
    {
        std::memcpy(data, bytes.data(), bytes.size());
        if (sound.SetData(data, uint32_t(bytes.size())))
        {
            resource->RequestLoad();
        }
        else
        {
            // The buffer is still ours when SetData refuses it; once accepted it belongs to the
            // sound and must not be freed here.
            Heap::Free(data);
        }
    }
    // Update comes first so that the manager steps the load and its requests are sent, then
    // PassFrame gives the driver time to answer them.
    for (int i = 0; i < kLoadFrames && sound.mLoadState != HwSoundResource::Idle; ++i)
    {
        Update();
        PassFrame();
    }
    const bool loaded = resource->IsLoaded();
    if (!loaded)
    {
        std::fprintf(stderr, "sceneview: %s could not be loaded; it stays silent\n", file.c_str());
        mDatabase->RemoveObject(resource.Get());
    }
    // The database holds a loaded sound; one that did not load goes with the handle.
    return loaded ? resource.Get() : nullptr;
}

InterleavedSoundStream* SceneSound::LoadAmbience()
{
    std::vector<uint8_t> bytes = ReadFile(std::string(kSoundFolder) + kAmbienceFile);
    bytes.resize(std::min<size_t>(bytes.size(), SoundProtocol::kStreamHeaderBytes));
    Counted<InterleavedSoundStream> stream(new InterleavedSoundStream());
    (void)stream->SetName(String(kAmbienceName));
    for (const char* channel : kAmbienceChannels)
    {
        stream->mChannelNames.Add(String(channel));
        // Channel and resource names are filled in step, so the same index in both arrays means
        // the same ambience.
        stream->mResourceNames.Add(String(channel));
    }
    HwSoundResource& sound = stream->mHwSound;
    const std::string file(kAmbienceFile);
    sound.mLengthSamples = StreamLength(bytes);
    sound.mPath = String((std::string(kSoundFolder) + file.substr(0, file.find('.'))).c_str());
    mDatabase->AddObject(stream.Get());
    void* data = sound.mLengthSamples == 0 ? nullptr : sound.AllocData(uint32_t(bytes.size()));
    if (data != nullptr)
    {
        std::memcpy(data, bytes.data(), bytes.size());
        if (sound.SetData(data, uint32_t(bytes.size())))
        {
            stream->Preload();
        }
        else
        {
            Heap::Free(data);
        }
    }
    for (int i = 0; i < kLoadFrames && sound.mLoadState != HwSoundResource::Idle; ++i)
    {
        Update();
        PassFrame();
    }
    // Removal may drop the database's reference, but the local handle keeps the stream alive until
    // the return.
    if (!sound.IsReady())
    {
        std::fprintf(stderr, "sceneview: %s could not be loaded; the ambience stays silent\n", kAmbienceFile);
        mDatabase->RemoveObject(stream.Get());
        return nullptr;
    }
    return stream.Get();
}

Counted<SoundInstance> SceneSound::Play(SoundResource* resource, const Vector3* place)
{
    // The new reference passes to the caller; the result is null when the resource yields no
    // SoundInstance.
    Counted<SoundInstance> instance(RttiCast<SoundInstance>(resource->CreateInstance(mDatabase.get(), true)));
    if (instance == nullptr)
    {
        return nullptr;
    }
    // Mode and place are set before Play, so the voice does not start with the wrong ones.
    instance->SetMode(place != nullptr ? SoundInstance::k3DPositional : SoundInstance::kNonPositional);
    if (place != nullptr)
    {
        instance->SetTranslation(place->x, place->y, place->z);
        instance->SetChanged();
    }
    instance->Play(0);
    return instance;
}

SoundResource* SceneSound::OneShot(const std::string& name)
{
    auto found = mOneShots.find(name);
    if (found == mOneShots.end())
    {
        // A null from a failed load is stored as well, so later calls find the entry and neither
        // read the disc nor report again.
        found =
            mOneShots
                .emplace(name, Load(name + ".VAG", HwSoundResource::kNormal, false, kOneShotNearest, kOneShotFarthest))
                .first;
    }
    return found->second;
}

void SceneSound::Preload(const std::string& name)
{
    if (mStarted)
    {
        OneShot(name);
    }
}

bool SceneSound::PlayAt(const std::string& name, const Vector3& position)
{
    if (!mStarted)
    {
        return false;
    }
    SoundResource* sound = OneShot(name);
    return sound != nullptr && sound->PlayAt(position) != nullptr;
}

bool SceneSound::Start(SceneSoundOutput output, const std::string& wav)
{
    Stop();
    // Set before any loading, since the loaders wait through PassFrame, which chooses sleep or
    // virtual clock by it.
    mRealTime = output == SceneSoundOutput::Device;
    HostSpuSettings settings;
    settings.mOutput = output == SceneSoundOutput::Device ? HostSpuOutput::Sdl
                       : output == SceneSoundOutput::Wav  ? HostSpuOutput::Wav
                                                          : HostSpuOutput::None;
    settings.mWavPath = wav;
    // Without a sound device the scene is still shown, its sound mixed for nobody (one warning says so).
    settings.mWithoutDeviceGoOn = output == SceneSoundOutput::Device;
    if (!HostSpuStart(settings))
    {
        std::fprintf(stderr, "sceneview: the sound output could not be opened\n");
        return false;
    }
    // Set as soon as the output is open, so that when a later step fails, Stop still takes down
    // whatever was brought up.
    mStarted = true;
    RegisterSound();
    mDatabase = std::make_unique<ObjectDatabase>();
    mManager = RttiCast<SoundManager>(mDatabase->AddManagerOfClass(&SoundManager::StaticClassDescriptor));
    if (mManager == nullptr)
    {
        return false;
    }
    mManager->Initialize(0);
    if (!mManager->mInitialised)
    {
        std::fprintf(stderr, "sceneview: the sound driver did not start\n");
        return false;
    }
    if (SoundResource* music = Load("MUSIC.MSS", HwSoundResource::kPrebuffer, true, kHumNearest, kHumFarthest))
    {
        mMusic = Play(music, nullptr);
    }
    if (SoundResource* hum = Load("HUM.VAG", HwSoundResource::kNormal, true, kHumNearest, kHumFarthest))
    {
        mHum = Play(hum, &kHumPlace);
    }
    mAmbience = LoadAmbience();
    return true;
}

void SceneSound::Frame(const Vector3& eye, float yaw)
{
    if (!mStarted)
    {
        return;
    }
    // Yaw 0 looks along +y and a quarter turn along +x, with +z up. Directions carry w = 0, the
    // eye's position w = 1.
    GetSoundDevice().SetListener(Point(eye), Vector4(), Vector4(std::sin(yaw), std::cos(yaw), 0.0f, 0.0f),
                                 Vector4(0.0f, 0.0f, 1.0f, 0.0f));
    Update();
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
    if (mManager != nullptr)
    {
        mManager->StopAll();
    }
    // Voices are stopped before their handles are let go, and both happen while the manager can
    // still pass the stops on.
    for (Counted<SoundInstance>* held : {&mMusic, &mHum})
    {
        if (*held != nullptr)
        {
            (*held)->mVoice.Stop();
            *held = nullptr;
        }
    }
    if (mAmbience != nullptr)
    {
        mAmbience->mVoice.Stop();
        mAmbience = nullptr;
    }
    // About a quarter of a second of frames. Update broadcasts through the database, hence the
    // null check for a Start that got no further than the output.
    for (int i = 0; mDatabase != nullptr && i < kSettleFrames; ++i)
    {
        Update();
        PassFrame();
    }
    // The map holds plain pointers into the database, so it is emptied before the objects go.
    mOneShots.clear();
    if (mDatabase != nullptr)
    {
        mDatabase->RemoveAllObjects();
        mDatabase.reset();
        mManager = nullptr;
    }
    // The flushed commands get one more frame to reach the driver before the device shuts down,
    // and the sound processor under it stops last.
    device.Flush();
    PassFrame();
    device.Shutdown();
    HostSpuStop();
    mStarted = false;
}

// Plays the sample disc's sounds and music through the sound device and the real sound driver module for a number of
// seconds: the looping hum and the music stream all along, the short sounds in turn around the listener. With --wav
// the run is headless, in virtual time, and the mix goes to a WAV file (--check then fails when it is silent);
// otherwise the mix is heard through SDL audio in real time.
//
//   soundplay --disc <disc folder> --module <CHORLAP.IRX> [--seconds N] [--wav out.wav [--check]]

#include "base/containers/PathString.h"
#include "base/containers/String.h"
#include "base/files/FileSystem.h"
#include "base/system/Heap.h"
#include "base/system/IopModule.h"
#include "host/adapters/HostFolderDevice.h"
#include "host/commandline/MessageSafeText.h"
#include "host/commandline/OptionReader.h"
#include "host/iop/IopHost.h"
#include "host/quillet/QuilletModule.h"
#include "host/spu2/HostSpu.h"
#include "host/spu2/SpuWavFile.h"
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
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <strings.h>
#include <thread>
#include <vector>

namespace
{
// A run of a hundredth of a second up to an hour.
constexpr double kMinSeconds = 0.01;
constexpr double kMaxSeconds = 3600.0;
// The file name the sound device loads its driver module by.
constexpr const char* kModuleFile = "Chorlap.irx";
constexpr uint64_t kFrameMicroseconds = 16683;
constexpr uint64_t kStepMicroseconds = 500;
// Frames the device may take to finish a load before the sound is given up.
constexpr int kLoadFrames = 60;
// The short sounds start this many frames apart, each at the next place around the listener.
constexpr int kShortSoundInterval = 30;
constexpr float kShortSoundDistance = 4.0f;
// A mix whose peak stays below this is silent.
constexpr int kSilencePeak = 64;

struct Options
{
    std::string mDisc;
    std::string mModule;
    std::string mWav;
    double mSeconds = 5.0;
    bool mCheck = false;
};

// False when the program ends now, with the status in status.
bool ParseOptions(int argc, char** argv, Options& options, int& status)
{
    OptionReader reader("soundplay",
                        "soundplay --disc <folder> --module <file> [--seconds N] [--wav out.wav [--check]]");
    reader.Text("--disc", options.mDisc)
        .Text("--module", options.mModule)
        .Text("--wav", options.mWav)
        .Real("--seconds", options.mSeconds, kMinSeconds, kMaxSeconds)
        .Flag("--check", options.mCheck);
    if (!reader.Read(argc, argv))
    {
        status = reader.ExitStatus();
        return false;
    }
    status = 2;
    if (options.mDisc.empty() || options.mModule.empty())
    {
        status = reader.Refuse("--disc and --module are needed");
        return false;
    }
    // The sound device loads its module by its own name from the binaries device, which is the given file's folder: a
    // file of another name would never be read, and the failure would name a file the user did not give.
    const std::filesystem::path module(options.mModule);
    if (strcasecmp(module.filename().c_str(), kModuleFile) != 0)
    {
        std::fprintf(stderr, "soundplay: --module \"%s\": the sound driver module is read as %s from its folder\n",
                     MessageSafeText(options.mModule).c_str(), kModuleFile);
        return false;
    }
    std::error_code error;
    if (!std::filesystem::is_regular_file(module, error))
    {
        std::fprintf(stderr, "soundplay: --module \"%s\": no such file\n", MessageSafeText(options.mModule).c_str());
        return false;
    }
    return true;
}

std::vector<uint8_t> ReadFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

class Player
{
public:
    explicit Player(bool realTime) : mRealTime(realTime) {}

    // One game frame: the batch exchanged, then a frame's time.
    void Frame()
    {
        GetSoundDevice().Flush();
        if (mRealTime)
        {
            std::this_thread::sleep_for(std::chrono::microseconds(kFrameMicroseconds));
            HostPoll();
            return;
        }
        for (uint64_t left = kFrameMicroseconds; left > 0;)
        {
            uint64_t step = std::min(left, kStepMicroseconds);
            uint64_t cycles = step * kHostCyclesPerMs / 1000;
            if (cycles > kHostPollCycles)
            {
                HostAdvanceCycles(cycles - kHostPollCycles);
            }
            HostPoll();
            left -= step;
        }
    }

    // The file given to the device for the resource; false when it is refused or does not finish loading.
    bool Load(uint32_t handle, const std::vector<uint8_t>& bytes)
    {
        HwSoundDevice& device = GetSoundDevice();
        void* data = device.AllocTransferMemory(uint32_t(bytes.size()), true);
        if (!data)
        {
            return false;
        }
        std::memcpy(data, bytes.data(), bytes.size());
        bool started = device.LoadSound(handle, data, uint32_t(bytes.size()), true, false);
        for (int i = 0; started && i < kLoadFrames && !device.IsLoadFinished(handle); ++i)
        {
            Frame();
        }
        Heap::Free(data);
        return started && device.IsReady(handle);
    }

private:
    bool mRealTime;
};

// A sample file's length in samples, from its header; 0 when the file is not a sample.
uint32_t SampleLength(const std::vector<uint8_t>& file)
{
    using namespace SoundProtocol;
    if (file.size() < kSampleHeaderBytes || Get32(file.data(), 0) != kSampleMagic)
    {
        return 0;
    }
    uint32_t bytes = std::min<uint32_t>(Get32(file.data(), 12), uint32_t(file.size()) - kSampleHeaderBytes);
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
    uint32_t channels = header[22];
    uint32_t tracks = header[20];
    uint32_t perTrack = channels * tracks;
    return perTrack == 0 ? 0 : Get32(header.data(), 12) / perTrack / kAdpcmBlockBytes * kAdpcmBlockSamples;
}

bool CheckNotSilent(const std::string& wav)
{
    SpuWavData data;
    std::string error;
    if (!SpuReadWav(wav.c_str(), data, error))
    {
        std::fprintf(stderr, "soundplay: %s\n", error.c_str());
        return false;
    }
    int peak = 0;
    for (int16_t sample : data.mSamples)
    {
        peak = std::max(peak, std::abs(int(sample)));
    }
    std::printf("soundplay: %zu frames, peak %d\n", data.GetFrames(), peak);
    return peak >= kSilencePeak;
}
} // namespace

int main(int argc, char** argv)
{
    Options options;
    int status = 0;
    if (!ParseOptions(argc, argv, options, status))
    {
        return status;
    }
    bool headless = !options.mWav.empty();
    HostSetTimeMode(headless ? HostTimeMode::Virtual : HostTimeMode::Real);
    HostSpuSettings settings;
    settings.mOutput = headless ? HostSpuOutput::Wav : HostSpuOutput::Sdl;
    settings.mWavPath = options.mWav;
    if (!HostSpuStart(settings))
    {
        std::fprintf(stderr, "soundplay: the sound output could not be opened\n");
        return EXIT_FAILURE;
    }
    QuilletRegisterModule();
    IopStart(HostPtr);

    std::filesystem::path module(options.mModule);
    // The file system holds the devices from here on.
    if (!FileSystem::Mount("binaries:", new HostFolderDevice(module.parent_path().string(), PathString("binaries:")),
                           false) ||
        !FileSystem::Mount("snd:", new HostFolderDevice(options.mDisc + "/SOUND", PathString("snd:")), false))
    {
        std::fprintf(stderr, "soundplay: the folders could not be mounted\n");
        return EXIT_FAILURE;
    }

    HwSoundDevice& device = GetSoundDevice();
    if (!device.Initialize())
    {
        std::fprintf(stderr, "soundplay: the sound driver module \"%s\" did not start\n",
                     MessageSafeText(options.mModule).c_str());
        return EXIT_FAILURE;
    }
    device.SetListener(Vector4(0, 0, 0, 1), Vector4(), Vector4(0, 1, 0, 0), Vector4(0, 0, 1, 0));
    Player player(!headless);

    // Resources and voices live until the end of the run; a sound that does not load is reported and left out.
    const char* const shortNames[] = {"BEEP", "BURST", "CHIME"};
    std::vector<std::unique_ptr<HwSoundResource>> resources;
    std::vector<std::unique_ptr<HwSoundInstance>> voices;
    auto loadSample = [&](const char* name, bool loop) -> HwSoundResource*
    {
        std::vector<uint8_t> file = ReadFile(options.mDisc + "/SOUND/" + name + ".VAG");
        auto resource = std::make_unique<HwSoundResource>();
        resource->mLengthSamples = SampleLength(file);
        resource->mHandle = device.CreateSampleResource();
        resource->mDefaultLooping = loop;
        resource->mMinDist = 1.0f;
        resource->mMaxDist = 20.0f;
        if (resource->mLengthSamples == 0 || !player.Load(resource->mHandle, file))
        {
            std::fprintf(stderr, "soundplay: %s.VAG could not be loaded; it stays silent\n", name);
            return nullptr;
        }
        resources.push_back(std::move(resource));
        return resources.back().get();
    };
    auto start = [&](HwSoundResource* resource, int32_t mode, const Vector4& position)
    {
        if (!resource)
        {
            return;
        }
        auto voice = std::make_unique<HwSoundInstance>();
        voice->SetResource(resource);
        voice->mMode = mode;
        voice->mPosition = position;
        if (voice->Start(0))
        {
            voices.push_back(std::move(voice));
        }
    };

    start(loadSample("HUM", true), 0, Vector4(0, 0, 0, 1));
    {
        std::vector<uint8_t> stream = ReadFile(options.mDisc + "/SOUND/MUSIC.MSS");
        stream.resize(std::min<size_t>(stream.size(), SoundProtocol::kStreamHeaderBytes));
        auto music = std::make_unique<HwSoundResource>();
        music->mType = HwSoundResource::kPrebuffer;
        music->mLengthSamples = StreamLength(stream);
        music->mDefaultLooping = true;
        music->mHandle = device.CreateStreamResource(String("snd:MUSIC"), false);
        if (music->mLengthSamples == 0 || !player.Load(music->mHandle, stream))
        {
            std::fprintf(stderr, "soundplay: MUSIC.MSS could not be loaded; it stays silent\n");
        }
        else
        {
            resources.push_back(std::move(music));
            start(resources.back().get(), 0, Vector4(0, 0, 0, 1));
        }
    }
    HwSoundResource* shortSounds[3];
    for (int i = 0; i < 3; ++i)
    {
        shortSounds[i] = loadSample(shortNames[i], false);
    }

    int frames = int(options.mSeconds * 1e6 / double(kFrameMicroseconds));
    for (int frame = 0; frame < frames; ++frame)
    {
        if (frame % kShortSoundInterval == 0)
        {
            int turn = frame / kShortSoundInterval;
            float angle = float(turn) * 1.3f;
            start(shortSounds[turn % 3], HwSoundInstance::kPositioned,
                  Vector4(kShortSoundDistance * std::cos(angle), kShortSoundDistance * std::sin(angle), 0, 1));
        }
        player.Frame();
    }

    // The stops reach the driver before the sounds are freed.
    voices.clear();
    constexpr int kSettleFrames = 15;
    for (int i = 0; i < kSettleFrames; ++i)
    {
        player.Frame();
    }
    resources.clear();
    player.Frame();
    device.Shutdown();
    IopStop();
    HostSpuStop();
    FileSystem::UnmountAll();
    IopModule::Reset();
    // HostSpu reported what was lost.
    if (HostSpuOutputFailed())
    {
        return EXIT_FAILURE;
    }
    if (headless && options.mCheck && !CheckNotSilent(options.mWav))
    {
        std::fprintf(stderr, "soundplay: the mix is silent\n");
        return EXIT_FAILURE;
    }
    return EXIT_SUCCESS;
}

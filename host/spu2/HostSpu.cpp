#include "host/spu2/HostSpu.h"

#include "host/sdl/HostSdl.h"
#include "host/spu2/SpuWavFile.h"
#include "host/system/HostReport.h"
#include "host/system/HostSystem.h"

#include <SDL.h>

#include <algorithm>

namespace
{
// One frame of 48 kHz on the I/O processor's clock of 36.864 MHz.
constexpr uint64_t kClocksPerFrame = IOP_SYSTEM_CLOCK_HZ / IOP_SPU_SAMPLE_RATE;
// The users of the voices (a stream that refills the half its voice has left) must see the addresses move at least
// this often.
constexpr int kSliceFrames = 256;
constexpr int kChannels = 2;
// What the SDL device asks for at a time: two slices.
constexpr uint16_t kSdlDeviceFrames = 512;

struct State
{
    std::mutex mLock;
    SoundProcessor mProcessor;
    bool mStarted = false;
    HostSpuOutput mOutput = HostSpuOutput::None;
    SpuWavWriter mWav;
    bool mWavFailed = false;
    // The clock the mix follows: the last time seen, and the ticks not yet mixed (less than a frame).
    bool mHaveClock = false;
    uint64_t mLastClock = 0;
    uint64_t mPendingClocks = 0;
    uint64_t mFrames = 0;
    SDL_AudioDeviceID mDevice = 0;
};

// Never destroyed: the SDL thread or an I/O processor thread may still be in a call while the process ends.
State& S()
{
    static State* state = new State;
    return *state;
}

uint64_t IopClock()
{
    return IopGetKernel()->GetSystemTime();
}

// Mixes frames and hands them to the output. With the lock held.
void MixLocked(State& s, uint64_t frames)
{
    int16_t slice[kSliceFrames * kChannels];
    while (frames > 0)
    {
        int count = int(std::min<uint64_t>(frames, kSliceFrames));
        s.mProcessor.Render(slice, count);
        if (s.mOutput == HostSpuOutput::Wav && !s.mWavFailed && !s.mWav.Write(slice, size_t(count)))
        {
            s.mWavFailed = true;
            HostReport("Sound: the WAV output could not be written; the rest of the sound is dropped");
        }
        s.mFrames += uint64_t(count);
        frames -= uint64_t(count);
    }
}

// The clock-driven outputs catch up with the clock, when at least that many frames are due. With the lock held.
void CatchUpLocked(State& s, uint64_t now, uint64_t atLeast = 0)
{
    if (!s.mStarted || s.mOutput == HostSpuOutput::Sdl)
    {
        return;
    }
    // A restarted I/O processor begins its clock again: the mix goes on from there.
    if (s.mHaveClock && now > s.mLastClock)
    {
        s.mPendingClocks += now - s.mLastClock;
    }
    s.mHaveClock = true;
    s.mLastClock = now;
    uint64_t frames = s.mPendingClocks / kClocksPerFrame;
    if (frames == 0 || frames < atLeast)
    {
        return;
    }
    s.mPendingClocks %= kClocksPerFrame;
    MixLocked(s, frames);
}

// Delivery points come far more often than frames; nobody looks at the voices between them but through the kernel's
// calls, which catch up themselves, so a delivery point mixes only once a whole slice is due.
void PollHook(void*)
{
    State& s = S();
    uint64_t now = IopClock();
    std::lock_guard<std::mutex> lock(s.mLock);
    CatchUpLocked(s, now, kSliceFrames);
}

void SdlCallback(void*, Uint8* stream, int length)
{
    State& s = S();
    auto* out = reinterpret_cast<int16_t*>(stream);
    int frames = length / int(kChannels * sizeof(int16_t));
    // A slice at a time, so that the I/O processor's threads get the lock between slices.
    while (frames > 0)
    {
        int count = std::min(frames, kSliceFrames);
        {
            std::lock_guard<std::mutex> lock(s.mLock);
            s.mProcessor.Render(out, count);
            s.mFrames += uint64_t(count);
        }
        out += count * kChannels;
        frames -= count;
    }
}

// False, with the reason in why, when no device opens.
bool OpenSdl(State& s, std::string& why)
{
    if (!HostSdlStart(HostSdlSubsystem::Audio))
    {
        why = std::string("SDL cannot start its audio: ") + SDL_GetError();
        return false;
    }
    SDL_AudioSpec want = {};
    want.freq = int(IOP_SPU_SAMPLE_RATE);
    want.format = AUDIO_S16SYS;
    want.channels = kChannels;
    want.samples = kSdlDeviceFrames;
    want.callback = SdlCallback;
    SDL_AudioSpec have = {};
    // SDL converts to whatever the device takes: the callback always sees 48 kHz 16-bit stereo.
    s.mDevice = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (s.mDevice == 0)
    {
        why = std::string("SDL cannot open an audio device: ") + SDL_GetError();
        HostSdlStop(HostSdlSubsystem::Audio);
        return false;
    }
    return true;
}

void CloseSdl(State& s)
{
    if (s.mDevice != 0)
    {
        // Waits for a callback under way; the lock is not held here, so it can end.
        SDL_CloseAudioDevice(s.mDevice);
        s.mDevice = 0;
        HostSdlStop(HostSdlSubsystem::Audio);
    }
}

// --- The kernel's calls ---

// A call on the processor at the clock's present time: the mix catches up first, so that the call sees the voices
// where that time puts them.
template <typename Call>
auto AtPresent(Call call)
{
    State& s = S();
    uint64_t now = IopClock();
    std::lock_guard<std::mutex> lock(s.mLock);
    CatchUpLocked(s, now);
    return call(s.mProcessor, now);
}

int KInit()
{
    return AtPresent(
        [](SoundProcessor& spu, uint64_t)
        {
            spu.Reset();
            return 0;
        });
}

int KSetVoice(int core, int voice, int reg, uint32_t value)
{
    return AtPresent([&](SoundProcessor& spu, uint64_t) { return spu.SetVoice(core, voice, reg, value); });
}

int KGetVoice(int core, int voice, int reg)
{
    return AtPresent([&](SoundProcessor& spu, uint64_t) { return spu.GetVoice(core, voice, reg); });
}

int KSetCore(int core, int reg, uint32_t value)
{
    return AtPresent([&](SoundProcessor& spu, uint64_t) { return spu.SetCore(core, reg, value); });
}

int KGetCore(int core, int reg)
{
    return AtPresent([&](SoundProcessor& spu, uint64_t) { return spu.GetCore(core, reg); });
}

int KSetEffect(int core, const IopSpuEffect* effect)
{
    return AtPresent([&](SoundProcessor& spu, uint64_t) { return spu.SetEffect(core, *effect); });
}

int KGetEffect(int core, IopSpuEffect* effect)
{
    return AtPresent([&](SoundProcessor& spu, uint64_t) { return spu.GetEffect(core, *effect); });
}

int KClearEffect(int core)
{
    return AtPresent([&](SoundProcessor& spu, uint64_t) { return spu.ClearEffect(core); });
}

int KTransfer(int channel, IopAddr source, uint32_t address, uint32_t size)
{
    const auto* bytes = static_cast<const uint8_t*>(IopMemoryPointer(source, size));
    return AtPresent([&](SoundProcessor& spu, uint64_t now)
                     { return spu.Transfer(channel, bytes, address, size, now); });
}

int KTransferTimeLeft(int channel)
{
    return AtPresent([&](SoundProcessor& spu, uint64_t now) { return spu.TransferTimeLeft(channel, now); });
}

const IopSoundProcessor kKernelCalls = {
    KInit, KSetVoice, KGetVoice, KSetCore, KGetCore, KSetEffect, KGetEffect, KClearEffect, KTransfer, KTransferTimeLeft,
};

const void* ReadIop(uint32_t address, uint32_t size)
{
    return IopMemoryPointer(address, size);
}
// However the process ends (HostExitProcess), the WAV file gets its header's sizes: what was mixed is kept, nothing
// more is mixed. Another thread may hold the lock as the process ends; waiting for it could hang the end.
void CompleteWavAtExit()
{
    State& s = S();
    std::unique_lock<std::mutex> lock(s.mLock, std::try_to_lock);
    if (!lock.owns_lock())
    {
        HostReport("Sound: the WAV output is left incomplete: the sound processor was in use as the program ended");
        return;
    }
    if (!s.mWav.Close() && !s.mWavFailed)
    {
        s.mWavFailed = true;
        HostReport("Sound: the WAV output could not be completed");
    }
}
} // namespace

bool HostSpuStart(const HostSpuSettings& settings)
{
    HostSpuStop();
    State& s = S();
    {
        std::lock_guard<std::mutex> lock(s.mLock);
        s.mProcessor.ClearMemory();
        s.mProcessor.Reset();
        s.mOutput = settings.mOutput;
        s.mWavFailed = false;
        s.mHaveClock = false;
        s.mPendingClocks = 0;
        s.mFrames = 0;
        if (settings.mOutput == HostSpuOutput::Wav)
        {
            std::string error;
            if (!s.mWav.Open(settings.mWavPath.c_str(), kChannels, int(IOP_SPU_SAMPLE_RATE), error))
            {
                HostReport("Sound: cannot write the WAV output \"%s\": %s", settings.mWavPath.c_str(), error.c_str());
                return false;
            }
            if (!HostAddExitHook(CompleteWavAtExit))
            {
                HostReport("Sound: no room among the exit hooks; an end of the program other than its own exit "
                           "leaves the WAV output incomplete");
            }
        }
    }
    std::string why;
    if (settings.mOutput == HostSpuOutput::Sdl && !OpenSdl(s, why))
    {
        if (!settings.mWithoutDeviceGoOn)
        {
            HostReport("Sound: %s", why.c_str());
            return false;
        }
        // Mixed for nobody, as players expect of a machine without a sound device.
        HostReport("Warning: no sound (%s); the program goes on without it", why.c_str());
        std::lock_guard<std::mutex> lock(s.mLock);
        s.mOutput = HostSpuOutput::None;
    }
    {
        // The clock first: the kernel's lock is never taken inside this one.
        uint64_t now = IopClock();
        std::lock_guard<std::mutex> lock(s.mLock);
        s.mStarted = true;
        CatchUpLocked(s, now);
    }
    IopInstallSoundProcessor(&kKernelCalls);
    if (!HostAddPollHook(PollHook, nullptr))
    {
        HostReport("Sound: no room among the poll hooks; the sound is mixed only when the sound processor is used");
    }
    if (s.mDevice != 0)
    {
        SDL_PauseAudioDevice(s.mDevice, 0);
    }
    return true;
}

void HostSpuStop()
{
    State& s = S();
    if (!s.mStarted)
    {
        return;
    }
    HostSpuCatchUp();
    IopInstallSoundProcessor(nullptr);
    HostRemovePollHook(PollHook, nullptr);
    CloseSdl(s);
    std::lock_guard<std::mutex> lock(s.mLock);
    if (!s.mWav.Close() && !s.mWavFailed)
    {
        s.mWavFailed = true;
        HostReport("Sound: the WAV output could not be completed");
    }
    s.mStarted = false;
}

bool HostSpuOutputFailed()
{
    return S().mWavFailed;
}

bool HostSpuIsStarted()
{
    return S().mStarted;
}

void HostSpuCatchUp()
{
    State& s = S();
    uint64_t now = IopClock();
    std::lock_guard<std::mutex> lock(s.mLock);
    CatchUpLocked(s, now);
}

uint64_t HostSpuGetFramesMixed()
{
    return AtPresent([](SoundProcessor&, uint64_t) { return S().mFrames; });
}

bool HostSpuStartBlockInput(int core, IopAddr buffer, uint32_t size)
{
    return S().mStarted &&
           AtPresent([&](SoundProcessor& spu, uint64_t) { return spu.StartBlockInput(core, buffer, size, ReadIop); });
}

void HostSpuStopBlockInput(int core)
{
    AtPresent(
        [&](SoundProcessor& spu, uint64_t)
        {
            spu.StopBlockInput(core);
            return 0;
        });
}

IopAddr HostSpuGetBlockInputPosition(int core)
{
    return AtPresent([&](SoundProcessor& spu, uint64_t) { return spu.GetBlockInputPosition(core); });
}

HostSpuAccess::HostSpuAccess() : mProcessor(&S().mProcessor)
{
    State& s = S();
    uint64_t now = IopClock();
    mLock = std::unique_lock<std::mutex>(s.mLock);
    CatchUpLocked(s, now);
}

#include "sound/movie/MovieAudio.h"

#include "base/system/Report.h"
#include "host/iop/IopHost.h"
#include "host/spu2/HostSpu.h"
#include "sound/HwSoundDevice.h"

#include <algorithm>
#include <cstring>

namespace
{
constexpr uint32_t kUnit = 1024;
constexpr uint32_t kDataHalf = 512;
constexpr uint32_t kPcmBuffer = 24576;
constexpr uint32_t kDataBuffer = 49152;
constexpr float kInputVolumeScale = 32767.0f;
constexpr uint32_t kDigitalOutputPcm = 0x800;
constexpr uint32_t kDigitalOutputBitstream = 0x801;
// ADPCM: each channel loops over its own 4096 bytes of the sound memory the driver reserved, refilled 1024 bytes at
// a time; the sound counts as prebuffered once the whole loop is written.
constexpr uint32_t kAdpcmLoop = 4096;
constexpr uint32_t kAdpcmMemory = 2 * kAdpcmLoop;
constexpr int kAdpcmChannels = 2;
constexpr uint32_t kPitchOne = 4096;
constexpr uint32_t kMaxPitch = 0x3FFF;
constexpr uint32_t kEnvelope1 = 255;
constexpr uint32_t kEnvelope2 = 8128;
constexpr float kVoiceVolumeScale = 16383.0f;
// The loop flags the feed writes: the loop starts at the first block, the last block jumps back to it.
constexpr uint8_t kFlagsLoopStart = IOP_SPU_BLOCK_LOOP_START | IOP_SPU_BLOCK_REPEAT;
constexpr uint8_t kFlagsRepeat = IOP_SPU_BLOCK_REPEAT;
constexpr uint8_t kFlagsLoopEnd = IOP_SPU_BLOCK_LOOP_END | IOP_SPU_BLOCK_REPEAT;
constexpr uint32_t kFlagsByte = 1;
constexpr uint32_t kBlockBytes = IOP_SPU_BLOCK_SIZE;

struct MovieAudioState
{
    int mMode = 0;
    MpegAudioHeader mHeader;
    void* mBuffer = nullptr;
    IopAddr mAddress = 0;
    uint32_t mSize = 0;
    bool mPlaying = false;
    float mVolume = 1.0f;
    uint32_t mBytesSent = 0;
    uint32_t mWriteOffset = 0;
    // The core of the block input (modes 1 and 3).
    int mCore = 0;
    // ADPCM: the driver's sound memory and its two voices (core in bit 0, voice in the bits above).
    uint32_t mSoundAddress = 0;
    uint8_t mVoices[kAdpcmChannels] = {};
};

MovieAudioState gAudio;
const uint8_t kZeros[kDataHalf] = {};

void SetInputVolume(float volume)
{
    const IopKernel* kernel = IopGetKernel();
    uint32_t value = uint32_t(int(std::clamp(volume, 0.0f, 1.0f) * kInputVolumeScale));
    kernel->SpuSetCore(gAudio.mCore, IOP_SPU_CORE_INPUT_VOLUME_LEFT, value);
    kernel->SpuSetCore(gAudio.mCore, IOP_SPU_CORE_INPUT_VOLUME_RIGHT, value);
}

int VoiceCore(uint8_t voice)
{
    return voice & 1;
}

int VoiceIndex(uint8_t voice)
{
    return voice >> 1;
}

uint32_t AdpcmChannels()
{
    return std::min(gAudio.mHeader.mChannels, uint32_t(kAdpcmChannels));
}

// Mono: both sides of the left voice; stereo: the left side of the left voice, the right side of the right one.
void SetVoiceVolumes(float volume)
{
    const IopKernel* kernel = IopGetKernel();
    uint32_t value = uint32_t(int(std::clamp(volume, 0.0f, 1.0f) * kVoiceVolumeScale));
    bool stereo = AdpcmChannels() == uint32_t(kAdpcmChannels);
    uint8_t left = gAudio.mVoices[0];
    uint8_t right = gAudio.mVoices[1];
    kernel->SpuSetVoice(VoiceCore(left), VoiceIndex(left), IOP_SPU_VOICE_VOLUME_LEFT, value);
    kernel->SpuSetVoice(VoiceCore(left), VoiceIndex(left), IOP_SPU_VOICE_VOLUME_RIGHT, stereo ? 0 : value);
    if (stereo)
    {
        kernel->SpuSetVoice(VoiceCore(right), VoiceIndex(right), IOP_SPU_VOICE_VOLUME_LEFT, 0);
        kernel->SpuSetVoice(VoiceCore(right), VoiceIndex(right), IOP_SPU_VOICE_VOLUME_RIGHT, value);
    }
}

// Copies ring bytes [from, from + count) (wrapping at the ring's size) to the loop at the write offset. Answers the
// bytes copied: fewer, reported, when a transfer is refused, so the caller keeps the rest in the ring.
uint32_t SendToLoop(const uint8_t* ring, uint32_t ringSize, uint32_t from, uint32_t count)
{
    uint32_t sent = 0;
    while (sent < count)
    {
        uint32_t piece = std::min({count - sent, ringSize - from, gAudio.mSize - gAudio.mWriteOffset});
        if (!IopSifDmaToIop(gAudio.mAddress + gAudio.mWriteOffset, ring + from, piece))
        {
            ReportUnder("movie", "the I/O processor refused %u bytes of the movie's sound", piece);
            return sent;
        }
        from = (from + piece) % ringSize;
        gAudio.mWriteOffset = (gAudio.mWriteOffset + piece) % gAudio.mSize;
        gAudio.mBytesSent += piece;
        sent += piece;
    }
    return sent;
}

// Loop bytes that may be written now: up to one unit short of the play position, since the block input fetches
// ahead of the position it reports.
uint32_t LoopFree()
{
    if (!gAudio.mPlaying)
    {
        return gAudio.mSize - std::min(gAudio.mBytesSent, gAudio.mSize);
    }
    uint32_t playing = HostSpuGetBlockInputPosition(gAudio.mCore) - gAudio.mAddress;
    uint32_t ahead = (playing + gAudio.mSize - gAudio.mWriteOffset) % gAudio.mSize;
    return ahead > kUnit ? (ahead - kUnit) / kUnit * kUnit : 0;
}

// Bytes of the left voice's loop that may be written now: never the unit the voice is playing.
uint32_t AdpcmLoopFree()
{
    if (!gAudio.mPlaying)
    {
        return kAdpcmLoop - std::min(gAudio.mBytesSent, kAdpcmLoop);
    }
    uint8_t left = gAudio.mVoices[0];
    int current = IopGetKernel()->SpuGetVoice(VoiceCore(left), VoiceIndex(left), IOP_SPU_VOICE_CURRENT);
    if (current < 0)
    {
        return 0;
    }
    uint32_t playing = uint32_t(current) - gAudio.mSoundAddress;
    return (playing + kAdpcmLoop - gAudio.mWriteOffset) % kAdpcmLoop;
}

// One unit (channels x 1024 ring bytes from from, wrapping): each channel's interleaved blocks gathered into 1024
// bytes, given the loop's flags and written into the channel's loop at the write offset. Sound memory takes the
// bytes at once on the host, so the transfer has ended when this returns.
void SendAdpcmUnit(const uint8_t* ring, uint32_t ringSize, uint32_t from)
{
    uint32_t channels = AdpcmChannels();
    uint32_t interleave = gAudio.mHeader.mInterleave;
    uint8_t staging[kUnit];
    HostSpuAccess access;
    for (uint32_t channel = 0; channel < channels; ++channel)
    {
        for (uint32_t piece = 0; piece < kUnit / interleave; ++piece)
        {
            uint32_t at = (from + (piece * channels + channel) * interleave) % ringSize;
            for (uint32_t i = 0; i < interleave; ++i)
            {
                staging[piece * interleave + i] = ring[(at + i) % ringSize];
            }
        }
        for (uint32_t block = 0; block < kUnit; block += kBlockBytes)
        {
            staging[block + kFlagsByte] = 0;
        }
        if (gAudio.mWriteOffset == 0)
        {
            staging[kFlagsByte] = kFlagsLoopStart;
            staging[kBlockBytes + kFlagsByte] = kFlagsRepeat;
        }
        if (gAudio.mWriteOffset + kUnit == kAdpcmLoop)
        {
            staging[kUnit - kBlockBytes + kFlagsByte] = kFlagsLoopEnd;
        }
        uint32_t address = gAudio.mSoundAddress + kAdpcmLoop * channel + gAudio.mWriteOffset;
        std::memcpy(access->GetMemory() + address, staging, kUnit);
    }
    gAudio.mWriteOffset = (gAudio.mWriteOffset + kUnit) % kAdpcmLoop;
    gAudio.mBytesSent += kUnit;
}

bool SetupAdpcm()
{
    uint32_t interleave = gAudio.mHeader.mInterleave;
    if (interleave == 0 || kUnit % interleave != 0 || interleave % kBlockBytes != 0)
    {
        ReportUnder("movie",
                    "ADPCM movie sound with an interleave of %u bytes cannot play: the movie plays without "
                    "sound",
                    interleave);
        return false;
    }
    uint8_t voices[kAdpcmChannels] = {};
    uint32_t address = 0;
    bool ok = false;
    GetSoundDevice().SetupMovieAudio(kAdpcmMemory, address, voices, ok);
    if (!ok || address == 0 || address + kAdpcmMemory > IOP_SPU_MEMORY_SIZE || voices[0] == voices[1])
    {
        if (ok)
        {
            GetSoundDevice().ReleaseMovieAudio();
        }
        ReportUnder("movie", "the sound driver has no voices or sound memory for the movie: it plays without sound");
        return false;
    }
    gAudio.mSoundAddress = address;
    std::copy(voices, voices + kAdpcmChannels, gAudio.mVoices);
    return true;
}

void StartAdpcm()
{
    const IopKernel* kernel = IopGetKernel();
    uint32_t pitch = std::min(uint32_t(uint64_t(gAudio.mHeader.mRate) * kPitchOne / IOP_SPU_SAMPLE_RATE), kMaxPitch);
    uint32_t keys[IOP_SPU_CORE_COUNT] = {};
    for (uint32_t channel = 0; channel < AdpcmChannels(); ++channel)
    {
        uint8_t voice = gAudio.mVoices[channel];
        int core = VoiceCore(voice);
        int index = VoiceIndex(voice);
        kernel->SpuSetVoice(core, index, IOP_SPU_VOICE_PITCH, pitch);
        kernel->SpuSetVoice(core, index, IOP_SPU_VOICE_ENVELOPE_1, kEnvelope1);
        kernel->SpuSetVoice(core, index, IOP_SPU_VOICE_ENVELOPE_2, kEnvelope2);
        kernel->SpuSetVoice(core, index, IOP_SPU_VOICE_START, gAudio.mSoundAddress + kAdpcmLoop * channel);
        keys[core] |= 1u << index;
    }
    for (int core = 0; core < IOP_SPU_CORE_COUNT; ++core)
    {
        if (keys[core] != 0)
        {
            kernel->SpuSetCore(core, IOP_SPU_CORE_KEY_ON, keys[core]);
        }
    }
    SetVoiceVolumes(gAudio.mVolume);
}
} // namespace

void MovieAudioInit()
{
    gAudio = MovieAudioState{};
}

bool MovieAudioSetup(int mode, const MpegAudioHeader& header)
{
    if (mode != kMpegAudioPcm && mode != kMpegAudioData && mode != kMpegAudioAdpcm)
    {
        return false;
    }
    if (!IopIsStarted() || !HostSpuIsStarted())
    {
        ReportUnder("movie", "no sound processor: the movie plays without sound");
        return false;
    }
    if (mode == kMpegAudioAdpcm)
    {
        gAudio = MovieAudioState{};
        gAudio.mHeader = header;
        if (!SetupAdpcm())
        {
            gAudio = MovieAudioState{};
            return false;
        }
        gAudio.mMode = mode;
        return true;
    }
    uint32_t size = mode == kMpegAudioPcm ? kPcmBuffer : kDataBuffer;
    const IopKernel* kernel = IopGetKernel();
    void* buffer = kernel->AllocSysMemory(0, size, nullptr);
    if (!buffer)
    {
        ReportUnder("movie", "no I/O processor memory for the movie's sound (%u bytes)", size);
        return false;
    }
    gAudio = MovieAudioState{};
    gAudio.mMode = mode;
    gAudio.mHeader = header;
    gAudio.mBuffer = buffer;
    gAudio.mAddress = kernel->IopAddress(buffer);
    gAudio.mSize = size;
    gAudio.mCore = HwSoundDevice::GetMovieCore();
    std::memset(buffer, 0, size);
    return true;
}

bool MovieAudioIsPrebuffered()
{
    if (gAudio.mMode == kMpegAudioAdpcm)
    {
        return gAudio.mBytesSent >= kAdpcmLoop;
    }
    return gAudio.mMode == 0 || gAudio.mBytesSent >= gAudio.mSize;
}

void MovieAudioStart()
{
    if (gAudio.mMode == 0 || gAudio.mPlaying)
    {
        return;
    }
    if (gAudio.mMode == kMpegAudioAdpcm)
    {
        StartAdpcm();
        gAudio.mPlaying = true;
        return;
    }
    if (gAudio.mMode == kMpegAudioData)
    {
        IopGetKernel()->SpuSetCore(gAudio.mCore, IOP_SPU_CORE_DIGITAL_OUTPUT, kDigitalOutputBitstream);
    }
    SetInputVolume(gAudio.mVolume);
    if (!HostSpuStartBlockInput(gAudio.mCore, gAudio.mAddress, gAudio.mSize / kUnit * kUnit))
    {
        ReportUnder("movie", "the sound processor refused the movie's sound");
        return;
    }
    gAudio.mPlaying = true;
}

uint32_t MovieAudioFeed(const uint8_t* ring, uint32_t size, uint32_t readOffset, uint32_t fill, void* /*argument*/)
{
    if (gAudio.mMode == 0 || size == 0)
    {
        return 0;
    }
    if (gAudio.mMode == kMpegAudioAdpcm)
    {
        uint32_t unit = AdpcmChannels() * kUnit;
        uint32_t taken = 0;
        while (AdpcmLoopFree() >= kUnit && fill - taken >= unit)
        {
            SendAdpcmUnit(ring, size, (readOffset + taken) % size);
            taken += unit;
        }
        return taken;
    }
    uint32_t free = LoopFree();
    if (gAudio.mMode == kMpegAudioPcm)
    {
        uint32_t count = std::min(free, fill / kUnit * kUnit);
        return SendToLoop(ring, size, readOffset, count);
    }
    // Data: each 512 ring bytes take a whole unit of the loop, the rest of it zeros.
    uint32_t units = std::min(free / kUnit, fill / kDataHalf);
    for (uint32_t i = 0; i < units; ++i)
    {
        uint32_t sent = SendToLoop(ring, size, (readOffset + i * kDataHalf) % size, kDataHalf);
        if (sent < kDataHalf || SendToLoop(kZeros, kDataHalf, 0, kDataHalf) < kDataHalf)
        {
            return i * kDataHalf + sent;
        }
    }
    return units * kDataHalf;
}

void MovieAudioSetVolume(float volume)
{
    gAudio.mVolume = volume;
    if (gAudio.mMode == kMpegAudioAdpcm)
    {
        SetVoiceVolumes(volume);
    }
    else if (gAudio.mPlaying)
    {
        SetInputVolume(volume);
    }
}

void MovieAudioStop()
{
    if (gAudio.mMode == 0)
    {
        return;
    }
    if (gAudio.mMode == kMpegAudioAdpcm)
    {
        if (IopIsStarted())
        {
            SetVoiceVolumes(0.0f);
        }
        GetSoundDevice().ReleaseMovieAudio();
        gAudio = MovieAudioState{};
        return;
    }
    if (gAudio.mPlaying)
    {
        SetInputVolume(0.0f);
        HostSpuStopBlockInput(gAudio.mCore);
        if (gAudio.mMode == kMpegAudioData)
        {
            IopGetKernel()->SpuSetCore(gAudio.mCore, IOP_SPU_CORE_DIGITAL_OUTPUT, kDigitalOutputPcm);
        }
        HwSoundDevice::ReleaseMovieCore();
    }
    if (IopIsStarted())
    {
        IopGetKernel()->FreeSysMemory(gAudio.mBuffer);
    }
    gAudio = MovieAudioState{};
}

int MovieAudioGetMode()
{
    return gAudio.mMode;
}

#include "sound/movie/MovieAudio.h"

#include "base/system/Report.h"
#include "host/iop/IopHost.h"
#include "host/spu2/HostSpu.h"

#include <algorithm>
#include <cstring>

namespace
{
constexpr int kMovieCore = 1;
constexpr uint32_t kUnit = 1024;
constexpr uint32_t kDataHalf = 512;
constexpr uint32_t kPcmBuffer = 24576;
constexpr uint32_t kDataBuffer = 49152;
constexpr float kInputVolumeScale = 32767.0f;
constexpr uint32_t kDigitalOutputPcm = 0x800;
constexpr uint32_t kDigitalOutputBitstream = 0x801;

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
};

MovieAudioState gAudio;
const uint8_t kZeros[kDataHalf] = {};

void SetInputVolume(float volume)
{
    const IopKernel* kernel = IopGetKernel();
    uint32_t value = uint32_t(int(std::clamp(volume, 0.0f, 1.0f) * kInputVolumeScale));
    kernel->SpuSetCore(kMovieCore, IOP_SPU_CORE_INPUT_VOLUME_LEFT, value);
    kernel->SpuSetCore(kMovieCore, IOP_SPU_CORE_INPUT_VOLUME_RIGHT, value);
}

// Copies ring bytes [from, from + count) (wrapping at the ring's size) to the loop at the write offset.
void SendToLoop(const uint8_t* ring, uint32_t ringSize, uint32_t from, uint32_t count)
{
    while (count > 0)
    {
        uint32_t piece = std::min({count, ringSize - from, gAudio.mSize - gAudio.mWriteOffset});
        if (!IopSifDmaToIop(gAudio.mAddress + gAudio.mWriteOffset, ring + from, piece))
        {
            return;
        }
        from = (from + piece) % ringSize;
        gAudio.mWriteOffset = (gAudio.mWriteOffset + piece) % gAudio.mSize;
        gAudio.mBytesSent += piece;
        count -= piece;
    }
}

// Loop bytes that may be written now.
uint32_t LoopFree()
{
    if (!gAudio.mPlaying)
    {
        return gAudio.mSize - std::min(gAudio.mBytesSent, gAudio.mSize);
    }
    uint32_t playing = HostSpuGetBlockInputPosition(kMovieCore) - gAudio.mAddress;
    uint32_t ahead = (playing + gAudio.mSize - gAudio.mWriteOffset) % gAudio.mSize;
    return ahead / kUnit * kUnit;
}
} // namespace

void MovieAudioInit()
{
    gAudio = MovieAudioState{};
}

bool MovieAudioSetup(int mode, const MpegAudioHeader& header)
{
    if (mode == kMpegAudioAdpcm)
    {
        ReportUnder("movie", "ADPCM movie sound is not offered on this host: the movie plays without sound");
        return false;
    }
    if (mode != kMpegAudioPcm && mode != kMpegAudioData)
    {
        return false;
    }
    if (!IopIsStarted() || !HostSpuIsStarted())
    {
        ReportUnder("movie", "no sound processor: the movie plays without sound");
        return false;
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
    std::memset(buffer, 0, size);
    return true;
}

bool MovieAudioIsPrebuffered()
{
    return gAudio.mMode == 0 || gAudio.mBytesSent >= gAudio.mSize;
}

void MovieAudioStart()
{
    if (gAudio.mMode == 0 || gAudio.mPlaying)
    {
        return;
    }
    if (gAudio.mMode == kMpegAudioData)
    {
        IopGetKernel()->SpuSetCore(kMovieCore, IOP_SPU_CORE_DIGITAL_OUTPUT, kDigitalOutputBitstream);
    }
    SetInputVolume(gAudio.mVolume);
    if (!HostSpuStartBlockInput(kMovieCore, gAudio.mAddress, gAudio.mSize / kUnit * kUnit))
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
    uint32_t free = LoopFree();
    if (gAudio.mMode == kMpegAudioPcm)
    {
        uint32_t count = std::min(free, fill / kUnit * kUnit);
        SendToLoop(ring, size, readOffset, count);
        return count;
    }
    // Data: each 512 ring bytes take a whole unit of the loop, the rest of it zeros.
    uint32_t units = std::min(free / kUnit, fill / kDataHalf);
    for (uint32_t i = 0; i < units; ++i)
    {
        SendToLoop(ring, size, (readOffset + i * kDataHalf) % size, kDataHalf);
        SendToLoop(kZeros, kDataHalf, 0, kDataHalf);
    }
    return units * kDataHalf;
}

void MovieAudioSetVolume(float volume)
{
    gAudio.mVolume = volume;
    if (gAudio.mPlaying)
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
    if (gAudio.mPlaying)
    {
        SetInputVolume(0.0f);
        HostSpuStopBlockInput(kMovieCore);
        if (gAudio.mMode == kMpegAudioData)
        {
            IopGetKernel()->SpuSetCore(kMovieCore, IOP_SPU_CORE_DIGITAL_OUTPUT, kDigitalOutputPcm);
        }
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

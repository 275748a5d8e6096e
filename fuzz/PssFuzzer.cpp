// ".pss" movies into the playback shell: the program-stream demultiplexer, the video ring and the decoder feed, the
// picture decode into macroblocks and the sound ring, as the movie player drives them. An input is the movie file;
// it is set up, decoded picture by picture with the sound ring drained in between, restarted once and decoded again.
// Every movie must end within a bounded number of pictures, and the sound feed must be offered only ring ranges that
// lie within the ring.

#include "fuzz/FuzzHeapLeaks.h"
#include "host/system/HostReport.h"
#include "sound/movie/MpegPlayback.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace
{
// Enough pictures for any movie that fits a fuzzer input: a movie that plays on after them has hung.
constexpr int kMaxPictures = 4096;

struct Source
{
    const uint8_t* mData;
    size_t mSize;
    size_t mAt;
};

void Quiet(const char*) {}

int Read(void* buffer, int size, void* user)
{
    Source& source = *static_cast<Source*>(user);
    size_t count = std::min(size_t(size), source.mSize - source.mAt);
    if (count == 0)
    {
        return -1;
    }
    std::memcpy(buffer, source.mData + source.mAt, count);
    source.mAt += count;
    return int(count);
}

void Rewind(void* user)
{
    static_cast<Source*>(user)->mAt = 0;
}

uint32_t DrainSound(const uint8_t* ring, uint32_t size, uint32_t readOffset, uint32_t fill, void*)
{
    if (size == 0 || readOffset >= size || fill > size)
    {
        std::abort();
    }
    // Touch the first and last queued bytes, so a range outside the ring shows under the sanitizer.
    volatile uint8_t sink = 0;
    if (fill > 0)
    {
        sink = sink + ring[readOffset] + ring[(readOffset + fill - 1) % size];
    }
    return fill / 2;
}

void PlayOut()
{
    for (int pictures = 0; !MpegIsFinished(); ++pictures)
    {
        if (pictures > kMaxPictures)
        {
            std::abort();
        }
        MpegUploadPacket* packet = nullptr;
        if (!MpegGetPicture(&packet, 0) && !MpegIsFinished())
        {
            std::abort();
        }
        MpegFeedAudio(DrainSound, nullptr);
    }
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    HostSetReportHook(Quiet);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return RunCheckingHeapLeaks(
        [&]
        {
            Source source{data, size, 0};
            MpegPlaybackContext context;
            // The last byte picks the sound mode, so every ring size and header rule is reached.
            int audioMode = size > 0 ? data[size - 1] % 4 : 0;
            if (MpegSetup(1, &context, kMpegSourceCallback, kMpegStreamProgram2, audioMode, 0, Rewind, Read, &source, 0,
                          8, kMpegPixel32))
            {
                PlayOut();
                if (MpegRestart())
                {
                    PlayOut();
                }
            }
            MpegDestroy();
            MpegSetCurrent(nullptr);
            return 0;
        });
}

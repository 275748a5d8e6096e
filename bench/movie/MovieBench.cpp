// The movie playback's cost per picture: a 640 x 448 MPEG-2 movie (made at build time from generated frames) read
// from memory, demultiplexed, decoded and converted to RGBA macroblocks, one picture per iteration, on one thread.

#include "sound/movie/MpegPlayback.h"

#include <benchmark/benchmark.h>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

namespace
{
// Serves a movie held in memory to the playback library through two callbacks and times the
// fetching of its pictures. Both callbacks work on one Source, handed over as the user pointer:
// Read copies from mAt and moves it on, Rewind sets it back to zero. When no picture comes, the
// loop restarts the stream with the timer paused, so a run can outlast the movie.
struct Source
{
    std::vector<uint8_t> mBytes;
    size_t mAt = 0;
};

int Read(void* buffer, int size, void* user)
{
    Source& source = *static_cast<Source*>(user);
    // The last block is cut to what is left: with 10 bytes remaining and a size of 2048, 10 are
    // copied, and the next call finds 0 and returns -1.
    size_t count = std::min(size_t(size), source.mBytes.size() - source.mAt);
    if (count == 0)
    {
        return -1;
    }
    std::memcpy(buffer, source.mBytes.data() + source.mAt, count);
    source.mAt += count;
    return int(count);
}

void Rewind(void* user)
{
    static_cast<Source*>(user)->mAt = 0;
}

void BM_DecodeMoviePicture640x448(benchmark::State& state)
{
    Source source;
    std::ifstream in(DROVMARK_BENCH_MOVIE, std::ios::binary);
    source.mBytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    MpegPlaybackContext context;
    if (!MpegSetup(1, &context, kMpegSourceCallback, kMpegStreamProgram2, kMpegAudioNone, 0, Rewind, Read, &source, 0,
                   640 / kMpegFrameBufferUnit, kMpegPixel32))
    {
        state.SkipWithError("the benchmark movie does not open");
        MpegDestroy();
        return;
    }
    state.counters["width"] = context.mWidth;
    state.counters["height"] = context.mHeight;
    for (auto _ : state)
    {
        MpegUploadPacket* packet = nullptr;
        if (!MpegGetPicture(&packet, 0))
        {
            state.PauseTiming();
            // A first failure is taken as the movie's end; only a failure straight after the
            // restart stops the run.
            if (!MpegRestart() || !MpegGetPicture(&packet, 0))
            {
                state.SkipWithError("the benchmark movie does not restart");
                break;
            }
            state.ResumeTiming();
        }
        benchmark::DoNotOptimize(packet->mPixels[0]);
    }
    MpegDestroy();
    MpegSetCurrent(nullptr);
}
BENCHMARK(BM_DecodeMoviePicture640x448)->Unit(benchmark::kMillisecond);
} // namespace

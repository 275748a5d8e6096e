#include "host/gs/Gif.h"
#include "host/gs/Gs.h"
#include "host/gs/GsMemoryLayout.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <ctime>
#include <thread>
#include <vector>

// Fill rate of the software GS: flat, textured, and textured + alpha-blended triangles and sprites, each with the
// rasterizer on 1 thread and on several; and the frame the renderer must reach: 640 x 448 with four layers of
// textured, blended overdraw. The frame's figures stand beside two measured in the same run, as the machine's load
// moves absolute times: the memory floor (the frame's bytes, each pixel-layer's frame word read and written, copied
// on 16 threads) and the frame on one thread.

namespace
{
constexpr int kWidth = 640;
constexpr int kHeight = 448;
constexpr uint32_t kTme = 1 << 4;
constexpr uint32_t kAbe = 1 << 6;
constexpr uint32_t kIip = 1 << 3;
constexpr uint32_t kFst = 1 << 8;

enum class Kind
{
    Flat,
    Textured,
    TexturedBlended,
};

uint32_t FloatWord(float f)
{
    uint32_t w;
    std::memcpy(&w, &f, sizeof w);
    return w;
}

void Setup(Gs& gs, int threads, bool bilinear)
{
    gs.SetThreadCount(threads);
    const uint32_t offset = (4096 - kWidth) / 2 * 16;
    const uint32_t offsetY = (4096 - kHeight) / 2 * 16;
    gs.WriteRegister(kGsFrame_1, 0 | 10 << 16);
    gs.WriteRegister(kGsZbuf_1, 140 | 1ull << 24 | 1ull << 32);
    gs.WriteRegister(kGsTest_1, 0x30000);
    gs.WriteRegister(kGsXyoffset_1, offset | static_cast<uint64_t>(offsetY) << 32);
    gs.WriteRegister(kGsScissor_1, (kWidth - 1) << 16 | static_cast<uint64_t>(kHeight - 1) << 48);
    gs.WriteRegister(kGsAlpha_1, 0x44);
    // A 256 x 256 CT32 texture at block 0x3000 (page 384, after the frame and depth buffers) with varied texels and
    // alpha.
    std::vector<uint32_t> texels(256 * 256);
    for (uint32_t i = 0; i < texels.size(); ++i)
    {
        texels[i] = (i * 2654435761u) | 0x40000000u;
    }
    gs.WriteRegister(kGsBitbltbuf, 0x3000ull << 32 | 4ull << 48);
    gs.WriteRegister(kGsTrxpos, 0);
    gs.WriteRegister(kGsTrxreg, 256 | 256ull << 32);
    gs.WriteRegister(kGsTrxdir, 0);
    gs.WriteImage(reinterpret_cast<const Qword*>(texels.data()), texels.size() / 4);
    gs.WriteRegister(kGsTex0_1, 0x3000 | 4 << 14 | 8ull << 26 | 8ull << 30 | 1ull << 34);
    gs.WriteRegister(kGsTex1_1, bilinear ? 0x61 : 1);
    gs.Flush();
}

uint32_t PrimFlags(Kind kind)
{
    switch (kind)
    {
        case Kind::Flat:
            return 0;
        case Kind::Textured:
            return kTme;
        default:
            return kTme | kAbe;
    }
}

// A DRAW-style packet of a triangle strip covering the frame in bands: 2 triangles per band of 64 rows.
std::vector<Qword> StripPacket(Kind kind, int layer)
{
    std::vector<Qword> packet;
    const uint32_t offset = (4096 - kWidth) / 2 * 16;
    const uint32_t offsetY = (4096 - kHeight) / 2 * 16;
    for (int band = 0; band < kHeight / 64; ++band)
    {
        uint32_t prim = kGsPrimTriangleStrip | kIip | PrimFlags(kind);
        Qword tag{{4 | 0x8000, 1u << 14 | prim << 15 | 3u << 28, 0x412, 0}};
        packet.push_back(tag);
        for (int v = 0; v < 4; ++v)
        {
            int x = (v & 1) != 0 ? kWidth : 0;
            int y = band * 64 + ((v & 2) != 0 ? 64 : 0);
            float s = static_cast<float>(x + layer * 13) / 256.0f;
            float t = static_cast<float>(y + layer * 7) / 256.0f;
            packet.push_back(Qword{{FloatWord(s), FloatWord(t), FloatWord(1.0f), 0}});
            packet.push_back(Qword{{128, static_cast<uint32_t>(64 + v * 32), 128, 96}});
            packet.push_back(
                Qword{{offset + static_cast<uint32_t>(x) * 16, offsetY + static_cast<uint32_t>(y) * 16, 0, 0}});
        }
    }
    return packet;
}

// Sprites in the blits' form: REGLIST UV, XYZF2, 32-pixel-wide strips over the frame.
std::vector<Qword> SpritePacket(Kind kind, int layer)
{
    std::vector<Qword> packet;
    const uint32_t offset = (4096 - kWidth) / 2 * 16;
    const uint32_t offsetY = (4096 - kHeight) / 2 * 16;
    uint32_t prim = kGsPrimSprite | kFst | PrimFlags(kind);
    packet.push_back(Qword{{2, 1u << 28, 0xE, 0}});
    packet.push_back(Qword{{prim, 0, kGsPrim, 0}});
    packet.push_back(Qword{{0x60808080, 0x3F800000, kGsRgbaq, 0}});
    const uint32_t strips = kWidth / 32;
    packet.push_back(Qword{{(2 * strips) | 0x8000, 1u << 26 | 2u << 28, 0x43, 0}});
    for (uint32_t i = 0; i < strips; ++i)
    {
        for (int v = 0; v < 2; ++v)
        {
            uint32_t x = i * 32 + static_cast<uint32_t>(v) * 32;
            uint32_t y = static_cast<uint32_t>(v) * kHeight;
            uint32_t u = (x + static_cast<uint32_t>(layer) * 13) * 16 % (1024 * 16);
            uint32_t vv = (y + static_cast<uint32_t>(layer) * 7) * 16 % (1024 * 16);
            packet.push_back(Qword{{u | vv << 16, 0, (offset + x * 16) | (offsetY + y * 16) << 16, 0}});
        }
    }
    return packet;
}

// CPU time of the whole process (every drawing thread), in milliseconds.
double ProcessCpuMilliseconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) * 1e-6;
}

double Milliseconds(std::chrono::steady_clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0.0 : values[values.size() / 2];
}

constexpr int kFloorThreads = 16;
constexpr int kFloorRounds = 100;
constexpr int kOneThreadFrames = 15;

// The memory floor of a frame of pixelLayers pixel-layers: as many 32-bit words copied from one buffer to another
// (4 bytes read and 4 written per pixel-layer, as a blend over the frame reads and writes its word) by 16 threads,
// the fastest of a few rounds in milliseconds (a floor: what the memory allows when the threads are not held up).
// Each round copies other buffers than the last few, together larger than the caches, so that a round is not a
// copy between caches. The threads wait between rounds, and are gone before the caller goes on.
double MemoryFloorMilliseconds(size_t pixelLayers)
{
    constexpr int kBufferPairs = 8;
    std::vector<std::vector<uint32_t>> from(kBufferPairs, std::vector<uint32_t>(pixelLayers, 0x12345678u));
    std::vector<std::vector<uint32_t>> to(kBufferPairs, std::vector<uint32_t>(pixelLayers, 0));
    std::atomic<int> round{0};
    std::atomic<int> done{0};
    auto copy = [&](int thread, int pair)
    {
        size_t first = pixelLayers * static_cast<size_t>(thread) / kFloorThreads;
        size_t last = pixelLayers * static_cast<size_t>(thread + 1) / kFloorThreads;
        std::memcpy(to[pair].data() + first, from[pair].data() + first, (last - first) * sizeof(uint32_t));
    };
    std::vector<std::thread> workers;
    for (int thread = 1; thread < kFloorThreads; ++thread)
    {
        workers.emplace_back(
            [&, thread]
            {
                for (int seen = 0; seen < kFloorRounds;)
                {
                    int now = round.load(std::memory_order_acquire);
                    if (now == seen)
                    {
                        std::this_thread::yield();
                        continue;
                    }
                    seen = now;
                    copy(thread, now % kBufferPairs);
                    done.fetch_add(1, std::memory_order_acq_rel);
                }
            });
    }
    std::vector<double> times;
    for (int r = 1; r <= kFloorRounds; ++r)
    {
        done.store(0, std::memory_order_relaxed);
        auto start = std::chrono::steady_clock::now();
        round.store(r, std::memory_order_release);
        copy(0, r % kBufferPairs);
        while (done.load(std::memory_order_acquire) != kFloorThreads - 1)
        {
            std::this_thread::yield();
        }
        times.push_back(Milliseconds(std::chrono::steady_clock::now() - start));
    }
    for (std::thread& worker : workers)
    {
        worker.join();
    }
    benchmark::DoNotOptimize(to.data());
    return *std::min_element(times.begin(), times.end());
}

void DrawFrame(Gs& gs, const std::vector<std::vector<Qword>>& packets)
{
    for (const std::vector<Qword>& packet : packets)
    {
        gs.GetGif().WritePath2(packet.data(), packet.size());
    }
    gs.Flush();
}

// withFigures: the frame's median time beside the memory floor and the one-thread frame, all measured in this run.
void Run(benchmark::State& state, bool sprites, Kind kind, int layers, bool bilinear, bool withFigures = false)
{
    Gs gs;
    Setup(gs, static_cast<int>(state.range(0)), bilinear);
    std::vector<std::vector<Qword>> packets;
    for (int layer = 0; layer < layers; ++layer)
    {
        packets.push_back(sprites ? SpritePacket(kind, layer) : StripPacket(kind, layer));
    }
    const size_t pixelLayers = static_cast<size_t>(kWidth) * kHeight * static_cast<size_t>(layers);
    std::vector<double> frames;
    double cpuStart = ProcessCpuMilliseconds();
    for (auto _ : state)
    {
        auto start = std::chrono::steady_clock::now();
        DrawFrame(gs, packets);
        frames.push_back(Milliseconds(std::chrono::steady_clock::now() - start));
    }
    const double cpuPerFrame = (ProcessCpuMilliseconds() - cpuStart) / static_cast<double>(frames.size());
    state.counters["Mpixel/s"] = benchmark::Counter(pixelLayers / 1e6, benchmark::Counter::kIsIterationInvariantRate);
    // What all threads together spend on a frame: more than the one-thread time is what the split costs.
    state.counters["cpu_ms/frame"] = cpuPerFrame;
    if (!withFigures)
    {
        return;
    }
    const double frame = Median(frames);
    const double floor = MemoryFloorMilliseconds(pixelLayers);
    std::vector<double> oneThread;
    {
        Gs single;
        Setup(single, 1, bilinear);
        for (int i = 0; i < kOneThreadFrames; ++i)
        {
            auto start = std::chrono::steady_clock::now();
            DrawFrame(single, packets);
            oneThread.push_back(Milliseconds(std::chrono::steady_clock::now() - start));
        }
    }
    state.counters["frame_ms"] = frame;
    state.counters["floor16_ms"] = floor;
    // How far the frame is from the floor (target: within 4x), and its speed-up over one thread (target: 12x).
    state.counters["x_floor"] = frame / floor;
    state.counters["1thread_ms"] = Median(oneThread);
    state.counters["x_1thread"] = Median(oneThread) / frame;
}

// A mesh of many small textured, Gouraud triangles (an object-heavy 3D frame): per-primitive cost.
void BM_SmallTriangles(benchmark::State& state)
{
    Gs gs;
    Setup(gs, static_cast<int>(state.range(0)), true);
    gs.WriteRegister(kGsTest_1, 0x30000 | 2 << 17);
    gs.WriteRegister(kGsZbuf_1, 140 | 1ull << 24);
    std::vector<Qword> packet;
    const uint32_t offset = (4096 - kWidth) / 2 * 16;
    const uint32_t offsetY = (4096 - kHeight) / 2 * 16;
    const int cell = 8;
    int triangles = 0;
    // Strips of 60 vertices, the renderer's batch size, over a grid of 8-pixel cells.
    for (int row = 0; row + cell <= kHeight; row += cell)
    {
        for (int column = 0; column + 29 * cell <= kWidth; column += 29 * cell)
        {
            uint32_t prim = kGsPrimTriangleStrip | kIip | kTme;
            packet.push_back(Qword{{60 | 0x8000, 1u << 14 | prim << 15 | 3u << 28, 0x412, 0}});
            for (int v = 0; v < 60; ++v)
            {
                int x = column + (v / 2) * cell;
                int y = row + (v % 2) * cell;
                packet.push_back(Qword{{FloatWord(x / 256.0f), FloatWord(y / 256.0f), FloatWord(1.0f), 0}});
                packet.push_back(Qword{{128, static_cast<uint32_t>(64 + v), 128, 128}});
                packet.push_back(Qword{{offset + static_cast<uint32_t>(x) * 16, offsetY + static_cast<uint32_t>(y) * 16,
                                        static_cast<uint32_t>(1000 + v) << 4, v < 2 ? 0x8000u : 0u}});
            }
            triangles += 58;
        }
    }
    for (auto _ : state)
    {
        gs.GetGif().WritePath2(packet.data(), packet.size());
        gs.Flush();
    }
    state.counters["Mtriangle/s"] = benchmark::Counter(triangles / 1e6, benchmark::Counter::kIsIterationInvariantRate);
}

// The screen effect's page pass: per page of a 512 x 448 frame, 96 sprites that read the page's alpha bytes as 8-bit
// indices (PSMT8 over 32-bit memory, U in region repeat) and write the same page as 32-bit colour: each sprite reads
// what its page's other sprites write, so they are drawn in order, one thread.
void BM_ScreenEffectPages(benchmark::State& state)
{
    Gs gs;
    gs.SetThreadCount(static_cast<int>(state.range(0)));
    const uint32_t z = 140;
    const uint32_t fbw = 8;
    const uint32_t pages = fbw * 14;
    std::vector<Qword> packet;
    for (uint32_t page = 0; page < pages; ++page)
    {
        packet.push_back(Qword{{6 | 0x8000, 1u << 28, 0xE, 0}});
        packet.push_back(Qword{{(z + page) | fbw << 16, 0x00FF0000, kGsFrame_1, 0}});
        packet.push_back(Qword{{0, 0, kGsTexflush, 0}});
        uint64_t tex0 = (z + page) * 32 | 2ull << 14 | static_cast<uint64_t>(kGsPsmT8) << 20 | 10ull << 26 |
                        10ull << 30 | 1ull << 34 | 1ull << 35;
        packet.push_back(Qword{{static_cast<uint32_t>(tex0), static_cast<uint32_t>(tex0 >> 32), kGsTex0_1, 0}});
        packet.push_back(Qword{{0x80808080, 0x3F800000, kGsRgbaq, 0}});
        packet.push_back(Qword{{0x156, 0, kGsPrim, 0}});
        packet.push_back(Qword{{135027, 0, kGsClamp_1, 0}});
        std::vector<uint64_t> pairs;
        for (uint32_t k = 0; k < 16; ++k)
        {
            uint32_t sprites = k % 2 == 0 ? 4 : 8;
            uint32_t width = 64 / sprites;
            for (uint32_t j = 0; j < sprites; ++j)
            {
                double u0 = k % 2 == 0 ? 8.5 + 32 * j : 4.5 + 16 * j;
                double u1 = u0 + (k % 2 == 0 ? 16 : 8);
                auto uv = [](double u, double v)
                { return static_cast<uint64_t>(u * 16) | static_cast<uint64_t>(v * 16) << 16; };
                auto xy = [](uint32_t x, uint32_t y) { return static_cast<uint64_t>(x * 16) | (y * 16ull) << 16; };
                pairs.push_back(uv(u0, 0.5 + 4 * k));
                pairs.push_back(xy(width * j, 2 * k));
                pairs.push_back(uv(u1, 2.5 + 4 * k));
                pairs.push_back(xy(width * j + width, 2 * k + 2));
            }
        }
        packet.push_back(Qword{{static_cast<uint32_t>(pairs.size() / 2) | 0x8000, 1u << 26 | 2u << 28, 0x43, 0}});
        for (size_t i = 0; i < pairs.size(); i += 2)
        {
            packet.push_back(Qword{{static_cast<uint32_t>(pairs[i]), static_cast<uint32_t>(pairs[i] >> 32),
                                    static_cast<uint32_t>(pairs[i + 1]), static_cast<uint32_t>(pairs[i + 1] >> 32)}});
        }
    }
    gs.WriteRegister(kGsTest_1, 0x30000);
    gs.WriteRegister(kGsZbuf_1, 1ull << 32);
    gs.WriteRegister(kGsScissor_1, 0x7FF000007FF0000ull);
    gs.WriteRegister(kGsAlpha_1, 0x80ull << 32 | 0x2A);
    for (auto _ : state)
    {
        gs.GetGif().WritePath2(packet.data(), packet.size());
        gs.Flush();
    }
}

// Host-to-local transfers: a 256 x 256 32-bit texture per iteration.
void BM_Upload(benchmark::State& state)
{
    Gs gs;
    std::vector<uint32_t> texels(256 * 256, 0x12345678);
    std::vector<Qword> packet;
    packet.push_back(Qword{{4, 1u << 28, 0xE, 0}});
    packet.push_back(Qword{{0, 0x3000 | 4u << 16, kGsBitbltbuf, 0}});
    packet.push_back(Qword{{0, 0, kGsTrxpos, 0}});
    packet.push_back(Qword{{256, 256, kGsTrxreg, 0}});
    packet.push_back(Qword{{0, 0, kGsTrxdir, 0}});
    packet.push_back(Qword{{static_cast<uint32_t>(texels.size() / 4) | 0x8000, 2u << 26, 0, 0}});
    for (size_t i = 0; i < texels.size(); i += 4)
    {
        packet.push_back(Qword{{texels[i], texels[i + 1], texels[i + 2], texels[i + 3]}});
    }
    for (auto _ : state)
    {
        gs.GetGif().WritePath3(packet.data(), packet.size());
    }
    state.counters["MB/s"] = benchmark::Counter(texels.size() * 4 / 1e6, benchmark::Counter::kIsIterationInvariantRate);
}

// Read-back of a 640 x 448 PSMCT32 frame, as the display and the headless tools read the shown picture. Argument 0
// reads pixel by pixel through the general address, 1 a block row at a time.
void BM_ReadFrame(benchmark::State& state)
{
    constexpr int kFrameWidth = 640;
    constexpr int kFrameHeight = 448;
    constexpr uint32_t kFrameWidthUnits = kFrameWidth / 64;
    Gs gs;
    gs.SetRowReads(state.range(0) != 0);
    std::vector<uint8_t> rgba(static_cast<size_t>(kFrameWidth) * kFrameHeight * 4);
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(
            gs.ReadImage(0, kFrameWidthUnits, kGsPsmCt32, 0, 0, kFrameWidth, kFrameHeight, rgba.data()));
        benchmark::ClobberMemory();
    }
}

void BM_Triangles(benchmark::State& state, Kind kind)
{
    Run(state, false, kind, 4, false);
}

void BM_Sprites(benchmark::State& state, Kind kind)
{
    Run(state, true, kind, 4, false);
}

// The target: 640 x 448, four layers of textured, blended, bilinear-filtered overdraw.
void BM_Frame4LayersBilinear(benchmark::State& state)
{
    Run(state, true, Kind::TexturedBlended, 4, true, true);
}

void BM_Frame4LayersBilinearTriangles(benchmark::State& state)
{
    Run(state, false, Kind::TexturedBlended, 4, true, true);
}
} // namespace

#define THREADS Arg(1)->Arg(4)->Arg(8)->Arg(16)->Unit(benchmark::kMillisecond)->UseRealTime()

BENCHMARK_CAPTURE(BM_Triangles, flat, Kind::Flat)->THREADS;
BENCHMARK_CAPTURE(BM_Triangles, textured, Kind::Textured)->THREADS;
BENCHMARK_CAPTURE(BM_Triangles, textured_blended, Kind::TexturedBlended)->THREADS;
BENCHMARK_CAPTURE(BM_Sprites, flat, Kind::Flat)->THREADS;
BENCHMARK_CAPTURE(BM_Sprites, textured, Kind::Textured)->THREADS;
BENCHMARK_CAPTURE(BM_Sprites, textured_blended, Kind::TexturedBlended)->THREADS;
BENCHMARK(BM_Frame4LayersBilinear)->THREADS;
BENCHMARK(BM_SmallTriangles)->THREADS;
BENCHMARK(BM_ScreenEffectPages)->Arg(1)->Arg(16)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Upload)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReadFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Frame4LayersBilinearTriangles)->THREADS;

// The renderer's frame cost: the display-list build of an empty frame and of a frame of 1,000 small draws (each a
// sprite sent through the direct-kick program), alone and with the graphics path running the list.

#include "base/system/Heap.h"
#include "host/gs/GraphicsPath.h"
#include "host/system/HostSystem.h"
#include "render/core/DisplayListBuilder.h"
#include "render/core/HwRenderer.h"
#include "render/core/MicroprogramCache.h"

#include <benchmark/benchmark.h>

#include <cstring>

namespace
{
constexpr int kDraws = 1000;
constexpr int kWidth = 512;
constexpr int kHeight = 448;
constexpr uint32_t kListBytes = 786432;

// A 16 x 16 sprite at (x, y): GIF tag with PRIM, RGBAQ and two XYZ2 (A+D).
struct alignas(16) SpritePacket
{
    uint64_t mWords[10];
};

SpritePacket MakeSprite(int index)
{
    uint64_t x = uint64_t(((4096 - kWidth) / 2 + (index * 16) % kWidth) * 16);
    uint64_t y = uint64_t(((4096 - kHeight) / 2 + (index * 16 / kWidth * 16) % kHeight) * 16);
    SpritePacket packet = {{4 | uint64_t(0x8000) | uint64_t(1) << 60, 0xE, 6, 0x00, uint64_t(0x80000000) | index, 0x01,
                            x | y << 16, 0x05, (x + 256) | (y + 256) << 16, 0x05}};
    return packet;
}

HwRenderer* StartRenderer()
{
    static HwRenderer* renderer = nullptr;
    if (!renderer)
    {
        HostSetTimeMode(HostTimeMode::Virtual);
        renderer = HwRenderer::Create();
        DisplaySettings settings;
        settings.mWidth = kWidth;
        settings.mHeight = kHeight;
        settings.mColourBits = 32;
        settings.mDepthBits = 24;
        settings.mVideoMode = 1;
        settings.mDisplayListSize = kListBytes;
        settings.mMicroprogramBudget = 262144;
        renderer->Init(settings);
    }
    return renderer;
}

// The list of a frame in a builder of the benchmark's: head, draws, the GS set-up kick, tail.
void BuildList(DisplayListBuilder& builder, void* list, const SpritePacket* sprites, int draws)
{
    builder.Begin(list, kListBytes);
    builder.OpenTag(kListTagCnt);
    for (int i = 0; i < 16; ++i)
    {
        builder.AppendWord(kVifNop);
    }
    builder.CloseTag();
    for (int i = 0; i < draws; ++i)
    {
        MicroprogramCache::KickProgram(builder, &sprites[i], 5);
    }
    MicroprogramCache::KickProgram(builder, HwRenderer::GetGsSetupPacket(), 10);
    builder.OpenTag(kListTagEnd);
    for (int i = 0; i < 67; ++i)
    {
        builder.AppendWord(kVifNop);
    }
    builder.AppendWord(kVifFlush);
    builder.AppendWord(kVifFlusha);
    builder.AppendWord(kVifFlushe);
    builder.CloseTag();
}

void BuildOnly(benchmark::State& state, int draws)
{
    StartRenderer();
    SpritePacket sprites[kDraws];
    for (int i = 0; i < kDraws; ++i)
    {
        sprites[i] = MakeSprite(i);
    }
    void* list = Heap::AllocateAligned(kListBytes, 256);
    DisplayListBuilder builder;
    std::memset(&builder, 0, sizeof(builder));
    for (auto _ : state)
    {
        BuildList(builder, list, sprites, draws);
        benchmark::DoNotOptimize(builder.mWrite);
    }
    Heap::Free(list);
}

void WholeFrame(benchmark::State& state, int draws)
{
    HwRenderer* renderer = StartRenderer();
    SpritePacket sprites[kDraws];
    for (int i = 0; i < kDraws; ++i)
    {
        sprites[i] = MakeSprite(i);
    }
    FrameState& frame = HwRenderer::GetFrameState();
    for (auto _ : state)
    {
        renderer->BeginFrame();
        for (int i = 0; i < draws; ++i)
        {
            MicroprogramCache::KickProgram(&sprites[i], 5);
        }
        uint32_t list = frame.mDrawIndex;
        renderer->EndFrame();
        // Until the list has been sent and drawn.
        while (frame.mListState[list] != ListState::Free)
        {
            HostPoll();
        }
    }
    GraphicsPath::Get().GetGs().Flush();
}

void BM_BuildEmptyFrameList(benchmark::State& state)
{
    BuildOnly(state, 0);
}
void BM_BuildThousandDrawFrameList(benchmark::State& state)
{
    BuildOnly(state, kDraws);
}
void BM_EmptyFrameThroughGraphicsPath(benchmark::State& state)
{
    WholeFrame(state, 0);
}
void BM_ThousandDrawFrameThroughGraphicsPath(benchmark::State& state)
{
    WholeFrame(state, kDraws);
}
} // namespace

BENCHMARK(BM_BuildEmptyFrameList);
BENCHMARK(BM_BuildThousandDrawFrameList);
BENCHMARK(BM_EmptyFrameThroughGraphicsPath)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ThousandDrawFrameThroughGraphicsPath)->Unit(benchmark::kMicrosecond);

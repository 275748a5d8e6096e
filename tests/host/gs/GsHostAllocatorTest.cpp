#include "base/system/Heap.h"
#include "tests/host/gs/GsTestSupport.h"

#include <algorithm>
#include <string>
#include <vector>

// The program orders some of its draws by the addresses of its blocks: whatever the rasterizer keeps for its threads
// must stay out of the engine's heap, or the thread count and the threads' timing would move the program's later
// blocks, its draw order and so its pictures.

namespace
{
constexpr int kWidth = 640;
constexpr int kHeight = 448;
constexpr uint32_t kIip = 1 << 3;
constexpr uint32_t kAbe = 1 << 6;

struct Drawn
{
    std::vector<uint8_t> mMemory;
    // What the engine's heap gained from setting the thread count to the end of the drawing.
    long long mHeapGrowth = 0;
};

// Blended Gouraud triangles over the whole frame, flushed now and then: long queues the pool draws while more are
// queued, split into chunks and strips as the thread count decides.
Drawn DrawBlendedScene(int threads)
{
    Gs gs;
    const size_t before = Heap::GetUsedMemory();
    gs.SetThreadCount(threads);
    SetupTarget(gs, kWidth, kHeight, 0, kWidth / 64, kGsPsmCt32, 200);
    gs.WriteRegister(kGsFrame_1, Frame(0, kWidth / 64, kGsPsmCt32));
    // Depth always passes and is written; the colour blends half and half with what is there.
    gs.WriteRegister(kGsTest_1, 0x30000);
    gs.WriteRegister(kGsAlpha_1, 0 | 1 << 2 | 2 << 4 | 1 << 6 | 64ull << 32);
    StreamRandom random(4242);
    for (int primitive = 0; primitive < 6000; ++primitive)
    {
        gs.WriteRegister(kGsPrim, kGsPrimTriangle | kIip | kAbe);
        const int cx = static_cast<int>(random.Next() % kWidth);
        const int cy = static_cast<int>(random.Next() % kHeight);
        for (int vertex = 0; vertex < 3; ++vertex)
        {
            const uint32_t colour = random.Next();
            gs.WriteRegister(kGsRgbaq, Rgbaq(colour & 0xFF, colour >> 8 & 0xFF, colour >> 16 & 0xFF, 0x80));
            const int x = std::clamp(cx + static_cast<int>(random.Next() % 161) - 80, 0, kWidth - 1);
            const int y = std::clamp(cy + static_cast<int>(random.Next() % 161) - 80, 0, kHeight - 1);
            gs.WriteRegister(kGsXyz2, Xyz(x * 16 + 8, y * 16 + 8, random.Next() & 0xFFFFFF));
        }
        if (primitive % 1500 == 1499)
        {
            gs.Flush();
        }
    }
    gs.Flush();
    Drawn drawn;
    drawn.mHeapGrowth = static_cast<long long>(Heap::GetUsedMemory()) - static_cast<long long>(before);
    drawn.mMemory.assign(gs.GetMemory(), gs.GetMemory() + kGsMemoryBytes);
    return drawn;
}
} // namespace

TEST(GsHostAllocator, DrawingOnAnyThreadCountLeavesTheEngineHeapAsOneThreadDoes)
{
    const Drawn reference = DrawBlendedScene(1);
    for (int threads : {1, 4, 16})
    {
        for (int round = 0; round < 2; ++round)
        {
            SCOPED_TRACE(std::to_string(threads) + " threads, round " + std::to_string(round));
            const Drawn drawn = DrawBlendedScene(threads);
            EXPECT_EQ(drawn.mHeapGrowth, reference.mHeapGrowth);
            EXPECT_TRUE(drawn.mMemory == reference.mMemory);
        }
    }
}

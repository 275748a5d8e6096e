/*
 * Checks how GS memory is divided and handed out: the block and transfer arithmetic first, without
 * a renderer, then the heaps of a running one. Render targets grow upward from the display buffers
 * and push up the base of the heavy heap, while the texture heap keeps the top of memory and is
 * filled as a ring. A handle packs the heap in its low two bits, the start block in the next
 * fourteen and the ring's generation from bit 16, and residency is judged from it. The fixture
 * keeps a frame open around each test body, so uploads go into that frame's list.
 */
#include "render/core/GsMemory.h"

#include "host/gs/GsMemoryLayout.h"
#include "render/core/DisplayListBuilder.h"
#include "tests/render/core/RendererTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace
{
// A renderer on the small display, so that the heaps lie above its buffers and uploads have a list to go to.
class GsMemoryTest : public RendererTest
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(HwRenderer::Get()->Init(SmallDisplay()), 1);
        SettleFrames();
        HwRenderer::Get()->BeginFrame();
    }
    // The list refers to mPixels in place, so the frame is ended and settled here, while the
    // member still exists.
    void TearDown() override
    {
        HwRenderer::Get()->EndFrame();
        SettleFrames();
    }

    // The pixels live on the engine's heap: DMA reads only guest memory.
    GsHandle Upload(int heap, uint32_t blocks)
    {
        // One quadword is sent however many blocks are reserved: a rectangle of 4 by 1 pixels at
        // 32 bits is 16 bytes. The tests can thus fill a whole heap without supplying data for it.
        UploadChunk chunk = {mPixels.data(), 1};
        bool flush = false;
        return GsMemory::AllocateAndUpload(&chunk, 1, heap, blocks, 4 | 1 << 12, 1, flush);
    }

    // Set the size before the first upload of a frame: growing the vector later may move bytes
    // that a queued transfer still refers to.
    std::vector<uint8_t> mPixels = std::vector<uint8_t>(64, 0);
};
} // namespace

TEST(GsMemoryBlocksTest, BlockCountsFollowThePageArrangement)
{
    struct Case
    {
        int mWidth;
        int mHeight;
        uint32_t mPsm;
        int mBlocks;
    };
    // The count reaches to the highest block touched, not just the number covered. 256 x 16 at 32
    // bits covers 64 blocks, but these are scattered within their pages: three whole pages of 32
    // and the last one up to its block 23 give 96 + 24 = 120. An unknown format gives 0.
    const Case cases[] = {
        {256, 16, kGsPsmCt32, 120}, {64, 32, kGsPsmCt32, 32}, {16, 16, kGsPsmT8, 1},
        {32, 16, kGsPsmT8, 2},      {8, 8, kGsPsmCt32, 1},    {128, 64, kGsPsmT8, 32},
        {32, 16, kGsPsmT4, 1},      {64, 64, kGsPsmCt16, 32}, {16, 16, 0x3F, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.mWidth << "x" << c.mHeight << " psm " << c.mPsm);
        EXPECT_EQ(GsMemory::BlockCount(c.mWidth, c.mHeight, c.mPsm), c.mBlocks);
    }
}

TEST(GsMemoryBlocksTest, WideIndexedLevelsGoAsDirectColourImages)
{
    struct Case
    {
        uint32_t mPsm;
        int mWidth;
        int mHeight;
        uint32_t mRectangle;
        uint32_t mBufferWidthAndMode;
        uint32_t mQwords;
    };
    // The byte count stays the same when the format changes: 16 x 16 at 8 bits is 256 bytes, which
    // is 8 x 8 at 32 bits, or 16 quadwords. 32 x 32 at 4 bits is 512 bytes, sent as 16 x 16 at 16
    // bits. The 8 x 8 indexed level keeps its own format. The buffer width counts units of 64
    // pixels and is at least 1.
    const Case cases[] = {
        {kGsPsmT8, 16, 16, 8 | 8 << 12, 1 | kGsPsmCt32 << 8, 16},
        {kGsPsmT8, 8, 8, 8 | 8 << 12, 1 | kGsPsmT8 << 8, 4},
        {kGsPsmT4, 32, 32, 16 | 16 << 12, 1 | kGsPsmCt16 << 8, 32},
        {kGsPsmCt32, 256, 64, 256 | 64 << 12, 4 | kGsPsmCt32 << 8, 4096},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.mWidth << "x" << c.mHeight << " psm " << c.mPsm);
        GsTransfer transfer = GsMemory::TransferParams(c.mPsm, c.mWidth, c.mHeight);
        EXPECT_EQ(transfer.mRectangle, c.mRectangle);
        EXPECT_EQ(transfer.mBufferWidthAndMode, c.mBufferWidthAndMode);
        EXPECT_EQ(transfer.mQwords, c.mQwords);
    }
}

TEST_F(GsMemoryTest, TextureHeapsShareWhatTheBuffersLeave)
{
    const GsHeap& targets = GsMemory::GetHeap(kGsHeapTargets);
    const GsHeap& heavy = GsMemory::GetHeap(kGsHeapHeavy);
    const GsHeap& textures = GsMemory::GetHeap(kGsHeapTextures);
    // 128 x 64 at 32 bits: four pages per frame buffer, four for the depth buffer.
    EXPECT_EQ(targets.mBase, 12u * kGsHeapAddressPerPage);
    EXPECT_EQ(heavy.mBase, targets.mLimit);
    EXPECT_EQ(heavy.mLimit, textures.mBase);
    // Heap addresses are block numbers times four, which leaves the low two bits free for the heap
    // in a handle. The limit 0x10000 is thus block 16384, the end of memory.
    EXPECT_EQ(textures.mBase, (16384u - 2176u) * 4);
    EXPECT_EQ(textures.mLimit, 0x10000u);
    EXPECT_EQ(GsMemory::GetHeapBlocks(kGsHeapTextures), 2176u);
    EXPECT_FALSE(GsMemory::IsResident(GsMemory::StaleHandle()));
}

TEST_F(GsMemoryTest, AnAllocationEndingAtTheLimitWrapsTheRingIntoANewGeneration)
{
    uint32_t blocks = GsMemory::GetHeapBlocks(kGsHeapTextures);
    const GsHeap& heap = GsMemory::GetHeap(kGsHeapTextures);
    GsHandle first = Upload(kGsHeapTextures, blocks / 2);
    // Taking the remainder instead of a second half makes the two allocations end exactly at the
    // limit, even if the block count were odd.
    GsHandle second = Upload(kGsHeapTextures, blocks - blocks / 2);
    EXPECT_EQ(first & kGsHandleHeapMask, uint32_t(kGsHeapTextures));
    EXPECT_EQ((second >> 2 & 0x3FFF), (heap.mBase / 4) + blocks / 2);
    // The ring stands at the base, one generation on; both allocations still hold.
    EXPECT_EQ(heap.mCurrent & 0xFFFF, heap.mBase);
    EXPECT_EQ(heap.mCurrent >> 16, (first >> 16) + 1);
    EXPECT_TRUE(GsMemory::IsResident(first));
    EXPECT_TRUE(GsMemory::IsResident(second));
    // The next lap passes over the first allocation only.
    GsHandle third = Upload(kGsHeapTextures, 1);
    EXPECT_EQ(third >> 2 & 0x3FFF, heap.mBase / 4);
    // The ring has moved one block past the base, over the start of the first allocation. The
    // second starts 1088 blocks further up, so it survives from the previous generation.
    EXPECT_FALSE(GsMemory::IsResident(first));
    EXPECT_TRUE(GsMemory::IsResident(second));
    EXPECT_TRUE(GsMemory::IsResident(third));
}

TEST_F(GsMemoryTest, AnAllocationThatDoesNotFitBeforeTheLimitStartsAtTheBase)
{
    uint32_t blocks = GsMemory::GetHeapBlocks(kGsHeapTextures);
    const GsHeap& heap = GsMemory::GetHeap(kGsHeapTextures);
    GsHandle first = Upload(kGsHeapTextures, blocks - 4);
    GsHandle second = Upload(kGsHeapTextures, 8);
    // Only 4 blocks are left and 8 are needed. An allocation is never split, so the tail stays
    // unused and the new one starts at the base, over the first.
    EXPECT_EQ(second >> 2 & 0x3FFF, heap.mBase / 4);
    EXPECT_EQ(second >> 16, (first >> 16) + 1);
    EXPECT_FALSE(GsMemory::IsResident(first));
}

TEST_F(GsMemoryTest, RenderTargetsInvalidateEveryTexture)
{
    GsHandle texture = Upload(kGsHeapTextures, 4);
    GsHandle heavy = Upload(kGsHeapHeavy, 4);
    ASSERT_TRUE(GsMemory::IsResident(texture));
    ASSERT_TRUE(GsMemory::IsResident(heavy));
    uint32_t targetsBefore = GsMemory::GetHeap(kGsHeapTargets).mLimit;
    uint32_t start = GsMemory::AllocateRenderTarget(64, 32, kGsPsmCt32);
    // The result is already in heap address units, so combining it with the heap number below
    // gives a handle of generation zero.
    EXPECT_EQ(start, targetsBefore);
    // 64 x 32 at 32 bits is exactly one page.
    EXPECT_EQ(GsMemory::GetHeap(kGsHeapTargets).mLimit, targetsBefore + kGsHeapAddressPerPage);
    EXPECT_EQ(GsMemory::GetHeap(kGsHeapHeavy).mBase, targetsBefore + kGsHeapAddressPerPage);
    EXPECT_FALSE(GsMemory::IsResident(texture));
    EXPECT_FALSE(GsMemory::IsResident(heavy));
    // The target's own fixed handle stays resident.
    EXPECT_TRUE(GsMemory::IsResident(start | kGsHeapTargets));

    // A new upload is needed here: the earlier handle is stale already and could not show that
    // freeing a target invalidates textures too.
    texture = Upload(kGsHeapTextures, 4);
    GsMemory::FreeRenderTarget(64, 32, kGsPsmCt32);
    EXPECT_EQ(GsMemory::GetHeap(kGsHeapTargets).mLimit, targetsBefore);
    EXPECT_FALSE(GsMemory::IsResident(texture));
}

TEST_F(GsMemoryTest, ATargetThatWouldLeaveNoTextureMemoryIsRefused)
{
    uint32_t limit = GsMemory::GetHeap(kGsHeapTargets).mLimit;
    // 2048 x 2048 at 32 bits takes 2048 pages, while the whole memory has 512. A refusal must
    // leave the heap limits as they were.
    EXPECT_EQ(GsMemory::AllocateRenderTarget(2048, 2048, kGsPsmCt32), kGsRenderTargetRefused);
    EXPECT_EQ(GsMemory::GetHeap(kGsHeapTargets).mLimit, limit);
}

// The upload references the pixels in place: a header of five quadwords, then one REF per piece of at most 32752
// quadwords with the image tag of the next piece between them.
TEST_F(GsMemoryTest, LargeChunksAreSentInPiecesByReference)
{
    DisplayListBuilder& builder = HwRenderer::GetFrameBuilder();
    // One full piece and 16 quadwords more, 32768 in all: exactly 256 x 512 pixels at 32 bits, or
    // 2048 blocks.
    constexpr uint32_t kQwords = 0x7FF0 + 16;
    // The texels must outlive the frame's transfer, which runs after the test body.
    mPixels.assign(size_t(kQwords) * 16, 0);
    UploadChunk chunk = {mPixels.data(), kQwords};
    uint8_t* before = builder.mWrite;
    uint32_t uploads = GsMemory::GetUploadCount();
    // Starts as true so that the check below sees the call itself clear it.
    bool flush = true;
    (void)GsMemory::AllocateAndUpload(&chunk, 1, kGsHeapHeavy, 2048, 256 | 512 << 12, 4, flush);
    EXPECT_FALSE(flush);
    EXPECT_EQ(GsMemory::GetUploadCount(), uploads + 1);
    // Find the REF tags and their sizes.
    std::vector<uint32_t> references;
    for (uint8_t* at = before; at + 16 <= builder.mWrite; at += 16)
    {
        uint32_t word;
        std::memcpy(&word, at, 4);
        // The walk also passes over quadwords that are data and could look like a tag. A match
        // therefore needs the REF id, a count other than zero and, in the last word, a DIRECT code
        // with the same count: 0x30007FF0 goes with 0x50007FF0.
        if ((word >> kListTagIdShift & 7) == kListTagRef && (word & 0xFFFF) != 0)
        {
            uint32_t direct;
            std::memcpy(&direct, at + 12, 4);
            if (direct == VifDirect(word & 0xFFFF))
            {
                references.push_back(word & 0xFFFF);
            }
        }
    }
    // The order matters as well: the full piece goes first, then the rest.
    EXPECT_EQ(references, (std::vector<uint32_t>{0x7FF0, 16}));
}

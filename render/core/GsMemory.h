#pragma once

#include <cstdint>

class HwTexture;

// The renderer's model of GS local memory: four heaps, each {base, limit, current} in block numbers times 4 (the
// whole memory is 0 .. 0x10000), current carrying a 16-bit generation in its upper half. Heap 0 holds the frame and
// depth buffers at fixed pages, heap 1 the off-screen render targets as a stack above them, heap 2 the textures drawn
// heavily in the frame before and heap 3 every other texture and palette; heaps 2 and 3 are rings. An allocation is
// named by a GsHandle and stays valid while its heap's ring has not come round to it again; nothing is ever freed.
// Uploads append DMA references to the pixel memory in place to the frame's display list. Main thread only; one
// instance, owned by the renderer context.

// Bits 0-1 the heap, bits 2-15 the block address times 4, bits 16-31 the heap's generation at allocation.
using GsHandle = uint32_t;

constexpr int kGsHeapFrame = 0;
constexpr int kGsHeapTargets = 1;
constexpr int kGsHeapHeavy = 2;
constexpr int kGsHeapTextures = 3;
constexpr int kGsHeapCount = 4;
constexpr uint32_t kGsHandleHeapMask = 3;
constexpr uint32_t kGsGeneration = 0x10000;
// Heap addresses are block numbers times this.
constexpr uint32_t kGsHeapAddressScale = 4;
// A page's start as a heap address: 32 blocks times 4.
constexpr uint32_t kGsHeapAddressPerPage = 128;
// Heap 3 takes at most this many blocks at the top of memory.
constexpr uint32_t kGsTextureHeapBlocks = 2176;
// An image piece of one DMA reference.
constexpr uint32_t kGsUploadPieceQwords = 0x7FF0;

struct GsHeap
{
    uint32_t mBase;
    uint32_t mLimit;
    uint32_t mCurrent;
};

// Where a level's pixels lie in main memory.
struct UploadChunk
{
    const void* mAddress;
    uint32_t mQwords;
};

// How one level goes to GS memory.
struct GsTransfer
{
    uint32_t mBlocks;
    uint32_t mQwords;
    // Transfer width | height << 12.
    uint32_t mRectangle;
    // Buffer width in 64-pixel units | transfer storage mode << 8.
    uint32_t mBufferWidthAndMode;
};

class GsMemory
{
public:
    // Places heaps 0 and 1 after the display's pages; the first call also starts the generations. Heaps 2 and 3
    // follow.
    static void Init(uint32_t firstFreePage);
    // Back to the state before the first Init (tests, shutdown).
    static void Reset();

    // Stacks a target on heap 1; its first block times 4 (divide by 128 for the page). Every texture and palette
    // becomes non-resident. kGsRenderTargetRefused when the heap cannot grow by it (the textures keep their room).
    static uint32_t AllocateRenderTarget(int width, int height, uint32_t storageMode);
    // Takes the same amount off heap 1's top; targets are freed in the reverse order of their allocation.
    static void FreeRenderTarget(int width, int height, uint32_t storageMode);
    static void RecomputeTextureHeaps();
    static void InvalidateTextureHeaps();

    // A handle that is never resident.
    static GsHandle StaleHandle();
    static bool IsResident(GsHandle handle);
    static const GsHeap& GetHeap(int heap);
    // Blocks of the heap's ring (heaps 2 and 3).
    static uint32_t GetHeapBlocks(int heap);

    static int BlockCount(int width, int height, uint32_t storageMode);
    static GsTransfer TransferParams(uint32_t storageMode, int width, int height);
    // Uploads the chunks into the ring of the heap and returns the new handle. The caller keeps blocks within the
    // heap (GetHeapBlocks). flushFirst asks for a VIF FLUSH before the upload and is cleared.
    static GsHandle AllocateAndUpload(const UploadChunk* chunks, int chunkCount, int heap, uint32_t blocks,
                                      uint32_t rectangle, uint32_t bufferWidthAndMode, bool& flushFirst);
    // Appends the upload packet for the chunks at the block to the frame's display list.
    static void EmitUpload(const UploadChunk* chunks, int chunkCount, uint32_t block, uint32_t rectangle,
                           uint32_t bufferWidthAndMode, bool& flushFirst);

    // At the end of a frame, after the frame number advanced: stamps the frame's heaviest textures for heap 2.
    static void RankFrameTextures();
    // The frame's use list (HwTexture::PrepareDrawPair links textures into it).
    static HwTexture*& UseListHead();

    // Uploads since the last reset of the statistics, and their bytes.
    static uint32_t GetUploadCount();
    static uint64_t GetUploadedBytes();
    static void ResetStatistics();
};

constexpr uint32_t kGsRenderTargetRefused = 0xFFFFFFFF;

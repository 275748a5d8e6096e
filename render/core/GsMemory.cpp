/*
 * Shares GS local memory between four heaps in address order: the frame buffers, a stack of render
 * targets, the heavy textures and, up to the end of memory, the other textures. Init sets the
 * borders and must run before the rest. Making or freeing a target moves the top of the stack,
 * which lays out the texture heaps anew and drops what they hold. The texture heaps are filled as
 * rings: AllocateAndUpload takes the next position, has EmitUpload queue the data on the frame's
 * display list, and returns a handle that IsResident later checks against the ring's position.
 */
#include "render/core/GsMemory.h"

#include "core/world/RendererFrameCounter.h"
#include "host/gs/GsMemoryLayout.h"
#include "host/system/GuestMemory.h"
#include "render/core/DisplayListBuilder.h"
#include "render/core/GsRegisters.h"
#include "render/core/HwRenderer.h"
#include "render/core/HwTexture.h"
#include "render/core/RendererContext.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace
{
// A heap position has a generation count in its upper 16 bits and the address in its lower 16. A
// texture heap's generation rises when it wraps or is laid out again, which tells an old handle
// from a new one at the same address.
constexpr uint32_t kGenerationMask = 0xFFFF0000;
constexpr uint32_t kAddressMask = 0xFFFF;
constexpr uint32_t kMemoryEnd = kGsBlockCount * kGsHeapAddressScale;
constexpr uint32_t kStaleDistance = kGsGeneration + kGsHeapAddressScale;
constexpr uint32_t kGsRegBitbltbuf = 0x50;
constexpr uint32_t kGsRegTrxreg = 0x52;
constexpr uint32_t kBitbltDestinationShift = 32;
constexpr uint32_t kBitbltWidthShift = 48;
constexpr uint32_t kBitbltModeShift = 56;
constexpr uint32_t kRectangleMask = 0xFFF;
constexpr uint32_t kRectangleHeightShift = 12;
constexpr uint32_t kTrxregHeightShift = 32;
constexpr uint64_t kGifTagImage = uint64_t(2) << 58;
constexpr uint32_t kUploadHeaderQwords = 5;
constexpr uint32_t kDmaAddressMask = 0x7FFFFFFF;

// Rounds up to a generation boundary, then adds the base: with a base of 0x8000, 0x00029000
// becomes 0x00038000. A position whose address part is 0 stays in its generation.
uint32_t NextGenerationAt(uint32_t current, uint32_t base)
{
    return ((current + 0xFFFF) & kGenerationMask) + base;
}

uint32_t TargetBytes(int width, int height, uint32_t storageMode)
{
    // PSMCT24 counts as 32 bits because each of its pixels still takes up a whole 32-bit word of
    // GS memory.
    uint32_t bits = storageMode == kGsPsmCt32 || storageMode == kGsPsmCt24    ? 32
                    : storageMode == kGsPsmCt16 || storageMode == kGsPsmCt16S ? 16
                                                                              : 0;
    return uint32_t(width) * uint32_t(height) * bits / 8;
}

uint32_t TargetHeapAddresses(int width, int height, uint32_t storageMode)
{
    if (width <= 0 || height <= 0)
    {
        return 0;
    }
    // Targets take whole pages: 100 x 100 pixels at 32 bits are 40000 bytes, which need five pages
    // of 8192.
    uint32_t pages = (TargetBytes(width, height, storageMode) + kGsPageBytes - 1) / kGsPageBytes;
    return pages * kGsHeapAddressPerPage;
}

void AppendQword(DisplayListBuilder& builder, uint64_t low, uint64_t high)
{
    uint64_t qword[2] = {low, high};
    builder.AppendQword(qword);
}
} // namespace

void GsMemory::Init(uint32_t firstFreePage)
{
    GsHeap* heaps = GetRendererContext().mGsMemory.mHeaps;
    uint32_t first = std::min(firstFreePage, kGsPageCount) * kGsHeapAddressPerPage;
    heaps[kGsHeapFrame].mBase = 0;
    heaps[kGsHeapFrame].mLimit = first;
    heaps[kGsHeapTargets].mBase = first;
    heaps[kGsHeapTargets].mLimit = first;
    if (!GetRendererContext().mGsMemory.mStarted)
    {
        heaps[kGsHeapFrame].mCurrent = kGsGeneration;
        heaps[kGsHeapTargets].mCurrent = first;
        GetRendererContext().mGsMemory.mStarted = true;
    }
    else
    {
        // Keep the generation; the address part follows the new stack top.
        heaps[kGsHeapTargets].mCurrent = (heaps[kGsHeapTargets].mCurrent & kGenerationMask) + first;
    }
    // Comes last because it reads the target heap's limit. It also moves both texture heaps to a
    // later generation, so a repeated Init makes earlier texture handles stale.
    RecomputeTextureHeaps();
}

void GsMemory::Reset()
{
    // The links live in the textures themselves, so they are undone before the context is cleared.
    // Clearing first would lose the head of the list and leave the textures marked as being in it.
    HwTexture* texture = GetRendererContext().mGsMemory.mUseList;
    while (texture)
    {
        HwTexture* next = texture->mNextUsed;
        texture->mNextUsed = nullptr;
        texture->mInUseList = false;
        texture->mUseWeight = 0;
        texture = next;
    }
    GetRendererContext().mGsMemory = {};
}

uint32_t GsMemory::AllocateRenderTarget(int width, int height, uint32_t storageMode)
{
    GsHeap& targets = GetRendererContext().mGsMemory.mHeaps[kGsHeapTargets];
    uint32_t grow = TargetHeapAddresses(width, height, storageMode);
    // The textures need at least a page above the stack; a target that would leave less is refused rather than
    // stacked over the top of memory.
    if (targets.mLimit + grow + kGsHeapAddressPerPage > kMemoryEnd)
    {
        return kGsRenderTargetRefused;
    }
    uint32_t start = targets.mLimit;
    // The limit has to move before RecomputeTextureHeaps, which places the texture heaps from it.
    targets.mLimit += grow;
    targets.mCurrent += grow;
    RecomputeTextureHeaps();
    // Handles given out earlier from the two texture heaps now fail IsResident, so their textures
    // must be uploaded again.
    InvalidateTextureHeaps();
    return start;
}

// Takes a size and no address, so what it gives back is the top of the stack. Targets must be
// freed in the reverse order of their making, with the same size and storage mode. The clamp keeps
// the limit from falling below the heap's base.
void GsMemory::FreeRenderTarget(int width, int height, uint32_t storageMode)
{
    GsHeap& targets = GetRendererContext().mGsMemory.mHeaps[kGsHeapTargets];
    uint32_t shrink = std::min(TargetHeapAddresses(width, height, storageMode), targets.mLimit - targets.mBase);
    targets.mLimit -= shrink;
    targets.mCurrent -= shrink;
    RecomputeTextureHeaps();
    InvalidateTextureHeaps();
}

void GsMemory::RecomputeTextureHeaps()
{
    GsHeap* heaps = GetRendererContext().mGsMemory.mHeaps;
    uint32_t targetsEnd = heaps[kGsHeapTargets].mLimit / kGsHeapAddressScale;
    uint32_t remaining = kGsBlockCount - std::min(targetsEnd, kGsBlockCount);
    // The texture heap gets its fixed share or, when the targets leave less, all that remains, in
    // whole pages. The heavy heap takes what lies between it and the targets, which can be
    // nothing.
    uint32_t size =
        (std::min(remaining, kGsTextureHeapBlocks) + kGsBlocksPerPage - 1) / kGsBlocksPerPage * kGsBlocksPerPage;
    GsHeap& textures = heaps[kGsHeapTextures];
    textures.mBase = (kGsBlockCount - size) * kGsHeapAddressScale;
    textures.mLimit = kMemoryEnd;
    GsHeap& heavy = heaps[kGsHeapHeavy];
    heavy.mBase = heaps[kGsHeapTargets].mLimit;
    heavy.mLimit = std::max(textures.mBase, heavy.mBase);
    // Adding 0x1FFFF always moves to a later generation, even from an address part of 0:
    // 0x00020000 goes to 0x00030000 and 0x00021234 to 0x00040000, before the base is added.
    heavy.mCurrent = ((heavy.mCurrent + 0x1FFFF) & kGenerationMask) + heavy.mBase;
    textures.mCurrent = ((textures.mCurrent + 0x1FFFF) & kGenerationMask) + textures.mBase;
}

void GsMemory::InvalidateTextureHeaps()
{
    GetRendererContext().mGsMemory.mHeaps[kGsHeapHeavy].mCurrent += kGsGeneration;
    GetRendererContext().mGsMemory.mHeaps[kGsHeapTextures].mCurrent += kGsGeneration;
}

GsHandle GsMemory::StaleHandle()
{
    // One heap unit older than the oldest position IsResident accepts, so the handle reads as not
    // resident at once.
    return (GetRendererContext().mGsMemory.mHeaps[kGsHeapTextures].mCurrent - kStaleDistance) | kGsHeapTextures;
}

// A handle holds for one generation, until the ring comes round to its address again. With the
// ring now at address 0x9000, a handle from the generation before at 0xA000 is still resident, and
// one at 0x8800 is not. Signed 64-bit values keep the subtraction from wrapping while the position
// is small.
bool GsMemory::IsResident(GsHandle handle)
{
    int64_t current = int64_t(GetRendererContext().mGsMemory.mHeaps[handle & kGsHandleHeapMask].mCurrent);
    int64_t address = int64_t(handle & ~kGsHandleHeapMask);
    return current - int64_t(kGsGeneration) <= address && address <= current;
}

const GsHeap& GsMemory::GetHeap(int heap)
{
    return GetRendererContext().mGsMemory.mHeaps[heap & int(kGsHandleHeapMask)];
}

uint32_t GsMemory::GetHeapBlocks(int heap)
{
    const GsHeap& record = GetHeap(heap);
    return (record.mLimit - record.mBase) / kGsHeapAddressScale;
}

int GsMemory::BlockCount(int width, int height, uint32_t storageMode)
{
    return GsBlockCount(width, height, storageMode);
}

GsTransfer GsMemory::TransferParams(uint32_t storageMode, int width, int height)
{
    GsTransfer transfer;
    transfer.mBlocks = uint32_t(BlockCount(width, height, storageMode));
    transfer.mQwords =
        (uint32_t(width) * uint32_t(height) * uint32_t(HwTexture::StorageBits(int(storageMode))) + 127) / 128;
    uint32_t mode = storageMode;
    uint32_t transferWidth = uint32_t(width);
    uint32_t transferHeight = uint32_t(height);
    // Wide indexed levels were rearranged to go as direct-colour images of half the width and height.
    constexpr int kWideIndexed = 16;
    if (width >= kWideIndexed && (storageMode == kGsPsmT8 || storageMode == kGsPsmT4))
    {
        // The amount of data stays the same: 128 x 64 at 8 bits and 64 x 32 at 32 bits are both
        // 8192 bytes. The quadword count above is therefore right for either form.
        mode = storageMode == kGsPsmT8 ? kGsPsmCt32 : kGsPsmCt16;
        transferWidth /= 2;
        transferHeight /= 2;
    }
    transfer.mRectangle = transferWidth | transferHeight << kRectangleHeightShift;
    // The buffer width is in units of 64 pixels and is at least 1 for narrow images. EmitUpload
    // takes the width from the low byte and the mode from the next one.
    transfer.mBufferWidthAndMode = std::max(transferWidth / 64, 1u) | mode << 8;
    return transfer;
}

// Places the blocks at the ring's position, or at the base of the next generation when they would
// run past the limit. The size is not compared again after that wrap, so blocks must not exceed
// GetHeapBlocks for the heap.
GsHandle GsMemory::AllocateAndUpload(const UploadChunk* chunks, int chunkCount, int heap, uint32_t blocks,
                                     uint32_t rectangle, uint32_t bufferWidthAndMode, bool& flushFirst)
{
    GsHeap& record = GetRendererContext().mGsMemory.mHeaps[heap];
    uint32_t size = blocks * kGsHeapAddressScale;
    if (record.mLimit < (record.mCurrent & kAddressMask) + size)
    {
        record.mCurrent = NextGenerationAt(record.mCurrent, record.mBase);
    }
    GsHandle handle = record.mCurrent;
    EmitUpload(chunks, chunkCount, (record.mCurrent & kAddressMask) / kGsHeapAddressScale, rectangle,
               bufferWidthAndMode, flushFirst);
    // Blocks that end exactly at the limit wrap at once, so the position never rests on the limit
    // itself.
    if ((record.mCurrent & kAddressMask) + size < record.mLimit)
    {
        record.mCurrent += size;
    }
    else
    {
        record.mCurrent = NextGenerationAt(record.mCurrent, record.mBase);
    }
    return handle | uint32_t(heap);
}

// Queues the transfer without copying the texels: the REF tags point at the chunks, whose memory
// must stay unchanged until the DMA has read it.
void GsMemory::EmitUpload(const UploadChunk* chunks, int chunkCount, uint32_t block, uint32_t rectangle,
                          uint32_t bufferWidthAndMode, bool& flushFirst)
{
    DisplayListBuilder& builder = HwRenderer::GetFrameBuilder();
    builder.EnsureCnt();
    // FLUSH makes VIF1 wait for the running VU1 program and its GS transfers, so that earlier
    // draws are done before their texture memory is overwritten. Clearing the caller's flag spares
    // the following uploads the same wait.
    builder.AppendWord(flushFirst ? kVifFlush : kVifNop);
    flushFirst = false;
    builder.AppendMark();
    builder.AppendDataCode(VifDirect(kUploadHeaderQwords));

    uint32_t totalQwords = 0;
    for (int i = 0; i < chunkCount; ++i)
    {
        totalQwords += chunks[i].mQwords;
    }
    uint32_t firstPiece = chunkCount > 0 ? std::min(chunks[0].mQwords, kGsUploadPieceQwords) : 0;
    AppendQword(builder, GifTag(3, 1, false), kGifRegAd);
    uint64_t bufferWidth = bufferWidthAndMode & 0xFF;
    uint64_t mode = (bufferWidthAndMode >> 8) & 0xFF;
    AppendQword(builder,
                uint64_t(block) << kBitbltDestinationShift | bufferWidth << kBitbltWidthShift |
                    mode << kBitbltModeShift,
                kGsRegBitbltbuf);
    AppendQword(builder,
                uint64_t(rectangle & kRectangleMask) | uint64_t((rectangle >> kRectangleHeightShift) & kRectangleMask)
                                                           << kTrxregHeightShift,
                kGsRegTrxreg);
    // Writing TRXDIR starts the transfer, so the destination and the rectangle have to be set
    // before it. Tag, three registers and the IMAGE tag make up the five header quadwords.
    AppendQword(builder, 0, kGsRegTrxdir);
    AppendQword(builder, firstPiece | kGifTagImage, 0);

    for (int i = 0; i < chunkCount; ++i)
    {
        const uint8_t* address = static_cast<const uint8_t*>(chunks[i].mAddress);
        uint32_t left = chunks[i].mQwords;
        while (left > 0)
        {
            uint32_t piece = std::min(left, kGsUploadPieceQwords);
            builder.CloseTag();
            // Clearing bit 31 makes the tag address main memory and not the scratchpad, so chunks
            // must lie in main memory.
            builder.AppendReference(DmaAddr(address) & kDmaAddressMask, piece, kVifMark | builder.mMarkCounter++,
                                    VifDirect(piece));
            address += uint64_t(piece) * 16;
            left -= piece;
            uint32_t next = left > 0             ? std::min(left, kGsUploadPieceQwords)
                            : i + 1 < chunkCount ? std::min(chunks[i + 1].mQwords, kGsUploadPieceQwords)
                                                 : 0;
            bool more = left > 0 || i + 1 < chunkCount;
            if (more)
            {
                // An IMAGE tag announces one piece only, so each further piece needs its own, sent
                // from a CNT tag between the two REF tags.
                builder.EnsureCnt();
                builder.AppendWord(kVifNop);
                builder.AppendMark();
                builder.AppendDataCode(VifDirect(1));
                AppendQword(builder, next | kGifTagImage, 0);
            }
        }
    }
    ++GetRendererContext().mGsMemory.mUploads;
    GetRendererContext().mGsMemory.mUploadedBytes += uint64_t(totalQwords) * 16;
}

// Empties the frame's use list and stamps the textures with the greatest use weight with the
// current frame number, as many as the heavy heap can hold together.
void GsMemory::RankFrameTextures()
{
    struct Weighted
    {
        uint32_t mWeight;
        HwTexture* mTexture;
    };
    std::vector<Weighted> pairs;
    for (HwTexture* texture = GetRendererContext().mGsMemory.mUseList; texture;)
    {
        HwTexture* next = texture->mNextUsed;
        pairs.push_back({texture->mUseWeight, texture});
        texture->mNextUsed = nullptr;
        texture->mInUseList = false;
        texture->mUseWeight = 0;
        texture = next;
    }
    GetRendererContext().mGsMemory.mUseList = nullptr;
    std::stable_sort(pairs.begin(), pairs.end(),
                     [](const Weighted& a, const Weighted& b) { return a.mWeight > b.mWeight; });
    const GsHeap& heavy = GetRendererContext().mGsMemory.mHeaps[kGsHeapHeavy];
    uint32_t budget = (heavy.mLimit - heavy.mBase) / kGsHeapAddressScale;
    for (const Weighted& pair : pairs)
    {
        HwTexture* texture = pair.mTexture;
        uint32_t heap = texture->mLevels[0].mHandle & kGsHandleHeapMask;
        // Level 0 lies in frame buffer or target memory here, so the texture takes no room in the
        // heavy heap.
        if (heap == kGsHeapFrame || heap == kGsHeapTargets)
        {
            continue;
        }
        if (texture->mTotalBlocks > budget)
        {
            // Stops at the first texture that does not fit and tries no lighter ones: with a
            // budget of 100 blocks and textures of 60, 50 and 20 in order of weight, only the
            // first is stamped.
            break;
        }
        texture->mHeavyFrame = gRendererFrameCounter;
        budget -= texture->mTotalBlocks;
    }
}

// Returned by reference so that a caller can assign a new head; RankFrameTextures and Reset set it
// back to null.
HwTexture*& GsMemory::UseListHead()
{
    return GetRendererContext().mGsMemory.mUseList;
}

uint32_t GsMemory::GetUploadCount()
{
    return GetRendererContext().mGsMemory.mUploads;
}

uint64_t GsMemory::GetUploadedBytes()
{
    return GetRendererContext().mGsMemory.mUploadedBytes;
}

void GsMemory::ResetStatistics()
{
    GetRendererContext().mGsMemory.mUploads = 0;
    GetRendererContext().mGsMemory.mUploadedBytes = 0;
}

/*
 * Holds textures in main memory in the order the GS wants them, copies them into GS memory when a
 * draw needs them, and writes the registers that point at them. SetUp computes the layout of the
 * levels and the fixed register bits, and SetLevelData reorders indexed texels after a write. For
 * a draw, PrepareDrawPair picks the palette and links the texture into the shared use list,
 * MakeResident uploads what is not in GS memory, and WriteTextureRegisters turns the handles into
 * addresses. That order matters, because an upload can give a level or palette a new handle. The
 * frame counter decides which heap a texture prefers.
 */
#include "render/core/HwTexture.h"

#include "base/image/PixelFormat.h"
#include "base/system/Heap.h"
#include "base/system/Report.h"
#include "core/world/RendererFrameCounter.h"
#include "host/gs/GsMemoryLayout.h"
#include "render/core/DisplayListBuilder.h"
#include "render/core/GsRegisters.h"
#include "render/core/HwPalette.h"
#include "render/core/HwRenderer.h"
#include "render/core/TexelSwizzle.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>

namespace
{
constexpr uint32_t kPixelAlignment = 64;
constexpr uint32_t kQwordBytes = 16;
constexpr int kSmallestMipLog2 = 3;
constexpr int kMaxExtraLevels = kHwTextureMaxLevels - 1;
constexpr int kWideIndexed = 16;
constexpr int kInPlaceSwizzleWidth = 128;
constexpr int kLevelFlagsMask = kLevelWritten | kLevelInUploadOrder;

constexpr uint32_t kTex0TbwShift = 14;
constexpr uint32_t kTex0PsmShift = 20;
constexpr uint32_t kTex0TwShift = 26;
constexpr uint32_t kTex0ThShift = 30;
constexpr uint32_t kTex0CbpShift = 37;
constexpr uint64_t kTex0Cld = uint64_t(1) << 61;
constexpr uint64_t kTex0Untextured = 0x20000000CD408000;
constexpr uint32_t kBlockMask = 0x3FFF;
constexpr uint32_t kMiptbpLevelBits = 20;
constexpr uint32_t kMiptbpWidthShift = 14;
constexpr uint32_t kMiptbpFieldMask = 0xFFFFF;

// Offsets in the render-state parameter block.
constexpr size_t kBlockClutSize = 3;
constexpr size_t kBlockTex0 = 16;
constexpr size_t kBlockTex1 = 24;
constexpr size_t kBlockMiptbp1 = 32;
constexpr size_t kBlockMipK = 44;
constexpr uint32_t kTex1Lcm = 1;
constexpr uint32_t kTex1MxlShift = 2;
constexpr uint32_t kTex1LShift = 19;
constexpr uint32_t kMipKShift = 4;
constexpr uint32_t kMipKMask = 0xFFF;
constexpr int kMipKMin = -2048;
constexpr int kMipKMax = 2047;
constexpr float kMipKUnits = 16.0f;

constexpr uint64_t kTexflushTag = 0x1000000000008001;
constexpr uint32_t kGsRegTexflush = 0x3F;
constexpr uint32_t kPaletteBufferWidthAndMode = 1 | kGsPsmCt32 << 8;

// Counting trailing zeros gives the logarithm for powers of two alone (64 gives 6), so SetUp
// checks the sizes with IsPowerOfTwoSize before it calls this.
int Log2(int value)
{
    return std::countr_zero(uint32_t(value));
}

bool IsPowerOfTwoSize(int value)
{
    return value >= 1 && value <= kHwTextureMaxSize && std::has_single_bit(uint32_t(value));
}

int NormalisedFormat(int format)
{
    return format == PixelFormat::RGBA_8888_REV ? int(PixelFormat::RGBA_8888)
           : format == PixelFormat::RGB_888_REV ? int(PixelFormat::RGB_888)
                                                : format;
}

void PutWord(uint8_t* block, size_t offset, uint32_t value)
{
    std::memcpy(block + offset, &value, sizeof(value));
}

uint32_t GetWord(const uint8_t* block, size_t offset)
{
    uint32_t value;
    std::memcpy(&value, block + offset, sizeof(value));
    return value;
}

void PutDword(uint8_t* block, size_t offset, uint64_t value)
{
    std::memcpy(block + offset, &value, sizeof(value));
}

uint64_t GetDword(const uint8_t* block, size_t offset)
{
    uint64_t value;
    std::memcpy(&value, block + offset, sizeof(value));
    return value;
}

// The heap an item of the blocks goes to: the preferred one, else the other dynamic heap when only that can hold it;
// -1 when neither can (the upload would run past the heap).
int HeapFor(int preferred, uint32_t blocks)
{
    if (blocks <= GsMemory::GetHeapBlocks(preferred))
    {
        return preferred;
    }
    int other = preferred == kGsHeapHeavy ? kGsHeapTextures : kGsHeapHeavy;
    return blocks <= GsMemory::GetHeapBlocks(other) ? other : -1;
}

void AppendTextureFlush(DisplayListBuilder& builder)
{
    builder.EnsureCnt();
    builder.AppendDataCode(kVifMark | (builder.mMarkCounter++ & 0xFFFF));
    // The 2 counts the quadwords that follow, the GIF tag and the TEXFLUSH write, and has to
    // change with them. TEXFLUSH makes the GS drop buffered texels, so that later draws read the
    // newly uploaded ones.
    builder.AppendDataCode(VifDirect(2));
    uint64_t tag[2] = {kTexflushTag, kGifRegAd};
    builder.AppendQword(tag);
    uint64_t flush[2] = {0, kGsRegTexflush};
    builder.AppendQword(flush);
    builder.AppendWord(kVifFlush);
}
} // namespace

HwTexture::HwTexture() : mLastUploadFrame(gRendererFrameCounter - 2)
{
    // Not chosen for the heavy heap until a frame's ranking says so.
    mHeavyFrame = gRendererFrameCounter - 1;
    // Stale handles make every level count as not resident, so the first draw uploads those that
    // have data.
    for (MipLevel& level : mLevels)
    {
        level.mHandle = GsMemory::StaleHandle();
        level.mRectangle = 0;
        level.mBufferWidthAndMode = 0;
        level.mBlocks = 0;
    }
}

// The use list links textures by raw pointer, so the texture has to unlink itself before it goes.
// The palette is released through SetPalette, and main memory is freed last; nothing here gives
// back GS memory.
HwTexture::~HwTexture()
{
    LeaveUseList();
    SetPalette(nullptr);
    ReleaseMemory();
}

// The alpha and glow formats share the indexed modes: their values are stored as indices, and
// SetUp gives them a standard palette that turns each index into a colour. A format with no GS
// counterpart yields -1, which SetUp refuses.
int HwTexture::StorageModeOf(int format)
{
    switch (format)
    {
        case PixelFormat::INDEX_4:
        case PixelFormat::ALPHA_4:
            return kGsPsmT4;
        case PixelFormat::INDEX_8:
        case PixelFormat::ALPHA_8:
        case PixelFormat::GLOW_8:
            return kGsPsmT8;
        case PixelFormat::RGBA_8888:
        case PixelFormat::RGBA_8888_REV:
            return kGsPsmCt32;
        case PixelFormat::RGBA_5551:
        case PixelFormat::RGB_555:
            return kGsPsmCt16;
        case PixelFormat::RGB_888:
        case PixelFormat::RGB_888_REV:
            return kGsPsmCt24;
        default:
            return -1;
    }
}

// These are the bits per texel in main memory, where 24-bit texels are packed in three bytes: a
// 64x64 level takes 12288 bytes. An unknown mode gives 0.
int HwTexture::StorageBits(int storageMode)
{
    switch (uint32_t(storageMode))
    {
        case kGsPsmT4:
            return 4;
        case kGsPsmT8:
            return 8;
        case kGsPsmCt16:
        case kGsPsmCt16S:
            return 16;
        case kGsPsmCt24:
            return 24;
        case kGsPsmCt32:
            return 32;
        default:
            return 0;
    }
}

bool HwTexture::Create(const SurfaceInfo& info, int maxExtraLevels, int fixedPage, int heap)
{
    return SetUp(info, maxExtraLevels, fixedPage, heap, nullptr, true);
}

bool HwTexture::CreateFromMemory(const SurfaceInfo& info, int maxExtraLevels, void* pixels, bool owns)
{
    // Any fixedPage below -1 takes SetUp's branch for pixels supplied by the caller. With owns
    // set, ReleaseMemory later passes the block to Heap::Free, so it has to come from that heap.
    // It must also cover the packed levels, up to the end of the last whole quadword uploaded.
    return SetUp(info, maxExtraLevels, -2, kGsHeapTextures, pixels, owns);
}

bool HwTexture::SetUp(const SurfaceInfo& info, int maxExtraLevels, int fixedPage, int heap, void* pixels, bool owns)
{
    int format = NormalisedFormat(info.mFormat);
    int storageMode = StorageModeOf(format);
    if (storageMode < 0 || !IsPowerOfTwoSize(info.mWidth) || !IsPowerOfTwoSize(info.mHeight))
    {
        return false;
    }
    // A refused format or size returns before this point and leaves the texture as it was. After
    // it the old pixels are gone, even if the size check against GS memory then fails.
    ReleaseMemory();
    for (MipLevel& level : mLevels)
    {
        level.mChunks.Clear(false);
        level.mHandle = GsMemory::StaleHandle();
        level.mRectangle = 0;
        level.mBufferWidthAndMode = 0;
        level.mBlocks = 0;
    }
    mFormat = uint8_t(format);
    mStorageMode = uint8_t(storageMode);
    mWidth = uint16_t(info.mWidth);
    mHeight = uint16_t(info.mHeight);
    mLog2Width = uint16_t(Log2(info.mWidth));
    mLog2Height = uint16_t(Log2(info.mHeight));
    // Levels stop once the shorter side reaches 8 texels. A 64x32 texture has logarithms 6 and 5,
    // so at most min(3, 2) = 2 extra levels: 32x16 and 16x8.
    int automatic = mLog2Width >= kSmallestMipLog2 && mLog2Height >= kSmallestMipLog2
                        ? std::min({mLog2Width - kSmallestMipLog2, mLog2Height - kSmallestMipLog2, kMaxExtraLevels})
                        : 0;
    mLevelCount = uint8_t(std::clamp(maxExtraLevels, 0, automatic) + 1);

    // A level larger than all of GS memory could never be resident.
    if (GsMemory::BlockCount(info.mWidth, info.mHeight, uint32_t(storageMode)) >= int(kGsBlockCount))
    {
        return false;
    }
    int bits = StorageBits(storageMode);
    uint32_t offsets[kHwTextureMaxLevels];
    uint32_t needed = 0;
    uint32_t packed = 0;
    mTotalBlocks = 0;
    mMiptbp1 = 0;
    for (int i = 0; i < mLevelCount; ++i)
    {
        int w = mWidth >> i;
        int h = mHeight >> i;
        offsets[i] = packed;
        // Levels lie back to back in one block. For 64x32 at 8 bits the sizes are 2048, 512 and
        // 128 bytes, so the offsets are 0, 2048 and 2560.
        packed += uint32_t(w) * uint32_t(h) * uint32_t(bits) / 8;
        GsTransfer transfer = GsMemory::TransferParams(uint32_t(storageMode), w, h);
        MipLevel& level = mLevels[i];
        level.mRectangle = transfer.mRectangle;
        level.mBufferWidthAndMode = uint16_t(transfer.mBufferWidthAndMode);
        level.mBlocks = uint16_t(transfer.mBlocks);
        mTotalBlocks = uint16_t(mTotalBlocks + transfer.mBlocks);
        // A tiny level still uploads a whole quadword; keep that much memory behind it.
        needed = std::max(needed, offsets[i] + transfer.mQwords * kQwordBytes);
        if (i > 0)
        {
            uint64_t width = uint64_t(std::max(w / 64, 1));
            // Each extra level has 20 bits in MIPTBP1, a 14-bit base and a 6-bit buffer width. The
            // width is fixed and set here, while UploadLevels fills in the base. Level 2 of a
            // 256-wide texture is 64 wide, so a 1 goes to bit 20 + 14 = 34.
            mMiptbp1 |= width << ((i - 1) * kMiptbpLevelBits + kMiptbpWidthShift);
        }
    }

    uint8_t* memory = nullptr;
    if (fixedPage == -1)
    {
        memory = static_cast<uint8_t*>(Heap::AllocateAligned(needed, kPixelAlignment));
        std::memset(memory, 0, needed);
        mOwnsPixels = 1;
    }
    else if (fixedPage >= 0)
    {
        mOwnsPixels = 1;
        // A texture at a fixed page has no main memory copy, so its chunk has a null address and
        // GetLevelPixels returns null. Its handle is built by hand: the heap sits in the low bits,
        // and the block address is what remains after the shift by 2 used for the registers.
        mLevels[0].mChunks.Add({nullptr, GsMemory::TransferParams(uint32_t(storageMode), mWidth, mHeight).mQwords});
        mLevels[0].mHandle = uint32_t(fixedPage) * kGsHeapAddressPerPage | uint32_t(heap);
    }
    else
    {
        memory = static_cast<uint8_t*>(pixels);
        mOwnsPixels = owns ? 1 : 0;
    }
    mPixels = memory;
    if (memory)
    {
        for (int i = 0; i < mLevelCount; ++i)
        {
            uint32_t qwords = GsMemory::TransferParams(uint32_t(storageMode), mWidth >> i, mHeight >> i).mQwords;
            mLevels[i].mChunks.Add({memory + offsets[i], qwords});
        }
    }

    // TEX0 counts the buffer width in units of 64 texels. Pages of 8-bit and 4-bit textures are
    // 128 texels wide, so those need at least 2, even for a 64-wide texture. The base address is
    // left out of mTex0, since it changes with each upload and is added when the registers are
    // written.
    uint32_t bufferWidth = uint32_t(std::max(mWidth / 64, 1));
    if (storageMode == int(kGsPsmT8) || storageMode == int(kGsPsmT4))
    {
        bufferWidth = std::max(bufferWidth, 2u);
    }
    mTex0 = uint64_t(bufferWidth) << kTex0TbwShift | uint64_t(storageMode) << kTex0PsmShift |
            uint64_t(mLog2Width) << kTex0TwShift | uint64_t(mLog2Height) << kTex0ThShift | kTex0Cld;

    HwPalette* palette = nullptr;
    if (format == PixelFormat::ALPHA_4)
    {
        palette = GetStandardPalette(StandardPalette::AlphaRamp16);
    }
    else if (format == PixelFormat::ALPHA_8)
    {
        palette = GetStandardPalette(StandardPalette::AlphaRamp256);
    }
    else if (format == PixelFormat::GLOW_8)
    {
        palette = GetStandardPalette(StandardPalette::Glow256);
    }
    // Formats without a standard palette get null here, so an indexed texture needs its palette
    // set after creation, and again after a repeated Create.
    SetPalette(palette);
    return true;
}

void HwTexture::ReleaseMemory()
{
    // With mChunkMemory set, each chunk is its own allocation. Otherwise the chunks point into the
    // single block at mPixels, and freeing them one by one would pass the heap addresses it never
    // returned.
    if (mChunkMemory)
    {
        for (MipLevel& level : mLevels)
        {
            for (const UploadChunk& chunk : level.mChunks)
            {
                Heap::Free(const_cast<void*>(chunk.mAddress));
            }
        }
        mChunkMemory = 0;
    }
    else if (mOwnsPixels && mPixels)
    {
        Heap::Free(mPixels);
    }
    mPixels = nullptr;
    for (MipLevel& level : mLevels)
    {
        level.mChunks.Clear(false);
    }
}

// The pointer is stored without taking a further reference, so the texture takes over the caller's
// hold and releases it on replacement. The equality test keeps a palette that is set again from
// being released while still in use.
void HwTexture::SetPalette(HwPalette* palette)
{
    if (palette == mPalette)
    {
        return;
    }
    HwPalette::Release(mPalette);
    mPalette = palette;
}

uint8_t* HwTexture::GetLevelPixels(int level) const
{
    if (level < 0 || level >= mLevelCount || mLevels[level].mChunks.GetCount() == 0)
    {
        return nullptr;
    }
    return static_cast<uint8_t*>(const_cast<void*>(mLevels[level].mChunks[0].mAddress));
}

int HwTexture::GetLevelWidth(int level) const
{
    return std::max(mWidth >> level, 1);
}

int HwTexture::GetLevelHeight(int level) const
{
    return std::max(mHeight >> level, 1);
}

uint32_t HwTexture::GetLevelBytes(int level) const
{
    return uint32_t(GetLevelWidth(level)) * uint32_t(GetLevelHeight(level)) * uint32_t(StorageBits(mStorageMode)) / 8;
}

void HwTexture::LeaveUseList()
{
    if (!mInUseList)
    {
        return;
    }
    // Walking the links rather than the textures lets the head and a middle entry be removed by
    // the same assignment.
    HwTexture** link = &GsMemory::UseListHead();
    while (*link && *link != this)
    {
        link = &(*link)->mNextUsed;
    }
    if (*link)
    {
        *link = mNextUsed;
    }
    mNextUsed = nullptr;
    mInUseList = false;
    mUseWeight = 0;
}

DrawPair* HwTexture::PrepareDrawPair(DrawPair& out, HwTexture* texture, bool invertedAlpha)
{
    out.mTexture = texture;
    if (!texture)
    {
        out.mPalette = GetStandardPalette(StandardPalette::White16);
        return &out;
    }
    HwPalette* palette = texture->mPalette;
    if (invertedAlpha)
    {
        // Inversion is done by swapping the palette, so the texels need no second copy. Formats
        // not listed here keep the palette they have, even when inverted alpha is asked for.
        switch (texture->mFormat)
        {
            case PixelFormat::INDEX_4:
                palette = palette ? palette->GetInvertedTwin() : nullptr;
                break;
            case PixelFormat::ALPHA_4:
                palette = GetStandardPalette(StandardPalette::InvertedAlphaRamp16);
                break;
            case PixelFormat::ALPHA_8:
                palette = GetStandardPalette(StandardPalette::InvertedAlphaRamp256);
                break;
            default:
                break;
        }
    }
    out.mPalette = palette;
    if (!texture->mInUseList)
    {
        HwTexture*& head = GsMemory::UseListHead();
        texture->mNextUsed = head;
        head = texture;
        texture->mInUseList = true;
    }
    // The list holds a texture once, but its weight grows with every prepared draw: a 100-block
    // texture drawn three times weighs 300. LeaveUseList sets it back to 0.
    texture->mUseWeight += texture->mTotalBlocks;
    return &out;
}

bool HwTexture::UploadLevels(bool& flushFirst)
{
    bool uploaded = false;
    int preferred = mHeavyFrame == gRendererFrameCounter ? kGsHeapHeavy : kGsHeapTextures;
    for (int i = 0; i < mLevelCount; ++i)
    {
        MipLevel& level = mLevels[i];
        if (GsMemory::IsResident(level.mHandle) || level.mChunks.GetCount() == 0)
        {
            continue;
        }
        int heap = HeapFor(preferred, level.mBlocks);
        if (heap < 0)
        {
            ReportUnder("Texture", "A %dx%d texture level does not fit in texture memory; it is not drawn",
                        GetLevelWidth(i), GetLevelHeight(i));
            // The level stays non-resident and does not count as uploaded; otherwise MakeResident
            // would keep making passes for something that can never fit.
            continue;
        }
        level.mHandle =
            GsMemory::AllocateAndUpload(level.mChunks.GetData(), level.mChunks.GetCount(), heap, level.mBlocks,
                                        level.mRectangle, level.mBufferWidthAndMode, flushFirst);
        if (i > 0)
        {
            uint32_t shift = uint32_t(i - 1) * kMiptbpLevelBits;
            uint64_t base = (level.mHandle >> 2) & kBlockMask;
            // A repeated upload can move the level, so the old base is cleared before the new one
            // goes in, and the width bits above it survive. For level 2 the shift is 20, and a
            // handle of 0x1400 gives base 0x500 in bits 20 to 33. Level 0 is not kept here; its
            // base goes into TEX0.
            mMiptbp1 = (mMiptbp1 & ~(uint64_t(kBlockMask) << shift)) | base << shift;
        }
        mLastUploadFrame = gRendererFrameCounter;
        uploaded = true;
    }
    return uploaded;
}

bool HwTexture::MakeResident(DrawPair* pairs, int count)
{
    bool flushFirst = true;
    bool anything = false;
    // Each pass re-uploads what a later wrap of the same ring overwrote. A list that cannot be resident at once would
    // never settle; past one pass per item it is drawn as it stands.
    int passesLeft = count + 1;
    // The loop ends after a pass that uploads nothing, which proves that the whole list is
    // resident at once. With 2 pairs, up to 3 passes may upload; if the third still does, the
    // report is made and the draw goes ahead.
    for (;;)
    {
        bool uploaded = false;
        for (int i = 0; i < count; ++i)
        {
            DrawPair& pair = pairs[i];
            HwPalette* palette = pair.mPalette;
            // Palettes share the texture heap with ordinary levels, so uploading one can overwrite
            // the other. That is why both are checked again in each pass.
            if (palette && !GsMemory::IsResident(palette->GetHandle()))
            {
                UploadChunk chunk = {palette->GetEntries(), palette->GetQwords()};
                palette->SetHandle(GsMemory::AllocateAndUpload(&chunk, 1, kGsHeapTextures, palette->GetBlocks(),
                                                               palette->GetRectangle(), kPaletteBufferWidthAndMode,
                                                               flushFirst));
                if (pair.mTexture)
                {
                    pair.mTexture->mLastUploadFrame = gRendererFrameCounter;
                }
                uploaded = true;
            }
            if (pair.mTexture && pair.mTexture->UploadLevels(flushFirst))
            {
                uploaded = true;
            }
        }
        if (!uploaded)
        {
            break;
        }
        anything = true;
        if (--passesLeft == 0)
        {
            ReportUnder("Texture", "The %d textures of one draw do not fit in texture memory together", count);
            break;
        }
    }
    if (!anything)
    {
        return false;
    }
    // One flush after the last upload serves the whole list, and a draw whose textures were
    // already resident adds nothing to the display list.
    AppendTextureFlush(HwRenderer::GetFrameBuilder());
    return true;
}

void HwTexture::WriteTextureRegisters(const DrawPair& pair, uint8_t* block)
{
    // The block's texture function bits belong to the draw and are kept; the rest of TEX0 is
    // rebuilt, so no address from an earlier texture remains.
    uint64_t tex0 = GetDword(block, kBlockTex0) & kGsTex0TccTfxMask;
    const HwTexture* texture = pair.mTexture;
    const HwPalette* palette = pair.mPalette;
    if (texture)
    {
        tex0 |= texture->mTex0 | ((texture->mLevels[0].mHandle >> 2) & kBlockMask);
        if (palette)
        {
            tex0 |= uint64_t((palette->GetHandle() >> 2) & kBlockMask) << kTex0CbpShift;
            block[kBlockClutSize] = palette->GetClutSize();
        }
    }
    else
    {
        // An untextured draw still points at the white palette. PrepareDrawPair put that palette
        // in the pair, so MakeResident has had the chance to upload it.
        const HwPalette* white = GetStandardPalette(StandardPalette::White16);
        tex0 |= kTex0Untextured;
        if (white)
        {
            tex0 |= uint64_t((white->GetHandle() >> 2) & kBlockMask) << kTex0CbpShift;
        }
    }
    PutDword(block, kBlockTex0, tex0);

    uint32_t filters = GetWord(block, kBlockTex1) & kGsTex1FilterMask;
    uint32_t mipWord = GetWord(block, kBlockMipK);
    if (texture && texture->mLevelCount > 1)
    {
        float scaled = texture->mMipDistance * HwRenderer::Get()->GetDistanceScale();
        // The GS computes the level as log2(distance) * 2^L + K, with K in sixteenths. Solving for
        // level 1 at the scaled mip distance gives K = 1 - x. For a scaled distance of 8 and L 0,
        // x is 3 and the bias (1 - 3) * 16 = -32, stored in 12 bits as 0xFE0. The clamp keeps
        // large values from wrapping round to the other sign.
        double x = std::log2(double(scaled)) * std::ldexp(1.0, int(texture->mMipL));
        double k = std::trunc((1.0 - x) * double(kMipKUnits));
        // NaN (a distance of 0 or below) counts as the lowest bias.
        int bias = std::isnan(k) ? kMipKMin : int(std::clamp(k, double(kMipKMin), double(kMipKMax)));
        PutWord(block, kBlockTex1,
                filters | uint32_t(texture->mLevelCount - 1) << kTex1MxlShift | texture->mMipL << kTex1LShift);
        PutWord(block, kBlockMipK, (uint32_t(bias) & kMipKMask) << kMipKShift | (mipWord & 1));
        PutDword(block, kBlockMiptbp1, texture->mMiptbp1);
    }
    else
    {
        // LCM makes the GS use K itself as the level, and the next write clears K, so a texture
        // with a single level stays on level 0 at any distance.
        PutWord(block, kBlockTex1, filters | kTex1Lcm);
        PutWord(block, kBlockMipK, mipWord & 1);
    }
}

bool HwTexture::SetLevelData(int level, int flags)
{
    // Texels are reordered when they were written in plain row order, not when the caller says
    // they are already in upload order. Reordering is not repeatable: a second call with the same
    // flags on the same data would scramble it.
    if ((flags & kLevelFlagsMask) == kLevelWritten && level >= 0 && level < mLevelCount)
    {
        int w = GetLevelWidth(level);
        int h = GetLevelHeight(level);
        uint8_t* pixels = GetLevelPixels(level);
        bool four = mFormat == PixelFormat::INDEX_4 || mFormat == PixelFormat::ALPHA_4;
        bool eight =
            mFormat == PixelFormat::INDEX_8 || mFormat == PixelFormat::ALPHA_8 || mFormat == PixelFormat::GLOW_8;
        if (pixels && w >= kWideIndexed && (four || eight))
        {
            void (*swizzle)(int, int, const uint8_t*, uint8_t*) = four ? Swizzle4Bit : Swizzle8Bit;
            // Levels up to 128 texels wide are reordered in place. Wider ones go through a
            // temporary copy as large as the level, so that source texels are not overwritten
            // before they are read.
            if (w <= kInPlaceSwizzleWidth)
            {
                swizzle(w, h, pixels, pixels);
            }
            else
            {
                uint32_t bytes = GetLevelBytes(level);
                uint8_t* temporary = static_cast<uint8_t*>(Heap::Allocate(bytes));
                swizzle(w, h, pixels, temporary);
                std::memcpy(pixels, temporary, bytes);
                Heap::Free(temporary);
            }
        }
    }
    mLockedLevel = kNoLockedLevel;
    return true;
}

bool HwTexture::CopyLevelFromSurface(int level, const int* origin, const void* src, int srcPitch, int srcFormat,
                                     const Array<Colour>* palette)
{
    // The copy addresses the level as one continuous block, so a level split over several chunks,
    // or one without main memory, is refused.
    if (level < 0 || level >= mLevelCount || mLevels[level].mChunks.GetCount() != 1 ||
        !mLevels[level].mChunks[0].mAddress)
    {
        return false;
    }
    int lw = GetLevelWidth(level);
    int lh = GetLevelHeight(level);
    int bits = StorageBits(mStorageMode);
    int x = origin[0];
    int y = origin[1];
    // The copy covers the level from the origin to its edges, never past them.
    if (x < 0 || y < 0 || x >= lw || y >= lh || (x * bits) % 8 != 0)
    {
        return false;
    }
    mLockedLevel = uint8_t(level);
    // For a 64-wide 4-bit level with origin (2, 1), the offset is (2 + 64) * 4 / 8 = 33 bytes, one
    // 32-byte row plus one byte.
    uint8_t* destination = GetLevelPixels(level) + (size_t(x) + size_t(y) * size_t(lw)) * size_t(bits) / 8;
    int pitch = lw * bits / 8;
    ConvertPixels(destination, lw - x, lh - y, pitch, PixelFormat(mFormat), src, srcPitch, PixelFormat(srcFormat),
                  palette, false);
    return SetLevelData(level, kLevelWritten | kLevelConverted);
}

HwTexture* HwTexture::CreateTexture(const SurfaceInfo& info, int maxExtraLevels)
{
    std::unique_ptr<HwTexture> texture(new HwTexture());
    if (!texture->Create(info, maxExtraLevels, -1, kGsHeapTextures))
    {
        return nullptr;
    }
    return texture.release();
}

HwTexture* HwTexture::CreateTextureOn(const SurfaceInfo& info, int maxExtraLevels, void* pixels, bool owns)
{
    std::unique_ptr<HwTexture> texture(new HwTexture());
    // SetUp fails before it stores the pixel pointer, so on a null result the pixels still belong
    // to the caller, even with owns set.
    if (!texture->CreateFromMemory(info, maxExtraLevels, pixels, owns))
    {
        return nullptr;
    }
    return texture.release();
}

void InstallTextureBinding()
{
    // The lambda drops the pointer that PrepareDrawPair returns; the other two functions are
    // passed as they are.
    TextureBindingOperations operations = {[](DrawPair& out, HwTexture* texture, bool invertedAlpha)
                                           { HwTexture::PrepareDrawPair(out, texture, invertedAlpha); },
                                           HwTexture::MakeResident, HwTexture::WriteTextureRegisters};
    (void)SetTextureBindingOperations(operations);
}

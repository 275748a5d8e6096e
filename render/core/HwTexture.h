#pragma once

#include "base/containers/Array.h"
#include "base/image/Colour.h"
#include "render/core/GsMemory.h"
#include "render/core/SurfaceInfo.h"
#include "render/core/TextureBinding.h"

#include <cstdint>

class HwPalette;

// A texture as the graphics synthesizer samples it: up to four mip levels of pixels in main memory, each with the
// chunk list an upload references and the handle of its copy in GS memory. Draw code prepares a DrawPair per texture,
// makes the list resident (uploading what the heaps no longer hold) and writes TEX0, TEX1 and MIPTBP1 into the
// render-state parameters. The pixels of a level lie packed, row by row; 8-bit and 4-bit levels 16 or more pixels
// wide are rearranged when their writer finishes them, so that they upload as 32-bit and 16-bit images. Pixel memory
// referenced by a frame must stay unchanged until the frame's transfer has ended. Main thread only.

constexpr int kHwTextureMaxLevels = 4;
constexpr uint8_t kNoLockedLevel = 255;
// Flags of SetLevelData: the level was written; its pixels are already in upload order.
constexpr int kLevelWritten = 2;
constexpr int kLevelConverted = 4;
constexpr int kLevelInUploadOrder = 8;
// Textures and palettes sizes stay within the GS's 2048 x 2048.
constexpr int kHwTextureMaxSize = 2048;

struct MipLevel
{
    Array<UploadChunk> mChunks;
    GsHandle mHandle;
    uint32_t mRectangle;
    uint16_t mBufferWidthAndMode;
    uint16_t mBlocks;
};

class HwTexture
{
public:
    HwTexture();
    ~HwTexture();
    HwTexture(const HwTexture&) = delete;
    HwTexture& operator=(const HwTexture&) = delete;

    // The GS storage mode of a surface format, or -1 for formats a texture cannot hold.
    static int StorageModeOf(int format);
    // Bits per pixel of a storage mode (0 for unknown modes).
    static int StorageBits(int storageMode);

    // Sets the texture up for the size and format with at most maxExtraLevels levels below the top. fixedPage -1
    // allocates pixel memory; otherwise the texture names a frame buffer or render target at that page of the heap.
    // False, with nothing set up, for a size that is not a power of two in 1..2048, a format without a storage mode,
    // or a level larger than every texture heap can hold.
    [[nodiscard]] bool Create(const SurfaceInfo& info, int maxExtraLevels, int fixedPage, int heap);
    // As Create, on pixel memory the caller provides (all levels packed, level 0 first; null: the levels get no
    // chunks, for callers that fill the chunk lists themselves); owns decides whether the texture frees it.
    [[nodiscard]] bool CreateFromMemory(const SurfaceInfo& info, int maxExtraLevels, void* pixels, bool owns);
    void ReleaseMemory();
    // Releases the previous palette (HwPalette::Release).
    void SetPalette(HwPalette* palette);
    HwPalette* GetPalette() const { return mPalette; }
    // Forgets the palette without releasing it (its memory moved with a streamed block).
    void DetachPalette() { mPalette = nullptr; }

    int GetWidth() const { return mWidth; }
    int GetHeight() const { return mHeight; }
    int GetFormat() const { return mFormat; }
    int GetLevelCount() const { return mLevelCount; }
    uint32_t GetStorageMode() const { return mStorageMode; }
    uint32_t GetTotalBlocks() const { return mTotalBlocks; }
    uint64_t GetTex0() const { return mTex0; }
    uint64_t GetMiptbp1() const { return mMiptbp1; }
    MipLevel& GetLevel(int level) { return mLevels[level]; }
    const MipLevel& GetLevel(int level) const { return mLevels[level]; }
    // The pixels of a level (the first chunk), or null.
    uint8_t* GetLevelPixels(int level) const;
    // Bytes of a level's pixels.
    uint32_t GetLevelBytes(int level) const;
    int GetLevelWidth(int level) const;
    int GetLevelHeight(int level) const;
    uint32_t GetLastUploadFrame() const { return mLastUploadFrame; }
    uint32_t GetHeavyFrame() const { return mHeavyFrame; }
    void SetHeavyFrame(uint32_t frame) { mHeavyFrame = frame; }
    uint32_t GetUseWeight() const { return mUseWeight; }
    float GetMipDistance() const { return mMipDistance; }
    void SetMipDistance(float distance) { mMipDistance = distance; }
    uint32_t GetMipL() const { return mMipL; }
    void SetMipL(uint32_t mipL) { mMipL = mipL; }
    bool HasChunkMemory() const { return mChunkMemory != 0; }
    void SetChunkMemory(bool separate) { mChunkMemory = separate ? 1 : 0; }
    uint8_t GetLockedLevel() const { return mLockedLevel; }
    void SetLockedLevel(uint8_t level) { mLockedLevel = level; }

    static DrawPair* PrepareDrawPair(DrawPair& out, HwTexture* texture, bool invertedAlpha);
    // Uploads every palette and level of the list that is not resident; true when anything was uploaded.
    static bool MakeResident(DrawPair* pairs, int count);
    static void WriteTextureRegisters(const DrawPair& pair, uint8_t* block);

    // Finishes writing a level: rearranges 8-bit and 4-bit levels 16 or more wide when (flags & 10) is 2, then
    // clears the locked level. True.
    bool SetLevelData(int level, int flags);
    // Converts srcFormat pixels (rows srcPitch bytes apart; palette for indexed sources, its count the entries)
    // into the level from the origin to the level's right and bottom edges, then finishes the level. False, with
    // nothing done, when the level has no single chunk of its own or the origin lies outside it.
    [[nodiscard]] bool CopyLevelFromSurface(int level, const int* origin, const void* src, int srcPitch, int srcFormat,
                                            const Array<Colour>* palette);

    // The frame's use list (GsMemory::RankFrameTextures consumes it).
    HwTexture* GetNextUsed() const { return mNextUsed; }
    // Unlinks the texture from the use list and sets its weight to 0.
    void LeaveUseList();

    // The renderer's factories: null on failure.
    static HwTexture* CreateTexture(const SurfaceInfo& info, int maxExtraLevels);
    static HwTexture* CreateTextureOn(const SurfaceInfo& info, int maxExtraLevels, void* pixels, bool owns);

private:
    friend class GsMemory;
    [[nodiscard]] bool SetUp(const SurfaceInfo& info, int maxExtraLevels, int fixedPage, int heap, void* pixels,
                             bool owns);
    // Uploads what of the texture is not resident into the heap; false when nothing was.
    bool UploadLevels(bool& flushFirst);

    uint64_t mMiptbp1 = 0;
    uint64_t mTex0 = 0;
    HwPalette* mPalette = nullptr;
    uint8_t mLockedLevel = kNoLockedLevel;
    uint8_t mLevelCount = 0;
    uint16_t mTotalBlocks = 0;
    uint32_t mHeavyFrame;
    uint8_t mStorageMode = 0;
    uint8_t mChunkMemory = 0;
    MipLevel mLevels[kHwTextureMaxLevels];
    uint16_t mWidth = 0;
    uint16_t mLog2Width = 0;
    uint16_t mHeight = 0;
    uint16_t mLog2Height = 0;
    uint8_t mFormat = 0;
    uint8_t mOwnsPixels = 1;
    uint8_t* mPixels = nullptr;
    uint32_t mLastUploadFrame;
    uint32_t mUseWeight = 0;
    HwTexture* mNextUsed = nullptr;
    bool mInUseList = false;
    float mMipDistance = 0.1f;
    uint32_t mMipL = 0;
};

// Installs the texture operations of the primitive batches (PrepareDrawPair, MakeResident, WriteTextureRegisters).
void InstallTextureBinding();

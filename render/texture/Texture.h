#pragma once

#include "base/containers/Array.h"
#include "base/containers/CreationSerial.h"
#include "base/containers/String.h"
#include "base/image/Colour.h"
#include "core/object/ClassRegistration.h"
#include "core/streaming/Resource.h"
#include "render/core/SurfaceInfo.h"

#include <cstdint>

class CoreStreamReader;
class HwTexture;
class MsgInit;
class MsgPostLoad;

// The texture resource that level data and materials name. It owns one HwTexture and gets its pixels either from its
// ".ctx" file (the "TextureFile" attribute), read whole when it is initialised, loaded or precached, or from a data
// block the streaming manager brings in, whose pixels are already in upload order and are used in place through a
// table of pieces. A streamed block stays referenced by the display lists of the frames that drew it, so it goes back
// to the streaming manager four frames after the last upload. Main thread only.

// Where a run of a streamed texture's pixels lies: the block (only block 0 exists), the byte offset in it and, for
// level pieces, the quadwords.
struct TexturePiece
{
    uint8_t mBlock;
    uint16_t mOffset;
    uint16_t mQwords;
};

class Texture : public Resource
{
    DROVMARK_DECLARE_CLASS(Texture)

public:
    static constexpr uint32_t kClassFlags = 0x1010;
    // Streaming states.
    static constexpr int32_t kNotLoaded = 0;
    static constexpr int32_t kLoading = 1;
    static constexpr int32_t kLoaded = 2;
    // The object file's flag for data that the streaming manager brings in.
    static constexpr uint8_t kStreamData = 0x4;
    // Frames a display list may still read a texture's memory after its last upload.
    static constexpr uint32_t kReleaseDelayFrames = 4;

    Texture();
    ~Texture() override;

    void OnInit(MsgInit& message);
    void OnPostLoad(MsgPostLoad& message);
    // Loads when not loaded (the precache message's work); FreeCache drops the hardware texture.
    // Virtual: a font keeps a pointer to the hardware texture and takes it up again after either.
    virtual void Precache();
    virtual void FreeCache();

    // True when a hardware texture exists, else LoadFromFile.
    virtual bool Load();
    // The hardware texture when loaded, else null.
    virtual HwTexture* GetHwTexture();
    // Destroys the current one; the new one gets the mip distance and L.
    void SetHwTexture(HwTexture* texture);
    // Reads the ".ctx" file of "TextureFile" with the level's maximum texture size; on failure the texture has none.
    bool LoadFromFile();

    uint32_t GetMemorySize() override;
    bool IsStreamable() override { return true; }
    bool IsDataLoaded() override { return mState == kLoaded && mHwTexture != nullptr; }
    bool StreamStep(int phase, Array<ReadChunk>* chunks, uint32_t size) override;
    int32_t Relocate(const MemoryMove& move) override;
    void ReadBinary(CoreStreamReader& reader) override;

    // Pixel bytes (the description's size, x 4 / 3 with levels below the top) and palette bytes (80 for INDEX_4, 1040
    // for INDEX_8).
    uint32_t GetPixelSize() const;
    uint32_t GetPaletteSize() const;

    // The streamed form: the description, the level count, the palette location and the pieces, then the data
    // block. BuildFromPieces makes the hardware texture on the block in place; false (reported, no texture) when a
    // piece leaves the block, the pieces do not cover the levels or the description is not one a texture holds.
    void SetStreamedForm(const SurfaceInfo& info, int32_t levels, const TexturePiece& palette,
                         const Array<TexturePiece>& pieces);
    [[nodiscard]] bool BuildFromPieces(uint8_t* block, uint32_t blockSize);

    int32_t GetState() const { return mState; }
    const SurfaceInfo& GetSurfaceInfo() const { return mSurfaceInfo; }
    int32_t GetLevelCount() const { return mLevelCount; }
    // The description and level count of a hardware texture set from elsewhere (a font's built-in image).
    void SetSurfaceDescription(const SurfaceInfo& info, int32_t levels)
    {
        mSurfaceInfo = info;
        mLevelCount = levels;
    }
    const String& GetTextureFile() const { return mTextureFile; }
    void SetTextureFile(const String& file) { mTextureFile = file; }
    float GetMipDistance() const { return mMipDistance; }
    void SetMipDistance(float distance) { mMipDistance = distance; }
    int32_t GetMipL() const { return mMipL; }
    void SetMipL(int32_t mipL) { mMipL = mipL; }
    uint8_t* GetBlock() const { return mBlock; }
    // When the texture was made: what orders textures wherever the order must not follow their addresses.
    uint64_t GetCreationSerial() const { return mCreationSerial.Get(); }

private:
    void GiveBlockBack(uint32_t delayFrames);
    uint32_t ReleaseDelay() const;

    float mMipDistance = 0.1f;
    int32_t mMipL = 0;
    String mTextureFile;
    String mSettings;
    SurfaceInfo mSurfaceInfo = {-1, -1, 20, 0};
    int32_t mLevelCount = -1;
    HwTexture* mHwTexture = nullptr;
    int32_t mState = kLoaded;
    // The streamed data block (one per texture), its size, and whether the texture owns it (inline data).
    uint8_t* mBlock = nullptr;
    uint32_t mBlockSize = 0;
    bool mOwnsBlock = false;
    TexturePiece mPalettePiece = {};
    Array<TexturePiece> mPieces;
    CreationSerial<Texture> mCreationSerial;
};

// The per-level manager of textures; it carries the maximum texture size that the ".ctx" reader applies.
class TextureManager : public ResourceManager
{
    DROVMARK_DECLARE_CLASS(TextureManager)

public:
    TextureManager();
    int32_t GetMaximumSize() const { return mMaximumSize; }
    void SetMaximumSize(int32_t size) { mMaximumSize = size; }

private:
    int32_t mMaximumSize = 2048;
};

// An 8 x 8 RGBA_8888 checkerboard, colour B where x + y is odd and A where even (the default material's texture).
void MakeCheckerTexture(Texture* texture, Colour colourA, Colour colourB);
// The checker's even colour for a texture object's identity: opaque, blue the low byte of (a >> 8) x a, green the
// low byte of a x a / 132, red the low byte of a.
Colour CheckerColourOf(uint32_t identity);

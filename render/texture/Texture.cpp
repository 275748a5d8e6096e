/*
 * Builds a hardware texture from a texture file or from a block of upload-ready pixels, and tracks
 * how long that block is held. Both ways end in SetHwTexture, the one place that replaces
 * mHwTexture. ReadBinary picks the way: it loads the file at once, builds from inline data, or
 * stores the piece table and leaves the block to StreamStep. The hardware texture points into
 * mBlock, so it goes before the block is given back, and Relocate corrects its palette and chunk
 * pointers when the block moves.
 */
#include "render/texture/Texture.h"

#include "render/core/HwTexture.h"

#include "base/containers/PathString.h"
#include "base/files/File.h"
#include "base/image/PixelFormat.h"
#include "base/image/Surface.h"
#include "base/system/Heap.h"
#include "base/system/Report.h"
#include "core/object/AttributeTypes.h"
#include "core/object/GlobalContext.h"
#include "core/object/MsgBase.h"
#include "core/object/ObjectDatabase.h"
#include "core/object/ResourceLocator.h"
#include "core/objectfile/CoreStreamReader.h"
#include "core/streaming/StreamingManager.h"
#include "core/world/RendererFrameCounter.h"
#include "render/core/HwPalette.h"
#include "render/texture/CtxFile.h"

#include <algorithm>
#include <cstring>
#include <memory>

DROVMARK_DEFINE_CLASS(Texture, Resource)
{
    DROVMARK_CLASS_FLAGS(Texture::kClassFlags);
    DROVMARK_ATTRIBUTE_CATEGORY("General");
    // The defaults here repeat the member initialisers in the class; change both together.
    DROVMARK_FLOAT_ATTRIBUTE("PS2Mip1Distance", mMipDistance, 0.1f);
    DROVMARK_INT_ATTRIBUTE("PS2MipMapL", mMipL, 0);
    DROVMARK_ATTRIBUTE(StringAttribute, "TextureFile", DROVMARK_MEMBER(mTextureFile), String());
    DROVMARK_ATTRIBUTE(StringAttribute, "Settings", DROVMARK_MEMBER(mSettings), String());
    DROVMARK_MESSAGE_HANDLER(MsgInit, OnInit);
    DROVMARK_MESSAGE_HANDLER(MsgPostLoad, OnPostLoad);
}

DROVMARK_DEFINE_CLASS(TextureManager, ResourceManager)
{
    DROVMARK_ATTRIBUTE_CATEGORY("General");
    DROVMARK_INT_ATTRIBUTE("Maximum texture size", mMaximumSize, 2048);
}

namespace
{
constexpr const char* kReportCategory = "Texture";
constexpr uint32_t kPostLoadLoads = 1;
constexpr uint32_t kQwordBytes = 16;
constexpr uint32_t kStreamedFormAlignment = 4;
constexpr int kCheckerSize = 8;
constexpr uint32_t kCheckerGreenDivisor = 132;

// Falls back to the reader's default when there is no database or it holds no texture manager. A
// manager's value is raised to at least 1, so 0 or a negative attribute never reaches the reader.
int MaximumTextureSize()
{
    ObjectDatabase* database = gGlobalContext.mDatabase;
    if (database)
    {
        const ObjectManager* manager = database->FindManagerOfClass(&TextureManager::StaticClassDescriptor);
        if (const TextureManager* textures =
                manager ? static_cast<const TextureManager*>(manager->CastConst(&TextureManager::StaticRttiNode))
                        : nullptr)
        {
            return std::max(textures->GetMaximumSize(), 1);
        }
    }
    return kCtxDefaultMaximumSize;
}

bool ReadPiece(CoreStreamReader& reader, TexturePiece& piece)
{
    // Six bytes per piece, the second unused, the rest little-endian whatever the host. Offset
    // bytes 0x40, 0x01 and count bytes 0x10, 0x00 give offset 320 and 16 quadwords, or 256 bytes.
    uint8_t bytes[6] = {};
    if (!reader.ReadBytes(bytes, sizeof(bytes)))
    {
        return false;
    }
    piece.mBlock = bytes[0];
    piece.mOffset = uint16_t(bytes[2] | bytes[3] << 8);
    piece.mQwords = uint16_t(bytes[4] | bytes[5] << 8);
    return true;
}
} // namespace

TextureManager::TextureManager() = default;

Texture::Texture() = default;

Texture::~Texture()
{
    SetHwTexture(nullptr);
    GiveBlockBack(ReleaseDelay());
}

void Texture::OnInit(MsgInit&)
{
    // A hardware texture made before this message took the mip values of that time, so the current
    // attributes are applied again.
    if (mHwTexture)
    {
        mHwTexture->SetMipDistance(mMipDistance);
        mHwTexture->SetMipL(uint32_t(mMipL));
    }
    // mState starts as kLoaded, so a file texture without an image loads here. One waiting for its
    // block is kNotLoaded and is left to StreamStep.
    if (mState == kLoaded && !mHwTexture)
    {
        (void)Load();
    }
}

void Texture::OnPostLoad(MsgPostLoad& message)
{
    if (message.mWord == kPostLoadLoads)
    {
        (void)Load();
    }
}

void Texture::Precache()
{
    (void)Load();
}

void Texture::FreeCache()
{
    // mState stays as it was, so a later Load finds no hardware texture and reads the file again.
    SetHwTexture(nullptr);
}

bool Texture::Load()
{
    return mHwTexture != nullptr || LoadFromFile();
}

HwTexture* Texture::GetHwTexture()
{
    return mState == kLoaded ? mHwTexture : nullptr;
}

void Texture::SetHwTexture(HwTexture* texture)
{
    // The old texture is deleted first, so the argument must not be the one already held. Null
    // just drops it.
    delete mHwTexture;
    mHwTexture = texture;
    if (texture)
    {
        texture->SetMipDistance(mMipDistance);
        texture->SetMipL(uint32_t(mMipL));
    }
}

bool Texture::LoadFromFile()
{
    // A texture without a file name is no error, so nothing is reported.
    if (mTextureFile.GetLength() == 0)
    {
        return false;
    }
    ObjectDatabase* database = gGlobalContext.mDatabase;
    ResourceLocator* locator =
        database && database->GetLocator() ? database->GetLocator() : &ResourceLocator::GetGlobal();
    PathString path = locator->MakeFullPath(PathString(mTextureFile));
    File file;
    if (!OpenCtxFile(path, file))
    {
        ReportUnder(kReportCategory, "Texture file '%s.ctx' is missing or not a texture file", path.GetText());
        return false;
    }
    HwTexture* texture = nullptr;
    if (!ReadCtx(file, &texture, MaximumTextureSize(), mTextureFile.GetText()))
    {
        // ReadCtx has already reported the reason.
        return false;
    }
    SetHwTexture(texture);
    // Taken from the texture made, not from the file, as large leading levels may have been
    // dropped: a 1024 x 1024 file with all its levels and a maximum of 256 is described as 256 x
    // 256.
    mSurfaceInfo = {texture->GetWidth(), texture->GetHeight(), texture->GetFormat(), 0};
    mLevelCount = texture->GetLevelCount();
    return true;
}

uint32_t Texture::GetMemorySize()
{
    constexpr uint32_t kObjectBytes = 96;
    // A width of -1 means that no description has been set yet.
    if (mSurfaceInfo.mWidth < 0)
    {
        return kObjectBytes;
    }
    SurfaceFormat format = {mSurfaceInfo.mWidth, mSurfaceInfo.mHeight, mSurfaceInfo.mFormat, 0};
    // Counts the top level only; lower levels and the palette are left out.
    return uint32_t(format.GetByteSize()) + kObjectBytes;
}

uint32_t Texture::GetPixelSize() const
{
    if (mSurfaceInfo.mWidth < 0)
    {
        return 0;
    }
    SurfaceFormat format = {mSurfaceInfo.mWidth, mSurfaceInfo.mHeight, mSurfaceInfo.mFormat, 0};
    uint32_t bytes = uint32_t(format.GetByteSize());
    // Each lower level has a quarter of the pixels above it, so a full chain approaches a third
    // more: 65536 bytes become 87381.
    return mLevelCount > 1 ? bytes * 4 / 3 : bytes;
}

uint32_t Texture::GetPaletteSize() const
{
    // The allocation for 16 entries is 160 bytes, of which 80 are counted.
    return mSurfaceInfo.mFormat == PixelFormat::INDEX_4   ? HwPalette::AllocationBytes(16) / 2
           : mSurfaceInfo.mFormat == PixelFormat::INDEX_8 ? HwPalette::AllocationBytes(256)
                                                          : 0;
}

void Texture::SetStreamedForm(const SurfaceInfo& info, int32_t levels, const TexturePiece& palette,
                              const Array<TexturePiece>& pieces)
{
    mSurfaceInfo = info;
    mLevelCount = levels;
    mPalettePiece = palette;
    mPieces = pieces;
}

bool Texture::BuildFromPieces(uint8_t* block, uint32_t blockSize)
{
    // No streamed form has been set, so there is nothing to build and the step counts as done.
    if (mLevelCount == -1)
    {
        return true;
    }
    // Refusing leaves mHwTexture untouched, and the half-built texture is freed by its unique_ptr.
    auto refuse = [&](const char* reason)
    {
        ReportUnder(kReportCategory, "Streamed texture '%s' refused: %s", GetName().GetText(), reason);
        return false;
    };
    std::unique_ptr<HwTexture> texture(new HwTexture());
    // mLevelCount includes the top level while the call takes the levels below it, so 1 is passed
    // as 0.
    if (mLevelCount < 1 || !texture->CreateFromMemory(mSurfaceInfo, mLevelCount - 1, nullptr, false))
    {
        return refuse("a description no texture holds");
    }
    HwPalette* palette = nullptr;
    int format = mSurfaceInfo.mFormat;
    if (format == PixelFormat::GLOW_8)
    {
        // This format uses the shared standard palette; mPalettePiece is ignored.
        palette = GetStandardPalette(StandardPalette::Glow256);
    }
    else if (format == PixelFormat::INDEX_4 || format == PixelFormat::INDEX_8)
    {
        int entries = format == PixelFormat::INDEX_4 ? 16 : 256;
        uint32_t bytes = HwPalette::AllocationBytes(entries);
        uint32_t offset = mPalettePiece.mOffset;
        // The palette is constructed in place: its header and entries (and a twin) must lie in the block, aligned.
        if (mPalettePiece.mBlock != 0 || uint64_t(offset) + bytes > blockSize || (offset % kQwordBytes) != 0 ||
            (reinterpret_cast<uintptr_t>(block) % kQwordBytes) != 0)
        {
            return refuse("its palette lies outside its block");
        }
        palette = HwPalette::CreateAt(entries, PixelFormat::RGBA_8888, block + offset, false);
    }
    // Runs on across the levels: each level starts at the piece after the last one its predecessor
    // took. If level 0 needs 64 quadwords and the pieces hold 40, 24 and 16, it takes the first
    // two and level 1 starts with the third. A piece is never split between levels.
    int piece = 0;
    for (int level = 0; level < texture->GetLevelCount(); ++level)
    {
        MipLevel& record = texture->GetLevel(level);
        uint32_t needed = GsMemory::TransferParams(texture->GetStorageMode(), texture->GetLevelWidth(level),
                                                   texture->GetLevelHeight(level))
                              .mQwords;
        uint32_t covered = 0;
        while (covered < needed)
        {
            if (piece >= mPieces.GetCount())
            {
                return refuse("its pieces do not cover its levels");
            }
            const TexturePiece& next = mPieces[piece++];
            // The end is computed in 64 bits, in bytes: offset 320 with 16 quadwords ends at 576,
            // which the block must reach. An empty piece would add a chunk that covers nothing.
            if (next.mBlock != 0 || next.mQwords == 0 ||
                uint64_t(next.mOffset) + uint64_t(next.mQwords) * kQwordBytes > blockSize)
            {
                return refuse("a piece lies outside its block");
            }
            // The chunk refers to the block itself; no pixels are copied.
            record.mChunks.Add({block + next.mOffset, next.mQwords});
            covered += next.mQwords;
        }
    }
    texture->SetPalette(palette);
    // Only now, with every level covered, is the previous hardware texture replaced.
    SetHwTexture(texture.release());
    return true;
}

// Memory the texture owns is freed at once, whatever the delay; a streamed block goes to the
// manager with the delay. Clearing the members makes a second call do nothing.
void Texture::GiveBlockBack(uint32_t delayFrames)
{
    if (!mBlock)
    {
        return;
    }
    if (mOwnsBlock)
    {
        Heap::Free(mBlock);
    }
    else if (gGlobalContext.mStreamingManager)
    {
        gGlobalContext.mStreamingManager->NotifyResource(this, mBlock, int(delayFrames));
    }
    mBlock = nullptr;
    mBlockSize = 0;
    mOwnsBlock = false;
}

uint32_t Texture::ReleaseDelay() const
{
    if (!mHwTexture)
    {
        return 0;
    }
    // Frame numbers wrap; their distance does not.
    int64_t delay = int64_t(int32_t(mHwTexture->GetLastUploadFrame() - gRendererFrameCounter)) + kReleaseDelayFrames;
    return uint32_t(std::max<int64_t>(delay, 0));
}

bool Texture::StreamStep(int phase, Array<ReadChunk>* chunks, uint32_t size)
{
    StreamingManager* manager = gGlobalContext.mStreamingManager;
    switch (phase)
    {
        case StreamBegin:
        {
            // The whole block is one read. Nothing may use it until StreamComplete, which builds
            // the hardware texture on it.
            mBlock = manager ? static_cast<uint8_t*>(manager->QueryResource(this, size)) : nullptr;
            if (!mBlock)
            {
                mState = kNotLoaded;
                return false;
            }
            mBlockSize = size;
            mOwnsBlock = false;
            chunks->Add(ReadChunk{mBlock, size});
            mState = kLoading;
            return true;
        }
        case StreamAbort:
            // No delay is needed, as no hardware texture has been built on this block yet.
            GiveBlockBack(0);
            chunks->Clear(true);
            mState = kNotLoaded;
            return true;
        case StreamComplete:
            chunks->Clear(true);
            if (!mBlock || !BuildFromPieces(mBlock, mBlockSize))
            {
                GiveBlockBack(0);
                mState = kNotLoaded;
                return false;
            }
            mState = kLoaded;
            return true;
        case StreamUnload:
        {
            // Measured before the hardware texture is destroyed, because ReleaseDelay reads its
            // last upload frame and returns 0 without it.
            uint32_t delay = ReleaseDelay();
            SetHwTexture(nullptr);
            mState = kNotLoaded;
            GiveBlockBack(delay);
            return true;
        }
        default:
            return false;
    }
}

int32_t Texture::Relocate(const MemoryMove& move)
{
    // Without a new start nothing is moved; only the loaded state is answered.
    if (move.mNewStart == nullptr)
    {
        return mState == kLoaded ? 1 : 0;
    }
    void* block = mBlock;
    RelocatePointer(move, &block);
    mBlock = static_cast<uint8_t*>(block);
    if (mHwTexture)
    {
        // A palette made in place moves with the block; one made elsewhere stays.
        HwPalette* palette = mHwTexture->GetPalette();
        if (palette && !palette->OwnsMemory())
        {
            void* moved = palette;
            RelocatePointer(move, &moved);
            if (moved != palette)
            {
                // Detach without releasing (the block owns it), then attach the moved copy.
                mHwTexture->DetachPalette();
                mHwTexture->SetPalette(static_cast<HwPalette*>(moved));
            }
        }
        // The chunks hold absolute addresses into the block, so each must be corrected or the next
        // upload would read the old place.
        for (int level = 0; level < mHwTexture->GetLevelCount(); ++level)
        {
            for (UploadChunk& chunk : mHwTexture->GetLevel(level).mChunks)
            {
                void* address = const_cast<void*>(chunk.mAddress);
                RelocatePointer(move, &address);
                chunk.mAddress = address;
            }
        }
    }
    // The frames for which display lists may still read the old place.
    return int32_t(ReleaseDelay());
}

void Texture::ReadBinary(CoreStreamReader& reader)
{
    Resource::ReadBinary(reader);
    // Without the stream flag the record holds no streamed form, and the image comes from the
    // named file.
    if ((reader.GetFlags() & kStreamData) == 0)
    {
        if (mTextureFile.GetLength() != 0)
        {
            mState = kLoaded;
            (void)LoadFromFile();
        }
        return;
    }
    // The streamed form: the description, the level count, the data block's size and whether it follows inline,
    // the palette location and the level pieces.
    uint32_t words[7] = {};
    for (uint32_t& word : words)
    {
        if (!reader.ReadWord(word))
        {
            return;
        }
    }
    // Word 4 is the level count, 5 the block size and 6 the inline flag. Nothing is stored in the
    // texture until the whole piece table has been read, so a short record leaves no partial form.
    SurfaceInfo info = {int32_t(words[0]), int32_t(words[1]), int32_t(words[2]), int32_t(words[3])};
    uint32_t blockSize = words[5];
    bool inlineData = words[6] != 0;
    TexturePiece palette = {};
    uint32_t count = 0;
    reader.AlignBlock(kStreamedFormAlignment);
    if (!ReadPiece(reader, palette))
    {
        return;
    }
    reader.AlignBlock(kStreamedFormAlignment);
    // Checked before Resize, so a damaged count cannot cause a huge allocation. The product needs
    // 64 bits: 0x2AAAAAAB pieces times 6 would wrap to 2 in 32 bits and pass.
    if (!reader.ReadWord(count) || uint64_t(count) * 6 > reader.GetRemaining())
    {
        ReportUnder(kReportCategory, "Streamed texture '%s' refused: more pieces than its record holds",
                    GetName().GetText());
        return;
    }
    Array<TexturePiece> pieces;
    pieces.Resize(int(count));
    for (TexturePiece& piece : pieces)
    {
        if (!ReadPiece(reader, piece))
        {
            return;
        }
    }
    reader.AlignBlock(kStreamedFormAlignment);
    SetStreamedForm(info, int32_t(words[4]), palette, pieces);
    // Set before the inline data is tried, so each failure below leaves the texture not loaded.
    // Without inline data StreamStep brings the block later.
    mState = kNotLoaded;
    if (!inlineData)
    {
        return;
    }
    if (blockSize > reader.GetRemaining())
    {
        ReportUnder(kReportCategory, "Streamed texture '%s' refused: its data is longer than its record",
                    GetName().GetText());
        return;
    }
    // The quadword alignment is what BuildFromPieces demands of a block with a palette.
    mBlock = static_cast<uint8_t*>(Heap::AllocateAligned(std::max(blockSize, 1u), kQwordBytes));
    mBlockSize = blockSize;
    mOwnsBlock = true;
    if (!reader.ReadBytes(mBlock, blockSize) || !BuildFromPieces(mBlock, mBlockSize))
    {
        GiveBlockBack(0);
        return;
    }
    mState = kLoaded;
}

// Identity 0x1234 gives red 0x34 = 52, green 21715600 / 132 = 164512, low byte 160, and blue 0x12
// x 0x1234 = 83880, low byte 168.
Colour CheckerColourOf(uint32_t identity)
{
    uint8_t blue = uint8_t((identity >> 8) * identity);
    uint8_t green = uint8_t(identity * identity / kCheckerGreenDivisor);
    uint8_t red = uint8_t(identity);
    return Colour(red, green, blue, 255);
}

// Only the hardware texture is set. The description and level count stay as they were, so the size
// queries do not see the checker.
void MakeCheckerTexture(Texture* texture, Colour colourA, Colour colourB)
{
    HwTexture* checker = HwTexture::CreateTexture({kCheckerSize, kCheckerSize, PixelFormat::RGBA_8888, 0}, 0);
    uint32_t* pixels = reinterpret_cast<uint32_t*>(checker->GetLevelPixels(0));
    for (int y = 0; y < kCheckerSize; ++y)
    {
        for (int x = 0; x < kCheckerSize; ++x)
        {
            // Colour values keep blue in the lowest byte, while RGBA_8888 wants red there.
            pixels[y * kCheckerSize + x] = SwapRedAndBlue(((x + y) & 1 ? colourB : colourA).GetValue());
        }
    }
    (void)checker->SetLevelData(0, kLevelWritten | kLevelConverted);
    texture->SetHwTexture(checker);
}

/*
 * Exercises the texture resource through the three ways it gets its HwTexture: a generated
 * checker, pieces streamed into one memory block, and a file found through the resource locator.
 * The streamed tests first describe the pieces with SetStreamedForm and then build from a block
 * the test owns; levels and palette point into that block, which is why it has to outlive the
 * texture and why a move has to be followed by Relocate. The tests change process-wide state such
 * as the class registry, the global context and the frame counter, and put it back afterwards.
 */
#include "render/texture/Texture.h"

#include "base/files/FileSystem.h"
#include "base/image/PixelFormat.h"
#include "core/object/ClassRegistry.h"
#include "core/object/GlobalContext.h"
#include "core/object/ObjectDatabase.h"
#include "core/object/ObjectReferenceTracker.h"
#include "core/object/ResourceLocator.h"
#include "core/world/RendererFrameCounter.h"
#include "render/RenderLibrary.h"
#include "render/core/HwPalette.h"
#include "render/core/HwTexture.h"
#include "tests/support/GlobalStateGuards.h"
#include "tests/support/MemoryFileDevice.h"
#include "tests/support/RenderHooksGuard.h"
#include "tests/support/SystemReportCapture.h"
#include "tools/ctx/CtxWriter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace
{
// The class registry and the global context as they were, around each test.
class TextureTest : public ::testing::Test
{
protected:
    // Each test starts from an empty class registry; one that needs classes by name registers them
    // itself.
    TextureTest() : mSaved(gGlobalContext), mFrame(gRendererFrameCounter)
    {
        ClassRegistry::Destroy();
        ObjectReferenceTracker::Reset();
    }
    ~TextureTest() override
    {
        ObjectReferenceTracker::Destroy();
        ClassRegistry::Destroy();
        gGlobalContext.Assign(mSaved);
        gRendererFrameCounter = mFrame;
    }

    // A 16 x 16 INDEX_8 texture with two levels streamed into one block: its palette at 0, level 0 (256 bytes) in two
    // pieces and level 1 (64 bytes) in one.
    static void SetStreamedIndexed(Texture& texture, uint32_t paletteOffset = 0)
    {
        // The third value of a piece counts quadwords: two pieces of 8 * 16 = 128 bytes make up
        // level 0 and one of 4 * 16 = 64 is level 1. They start at 1056, 1184 and 1312, and the
        // last ends at 1376, which is kBlockBytes.
        Array<TexturePiece> pieces;
        pieces.Add({0, 1040 + 16, 8});
        pieces.Add({0, 1040 + 16 + 128, 8});
        pieces.Add({0, 1040 + 16 + 256, 4});
        texture.SetStreamedForm({16, 16, PixelFormat::INDEX_8, 0}, 2, {0, uint16_t(paletteOffset), 0}, pieces);
    }

    static constexpr uint32_t kBlockBytes = 1040 + 16 + 256 + 64;

    GlobalContext mSaved;
    RenderHooksGuard mHooks;
    uint32_t mFrame;
    SystemReportCapture mReports;
};

// A zeroed block that starts on a quadword, as the palette has to. The 16 spare bytes leave room
// for the shift: an address ending in 8 moves up by 8, an aligned one by (16 - 0) % 16 = 0. It
// must not be copied, because mData would still point into the bytes of the source.
struct AlignedBlock
{
    explicit AlignedBlock(uint32_t size) : mBytes(size + 16, 0)
    {
        uintptr_t address = reinterpret_cast<uintptr_t>(mBytes.data());
        mData = mBytes.data() + ((16 - address % 16) % 16);
    }
    std::vector<uint8_t> mBytes;
    uint8_t* mData;
};
} // namespace

TEST_F(TextureTest, ClassesAreMadeByNameWithTheirAttributes)
{
    RegisterRender();
    // The manager is filed as a manager class, the texture by its name.
    ClassDescriptor* const descriptors[] = {ClassRegistry::FindClass("Texture"),
                                            &TextureManager::StaticClassDescriptor};
    for (ClassDescriptor* descriptor : descriptors)
    {
        ASSERT_NE(descriptor, nullptr);
        RuntimeTypeInfoObject* made = descriptor->Create();
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(made->GetClassDescriptor(), descriptor);
        delete made;
    }
    // A new texture counts as loaded although it has no description yet: the level count is -1 and
    // the format invalid.
    Texture texture;
    EXPECT_FLOAT_EQ(texture.GetMipDistance(), 0.1f);
    EXPECT_EQ(texture.GetState(), Texture::kLoaded);
    EXPECT_EQ(texture.GetLevelCount(), -1);
    EXPECT_EQ(texture.GetSurfaceInfo().mFormat, PixelFormat::INVALID_PIXELFORMAT);
    EXPECT_EQ(TextureManager().GetMaximumSize(), 2048);
}

TEST_F(TextureTest, CheckerTextureAlternatesItsTwoColours)
{
    Texture texture;
    MakeCheckerTexture(&texture, Colour(0x10, 0x20, 0x30), Colour(0, 0, 0));
    HwTexture* checker = texture.GetHwTexture();
    ASSERT_NE(checker, nullptr);
    EXPECT_EQ(checker->GetWidth(), 8);
    EXPECT_EQ(checker->GetLevelCount(), 1);
    const uint32_t* pixels = reinterpret_cast<const uint32_t*>(checker->GetLevelPixels(0));
    EXPECT_EQ(pixels[0], 0xFF302010u);
    EXPECT_EQ(pixels[1], 0xFF000000u);
    EXPECT_EQ(pixels[9], 0xFF302010u);
    EXPECT_EQ(pixels[63], 0xFF302010u);
    // Red is the low byte, 0x45. Green comes from the square, which wraps in 32 bits to 1264971929
    // before the division by 132 gives 9583120, low byte 0x10. Blue is the low byte of 0x123 *
    // 0x12345, 0x6F. The whole is 0xFF45106F.
    Colour a = CheckerColourOf(0x00012345);
    EXPECT_EQ(a.GetValue(), 0xFF000000u | 0x45u << 16 | uint32_t(uint8_t(0x00012345u * 0x00012345u / 132)) << 8 |
                                uint8_t(0x123u * 0x12345u));
}

TEST_F(TextureTest, StreamedPiecesBecomeTheLevelsChunksAndThePaletteLiesInTheBlock)
{
    // The block outlives the texture that points into it.
    AlignedBlock block(kBlockBytes);
    Texture texture;
    SetStreamedIndexed(texture);
    ASSERT_TRUE(texture.BuildFromPieces(block.mData, kBlockBytes));
    HwTexture* built = texture.GetHwTexture();
    ASSERT_NE(built, nullptr);
    EXPECT_EQ(built->GetLevelCount(), 2);
    ASSERT_EQ(built->GetLevel(0).mChunks.GetCount(), 2);
    EXPECT_EQ(built->GetLevel(0).mChunks[1].mAddress, block.mData + 1040 + 16 + 128);
    ASSERT_EQ(built->GetLevel(1).mChunks.GetCount(), 1);
    // The palette is used in place at offset 0 and does not own its memory, so destroying the
    // texture leaves the block to the test.
    EXPECT_EQ(reinterpret_cast<uint8_t*>(built->GetPalette()), block.mData);
    EXPECT_FALSE(built->GetPalette()->OwnsMemory());
}

TEST_F(TextureTest, PiecesOutsideTheirBlockOrShortOfTheLevelsAreRefused)
{
    struct Case
    {
        const char* mName;
        uint16_t mSecondOffset;
        uint16_t mPaletteOffset;
        uint32_t mBlockBytes;
        const char* mReason;
    };
    // The block ends at 1376. Offset 0xFFF0 is far beyond it, and a block 16 bytes shorter cuts
    // the last piece. A palette at 400 is aligned but would end at 400 + 1040 = 1440; one at 4
    // would fit but is not on a multiple of 16.
    const Case cases[] = {
        {"piece past the block", 0xFFF0, 0, kBlockBytes, "outside its block"},
        {"block too short for the last piece", 1040 + 16 + 128, 0, kBlockBytes - 16, "outside its block"},
        {"palette past the block", 1040 + 16 + 128, 400, kBlockBytes, "palette lies outside"},
        {"palette off a quadword", 1040 + 16 + 128, 4, kBlockBytes, "palette lies outside"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mName);
        SystemReportCapture::Clear();
        Texture texture;
        Array<TexturePiece> pieces;
        pieces.Add({0, 1040 + 16, 8});
        pieces.Add({0, c.mSecondOffset, 8});
        pieces.Add({0, 1040 + 16 + 256, 4});
        texture.SetStreamedForm({16, 16, PixelFormat::INDEX_8, 0}, 2, {0, c.mPaletteOffset, 0}, pieces);
        AlignedBlock block(kBlockBytes);
        EXPECT_FALSE(texture.BuildFromPieces(block.mData, c.mBlockBytes));
        EXPECT_EQ(texture.GetHwTexture(), nullptr);
        EXPECT_TRUE(SystemReportCapture::Contains(c.mReason));
    }
    Texture uncovered;
    Array<TexturePiece> one;
    // These 128 bytes are half of level 0, and level 1 has none.
    one.Add({0, 1040 + 16, 8});
    uncovered.SetStreamedForm({16, 16, PixelFormat::INDEX_8, 0}, 2, {0, 0, 0}, one);
    AlignedBlock block(kBlockBytes);
    EXPECT_FALSE(uncovered.BuildFromPieces(block.mData, kBlockBytes));
    EXPECT_TRUE(SystemReportCapture::Contains("do not cover"));
}

// A moved block takes the level chunks and the palette made in it along; the answer is the frames the display lists
// may still read the old place.
TEST_F(TextureTest, RelocationRebasesEveryPointerIntoTheBlock)
{
    AlignedBlock first(kBlockBytes);
    AlignedBlock second(kBlockBytes);
    Texture texture;
    SetStreamedIndexed(texture);
    ASSERT_TRUE(texture.BuildFromPieces(first.mData, kBlockBytes));
    std::memcpy(second.mData, first.mData, kBlockBytes);
    gRendererFrameCounter = 100;
    MemoryMove move = {first.mData, first.mData + kBlockBytes, second.mData};
    // The bytes are copied by the test beforehand; Relocate adjusts the pointers and answers with
    // a delay in frames. By the formula below, an upload in frame 98 would give 98 - 100 + 4 = 2,
    // and older ones count down to 0.
    int32_t delay = texture.Relocate(move);
    HwTexture* built = texture.GetHwTexture();
    EXPECT_EQ(reinterpret_cast<uint8_t*>(built->GetPalette()), second.mData);
    EXPECT_EQ(built->GetLevel(0).mChunks[0].mAddress, second.mData + 1040 + 16);
    EXPECT_EQ(built->GetLevel(1).mChunks[0].mAddress, second.mData + 1040 + 16 + 256);
    // Never uploaded: its last upload frame is two before its making.
    EXPECT_EQ(delay, std::max<int32_t>(int32_t(built->GetLastUploadFrame()) - 100 + 4, 0));
    EXPECT_EQ(texture.Relocate(MemoryMove{}), 1);
}

TEST_F(TextureTest, StreamingWithoutAManagerFailsAndLeavesTheTextureUnloaded)
{
    // The fixture's destructor restores the global context, so the null manager does not reach the
    // next test.
    gGlobalContext.mStreamingManager = nullptr;
    Texture texture;
    SetStreamedIndexed(texture);
    Array<ReadChunk> chunks;
    EXPECT_FALSE(texture.StreamStep(StreamBegin, &chunks, kBlockBytes));
    EXPECT_EQ(texture.GetState(), Texture::kNotLoaded);
    EXPECT_EQ(chunks.GetCount(), 0);
    EXPECT_FALSE(texture.StreamStep(StreamComplete, &chunks, kBlockBytes));
    EXPECT_EQ(texture.GetHwTexture(), nullptr);
}

TEST_F(TextureTest, SizesFollowTheDescription)
{
    Texture texture;
    SetStreamedIndexed(texture);
    // Level 0 and a third more, in integer division: 1024 / 3 = 341, not the 256 + 64 = 320 bytes
    // of the two levels. The memory size of 352 leaves the palette out, as that alone is 1040.
    EXPECT_EQ(texture.GetPixelSize(), 256u * 4 / 3);
    EXPECT_EQ(texture.GetPaletteSize(), 1040u);
    EXPECT_EQ(texture.GetMemorySize(), 256u + 96);
}

// The ".ctx" file of "TextureFile" under the cache root, read with the level manager's maximum size; a missing or
// spoilt file leaves the texture without one, with a report.
TEST_F(TextureTest, FileTexturesLoadWithTheManagersMaximumSize)
{
    MountTableGuard mounts;
    ResourceLocator& locator = ResourceLocator::GetGlobal();
    PathString savedCache = locator.GetCacheRoot();
    PathString savedSource = locator.GetSourceRoot();
    locator.SetCacheRoot("mem:");
    locator.SetSourceRoot("");
    MemoryFileDevice* device = new MemoryFileDevice("mem:");
    ASSERT_TRUE(FileSystem::Mount("mem:", device, false));
    std::vector<std::vector<uint8_t>> levels;
    // Each level is filled with its own side, so the first byte tells which level was loaded: with
    // a maximum of 32 the 64 is dropped, and 32 and 16 remain.
    for (uint32_t side = 64; side >= 16; side /= 2)
    {
        levels.emplace_back(size_t(side) * side * 4, uint8_t(side));
    }
    std::vector<uint8_t> bytes = ctx::WriteCtxRaw(64, 64, ctx::kRgba8888, 3, {}, levels);
    device->SetFile("walls/brick.ctx", std::string(bytes.begin(), bytes.end()));
    device->SetFile("walls/short.ctx", std::string(bytes.begin(), bytes.end() - 1));

    ObjectDatabase* database = new ObjectDatabase();
    gGlobalContext.mDatabase = database;
    auto* manager = static_cast<TextureManager*>(database->AddManagerOfClass(&TextureManager::StaticClassDescriptor));
    ASSERT_NE(manager, nullptr);
    manager->SetMaximumSize(32);
    {
        Texture texture;
        texture.SetTextureFile("walls/brick");
        texture.SetMipDistance(0.5f);
        ASSERT_TRUE(texture.Load());
        HwTexture* loaded = texture.GetHwTexture();
        ASSERT_NE(loaded, nullptr);
        EXPECT_EQ(loaded->GetWidth(), 32);
        EXPECT_EQ(loaded->GetLevelCount(), 2);
        EXPECT_EQ(loaded->GetLevelPixels(0)[0], 32);
        EXPECT_FLOAT_EQ(loaded->GetMipDistance(), 0.5f);
        EXPECT_EQ(texture.GetSurfaceInfo().mWidth, 32);
        EXPECT_EQ(texture.GetLevelCount(), 2);
        // Freeing drops the hardware texture but keeps the file name, from which Precache loads it
        // again.
        texture.FreeCache();
        EXPECT_EQ(texture.GetHwTexture(), nullptr);
        texture.Precache();
        EXPECT_NE(texture.GetHwTexture(), nullptr);
    }
    for (const char* name : {"walls/short", "walls/none"})
    {
        SCOPED_TRACE(name);
        SystemReportCapture::Clear();
        Texture texture;
        texture.SetTextureFile(name);
        EXPECT_FALSE(texture.Load());
        EXPECT_EQ(texture.GetHwTexture(), nullptr);
        EXPECT_FALSE(SystemReportCapture::Reports().empty());
    }
    // The global pointer is cleared before the database goes, so nothing can reach the deleted
    // object through the context. The textures above have already ended with their scopes.
    gGlobalContext.mDatabase = nullptr;
    database->RemoveAllObjects();
    delete database;
    locator.SetCacheRoot(savedCache);
    locator.SetSourceRoot(savedSource);
}

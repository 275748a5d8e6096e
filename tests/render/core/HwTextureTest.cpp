/*
 * Checks textures from creation to the GS: level counts and refused sizes, register values,
 * palette choice, residency, and the texels that end up in GS memory. A draw is described by a
 * DrawPair of texture and palette; PrepareDrawPair fills it and puts the texture on the frame's
 * use list, MakeResident appends the uploads still needed to the open frame, and
 * WriteTextureRegisters then merges the resulting addresses into a register block. That order
 * matters, because the addresses are not known until MakeResident has placed the data. The
 * renderer, GS memory and upload counter are shared state, so tests compare counter differences
 * and put back what they change.
 */
#include "render/core/HwTexture.h"

#include "base/image/PixelFormat.h"
#include "core/world/RendererFrameCounter.h"
#include "host/gs/GsMemoryLayout.h"
#include "render/core/DisplayListBuilder.h"
#include "render/core/HwPalette.h"
#include "tests/render/core/RendererTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

namespace
{
class HwTextureTest : public RendererTest
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(HwRenderer::Get()->Init(SmallDisplay(128, 64, 32)), 1);
        SettleFrames();
    }

    // The caller owns the result. A refused size or format comes back as an empty pointer, which
    // the refusal test relies on, so other tests assert on it or use sizes known to work.
    static std::unique_ptr<HwTexture> Make(int width, int height, int format, int extraLevels = 0)
    {
        return std::unique_ptr<HwTexture>(HwTexture::CreateTexture({width, height, format, 0}, extraLevels));
    }

    // Sends the frame and reads the level back from GS memory in its storage mode (indices for indexed modes).
    static std::vector<uint8_t> ReadLevel(const HwTexture& texture, int level)
    {
        int w = texture.GetLevelWidth(level);
        int h = texture.GetLevelHeight(level);
        std::vector<uint8_t> rgba(size_t(w) * h * 4);
        // The handle holds the block address above its two lowest bits; these 14 bits are the same
        // value that goes into the base field of TEX0.
        uint32_t block = texture.GetLevel(level).mHandle >> 2 & 0x3FFF;
        // The buffer width of level 0 sits in TEX0 at bits 14-19. Levels 1 to 3 take theirs from
        // MIPTBP1, where each level has 20 bits, a 14-bit base followed by a 6-bit width; for
        // level 2 the shift is 20 + 14 = 34.
        uint32_t bw = uint32_t(texture.GetTex0() >> 14 & 0x3F);
        if (level > 0)
        {
            bw = uint32_t(texture.GetMiptbp1() >> ((level - 1) * 20 + 14) & 0x3F);
        }
        // EXPECT rather than ASSERT, since a fatal assertion cannot be used in a function that
        // returns a value. GS memory is read as it stands, so the upload must already have been
        // carried out.
        EXPECT_TRUE(
            GraphicsPath::Get().GetGs().ReadImageAtBlock(block, bw, texture.GetStorageMode(), 0, 0, w, h, rgba.data()));
        return rgba;
    }
};
} // namespace

TEST_F(HwTextureTest, LevelCountsStopAtEightPixelsAndFourLevels)
{
    struct Case
    {
        int mWidth;
        int mHeight;
        int mExtra;
        int mLevels;
    };
    // A further level is made while both of its sides are at least 8: 32 x 16 gets 16 x 8 and
    // stops before 8 x 4, and 16 x 8 gets none. The top level is exempt, so 4 x 4 and 1 x 1 still
    // have one level. Asking for 9 extra levels is capped at four in total, and -1 counts as none.
    const Case cases[] = {{4, 4, 3, 1},  {256, 64, 3, 4}, {256, 64, 9, 4}, {256, 64, 1, 2}, {8, 8, 3, 1},
                          {16, 8, 3, 1}, {32, 16, 3, 2},  {1, 1, 0, 1},    {256, 64, -1, 1}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.mWidth << "x" << c.mHeight << " extra " << c.mExtra);
        auto texture = Make(c.mWidth, c.mHeight, PixelFormat::RGBA_8888, c.mExtra);
        ASSERT_TRUE(texture);
        ASSERT_EQ(texture->GetLevelCount(), c.mLevels);
        int last = c.mLevels - 1;
        EXPECT_EQ(texture->GetLevelWidth(last), c.mWidth >> last);
        EXPECT_EQ(texture->GetLevelHeight(last), c.mHeight >> last);
    }
    auto levels = Make(256, 64, PixelFormat::RGBA_8888, 3);
    // 128 x 32, 64 x 16 and 32 x 8 follow the top level in one allocation.
    EXPECT_EQ(levels->GetLevelPixels(1) - levels->GetLevelPixels(0), 256 * 64 * 4);
    EXPECT_EQ(levels->GetLevelPixels(3) - levels->GetLevelPixels(2), 64 * 16 * 4);
    // Blocks are counted up to the highest one touched, not by bytes. In the 32-bit page layout a
    // 64 x 16 level covers 16 blocks, numbered 0-7 and 16-23, so it spans 24; 32 x 8 covers blocks
    // 0, 1, 4 and 5 and spans 6.
    EXPECT_EQ(levels->GetTotalBlocks(), 256u + 64 + 24 + 6);
}

TEST_F(HwTextureTest, SizesAndFormatsWithoutAStorageModeAreRefused)
{
    struct Case
    {
        int mWidth;
        int mHeight;
        int mFormat;
    };
    // The first five fail on size: zero, not a power of two, too large in both or in one
    // direction, negative. The last three have a valid size and fail on format, including a number
    // outside the known formats.
    const Case cases[] = {{0, 8, PixelFormat::RGBA_8888},           {12, 8, PixelFormat::RGBA_8888},
                          {2048, 2048, PixelFormat::RGBA_8888},     {8, 4096, PixelFormat::RGBA_8888},
                          {-8, 8, PixelFormat::RGBA_8888},          {8, 8, PixelFormat::RGB_565},
                          {8, 8, PixelFormat::INVALID_PIXELFORMAT}, {8, 8, 99}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.mWidth << "x" << c.mHeight << " format " << c.mFormat);
        EXPECT_EQ(Make(c.mWidth, c.mHeight, c.mFormat), nullptr);
    }
}

TEST_F(HwTextureTest, RegistersDescribeTheTextureAndItsPalette)
{
    auto texture = Make(32, 16, PixelFormat::INDEX_8);
    HwPalette* palette = HwPalette::Create(256, PixelFormat::RGBA_8888);
    texture->SetPalette(palette);
    // TBW 2 (indexed), PSMT8, TW 5, TH 4, CLD 1.
    EXPECT_EQ(texture->GetTex0(),
              uint64_t(2) << 14 | uint64_t(0x13) << 20 | uint64_t(5) << 26 | uint64_t(4) << 30 | uint64_t(1) << 61);
    HwRenderer::Get()->BeginFrame();
    DrawPair pair;
    HwTexture::PrepareDrawPair(pair, texture.get(), false);
    EXPECT_TRUE(HwTexture::MakeResident(&pair, 1));
    uint8_t block[48] = {};
    // These three bits, TCC and TFX, belong to the draw and not to the texture. They are set
    // beforehand to show that WriteTextureRegisters merges its fields into TEX0 and leaves them as
    // they were.
    uint64_t tccTfx = uint64_t(5) << 34;
    std::memcpy(block + 16, &tccTfx, 8);
    HwTexture::WriteTextureRegisters(pair, block);
    uint64_t tex0;
    std::memcpy(&tex0, block + 16, 8);
    EXPECT_EQ(tex0 & 0x3FFF, texture->GetLevel(0).mHandle >> 2 & 0x3FFF);
    EXPECT_EQ(tex0 >> 37 & 0x3FFF, palette->GetHandle() >> 2 & 0x3FFF);
    EXPECT_EQ(tex0 >> 34 & 7, 5u);
    EXPECT_EQ(block[3], 4);
    uint32_t tex1;
    std::memcpy(&tex1, block + 24, 4);
    EXPECT_EQ(tex1 & 1, 1u);
    HwRenderer::Get()->EndFrame();
}

TEST_F(HwTextureTest, UntexturedDrawsSampleTheWhitePalette)
{
    HwRenderer::Get()->BeginFrame();
    DrawPair pair;
    // A null texture is a valid input: the pair still receives a palette, so an untextured draw
    // goes through the same residency and register steps as a textured one.
    HwTexture::PrepareDrawPair(pair, nullptr, false);
    EXPECT_EQ(pair.mPalette, GetStandardPalette(StandardPalette::White16));
    (void)HwTexture::MakeResident(&pair, 1);
    uint8_t block[48] = {};
    HwTexture::WriteTextureRegisters(pair, block);
    uint64_t tex0;
    std::memcpy(&tex0, block + 16, 8);
    // The whole register is compared; the one part that varies is the palette base from bit 37,
    // which depends on where the palette was placed.
    EXPECT_EQ(tex0, 0x20000000CD408000 | uint64_t(pair.mPalette->GetHandle() >> 2 & 0x3FFF) << 37);
    HwRenderer::Get()->EndFrame();
}

TEST_F(HwTextureTest, InvertedAlphaPicksTheTwinOrTheInvertedRamp)
{
    auto index4 = Make(16, 16, PixelFormat::INDEX_4);
    HwPalette* palette = HwPalette::Create(16, PixelFormat::RGBA_8888);
    index4->SetPalette(palette);
    auto alpha4 = Make(16, 16, PixelFormat::ALPHA_4);
    auto alpha8 = Make(16, 16, PixelFormat::ALPHA_8);
    auto direct = Make(16, 16, PixelFormat::RGBA_8888);
    struct Case
    {
        HwTexture* mTexture;
        HwPalette* mPlain;
        HwPalette* mInverted;
    };
    // An indexed texture switches to its own palette's inverted twin, while the alpha formats have
    // no palette of their own and switch between shared ramps of 16 or 256 entries. Direct colour
    // has no palette to swap, so the pair stays without one either way.
    const Case cases[] = {
        {index4.get(), palette, palette->GetInvertedTwin()},
        {alpha4.get(), GetStandardPalette(StandardPalette::AlphaRamp16),
         GetStandardPalette(StandardPalette::InvertedAlphaRamp16)},
        {alpha8.get(), GetStandardPalette(StandardPalette::AlphaRamp256),
         GetStandardPalette(StandardPalette::InvertedAlphaRamp256)},
        {direct.get(), nullptr, nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mTexture->GetFormat());
        DrawPair pair;
        HwTexture::PrepareDrawPair(pair, c.mTexture, false);
        EXPECT_EQ(pair.mPalette, c.mPlain);
        HwTexture::PrepareDrawPair(pair, c.mTexture, true);
        EXPECT_EQ(pair.mPalette, c.mInverted);
    }
    // PrepareDrawPair has put these textures on the use list without a frame being run; ranking
    // empties the list.
    GsMemory::RankFrameTextures();
}

TEST_F(HwTextureTest, AnAllResidentListAppendsNothing)
{
    auto a = Make(64, 64, PixelFormat::RGBA_8888, 3);
    auto b = Make(16, 16, PixelFormat::INDEX_4);
    b->SetPalette(HwPalette::Create(16, PixelFormat::RGBA_8888));
    HwRenderer::Get()->BeginFrame();
    DrawPair pairs[3];
    HwTexture::PrepareDrawPair(pairs[0], a.get(), false);
    HwTexture::PrepareDrawPair(pairs[1], b.get(), false);
    HwTexture::PrepareDrawPair(pairs[2], nullptr, false);
    uint32_t uploads = GsMemory::GetUploadCount();
    EXPECT_TRUE(HwTexture::MakeResident(pairs, 3));
    // Four levels, a level and its palette, the white palette.
    EXPECT_EQ(GsMemory::GetUploadCount() - uploads, 4u + 2 + 1);
    EXPECT_EQ(a->GetLastUploadFrame(), gRendererFrameCounter);
    // An unchanged write pointer proves that the second call added no bytes to the frame's display
    // list, which the false result alone would not.
    uint8_t* before = HwRenderer::GetFrameBuilder().mWrite;
    EXPECT_FALSE(HwTexture::MakeResident(pairs, 3));
    EXPECT_EQ(HwRenderer::GetFrameBuilder().mWrite, before);
    // The bases of levels 1-3 went into MIPTBP1.
    for (int level = 1; level < 4; ++level)
    {
        EXPECT_EQ(a->GetMiptbp1() >> ((level - 1) * 20) & 0x3FFF, a->GetLevel(level).mHandle >> 2 & 0x3FFF);
    }
    HwRenderer::Get()->EndFrame();
}

TEST_F(HwTextureTest, MipBiasIsClampedToTwelveBits)
{
    auto texture = Make(64, 64, PixelFormat::RGBA_8888, 3);
    HwRenderer* renderer = HwRenderer::Get();
    float savedScale = renderer->GetDistanceScale();
    renderer->SetDistanceScale(1.0f);
    struct Case
    {
        float mDistance;
        uint32_t mL;
        int mK;
    };
    // K = trunc((1 - log2(d) x 2^L) x 16).
    const Case cases[] = {{1.0f, 0, 16},     {2.0f, 0, 0},      {0.5f, 1, 48},
                          {1e-30f, 1, 2047}, {1e30f, 1, -2048}, {0.0f, 0, 2047}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mDistance);
        texture->SetMipDistance(c.mDistance);
        texture->SetMipL(c.mL);
        DrawPair pair = {texture.get(), nullptr};
        uint8_t block[48] = {};
        // Bit 0 of the mip word is set beforehand and must survive, while the TEX1 word is filled
        // with ones to show that it is overwritten whole and not merged.
        block[44] = 1;
        std::memset(block + 24, 0xFF, 4);
        HwTexture::WriteTextureRegisters(pair, block);
        uint32_t mipWord;
        std::memcpy(&mipWord, block + 44, 4);
        EXPECT_EQ(mipWord & 1, 1u);
        int k = int(mipWord >> 4 & 0xFFF);
        // K is a signed 12-bit field, so the upper half of its range is negative: 0x800 reads as
        // 2048 - 4096 = -2048.
        k = k >= 2048 ? k - 4096 : k;
        EXPECT_EQ(k, c.mK);
        uint32_t tex1;
        std::memcpy(&tex1, block + 24, 4);
        EXPECT_EQ(tex1, 0x1E0u | 3u << 2 | c.mL << 19);
    }
    // The distance scale belongs to the shared renderer and would otherwise carry over into later
    // tests.
    renderer->SetDistanceScale(savedScale);
}

TEST_F(HwTextureTest, ADrawnTextureIsListedOnceWithItsWeightAndRankedForTheHeavyHeap)
{
    auto heavy = Make(64, 64, PixelFormat::RGBA_8888);
    auto light = Make(16, 16, PixelFormat::RGBA_8888);
    auto gone = Make(16, 16, PixelFormat::RGBA_8888);
    DrawPair pair;
    // Preparing the same texture again adds its block count to its weight but must not link it a
    // second time, as a repeated entry would corrupt a list threaded through the textures
    // themselves.
    for (int i = 0; i < 3; ++i)
    {
        HwTexture::PrepareDrawPair(pair, heavy.get(), false);
    }
    HwTexture::PrepareDrawPair(pair, gone.get(), false);
    HwTexture::PrepareDrawPair(pair, light.get(), false);
    EXPECT_EQ(heavy->GetUseWeight(), 3 * heavy->GetTotalBlocks());
    int listed = 0;
    for (HwTexture* t = GsMemory::UseListHead(); t; t = t->GetNextUsed())
    {
        listed += t == heavy.get() ? 1 : 0;
    }
    EXPECT_EQ(listed, 1);
    // A texture destroyed mid-frame leaves the list.
    gone.reset();
    // Ranking uses up the frame's list: it unlinks the textures, clears their weights for the next
    // frame and stamps those chosen for the heavy heap with the current frame number.
    GsMemory::RankFrameTextures();
    EXPECT_EQ(GsMemory::UseListHead(), nullptr);
    EXPECT_EQ(heavy->GetUseWeight(), 0u);
    EXPECT_EQ(heavy->GetHeavyFrame(), gRendererFrameCounter);
    EXPECT_EQ(light->GetHeavyFrame(), gRendererFrameCounter);
}

TEST_F(HwTextureTest, EightBitLevelsSixteenWideAreRearrangedAndNarrowerOnesAreNot)
{
    for (int size : {8, 16})
    {
        SCOPED_TRACE(size);
        auto texture = Make(size, size, PixelFormat::INDEX_8);
        uint8_t* pixels = texture->GetLevelPixels(0);
        for (int i = 0; i < size * size; ++i)
        {
            // At 16 x 16 the 256 texels take each byte value once, so any texel that moves changes
            // the comparison.
            pixels[i] = uint8_t(i);
        }
        std::vector<uint8_t> plain(pixels, pixels + size * size);
        texture->SetLockedLevel(0);
        EXPECT_TRUE(texture->SetLevelData(0, kLevelWritten));
        EXPECT_EQ(texture->GetLockedLevel(), kNoLockedLevel);
        EXPECT_EQ(std::vector<uint8_t>(pixels, pixels + size * size) == plain, size == 8);
    }
    // With these flags finishing a level still releases the lock but leaves the texels in place,
    // unlike kLevelWritten on a level of the same size.
    for (int flags : {9, 11})
    {
        SCOPED_TRACE(flags);
        auto texture = Make(16, 16, PixelFormat::INDEX_8);
        texture->GetLevelPixels(0)[1] = 1;
        texture->SetLockedLevel(0);
        EXPECT_TRUE(texture->SetLevelData(0, flags));
        EXPECT_EQ(texture->GetLockedLevel(), kNoLockedLevel);
        EXPECT_EQ(texture->GetLevelPixels(0)[1], 1);
    }
}

// Written plainly, finished, uploaded through the graphics path and read back in the texture's own storage mode:
// every texel of every level is where it was written. The 256 x 256 4-bit level goes through the temporary buffer.
TEST_F(HwTextureTest, UploadedLevelsReadBackAsWritten)
{
    struct Case
    {
        int mWidth;
        int mHeight;
        int mFormat;
        int mExtra;
    };
    const Case cases[] = {{16, 16, PixelFormat::INDEX_8, 0}, {128, 32, PixelFormat::INDEX_8, 2},
                          {32, 32, PixelFormat::INDEX_4, 0}, {256, 256, PixelFormat::INDEX_4, 0},
                          {8, 8, PixelFormat::INDEX_8, 0},   {32, 16, PixelFormat::RGBA_8888, 1}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.mWidth << "x" << c.mHeight << " format " << c.mFormat);
        auto texture = Make(c.mWidth, c.mHeight, c.mFormat, c.mExtra);
        ASSERT_TRUE(texture);
        std::vector<std::vector<uint8_t>> written;
        for (int level = 0; level < texture->GetLevelCount(); ++level)
        {
            uint8_t* pixels = texture->GetLevelPixels(level);
            uint32_t bytes = texture->GetLevelBytes(level);
            for (uint32_t i = 0; i < bytes; ++i)
            {
                // Multiplying by 13 gives 256 different values before repeating, and i >> 8 shifts
                // each following run: byte 0 is 0 and byte 256 is 1. The level term keeps the
                // levels apart, so a swapped row, block or level shows up.
                pixels[i] = uint8_t(i * 13 + level * 5 + (i >> 8));
            }
            // The copy must be taken before SetLevelData, which can rearrange the texels in place.
            written.emplace_back(pixels, pixels + bytes);
            texture->SetLockedLevel(uint8_t(level));
            (void)texture->SetLevelData(level, kLevelWritten);
        }
        HwRenderer::Get()->BeginFrame();
        // No palette is needed even for the indexed formats, because the read-back returns the
        // indices themselves.
        DrawPair pair = {texture.get(), nullptr};
        ASSERT_TRUE(HwTexture::MakeResident(&pair, 1));
        HwRenderer::Get()->EndFrame();
        SettleFrames();
        EXPECT_EQ(GraphicsPath::Get().GetGs().GetErrorCount(), 0u);
        for (int level = 0; level < texture->GetLevelCount(); ++level)
        {
            SCOPED_TRACE(level);
            std::vector<uint8_t> rgba = ReadLevel(*texture, level);
            size_t texels = size_t(texture->GetLevelWidth(level)) * texture->GetLevelHeight(level);
            std::vector<uint8_t> got;
            for (size_t i = 0; i < texels; ++i)
            {
                if (c.mFormat == PixelFormat::RGBA_8888)
                {
                    got.insert(got.end(), rgba.begin() + ptrdiff_t(4 * i), rgba.begin() + ptrdiff_t(4 * i + 4));
                }
                else if (c.mFormat == PixelFormat::INDEX_4)
                {
                    // Two 4-bit texels share a byte, the even one in the low half: indices 3 and
                    // 10 become 0xA3. Packing them again gives the layout in which the level was
                    // written.
                    if (i & 1)
                    {
                        got.back() = uint8_t(got.back() | rgba[4 * i] << 4);
                    }
                    else
                    {
                        got.push_back(rgba[4 * i]);
                    }
                }
                else
                {
                    got.push_back(rgba[4 * i]);
                }
            }
            EXPECT_EQ(got, written[size_t(level)]);
        }
    }
}

TEST_F(HwTextureTest, CopyFromSurfaceIsClippedToTheLevel)
{
    auto texture = Make(8, 8, PixelFormat::RGBA_8888);
    std::vector<uint32_t> source(64, 0xFF0000FF);
    // From column 6 and row 5 of an 8 x 8 level, 8 - 6 = 2 columns and 8 - 5 = 3 rows remain. The
    // pixels checked below are the first and last of that corner, then one to its left and one
    // above it.
    const int origin[2] = {6, 5};
    ASSERT_TRUE(texture->CopyLevelFromSurface(0, origin, source.data(), 8 * 4, PixelFormat::RGBA_8888_REV, nullptr));
    const uint32_t* pixels = reinterpret_cast<const uint32_t*>(texture->GetLevelPixels(0));
    // Red and blue exchanged by the converter; only the 2 x 3 corner from the origin written.
    EXPECT_EQ(pixels[5 * 8 + 6], 0xFFFF0000u);
    EXPECT_EQ(pixels[7 * 8 + 7], 0xFFFF0000u);
    EXPECT_EQ(pixels[5 * 8 + 5], 0u);
    EXPECT_EQ(pixels[4 * 8 + 7], 0u);

    // Column 8 is the first one past the level, so nothing is left after clipping and the copy
    // reports failure.
    const int outside[2] = {8, 0};
    EXPECT_FALSE(texture->CopyLevelFromSurface(0, outside, source.data(), 32, PixelFormat::RGBA_8888, nullptr));
    // The copy is refused for a level held in more than one chunk. The extra entry repeats the
    // first and is removed again before the texture is destroyed.
    texture->GetLevel(0).mChunks.Add(texture->GetLevel(0).mChunks[0]);
    const int zero[2] = {0, 0};
    EXPECT_FALSE(texture->CopyLevelFromSurface(0, zero, source.data(), 32, PixelFormat::RGBA_8888, nullptr));
    texture->GetLevel(0).mChunks.RemoveAt(1);
}

// A level larger than both texture heaps is never uploaded (it would run past the heap over other memory).
TEST_F(HwTextureTest, ALevelLargerThanEveryHeapIsReportedAndNotUploaded)
{
    // 8192 blocks; a 1024 x 512 target leaves the heavy heap 5632 and the other 2176.
    auto texture = Make(1024, 512, PixelFormat::RGBA_8888);
    // Creation succeeds, since the size itself is allowed; whether a level fits is decided when it
    // is to be made resident.
    ASSERT_TRUE(texture);
    ASSERT_NE(GsMemory::AllocateRenderTarget(1024, 512, kGsPsmCt32), kGsRenderTargetRefused);
    HwRenderer::Get()->BeginFrame();
    DrawPair pair = {texture.get(), nullptr};
    uint32_t uploads = GsMemory::GetUploadCount();
    // False here means that nothing was appended, not that the texture was already resident; the
    // unchanged upload count and the report tell the two apart.
    EXPECT_FALSE(HwTexture::MakeResident(&pair, 1));
    EXPECT_EQ(GsMemory::GetUploadCount(), uploads);
    EXPECT_TRUE(SystemReportCapture::Contains("does not fit"));
    HwRenderer::Get()->EndFrame();
    // The render target takes its space from the texture heaps, so it is given back for the tests
    // that follow.
    GsMemory::FreeRenderTarget(1024, 512, kGsPsmCt32);
}

// A list that cannot be resident together settles after a bounded number of passes instead of looping.
TEST_F(HwTextureTest, AListThatCannotBeResidentTogetherStopsWithAReport)
{
    // Nine of 256 blocks (128 x 128 at 32 bits) overfill the texture heap of 2176 blocks.
    std::vector<std::unique_ptr<HwTexture>> textures;
    std::vector<DrawPair> pairs;
    // Eight textures take 2048 blocks and would fit; the ninth brings the total to 2304.
    for (int i = 0; i < 9; ++i)
    {
        textures.push_back(Make(128, 128, PixelFormat::RGBA_8888));
        pairs.push_back({textures.back().get(), nullptr});
    }
    HwRenderer::Get()->BeginFrame();
    // True says that uploads were appended, not that the whole list is resident. The report is
    // what shows that the list did not fit.
    EXPECT_TRUE(HwTexture::MakeResident(pairs.data(), int(pairs.size())));
    EXPECT_TRUE(SystemReportCapture::Contains("do not fit in texture memory together"));
    HwRenderer::Get()->EndFrame();
}

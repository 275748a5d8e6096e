/*
 * Checks the reading of CTX files into textures and surfaces, and the refusal of malformed ones.
 * The file bytes are made in memory, either encoded from a drawn image or written raw from chosen
 * header values, and go through a memory stream into ReadCtx or ReadCtxSurface. One test carries
 * the result on to the GS: it uploads each texture, draws it as a sprite and compares the frame
 * with the source pixels, while the others look at the object read. Reports collect in one shared
 * capture, so tests that look at the reports of a single case clear it when the case starts.
 */
#include "render/texture/CtxFile.h"

#include "render/core/GsRegisters.h"

#include "base/files/MemoryBufferStream.h"
#include "base/image/PixelFormat.h"
#include "base/image/Surface.h"
#include "render/core/HwPalette.h"
#include "render/core/HwTexture.h"
#include "tests/render/vertex/BatchTestSupport.h"
#include "tools/ctx/CtxWriter.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <vector>

namespace
{
// The test fixtures, made by the texture tool's writer: texels and colours that tell every position apart.
struct Fixture
{
    const char* mName;
    ctx::Image mImage;
    uint32_t mFormat;
};

// checker8.ctx: RGBA_8888 8 x 8; ramp16_i8.ctx: INDEX_8 16 x 16 whose texel (x, y) is index 16y + x, each index its
// own colour; i4_32.ctx: INDEX_4 32 x 32 with all 16 indices in diagonal bands.
std::vector<Fixture> Fixtures()
{
    // The order matters: SurfaceReadingTakesTheFirstLevelAndThePalette takes element 1 and expects
    // the 16 x 16 ramp. The INDEX_4 colours are multiples of 0x0F0B11 up to 15 times, 0xE1A5FF, so
    // no channel carries into the next. The RGBA_5551 colours step by 8, which loses nothing in
    // five bits.
    return {
        {"checker8.ctx",
         ctx::DrawImage(8, 8, [](uint32_t x, uint32_t y) { return (x + y) & 1 ? 0xFF2060A0u : 0xFFE0C010u; }),
         ctx::kRgba8888},
        {"ramp16_i8.ctx",
         ctx::DrawImage(16, 16,
                        [](uint32_t x, uint32_t y)
                        {
                            // Red is the index itself, which alone makes the 256 colours distinct.
                            // Index 17, texel (1, 1), has red 17, green 255 - 17 = 238 and blue 17
                            // * 7 = 119, so 0xFF77EE11 with red in the low byte.
                            uint32_t i = 16 * y + x;
                            return 0xFF000000u | i | (255 - i) << 8 | ((i * 7) & 0xFF) << 16;
                        }),
         ctx::kIndex8},
        {"i4_32.ctx",
         ctx::DrawImage(32, 32, [](uint32_t x, uint32_t y) { return 0xFF000000u | ((x + 2 * y) % 16) * 0x0F0B11u; }),
         ctx::kIndex4},
        {"rgba16_16.ctx",
         ctx::DrawImage(16, 16, [](uint32_t x, uint32_t y) { return 0xFF000000u | x << 3 | (y << 3) << 8; }),
         ctx::kRgba5551},
    };
}

std::vector<uint8_t> Encode(const ctx::Image& image, uint32_t format, uint32_t levels = 1)
{
    std::vector<uint8_t> bytes;
    std::string error;
    EXPECT_TRUE(ctx::EncodeCtx(image, {format, levels}, bytes, error)) << error;
    return bytes;
}

// The caller has to own the returned texture. A failed read is recorded here but does not stop the
// test, so callers assert that the pointer is not null before using it.
HwTexture* Read(std::vector<uint8_t>& bytes, int maximum = kCtxDefaultMaximumSize)
{
    MemoryBufferStream stream(false, bytes.data(), uint32_t(bytes.size()));
    HwTexture* texture = nullptr;
    EXPECT_TRUE(ReadCtx(stream, &texture, maximum, "fixture"));
    return texture;
}

// Byte i is i * 31 + seed modulo 256: seed 1 gives 1, 32, 63 and so on. Since 31 is odd, 256 bytes
// in a row hold each value once, and two levels with different seeds differ at every position they
// share.
std::vector<uint8_t> Level(uint32_t bytes, uint8_t seed)
{
    std::vector<uint8_t> level(bytes);
    for (uint32_t i = 0; i < bytes; ++i)
    {
        level[i] = uint8_t(i * 31 + seed);
    }
    return level;
}

class CtxDrawTest : public BatchTest
{
protected:
    // Draws the texture 1:1 at (8, 8) as one sprite kicked straight to the GS: the renderer's own upload and
    // texture registers, a vertex colour of exactly 1.0 (128) and nearest sampling, so every texel shows as it is.
    GsPicture DrawOneToOne(HwTexture* texture)
    {
        RenderTarget* target = BeginDrawing(0xFF000000);
        DrawPair pair;
        // The order is fixed: the pair is prepared, the texture is made resident, and only then
        // are its registers written, because TEX0 names the places of the texels and the palette
        // in GS memory.
        HwTexture::PrepareDrawPair(pair, texture, false);
        (void)HwTexture::MakeResident(&pair, 1);
        uint8_t block[48] = {};
        HwTexture::WriteTextureRegisters(pair, block);
        uint64_t tex0;
        std::memcpy(&tex0, block + 16, 8);
        // Bit 0 of TEX1 fixes the level of detail at K, here 0, and the zero filter fields select
        // nearest sampling, so level 0 is read without blending of texels.
        constexpr uint64_t kFixedLevelNearest = 1;
        constexpr uint64_t kPrimSpriteTexturedUv = 6 | 0x10 | 0x100;
        constexpr uint32_t kGsRegUv = 0x03;
        uint64_t w = uint64_t(texture->GetWidth());
        uint64_t h = uint64_t(texture->GetHeight());
        // GS positions are in sixteenths of a pixel, and the 128 x 64 frame is centred on 2048, so
        // its left edge is at 2048 - 64 and its top at 2048 - 32. With the margin of 8, x0 is 1992
        // * 16 = 31872. A texture has to be at most 120 wide and 56 high to fit.
        uint64_t x0 = (2048 - 64 + 8) * 16;
        uint64_t y0 = (2048 - 32 + 8) * 16;
        // A write to XYZ2 kicks a vertex with the UV and colour set by then, so each UV has to
        // come before its position, and PRIM before both vertices. The two corners span w x h
        // pixels and w x h texels, also in sixteenths, which makes the drawing 1:1.
        const uint64_t registers[][2] = {
            {tex0, kGsRegTex0},
            {kFixedLevelNearest, kGsRegTex1},
            {0, kGsRegClamp},
            {kGsTestDepthAlways, kGsRegTest},
            {kPrimSpriteTexturedUv, kGsRegPrim},
            {0x80808080, kGsRegRgbaq},
            {0, kGsRegUv},
            {x0 | y0 << 16, kGsRegXyz2},
            {(w * 16) | (h * 16) << 16, kGsRegUv},
            {(x0 + w * 16) | (y0 + h * 16) << 16, kGsRegXyz2},
        };
        constexpr uint32_t kCount = sizeof(registers) / sizeof(registers[0]);
        // One quadword for the GIF tag and one for each of the ten register writes. In the A+D
        // form a quadword holds the data in its low half and the register number in its high half,
        // just as the pairs above are laid out, so they are copied as they stand.
        uint64_t packet[2 * (kCount + 1)];
        packet[0] = GifTag(kCount, 1, true);
        packet[1] = kGifRegAd;
        std::memcpy(packet + 2, registers, sizeof(registers));
        MicroprogramCache::KickProgram(packet, kCount + 1);
        EndDrawing();
        return ReadFrame(*target);
    }
};
} // namespace

// Each fixture, read, uploaded and drawn 1:1 as a sprite, gives its texels exactly: the palettes, the
// rearranged indexed levels and the texture registers all have to be right for that.
TEST_F(CtxDrawTest, FixturesDrawnOneToOneGiveTheirTexelsExactly)
{
    StartRenderer();
    for (const Fixture& fixture : Fixtures())
    {
        SCOPED_TRACE(fixture.mName);
        std::vector<uint8_t> bytes = Encode(fixture.mImage, fixture.mFormat);
        std::unique_ptr<HwTexture> texture(Read(bytes));
        ASSERT_TRUE(texture);
        GsPicture picture = DrawOneToOne(texture.get());
        uint32_t mismatches = 0;
        for (uint32_t y = 0; y < fixture.mImage.mHeight; ++y)
        {
            for (uint32_t x = 0; x < fixture.mImage.mWidth; ++x)
            {
                uint32_t expected = fixture.mImage.mPixels[y * fixture.mImage.mWidth + x];
                // Five bits a channel survive in RGBA_5551, so the low three bits are dropped from
                // the value to compare with.
                if (fixture.mFormat == ctx::kRgba5551)
                {
                    expected &= 0xFFF8F8F8;
                }
                const uint8_t* got = &picture.mRgba[(size_t(8 + y) * picture.mWidth + 8 + x) * 4];
                uint32_t rgb = uint32_t(got[0]) | uint32_t(got[1]) << 8 | uint32_t(got[2]) << 16;
                if (rgb != (expected & 0xFFFFFF) && ++mismatches < 4)
                {
                    ADD_FAILURE() << "texel " << x << "," << y << ": " << std::hex << rgb << " != " << expected;
                }
            }
        }
        EXPECT_EQ(mismatches, 0u);
        // Nothing drawn outside the quad.
        EXPECT_EQ(picture.mRgba[(size_t(7) * picture.mWidth + 7) * 4], 0);
    }
    ExpectCleanRun();
}

// A case passes when the read returns false, the pointer comes back null and a report holds the
// expected reason; a file refused on other grounds therefore fails the test.
TEST_F(CtxDrawTest, MalformedFilesAreRefusedWithAReport)
{
    std::vector<uint32_t> palette256(256, 0xFF00FF00);
    std::vector<uint32_t> palette17(17, 0xFF00FF00);
    std::vector<uint32_t> palette257(257, 0xFF00FF00);
    std::vector<uint8_t> good = ctx::WriteCtxRaw(8, 8, ctx::kRgba8888, 1, {}, {Level(256, 1)});
    std::vector<uint8_t> badMagic = good;
    badMagic[3] = 'X';
    std::vector<uint8_t> truncated(good.begin(), good.end() - 1);
    std::vector<uint8_t> headerOnly(good.begin(), good.begin() + 20);
    // The header, the count of 256 and 100 of the colours.
    std::vector<uint8_t> paletteCut = ctx::WriteCtxRaw(16, 16, ctx::kIndex8, 1, palette256, {});
    paletteCut.resize(kCtxHeaderBytes + 4 + 400);
    struct Case
    {
        const char* mName;
        std::vector<uint8_t> mBytes;
        const char* mReason;
    };
    // The 12 x 8 file comes with its full 384 bytes, so only its width is wrong. The 4096 x 8 file
    // has no texels and still has to be reported for its size, under the same message. Three
    // levels with 256 bytes cover level 0 and leave nothing for the 64 bytes of level 1.
    const Case cases[] = {
        {"bad magic", badMagic, "bad magic"},
        {"zero width", ctx::WriteCtxRaw(0, 8, ctx::kRgba8888, 1, {}, {}), "width or height of 0"},
        {"zero height", ctx::WriteCtxRaw(8, 0, ctx::kRgba8888, 1, {}, {}), "width or height of 0"},
        {"short level data", truncated, "past the end"},
        {"short header", headerOnly, "shorter than its header"},
        {"empty", {}, "shorter than its header"},
        {"17 colours for INDEX_4", ctx::WriteCtxRaw(16, 16, ctx::kIndex4, 1, palette17, {Level(128, 2)}),
         "palette count"},
        {"257 colours for INDEX_8", ctx::WriteCtxRaw(16, 16, ctx::kIndex8, 1, palette257, {Level(256, 2)}),
         "palette count"},
        {"palette past the data", paletteCut, "palette past the end"},
        {"non-power-of-two", ctx::WriteCtxRaw(12, 8, ctx::kRgba8888, 1, {}, {Level(384, 3)}), "power of two"},
        {"too large", ctx::WriteCtxRaw(4096, 8, ctx::kRgba8888, 1, {}, {}), "power of two"},
        {"format without storage", ctx::WriteCtxRaw(8, 8, 15, 1, {}, {Level(128, 4)}), "pixel format"},
        {"format past the table", ctx::WriteCtxRaw(8, 8, 0x80000005u, 1, {}, {Level(256, 4)}), "pixel format"},
        {"no levels", ctx::WriteCtxRaw(8, 8, ctx::kRgba8888, 0, {}, {Level(256, 5)}), "level count"},
        {"levels past the data", ctx::WriteCtxRaw(8, 8, ctx::kRgba8888, 3, {}, {Level(256, 6)}), "past the end"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mName);
        SystemReportCapture::Clear();
        std::vector<uint8_t> bytes = c.mBytes;
        MemoryBufferStream stream(false, bytes.data(), uint32_t(bytes.size()));
        // A value that is not null and is never dereferenced: it proves that ReadCtx sets the
        // pointer to null on failure instead of leaving it alone.
        HwTexture* texture = reinterpret_cast<HwTexture*>(uintptr_t(1));
        EXPECT_FALSE(ReadCtx(stream, &texture, kCtxDefaultMaximumSize, c.mName));
        EXPECT_EQ(texture, nullptr);
        EXPECT_TRUE(SystemReportCapture::Contains(c.mReason))
            << ::testing::PrintToString(SystemReportCapture::Reports());
    }
}

TEST_F(CtxDrawTest, LevelsLargerThanTheMaximumAreDroppedWhileTwoRemain)
{
    struct Case
    {
        uint32_t mSide;
        uint32_t mFileLevels;
        int mMaximum;
        int mWidth;
        int mLevels;
    };
    // Levels 1024, 512, 256 and 128 lose the first and keep three. A file of 512 alone stays at
    // 512, above its maximum of 256, and 64 with 32 under a maximum of 8 stops at 32, the last
    // level. At the small end, 4 x 4 keeps one level of its three.
    const Case cases[] = {
        {1024, 4, 512, 512, 3},
        {512, 1, 256, 512, 1},
        {4, 3, 2048, 4, 1},
        {64, 2, 8, 32, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.mSide << " levels " << c.mFileLevels << " maximum " << c.mMaximum);
        std::vector<std::vector<uint8_t>> levels;
        for (uint32_t i = 0; i < c.mFileLevels; ++i)
        {
            uint32_t side = std::max(c.mSide >> i, 1u);
            levels.push_back(Level(side * side * 4, uint8_t(i)));
        }
        std::vector<uint8_t> bytes = ctx::WriteCtxRaw(c.mSide, c.mSide, ctx::kRgba8888, c.mFileLevels, {}, levels);
        MemoryBufferStream stream(false, bytes.data(), uint32_t(bytes.size()));
        HwTexture* read = nullptr;
        ASSERT_TRUE(ReadCtx(stream, &read, c.mMaximum));
        std::unique_ptr<HwTexture> texture(read);
        EXPECT_EQ(texture->GetWidth(), c.mWidth);
        EXPECT_EQ(texture->GetHeight(), c.mWidth);
        EXPECT_EQ(texture->GetLevelCount(), c.mLevels);
        // Every byte of the file was consumed; the first kept level holds the file's level of its size.
        EXPECT_EQ(stream.GetPos(), bytes.size());
        // For a power of two the count of trailing zero bits is its logarithm, so the difference
        // is the number of levels dropped: 1024 to 512 gives 10 - 9 = 1.
        size_t first = size_t(std::countr_zero(c.mSide) - std::countr_zero(uint32_t(c.mWidth)));
        EXPECT_EQ(std::memcmp(texture->GetLevelPixels(0), levels[first].data(), levels[first].size()), 0);
    }
}

TEST_F(CtxDrawTest, ReversedFilesLoadWithRedAndBlueExchanged)
{
    // Red is at most 3 << 4 = 0x30 and blue is 0x33 throughout, so a load without the exchange
    // would show in every pixel: (1, 0) is 0xFF330010 and would come back as 0xFF100033.
    ctx::Image image =
        ctx::DrawImage(4, 4, [](uint32_t x, uint32_t y) { return 0xFF000000u | x << 4 | y << 12 | 0x330000; });
    std::vector<uint8_t> bytes = Encode(image, ctx::kRgba8888Rev);
    std::unique_ptr<HwTexture> texture(Read(bytes));
    ASSERT_TRUE(texture);
    EXPECT_EQ(texture->GetFormat(), PixelFormat::RGBA_8888);
    const uint32_t* pixels = reinterpret_cast<const uint32_t*>(texture->GetLevelPixels(0));
    for (size_t i = 0; i < image.mPixels.size(); ++i)
    {
        EXPECT_EQ(pixels[i], image.mPixels[i]) << i;
    }
}

TEST_F(CtxDrawTest, SurfaceReadingTakesTheFirstLevelAndThePalette)
{
    std::vector<Fixture> fixtures = Fixtures();
    std::vector<uint8_t> bytes = Encode(fixtures[1].mImage, ctx::kIndex8, 2);
    MemoryBufferStream stream(false, bytes.data(), uint32_t(bytes.size()));
    MemorySurface* read = nullptr;
    ASSERT_TRUE(ReadCtxSurface(stream, &read));
    std::unique_ptr<MemorySurface> surface(read);
    EXPECT_EQ(surface->GetWidth(), 16);
    EXPECT_EQ(surface->GetFormat(), PixelFormat::INDEX_8);
    ASSERT_NE(surface->GetPalette(), nullptr);
    // Colour values have red in bits 16 to 23, while the image has it in the low byte: the image's
    // 0xFF77EE11 is 0xFF11EE77 here.
    EXPECT_EQ((*surface->GetPalette())[17].GetValue(), 0xFF000000u | 17u << 16 | 238u << 8 | 119u);
    surface->Lock();
    EXPECT_EQ(surface->GetLockedPixels()[17], 17);
    surface->Unlock();
}

// A palette may hold fewer colours than its table: the texture and the surface get the colours given and black for
// the rest, as from a file whose list was padded with black.
TEST_F(CtxDrawTest, ShortPalettesLeaveTheRestOfTheTableBlack)
{
    struct Case
    {
        uint32_t mFormat;
        uint32_t mColours;
    };
    const Case cases[] = {
        {ctx::kIndex8, 0}, {ctx::kIndex8, 1}, {ctx::kIndex8, 3},  {ctx::kIndex8, 255}, {ctx::kIndex8, 256},
        {ctx::kIndex4, 0}, {ctx::kIndex4, 1}, {ctx::kIndex4, 15}, {ctx::kIndex4, 16},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "format " << c.mFormat << " colours " << c.mColours);
        SystemReportCapture::Clear();
        const uint32_t table = c.mFormat == ctx::kIndex8 ? 256 : 16;
        std::vector<uint32_t> padded(table, 0);
        for (uint32_t i = 0; i < c.mColours; ++i)
        {
            padded[i] = 0xFF000000u | i * 0x010305u;
        }
        const std::vector<uint32_t> given(padded.begin(), padded.begin() + c.mColours);
        const std::vector<std::vector<uint8_t>> levels = {Level(c.mFormat == ctx::kIndex8 ? 64 : 32, 9)};
        std::vector<uint8_t> shortBytes = ctx::WriteCtxRaw(8, 8, c.mFormat, 1, given, levels);
        std::vector<uint8_t> paddedBytes = ctx::WriteCtxRaw(8, 8, c.mFormat, 1, padded, levels);

        std::unique_ptr<HwTexture> expected(Read(paddedBytes));
        std::unique_ptr<HwTexture> texture(Read(shortBytes));
        ASSERT_TRUE(expected);
        ASSERT_TRUE(texture);
        ASSERT_NE(texture->GetPalette(), nullptr);
        Array<Colour> wanted;
        Array<Colour> got;
        expected->GetPalette()->GetColours(wanted);
        texture->GetPalette()->GetColours(got);
        ASSERT_EQ(got.GetCount(), int(table));
        for (int i = 0; i < got.GetCount(); ++i)
        {
            EXPECT_EQ(got[i].GetValue(), wanted[i].GetValue()) << i;
        }
        EXPECT_EQ(std::memcmp(texture->GetLevelPixels(0), levels[0].data(), levels[0].size()), 0);

        MemoryBufferStream stream(false, shortBytes.data(), uint32_t(shortBytes.size()));
        MemorySurface* read = nullptr;
        ASSERT_TRUE(ReadCtxSurface(stream, &read));
        std::unique_ptr<MemorySurface> surface(read);
        ASSERT_NE(surface->GetPalette(), nullptr);
        // The surface's palette has as many entries as the file gave, whereas the texture's is
        // filled up to 256 or 16. With no colours it still has to exist, with a count of 0.
        ASSERT_EQ(surface->GetPalette()->GetCount(), int(c.mColours));
        for (uint32_t i = 0; i < c.mColours; ++i)
        {
            EXPECT_EQ((*surface->GetPalette())[int(i)].GetValue(), wanted[int(i)].GetValue()) << i;
        }
        EXPECT_TRUE(SystemReportCapture::Reports().empty());
    }
}

// The surface is level 0 alone: a file cut after it reads as a surface, though a texture needs every level; a file
// cut inside it is refused by both.
TEST_F(CtxDrawTest, SurfaceReadingNeedsOnlyTheFirstLevelsBytes)
{
    std::vector<uint8_t> level0 = Level(8 * 8 * 4, 3);
    std::vector<uint8_t> full = ctx::WriteCtxRaw(8, 8, ctx::kRgba8888, 3, {}, {level0, Level(64, 4), Level(16, 5)});
    struct Case
    {
        const char* mName;
        size_t mCut;
        bool mSurface;
        bool mTexture;
    };
    // Levels 1 and 2 take 64 + 16 = 80 bytes. A cut of 80 leaves the 256 bytes of level 0
    // complete, and a cut of 81 takes its last byte.
    const Case cases[] = {
        {"whole", 0, true, true},
        {"last level short by a byte", 1, true, false},
        {"cut after level 0", 64 + 16, true, false},
        {"level 0 short by a byte", 64 + 16 + 1, false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mName);
        SystemReportCapture::Clear();
        std::vector<uint8_t> bytes(full.begin(), full.end() - std::ptrdiff_t(c.mCut));
        MemoryBufferStream surfaceStream(false, bytes.data(), uint32_t(bytes.size()));
        MemorySurface* read = nullptr;
        EXPECT_EQ(ReadCtxSurface(surfaceStream, &read), c.mSurface);
        std::unique_ptr<MemorySurface> surface(read);
        if (c.mSurface)
        {
            ASSERT_TRUE(surface);
            surface->Lock();
            EXPECT_EQ(std::memcmp(surface->GetLockedPixels(), level0.data(), level0.size()), 0);
            surface->Unlock();
        }
        else
        {
            EXPECT_EQ(surface, nullptr);
        }
        MemoryBufferStream textureStream(false, bytes.data(), uint32_t(bytes.size()));
        HwTexture* texture = nullptr;
        EXPECT_EQ(ReadCtx(textureStream, &texture), c.mTexture);
        std::unique_ptr<HwTexture> owned(texture);
        // Both reads report into the same capture, so this message has to be there as soon as
        // either read fails, and absent when both succeed.
        EXPECT_EQ(SystemReportCapture::Contains("past the end"), !(c.mSurface && c.mTexture));
    }
}

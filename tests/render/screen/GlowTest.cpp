#include "render/screen/Glow.h"

#include "base/files/MemoryBufferStream.h"
#include "render/core/HwPalette.h"
#include "tests/render/screen/ScreenTestSupport.h"
#include "tests/support/GoldenPicture.h"

#include <fstream>
#include <iterator>

namespace
{
class GlowTest : public ScreenTest
{
protected:
    static std::vector<uint32_t> GlowEntries()
    {
        Array<Colour> colours;
        GetStandardPalette(StandardPalette::Glow256)->GetColours(colours);
        std::vector<uint32_t> words;
        for (int i = 0; i < colours.GetCount(); ++i)
        {
            const Colour& c = colours[i];
            words.push_back(uint32_t(c.GetAlpha()) << 24 | uint32_t(c.GetRed()) << 16 | uint32_t(c.GetGreen()) << 8 |
                            c.GetBlue());
        }
        return words;
    }

    // The frame cleared to black with alpha 0 and the alpha of the squares (x, y, size, alpha) set, glowed with a
    // 128 x 32 work target.
    GsPicture GlowFrame(const std::vector<std::array<int, 4>>& squares)
    {
        RenderTargetDescription description{128, 32, 5, {}};
        RenderTarget* work = HwRenderer::Get()->CreateRenderTarget(description);
        EXPECT_NE(work, nullptr);
        RenderTarget* frame = BeginDrawing(0x00000000);
        FillRect(0, 0, 128, 64, 0, 0, 0, 0);
        for (const auto& q : squares)
        {
            FillRect(q[0], q[1], q[0] + q[2], q[1] + q[2], 0, 0, 0, uint8_t(q[3]));
        }
        DrawGlow(*HwRenderer::Get(), work);
        EndDrawing();
        GsPicture picture = ReadFrame(*frame);
        HwRenderer::DestroyRenderTarget(work, 1);
        return picture;
    }
};

std::vector<uint8_t> ColourTable(uint32_t bytes)
{
    std::vector<uint8_t> table(bytes, 0);
    for (uint32_t i = 0; i + 2 < bytes && i < kColourTableBytes; i += 3)
    {
        table[i] = uint8_t(i / 3);
        table[i + 1] = uint8_t(255 - i / 3);
        table[i + 2] = 7;
    }
    return table;
}
} // namespace

// The first triple is the colour of alpha 255, triple 127 that of alpha 128; indices below 128 stay black.
TEST_F(GlowTest, ColourTableFillsTheUpperHalfInReverse)
{
    std::vector<uint8_t> table = ColourTable(kColourTableBytes);
    table[0] = 255;
    table[1] = 0;
    table[2] = 0;
    MemoryBufferStream stream(false, table.data(), uint32_t(table.size()));
    ASSERT_TRUE(LoadGlowPalette(stream));
    std::vector<uint32_t> entries = GlowEntries();
    ASSERT_EQ(entries.size(), 256u);
    EXPECT_EQ(entries[255], 0xFFFF0000u);
    EXPECT_EQ(entries[128], 0x807F8007u);
    EXPECT_EQ(entries[200], 0xC837C807u); // triple 55
    for (int i = 0; i < 128; ++i)
    {
        EXPECT_EQ(entries[size_t(i)], 0u) << i;
    }
    EXPECT_TRUE(SystemReportCapture::Reports().empty());
}

TEST_F(GlowTest, ColourTableWithTrailerIsRead)
{
    std::vector<uint8_t> table = ColourTable(kColourTableWithTrailerBytes);
    MemoryBufferStream stream(false, table.data(), uint32_t(table.size()));
    ASSERT_TRUE(LoadGlowPalette(stream));
    EXPECT_EQ(GlowEntries()[255], 0xFF00FF07u);
}

// Only the first 128 triples are glow colours: a table of any length that holds them is read, and whatever follows
// them changes nothing.
TEST_F(GlowTest, ColourTableOfAnyLengthHoldingTheGlowColoursIsRead)
{
    for (uint32_t bytes : {384u, 385u, 400u, 767u, 768u, 769u, 772u, 1024u, 4096u})
    {
        SCOPED_TRACE(bytes);
        SystemReportCapture::Clear();
        SetGlowColours(Array<Colour>());
        std::vector<uint8_t> table = ColourTable(bytes);
        for (uint32_t i = kGlowColourTableBytes; i < bytes; ++i)
        {
            table[i] = uint8_t(0xEE - i);
        }
        MemoryBufferStream stream(false, table.data(), bytes);
        ASSERT_TRUE(LoadGlowPalette(stream));
        const std::vector<uint32_t> entries = GlowEntries();
        for (uint32_t i = 0; i < uint32_t(kGlowColourCount); ++i)
        {
            // Glow colour i is triple 127 - i: red 127 - i, green 128 + i, blue 7.
            EXPECT_EQ(entries[128 + i], (128 + i) << 24 | (127 - i) << 16 | (128 + i) << 8 | 7u) << i;
        }
        EXPECT_TRUE(SystemReportCapture::Reports().empty());
    }
}

// A file too short to hold the glow colours is reported and the palette keeps what it held.
TEST_F(GlowTest, MalformedColourTableIsReportedAndChangesNothing)
{
    std::vector<uint8_t> good = ColourTable(kColourTableBytes);
    MemoryBufferStream goodStream(false, good.data(), uint32_t(good.size()));
    ASSERT_TRUE(LoadGlowPalette(goodStream));
    const std::vector<uint32_t> before = GlowEntries();
    for (uint32_t bytes : {0u, 1u, 3u, 381u, 383u})
    {
        SCOPED_TRACE(bytes);
        SystemReportCapture::Clear();
        std::vector<uint8_t> table(bytes + 1, 0xEE);
        MemoryBufferStream stream(false, table.data(), bytes);
        EXPECT_FALSE(LoadGlowPalette(stream));
        EXPECT_TRUE(SystemReportCapture::Contains("Glow palette"));
        EXPECT_EQ(GlowEntries(), before);
    }
}

// Alpha below the GS's 1.0 (128) adds nothing to the frame; no colours set at all adds nothing either.
TEST_F(GlowTest, AlphaBelowOneHalfGlowsBlack)
{
    Array<Colour> orange;
    orange.Resize(kGlowColourCount);
    for (int i = 0; i < kGlowColourCount; ++i)
    {
        orange[i] = Colour(255, 160, 40);
    }
    SetGlowColours(orange);
    GsPicture picture = GlowFrame({{60, 28, 8, 127}, {16, 16, 8, 100}});
    for (size_t i = 0; i < picture.mRgba.size(); i += 4)
    {
        ASSERT_EQ(picture.mRgba[i] | picture.mRgba[i + 1] | picture.mRgba[i + 2], 0) << i / 4;
    }
    ExpectCleanRun();
}

// A square of alpha 255 blooms into a soft blob of its glow colour around it. (The square is one pixel of the
// quarter-size blur; a single frame pixel is a sixteenth of that and its glow stays below one step of colour.)
TEST_F(GlowTest, SquareOfFullAlphaBlooms)
{
    Array<Colour> orange;
    orange.Resize(kGlowColourCount);
    for (int i = 0; i < kGlowColourCount; ++i)
    {
        orange[i] = Colour(255, 160, 40);
    }
    SetGlowColours(orange);
    GsPicture picture = GlowFrame({{60, 28, 8, 255}});
    ExpectGolden("render/glow_square", picture);
    ExpectCleanRun();
}

// The sample disc's colour table, as the data build computes it, loads whole: the glow rises from black at alpha 128
// through ever warmer colours to white at alpha 255.
TEST_F(GlowTest, SampleDiscColourTableRisesFromBlackToWhite)
{
    std::ifstream in(DROVMARK_GLOW_PALETTE, std::ios::binary);
    ASSERT_TRUE(in.good()) << DROVMARK_GLOW_PALETTE;
    std::vector<uint8_t> table((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_EQ(table.size(), size_t(kColourTableBytes));
    MemoryBufferStream stream(false, table.data(), uint32_t(table.size()));
    ASSERT_TRUE(LoadGlowPalette(stream));
    std::vector<uint32_t> entries = GlowEntries();
    EXPECT_EQ(entries[128] & 0xFFFFFF, 0u);
    EXPECT_EQ(entries[255], 0xFFFFFFFFu);
    for (size_t i = 129; i < 256; ++i)
    {
        SCOPED_TRACE(i);
        const uint32_t now = entries[i];
        const uint32_t before = entries[i - 1];
        // Red leads green, green leads blue; none falls as the alpha rises.
        EXPECT_GE(now >> 16 & 0xFF, now >> 8 & 0xFF);
        EXPECT_GE(now >> 8 & 0xFF, now & 0xFF);
        for (uint32_t shift : {0u, 8u, 16u})
        {
            EXPECT_GE(now >> shift & 0xFF, before >> shift & 0xFF);
        }
    }
    EXPECT_TRUE(SystemReportCapture::Reports().empty());
}

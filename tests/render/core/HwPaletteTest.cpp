/*
 * Checks HwPalette from both sides: colours go in through SetColours, then are compared as raw
 * stored words from GetEntries or read back through GetColours. A small helper makes the input
 * colours, and a smart pointer releases each created palette. The last test starts the renderer
 * instead and looks at the shared palettes, which can be fetched after Init and are gone after
 * Shutdown.
 */
#include "render/core/HwPalette.h"

#include "base/image/PixelFormat.h"
#include "tests/render/core/RendererTestSupport.h"

#include <gtest/gtest.h>

namespace
{
// The first two channels differ for each index below 256, so an entry stored in the wrong place
// shows up. The third wraps: index 86 gives 258, kept as 2.
Array<Colour> Colours(int count, uint8_t alpha)
{
    Array<Colour> colours;
    for (int i = 0; i < count; ++i)
    {
        colours.Add(Colour(uint8_t(i), uint8_t(255 - i), uint8_t(i * 3), alpha));
    }
    return colours;
}

// Stored entries read as GS words: red in the low byte.
uint32_t GsWord(const Colour& colour)
{
    return SwapRedAndBlue(colour.GetValue());
}

// Palettes are given back through HwPalette::Release instead of delete, also when a failed ASSERT
// leaves the test early.
struct PaletteDeleter
{
    void operator()(HwPalette* palette) const { HwPalette::Release(palette); }
};
using PalettePtr = std::unique_ptr<HwPalette, PaletteDeleter>;
} // namespace

TEST(HwPaletteTest, SixteenEntriesCarryAnInvertedAlphaTwin)
{
    PalettePtr palette(HwPalette::Create(16, PixelFormat::RGBA_8888));
    ASSERT_TRUE(palette);
    palette->SetColours(Colours(16, 0x80));
    HwPalette* twin = palette->GetInvertedTwin();
    ASSERT_NE(twin, nullptr);
    EXPECT_FALSE(twin->OwnsMemory());
    for (int i = 0; i < 16; ++i)
    {
        EXPECT_EQ(palette->GetEntries()[i] >> 24, 0x80u);
        // The twin's alpha is 255 minus the original: 0xFF - 0x80 = 0x7F.
        EXPECT_EQ(twin->GetEntries()[i] >> 24, 0x7Fu);
        EXPECT_EQ(twin->GetEntries()[i] & 0xFFFFFF, palette->GetEntries()[i] & 0xFFFFFF);
    }
    EXPECT_EQ(palette->GetClutSize(), 1);
    // 16 entries of 4 bytes are 64 bytes, or 4 quadwords of 16.
    EXPECT_EQ(palette->GetQwords(), 4u);
    EXPECT_EQ(palette->GetRectangle(), 8u | 2u << 12);
}

TEST(HwPaletteTest, LargePaletteKeepsTheClutArrangementAndGivesColoursBackInOrder)
{
    PalettePtr palette(HwPalette::Create(256, PixelFormat::RGBA_8888));
    ASSERT_TRUE(palette);
    EXPECT_EQ(palette->GetInvertedTwin(), nullptr);
    Array<Colour> given = Colours(256, 0xFF);
    palette->SetColours(given);
    // In each run of 32, entries 8-15 and 16-23 trade places and the rest stay. For group 32,
    // stored entry 40 holds colour 48 and entry 48 holds colour 40, while entry 39 is unmoved.
    for (int group = 0; group < 256; group += 32)
    {
        EXPECT_EQ(palette->GetEntries()[group + 8], GsWord(given[group + 16]));
        EXPECT_EQ(palette->GetEntries()[group + 16], GsWord(given[group + 8]));
        EXPECT_EQ(palette->GetEntries()[group + 7], GsWord(given[group + 7]));
    }
    Array<Colour> back;
    palette->GetColours(back);
    ASSERT_EQ(back.GetCount(), 256);
    for (int i = 0; i < 256; ++i)
    {
        // GetColours has to undo both the exchange of entries and the swap of red and blue to
        // match here.
        EXPECT_EQ(back[i].GetValue(), given[i].GetValue()) << i;
    }
}

TEST(HwPaletteTest, ReadingOrWritingMakesThePaletteStale)
{
    PalettePtr palette(HwPalette::Create(16, PixelFormat::RGBA_8888));
    // Sixteen entries are used because that size has a twin, and the read must leave both handles
    // non-resident.
    palette->SetHandle(GsMemory::GetHeap(kGsHeapTextures).mCurrent | kGsHeapTextures);
    Array<Colour> colours;
    palette->GetColours(colours);
    EXPECT_FALSE(GsMemory::IsResident(palette->GetHandle()));
    EXPECT_FALSE(GsMemory::IsResident(palette->GetInvertedTwin()->GetHandle()));
}

// A file may give fewer colours than the table holds: the rest is transparent black, nothing read past the list.
TEST(HwPaletteTest, ShortColourListFillsTheRestWithTransparentBlack)
{
    PalettePtr palette(HwPalette::Create(256, PixelFormat::RGBA_8888));
    palette->SetColours(Colours(3, 0xFF));
    Array<Colour> back;
    palette->GetColours(back);
    // Index 2 is the last colour given, so filling must begin at exactly 3.
    EXPECT_EQ(back[2].GetValue(), Colours(3, 0xFF)[2].GetValue());
    for (int i = 3; i < 256; ++i)
    {
        EXPECT_EQ(back[i].GetValue(), 0u) << i;
    }
}

TEST(HwPaletteTest, OnlySixteenAndTwoHundredFiftySixEntriesAreMade)
{
    // The neighbours of both accepted sizes, plus zero and a negative multiple of 16.
    for (int count : {0, 15, 17, 255, 257, -16})
    {
        SCOPED_TRACE(count);
        EXPECT_EQ(HwPalette::Create(count, PixelFormat::RGBA_8888), nullptr);
    }
}

// Every entry of every shared palette is white with the alpha of its ramp; the steep falling ramps drop two steps a
// entry and stay at 0 from halfway. Shut-down releases all of them, the glow palette too.
TEST_F(RendererTest, StandardPalettesHoldWhiteAndTheAlphaRamps)
{
    ASSERT_EQ(HwRenderer::Get()->Init(SmallDisplay()), 1);
    struct Case
    {
        StandardPalette mWhich;
        int mEntries;
        int (*mAlpha)(int);
    };
    // Sixteen-entry ramps step by 17 so that entry 15 reaches 15 * 17 = 255. The steep ones end
    // just above zero before the flat half: entry 7 gives 17, and entry 127 of the large one gives
    // 1.
    const Case cases[] = {
        {StandardPalette::White16, 16, [](int) { return 255; }},
        {StandardPalette::AlphaRamp16, 16, [](int i) { return i * 17; }},
        {StandardPalette::InvertedAlphaRamp16, 16, [](int i) { return (15 - i) * 17; }},
        {StandardPalette::SteepInvertedAlphaRamp16, 16, [](int i) { return i < 8 ? (15 - 2 * i) * 17 : 0; }},
        {StandardPalette::AlphaRamp256, 256, [](int i) { return i; }},
        {StandardPalette::InvertedAlphaRamp256, 256, [](int i) { return 255 - i; }},
        {StandardPalette::SteepInvertedAlphaRamp256, 256, [](int i) { return i < 128 ? 255 - 2 * i : 0; }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(int(c.mWhich));
        HwPalette* palette = GetStandardPalette(c.mWhich);
        ASSERT_NE(palette, nullptr);
        // Shared palettes are held by plain pointer here, since Shutdown releases them.
        EXPECT_FALSE(palette->OwnsMemory());
        EXPECT_EQ(palette->GetEntryCount(), c.mEntries);
        Array<Colour> colours;
        palette->GetColours(colours);
        ASSERT_EQ(colours.GetCount(), c.mEntries);
        for (int i = 0; i < c.mEntries; ++i)
        {
            // Entry 3 of AlphaRamp16 has alpha 51, so 0x33FFFFFF is expected.
            EXPECT_EQ(colours[i].GetValue(), 0x00FFFFFFu | uint32_t(c.mAlpha(i)) << 24) << "entry " << i;
        }
    }
    ASSERT_NE(GetStandardPalette(StandardPalette::Glow256), nullptr);
    // Seven table cases and the glow palette make eight; a new enumerator before Count fails here
    // until it is covered too.
    EXPECT_EQ(size_t(StandardPalette::Count), 8u);
    HwRenderer::Get()->Shutdown();
    for (size_t which = 0; which < size_t(StandardPalette::Count); ++which)
    {
        EXPECT_EQ(GetStandardPalette(StandardPalette(which)), nullptr) << which;
    }
}

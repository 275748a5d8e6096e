#include "render/screen/ScreenEffect.h"

#include "base/containers/Array.h"
#include "base/image/PixelFormat.h"
#include "render/texture/HwPalette.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
struct PaletteDeleter
{
    void operator()(HwPalette* palette) const { HwPalette::Release(palette); }
};
using PalettePtr = std::unique_ptr<HwPalette, PaletteDeleter>;

PalettePtr MakePalette()
{
    return PalettePtr(HwPalette::Create(kScreenEffectPaletteEntries, PixelFormat::RGBA_8888));
}

Array<Colour> Entries(HwPalette& palette)
{
    Array<Colour> colours;
    palette.GetColours(colours);
    return colours;
}
} // namespace

// Black, grey and white at contrast 1 and brightness 1 give a ramp from 0 to 254 with the intensity as alpha.
TEST(ScreenEffectTest, NeutralSettingsGiveAGreyRamp)
{
    PalettePtr palette = MakePalette();
    ScreenEffectSettings settings;
    settings.mIntensity = 0.5f;
    FillScreenEffectPalette(settings, *palette);
    Array<Colour> entries = Entries(*palette);
    ASSERT_EQ(entries.GetCount(), 256);
    const int expected[][2] = {{0, 0}, {1, 0}, {64, 63}, {127, 126}, {128, 127}, {200, 199}, {255, 254}};
    for (const auto& e : expected)
    {
        SCOPED_TRACE(e[0]);
        const Colour& c = entries[e[0]];
        EXPECT_EQ(c.GetRed(), e[1]);
        EXPECT_EQ(c.GetGreen(), e[1]);
        EXPECT_EQ(c.GetBlue(), e[1]);
        EXPECT_EQ(c.GetAlpha(), 64);
    }
    for (int i = 1; i < 256; ++i)
    {
        EXPECT_GE(entries[i].GetRed(), entries[i - 1].GetRed()) << i;
    }
}

// Contrast stretches around 128, brightness shifts by 256 per unit; both clamp to a byte.
TEST(ScreenEffectTest, ContrastAndBrightnessMoveEveryChannel)
{
    struct Case
    {
        float mContrast;
        float mBrightness;
        int mEntry;
        int mExpected;
    };
    const Case cases[] = {
        {2.0f, 1.0f, 255, 255}, {2.0f, 1.0f, 0, 0},     {2.0f, 1.0f, 192, 254},
        {1.0f, 1.25f, 0, 64},   {1.0f, 0.5f, 255, 126}, {0.5f, 1.0f, 0, 64},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.mContrast << " " << c.mBrightness << " " << c.mEntry);
        PalettePtr palette = MakePalette();
        ScreenEffectSettings settings;
        settings.mContrast = c.mContrast;
        settings.mBrightness = c.mBrightness;
        FillScreenEffectPalette(settings, *palette);
        EXPECT_EQ(Entries(*palette)[c.mEntry].GetGreen(), c.mExpected);
    }
}

TEST(ScreenEffectTest, AGivenPaletteIsCopiedAsItIs)
{
    PalettePtr source = MakePalette();
    Array<Colour> colours;
    colours.Resize(256);
    for (int i = 0; i < 256; ++i)
    {
        colours[i] = Colour(uint8_t(i), uint8_t(255 - i), 9, uint8_t(i / 2));
    }
    source->SetColours(colours);
    PalettePtr palette = MakePalette();
    ScreenEffectSettings settings;
    settings.mPalette = source.get();
    FillScreenEffectPalette(settings, *palette);
    Array<Colour> entries = Entries(*palette);
    EXPECT_EQ(entries[37].GetRed(), 37);
    EXPECT_EQ(entries[37].GetGreen(), 218);
    EXPECT_EQ(entries[200].GetAlpha(), 100);
}

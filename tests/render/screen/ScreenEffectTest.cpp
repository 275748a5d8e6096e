#include "render/screen/ScreenEffect.h"

#include "base/containers/Array.h"
#include "base/image/PixelFormat.h"
#include "render/core/HwPalette.h"
#include "tests/render/screen/ScreenTestSupport.h"
#include "tests/support/GoldenPicture.h"

#include <algorithm>
#include <bit>
#include <cstring>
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

namespace
{
// The effect drawn over a frame of four vertical bands, black, dark grey, light grey and white, each 32 pixels wide.
class ScreenEffectDrawTest : public ScreenTest
{
protected:
    ~ScreenEffectDrawTest() override { ReleaseScreenEffect(); }

    static void FillBands()
    {
        const uint8_t greys[] = {0, 64, 192, 255};
        for (int band = 0; band < 4; ++band)
        {
            FillRect(32 * band, 0, 32 * band + 32, 64, greys[band], greys[band], greys[band], 0x80);
        }
    }

    // Blue for the dark end, grey in the middle, yellow for the bright end, blended fully.
    static ScreenEffectSettings Tinted()
    {
        ScreenEffectSettings settings;
        settings.mIntensity = 1.0f;
        settings.mDark = {0.0f, 0.0f, 1.0f, 1.0f};
        settings.mBright = {1.0f, 1.0f, 0.0f, 1.0f};
        return settings;
    }

    GsPicture DrawEffect(const ScreenEffectSettings& settings)
    {
        RenderTarget* frame = BeginDrawing();
        mDrawnPage = frame->GetPage();
        FillBands();
        DrawScreenEffect(*HwRenderer::Get(), settings);
        EndDrawing();
        return ReadFrame(*frame);
    }

    // The page of the frame buffer the last DrawEffect drew into.
    uint32_t mDrawnPage = 0;
};
} // namespace

// Each band's luminance picks its palette entry: black takes the dark colour, white the bright one, the greys lie on
// the ramp between them. The golden shows the four bands blue, blue-grey, olive and yellow.
TEST_F(ScreenEffectDrawTest, DarkAndBrightPartsTakeTheirGradientColours)
{
    GsPicture picture = DrawEffect(Tinted());
    const struct
    {
        int mRed;
        int mGreen;
        int mBlue;
    } expected[] = {{0, 0, 255}, {64, 64, 191}, {191, 191, 64}, {254, 254, 0}};
    for (int band = 0; band < 4; ++band)
    {
        SCOPED_TRACE(band);
        std::vector<int> p = Pixel(picture, 32 * band + 16, 32);
        EXPECT_NEAR(p[0], expected[band].mRed, 6);
        EXPECT_NEAR(p[1], expected[band].mGreen, 6);
        EXPECT_NEAR(p[2], expected[band].mBlue, 6);
    }
    ExpectGolden("render/screen_effect_bands", picture);
    ExpectCleanRun();
}

// With the neutral grey ramp the effect shows each colour's luminance: red, green and blue weigh about 0.3, 0.59
// and 0.11, and the result covers the whole frame, every column of every page.
TEST_F(ScreenEffectDrawTest, NeutralRampShowsTheLuminanceOfEveryPixel)
{
    RenderTarget* frame = BeginDrawing();
    const uint8_t colours[4][3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}};
    for (int band = 0; band < 4; ++band)
    {
        FillRect(32 * band, 0, 32 * band + 32, 64, colours[band][0], colours[band][1], colours[band][2], 0x80);
    }
    ScreenEffectSettings settings;
    settings.mIntensity = 1.0f;
    DrawScreenEffect(*HwRenderer::Get(), settings);
    EndDrawing();
    GsPicture picture = ReadFrame(*frame);
    const int luminance[] = {76, 150, 29, 254};
    for (int band = 0; band < 4; ++band)
    {
        SCOPED_TRACE(band);
        for (int y = 0; y < 64; ++y)
        {
            for (int x = 32 * band; x < 32 * band + 32; ++x)
            {
                std::vector<int> p = Pixel(picture, x, y);
                ASSERT_NEAR(p[0], luminance[band], 8) << x << ", " << y;
                ASSERT_EQ(p[0], p[1]) << x << ", " << y;
                ASSERT_EQ(p[1], p[2]) << x << ", " << y;
            }
        }
    }
    ExpectCleanRun();
}

// The base packet carries the page count and the float steps that move its FRAME and TEX0 words one page on; the
// palette-reading TEX0 values point at the palettes; a second draw at the same geometry reuses the packets.
TEST_F(ScreenEffectDrawTest, PacketsAreBuiltOnceAndPatchedPerDraw)
{
    DrawEffect(Tinted());
    const ScreenEffectResources& built = GetScreenEffectResources();
    ASSERT_NE(built.mBase, nullptr);
    const uint64_t* base = built.mBase;
    HwRenderer* renderer = HwRenderer::Get();
    const uint32_t pages = std::max(renderer->GetFrameBuffer(0)->GetPage(), renderer->GetFrameBuffer(1)->GetPage()) -
                           std::min(renderer->GetFrameBuffer(0)->GetPage(), renderer->GetFrameBuffer(1)->GetPage());
    EXPECT_EQ(uint32_t(base[0]), pages);
    EXPECT_EQ(base[6], 0x1000000000008006u);
    EXPECT_EQ(base[18], 135027u);
    EXPECT_EQ(base[20] & 0x7FFF, 192u);
    EXPECT_NE(base[20] & kGifTagEop, 0u);
    // Stepping the words as floats moves the page field by one and the block field by one page, for every page.
    uint32_t frame = uint32_t(base[8]);
    uint32_t tex0 = uint32_t(base[12]);
    for (uint32_t page = 0; page < pages; ++page)
    {
        const uint32_t nextFrame =
            std::bit_cast<uint32_t>(std::bit_cast<float>(frame) + std::bit_cast<float>(uint32_t(base[2])));
        const uint32_t nextTex0 =
            std::bit_cast<uint32_t>(std::bit_cast<float>(tex0) + std::bit_cast<float>(uint32_t(base[4])));
        EXPECT_EQ(nextFrame, frame + 1);
        EXPECT_EQ(nextTex0, tex0 + 32);
        frame = nextFrame;
        tex0 = nextTex0;
    }
    // The packets of each frame buffer are kept apart, the lower buffer's first.
    const int f =
        mDrawnPage == std::min(renderer->GetFrameBuffer(0)->GetPage(), renderer->GetFrameBuffer(1)->GetPage()) ? 0 : 1;
    auto paletteBlock = [](const HwPalette* palette) { return uint64_t((palette->GetHandle() >> 2) & 0x3FFF); };
    auto cbp = [](uint64_t tex0Value) { return tex0Value >> kGsTex0PaletteShift & 0x3FFF; };
    // The blend packet's fourth A+D value is its TEX0.
    EXPECT_EQ(cbp(built.mBlend[f][2 + 2 * 3]), paletteBlock(built.mPalette[f]));
    EXPECT_EQ(cbp(base[12]), paletteBlock(built.mIdentity));

    const uint64_t* luminance = built.mLuminance[f];
    ScreenEffectSettings dark = Tinted();
    dark.mDark = {1.0f, 0.0f, 0.0f, 1.0f};
    DrawEffect(dark);
    DrawEffect(dark);
    EXPECT_EQ(GetScreenEffectResources().mBase, base);
    EXPECT_EQ(GetScreenEffectResources().mLuminance[f], luminance);
    ExpectCleanRun();
}

// A display list without room for the effect draws nothing and builds nothing.
TEST_F(ScreenEffectDrawTest, ShortListSkipsTheEffect)
{
    RenderTarget* frame = BeginDrawing();
    FillBands();
    DisplayListBuilder& builder = HwRenderer::GetFrameBuilder();
    builder.EnsureCnt();
    const uint32_t spare = builder.GetBytesLeft() - kScreenEffectListReserve;
    uint8_t* room = builder.Reserve(spare);
    ASSERT_NE(room, nullptr);
    std::memset(room, 0, spare); // VIF NOPs
    DrawScreenEffect(*HwRenderer::Get(), Tinted());
    EXPECT_EQ(GetScreenEffectResources().mBase, nullptr);
    EndDrawing();
    EXPECT_EQ(Pixel(ReadFrame(*frame), 16, 32), (std::vector<int>{0, 0, 0, 0x80}));
    ExpectCleanRun();
}

// A frame shorter than the luminance pass's first section leaves the GS memory after the depth buffer alone.
TEST_F(ScreenEffectDrawTest, ShortFramesWriteNothingPastTheDepthBuffer)
{
    const RenderTarget& depth = *HwRenderer::Get()->GetFrameBuffer(2);
    const uint32_t after = (depth.GetPage() + depth.mOwnedPages) * 32;
    auto readAfter = [&]
    {
        std::vector<uint8_t> pixels(size_t(depth.mWidth) * size_t(depth.mHeight) * 4);
        EXPECT_TRUE(GraphicsPath::Get().GetGs().ReadImageAtBlock(after, depth.mBufferWidth, 0, 0, 0, depth.mWidth,
                                                                 depth.mHeight, pixels.data()));
        return pixels;
    };
    // Both frame buffers hold pictures, so that a pass reading past the frame has something to copy.
    RenderTarget* first = BeginDrawing(0xFF204080);
    EndDrawing();
    RenderTarget* second = BeginDrawing(0xFF806040);
    EndDrawing();
    ASSERT_NE(first, second);
    const std::vector<uint8_t> before = readAfter();
    DrawEffect(Tinted());
    EXPECT_TRUE(readAfter() == before) << "the effect wrote past the depth buffer";
    ExpectCleanRun();
}

// The effect's palettes and packets belong to the renderer that built them: shutting it down gives them back, so that a
// renderer started afterwards builds its own instead of drawing with the old one's.
TEST_F(ScreenEffectDrawTest, ARendererShutDownTakesTheEffectsResourcesWithIt)
{
    (void)DrawEffect(Tinted());
    ASSERT_NE(GetScreenEffectResources().mBase, nullptr);
    HwRenderer::Get()->Shutdown();
    EXPECT_EQ(GetScreenEffectResources().mBase, nullptr);
    EXPECT_EQ(GetScreenEffectResources().mPalette[0], nullptr);
}

// A 16-bit depth buffer has half a frame's pages: the effect is refused, said once, and the frame keeps its picture.
TEST_F(ScreenEffectDrawTest, ADepthBufferSmallerThanAFrameIsRefused)
{
    HwRenderer* renderer = HwRenderer::Get();
    renderer->Shutdown();
    MicroprogramCache::Reset();
    GraphicsPath::Get().Reset();
    HwRenderer::Create();
    DisplaySettings settings = SmallDisplay();
    settings.mDepthBits = 16;
    settings.mDisplayListSize = 256 * 1024;
    ASSERT_EQ(HwRenderer::Get()->Init(settings), 1);
    SettleFrames();
    for (int frame = 0; frame < 2; ++frame)
    {
        const GsPicture picture = DrawEffect(Tinted());
        EXPECT_EQ(Pixel(picture, 16, 32), (std::vector<int>{0, 0, 0, 0x80}));
    }
    EXPECT_EQ(GetScreenEffectResources().mBase, nullptr);
    ASSERT_EQ(SystemReportCapture::Reports().size(), 1u);
    EXPECT_TRUE(SystemReportCapture::Contains("screen effect needs a depth buffer"));
    SystemReportCapture::Clear();
}

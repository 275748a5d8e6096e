#include "render/screen/ScreenPasses.h"

#include "tests/render/screen/ScreenTestSupport.h"

#include <cstdlib>

namespace
{
class ScreenPassesTest : public ScreenTest
{
protected:
    // Shows a frame cleared to `previous`, then builds the next one cleared to `current` and blends the previous one
    // over it.
    GsPicture BlendAfter(uint32_t previous, uint32_t current, float weight)
    {
        BeginDrawing(previous);
        EndDrawing();
        RenderTarget* target = BeginDrawing(current);
        BlendFrameBuffers(*HwRenderer::Get(), weight);
        EndDrawing();
        return ReadFrame(*target);
    }
};
} // namespace

// Weight 0.5 blends by FIX 63 (half of the colour alpha 127): (previous - current) x 63 / 128 + current.
TEST_F(ScreenPassesTest, FrameBlendMixesThePreviousFrameByHalfItsWeight)
{
    struct Case
    {
        float mWeight;
        int mFix;
    };
    const Case cases[] = {{0.5f, 63}, {1.0f, 127}, {0.25f, 31}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mWeight);
        GsPicture picture = BlendAfter(0xFFC8C8C8, 0xFF282828, c.mWeight);
        const int expected = 0x28 + ((0xC8 - 0x28) * c.mFix >> 7);
        for (int y : {0, 31, 63})
        {
            for (int x : {0, 77, 127})
            {
                std::vector<int> p = ScreenTest::Pixel(picture, x, y);
                EXPECT_NEAR(p[0], expected, 1) << x << ", " << y;
                EXPECT_NEAR(p[2], expected, 1) << x << ", " << y;
            }
        }
    }
    ExpectCleanRun();
}

TEST_F(ScreenPassesTest, FrameBlendOfWeightZeroLeavesTheFrame)
{
    GsPicture picture = BlendAfter(0xFFC8C8C8, 0xFF282828, 0.0f);
    EXPECT_EQ(Pixel(picture, 64, 32)[1], 0x28);
    ExpectCleanRun();
}

// The overlays copy a uniform source at about their intensity: the two-tap form with colours 128 and 129 at 1.0 (255
// and 255 at 2.0), the box filter with 64 and 66 at 1.0; each tap halves its colour byte for the GS.
TEST_F(ScreenPassesTest, OverlaysScaleAUniformSourceByTheirIntensity)
{
    struct Case
    {
        bool mTwoTap;
        float mIntensity;
        int mExpected;
    };
    const int source = 100;
    const Case cases[] = {
        {true, 1.0f, source},  {true, 2.0f, 2 * source}, {true, 0.5f, source / 2},
        {false, 1.0f, source}, {false, 1.5f, 149},       {false, 0.0f, 0},
    };
    RenderTargetDescription description{64, 32, 5, {}};
    RenderTarget* scratch = HwRenderer::Get()->CreateRenderTarget(description);
    ASSERT_NE(scratch, nullptr);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << (c.mTwoTap ? "two-tap " : "box ") << c.mIntensity);
        RenderTarget* frame = BeginDrawing(0xFF000000);
        FillRect(0, 0, 128, 64, uint8_t(source), uint8_t(source), uint8_t(source), 255);
        HwRenderer& renderer = *HwRenderer::Get();
        OverlaySource texture;
        texture.mTarget = frame;
        const IntRect rect{8, 8, 40, 24};
        if (c.mTwoTap)
        {
            DrawOverlay2Tap(renderer, scratch, 4, 4, texture, rect, c.mIntensity);
        }
        else
        {
            DrawOverlay(renderer, scratch, 4, 4, texture, rect, c.mIntensity);
        }
        EndDrawing();
        GsPicture picture = ReadFrame(*scratch);
        EXPECT_NEAR(Pixel(picture, 20, 12)[0], c.mExpected, 2);
        EXPECT_NEAR(Pixel(picture, 4, 4)[1], c.mExpected, 2);
        EXPECT_NEAR(Pixel(picture, 35, 19)[2], c.mExpected, 2);
    }
    HwRenderer::DestroyRenderTarget(scratch, 1);
    ExpectCleanRun();
}

/*
 * Checks how menu coordinates are mapped to the screen for each video mode and aspect. Updating
 * the scales sets two globals, which the transform and rectangle functions then work from, so a
 * test must update them before it maps anything.
 */
#include "ui/screen/MenuScreen.h"

#include <gtest/gtest.h>

namespace
{

// The scales outlive a test, so this puts back mode 0 and aspect 0, where both are 1, even when an
// assertion returns early.
struct ScaleGuard
{
    ~ScaleGuard() { UpdateMenuScreenScale(0, 0); }
};

TEST(MenuScreenTest, TheScalesFollowTheVideoModeAndAspect)
{
    ScaleGuard guard;
    struct Case
    {
        int mVideoMode;
        int mAspect;
        float mScreen;
        float mText;
    };
    // Mode 1 stretches by 8/7, as 448 lines become 512. Aspect 1 multiplies the text scale alone
    // by a further 4/3.
    const Case cases[] = {
        {0, 0, 1.0f, 1.0f},
        {1, 0, 1.1428572f, 1.1428572f},
        {0, 1, 1.0f, 1.3333334f},
        {1, 1, 1.1428572f, 1.1428572f * 1.3333334f},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.mVideoMode * 10 + test.mAspect);
        UpdateMenuScreenScale(test.mVideoMode, test.mAspect);
        EXPECT_FLOAT_EQ(MenuScreenScale, test.mScreen);
        EXPECT_FLOAT_EQ(MenuTextScale, test.mText);
    }
}

// The adjust mode's line keeps its place whatever the aspect; the others move with the wide scale.
TEST(MenuScreenTest, TheAdjustModesLineKeepsItsPlace)
{
    ScaleGuard guard;
    UpdateMenuScreenScale(1, 1);
    struct Case
    {
        int mAdjust;
        int mAspect;
        float mY;
        float mScreenY;
    };
    const Case cases[] = {
        {kAdjustBottom, 1, 448.0f, 512.0f},
        {kAdjustBottom, 1, 0.0f, 512.0f - 448.0f * 1.1428572f * 1.3333334f},
        {kAdjustCentre, 1, 244.0f, 244.0f * 1.1428572f},
        {kAdjustTop, 1, 0.0f, 0.0f},
        {kAdjustTop, 1, 100.0f, 100.0f * 1.1428572f * 1.3333334f},
        {7, 1, 0.0f, 0.0f},
        {kAdjustBottom, 0, 224.0f, 256.0f},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.mAdjust);
        const MenuScreenTransform transform = GetMenuScreenTransform(test.mAdjust, test.mAspect);
        EXPECT_NEAR(test.mY * transform.mScale + transform.mOffset, test.mScreenY, 1e-3f);
    }
    EXPECT_NEAR(512.0f - 448.0f * 1.1428572f * 1.3333334f, -170.67f, 0.01f);
}

TEST(MenuScreenTest, ScreenRectanglesRoundTheirMappedLines)
{
    ScaleGuard guard;
    // A half rounds up.
    EXPECT_EQ(RoundToScreen(10.5f), 11);
    EXPECT_EQ(RoundToScreen(10.49f), 10);
    UpdateMenuScreenScale(1, 0);
    // 7 * 8/7 = 8 and 10 * 8/7 = 11.43: x stays, y is rounded.
    const IntRect rect = ToScreenRect(IntRect{3, 7, 5, 10}, kAdjustTop);
    EXPECT_EQ(rect.mX0, 3);
    EXPECT_EQ(rect.mY0, 8);
    EXPECT_EQ(rect.mX1, 5);
    EXPECT_EQ(rect.mY1, 11);
    // The float form maps without rounding, and only vertically: 14 * 8/7 is 16 while the left
    // edge stays 1.
    const MenuRectF mapped = ToScreenRectF(MenuRectF{1.0f, 7.0f, 2.0f, 14.0f}, kAdjustTop);
    EXPECT_FLOAT_EQ(mapped.mLeft, 1.0f);
    EXPECT_FLOAT_EQ(mapped.mTop, 8.0f);
    EXPECT_FLOAT_EQ(mapped.mBottom, 16.0f);
}

} // namespace

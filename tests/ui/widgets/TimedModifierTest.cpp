#include "ui/widgets/TimedModifier.h"

#include "tests/ui/widgets/MenuWidgetTestSupport.h"

#include <gtest/gtest.h>

namespace
{

TEST(TimedModifierTest, TheSmoothFractionEasesTheTime)
{
    struct Case
    {
        int32_t mElapsed;
        float mFraction;
        float mSmooth;
    };
    // Over one second: a quarter of the time is 0.15625 of the way, the middle the middle.
    const Case cases[] = {
        {0, 0.0f, 0.0f}, {250, 0.25f, 0.15625f}, {500, 0.5f, 0.5f}, {1000, 1.0f, 1.0f}, {1500, 1.0f, 1.0f}};
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.mElapsed);
        TestMenuContext context;
        context.Advance(5000);
        TestWidget widget;
        WidgetVisibilityModifier modifier(&widget, 1.0f, 1.0f);
        context.Advance(test.mElapsed);
        EXPECT_FLOAT_EQ(modifier.GetFraction(), test.mFraction);
        EXPECT_FLOAT_EQ(modifier.GetSmoothFraction(), test.mSmooth);
        EXPECT_EQ(modifier.IsFinished(), test.mElapsed >= 1000);
        modifier.Apply();
        EXPECT_FLOAT_EQ(widget.mVisibility, test.mSmooth);
    }
}

// A modifier of no duration is finished at once and applies its end; applied in its first millisecond a timed one
// writes its start.
TEST(TimedModifierTest, NoDurationAppliesTheEndAndTheFirstMillisecondTheStart)
{
    TestMenuContext context;
    TestWidget widget;
    widget.mDisplayRect = MenuRectF{1.0f, 2.0f, 3.0f, 4.0f};
    WidgetRectModifier at(&widget, MenuRectF{10.0f, 20.0f, 30.0f, 40.0f}, 0.0f);
    EXPECT_TRUE(at.IsFinished());
    at.Apply();
    EXPECT_EQ(widget.mDisplayRect.mLeft, 10.0f);
    EXPECT_EQ(widget.mDisplayRect.mBottom, 40.0f);
    WidgetRectModifier back(&widget, MenuRectF{0.0f, 0.0f, 0.0f, 0.0f}, 0.5f);
    back.Apply();
    EXPECT_FALSE(back.IsFinished());
    EXPECT_EQ(widget.mDisplayRect.mLeft, 10.0f);
    EXPECT_EQ(widget.mDisplayRect.mTop, 20.0f);
}

TEST(TimedModifierTest, ColoursStepInWholeTwoHundredFiftySixths)
{
    struct Case
    {
        uint32_t mStart;
        uint32_t mEnd;
        int32_t mElapsed;
        uint32_t mColour;
    };
    const Case cases[] = {
        // A rising channel stops one short of its end; a falling one reaches it.
        {0x00000000u, 0xFFFFFFFFu, 1000, 0xFEFEFEFEu},
        {0xFFFFFFFFu, 0x00000000u, 1000, 0x00000000u},
        {0x00000000u, 0xFFFFFFFFu, 0, 0x00000000u},
        // Half way: k = 127, 255 * 127 >> 8 = 126; falling, -255 * 127 >> 8 = -127.
        {0x00FF0080u, 0xFF00FF80u, 500, 0x7E807E80u},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.mColour);
        TestMenuContext context;
        TestWidget widget;
        widget.mColour = Colour(test.mStart);
        WidgetColourModifier modifier(&widget, Colour(test.mEnd), 1.0f);
        context.Advance(test.mElapsed);
        modifier.Apply();
        EXPECT_EQ(widget.mColour.GetValue(), test.mColour);
    }
}

// Hours into the program the menu clock still tells milliseconds apart.
TEST(TimedModifierTest, ModifiersKeepTheirMillisecondsLateInTheProgram)
{
    TestMenuContext context;
    context.Advance(10 * 3600 * 1000);
    TestWidget widget;
    WidgetVisibilityModifier modifier(&widget, 1.0f, 0.01f);
    context.Advance(5);
    EXPECT_FLOAT_EQ(modifier.GetFraction(), 0.5f);
}

} // namespace

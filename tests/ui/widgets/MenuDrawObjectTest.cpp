/*
 * Checks the behaviour that menu widgets share: fading, moving, indenting, scrolling and
 * colouring. Most tests run on Frame, which advances the menu clock and then updates the widget,
 * and compare its public state with values worked out by hand. Two kinds of change appear: timed
 * modifiers, which follow the clock and are gone when done, and values that approach a target at a
 * rate in each update. The layout rectangle and the drawn one are separate, and several tests
 * depend on telling them apart.
 */
#include "ui/widgets/MenuDrawObject.h"

#include "tests/support/SystemReportCapture.h"
#include "tests/ui/widgets/MenuWidgetTestSupport.h"

#include <gtest/gtest.h>

namespace
{

class MenuDrawObjectTest : public ::testing::Test
{
protected:
    MenuDrawObjectTest()
    {
        MenuWidgetStyle style;
        style.mSelectIndent = 10;
        style.mColour = Colour(0xFFFFFFFFu);
        mWidget.SetupWidget(100, 50, 200, 40, style);
    }

    // One menu frame of the given time.
    void Frame(int32_t milliseconds)
    {
        // The clock goes first because timed modifiers measure their progress against it; the
        // other way round the update would show the progress of the frame before.
        mContext.Advance(milliseconds);
        mWidget.Update(milliseconds);
    }

    // Declared before the widget, so the context is installed when the widget is built and stays
    // until it is destroyed.
    TestMenuContext mContext;
    TestWidget mWidget;
};

TEST_F(MenuDrawObjectTest, AppearingAtOnceIsDoneInTheNextUpdate)
{
    EXPECT_EQ(mWidget.mVisibility, 0.0f);
    mWidget.Appear(0.0f);
    // Even with no duration the change waits for an update; a frame of 0 ms is enough to apply it.
    EXPECT_FALSE(mWidget.HasAppeared());
    Frame(0);
    EXPECT_EQ(mWidget.mVisibility, 1.0f);
    EXPECT_TRUE(mWidget.HasAppeared());
    EXPECT_TRUE(mWidget.mModifiers.IsEmpty());
    mWidget.Disappear(0.2f);
    Frame(100);
    EXPECT_FALSE(mWidget.HasDisappeared());
    // Half of the 0.2 seconds has passed, and the eased fraction at the middle is exactly the
    // middle.
    EXPECT_NEAR(mWidget.mVisibility, 0.5f, 1e-5f);
    Frame(100);
    EXPECT_TRUE(mWidget.HasDisappeared());
    EXPECT_EQ(mWidget.mVisibility, 0.0f);
}

// A widget with a hidden rectangle sits there until it appears, and slides to its layout rectangle as it does.
TEST_F(MenuDrawObjectTest, AHiddenRectangleIsWhereTheWidgetWaits)
{
    mWidget.SetHiddenRect(-300.0f, 50.0f, 200.0f, 40.0f);
    Frame(16);
    EXPECT_EQ(mWidget.mDisplayRect.mLeft, -300.0f);
    mWidget.Appear(0.4f);
    Frame(200);
    // The way from -300 to 100 is 400 units, so halfway is -300 + 200 = -100.
    EXPECT_NEAR(mWidget.mDisplayRect.mLeft, -100.0f, 1e-3f);
    Frame(200);
    EXPECT_EQ(mWidget.mDisplayRect.mLeft, 100.0f);
    EXPECT_EQ(mWidget.mDisplayRect.mRight, 300.0f);
    EXPECT_TRUE(mWidget.HasAppeared());
}

TEST_F(MenuDrawObjectTest, AMoveAtOnceMovesTheLayoutAndATimedOneTheDrawnPlace)
{
    mWidget.MoveTo(20.0f, 30.0f, 0.0f);
    Frame(16);
    EXPECT_EQ(mWidget.GetLeft(), 20.0f);
    EXPECT_EQ(mWidget.GetWidth(), 200.0f);
    // The drawn rectangle still has its old left edge, though the layout has moved to 20.
    EXPECT_EQ(mWidget.mDisplayRect.mLeft, 100.0f);
    EXPECT_EQ(mContext.mShown.GetCount(), 1);

    // The distance counts from the layout's left edge: 20 + 10 = 30. Counted from the drawn place
    // it would end at 110.
    mWidget.MoveRelative(10.0f, 0.0f, 1.0f);
    Frame(1000);
    EXPECT_EQ(mWidget.GetLeft(), 20.0f);
    EXPECT_EQ(mWidget.mDisplayRect.mLeft, 30.0f);
    // The layout's top of 30 plus the height of 40.
    EXPECT_EQ(mWidget.mDisplayRect.mBottom, 70.0f);
    // Shown once however often it moves.
    EXPECT_EQ(mContext.mShown.GetCount(), 1);
    mWidget.Hide();
    EXPECT_TRUE(mContext.mShown.IsEmpty());
}

TEST_F(MenuDrawObjectTest, RemovingModifiersLeavesTheWidgetWhereItWas)
{
    mWidget.SetHiddenRect(0.0f, 50.0f, 200.0f, 40.0f);
    mWidget.Appear(1.0f);
    Frame(500);
    const float visibility = mWidget.mVisibility;
    const float left = mWidget.mDisplayRect.mLeft;
    EXPECT_GT(visibility, 0.0f);
    EXPECT_LT(visibility, 1.0f);
    mWidget.RemoveModifiers();
    // True although the visibility is still between 0 and 1: it does not promise a fully visible
    // widget.
    EXPECT_TRUE(mWidget.HasAppeared());
    Frame(500);
    EXPECT_EQ(mWidget.mVisibility, visibility);
    EXPECT_EQ(mWidget.mDisplayRect.mLeft, left);
}

// The indent follows the selection at a rate of 10 a second and snaps within a hundredth; deselecting reverses it
// from wherever it is.
TEST_F(MenuDrawObjectTest, TheIndentFollowsTheSelectionSmoothly)
{
    mWidget.mSelected = true;
    Frame(50);
    // A step covers rate * time of the distance left: 10 * 0.05 = 0.5, so 0 goes to 5 of 10, and
    // after deselecting 5 goes to 2.5.
    EXPECT_FLOAT_EQ(mWidget.mIndent, 5.0f);
    mWidget.mSelected = false;
    Frame(50);
    EXPECT_FLOAT_EQ(mWidget.mIndent, 2.5f);
    for (int frame = 0; frame < 10; ++frame)
    {
        Frame(50);
    }
    // Ten halvings of 2.5 alone would leave about 0.0024; the exact 0 comes from the snap.
    EXPECT_EQ(mWidget.mIndent, 0.0f);
    // The normal background's weight reached 1 on the way; a whole second's step is at most the whole way.
    EXPECT_EQ(mWidget.mBackgroundWeight[MenuDrawObject::kBackgroundNormal], 1.0f);
    float value = 0.0f;
    MenuDrawObject::ApproachValue(value, 1.0f, 1.0f, 5.0f);
    EXPECT_EQ(value, 1.0f);
}

TEST_F(MenuDrawObjectTest, VisibilityFollowsAWatchedWidgetsSelection)
{
    TestWidget watched;
    watched.mVisibility = 1.0f;
    // The 2 is a rate per second, not a duration: 250 ms add 0.5, in equal steps and without
    // easing.
    mWidget.ShowIfSelected(&watched, 2.0f);
    Frame(250);
    EXPECT_EQ(mWidget.mVisibility, 0.0f);
    watched.mSelected = true;
    Frame(250);
    EXPECT_FLOAT_EQ(mWidget.mVisibility, 0.5f);
    Frame(250);
    EXPECT_FLOAT_EQ(mWidget.mVisibility, 1.0f);
    Frame(250);
    EXPECT_FLOAT_EQ(mWidget.mVisibility, 1.0f);
    mWidget.ShowIfNotSelected(&watched, 2.0f);
    Frame(400);
    // The watched widget is still selected, so the opposite rule now fades this one out: 1 - 2 *
    // 0.4 = 0.2.
    EXPECT_NEAR(mWidget.mVisibility, 0.2f, 1e-5f);
}

// Held down, the content scrolls to its end and settles there once the overshoot has decayed; held up, back to 0.
TEST_F(MenuDrawObjectTest, ScrollingStopsAtBothEnds)
{
    struct Content : TestWidget
    {
        // Content of 100 in a widget 40 high leaves 60 to scroll, which is the end expected below.
        float GetContentHeight() const override { return 100.0f; }
    } widget;
    widget.SetupWidget(0, 0, 100, 40, MenuWidgetStyle());
    widget.SetScrollable(1);
    // Key 3 scrolls towards the end and key 2 back to the start. The clock is not advanced in this
    // test; the time passed to Update is enough.
    mContext.Press(3, 255);
    for (int frame = 0; frame < 300; ++frame)
    {
        widget.Update(16);
    }
    EXPECT_NEAR(widget.mScrollOffset, 60.0f, 0.01f);
    mContext.Press(3, 0);
    mContext.Press(2, 255);
    for (int frame = 0; frame < 300; ++frame)
    {
        widget.Update(16);
    }
    EXPECT_NEAR(widget.mScrollOffset, 0.0f, 0.01f);
    // Inactive, or in the mode of the other pair, it does not scroll.
    mContext.Press(2, 0);
    // Key 3 stays held through both updates below, so an offset that remains at 0 shows that the
    // key was ignored.
    mContext.Press(3, 255);
    widget.SetActive(false);
    widget.Update(16);
    widget.SetActive(true);
    widget.SetScrollable(2);
    widget.Update(16);
    EXPECT_NEAR(widget.mScrollOffset, 0.0f, 0.01f);
}

TEST_F(MenuDrawObjectTest, TheDrawColourIsTheColourAtItsVisibilityTintedWhileInactive)
{
    struct Case
    {
        float mVisibility;
        float mActiveBlend;
        uint32_t mInactive;
        uint32_t mColour;
    };
    // Channels are multiplied and shifted down by 8, so full white loses one in a pass: 255 * 255
    // >> 8 = 254 (FE). An inactive colour other than white costs a second pass even when fully
    // active: 254 * 255 >> 8 = 253 (FD). Visibility changes the alpha alone, as the last row
    // shows.
    const Case cases[] = {
        {1.0f, 1.0f, 0xFFFFFFFFu, 0xFEFEFEFEu}, {0.5f, 1.0f, 0xFFFFFFFFu, 0x7EFEFEFEu},
        {1.0f, 1.0f, 0x80000000u, 0xFDFDFDFDu}, {1.0f, 0.0f, 0x80000000u, 0x7F000000u},
        {0.0f, 1.0f, 0xFFFFFFFFu, 0x00FEFEFEu},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.mColour);
        mWidget.mVisibility = test.mVisibility;
        mWidget.mActiveBlend = test.mActiveBlend;
        mWidget.mInactiveColour = Colour(test.mInactive);
        EXPECT_EQ(mWidget.GetDrawColour().GetValue(), test.mColour);
    }
}

TEST_F(MenuDrawObjectTest, ColourTextsAreCheckedBeforeTheyAreUsed)
{
    struct Case
    {
        const char* mText;
        uint32_t mColour;
        bool mRefused;
    };
    // The text gives red, green, blue and then an optional alpha, while the value holds alpha on
    // top: FF000080 becomes 80FF0000. Six digits get the full alpha FF.
    const Case cases[] = {
        {"FF000080", 0x80FF0000u, false},  {"00ff00", 0xFF00FF00u, false}, {"F00", 0x11223344u, true},
        {"", 0x11223344u, true},           {"GG0000", 0x11223344u, true},  {"0000000", 0x11223344u, true},
        {"FF00FF00FF", 0x11223344u, true},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.mText);
        SystemReportCapture capture;
        // Set anew for each case to a colour that no accepted text gives, so a refused text must
        // leave exactly this value.
        mWidget.mColour = Colour(0x11223344u);
        mWidget.SetColor(String(test.mText));
        EXPECT_EQ(mWidget.mColour.GetValue(), test.mColour);
        EXPECT_EQ(SystemReportCapture::Contains("is refused: it is not six or eight hexadecimal digits"),
                  test.mRefused);
    }
    // A fade towards a refused colour is not started.
    mWidget.FadeColor(String("12"), 1.0f);
    EXPECT_TRUE(mWidget.mModifiers.IsEmpty());
    mWidget.FadeColor(String("000000"), 1.0f);
    EXPECT_EQ(mWidget.mModifiers.GetCount(), 1);
}

} // namespace

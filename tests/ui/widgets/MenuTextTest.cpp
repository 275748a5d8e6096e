/*
 * Checks where a text widget places its text, which typeface style it picks and how it colours the
 * text. The fixture gives each state style a font of its own line height, so a measured height
 * tells which style was used. Glyph widths are fixed by the measuring font, which lets the
 * expected rectangles be worked out by hand. No test here runs an update: state is written
 * straight into the widget and read back.
 */
#include "ui/widgets/MenuText.h"

#include "core/object/ObjectReferenceTracker.h"
#include "render/text/Font.h"
#include "render/text/StyledTextParser.h"
#include "render/text/Typeface.h"
#include "tests/ui/widgets/MenuWidgetTestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

// A text widget at (100, 50) of 200 x 40 with a typeface of the three state styles, whose lines are 16 ("normal"), 20
// ("selected") and 24 ("disabled") high, and the menus' parser.
class MenuTextTest : public ::testing::Test
{
protected:
    MenuTextTest()
    {
        ObjectReferenceTracker::Reset();
        mTypeface = Counted<Typeface>(new Typeface());
        const char* const names[] = {"normal", "selected", "disabled"};
        for (int i = 0; i < 3; ++i)
        {
            mFonts[i] = Counted<Font>(new Font());
            MeasuringFont(*mFonts[i], 16 + 4 * i);
            TypefaceStyle* style = new TypefaceStyle();
            style->SetName(String(names[i]));
            style->SetFont(mFonts[i].Get());
            mTypeface->AddStyle(style);
        }
        mContext.mContext.mParser = &mParser;
        MenuWidgetStyle style;
        style.mTypeface = mTypeface;
        mWidget.SetupWidget(100, 50, 200, 40, style);
    }
    ~MenuTextTest() override { ObjectReferenceTracker::Destroy(); }

    // Outlives the widget, being declared before it.
    TestMenuContext mContext;
    StyledTextParser mParser;
    Counted<Font> mFonts[3];
    Counted<Typeface> mTypeface;
    MenuText mWidget;
};

TEST_F(MenuTextTest, TheTextIsAlignedInItsArea)
{
    struct Case
    {
        const char* mText;
        int mHorizontal;
        int mVertical;
        // Left, top, right and bottom, in the order SetMargins takes them.
        float mMargins[4];
        MenuRectF mRect;
    };
    // "abc" is 10 + 8 + 6 = 24 wide and 16 high. Centred, its left is 100 + (200 - 24) / 2 = 188
    // and its top 50 + (40 - 16) / 2 = 62. At the right and bottom the margins count inwards: 300
    // - 3 - 24 = 273 and 90 - 2 - 16 = 72.
    const Case cases[] = {
        {"abc", -1, -1, {0, 0, 0, 0}, {100, 50, 124, 66}},
        {"abc", 0, 0, {0, 0, 0, 0}, {188, 62, 212, 78}},
        {"abc", 1, 1, {0, 0, 0, 0}, {276, 74, 300, 90}},
        {"abc", -1, -1, {5, 4, 3, 2}, {105, 54, 129, 70}},
        {"abc", 1, 1, {5, 4, 3, 2}, {273, 72, 297, 88}},
        // An empty text is a rectangle of no size at the aligned place.
        {"", 0, 0, {0, 0, 0, 0}, {200, 70, 200, 70}},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(std::to_string(test.mHorizontal) + "," + std::to_string(test.mVertical));
        mWidget.SetText(String(test.mText));
        mWidget.mHorizontalAlign = test.mHorizontal;
        mWidget.mVerticalAlign = test.mVertical;
        mWidget.SetMargins(test.mMargins[0], test.mMargins[1], test.mMargins[2], test.mMargins[3]);
        EXPECT_FLOAT_EQ(mWidget.GetTextLeft(), test.mRect.mLeft);
        EXPECT_FLOAT_EQ(mWidget.GetTextTop(), test.mRect.mTop);
        EXPECT_FLOAT_EQ(mWidget.GetTextRight(), test.mRect.mRight);
        EXPECT_FLOAT_EQ(mWidget.GetTextBottom(), test.mRect.mBottom);
    }
    // The last case left the text empty, which has no height at all rather than that of one line.
    EXPECT_EQ(mWidget.GetContentHeight(), 0.0f);
}

// The typeface style follows the state, disabled before selected; the widget colour and the visibility act on text
// twice, so white text fully visible and active comes out at 253.
TEST_F(MenuTextTest, TheStyleFollowsTheStateAndTheColourActsTwice)
{
    struct Case
    {
        bool mEnabled;
        bool mSelected;
        float mHeight;
    };
    for (const Case& test : {Case{true, false, 16.0f}, Case{true, true, 20.0f}, Case{false, true, 24.0f}})
    {
        SCOPED_TRACE(test.mHeight);
        mWidget.mEnabled = test.mEnabled;
        mWidget.mSelected = test.mSelected;
        // Set after the state, so that the text is measured in the style under test.
        mWidget.SetText(String("ab"));
        EXPECT_EQ(mWidget.GetContentHeight(), test.mHeight);
    }
    mWidget.mEnabled = true;
    mWidget.mVisibility = 1.0f;
    mWidget.mActiveBlend = 1.0f;
    StyledText text;
    const Colour colour = mWidget.ApplyTextState(text, mWidget.GetDrawColour(), String());
    // 255 * 255 >> 8 = 254 in the draw colour, then 254 * 255 >> 8 = 253 (FD) for the text.
    EXPECT_EQ(colour.GetValue(), 0xFDFDFDFDu);
    mWidget.mVisibility = 0.5f;
    // Half visibility counts twice, leaving about a quarter: the draw colour's alpha is 126, and
    // 126 * 127 >> 8 = 62.
    EXPECT_EQ(mWidget.ApplyTextState(text, mWidget.GetDrawColour(), String()).GetAlpha(), 62);
}

TEST_F(MenuTextTest, ActivatingStopsTheScrolling)
{
    mWidget.mScrollVelocity = 3.0f;
    mWidget.SetActive(false);
    // No update has run, so the speed was cleared by SetActive itself and did not decay.
    EXPECT_EQ(mWidget.mScrollVelocity, 0.0f);
    EXPECT_FALSE(mWidget.IsActive());
}

} // namespace

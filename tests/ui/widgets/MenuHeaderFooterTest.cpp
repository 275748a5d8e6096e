#include "ui/widgets/MenuHeaderFooter.h"

#include "core/object/ObjectReferenceTracker.h"
#include "render/text/Font.h"
#include "render/text/StyledTextParser.h"
#include "render/text/Typeface.h"
#include "tests/ui/widgets/MenuWidgetTestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

// A frame whose typeface has the three text styles in the measuring font ('a' 10 units wide, lines 20 high).
class MenuHeaderFooterTest : public ::testing::Test
{
protected:
    MenuHeaderFooterTest()
    {
        ObjectReferenceTracker::Reset();
        mFont = Counted<Font>(new Font());
        MeasuringFont(*mFont, 20);
        mTypeface = Counted<Typeface>(new Typeface());
        for (const char* name : {"title", "subtitle", "controls"})
        {
            TypefaceStyle* style = new TypefaceStyle();
            style->SetName(String(name));
            style->SetFont(mFont.Get());
            mTypeface->AddStyle(style);
        }
        mContext.mContext.mParser = &mParser;
        mFrame.SetupFrame(nullptr, mTypeface.Get(), MenuWidgetStyle());
    }
    ~MenuHeaderFooterTest() override { ObjectReferenceTracker::Destroy(); }

    void Run(float seconds)
    {
        for (int step = 0; step < int(seconds * 100.0f + 0.5f); ++step)
        {
            mContext.Advance(10);
            mFrame.Update(10);
        }
    }
    float Channel(int channel) const { return mFrame.mFades.GetValue(channel); }

    TestMenuContext mContext;
    StyledTextParser mParser;
    Counted<Font> mFont;
    Counted<Typeface> mTypeface;
    MenuHeaderFooter mFrame;
};

// 20 letters 'a' are 200 units wide.
const char* const kTwoHundred = "aaaaaaaaaaaaaaaaaaaa";

TEST_F(MenuHeaderFooterTest, TitlesSpanTheirWidthCentredOrFromTheLeftEdge)
{
    struct Case
    {
        bool mCentred;
        float mLeftAlign;
        float mX0;
        float mX1;
    };
    const Case cases[] = {
        {true, 160.0f, 156.0f, 356.0f}, {false, 160.0f, 160.0f, 360.0f}, {false, 40.0f, 40.0f, 240.0f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.mCentred << " " << c.mLeftAlign);
        mFrame.SetTitleLeftAlign(c.mLeftAlign);
        if (c.mCentred)
        {
            mFrame.SetTitleCentered(String(kTwoHundred), String("sub"));
        }
        else
        {
            mFrame.SetTitle(String(kTwoHundred), String("sub"));
        }
        // Hidden, the bar's middle takes its place at once.
        EXPECT_FLOAT_EQ(Channel(MenuHeaderFooter::kHeaderX0), c.mX0);
        EXPECT_FLOAT_EQ(Channel(MenuHeaderFooter::kHeaderX1), c.mX1);
        EXPECT_FLOAT_EQ(Channel(MenuHeaderFooter::kTitleX), c.mX0);
    }
}

// The controls text ends at x 460 whatever its width: hidden it jumps there, shown it slides in 0.15 s.
TEST_F(MenuHeaderFooterTest, TheControlsTextEndsAt460AndSlidesWhileShown)
{
    mFrame.SetControlsText(String("aaaaaaaaaa"));
    EXPECT_FLOAT_EQ(Channel(MenuHeaderFooter::kFooterX1), 460.0f - 100.0f - 30.0f);
    mFrame.Appear(0.2f);
    Run(0.3f);
    ASSERT_TRUE(mFrame.IsShown());
    mFrame.SetControlsText(String(kTwoHundred));
    const float start = 460.0f - 100.0f - 30.0f;
    const float end = 460.0f - 200.0f - 30.0f;
    EXPECT_FLOAT_EQ(Channel(MenuHeaderFooter::kFooterX1), start);
    Run(0.07f);
    const float halfway = Channel(MenuHeaderFooter::kFooterX1);
    EXPECT_LT(halfway, start);
    EXPECT_GT(halfway, end);
    Run(0.08f);
    EXPECT_FLOAT_EQ(Channel(MenuHeaderFooter::kFooterX1), end);
    EXPECT_FLOAT_EQ(Channel(MenuHeaderFooter::kFooterX1) + 30.0f + mFrame.mControls.GetLayout().mWidth, 460.0f);
}

// The bars reach the indents at half the time and the edges the gradients at the whole; leaving, the bands go back
// off the screen.
TEST_F(MenuHeaderFooterTest, BarsReachTheIndentsAtHalfTimeAndEdgesTheGradients)
{
    mFrame.SetIndentHeights(60, 400);
    mFrame.SetGradientHeights(70, 390);
    mFrame.Appear(1.0f);
    EXPECT_FALSE(mFrame.HasAppeared());
    Run(0.5f);
    EXPECT_FLOAT_EQ(Channel(MenuHeaderFooter::kHeaderBarY), 60.0f);
    EXPECT_FLOAT_EQ(Channel(MenuHeaderFooter::kHeaderEdgeY), 60.0f);
    EXPECT_FLOAT_EQ(Channel(MenuHeaderFooter::kFooterBarY), 400.0f);
    EXPECT_FLOAT_EQ(Channel(MenuHeaderFooter::kFooterEdgeY), 400.0f);
    // A frame more: the clock's hundred steps add up to a hair under the second.
    Run(0.51f);
    EXPECT_FLOAT_EQ(Channel(MenuHeaderFooter::kHeaderBarY), 60.0f);
    EXPECT_FLOAT_EQ(Channel(MenuHeaderFooter::kHeaderEdgeY), 70.0f);
    EXPECT_FLOAT_EQ(Channel(MenuHeaderFooter::kFooterEdgeY), 390.0f);
    EXPECT_FLOAT_EQ(Channel(MenuHeaderFooter::kAlpha), 1.0f);
    EXPECT_TRUE(mFrame.HasAppeared());
    mFrame.Disappear(0.4f);
    EXPECT_FALSE(mFrame.HasDisappeared());
    Run(0.41f);
    EXPECT_FLOAT_EQ(Channel(MenuHeaderFooter::kHeaderBarY), 0.0f);
    EXPECT_FLOAT_EQ(Channel(MenuHeaderFooter::kFooterBarY), 450.0f);
    EXPECT_FLOAT_EQ(Channel(MenuHeaderFooter::kAlpha), 0.0f);
    EXPECT_TRUE(mFrame.HasDisappeared());
}

} // namespace

#include "ui/menu/DialogBox.h"

#include "base/system/PadReading.h"
#include "core/object/ObjectReferenceTracker.h"
#include "entity/control/PadKeys.h"
#include "render/text/Font.h"
#include "render/text/Typeface.h"
#include "tests/ui/menu/MenuTestSupport.h"
#include "tests/ui/widgets/MenuWidgetTestSupport.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

namespace
{

// A thirty-second of a second: the box's clock sums it without rounding.
constexpr float kFrame = 0.03125f;

// A box with a typeface whose "header" and "normal" lines are 20 high and "controls" lines 16, and the controls
// cross and circle.
class DialogBoxTest : public ::testing::Test
{
protected:
    DialogBoxTest()
    {
        ObjectReferenceTracker::Reset();
        mTypeface = Counted<Typeface>(new Typeface());
        const char* const names[] = {"header", "normal", "controls"};
        const int heights[] = {20, 20, 16};
        for (int i = 0; i < 3; ++i)
        {
            mFonts[i] = Counted<Font>(new Font());
            MeasuringFont(*mFonts[i], heights[i]);
            TypefaceStyle* style = new TypefaceStyle();
            style->SetName(String(names[i]));
            style->SetFont(mFonts[i].Get());
            mTypeface->AddStyle(style);
        }
        mBox.mTypeface = mTypeface;
        mBox.SetHeader(String("Title"));
        mBox.SetText(String("Body"));
        mBox.AddControl(PadKeys::kCross, String("Yes"));
        mBox.AddControl(PadKeys::kCircle, String("No"));
    }
    ~DialogBoxTest() override { ObjectReferenceTracker::Destroy(); }

    // One frame as the menu's dialog loop runs it: the update, then the pad.
    void Frame(const PadReading& pad)
    {
        mBox.Update(kFrame);
        mBox.HandleInput(pad);
    }
    void Frames(int count, const PadReading& pad)
    {
        for (int i = 0; i < count; ++i)
        {
            Frame(pad);
        }
    }
    // Frames until the box has opened; the count.
    int OpenWith(const PadReading& pad)
    {
        int frames = 0;
        while (!mBox.IsOpened() && frames < 100)
        {
            Frame(pad);
            ++frames;
        }
        return frames;
    }

    Counted<Font> mFonts[3];
    Counted<Typeface> mTypeface;
    DialogBox mBox;
};

const PadReading kNone = {};
const PadReading kConfirm = ScriptedPad::Holding({PadKeys::kCross});
const PadReading kCancel = ScriptedPad::Holding({PadKeys::kCircle});
const PadReading kBoth = ScriptedPad::Holding({PadKeys::kCross, PadKeys::kCircle});

TEST(DialogBoxRect, TheAutoSizedBoxIsCentredOnItsTexts)
{
    struct Case
    {
        bool mHasHeader;
        float mHeader;
        float mBody;
        float mTop;
        float mBottom;
    };
    const Case cases[] = {
        {true, 20, 20, 151, 297},
        // Without a header its gap goes too.
        {false, 20, 20, 170, 278},
        {true, 20, 60, 131, 317},
        {false, 0, 0, 180, 268},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.mHasHeader << " " << c.mHeader << " " << c.mBody);
        const MenuRectF rect = DialogBox::GetAutoSizedRect(c.mHasHeader, c.mHeader, c.mBody);
        EXPECT_FLOAT_EQ(rect.mLeft, 0.0f);
        EXPECT_FLOAT_EQ(rect.mRight, 512.0f);
        EXPECT_FLOAT_EQ(rect.mTop, c.mTop);
        EXPECT_FLOAT_EQ(rect.mBottom, c.mBottom);
    }
}

// The first update opens the box at the size of its texts: one line of header and one of body.
TEST_F(DialogBoxTest, TheFirstUpdateOpensTheBoxAtItsTextsSize)
{
    EXPECT_FALSE(mBox.IsOpened());
    Frame(kNone);
    EXPECT_FLOAT_EQ(mBox.mBoxRect.mTop, 151.0f);
    EXPECT_FLOAT_EQ(mBox.mBoxRect.mBottom, 297.0f);
    EXPECT_FLOAT_EQ(mBox.mFades.GetValue(DialogBox::kTrackTop), 151.0f);
    EXPECT_FLOAT_EQ(mBox.mFades.GetValue(DialogBox::kTrackBottom), 297.0f);
    // The opening takes half a second: 16 frames in all.
    EXPECT_EQ(OpenWith(kNone), 15);
    EXPECT_FLOAT_EQ(mBox.mFades.GetValue(DialogBox::kTrackFooter), 1.0f);
    EXPECT_FLOAT_EQ(mBox.mFades.GetValue(DialogBox::kTrackWidth), 1.0f);
}

// A key down while the box opens does not choose: it pulses while held after the opening, and a new press after its
// release chooses.
TEST_F(DialogBoxTest, AKeyHeldWhileTheBoxOpensDoesNotChoose)
{
    (void)OpenWith(kConfirm);
    Frames(5, kConfirm);
    EXPECT_EQ(mBox.mResult, DialogBox::kNoResult);
    EXPECT_TRUE(mBox.mFades.HasTrack(DialogBox::kTrackFirstBump));
    Frame(kNone);
    EXPECT_EQ(mBox.mResult, DialogBox::kNoResult);
    Frame(kConfirm);
    EXPECT_EQ(mBox.mResult, PadKeys::kCross);
}

// A press during the opening is as a held key: released before the box has opened, the next press chooses.
TEST_F(DialogBoxTest, APressDuringTheOpeningIsForgottenOnceReleased)
{
    Frames(3, kCancel);
    (void)OpenWith(kNone);
    Frame(kNone);
    EXPECT_EQ(mBox.mResult, DialogBox::kNoResult);
    Frame(kCancel);
    EXPECT_EQ(mBox.mResult, PadKeys::kCircle);
}

// Of two keys in one frame the later control in the list is the answer, and both pulse.
TEST_F(DialogBoxTest, TwoKeysInOneFrameGiveTheLaterControl)
{
    (void)OpenWith(kNone);
    Frame(kBoth);
    EXPECT_EQ(mBox.mResult, PadKeys::kCircle);
    EXPECT_TRUE(mBox.mFades.HasTrack(DialogBox::kTrackFirstBump));
    EXPECT_TRUE(mBox.mFades.HasTrack(DialogBox::kTrackFirstBump + 1));
}

// Waiting for the close, the box is done when its close animation ends half a second after the choice; without, at
// the first update after it.
TEST_F(DialogBoxTest, ABoxIsDoneAtTheChoiceOrAtTheEndOfItsClose)
{
    for (bool wait : {false, true})
    {
        SCOPED_TRACE(wait);
        DialogBox box;
        box.mTypeface = mTypeface;
        box.SetText(String("Body"));
        box.AddControl(PadKeys::kCross, String("Yes"));
        box.mWaitForClose = wait;
        while (!box.IsOpened())
        {
            box.Update(kFrame);
        }
        box.Update(kFrame);
        box.HandleInput(kConfirm);
        int frames = 0;
        while (!box.mDone && frames < 100)
        {
            box.Update(kFrame);
            box.HandleInput(kNone);
            ++frames;
        }
        // 0.5 s of frames, the frame whose clock reaches the closed event included.
        EXPECT_EQ(frames, wait ? 17 : 1);
        EXPECT_EQ(box.mResult, PadKeys::kCross);
        EXPECT_EQ(box.mFades.IsEventDue(DialogBox::kEventClosing), wait);
    }
}

// A box set to close itself reports its default result in the first update whose clock is past the time.
TEST_F(DialogBoxTest, AnAutoCloseGivesTheDefaultResult)
{
    (void)OpenWith(kNone);
    mBox.mDefaultResult = 12;
    mBox.mAutoCloseTime = mBox.mFades.mTime + 0.1f;
    Frames(4, kNone);
    EXPECT_EQ(mBox.mResult, DialogBox::kNoResult);
    Frame(kNone);
    EXPECT_EQ(mBox.mResult, 12);
    EXPECT_TRUE(mBox.mFades.IsEventDue(DialogBox::kEventClosing));
    // A key pressed while it closes changes nothing.
    Frame(kCancel);
    EXPECT_EQ(mBox.mResult, 12);
}

// A new body after the opening moves the edges to the new size over 0.2 s.
TEST_F(DialogBoxTest, ChangingTheBodyResizesOverAFifthOfASecond)
{
    (void)OpenWith(kNone);
    // Three wrapped lines at 340 wide: each "aaaaaaaaaa " is 116 wide.
    mBox.SetText(String("aaaaaaaaaa aaaaaaaaaa aaaaaaaaaa aaaaaaaaaa aaaaaaaaaa aaaaaaaaaa aaaaaaaaaa"));
    const MenuRectF target = mBox.GetTargetRect();
    EXPECT_LT(target.mTop, 151.0f);
    EXPECT_GT(target.mBottom, 297.0f);
    Frames(3, kNone);
    const float halfway = mBox.mFades.GetValue(DialogBox::kTrackTop);
    EXPECT_LT(halfway, 151.0f);
    EXPECT_GT(halfway, target.mTop);
    Frames(4, kNone);
    EXPECT_FLOAT_EQ(mBox.mFades.GetValue(DialogBox::kTrackTop), target.mTop);
    EXPECT_FLOAT_EQ(mBox.mFades.GetValue(DialogBox::kTrackBottom), target.mBottom);
}

// Removing a key removes each control of it; the rest keep their order.
TEST_F(DialogBoxTest, RemovingAKeyRemovesEachOfItsControls)
{
    mBox.AddControl(PadKeys::kCross, String("Again"));
    mBox.RemoveControl(PadKeys::kCross);
    ASSERT_EQ(mBox.GetControlCount(), 1);
    EXPECT_EQ(mBox.GetControl(0).mKeyCode, PadKeys::kCircle);
    mBox.ClearControls();
    EXPECT_EQ(mBox.GetControlCount(), 0);
}

} // namespace

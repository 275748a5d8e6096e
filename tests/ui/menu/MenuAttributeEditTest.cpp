/*
 * Exercises the menu edit that steps an object's attribute through a fixed list of values.
 * SetAttribute takes the object and one string, name|values|texts with semicolons between the
 * entries, and Step or Activate then writes the neighbouring value straight into the object, where
 * the tests read it back. List splitting is checked with no object at all, and stepping on a small
 * object with two attributes. The video mode needs a running menu and a scripted pad as well,
 * because that step waits for an answer before it returns.
 */
#include "ui/menu/MenuAttributeEdit.h"

#include "core/object/ClassRegistration.h"
#include "core/object/CoreObject.h"
#include "entity/control/PadKeys.h"
#include "game/system/LumpLoader.h"
#include "game/system/SettingTypes.h"
#include "tests/game/LumpTestSupport.h"
#include "tests/support/GlobalStateGuards.h"
#include "tests/support/SystemReportCapture.h"
#include "tests/ui/menu/MenuTestSupport.h"
#include "ui/UILibrary.h"
#include "ui/menu/ZORMenu.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

// An object with a count, a video mode and a name.
class Settings : public CoreObject
{
    DROVMARK_DECLARE_CLASS(Settings)

public:
    int32_t mCount = 1;
    int32_t mVideoMode = kVideoModeNtsc;
};

DROVMARK_DEFINE_CLASS(Settings, CoreObject)
{
    // The category becomes the prefix of the names below, so "Count" is addressed as
    // "General.Count".
    DROVMARK_ATTRIBUTE_CATEGORY("General");
    DROVMARK_INT_ATTRIBUTE("Count", mCount, 1);
    // The two conversion functions let a list name the modes as text: choosing "PAL" stores
    // kVideoModePal in the integer.
    DROVMARK_ENUM_ATTRIBUTE("Video mode", DROVMARK_MEMBER(mVideoMode), "VMDE", kVideoModeNtsc, ParseVideoMode,
                            VideoModeToText);
}

// Copies into standard strings so that a whole list can be compared with an expected vector in one
// check.
std::vector<std::string> Texts(const Array<String>& texts)
{
    std::vector<std::string> out;
    for (const String& text : texts)
    {
        out.push_back(text.GetText());
    }
    return out;
}

TEST(MenuAttributeEditList, TheListSplitsIntoNameValuesAndTexts)
{
    struct Case
    {
        const char* mList;
        const char* mName;
        std::vector<std::string> mValues;
        std::vector<std::string> mTexts;
        bool mReported;
    };
    // Only the first two bars separate, so a third stays inside the last text, as in "Two|x". Two
    // values with one text are reported, yet both lists keep what was read. An empty name alone is
    // not reported.
    const Case cases[] = {
        {"General.Count|1;2;3|One;Two;Three", "General.Count", {"1", "2", "3"}, {"One", "Two", "Three"}, false},
        {"General.Count|1;2|$Menu.One;Two|x", "General.Count", {"1", "2"}, {"$Menu.One", "Two|x"}, false},
        {"General.Count", "General.Count", {}, {}, true},
        {"General.Count|1;2", "General.Count", {"1", "2"}, {}, true},
        {"General.Count|1;2|One", "General.Count", {"1", "2"}, {"One"}, true},
        {"|1|One", "", {"1"}, {"One"}, false},
        {"", "", {}, {}, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mList);
        SystemReportCapture capture;
        MenuAttributeEdit edit;
        edit.SetAttribute(nullptr, String(c.mList));
        EXPECT_EQ(edit.mAttributeName, c.mName);
        EXPECT_EQ(Texts(edit.mValues), c.mValues);
        EXPECT_EQ(Texts(edit.mValueTexts), c.mTexts);
        EXPECT_EQ(!SystemReportCapture::Reports().empty(), c.mReported);
    }
}

// Stepping wraps both ways; a two-value list toggles on activation with both arrows kicked, a three-value one does not;
// a value outside the list stays.
TEST(MenuAttributeEditStep, StepsWrapAndOnlyTwoValuesToggle)
{
    struct Case
    {
        const char* mList;
        int32_t mStart;
        // The 2 is a marker of this table and is never passed to Step.
        int mDirection; // 2: Activate
        int32_t mEnd;
        float mLeftKick;
        float mRightKick;
    };
    // The right arrow is kicked by 3 and the left by -3, even when the value cannot move: 7 is not
    // in 1;2;3 and stays 7, but the right arrow still gets its 3.
    const Case cases[] = {
        {"General.Count|1;2;3|a;b;c", 3, 1, 1, 0, 3}, {"General.Count|1;2;3|a;b;c", 1, -1, 3, -3, 0},
        {"General.Count|1;2;3|a;b;c", 2, 1, 3, 0, 3}, {"General.Count|1;2;3|a;b;c", 1, 2, 1, 0, 0},
        {"General.Count|1;2|a;b", 1, 2, 2, -3, 3},    {"General.Count|1;2|a;b", 2, 2, 1, -3, 3},
        {"General.Count|1;2;3|a;b;c", 7, 1, 7, 0, 3}, {"General.Count||", 1, 1, 1, 0, 3},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.mList << " from " << c.mStart << " by " << c.mDirection);
        Counted<Settings> settings(new Settings);
        settings->mCount = c.mStart;
        MenuAttributeEdit edit;
        edit.SetAttribute(settings.Get(), String(c.mList));
        if (c.mDirection == 2)
        {
            edit.Activate();
        }
        else
        {
            edit.Step(c.mDirection);
        }
        EXPECT_EQ(settings->mCount, c.mEnd);
        EXPECT_FLOAT_EQ(edit.mArrowVelocity[0], c.mLeftKick);
        EXPECT_FLOAT_EQ(edit.mArrowVelocity[1], c.mRightKick);
    }
    // With the toggle off nothing steps.
    Counted<Settings> settings(new Settings);
    MenuAttributeEdit edit;
    edit.SetAttribute(settings.Get(), String("General.Count|1;2|a;b"));
    edit.EnableToggle(false);
    edit.Activate();
    edit.Step(1);
    EXPECT_EQ(settings->mCount, 1);
}

// The shown text is the display text of the current value, else the value itself.
TEST(MenuAttributeEditStep, TheShownTextIsTheValuesDisplayText)
{
    Counted<Settings> settings(new Settings);
    MenuAttributeEdit edit;
    edit.SetAttribute(settings.Get(), String("General.Count|1;2|One;Two"));
    EXPECT_EQ(edit.GetShownText(), "One");
    // Set behind the edit's back: the text follows the attribute at the time of the call, and 5
    // has no entry in 1;2, so the number itself is shown.
    settings->mCount = 5;
    EXPECT_EQ(edit.GetShownText(), "5");
}

// The pad button that gives the menu key in the region the tests run in.
int ButtonFor(int32_t key)
{
    // Holds cross and asks whether that counts as the key; if not, triangle is taken to be its
    // button.
    return PadKeys::IsKeyDown(ScriptedPad::Holding({PadKeys::kCross}), key) ? PadKeys::kCross : PadKeys::kTriangle;
}

class MenuAttributeEditVideoTest : public LumpWorld
{
protected:
    MenuAttributeEditVideoTest()
    {
        RegisterUI();
        ZORMenu::SetInputDevices(&mPad, nullptr);
        // IsFinished stays false so that the script does not end the menu while the test screen
        // waits.
        SetLump(kLumpCategoryMenuScript, "T", ScriptLump(1, "function IsFinished() return false end"));
    }
    // The menu holds a pointer to mPad, which is destroyed right after this body, so the pointer
    // has to be cleared here.
    ~MenuAttributeEditVideoTest() override { ZORMenu::SetInputDevices(nullptr, nullptr); }

    SystemObjectGuard mSystem;
    ScriptedPad mPad;
};

// The new video mode is kept only when the test screen is answered with select; cancel or 15 s without an answer bring
// the previous one back.
TEST_F(MenuAttributeEditVideoTest, TheTestScreenKeepsOrRestoresTheMode)
{
    struct Case
    {
        const char* mAnswer;
        int mButton; // -1: none
        int32_t mMode;
        int mMinimumFrames;
    };
    const Case cases[] = {
        {"select", ButtonFor(PadKeys::kConfirm), kVideoModePal, 0},
        {"cancel", ButtonFor(PadKeys::kCancel), kVideoModeNtsc, 0},
        // 15 s of 125 ms frames.
        {"none", -1, kVideoModeNtsc, 120},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mAnswer);
        // Twelve readings without a button come first, so the answer is a fresh press on the
        // thirteenth. The pad is shared by the cases, hence the rewind of its frame counter.
        mPad.mReadings.assign(12, PadReading{});
        mPad.mFrame = 0;
        if (c.mButton >= 0)
        {
            mPad.mReadings.push_back(ScriptedPad::Holding({c.mButton}));
        }
        FixedFrameTime listener(125);
        Counted<ZORMenu> menu(new ZORMenu);
        ASSERT_TRUE(menu->Begin(&listener, String("T")));
        Counted<Settings> settings(new Settings);
        MenuAttributeEdit edit;
        edit.SetAttribute(settings.Get(), String("General.Video mode|NTSC;PAL|$Menu.NTSC;$Menu.PAL"));
        // Steps from NTSC to PAL and returns once the test screen is over, so the checks below see
        // the final mode. The unanswered case uses up at least 15000 / 125 = 120 pad frames inside
        // this one call.
        edit.Step(1);
        EXPECT_EQ(settings->mVideoMode, c.mMode);
        EXPECT_GE(int(mPad.mFrame), c.mMinimumFrames);
        // However the test screen ended, its dialog must be gone and the menu back at full
        // brightness.
        EXPECT_EQ(menu->mDialogBox, nullptr);
        EXPECT_FLOAT_EQ(menu->mBrightness, 1.0f);
        menu->End();
    }
}

} // namespace

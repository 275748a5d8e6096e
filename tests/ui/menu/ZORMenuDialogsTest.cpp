#include "ui/menu/ZORMenu.h"

#include "core/script/CoreScript.h"
#include "entity/control/PadKeys.h"
#include "game/system/LumpLoader.h"
#include "tests/game/LumpTestSupport.h"
#include "tests/support/GlobalStateGuards.h"
#include "tests/support/SystemReportCapture.h"
#include "tests/ui/menu/MenuTestSupport.h"
#include "ui/UILibrary.h"
#include "ui/menu/DialogBox.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

// What the listener saw of the box after each frame.
struct BoxFrame
{
    const DialogBox* mBox = nullptr;
    bool mOpened = false;
    bool mClosingByItself = false;
    std::string mBody;
};

class RecordingListener : public FixedFrameTime
{
public:
    using FixedFrameTime::FixedFrameTime;
    void OnAfterFrame(int& updateMask) override
    {
        FixedFrameTime::OnAfterFrame(updateMask);
        const DialogBox* box = ZORMenu::Current->mDialogBox.get();
        BoxFrame frame;
        frame.mBox = box;
        if (box != nullptr)
        {
            frame.mOpened = box->IsOpened();
            frame.mClosingByItself = box->mAutoCloseTime != -1.0f;
            frame.mBody = box->mBody.GetText().GetText();
        }
        mFrames.push_back(frame);
    }
    int CountWhere(bool (*test)(const BoxFrame&)) const
    {
        int count = 0;
        for (const BoxFrame& frame : mFrames)
        {
            count += test(frame) ? 1 : 0;
        }
        return count;
    }

    std::vector<BoxFrame> mFrames;
};

// The pad button that gives the cancel key in the region the tests run in.
int CancelButton()
{
    return PadKeys::IsKeyDown(ScriptedPad::Holding({PadKeys::kCross}), PadKeys::kCancel) ? PadKeys::kCross
                                                                                         : PadKeys::kTriangle;
}

class ZORMenuDialogsTest : public LumpWorld
{
protected:
    ZORMenuDialogsTest()
    {
        RegisterUI();
        ZORMenu::SetInputDevices(&mPad, &mKeyboard);
    }
    ~ZORMenuDialogsTest() override { ZORMenu::SetInputDevices(nullptr, nullptr); }

    // Runs the script's "OnInit" (where the dialogs are) through Begin, then ends the set.
    int RunInit(const std::string& script, RecordingListener& listener)
    {
        SetLump(kLumpCategoryMenuScript, "T", ScriptLump(1, script + "\nfunction IsFinished() return true end"));
        Counted<ZORMenu> menu(new ZORMenu);
        EXPECT_TRUE(menu->Begin(&listener, String("T")));
        int result = -100;
        if (menu->mScript != nullptr && menu->mScript->GetContext().HasFunction("GetResult"))
        {
            EXPECT_TRUE(menu->mScript->GetContext().CallFunctionWithResult("GetResult", 'i', &result));
        }
        mBoxAfterInit = menu->mDialogBox != nullptr;
        menu->End();
        return result;
    }
    void PadFrames(int count, const PadReading& reading)
    {
        mPad.mReadings.insert(mPad.mReadings.end(), size_t(count), reading);
    }

    SystemObjectGuard mSystem;
    ScriptedPad mPad;
    ScriptedKeyboard mKeyboard;
    bool mBoxAfterInit = false;
};

TEST(ZORMenuDialogKeys, TheResultIsTheKeySlotOfTheChosenCode)
{
    struct Case
    {
        int32_t mCode;
        int mSlot;
    };
    const Case cases[] = {{1, 0}, {0, 1}, {2, 2},  {3, 3},  {200, 4}, {201, 5}, {13, 6}, {12, 7},
                          {6, 8}, {7, 9}, {5, 10}, {4, 11}, {-1, 4},  {-2, 4},  {8, 4},  {99999, 4}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mCode);
        EXPECT_EQ(ZORMenu::GetKeySlotOfCode(c.mCode), c.mSlot);
    }
}

TEST(ZORMenuDialogKeys, AControlsListGivesOneControlAPart)
{
    struct Case
    {
        const char* mList;
        std::vector<int32_t> mCodes;
        bool mReported;
    };
    const Case cases[] = {
        {"joy_select;Yes", {PadKeys::kConfirm}, false},
        {"JOY_SELECT;$Conditions.Yes|JOY_CANCEL;$Conditions.No", {PadKeys::kConfirm, PadKeys::kCancel}, false},
        {"Joy_DShock_Start;a|JOY_TRIANGLE;b|JOY_LEFT;c", {PadKeys::kStart, PadKeys::kTriangle, PadKeys::kLeft}, false},
        // An unknown name, and a part without ';', give a control that can never be chosen.
        {"JOY_NOPE;No", {PadKeys::kUnbound}, true},
        {"JOY_CROSS", {PadKeys::kUnbound}, true},
        {"JOY_CROSS;a;b", {PadKeys::kCross}, false},
        // Empty parts hold nothing.
        {"", {}, false},
        {"|JOY_UP;Up||", {PadKeys::kUp}, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mList);
        SystemReportCapture capture;
        DialogBox box;
        box.AddControl(PadKeys::kSquare, String("old"));
        ZORMenu::SetDialogControls(box, String(c.mList));
        std::vector<int32_t> codes;
        for (int i = 0; i < box.GetControlCount(); ++i)
        {
            codes.push_back(box.GetControl(i).mKeyCode);
        }
        EXPECT_EQ(codes, c.mCodes);
        EXPECT_EQ(SystemReportCapture::Contains("names no key"), c.mReported);
    }
}

// A box opened for one call and answered with the cancel key returns its slot, closed.
TEST_F(ZORMenuDialogsTest, ATemporaryBoxAnsweredWithCancelReturnsFiveClosed)
{
    PadFrames(10, PadReading{});
    PadFrames(1, ScriptedPad::Holding({CancelButton()}));
    RecordingListener listener(125);
    const int result =
        RunInit("function OnInit() r = ceFindObject('ZORMenu'):DialogBox('H', 'T', 'JOY_SELECT;Yes|JOY_CANCEL;No') "
                "end\nfunction GetResult() return r end",
                listener);
    EXPECT_EQ(result, 5);
    EXPECT_FALSE(mBoxAfterInit);
    ASSERT_FALSE(listener.mFrames.empty());
    // The last frame drawn with the box was its close's end.
    EXPECT_NE(listener.mFrames.back().mBox, nullptr);
    EXPECT_TRUE(listener.mFrames.back().mClosingByItself);
}

// Two boxes in one scope: the box opens once, the second call changes its texts, and it closes only at the scope's
// end.
TEST_F(ZORMenuDialogsTest, TwoCallsInAScopeOpenTheBoxOnce)
{
    PadFrames(5, PadReading{});
    PadFrames(1, ScriptedPad::Holding({PadKeys::kCross}));
    PadFrames(1, PadReading{});
    PadFrames(1, ScriptedPad::Holding({PadKeys::kCircle}));
    RecordingListener listener(125);
    const int result = RunInit(R"(
function OnInit()
  local menu = ceFindObject('ZORMenu')
  menu:BeginDialogBoxScope()
  a = menu:DialogBox('H', 'One', 'JOY_CROSS;x')
  b = menu:DialogBox('H', 'Two', 'JOY_CIRCLE;o')
  menu:EndDialogBoxScope()
end
function GetResult() return a * 100 + b end)",
                               listener);
    EXPECT_EQ(result, 8 * 100 + 10);
    const DialogBox* box = listener.mFrames.front().mBox;
    ASSERT_NE(box, nullptr);
    bool wasOpened = false;
    std::vector<std::string> bodies;
    for (const BoxFrame& frame : listener.mFrames)
    {
        EXPECT_EQ(frame.mBox, box);
        // Once open, the box stays open until the scope's end.
        EXPECT_TRUE(!wasOpened || frame.mOpened);
        wasOpened = frame.mOpened;
        if (bodies.empty() || bodies.back() != frame.mBody)
        {
            bodies.push_back(frame.mBody);
        }
    }
    EXPECT_EQ(bodies, (std::vector<std::string>{"One", "Two"}));
    EXPECT_FALSE(mBoxAfterInit);
}

// A timed box of 2 s without a scope shows for 1.85 s of frame time, then closes itself 0.1 s later with its
// half-second close.
TEST_F(ZORMenuDialogsTest, ATimedBoxWithoutAScopeShowsForItsTimeLessItsOpening)
{
    RecordingListener listener(40);
    (void)RunInit("function OnInit() ceFindObject('ZORMenu'):DialogBoxOnTimer('H', 'T', 2.0) end", listener);
    const int timed = listener.CountWhere([](const BoxFrame& f) { return f.mBox != nullptr && !f.mClosingByItself; });
    const int closing = listener.CountWhere([](const BoxFrame& f) { return f.mBox != nullptr && f.mClosingByItself; });
    // 47 frames of 40 ms are the first past 1.85 s; the close is due in the 4th frame of the scope's end and done 0.5 s
    // later.
    EXPECT_EQ(timed, 47);
    EXPECT_EQ(closing, 17);
    EXPECT_FALSE(mBoxAfterInit);
}

// A hold whose function is true at once still waits for the opening; one never true is called every frame.
TEST_F(ZORMenuDialogsTest, AHoldWaitsForTheOpeningAndItsFunction)
{
    struct Case
    {
        const char* mFunction;
        int mFrames;
    };
    const Case cases[] = {
        // 0.5 s of 125 ms frames.
        {"function Ready() calls = calls + 1 return true end", 4},
        {"function Ready() calls = calls + 1 return calls >= 7 end", 7},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mFunction);
        RecordingListener listener(125);
        (void)RunInit(std::string("calls = 0\n") + c.mFunction +
                          "\nfunction OnInit() local m = ceFindObject('ZORMenu') m:BeginDialogBoxScope() "
                          "m:DialogBoxOnHold('H', 'T', 'Ready') end\n",
                      listener);
        const int held =
            listener.CountWhere([](const BoxFrame& f) { return f.mBox != nullptr && !f.mClosingByItself; });
        EXPECT_EQ(held, c.mFrames);
        // The scope was left open: the set's end let the box go.
        EXPECT_TRUE(mBoxAfterInit);
    }
}

// A hold function that ends the scope itself ends the hold with it.
TEST_F(ZORMenuDialogsTest, AHoldFunctionMayEndTheScope)
{
    RecordingListener listener(125);
    (void)RunInit("function Ready() ceFindObject('ZORMenu'):EndDialogBoxScope() return true end\n"
                  "function OnInit() local m = ceFindObject('ZORMenu') m:BeginDialogBoxScope() "
                  "m:DialogBoxOnHold('H', 'T', 'Ready') end",
                  listener);
    EXPECT_FALSE(mBoxAfterInit);
    EXPECT_FALSE(listener.mFrames.empty());
}

// Changing a box and ending a scope without one do nothing.
TEST_F(ZORMenuDialogsTest, WithoutABoxChangeAndEndDoNothing)
{
    RecordingListener listener(125);
    (void)RunInit("function OnInit() local m = ceFindObject('ZORMenu') m:ChangeCurrentDialogBox('H', 'T', "
                  "'JOY_CROSS;x') m:EndDialogBoxScope() end",
                  listener);
    EXPECT_TRUE(listener.mFrames.empty());
    EXPECT_FALSE(mBoxAfterInit);
}

} // namespace

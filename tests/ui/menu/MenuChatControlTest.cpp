/*
 * Runs a chat control on a menu through scripted pad frames and compares its input state with the
 * calls that reach a recording window service. The fixture shows the control but does not make it
 * appear; the tests do that. Taking the recorded calls also empties the log, so each check covers
 * only what happened since the last one.
 */
#include "ui/menu/MenuChatControl.h"

#include "entity/control/PadKeys.h"
#include "tests/ui/menu/RecordingChatWindow.h"
#include "tests/ui/menu/RunningMenuTest.h"
#include "ui/menu/ZORMenu.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

using Calls = std::vector<std::string>;

class MenuChatControlTest : public RunningMenuTest
{
protected:
    MenuChatControlTest()
    {
        Start();
        mChat = mMenu->AddChatControl(10, 20, 300, 200, true);
        mChat->Show();
    }

    // Members are built before the constructor body runs, so the service is already there when
    // AddChatControl causes the Create call.
    RecordingChatWindowService mService;
    MenuChatControl* mChat = nullptr;
};

TEST_F(MenuChatControlTest, CircleOpensTheKeyboardOnlyWhileShown)
{
    EXPECT_EQ(mService.Take(), Calls{"Create 10 20 300 200"});
    Frame({PadKeys::kCircle});
    Frame({});
    EXPECT_EQ(mChat->mInputState, MenuChatControl::kIdle);
    EXPECT_EQ(mService.Take(), Calls{});
    mChat->Appear(0.1f);
    mChat->Disappear(0.1f);
    Frame({PadKeys::kCircle});
    EXPECT_EQ(mChat->mInputState, MenuChatControl::kIdle);
    EXPECT_GT(mService.mUpdates, 0);
}

// The opening press is waited out before the keyboard gets the pad; the closing one before the page gets it back.
TEST_F(MenuChatControlTest, HeldCircleReachesNeitherTheKeyboardNorThePage)
{
    mChat->Appear(0.1f);
    (void)mService.Take();
    Frame({PadKeys::kCircle});
    EXPECT_EQ(mChat->mInputState, MenuChatControl::kOpening);
    EXPECT_EQ(mMenu->mInputFocus, mChat);
    Frame({PadKeys::kCircle});
    Frame({PadKeys::kCircle});
    // The press frame itself records nothing; the two held frames give one Type each and no
    // HandleInput.
    EXPECT_EQ(mService.Take(), (Calls{"Type", "Type"}));
    Frame({});
    EXPECT_EQ(mChat->mInputState, MenuChatControl::kTyping);
    Frame({PadKeys::kCross});
    // The first Type is from the frame that released Circle; HandleInput starts one frame later,
    // with Cross.
    EXPECT_EQ(mService.Take(), (Calls{"Type", "HandleInput", "Type"}));
    mChat->Clear();
    EXPECT_EQ(mChat->mInputState, MenuChatControl::kTyping);
    mService.mTyping = false;
    Frame({PadKeys::kCircle});
    EXPECT_EQ(mChat->mInputState, MenuChatControl::kClosing);
    Frame({PadKeys::kCircle});
    EXPECT_EQ(mChat->mInputState, MenuChatControl::kClosing);
    Frame({});
    EXPECT_EQ(mChat->mInputState, MenuChatControl::kIdle);
    EXPECT_EQ(mMenu->mInputFocus, nullptr);
}

TEST_F(MenuChatControlTest, DisappearStopsTyping)
{
    mChat->Appear(0.1f);
    Frame({PadKeys::kCircle});
    Frame({});
    (void)mService.Take();
    // No frame runs between this call and the checks: the keyboard closes and the focus is given
    // back within Disappear.
    mChat->Disappear(0.1f);
    EXPECT_EQ(mService.Take(), Calls{"Close"});
    EXPECT_EQ(mChat->mInputState, MenuChatControl::kIdle);
    EXPECT_EQ(mMenu->mInputFocus, nullptr);
}

} // namespace

/*
 * Exercises LobbyModal's error counter, message boxes, waits and notices, and the free functions
 * that map and write lobby progress codes. Plain tests run tables through the mapping functions,
 * while the fixture drives one modal with a frozen clock and a scripted pad, so calls that run
 * their own frames finish without real time or input. Progress codes, the region and the input
 * devices are globals shared with the modal, so they are set up before a test and put back after
 * it. A pad script has to be in place before a call that opens a box, because that call returns
 * only once the box is answered.
 */
#include "online/menus/LobbyModal.h"

#include "base/system/ApplicationVersion.h"
#include "base/system/PadReading.h"
#include "entity/control/PadKeys.h"
#include "online/lobby/NetworkStateMachine.h"
#include "online/menus/LobbyProgress.h"
#include "tests/support/RecordingPadServices.h"
#include "ui/menu/DialogBox.h"
#include "ui/menu/ZORMenu.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{

// Frames of a thirty-second of a second, and a pad that holds nothing for two seconds (the box has opened by then)
// and then keeps holding the keys it is given.
class LobbyModalTest : public ::testing::Test
{
protected:
    // The old region is saved in the initializer list, before the body overwrites the global, so
    // the destructor can restore it.
    LobbyModalTest() : mRegion(gApplicationVersion.mRegion), mModal(&mMachine)
    {
        // Cross confirms, triangle cancels.
        gApplicationVersion.mRegion = 1;
        LobbyProgress = LobbyCode::kIdle;
        GameInfoProgress = LobbyCode::kIdle;
        // With the clock frozen, a frame counts as mDelta milliseconds however fast the test runs,
        // so durations below can be worked out as frame counts: 2000 ms is 2000 / 31, about 65
        // frames.
        mModal.mClock.mFrozen = true;
        mModal.mClock.mDelta = 31;
        ZORMenu::SetInputDevices(&mPad, nullptr);
    }
    ~LobbyModalTest() override
    {
        // The menu holds a plain pointer to mPad, so it is taken away here, while the member still
        // exists.
        ZORMenu::SetInputDevices(nullptr, nullptr);
        gApplicationVersion.mRegion = mRegion;
        LobbyProgress = LobbyCode::kIdle;
    }

    // Replaces the whole script and rewinds it, so a test can call this before each box it opens.
    // The 64 empty readings last 64 * 31 = 1984 ms; a key given earlier could arrive while the box
    // is still opening.
    void PressAfterOpening(std::vector<int> keys)
    {
        mPad.mReadings.assign(64, PadReading{});
        mPad.mReadings.push_back(ScriptedPad::Make(0, 0, 0, 0, keys));
        mPad.mNext = 0;
    }
    // Menu frames with the lobby client running, each first delivering the errors.
    void MenuFrames(int count)
    {
        for (int i = 0; i < count; ++i)
        {
            mModal.MenuFrameUpdate();
        }
    }

    int mRegion;
    NetworkStateMachine mMachine;
    ScriptedPad mPad;
    // Declared after mMachine because it is constructed with a pointer to it: members are built in
    // declaration order and destroyed in reverse, so the machine exists for the modal's whole
    // life.
    LobbyModal mModal;
};

// A guard is the pending code that must be current for a result to be written; -1 means the result
// has no such condition and is written over whatever is there. Each row is tried first against a
// progress that is not its guard, then, if it has a guard, against the guard itself.
TEST(LobbyProgressTest, ResultsWriteOnlyOverTheirOwnPendingCode)
{
    struct Case
    {
        int32_t result;
        int32_t guard;
    };
    using namespace LobbyCode;
    const Case cases[] = {
        {kConfigsListed, kConfigListPending},
        {kConfigOtherError, kConfigListPending},
        {kIdle, -1},
        {kAdapterStarted, kAdapterStartPending},
        {kAdapterOtherFailure, kAdapterStartPending},
        {kAdapterStopPending, -1},
        {kLobbyStartFailed, -1},
        {kLobbyStarted, -1},
        {kLookupResolved, kLookupPending},
        {kLookupFailed, kLookupPending},
        {kUniverseConnectFailed, kUniverseConnectPending},
        {kUniverseListDone, -1},
        {kUniverseListFailed, -1},
        {kDisconnected, kDisconnectPending},
        {kAuthConnected, kAuthConnectPending},
        {kSessionFailed, kSessionPending},
        {kLocalizationDone, kLocalizationPending},
        {kSessionEnded, kSessionEndPending},
        {kLoggedIn, -1},
        {kLoginNoAccount, -1},
        {kLoginFailed, -1},
        {kLoginFailedNoReason, -1},
        {kRegistered, kRegisterPending},
        {kDeleteFailed, kDeletePending},
        {kPolicyReceived, kPolicyPending},
        {kNewsFailed, kNewsPending},
        {kLobbyOptionsDone, kLobbyOptionsPending},
        {kBuddyListReceived, kBuddyListPending},
        {kBuddyRemoved, kBuddyRemovePending},
        {kBuddyMessageFailed, kBuddyMessagePending},
        {kLobbyConnected, kLobbyConnectPending},
        {kChannelListFailed, kChannelListPending},
        {kChannelJoined, kChannelJoinPending},
        {kCreateNameFiltered, kCreateGamePending},
        {kCreateTimedOut, kCreateGamePending},
        {kGameListDone, kGameListPending},
        {kGameInfoFailed, kGameInfoPending},
        {kGamePlayersFailed, kGamePlayersPending},
        {kJoined, kJoinPending},
        {kJoinTimedOut, kJoinPending},
        {kFilterFailed, kFilterPending},
        {kLobbyPlayersComplete, kLobbyPlayersPending},
        {kPlayerNotFound, kFindPlayerPending},
        {kPlayerInfoReceived, kPlayerInfoPending},
        // Pending codes are no results.
        {kLookupPending, -1},
        {kJoinPending, -1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.result);
        EXPECT_EQ(GetLobbyResultGuard(c.result), c.guard);
        // The reference picks the global that the result belongs to: kGameInfoFailed goes to
        // GameInfoProgress, the other rows to LobbyProgress. Game info therefore has its own wait,
        // which can be pending beside another operation.
        int32_t& progress = c.result == kGameInfoFailed ? GameInfoProgress : LobbyProgress;
        // A late answer: the wait has moved on to another operation.
        progress = kGameListPending == c.guard ? kNewsPending : kGameListPending;
        // For kGameListDone the guard is kGameListPending, so progress was set to kNewsPending;
        // the write must return false and leave kNewsPending. For kLoggedIn the guard is -1, so
        // the write returns true and replaces kGameListPending.
        EXPECT_EQ(WriteLobbyResult(c.result), c.guard < 0);
        EXPECT_EQ(progress, c.guard < 0 ? c.result : (kGameListPending == c.guard ? kNewsPending : kGameListPending));
        if (c.guard >= 0)
        {
            // The same result now meets the wait it belongs to and has to end it, which shows that
            // the refusal above came from the guard and not from the code.
            progress = c.guard;
            EXPECT_TRUE(WriteLobbyResult(c.result));
            EXPECT_EQ(progress, c.result);
        }
    }
    // No fixture restores the globals for this plain test, so it does so itself; a leftover code
    // would carry over into the next test in the process.
    LobbyProgress = kIdle;
    GameInfoProgress = kIdle;
}

// Codes outside a mapping's known range, negative ones included, end in its general failure, so a
// wait still gets a result: list code -7 gives kConfigOtherError, login code 99 gives
// kLoginFailed, create code 8 gives kCreateServerError, the same as code 2. Login code 0 differs
// from these, as it has its own result for a missing reason.
TEST(LobbyProgressTest, FailureCodesMapToTheirResults)
{
    using namespace LobbyCode;
    struct Case
    {
        // The mapping function is part of the row, so one loop covers the five mappings although
        // the same code means something different in each.
        int32_t (*map)(int32_t);
        int32_t code;
        int32_t result;
    };
    const Case cases[] = {
        {GetConfigListFailure, 0, kConfigNoMemoryCard},
        {GetConfigListFailure, 1, kConfigNoFile},
        {GetConfigListFailure, 2, kConfigCorruptedFile},
        {GetConfigListFailure, 3, kConfigWrongFile},
        {GetConfigListFailure, 4, kConfigOtherError},
        {GetConfigListFailure, -7, kConfigOtherError},
        {GetAdapterStartFailure, 0, kAdapterNoInterface},
        {GetAdapterStartFailure, 3, kAdapterTimedOut},
        {GetAdapterStartFailure, 9, kAdapterOtherFailure},
        {GetLoginFailure, 0, kLoginFailedNoReason},
        {GetLoginFailure, 1, kLoginNoAccount},
        {GetLoginFailure, 5, kLoginAlreadyIn},
        {GetLoginFailure, 6, kLoginFailed},
        {GetLoginFailure, 99, kLoginFailed},
        {GetLoginFailure, -1, kLoginFailed},
        {GetCreateGameFailure, 0, kCreateNameExists},
        {GetCreateGameFailure, 1, kCreateNameFiltered},
        {GetCreateGameFailure, 2, kCreateServerError},
        {GetCreateGameFailure, 3, kCreateTimedOut},
        {GetCreateGameFailure, 8, kCreateServerError},
        {GetJoinGameFailure, 0, kJoinGeneralError},
        {GetJoinGameFailure, 1, kJoinLocked},
        {GetJoinGameFailure, 2, kJoinBadPassword},
        {GetJoinGameFailure, 3, kJoinBanned},
        {GetJoinGameFailure, 4, kJoinTimedOut},
        {GetJoinGameFailure, 5, kJoinGeneralError},
        {GetJoinGameFailure, -3, kJoinGeneralError},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(c.map(c.code), c.result);
    }
}

// One error adds two to the counter and a menu frame takes one away, so a single error is gone
// after two frames without opening the panel. The kind stays until the counter reaches zero and is
// cleared with it, and a further frame does not take the counter below zero.
TEST_F(LobbyModalTest, ASessionLostFadesAfterTwoMenuFrames)
{
    mModal.OnSessionLost();
    EXPECT_EQ(mModal.GetErrorCounter(), 2);
    EXPECT_EQ(mModal.GetErrorKind(), LobbyModal::kErrorSessionLost);
    MenuFrames(1);
    EXPECT_EQ(mModal.GetErrorCounter(), 1);
    EXPECT_EQ(mModal.GetErrorKind(), LobbyModal::kErrorSessionLost);
    MenuFrames(1);
    EXPECT_EQ(mModal.GetErrorCounter(), 0);
    EXPECT_EQ(mModal.GetErrorKind(), LobbyModal::kErrorNone);
    EXPECT_FALSE(mModal.CheckNetworkError(true));
    MenuFrames(1);
    EXPECT_EQ(mModal.GetErrorCounter(), 0);
}

TEST_F(LobbyModalTest, LobbyAndSessionErrorsCountOnlyOnceTheLobbyClientRuns)
{
    // Any state other than a started client makes lobby and session errors count for nothing.
    // OnSessionLost has no such condition: the test above counts it while progress is kIdle.
    LobbyProgress = LobbyCode::kLobbyStartPending + 1; // 22, failed to start
    mModal.OnLobbyError(5);
    mModal.OnSessionError(6);
    EXPECT_EQ(mModal.GetErrorCounter(), 0);
    EXPECT_EQ(mModal.GetErrorKind(), LobbyModal::kErrorNone);
    LobbyProgress = LobbyCode::kLobbyStarted;
    mModal.OnSessionError(6);
    mModal.OnLobbyError(5);
    mModal.OnSessionLost();
    // Three errors with no frame in between raise the counter 0, 2, 4, 5: the last step stops at
    // the cap of five instead of reaching six.
    EXPECT_EQ(mModal.GetErrorCounter(), 5);
    // The first error fixes kind and code.
    EXPECT_EQ(mModal.GetErrorKind(), LobbyModal::kErrorSession);
    EXPECT_EQ(mModal.GetErrorCode(), 6);
}

TEST_F(LobbyModalTest, ErrorsInFourConsecutiveFramesOpenThePanelAtTheNextCheck)
{
    // Each round lowers by one and adds two, a net gain of one: 0 stays 0 and becomes 2, then 2 -
    // 1 + 2 = 3, then 4, then 5. The check at the top of each round sees 0, 2, 3 and 4 and refuses
    // them all, so five is the value that opens the panel.
    const int32_t expected[] = {2, 3, 4, 5};
    for (int32_t counter : expected)
    {
        SCOPED_TRACE(counter);
        EXPECT_FALSE(mModal.CheckNetworkError(true));
        MenuFrames(1);
        // The error comes from the lobby's update while the client runs; the test has no client to update.
        LobbyProgress = LobbyCode::kLobbyStarted;
        mModal.OnLobbyError(42);
        LobbyProgress = LobbyCode::kIdle;
        EXPECT_EQ(mModal.GetErrorCounter(), counter);
    }
    // Not while the menu fades or waits in an operation.
    EXPECT_FALSE(mModal.CheckNetworkError(false));
    EXPECT_EQ(mModal.GetErrorCounter(), 5);
    EXPECT_EQ(mModal.GetErrorCode(), 42);
    // The check itself runs the panel until it is confirmed, so the key must be scripted first.
    // Once answered, counter, kind, code and the panel's controls are all cleared, and the next
    // error starts afresh.
    PressAfterOpening({PadKeys::kCross});
    EXPECT_TRUE(mModal.CheckNetworkError(true));
    EXPECT_EQ(mModal.GetErrorCounter(), 0);
    EXPECT_EQ(mModal.GetErrorKind(), LobbyModal::kErrorNone);
    EXPECT_EQ(mModal.GetErrorCode(), 0);
    EXPECT_EQ(mModal.GetDialog().GetControlCount(), 0);
}

TEST_F(LobbyModalTest, ErrorsDuringAWaitAreNotLoweredUntilTheNextMenuFrame)
{
    LobbyProgress = LobbyCode::kLobbyStarted;
    // Three errors while an operation pumps its own frames: the pump never lowers the counter.
    for (int i = 0; i < 3; ++i)
    {
        mModal.OnSessionError(9);
    }
    // The order of check and update matters here: if the update ran first, the counter would be
    // four, which the check refuses, and errors collected during the wait would not open the
    // panel.
    EXPECT_EQ(mModal.GetErrorCounter(), 5);
    // The menu frame after the wait: its check comes before its update lowers the counter.
    LobbyProgress = LobbyCode::kIdle;
    PressAfterOpening({PadKeys::kCross});
    EXPECT_TRUE(mModal.CheckNetworkError(true));
}

// The text is scanned for integer conversions instead of being handed to a printf-style call. %d,
// %i and %u each become the signed code, %% becomes one percent sign, and other conversions or a
// lone percent sign at the end stay as written, since there is no argument for them.
TEST(LobbyErrorTextTest, TheCodeFillsOnlyIntegerConversions)
{
    struct Case
    {
        const char* text;
        const char* filled;
    };
    const Case cases[] = {
        {"Lobby error %d.", "Lobby error -42."},
        {"%i/%u", "-42/-42"},
        {"100%% %d", "100% -42"},
        {"%s%n%x%", "%s%n%x%"},
        {"no code", "no code"},
        {"", ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(LobbyModal::SubstituteErrorCode(String(c.text), -42), String(c.filled));
    }
    // Without a localizer the key is the text; a lost session's text takes no code.
    EXPECT_EQ(LobbyModal::GetNetworkErrorText(LobbyModal::kErrorSessionLost, 7), String("CableDisconnectedText"));
    EXPECT_EQ(LobbyModal::GetNetworkErrorText(LobbyModal::kErrorNone, 7), String());
}

// The buttons argument is a bit mask, and the answer is the bit of the button whose key was
// pressed. A box that opened the dialog itself also hides it and removes its controls, so nothing
// is left for the next row.
TEST_F(LobbyModalTest, MessageBoxAnswersByItsButtons)
{
    struct Case
    {
        int buttons;
        std::vector<int> keys;
        int answer;
    };
    // With buttons 1 the cancel key has no control: the box waits through it for confirm.
    const Case cases[] = {
        {LobbyModal::kButtonCancel | LobbyModal::kButtonRetry, {PadKeys::kCross}, LobbyModal::kButtonRetry},
        {LobbyModal::kButtonCancel | LobbyModal::kButtonRetry, {PadKeys::kTriangle}, LobbyModal::kButtonCancel},
        {LobbyModal::kButtonOk, {PadKeys::kCross}, LobbyModal::kButtonOk},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.buttons);
        PressAfterOpening(c.keys);
        EXPECT_EQ(mModal.LobbyMessageBox(String("Title"), String("Text"), c.buttons), c.answer);
        EXPECT_FALSE(mModal.IsDialogShown());
        EXPECT_EQ(mModal.GetDialog().GetControlCount(), 0);
    }
}

TEST_F(LobbyModalTest, OkBoxWaitsThroughCancelForConfirm)
{
    mPad.mReadings.assign(64, PadReading{});
    for (int i = 0; i < 20; ++i)
    {
        mPad.mReadings.push_back(ScriptedPad::Make(0, 0, 0, 0, {PadKeys::kTriangle}));
    }
    mPad.mReadings.push_back(PadReading{});
    mPad.mReadings.push_back(ScriptedPad::Make(0, 0, 0, 0, {PadKeys::kCross}));
    EXPECT_EQ(mModal.LobbyMessageBox(String("Title"), String("Text"), LobbyModal::kButtonOk), LobbyModal::kButtonOk);
    // Readings 0 to 63 are empty, 64 to 83 hold triangle, 84 is empty and 85 holds cross. A
    // position of at least 86 proves that the box read as far as cross and did not take one of the
    // triangle frames for an answer.
    EXPECT_GE(mPad.mNext, 86u);
}

TEST_F(LobbyModalTest, AMessageBoxOnTheShownDialogLeavesItShown)
{
    mModal.ShowLobbyDialog();
    PressAfterOpening({PadKeys::kCross});
    EXPECT_EQ(mModal.LobbyMessageBox(String("T"), String("X"), LobbyModal::kButtonOk), LobbyModal::kButtonOk);
    EXPECT_TRUE(mModal.IsDialogShown());
    // The dialog stays open for whoever showed it, so the box's answer must not remain in mResult,
    // where it could be taken for an answer to the dialog itself.
    EXPECT_EQ(mModal.GetDialog().mResult, DialogBox::kNoResult);
    mModal.HideLobbyDialog();
    EXPECT_FALSE(mModal.IsDialogShown());
    EXPECT_TRUE(mModal.GetDialog().mDone);
}

TEST_F(LobbyModalTest, ADialogHiddenBeforeItsFirstFrameClosesAtOnce)
{
    mModal.ShowLobbyDialog();
    mModal.HideLobbyDialog();
    EXPECT_FALSE(mModal.IsDialogShown());
    // And one shown again after it opens and closes as usual.
    mModal.ShowLobbyDialog();
    // One frame is enough to start the box opening. The test pumps no more, yet mDone is set when
    // HideLobbyDialog returns, so hiding sees the closing through by itself.
    mModal.PumpLobbyFrame();
    mModal.HideLobbyDialog();
    EXPECT_FALSE(mModal.IsDialogShown());
    EXPECT_TRUE(mModal.GetDialog().mDone);
}

TEST_F(LobbyModalTest, ACancelledWaitReportsTheCancelAndALateResultLeavesTheNextWaitAlone)
{
    // Without this control triangle would have nothing to act on, and the wait below could not be
    // cancelled.
    mModal.GetDialog().AddControl(LobbyModal::kKeyCancel, String("$Conditions.Cancel"));
    mModal.ShowLobbyDialog();
    LobbyProgress = LobbyCode::kLookupPending;
    PressAfterOpening({PadKeys::kTriangle});
    // True means the user cancelled. The lookup is still unanswered at that point, so its result
    // can arrive while a later operation is waiting.
    EXPECT_TRUE(mModal.WaitWhilePendingOrCancelled(LobbyCode::kLookupPending));
    LobbyProgress = LobbyCode::kAuthConnectPending;
    EXPECT_FALSE(WriteLobbyResult(LobbyCode::kLookupResolved));
    EXPECT_EQ(LobbyProgress, LobbyCode::kAuthConnectPending);
    EXPECT_TRUE(WriteLobbyResult(LobbyCode::kAuthConnected));
    // The result was written before the wait begins, so the wait finds another code than the
    // pending one and returns; progress keeps the result for the caller to read.
    mModal.WaitWhilePending(LobbyCode::kAuthConnectPending);
    EXPECT_EQ(LobbyProgress, LobbyCode::kAuthConnected);
}

TEST_F(LobbyModalTest, NoticesWaitForPopUpsThenShowOneAfterAnotherForTwoSeconds)
{
    EXPECT_EQ(mModal.QueueNotice(String("A"), String("first")), LobbyModal::kKeyCancel);
    EXPECT_EQ(mModal.QueueNotice(String("B"), String("second")), LobbyModal::kKeyCancel);
    // 200 frames are 6200 ms, about three times a notice's display time, so the count of two shows
    // that time does not run for notices while pop-ups are disabled.
    MenuFrames(200);
    EXPECT_EQ(mModal.GetNoticeCount(), 2);
    mModal.EnablePopUps(true);
    // 31 ms frames: a notice shows for 2 s, 65 frames.
    int frames = 0;
    // The limit of 1000 frames turns a notice that never expires into a failed check instead of an
    // endless loop.
    while (mModal.GetNoticeCount() == 2 && frames < 1000)
    {
        MenuFrames(1);
        ++frames;
    }
    EXPECT_NEAR(frames, 65, 2);
    // The notice that has run out leaves the front of the queue and the next one moves to index 0,
    // with its own two seconds starting then.
    EXPECT_EQ(mModal.GetNotice(0).mHeader.GetText(), String("B"));
    frames = 0;
    while (mModal.GetNoticeCount() == 1 && frames < 1000)
    {
        MenuFrames(1);
        ++frames;
    }
    EXPECT_NEAR(frames, 65, 2);
}

} // namespace

/*
 * Lets a lobby operation wait for its answer while the lobby and the menu go on running: the
 * caller opens the panel and loops over PumpLobbyFrame until the progress code or the dialog's
 * result changes. Network errors take another path: the hooks raise a counter, MenuFrameUpdate
 * lowers it, and CheckNetworkError opens the panel once it is full. Both paths share one
 * DialogBox, so each clears the old result before it waits. Queued notices have boxes of their
 * own, which MenuFrameUpdate updates and draws.
 */
#include "online/menus/LobbyModal.h"

#include "base/system/ConsoleSystem.h"
#include "base/system/PadDevice.h"
#include "base/system/PadReading.h"
#include "core/object/GlobalContext.h"
#include "online/menus/LobbyProgress.h"
#include "ui/menu/DialogBox.h"
#include "ui/menu/ZORMenu.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace
{

} // namespace

// Copies the text in one pass and puts the value in for each matching conversion. The value itself
// is not scanned again, so a "%d" inside it stays. With the value "-5" and the conversions "diu",
// "Code %d, 100%%" becomes "Code -5, 100%".
String LobbyModal::SubstituteValue(const String& text, const String& value, const char* conversions)
{
    String out;
    const char* p = text.GetText();
    while (*p != '\0')
    {
        // strchr also finds the terminating zero, so without the test of p[1] a lone "%" at the
        // end would match and p would step past the text. As it is, that last "%" is copied as a
        // plain character.
        if (p[0] == '%' && p[1] != '\0' && std::strchr(conversions, p[1]) != nullptr)
        {
            out += value;
            p += 2;
        }
        else if (p[0] == '%' && p[1] == '%')
        {
            out += '%';
            p += 2;
        }
        else
        {
            out += *p;
            ++p;
        }
    }
    return out;
}

String LobbyModal::SubstituteErrorCode(const String& text, int32_t code)
{
    // The longest value, "-2147483648", takes 12 bytes with its terminator.
    char number[16];
    std::snprintf(number, sizeof(number), "%d", int(code));
    return SubstituteValue(text, String(number), "diu");
}

LobbyModal::LobbyModal(NetworkStateMachine* machine)
    : mMachine(machine != nullptr ? machine : &NetworkStateMachine::GetInstance()),
      mDialog(std::make_unique<DialogBox>())
{
    // The panel stays up while a chosen answer is acted on; HideLobbyDialog closes it.
    mDialog->mWaitForClose = false;
    mDialog->mDone = false;
    (void)mClock.Init();
}

LobbyModal::~LobbyModal() = default;

void LobbyModal::ShowLobbyDialog()
{
    if (!mDialogShown)
    {
        // A new box opens at its first update; one shown before opens again from where it closed.
        if (mDialog->mFades.mTime > 0.0f)
        {
            mDialog->StartOpenAnimation();
            mDialog->AnimateResize();
        }
        mDialogShown = true;
    }
    // Cleared even when the panel is already up, because an answer left from the last question
    // would end the next wait at once.
    mDialog->mResult = DialogBox::kNoResult;
    mDialog->mDone = false;
}

void LobbyModal::HideLobbyDialog()
{
    if (!mDialogShown)
    {
        return;
    }
    mDialog->mResult = DialogBox::kNoResult;
    mDialog->mDone = false;
    // A box that has not run a frame yet shows nothing to close, and its first update would start its opening over
    // the close.
    if (mDialog->mFades.mTime > 0.0f)
    {
        mDialog->StartCloseAnimation();
        // The closing takes frames, so this blocks and pumps until the dialog is done.
        // mDialogShown has to stay set meanwhile, as PumpLobbyFrame updates the dialog only under
        // that flag.
        while (!mDialog->mDone && IsHostRunning())
        {
            PumpLobbyFrame();
        }
    }
    mDialog->ClearControls();
    mDialogShown = false;
}

float LobbyModal::AdvanceClock()
{
    // While a menu runs, its clock is the one that counts and the own clock is not stepped. Both
    // count milliseconds: a delta of 20 gives 0.02 seconds.
    ZORMenu* menu = ZORMenu::Current;
    if (menu != nullptr)
    {
        menu->SkipFrameTime();
        gGlobalContext.mTime = float(double(menu->mClock.mTime) * 0.001);
        return float(menu->mClock.mDelta) * 0.001f;
    }
    (void)mClock.Update();
    gGlobalContext.mTime = float(double(mClock.mTime) * 0.001);
    return float(mClock.mDelta) * 0.001f;
}

bool LobbyModal::IsHostRunning()
{
    return gSystem == nullptr || gSystem->IsRunning();
}

double LobbyModal::GetClockSeconds() const
{
    const GameClock& clock = ZORMenu::Current != nullptr ? ZORMenu::Current->mClock : mClock;
    return double(clock.mTime) * 0.001;
}

// The order matters: the lobby's update may write the progress code the caller waits for, the menu
// draws before the dialog so that the panel lies on top, and the presentation comes last so that
// both appear in the same frame.
void LobbyModal::PumpLobbyFrame(bool readPad)
{
    const bool running = IsLobbyClientRunning();
    mMachine->Update(running, running);
    const float dt = AdvanceClock();
    ZORMenu* menu = ZORMenu::Current;
    if (menu != nullptr)
    {
        menu->DrawFrame();
    }
    // A closed panel stays closed: an operation that shows nothing (a logout without its question) pumps too.
    if (mDialogShown)
    {
        ControllerDevice* pad = ZORMenu::GetInputPad();
        PadReading reading = {};
        if (readPad && pad != nullptr && pad->Update(&reading))
        {
            mDialog->HandleInput(reading);
        }
        mDialog->Update(dt);
        mDialog->Draw();
    }
    if (menu != nullptr)
    {
        menu->PresentFrame();
    }
}

void LobbyModal::WaitWhilePending(int32_t pending)
{
    while (LobbyProgress == pending && IsHostRunning())
    {
        PumpLobbyFrame();
    }
}

// The code is tested before the dialog's result: when an answer and a cancel fall in the same
// frame, the answer wins and this returns false. A stopped host gives false too, so the caller
// still has to look at LobbyProgress.
bool LobbyModal::WaitWhilePendingOrCancelled(int32_t pending)
{
    while (LobbyProgress == pending && IsHostRunning())
    {
        if (mDialog->mResult == kKeyCancel)
        {
            return true;
        }
        PumpLobbyFrame();
    }
    return false;
}

int LobbyModal::LobbyMessageBox(const String& title, const String& text, int buttons)
{
    if ((buttons & (kButtonOk | kButtonCancel | kButtonRetry)) == 0)
    {
        // A box with no control could never be answered.
        return 0;
    }
    // A panel that was already up belongs to the operation around this call. It stays open
    // afterwards, with no controls but with this box's header and text, so that operation has to
    // set its own again.
    const bool wasShown = mDialogShown;
    mDialog->ClearControls();
    mDialog->SetHeader(title);
    mDialog->SetText(text);
    if ((buttons & kButtonOk) != 0)
    {
        mDialog->AddControl(kKeyConfirm, String("$PauseMenu.OK"));
    }
    if ((buttons & kButtonRetry) != 0)
    {
        mDialog->AddControl(kKeyConfirm, String("$Conditions.Retry"));
    }
    if ((buttons & kButtonCancel) != 0)
    {
        mDialog->AddControl(kKeyCancel, String("$Conditions.Cancel"));
    }
    mDialog->mDone = false;
    mDialog->mResult = DialogBox::kNoResult;
    if (!wasShown)
    {
        ShowLobbyDialog();
    }
    while (mDialog->mResult == DialogBox::kNoResult && IsHostRunning())
    {
        PumpLobbyFrame();
    }
    int answer = 0;
    // OK and Retry both answer with kKeyConfirm, so the button is worked out from the request,
    // Retry first. For 6 (Cancel and Retry) confirm gives 4 and cancel gives 2; a host that stops
    // first leaves no result and gives 0.
    if (mDialog->mResult == kKeyConfirm)
    {
        answer = (buttons & kButtonRetry) != 0 ? kButtonRetry : (buttons & kButtonOk) != 0 ? kButtonOk : 0;
    }
    else if (mDialog->mResult == kKeyCancel)
    {
        answer = (buttons & kButtonCancel) != 0 ? kButtonCancel : 0;
    }
    mDialog->ClearControls();
    mDialog->mDone = false;
    mDialog->mResult = DialogBox::kNoResult;
    if (!wasShown)
    {
        HideLobbyDialog();
    }
    return answer;
}

void LobbyModal::ClearNotices()
{
    mNotices.clear();
}

int LobbyModal::QueueNotice(const String& title, const String& text)
{
    auto notice = std::make_unique<DialogBox>();
    notice->SetHeader(title);
    notice->SetText(text);
    notice->mAutoCloseTime = kNoticeSeconds;
    // MenuFrameUpdate removes a notice when its result is kKeyCancel, so the default result has to
    // be that key.
    notice->mDefaultResult = kKeyCancel;
    mNotices.push_back(std::move(notice));
    return kKeyCancel;
}

void LobbyModal::CountError(int32_t kind, int32_t code)
{
    // An error adds 2 and a menu frame takes 1 away. One error in every frame leaves 2, 3, 4 and,
    // after the fourth frame, 5, which is the threshold. The cap lets even a long burst fade
    // within five frames.
    mErrorCounter = std::min(mErrorCounter + 2, kErrorThreshold);
    // The first error of a burst decides what the panel says; later ones only raise the counter. A
    // lost session has no code, so mErrorCode stays 0 for it.
    if (mErrorKind == kErrorNone)
    {
        mErrorKind = kind;
        if (kind != kErrorSessionLost)
        {
            mErrorCode = code;
        }
    }
}

void LobbyModal::ClearNetworkError()
{
    mErrorKind = kErrorNone;
    mErrorCode = 0;
    mErrorCounter = 0;
}

void LobbyModal::OnLobbyError(int32_t code)
{
    if (IsLobbyClientRunning())
    {
        CountError(kErrorLobby, code);
    }
}

void LobbyModal::OnSessionError(int32_t code)
{
    if (IsLobbyClientRunning())
    {
        CountError(kErrorSession, code);
    }
}

void LobbyModal::OnSessionLost()
{
    CountError(kErrorSessionLost, 0);
}

String LobbyModal::GetNetworkErrorText(int32_t kind, int32_t code)
{
    switch (kind)
    {
        case kErrorLobby:
            return SubstituteErrorCode(GetOnlineText(String("TalvexErrorText")), code);
        case kErrorSession:
            return SubstituteErrorCode(GetOnlineText(String("QEBErrorText")), code);
        case kErrorSessionLost:
            return GetOnlineText(String("CableDisconnectedText"));
        default:
            return String();
    }
}

bool LobbyModal::CheckNetworkError(bool normalMenuFrame)
{
    if (mErrorCounter < kErrorThreshold || !normalMenuFrame || mErrorKind == kErrorNone)
    {
        return false;
    }
    mDialog->SetHeader(String("$Online.NetworkErrorTitle"));
    mDialog->SetText(GetNetworkErrorText(mErrorKind, mErrorCode));
    mDialog->ClearControls();
    mDialog->AddControl(kKeyConfirm, String("$Online.Abort"));
    mDialog->mResult = DialogBox::kNoResult;
    mDialog->mDone = false;
    ShowLobbyDialog();
    while (mDialog->mResult == DialogBox::kNoResult && IsHostRunning())
    {
        PumpLobbyFrame();
    }
    // From here on the panel only informs: without the control it cannot be answered while the
    // lobby is being left.
    mDialog->RemoveControl(kKeyConfirm);
    mDialog->SetText(String("$Online.DisconnectingDueToError"));
    OnNetworkErrorAbort();
    // Cleared after the abort, so that errors counted while leaving are forgotten too and cannot
    // open the panel again.
    ClearNetworkError();
    OnNetworkErrorCleared();
    return true;
}

void LobbyModal::MenuFrameUpdate()
{
    // Lowered before the lobby's update, so that an error reported in this frame keeps its full
    // weight until the next one. Pumped frames do not pass here, so during a wait the errors add
    // up without fading.
    mErrorCounter = std::max(mErrorCounter - 1, 0);
    if (mErrorCounter == 0)
    {
        mErrorKind = kErrorNone;
        mErrorCode = 0;
    }
    const bool running = IsLobbyClientRunning();
    mMachine->Update(running, running);
    OnMenuFrameLobby();
    if (mNotices.empty() || !mPopUpsEnabled)
    {
        return;
    }
    // The menu's frame has advanced its clock already; without a menu the own clock steps.
    float dt = 0.0f;
    if (ZORMenu::Current != nullptr)
    {
        dt = float(ZORMenu::Current->mClock.mDelta) * 0.001f;
    }
    else
    {
        (void)mClock.Update();
        dt = float(mClock.mDelta) * 0.001f;
    }
    // Only the front box gets time, so the others start theirs when they reach the front.
    DialogBox& notice = *mNotices.front();
    notice.Update(dt);
    notice.Draw();
    if (notice.mResult == kKeyCancel)
    {
        // This destroys the box behind the notice reference, so nothing may use it afterwards.
        mNotices.erase(mNotices.begin());
    }
}

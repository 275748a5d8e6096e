/*
 * Runs dialog boxes that hold up their caller: each entry point fills mDialogBox and then stays in
 * RunDialogFrames, which updates, draws and presents whole menu frames until the box has its
 * answer. A box opened by BeginDialogBoxScope is reused by the calls that follow until
 * EndDialogBoxScope. With no such scope, each call makes a temporary box and ends it itself. The
 * loop can return with the box already gone, so code after it tests the pointer again.
 */
#include "base/system/ConsoleSystem.h"
#include "base/system/PadDevice.h"
#include "base/system/Report.h"
#include "core/script/CoreScript.h"
#include "entity/control/ControllerBindings.h"
#include "entity/control/PadKeys.h"
#include "ui/menu/DialogBox.h"
#include "ui/menu/ZORMenu.h"

namespace
{

// A temporary timed box gives this much of its time to its opening.
constexpr float kTemporaryTimerShare = 0.15f;
// The key code a box that closes itself at a scope's end reports.
constexpr int32_t kScopeEndResult = 12;
constexpr float kScopeEndDelay = 0.1f;

} // namespace

// Replaces the box's controls with those in a list of the form "key;label|key;label". A part
// without a semicolon leaves both name and label empty.
void ZORMenu::SetDialogControls(DialogBox& box, const String& controls)
{
    box.ClearControls();
    const char* text = controls.GetText();
    const int length = controls.GetLength();
    int start = 0;
    // The bound is inclusive so that the last part, which has no bar after it, ends the loop
    // cleanly. "A;Yes|B;No" is 10 long: the parts end at 5 and 10, and start goes from 0 to 6 to
    // 11.
    while (start <= length)
    {
        int end = start;
        while (end < length && text[end] != '|')
        {
            ++end;
        }
        const String part = controls.Mid(start, end - start);
        // Moved on before the empty test, as the continue below would otherwise repeat the same
        // part forever.
        start = end + 1;
        // An empty list, or an empty part between two bars, holds no control.
        if (part.GetLength() == 0)
        {
            continue;
        }
        const int separator = part.Find(';');
        String name;
        String label;
        if (separator >= 0)
        {
            name = part.Left(separator);
            label = part.Mid(separator + 1, part.GetLength() - separator - 1);
        }
        const int32_t code = ControllerBindings::MenuListKeyToCode(name);
        // The control is still added, so its label keeps its place in the box.
        if (code == PadKeys::kUnbound)
        {
            ReportUnder("Menu", "The dialog control \"%s\" names no key: it can never be chosen", part.GetText());
        }
        box.AddControl(code, label);
    }
}

// Scopes do not nest: a second begin keeps the existing box, and a single end removes it.
void ZORMenu::BeginDialogBoxScope()
{
    if (mDialogBox == nullptr)
    {
        mDialogBox = std::make_unique<DialogBox>();
    }
}

// Lets the box close on screen before freeing it, by running more frames with no pad input until
// it reports itself done. Without a box it returns at once.
void ZORMenu::EndDialogBoxScope()
{
    if (mDialogBox == nullptr)
    {
        return;
    }
    mDialogBox->mWaitForClose = true;
    mDialogBox->mResult = DialogBox::kNoResult;
    // A box that was just answered still has this set, and the loop would then not run a single
    // frame.
    mDialogBox->mDone = false;
    mDialogBox->mDefaultResult = kScopeEndResult;
    // Counted on the box's own clock: at 3.0 seconds it closes at 3.1.
    mDialogBox->mAutoCloseTime = mDialogBox->mFades.mTime + kScopeEndDelay;
    RunDialogFrames(DialogStep::kNone, 0.0f, String());
    mDialogBox.reset();
}

// Returns when the box is done or gone, when its step has ended, or when the system stops running.
// Only the timer step uses timeLeft, and only the hold step uses function.
void ZORMenu::RunDialogFrames(DialogStep step, float timeLeft, const String& function)
{
    bool answered = false;
    while (mDialogBox != nullptr && !mDialogBox->mDone)
    {
        if (mListener != nullptr)
        {
            mListener->OnBeforeFrame(mUpdateMask);
        }
        AdvanceClock();
        if (step == DialogStep::kHold)
        {
            ReadPad();
        }
        UpdateFrame();
        DrawFrame();
        if (mListener != nullptr)
        {
            mListener->OnAfterFrame(mUpdateMask);
        }
        // The clock's step is in milliseconds and the box counts in seconds: 20 becomes 0.02.
        const float dt = float(mClock.mDelta) * 0.001f;
        mDialogBox->Update(dt);
        mDialogBox->Draw();
        bool ended = false;
        // DialogBoxOnTimer clears the controls, so a timed box reads the pad only if some were
        // added while it is showing.
        if (step == DialogStep::kPadToBox || (step == DialogStep::kTimer && mDialogBox->GetControlCount() > 0))
        {
            ControllerDevice* pad = GetInputPad();
            PadReading reading = {};
            if (pad != nullptr && pad->Update(&reading))
            {
                mDialogBox->HandleInput(reading);
            }
        }
        if (step == DialogStep::kTimer)
        {
            timeLeft -= dt;
            // With 0.05 seconds and steps of 0.02, the time left goes 0.03, 0.01, -0.01, which
            // makes three frames.
            ended = timeLeft < 0.0f;
        }
        // Acted on at the end of the pass, so the last frame is still presented.
        const bool running = gSystem == nullptr || gSystem->IsRunning();
        PresentFrame();
        if (step == DialogStep::kHold)
        {
            // Asked after each frame until it answers true, then not again. The loop goes on until
            // the box has fully opened, so an early answer does not cut its opening short. A
            // failed call is reported and tried again on the next frame.
            if (!answered && mScript != nullptr && mScript->GetContext().HasFunction(function.GetText()))
            {
                bool result = false;
                if (mScript->GetContext().CallFunctionWithResult(function.GetText(), 'b', &result))
                {
                    answered = result;
                }
                else
                {
                    ReportUnder("Menu", "The menu script failed in \"%s\": %s", function.GetText(),
                                mScript->GetContext().GetLastError().GetText());
                }
            }
            // The function may have ended the scope itself.
            ended = mDialogBox == nullptr || (answered && mDialogBox->IsOpened());
        }
        if (ended || !running)
        {
            return;
        }
    }
}

// Negative seconds mean no time limit, so the default result passed here goes unused.
int ZORMenu::RunDialogBox(const String& header, const String& text, const String& controls)
{
    return RunDialogBoxWithTimeout(header, text, controls, DialogBox::kNoResult, -1.0f);
}

// Waits for a choice or the time limit and returns the key slot of the result, not its key code.
int ZORMenu::RunDialogBoxWithTimeout(const String& header, const String& text, const String& controls,
                                     int32_t defaultResult, float seconds)
{
    // Has to be read before the scope begins, since the pointer is set from then on.
    const bool temporary = mDialogBox == nullptr;
    BeginDialogBoxScope();
    mDialogBox->ClearControls();
    mDialogBox->mResult = DialogBox::kNoResult;
    mDialogBox->mDone = false;
    mDialogBox->mWaitForClose = false;
    mDialogBox->SetHeader(header);
    mDialogBox->SetText(text);
    SetDialogControls(*mDialogBox, controls);
    const bool timed = seconds >= 0.0f;
    if (timed)
    {
        mDialogBox->mDefaultResult = defaultResult;
        mDialogBox->mAutoCloseTime = mDialogBox->mFades.mTime + seconds;
    }
    RunDialogFrames(DialogStep::kPadToBox, 0.0f, String());
    // Taken before EndDialogBoxScope, which clears the result and frees the box.
    const int slot = GetKeySlotOfCode(mDialogBox != nullptr ? mDialogBox->mResult : DialogBox::kNoResult);
    if (timed && mDialogBox != nullptr)
    {
        // A box of the script's scope does not close itself later.
        mDialogBox->mAutoCloseTime = -1.0f;
    }
    if (temporary)
    {
        EndDialogBoxScope();
    }
    return slot;
}

// Shows a box for a set time and returns no result. A temporary one waits 0.15 seconds less, so 2
// seconds become 1.85 before its closing starts; a box in a scope gets the full time.
void ZORMenu::DialogBoxOnTimer(const String& header, const String& text, float seconds)
{
    const bool temporary = mDialogBox == nullptr;
    BeginDialogBoxScope();
    mDialogBox->ClearControls();
    mDialogBox->mResult = DialogBox::kNoResult;
    mDialogBox->mDone = false;
    mDialogBox->mWaitForClose = false;
    mDialogBox->SetHeader(header);
    mDialogBox->SetText(text);
    RunDialogFrames(DialogStep::kTimer, temporary ? seconds - kTemporaryTimerShare : seconds, String());
    if (temporary)
    {
        EndDialogBoxScope();
    }
}

// Keeps the box up until the named script function returns true. That function may end the scope
// itself, in which case the closing call below finds no box and returns.
void ZORMenu::DialogBoxOnHold(const String& header, const String& text, const String& function)
{
    const bool temporary = mDialogBox == nullptr;
    BeginDialogBoxScope();
    mDialogBox->mResult = DialogBox::kNoResult;
    mDialogBox->mDone = false;
    mDialogBox->SetHeader(header);
    mDialogBox->SetText(text);
    mDialogBox->ClearControls();
    RunDialogFrames(DialogStep::kHold, 0.0f, function);
    if (temporary)
    {
        EndDialogBoxScope();
    }
}

// Rewrites the box in place without running frames. Its result, done flag and closing time are
// untouched, so a wait in progress carries on.
void ZORMenu::ChangeCurrentDialogBox(const String& header, const String& text, const String& controls)
{
    if (mDialogBox == nullptr)
    {
        return;
    }
    mDialogBox->SetHeader(header);
    mDialogBox->SetText(text);
    SetDialogControls(*mDialogBox, controls);
}

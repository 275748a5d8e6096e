/*
 * Brings the network adapter and then the lobby client up and down behind one dialog panel, and
 * turns the callbacks of the network states into values of LobbyProgress. A step writes a pending
 * code, queues a state on the machine and pumps frames until a callback such as OnAdapterStarted
 * replaces that code or the user cancels. The caller then reads LobbyProgress to choose between
 * going on, offering a retry and giving up. The lobby client needs a started adapter, so shutdown
 * closes the client first and stops the adapter second.
 */
#include "online/menus/NetworkStateMachineToMenuInterface.h"

#include "online/menus/LobbyProgress.h"
#include "ui/menu/DialogBox.h"

#include <memory>

void NetworkStateMachineToMenuInterface::RunPending(int32_t pending, std::unique_ptr<NetworkState> state)
{
    // Must come before AddState: written later, it could overwrite a result the state had already
    // reported, and the wait would have nothing left to end it.
    LobbyProgress = pending;
    GetMachine().AddState(std::move(state));
    WaitWhilePending(pending);
}

void NetworkStateMachineToMenuInterface::PumpForSeconds(double seconds)
{
    (void)AdvanceClock();
    // With the clock at 10.0 and seconds at 2.0, frames are pumped while the clock reads 12.0 or
    // less, unless the host stops first.
    const double until = GetClockSeconds() + seconds;
    while (GetClockSeconds() <= until && IsHostRunning())
    {
        PumpLobbyFrame();
    }
}

// Returns true only when both the adapter and the lobby client have started. Giving up in the
// first loop returns at once, as no adapter is up yet; giving up in the second falls through to
// the shutdown below.
bool NetworkStateMachineToMenuInterface::SetNetworkInitAdapterState(const String& name, const String& device)
{
    ClearNetworkError();
    for (;;)
    {
        if (!StartAdapterStep(name, device))
        {
            return false;
        }
        if (LobbyProgress == LobbyCode::kAdapterStarted)
        {
            break;
        }
        if (!ReportAdapterError())
        {
            return false;
        }
    }
    for (;;)
    {
        if (!StartLobbyClientStep())
        {
            break;
        }
        if (LobbyProgress == LobbyCode::kLobbyStarted)
        {
            return true;
        }
        if (!ReportLobbyClientError())
        {
            break;
        }
    }
    // The adaptor is never left running behind a failed start.
    SetNetworkDeInitState();
    return false;
}

// True means the attempt ended with a result, good or bad, which the caller must read from
// LobbyProgress. False means the user cancelled or the host is stopping, so no error box should
// follow.
bool NetworkStateMachineToMenuInterface::StartAdapterStep(const String& name, const String& device)
{
    DialogBox& dialog = GetDialog();
    dialog.SetHeader(String("$Online.InitAdapterTitle"));
    dialog.SetText(String("$Online.InitAdapterText"));
    dialog.ClearControls();
    dialog.AddControl(kKeyCancel, String("$Conditions.Cancel"));
    ShowLobbyDialog();
    auto state = std::make_unique<NetworkAdapterStartState>(device, name, this);
    // Read before the move below, which leaves the pointer empty; cancelling needs the id later.
    const int32_t id = state->GetId();
    LobbyProgress = LobbyCode::kAdapterStartPending;
    GetMachine().AddState(std::move(state));
    const bool cancelled = WaitWhilePendingOrCancelled(LobbyCode::kAdapterStartPending);
    dialog.ClearControls();
    if (!cancelled)
    {
        return IsHostRunning();
    }
    // A result that still arrives finds the code moved on and is ignored.
    GetMachine().CancelState(id);
    LobbyProgress = LobbyCode::kIdle;
    HideLobbyDialog();
    return false;
}

bool NetworkStateMachineToMenuInterface::ReportAdapterError()
{
    const char* text = "$Online.NetworkInitFailed";
    switch (LobbyProgress)
    {
        case LobbyCode::kAdapterNoInterface:
            text = "$Online.NoInterfaceFound";
            break;
        case LobbyCode::kAdapterNoProvider:
            text = "$Online.CouldNotContactProvider";
            break;
        case LobbyCode::kAdapterBadAccount:
            text = "$Online.ProviderAccountPasswordWrong";
            break;
        case LobbyCode::kAdapterTimedOut:
            text = "$Online.AdapterInitTimedOut";
            break;
        // Codes without a text of their own keep the general failure message set above.
        default:
            break;
    }
    const int answer = LobbyMessageBox(String("$Online.InitAdapterTitle"), String(text), kButtonCancel | kButtonRetry);
    LobbyProgress = LobbyCode::kIdle;
    if (answer == kButtonRetry)
    {
        return true;
    }
    HideLobbyDialog();
    return false;
}

bool NetworkStateMachineToMenuInterface::StartLobbyClientStep()
{
    DialogBox& dialog = GetDialog();
    dialog.SetHeader(String("$Online.InitAdapterTitle"));
    dialog.SetText(String("$Online.InitTalvexText"));
    dialog.ClearControls();
    dialog.AddControl(kKeyCancel, String("$Conditions.Cancel"));
    ShowLobbyDialog();
    auto state = std::make_unique<LobbyStartUpState>(this);
    const int32_t id = state->GetId();
    LobbyProgress = LobbyCode::kLobbyStartPending;
    GetMachine().AddState(std::move(state));
    while (dialog.mResult == DialogBox::kNoResult && IsHostRunning())
    {
        if (LobbyProgress != LobbyCode::kLobbyStartPending)
        {
            dialog.ClearControls();
            dialog.mDone = false;
            dialog.mResult = DialogBox::kNoResult;
            return true;
        }
        PumpLobbyFrame();
    }
    // A stopping host counts as a cancel. LobbyProgress is not reset on this path: still at
    // kLobbyStartPending, it makes SetNetworkDeInitState queue the lobby shutdown as well as the
    // adapter stop.
    const bool cancelled = dialog.mResult == kKeyCancel || !IsHostRunning();
    dialog.ClearControls();
    dialog.mResult = DialogBox::kNoResult;
    if (cancelled)
    {
        GetMachine().CancelState(id);
        return false;
    }
    return true;
}

bool NetworkStateMachineToMenuInterface::ReportLobbyClientError()
{
    DialogBox& dialog = GetDialog();
    dialog.ClearControls();
    dialog.mDone = false;
    dialog.mResult = DialogBox::kNoResult;
    if (LobbyMessageBox(String("$Online.InitAdapterTitle"), String("$Online.TalvexInitFailed"),
                        kButtonCancel | kButtonRetry) != kButtonRetry)
    {
        return false;
    }
    LobbyProgress = LobbyCode::kLobbyStartPending;
    return true;
}

void NetworkStateMachineToMenuInterface::SetNetworkDeInitState()
{
    GetDialog().SetHeader(String("$Online.DeInitTitle"));
    GetDialog().SetText(String("$Online.DeInitText"));
    ShowLobbyDialog();
    // Relies on the numeric order of the codes: below kLobbyStartPending the lobby client is
    // skipped and just the adapter is stopped. Renumbering them changes what gets shut down.
    if (LobbyProgress >= LobbyCode::kLobbyStartPending)
    {
        RunPending(LobbyCode::kLobbyClosePending, std::make_unique<LobbyShutDownState>(this));
    }
    RunPending(LobbyCode::kAdapterStopPending, std::make_unique<NetworkAdapterStopState>(this));
    PumpForSeconds(kDeInitSeconds);
    // The panel stays: the next operation opens on it without a new fade.
    LobbyProgress = LobbyCode::kIdle;
}

void NetworkStateMachineToMenuInterface::OnAdapterStarted()
{
    (void)WriteLobbyResult(LobbyCode::kAdapterStarted);
}

void NetworkStateMachineToMenuInterface::OnAdapterStartFailed(int32_t code)
{
    (void)WriteLobbyResult(GetAdapterStartFailure(code));
}

void NetworkStateMachineToMenuInterface::OnLobbyStarted()
{
    (void)WriteLobbyResult(LobbyCode::kLobbyStarted);
}

void NetworkStateMachineToMenuInterface::OnLobbyStartFailed()
{
    (void)WriteLobbyResult(LobbyCode::kLobbyStartFailed);
}

void NetworkStateMachineToMenuInterface::OnLobbyClosed()
{
    // Ends the wait on kLobbyClosePending by moving to the next pending code. OnLobbyCloseFailed
    // writes the same value, so the adapter is stopped even when the lobby did not close properly.
    LobbyProgress = LobbyCode::kAdapterStopPending;
}

void NetworkStateMachineToMenuInterface::OnLobbyCloseFailed()
{
    LobbyProgress = LobbyCode::kAdapterStopPending;
}

void NetworkStateMachineToMenuInterface::OnAdapterStopped()
{
    (void)WriteLobbyResult(LobbyCode::kIdle);
}

void NetworkStateMachineToMenuInterface::OnNetworkErrorAbort()
{
    // Logging out comes first, before the shutdown takes the lobby client and adapter away.
    LogoutAndDisconnect();
    SetNetworkDeInitState();
}

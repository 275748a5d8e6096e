#pragma once

#include "base/containers/String.h"
#include "core/world/GameClock.h"
#include "online/lobby/NetworkStateMachine.h"

#include <cstdint>
#include <memory>
#include <vector>

class DialogBox;

// What the menus' modal lobby operations share: the one progress and question panel, the frame pump that keeps the
// lobby and the menu running while an operation waits, message boxes on that panel, the watch for network errors
// with its fading counter, and the notice panels that wait until the menu script enables popups. The lobby calls the
// error hooks from its update; the menu runner calls CheckNetworkError before and MenuFrameUpdate after every menu
// frame. Main thread only.
class LobbyModal : public NetworkStateMachineListener
{
public:
    // The dialog's key codes: confirm, cancel and the square button.
    static constexpr int32_t kKeyConfirm = 200;
    static constexpr int32_t kKeyCancel = 201;
    static constexpr int32_t kKeySquare = 7;
    // LobbyMessageBox's buttons and answers.
    static constexpr int kButtonOk = 1;
    static constexpr int kButtonCancel = 2;
    static constexpr int kButtonRetry = 4;
    // Errors counted in close succession up to this open the error panel.
    static constexpr int32_t kErrorThreshold = 5;
    static constexpr int32_t kErrorNone = 0;
    static constexpr int32_t kErrorLobby = 1;
    static constexpr int32_t kErrorSession = 2;
    static constexpr int32_t kErrorSessionLost = 3;
    static constexpr float kNoticeSeconds = 2.0f;

    // Over the lobby's state machine; the program's one by default.
    explicit LobbyModal(NetworkStateMachine* machine = nullptr);
    ~LobbyModal() override;
    LobbyModal(const LobbyModal&) = delete;
    LobbyModal& operator=(const LobbyModal&) = delete;

    NetworkStateMachine& GetMachine() const { return *mMachine; }
    DialogBox& GetDialog() { return *mDialog; }
    bool IsDialogShown() const { return mDialogShown; }

    void ShowLobbyDialog();
    void HideLobbyDialog();
    // One frame while an operation waits: the lobby, the menu's clock and frame, the first pad into the dialog, the
    // dialog, the presentation. Without the pad the wait cannot be answered or cancelled.
    void PumpLobbyFrame(bool readPad = true);
    // Frames while LobbyProgress holds the pending code (and the host runs).
    void WaitWhilePending(int32_t pending);
    // The same, also ended by the dialog's cancel; true when the player cancelled while the code was still pending.
    bool WaitWhilePendingOrCancelled(int32_t pending);
    // A message panel on the dialog with the buttons (kButtonOk | kButtonCancel | kButtonRetry); the answer is one of
    // the buttons, or 0 (at once for a box without buttons).
    int LobbyMessageBox(const String& title, const String& text, int buttons);
    // A panel that shows for two seconds once popups are enabled, after those queued before it; 201.
    int QueueNotice(const String& title, const String& text);
    int GetNoticeCount() const { return int(mNotices.size()); }
    const DialogBox& GetNotice(int index) const { return *mNotices[size_t(index)]; }
    void EnablePopUps(bool enabled) { mPopUpsEnabled = enabled; }
    bool ArePopUpsEnabled() const { return mPopUpsEnabled; }

    // NetworkStateMachineListener: counted only while the lobby client runs, except a lost session.
    void OnLobbyError(int32_t code) override;
    void OnSessionError(int32_t code) override;
    void OnSessionLost() override;
    int32_t GetErrorCounter() const { return mErrorCounter; }
    int32_t GetErrorKind() const { return mErrorKind; }
    int32_t GetErrorCode() const { return mErrorCode; }
    // Forgets the errors counted so far: a new start of the adaptor begins with none.
    void ClearNetworkError();
    // The error panel when errors came in close succession and the menu runs a normal frame; true when it opened (the
    // lobby was then left through OnNetworkErrorAbort and the menu told through OnNetworkErrorCleared).
    bool CheckNetworkError(bool normalMenuFrame);
    // The counter's fade, the lobby and the first waiting notice.
    void MenuFrameUpdate();
    // The error panel's text for the kind and code: the lobby's and the session's texts take the code.
    static String GetNetworkErrorText(int32_t kind, int32_t code);
    // The text with the code in place of "%d" (or "%i", "%u") and "%%" as a percent sign; any other conversion stays
    // as it is, so that a text cannot make the formatting read what it was not given.
    static String SubstituteErrorCode(const String& text, int32_t code);
    // The same with the value in place of every conversion of those letters.
    static String SubstituteValue(const String& text, const String& value, const char* conversions);

    // The clock that times the panels while no menu runs; tests freeze it to a fixed frame.
    GameClock mClock;

protected:
    // After the player acknowledged a network error: leave the lobby and stop the adaptor. Here nothing.
    virtual void OnNetworkErrorAbort() {}
    // Once the error is forgotten: send the menu back to the network start. Here nothing.
    virtual void OnNetworkErrorCleared() {}
    // After the lobby's update in MenuFrameUpdate: the interface's buddy list and system message.
    virtual void OnMenuFrameLobby() {}

private:
    void CountError(int32_t kind, int32_t code);

protected:
    // The frame time in seconds from the running menu's clock, or from the own clock.
    float AdvanceClock();
    // Destroys every waiting notice.
    void ClearNotices();
    // Waits end when the host stops.
    static bool IsHostRunning();
    // The running menu's clock time in seconds, or the own clock's.
    double GetClockSeconds() const;

private:
    NetworkStateMachine* mMachine;
    std::unique_ptr<DialogBox> mDialog;
    std::vector<std::unique_ptr<DialogBox>> mNotices;
    bool mDialogShown = false;
    bool mPopUpsEnabled = false;
    int32_t mErrorCounter = 0;
    int32_t mErrorKind = kErrorNone;
    int32_t mErrorCode = 0;
};

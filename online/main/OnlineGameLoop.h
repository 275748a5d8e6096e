#pragma once

#include "base/containers/Array.h"
#include "base/containers/Counted.h"
#include "base/containers/String.h"
#include "core/object/CoreObject.h"
#include "online/lobby/NetworkStateMachine.h"
#include "online/main/OnlineGameHost.h"
#include "ui/hud/GameNotice.h"
#include "ui/menu/ZORMenu.h"

#include <cstdint>

class DrovmarkGameSettings;

// One online game on this console: made by class for each game by the session loop, started, run frame by frame until
// one of its three stop flags is set, then ended. It keeps the game's phase through the replicated phase object (pre
// game, in game, post game: moved on the host only), publishes this console's ready value, counts the time limit down
// with its warnings, keeps the lobby's record of the game fresh, ends the game on network failures (an error load
// above 5, a lost link, a phase object missing for 20 s) and after 6000 s of game time without pad activity, and runs
// the game's frame body inside every frame of the in-game menu as the menu's listener. Scripts reach it as
// "gGameLoop". Main thread only.
class OnlineGameLoop : public CoreObject, public MenuListener, public NetworkStateMachineListener
{
    DROVMARK_DECLARE_CLASS(OnlineGameLoop)

public:
    static constexpr int32_t kErrorLoadLimit = 5;
    static constexpr float kIdleLimitSeconds = 6000.0f;
    static constexpr float kPhaseGiveUpSeconds = 20.0f;
    static constexpr float kLobbyRefreshSeconds = 25.0f;
    // The settings' time of a game without a time limit.
    static constexpr int32_t kUnlimitedTime = 65535;

    OnlineGameLoop();
    ~OnlineGameLoop() override;

    // The game system, the network and the phase the loop runs on; all three outlive the game (until End).
    void Bind(OnlineGameHost& host, OnlineGamePhase& phase);

    // Whether the in-game lobby menu is queued before and after the game (on until told otherwise).
    void ShowInGameMenus(bool show) { mShowInGameMenus = show; }
    void Start(const Counted<DrovmarkGameSettings>& settings);
    void RunFrame();
    void End();
    // The time warnings: new notices for the time text, then every notice moved on by dt (finished ones removed).
    void UpdateTimeNotices(float dt);
    void SetPhase(int32_t phase);

    bool HasEnded() const { return mEnded; }
    bool IsQuit() const { return mQuit; }
    bool IsBackToLobby() const { return mBackToLobby; }
    bool IsStopped() const { return mEnded || mBackToLobby || mQuit; }
    int32_t GetErrorLoad() const { return mErrorLoad; }
    const String& GetTimeText() const { return mTimeText; }
    const Array<GameNotice>& GetTimeNotices() const { return mNotices; }
    DrovmarkGameSettings* GetSettings() const { return mGameSettings.Get(); }

    // Script methods.
    int32_t GetState() const;
    void EndGame() { mEnded = true; }
    void SwitchToPauseMenu() {}
    void SwitchToNonSpectator() {}
    void SwitchToSpectator() {}
    int32_t GetGameTime() const;
    String GetTimeString() const { return mTimeText; }
    String GetGameTypeText() const;

    // The lobby's listener.
    void OnLobbyError(int32_t code) override;
    void OnSessionError(int32_t code) override;
    void OnSessionLost() override;

    // The in-game menu's listener: the menu only finishes each frame, the game's frame body begins and clears it.
    void OnMenuBegin(int& updateMask, Array<Counted<CoreObject>>& loadedObjects) override;
    void OnMenuEnd(int& updateMask) override;
    void OnBeforeFrame(int& updateMask) override;

    int32_t mReady = 0;

private:
    void RunFrameBody();
    // Reports the phase when it is not the one last seen.
    void NotePhase(float now);
    void UpdateTimeText();
    void RefreshLobby();
    void CheckIdle();
    void AddError();

    OnlineGameHost* mHost = nullptr;
    OnlineGamePhase* mPhase = nullptr;
    float mPreGameTime = 0.0f;
    float mLastLobbyRefresh = 0.0f;
    String mTimeText;
    // The remaining seconds while the time text shows them, else -1.
    int32_t mRemaining = -1;
    Array<GameNotice> mNotices;
    bool mShowInGameMenus = true;
    bool mEnded = false;
    bool mQuit = false;
    bool mBackToLobby = false;
    bool mFullUpdate = false;
    bool mLobbyRefreshNeeded = false;
    Counted<DrovmarkGameSettings> mGameSettings;
    Array<Counted<CoreObject>> mMenuObjects;
    int32_t mErrorLoad = 0;
    float mLastActivity = 0.0f;
    OnlinePadState mPadSnapshot;
    bool mInQueuedMenus = false;
    // The game time at the first frame whose negotiation found no phase object; negative until then.
    float mPhaseMissingSince = -1.0f;
    int32_t mPublishedReady = -1;
    bool mPlayTimerRunning = false;
    // The phase the frames last saw (each change is reported) and the game time at the start.
    int32_t mSeenPhase = 0;
    float mStartTime = 0.0f;
};

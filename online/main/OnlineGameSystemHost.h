#pragma once

#include "base/containers/Counted.h"
#include "game/system/MenuHooks.h"
#include "online/main/OnlineGameHost.h"
#include "online/main/OnlineSessionLoop.h"
#include "online/main/ReplicatedOnlineGamePhase.h"

#include <functional>

class GameSystem;
class InGameMenuMessageQueue;
class InGameNotifications;
class NetworkStateMachineToMenuInterface;
class OnlinePlayerStats;

// The online session's and game loop's host in the program: the application's level, frame and game description,
// pad 0, the network game manager and the lobby's state machine with its reports, and the game world's replicated
// phase. The quit request is the session's (the program asked to end, a frame limit). Main thread only.
class OnlineGameSystemHost : public OnlineGameHost, public OnlineSessionGame
{
public:
    OnlineGameSystemHost(GameSystem& application, InGameNotifications& network);
    ~OnlineGameSystemHost() override;

    void SetQuitRequest(std::function<bool()> quit) { mQuit = std::move(quit); }

    // OnlineSessionGame.
    GamePlayInfo& GetGamePlayInfo() override;
    void InitTimer() override;
    void StartLevel() override;
    ObjectDatabase* GetWorldDatabase() override;
    OnlineGameHost& GetGameHost() override { return *this; }
    OnlineGamePhase& GetGamePhase() override { return mPhase; }
    void UseSessionObjects(InGameMenuMessageQueue* queue, NetworkStateMachineToMenuInterface* lobby,
                           const Counted<OnlinePlayerStats>& statistics) override;

    float GetGameTime() override;
    void RunQueuedMenus() override;
    void QueueInGameMenu(bool firstPlayerOnly) override;
    void BeginFrame() override;
    bool Update(int32_t updateMask) override;
    void EndFrame() override;
    void ProcessMenuCommands() override;
    void UseMenuListener(MenuListener* listener) override;
    bool IsQuitRequested() override;
    bool IsRunning() override;
    bool IsAbortRequested() override;
    void SetLevelFinished() override;
    void EndLevel() override;
    int32_t GetGameMode() override;
    bool GetTimeLimit(float& seconds) override;
    int32_t GetPlayerCount() override;
    bool ReadPad(OnlinePadState& state) override;
    bool IsHost() override;
    void UpdateNetwork(float gameTime) override;
    void UpdateLobby(bool full) override;
    bool HasErrorRun(int32_t& code) override;
    bool IsSessionActive() override;
    bool TakeLobbyRefreshRequest() override;
    void MarkGameEnding() override;
    int32_t GetServerLatencyMs() override;
    void RefreshLobbyRecord(DrovmarkGameSettings* settings, bool end) override;
    void FlushLobby() override;
    CoreObject* GetLobbyInterface() override;
    void ForwardLobbyError(int32_t code) override;
    void ForwardSessionError(int32_t code) override;
    void ForwardSessionLost() override;
    void LeaveGame() override;

private:
    GameSystem& mApplication;
    InGameNotifications& mNetwork;
    InGameMenuMessageQueue* mMenuQueue = nullptr;
    NetworkStateMachineToMenuInterface* mLobby = nullptr;
    Counted<OnlinePlayerStats> mStatistics;
    std::function<bool()> mQuit;
    ReplicatedOnlineGamePhase mPhase;
    // The menu hooks the game's listener replaced, while it is in use.
    bool mMenuHooksReplaced = false;
    MenuHooks mSavedMenuHooks;
};

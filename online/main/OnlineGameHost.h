#pragma once

#include <cstdint>

class CoreObject;
class MenuListener;
class DrovmarkGameSettings;

// Pad 0 as the idle check reads it: the sixteen buttons' pressures (pressed above 0.1) and the four stick axes.
struct OnlinePadState
{
    float mButtons[16] = {};
    float mAxes[4] = {};
};

// What the online game loop asks of the game system and of the network game manager: the frame's steps, the game
// description's values, pad 0 and the game world's link. OnlineGameSystemHost is the program's, over the application
// and the manager; tests record the calls. Main thread only.
class OnlineGameHost
{
public:
    virtual ~OnlineGameHost() = default;

    // The game system.
    virtual float GetGameTime() = 0;
    virtual void RunQueuedMenus() = 0;
    // Queues the in-game lobby menu for every local player, or only the first, skipping a player whose menu is queued.
    virtual void QueueInGameMenu(bool firstPlayerOnly) = 0;
    virtual void BeginFrame() = 0;
    // True when the level reports itself finished.
    virtual bool Update(int32_t updateMask) = 0;
    virtual void EndFrame() = 0;
    virtual void ProcessMenuCommands() = 0;
    // The listener the queued menus run with while the game runs (null after it).
    virtual void UseMenuListener(MenuListener* listener) = 0;
    virtual bool IsQuitRequested() = 0;
    // False once the program is asked to end (the system object stops running).
    virtual bool IsRunning() = 0;
    virtual bool IsAbortRequested() = 0;
    virtual void SetLevelFinished() = 0;
    virtual void EndLevel() = 0;
    // The game description: mode, time limit (false for none), player entries.
    virtual int32_t GetGameMode() = 0;
    virtual bool GetTimeLimit(float& seconds) = 0;
    virtual int32_t GetPlayerCount() = 0;
    // False when pad 0 cannot be read.
    virtual bool ReadPad(OnlinePadState& state) = 0;

    // The game world.
    virtual bool IsHost() = 0;
    virtual void UpdateNetwork(float gameTime) = 0;
    virtual void UpdateLobby(bool full) = 0;
    // True once the error run reached its threshold, with its code.
    virtual bool HasErrorRun(int32_t& code) = 0;
    virtual bool IsSessionActive() = 0;
    // A refresh of the game's lobby record asked for by the manager (a client came or went), taken once.
    virtual bool TakeLobbyRefreshRequest() = 0;
    virtual void MarkGameEnding() = 0;
    virtual int32_t GetServerLatencyMs() = 0;
    // Reports the game to the lobby (with the end flag at the game's end) and, with settings, updates the lobby's
    // record of its world from them.
    virtual void RefreshLobbyRecord(DrovmarkGameSettings* settings, bool end) = 0;
    // Runs the lobby until its queued requests are gone (bounded: a request that never answers does not hold the
    // game's end for ever).
    virtual void FlushLobby() = 0;
    // The lobby script interface (null without one) and what the loop passes on to its listener.
    virtual CoreObject* GetLobbyInterface() = 0;
    virtual void ForwardLobbyError(int32_t code) = 0;
    virtual void ForwardSessionError(int32_t code) = 0;
    virtual void ForwardSessionLost() = 0;
    // The manager's end of a game: this console's replicated players, the world left, the manager reset.
    virtual void LeaveGame() = 0;
};

// The replicated game phase and the players' ready flags, as the online game loop drives them: the host owns the
// phase object and moves it from 0 (pre game) to 16 (in game) to 32 (post game); every console publishes its own ready
// value. Main thread only.
class OnlineGamePhase
{
public:
    static constexpr int32_t kPreGame = 0;
    static constexpr int32_t kInGame = 16;
    static constexpr int32_t kPostGame = 32;
    // A negotiation's result when the phase object is not there (yet).
    static constexpr int32_t kNotAvailable = 5;

    virtual ~OnlineGamePhase() = default;
    // Makes the phase object (on the host) and this console's ready object.
    virtual void Create(bool host) = 0;
    virtual int32_t Negotiate() = 0;
    // False while no phase record exists.
    virtual bool HasPhase() = 0;
    virtual int32_t GetPhase() = 0;
    virtual void SetPhase(int32_t phase) = 0;
    virtual void PublishReady(int32_t ready) = 0;
    // Whether enough consoles are ready for the host to start the game.
    virtual bool ReadyRuleHolds() = 0;
    // The session clock's seconds since the game's start stamped in the phase record.
    virtual float GetSessionGameTime() = 0;
    // Gives the phase object up when this console owns it.
    virtual void Release() = 0;
};

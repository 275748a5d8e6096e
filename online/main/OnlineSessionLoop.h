#pragma once

#include "base/containers/Counted.h"
#include "base/containers/String.h"

#include <cstdint>
#include <functional>

class DrovmarkGameSettings;
class GamePlayInfo;
class InGameMenuMessageQueue;
class InGameNotifications;
class NetworkStateMachineToMenuInterface;
class ObjectDatabase;
class OnlineGameHost;
class OnlineGameLoop;
class OnlineGamePhase;
class OnlinePlayerStats;

// The front end of each turn, where the player chooses or creates a game: the lobby's menus, or a plan that stands in
// for them. Main thread only.
class OnlineFrontEnd
{
public:
    virtual ~OnlineFrontEnd() = default;
    // Runs until a game is chosen, which is then the lobby interface's current game, its level, scripts, mode and bots
    // in the game description. False when the player quits instead.
    virtual bool Run(NetworkStateMachineToMenuInterface& lobby, GamePlayInfo& game) = 0;
    // The game chosen has started: what the player does in the in-game lobby menu can be done here instead.
    virtual void OnGameStarted(OnlineGameLoop& /*game*/) {}
    // Whether the game shows the in-game lobby menu; a front end without a pad to answer it stands in for it.
    virtual bool ShowsInGameMenus() const { return true; }
    // Before each frame of the game, with the game world's link.
    virtual void OnGameFrame(OnlineGameLoop& /*game*/, const InGameNotifications& /*network*/) {}
};

// What the session loop asks of the game system, beside the network game manager it is given. Main thread only.
class OnlineSessionGame
{
public:
    virtual ~OnlineSessionGame() = default;
    virtual GamePlayInfo& GetGamePlayInfo() = 0;
    virtual void InitTimer() = 0;
    virtual void StartLevel() = 0;
    // The running level's objects; null before a level.
    virtual ObjectDatabase* GetWorldDatabase() = 0;
    virtual float GetGameTime() = 0;
    // The game loop's frame and phase, for each game.
    virtual OnlineGameHost& GetGameHost() = 0;
    virtual OnlineGamePhase& GetGamePhase() = 0;
    // The in-game menus' queue and the lobby's interface the session made, for the game's frames.
    virtual void UseSessionObjects(InGameMenuMessageQueue* queue, NetworkStateMachineToMenuInterface* lobby,
                                   const Counted<OnlinePlayerStats>& statistics) = 0;
};

// The main loop of the online program: one game a turn. Each turn runs the front end, connects this console to the
// game world of the game chosen (giving up after 30 s of connecting), adds the bots, loads and starts the level, joins
// the world "Test", runs the game's frames until it ends, goes back to the lobby or the player quits, and tears the
// game down; only a quit ends the loop. Main thread only.
class OnlineSessionLoop
{
public:
    // The longest the connection may stay in its connecting state.
    static constexpr float kConnectWaitSeconds = 30.0f;

    OnlineSessionLoop(OnlineSessionGame& game, InGameNotifications& network, OnlineFrontEnd& frontEnd);
    ~OnlineSessionLoop();
    OnlineSessionLoop(const OnlineSessionLoop&) = delete;
    OnlineSessionLoop& operator=(const OnlineSessionLoop&) = delete;

    // The clock the connection's wait is measured on, in seconds (the session component's by default).
    void SetWaitClock(std::function<float()> clock) { mWaitClock = std::move(clock); }

    // Until the player quits.
    void Run();

    // The session's objects, for the tests.
    NetworkStateMachineToMenuInterface* GetLobbyInterface() const { return mLobby.Get(); }
    OnlinePlayerStats* GetStatistics() const { return mStatistics.Get(); }
    // The game being played; null between games.
    const OnlineGameLoop* GetGameLoop() const { return mGameLoop.Get(); }
    int GetTurnsPlayed() const { return mTurnsPlayed; }
    int GetGamesStarted() const { return mGamesStarted; }

private:
    void Prepare();
    // One turn; false once the player quits.
    bool RunTurn();
    // False when the connection failed or stayed in its connecting state for too long.
    bool Connect(DrovmarkGameSettings* settings);

    OnlineSessionGame& mGame;
    InGameNotifications& mNetwork;
    OnlineFrontEnd& mFrontEnd;
    std::function<float()> mWaitClock;
    Counted<NetworkStateMachineToMenuInterface> mLobby;
    Counted<OnlinePlayerStats> mStatistics;
    Counted<InGameMenuMessageQueue> mMenuQueue;
    Counted<OnlineGameLoop> mGameLoop;
    Counted<DrovmarkGameSettings> mSettings;
    int mTurnsPlayed = 0;
    int mGamesStarted = 0;
};

// Adds one player configuration per bot, each on the side the network game manager picks for it ("Bot 0", "Bot 1",
// ...; "ENEMY" to everybody in Deathmatch).
void AddBotConfigurations(GamePlayInfo& game, InGameNotifications& network, int32_t bots);

#pragma once

#include "base/containers/String.h"
#include "online/lobby/LobbyStartUpStates.h"
#include "online/main/OnlineSessionLoop.h"

#include <cstdint>

class GameSettings;
class NetworkSystem;

// An online game played without the lobby's menus: what the player would choose there, read from a small text, one
// "key value" line each ('#' starts a comment line):
//   role host|join        host: this console creates the game; join: it joins the game of the "MultiPlayer" world
//   mode NAME             the game mode by its option name, in any case (Deathmatch, Team deathmatch, Supply drop,
//                         Domination, Assault, Defend and destroy)
//   level NAME            the level, with its game-mode script (script NAME) and mission script (mission NAME)
//   bots N                the bots a hosted game adds (0 to 15, default 0)
//   time N                the time limit in seconds (1 or more; without it the game has none)
//   frames N              the most frames the game runs before the program ends (1 or more; default no limit)
//   consoles N            the player is ready once this many consoles are in the game world (1 to 8, default 1)
//   port N                the game world's port in place of the "MultiPlayer" one (1 to 65535), for a server on a
//                         free port
// Names are of letters, digits, '_', '.' and '-'. role, mode, level, script and mission are needed.
struct OnlinePlan
{
    bool mHost = true;
    int32_t mMode = 0;
    String mLevel;
    String mModeScript;
    String mMission;
    int32_t mBots = 0;
    int32_t mTimeLimit = 0; // 0: none
    int32_t mFrames = 0;    // 0: no limit
    int32_t mPort = 0;      // 0: the "MultiPlayer" settings' port
    int32_t mConsoles = 1;

    // False with the reason ("plan.txt:3: unknown key \"colour\"") for a text that is not a whole plan.
    [[nodiscard]] bool Parse(const String& text, const char* fileName, String& why);
};

// The front end of a plan: its one game, then the player quits. The game comes from the "MultiPlayer" settings'
// world, with the plan's options in the lobby's game and the game description.
class OnlinePlanFrontEnd : public OnlineFrontEnd, public LobbyStartUpListener
{
public:
    // What the menus do before any game: the network comes up (the host's own, by the configuration's name alone) and
    // the lobby client and the session component start. False, reported, when one of them does not.
    [[nodiscard]] bool StartNetwork(NetworkSystem& network);
    void OnLobbyStarted() override { mLobbyStart = 1; }
    void OnLobbyStartFailed() override { mLobbyStart = 0; }

    // The world is that of the given settings (the "MultiPlayer" ones); none leaves the lobby's game as it is.
    OnlinePlanFrontEnd(const OnlinePlan& plan, const GameSettings* world) : mPlan(plan), mWorld(world) {}
    bool Run(NetworkStateMachineToMenuInterface& lobby, GamePlayInfo& game) override;
    // The plan's player is ready once the plan's consoles are in the world, as one who chose "Ready" in the in-game
    // lobby menu then.
    void OnGameFrame(OnlineGameLoop& game, const InGameNotifications& network) override;
    // The plan answers for the in-game lobby menu, which would wait on a pad nobody holds.
    bool ShowsInGameMenus() const override { return false; }

private:
    OnlinePlan mPlan;
    const GameSettings* mWorld;
    bool mPlayed = false;
    // -1 while the lobby's start-up runs, then 1 or 0.
    int mLobbyStart = -1;
};

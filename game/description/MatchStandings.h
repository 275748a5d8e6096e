#pragma once

#include "base/containers/String.h"

#include <cstdint>

class CoreScript;

// Who leads a match: the best player by score and deaths, and the winning faction by the game mode's rule. The
// players come in their entries' order; the scripted modes ask the game-mode script, whose missing functions answer
// 0 (and an empty faction name).

// One player's place in a match: its statistics' score (kills and points), its deaths, its faction's name.
struct PlayerStanding
{
    int32_t mScore = 0;
    int32_t mDeaths = 0;
    String mFaction;
};

// The spawn limit of a match: a player is still in while its deaths are below the max spawn count.
struct SpawnLimit
{
    bool mActive = false;
    int32_t mMaxSpawns = 0;

    bool IsIn(const PlayerStanding& player) const { return !mActive || player.mDeaths < mMaxSpawns; }
};

// The index of the best player: -1 without players. Without a spawn limit a higher score wins, an equal score with
// fewer deaths; with one, only a player still in can take the lead, and an equal score also takes it from a player
// who is out.
int32_t ChooseBestPlayer(const PlayerStanding* players, int32_t count, const SpawnLimit& limit);

// The winning faction, "UCF", "DRASKARI" or the empty text: with a spawn limit the only faction still in; then by
// game mode: team deathmatch by points, supply drop and domination by the objectives that finish the mode (the
// script's "GetSupplyCount", "GetDominationSwitchCount") then by points, assault the team that still defends (or
// else attacks), defend and destroy the team with more objectives ("GetTeamObjectiveCount", "GetTeamFaction").
String ChooseBestTeam(const PlayerStanding* players, int32_t count, const SpawnLimit& limit, int32_t gameMode,
                      int32_t ucfPoints, int32_t draskariPoints, int32_t ucfObjectives, int32_t draskariObjectives,
                      CoreScript* gameModeScript);

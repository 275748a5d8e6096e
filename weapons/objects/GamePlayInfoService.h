#pragma once

#include "core/world/InstalledService.h"

#include <cstdint>

// The game description as the objectives of the multiplayer modes read and score it: the game mode (4 is
// Domination), and the points and objectives of the two factions' statistics (GamePlayInfo::GetFactionStatistics,
// FactionStatistics::AddPoints). game/ implements it over the application's game description and the start-up table
// installs it; while none is, the mode reads as the story mode and nothing is scored. Main thread only.
class GamePlayInfoService : public InstalledService<GamePlayInfoService>
{
public:
    static constexpr int32_t kGameModeDomination = 4;

    virtual ~GamePlayInfoService() = default;

    virtual int32_t GetGameMode() = 0;
    // FactionStatistics::AddPoints on the statistics of the faction (its bits masked with 0x7F00: 0x100 or 0x200);
    // false when the faction has no statistics.
    virtual bool AddPoints(uint32_t faction, int32_t points) = 0;
    // Objectives of the faction's statistics += count; false when the faction has none.
    virtual bool AddObjectives(uint32_t faction, int32_t count) = 0;

protected:
    GamePlayInfoService() = default;
};

#pragma once

#include "base/containers/String.h"
#include "online/records/PlayerStatisticsRecord.h"

#include <cstdint>
#include <memory>

// Another player as the lobby's player and buddy requests describe them. This is the seam to the online player
// statistics object of the records folder (OnlinePlayerStats): until it takes this place, the requests fill these
// fields, with the account's 52-byte lifetime statistics record, and make new players through the factory.
struct LobbyPlayer
{
    int32_t mPlayerId = 0;
    String mName;
    String mRankName;
    int32_t mStatus = 0; // 0 offline, 1 in the lobby, 2 in a game's lobby, 3 playing
    String mGame;
    int32_t mGameId = 0;
    String mChannel;
    int32_t mChannelId = 0;
    PlayerStatisticsRecord mStatistics;

    // Both names at once, as every answer that names a player sets them.
    void SetNames(const String& name)
    {
        mName = name;
        mRankName = name;
    }

    using Factory = std::shared_ptr<LobbyPlayer> (*)();
    static void SetFactory(Factory factory);
    static std::shared_ptr<LobbyPlayer> Create();
};

#pragma once

#include <cstddef>
#include <cstdint>

// The lifetime statistics of an account as the lobby keeps them: 13 little-endian 32-bit words at the start of the
// account's statistics block. They arrive from the lobby in player answers and leave in reports, so they are written
// and read word by word, never overlaid on the bytes.
struct PlayerStatisticsRecord
{
    static constexpr size_t kSize = 52;
    static constexpr int kAwardCount = 5;

    int32_t mRating = 0;
    // Beserker, Brutal, Hawk, Fodder, Coward.
    int32_t mAwardTotals[kAwardCount] = {};
    int32_t mRank = 0;
    int32_t mTotalTime = 0; // seconds
    int32_t mGamesPlayed = 0;
    int32_t mGamesWon = 0;
    int32_t mTotalKills = 0;
    int32_t mTotalHeadshots = 0;
    int32_t mTotalDeaths = 0;

    // The byte offsets of the words.
    static constexpr size_t kRatingOffset = 0;
    static constexpr size_t kAwardTotalsOffset = 4;
    static constexpr size_t kRankOffset = 24;
    static constexpr size_t kTotalTimeOffset = 28;
    static constexpr size_t kGamesPlayedOffset = 32;
    static constexpr size_t kGamesWonOffset = 36;
    static constexpr size_t kTotalKillsOffset = 40;
    static constexpr size_t kTotalHeadshotsOffset = 44;
    static constexpr size_t kTotalDeathsOffset = 48;

    void Write(uint8_t (&bytes)[kSize]) const;
    // False, and the record left as it was, when fewer than kSize bytes are given.
    bool Read(const uint8_t* bytes, size_t size);
};
static_assert(PlayerStatisticsRecord::kAwardTotalsOffset + 4 * PlayerStatisticsRecord::kAwardCount ==
              PlayerStatisticsRecord::kRankOffset);
static_assert(PlayerStatisticsRecord::kTotalDeathsOffset + 4 == PlayerStatisticsRecord::kSize);

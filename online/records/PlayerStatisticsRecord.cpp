#include "online/records/PlayerStatisticsRecord.h"

#include "base/system/ByteOrder.h"

namespace
{

void StoreWord(uint8_t* bytes, size_t offset, int32_t value)
{
    const uint32_t word = static_cast<uint32_t>(value);
    for (size_t i = 0; i < 4; ++i)
    {
        bytes[offset + i] = static_cast<uint8_t>(word >> (8 * i));
    }
}

int32_t LoadWord(const uint8_t* bytes, size_t offset)
{
    return static_cast<int32_t>(LoadLittleU32(bytes + offset));
}

} // namespace

void PlayerStatisticsRecord::Write(uint8_t (&bytes)[kSize]) const
{
    StoreWord(bytes, kRatingOffset, mRating);
    for (int i = 0; i < kAwardCount; ++i)
    {
        StoreWord(bytes, kAwardTotalsOffset + 4 * static_cast<size_t>(i), mAwardTotals[i]);
    }
    StoreWord(bytes, kRankOffset, mRank);
    StoreWord(bytes, kTotalTimeOffset, mTotalTime);
    StoreWord(bytes, kGamesPlayedOffset, mGamesPlayed);
    StoreWord(bytes, kGamesWonOffset, mGamesWon);
    StoreWord(bytes, kTotalKillsOffset, mTotalKills);
    StoreWord(bytes, kTotalHeadshotsOffset, mTotalHeadshots);
    StoreWord(bytes, kTotalDeathsOffset, mTotalDeaths);
}

bool PlayerStatisticsRecord::Read(const uint8_t* bytes, size_t size)
{
    if (bytes == nullptr || size < kSize)
    {
        return false;
    }
    mRating = LoadWord(bytes, kRatingOffset);
    for (int i = 0; i < kAwardCount; ++i)
    {
        mAwardTotals[i] = LoadWord(bytes, kAwardTotalsOffset + 4 * static_cast<size_t>(i));
    }
    mRank = LoadWord(bytes, kRankOffset);
    mTotalTime = LoadWord(bytes, kTotalTimeOffset);
    mGamesPlayed = LoadWord(bytes, kGamesPlayedOffset);
    mGamesWon = LoadWord(bytes, kGamesWonOffset);
    mTotalKills = LoadWord(bytes, kTotalKillsOffset);
    mTotalHeadshots = LoadWord(bytes, kTotalHeadshotsOffset);
    mTotalDeaths = LoadWord(bytes, kTotalDeathsOffset);
    return true;
}

/*
 * Holds the statistics record to one fixed byte layout, in both directions. Golden() sets by field
 * the values that kGolden spells out in bytes, so writing the one must give the other and reading
 * must lead back. A change to either needs the same change in both.
 */
#include "online/records/PlayerStatisticsRecord.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{

// Rating 612, awards 1..5, rank 10, 3600 s, 7 played, 2 won, 40 kills, 9 head shots, -2 deaths (any word may come
// from the lobby negative).
constexpr uint8_t kGolden[PlayerStatisticsRecord::kSize] = {
    0x64, 0x02, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x03, 0x00, 0x00, 0x00, 0x04, 0x00,
    0x00, 0x00, 0x05, 0x00, 0x00, 0x00, 0x0A, 0x00, 0x00, 0x00, 0x10, 0x0E, 0x00, 0x00, 0x07, 0x00, 0x00, 0x00,
    0x02, 0x00, 0x00, 0x00, 0x28, 0x00, 0x00, 0x00, 0x09, 0x00, 0x00, 0x00, 0xFE, 0xFF, 0xFF, 0xFF,
};

PlayerStatisticsRecord Golden()
{
    PlayerStatisticsRecord record;
    record.mRating = 612;
    for (int i = 0; i < PlayerStatisticsRecord::kAwardCount; ++i)
    {
        record.mAwardTotals[i] = i + 1;
    }
    // A rating of 612 would compute to rank 9, so 10 can only come from the record itself.
    record.mRank = 10;
    record.mTotalTime = 3600;
    record.mGamesPlayed = 7;
    record.mGamesWon = 2;
    record.mTotalKills = 40;
    record.mTotalHeadshots = 9;
    record.mTotalDeaths = -2;
    return record;
}

TEST(PlayerStatisticsRecordTest, WritesTheWordsInTheirOrder)
{
    uint8_t bytes[PlayerStatisticsRecord::kSize] = {};
    Golden().Write(bytes);
    EXPECT_EQ(std::memcmp(bytes, kGolden, sizeof(bytes)), 0);
}

TEST(PlayerStatisticsRecordTest, ReadsTheWordsBack)
{
    PlayerStatisticsRecord record;
    ASSERT_TRUE(record.Read(kGolden, sizeof(kGolden)));
    const PlayerStatisticsRecord expected = Golden();
    // Compares the whole object at once, so a field that Read missed would show.
    EXPECT_EQ(std::memcmp(&record, &expected, sizeof(record)), 0);
    // The rank is taken as it stands, not recomputed from the rating.
    EXPECT_EQ(record.mRank, 10);
}

TEST(PlayerStatisticsRecordTest, AShortRecordIsRefusedWhole)
{
    PlayerStatisticsRecord record;
    record.mRating = 77;
    // One byte short is enough for refusal, and nothing is stored before it: the rating keeps 77
    // although its own bytes were there. Null data is refused too.
    EXPECT_FALSE(record.Read(kGolden, sizeof(kGolden) - 1));
    EXPECT_FALSE(record.Read(nullptr, sizeof(kGolden)));
    EXPECT_EQ(record.mRating, 77);
    EXPECT_EQ(record.mTotalDeaths, 0);
}

} // namespace

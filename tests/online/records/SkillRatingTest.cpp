#include "online/records/SkillRating.h"

#include <gtest/gtest.h>

namespace
{

TEST(SkillRatingTest, AKillMovesThePointsOfItsBand)
{
    const struct
    {
        int32_t mKiller;
        int32_t mVictim;
        int32_t mKillerAfter;
        int32_t mVictimAfter;
    } cases[] = {
        {400, 1000, 425, 975},  // 25 points for a gap of -600
        {1000, 450, 1000, 450}, // a gap of 500 moves nothing
        {995, 980, 1000, 970},  // 10 points; the killer is clamped, the victim is not
        {0, kObjectiveSkillRating, 20, 480},
        {1000, kObjectiveSkillRating, 1000, 500},
        {500, 500, 510, 490},   // gap 0
        {599, 500, 609, 490},   // gap 99
        {100, 1101, 100, 1000}, // below -1000 nothing moves, but both are clamped
        {0, 5, 12, 0},          // -5: 12 points, the victim clamped at 0
        {200, 500, 216, 484},   // -300: 16
        {199, 500, 219, 480},   // -301: 20
        {0, 901, 50, 851},      // -901: 50
        {0, 900, 40, 860},      // -900: 40
        {-50, 2000, 0, 1000},   // out of range on both sides: clamped, nothing moved
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.mKiller << " kills " << c.mVictim);
        int32_t killer = c.mKiller;
        int32_t victim = c.mVictim;
        ExchangeSkillRating(killer, victim);
        EXPECT_EQ(killer, c.mKillerAfter);
        EXPECT_EQ(victim, c.mVictimAfter);
    }
}

TEST(SkillRatingTest, EveryGapFallsInOneBand)
{
    // The points as a table of band ends, walked once for every gap from -1100 to 600.
    const struct
    {
        int32_t mLowest;
        int32_t mPoints;
    } bands[] = {{500, 0},   {400, 2},   {300, 4},   {200, 6},   {100, 8},   {0, 10},    {-100, 12}, {-200, 14},
                 {-300, 16}, {-500, 20}, {-600, 25}, {-700, 30}, {-800, 35}, {-900, 40}, {-1000, 50}};
    for (int32_t gap = -1100; gap <= 600; ++gap)
    {
        int32_t expected = 0;
        for (const auto& band : bands)
        {
            if (gap >= band.mLowest)
            {
                expected = band.mPoints;
                break;
            }
        }
        // A pair around 500, so that no clamp hides the points (gaps below -1000 leave the range: the table above).
        int32_t own = 500 + gap / 2 + gap % 2;
        int32_t other = 500 - gap / 2;
        ASSERT_EQ(own - other, gap);
        const int32_t ownBefore = own;
        const int32_t otherBefore = other;
        ExchangeSkillRating(own, other);
        if (ownBefore >= 0)
        {
            EXPECT_EQ(own - ownBefore, expected) << gap;
            EXPECT_EQ(otherBefore - other, expected) << gap;
        }
    }
}

TEST(SkillRatingTest, RanksOfRatings)
{
    const struct
    {
        int32_t mRating;
        int32_t mRank;
    } cases[] = {{0, 1},   {149, 1},  {150, 2},  {199, 2},  {200, 3},  {499, 8},   {500, 9}, {501, 9},
                 {649, 9}, {650, 10}, {699, 10}, {700, 11}, {999, 16}, {1000, 17}, {-20, 1}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.mRating);
        EXPECT_EQ(RankOfSkillRating(c.mRating), c.mRank);
    }
}

// A rank past the table (1000 points earn 17) takes the last title instead of reading past the table.
TEST(SkillRatingTest, RankTitleKeys)
{
    const struct
    {
        int32_t mRank;
        const char* mKey;
    } cases[] = {{0, "$Online.Rank0$ "},     {1, "$Online.Rank0$ "},   {2, "$Online.Rank1$ "},
                 {4, "$Online.Rank3$ "},     {16, "$Online.Rank15$ "}, {17, "$Online.Rank15$ "},
                 {1000, "$Online.Rank15$ "}, {-3, "$Online.Rank0$ "}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.mRank);
        EXPECT_STREQ(GetRankTitleKey(c.mRank), c.mKey);
    }
}

} // namespace

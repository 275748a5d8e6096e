/*
 * Checks how a player record's raw fields become the texts of the statistics screens, for table 0
 * (campaign) and table 1 (battlefield). Name lookups are tested on their own; the formulas run
 * through a table of cases, each of which fills a few fields of a fresh record and compares one
 * formatted text. Text and NewRecord keep the cases short. Unknown tables and statistics are
 * expected to give empty text.
 */
#include "game/profile/ProfileStatistics.h"

#include "game/profile/PlayerProfileRecord.h"

#include <gtest/gtest.h>

#include <string>

using namespace ProfileRecordLayout;

namespace
{
PlayerProfileRecord NewRecord()
{
    PlayerProfileRecord record;
    record.Create(String("Tester"), 1);
    return record;
}

// Copies the characters into a std::string so that EXPECT_EQ compares contents and prints both
// sides on a failure.
std::string Text(const PlayerProfileRecord& record, int table, int statistic)
{
    return GetStatisticText(record, table, statistic).GetText();
}

// One String is reused for all the lookups, so the empty text after a failed call shows that the
// old name was cleared and not merely left alone. Statistics run from 0 to 22, which makes -1 and
// 23 the nearest values outside.
TEST(ProfileStatistics, NamesAreGivenInTableOrderAndUnknownValuesAreEmpty)
{
    String name;
    EXPECT_TRUE(StatisticsTableToString(1, name));
    EXPECT_STREQ(name.GetText(), "Battlefield");
    EXPECT_FALSE(StatisticsTableToString(2, name));
    EXPECT_STREQ(name.GetText(), "");
    EXPECT_TRUE(StatisticToString(0, name));
    EXPECT_STREQ(name.GetText(), "Name");
    EXPECT_TRUE(StatisticToString(17, name));
    EXPECT_STREQ(name.GetText(), "KillDeathRatio");
    EXPECT_TRUE(StatisticToString(22, name));
    EXPECT_STREQ(name.GetText(), "Coward");
    for (int value : {23, -1})
    {
        EXPECT_FALSE(StatisticToString(value, name));
        EXPECT_STREQ(name.GetText(), "");
    }
}

TEST(ProfileStatistics, ANewProfileShowsZerosAndCorwell)
{
    PlayerProfileRecord record = NewRecord();
    for (int statistic : {1, 2, 3, 9, 10, 11, 12})
    {
        EXPECT_EQ(Text(record, 0, statistic), "0") << statistic;
    }
    // With no levels played as anyone the favourite still has a name: Corwell is the answer when
    // nobody leads.
    EXPECT_EQ(Text(record, 0, 15), "Corwell");
    EXPECT_EQ(Text(record, 0, 0), "DrovmarkTester");
    EXPECT_EQ(Text(record, 1, 0), "DrovmarkTester");
}

TEST(ProfileStatistics, FormulasAndFormats)
{
    struct Case
    {
        const char* mWhat;
        // A plain function pointer is enough because the lambdas capture nothing; each one sets
        // just the fields its case depends on.
        void (*mSet)(PlayerProfileRecord&);
        int mTable;
        int mStatistic;
        const char* mText;
    };
    // Accuracy is rounded and capped: 2 hits of 3 shots is 66.7, shown as 67, and 5 of 3 stops at
    // 100. Speed and average score drop the half: 10 / 4 gives 2 and 90 / 4 gives 22. Without a
    // divisor the plain value is shown (speed 10, score 90, ratio "7 : 1"), but accuracy without
    // shots is 0. Two leaders with 3 levels each fall back to Corwell. A statistic that the chosen
    // table does not show is empty even when its field is set.
    const Case cases[] = {
        {"accuracy", [](PlayerProfileRecord& r) { r.SetInt(kShots, 3), r.SetInt(kHits, 2); }, 0, 12, "67"},
        {"accuracy above 100", [](PlayerProfileRecord& r) { r.SetInt(kShots, 3), r.SetInt(kHits, 5); }, 0, 12, "100"},
        {"accuracy of no shots", [](PlayerProfileRecord& r) { r.SetInt(kShots, -2), r.SetInt(kHits, 5); }, 0, 12, "0"},
        {"battlefield accuracy",
         [](PlayerProfileRecord& r) { r.SetInt(kBattlefieldShots, 4), r.SetInt(kBattlefieldHits, 1); }, 1, 12, "25"},
        {"ratio without deaths", [](PlayerProfileRecord& r) { r.SetInt(kBattlefieldKills, 7); }, 1, 17, "7 : 1"},
        {"ratio", [](PlayerProfileRecord& r) { r.SetInt(kBattlefieldKills, 7), r.SetInt(kBattlefieldDeaths, 3); }, 1,
         17, "2 : 1"},
        {"speed", [](PlayerProfileRecord& r) { r.SetFloat(kCampaignTime, 4), r.SetFloat(kCampaignDistance, 10); }, 0, 3,
         "2"},
        {"speed without time", [](PlayerProfileRecord& r) { r.SetFloat(kCampaignDistance, 10); }, 0, 3, "10"},
        {"average score", [](PlayerProfileRecord& r) { r.SetFloat(kScore, 90), r.SetInt(kGamesPlayed, 4); }, 1, 16,
         "22"},
        {"score without games", [](PlayerProfileRecord& r) { r.SetFloat(kScore, 90); }, 1, 16, "90"},
        {"levels won", [](PlayerProfileRecord& r) { r.SetInt(kLevelsWon, 5); }, 0, 6, "5"},
        {"coward", [](PlayerProfileRecord& r) { r.SetInt(kAwards + 16, 9); }, 1, 22, "9"},
        {"berserker", [](PlayerProfileRecord& r) { r.SetInt(kAwards, 4); }, 1, 18, "4"},
        {"battlefield deaths", [](PlayerProfileRecord& r) { r.SetInt(kBattlefieldDeaths, 6); }, 1, 14, "6"},
        {"favourite Yrsel", [](PlayerProfileRecord& r) { r.SetInt(kLevelsAsYrsel, 2), r.SetInt(kLevelsAsKovra, 1); }, 0,
         15, "Yrsel"},
        {"favourite Velnir", [](PlayerProfileRecord& r) { r.SetInt(kLevelsAsVelnir, 1); }, 0, 15, "Velnir"},
        {"tie of two leaders",
         [](PlayerProfileRecord& r) { r.SetInt(kLevelsAsKovra, 3), r.SetInt(kLevelsAsVelnir, 3); }, 0, 15, "Corwell"},
        {"campaign ranking", [](PlayerProfileRecord& r) { r.SetFloat(kRanking, 5); }, 0, 4, ""},
        {"campaign games played", [](PlayerProfileRecord& r) { r.SetInt(kGamesPlayed, 5); }, 0, 7, ""},
        {"campaign coward", [](PlayerProfileRecord& r) { r.SetInt(kAwards + 16, 9); }, 0, 22, ""},
        {"battlefield favourite", [](PlayerProfileRecord&) {}, 1, 15, ""},
        {"battlefield levels played", [](PlayerProfileRecord& r) { r.SetInt(kLevelsPlayed, 5); }, 1, 5, ""},
        {"unknown table", [](PlayerProfileRecord&) {}, 2, 1, ""},
        {"unknown statistic", [](PlayerProfileRecord&) {}, 0, 23, ""},
    };
    for (const Case& c : cases)
    {
        // Each case starts from a new record, so fields set by an earlier case cannot leak into
        // its result.
        PlayerProfileRecord record = NewRecord();
        c.mSet(record);
        EXPECT_EQ(Text(record, c.mTable, c.mStatistic), c.mText) << c.mWhat;
    }
}
} // namespace

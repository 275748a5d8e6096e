/*
 * Turns the numbers of a profile record into the texts the menus show. GetStatisticText rejects
 * unknown tables, answers the name itself and passes the rest to one function per table, which
 * reads the record at fixed offsets and formats the value. The statistic values double as indices
 * into the name list, so both must keep the same order. Nothing is stored: ratios are worked out
 * anew on each call, with a zero divisor handled apart.
 */
#include "game/profile/ProfileStatistics.h"

#include "game/profile/PlayerProfileRecord.h"

#include <algorithm>

using namespace ProfileRecordLayout;

namespace
{
constexpr const char* kTableNames[] = {"Campaign", "Battlefield"};
// The position is the statistic's value: "Accuracy" is element 12 and kAccuracy is 12. A name
// inserted here without its enumerator would shift all names after it.
constexpr const char* kStatisticNames[] = {
    "Name",         "Time",           "Distance",  "Speed",  "Ranking",  "LevelsPlayed", "LevelsWon",    "GamesPlayed",
    "GamesWon",     "Shots",          "Hits",      "Kills",  "Accuracy", "Headshots",    "PlayerDeaths", "FavChar",
    "AverageScore", "KillDeathRatio", "Berserker", "Brutal", "Hawk",     "Fodder",       "Coward"};

// The longer names ending in Statistic avoid a clash with the offsets of ProfileRecordLayout, such
// as kShots, which the using directive makes visible here.
enum Statistic : int32_t
{
    kNameStatistic,
    kTime,
    kDistance,
    kSpeed,
    kRankingStatistic,
    kLevelsPlayedStatistic,
    kLevelsWonStatistic,
    kGamesPlayedStatistic,
    kGamesWonStatistic,
    kShotsStatistic,
    kHitsStatistic,
    kKillsStatistic,
    kAccuracy,
    kHeadshotsStatistic,
    kPlayerDeaths,
    kFavouriteCharacter,
    kAverageScore,
    kKillDeathRatio,
    kBerserker,
    // Brutal, Hawk and Fodder lie between the two without enumerators of their own;
    // BattlefieldText handles the five values 18 to 22 as a range.
    kCoward = kBerserker + 4,
};

template <size_t N>
bool NameOf(const char* const (&names)[N], int32_t value, String& name)
{
    // The output is overwritten even for an unknown value, so a caller's old text does not survive
    // a false result.
    name = (value >= 0 && value < int32_t(N)) ? String(names[value]) : String();
    return name.GetLength() > 0;
}

String FloatText(float value)
{
    String text;
    // Rounds to a whole number, so 12.7 is shown as "13".
    text.Format("%.0f", double(value));
    return text;
}

String IntText(int32_t value)
{
    String text;
    text.Format("%i", value);
    return text;
}

String Accuracy(int32_t shots, int32_t hits)
{
    // Without shots there is nothing to divide by, and a damaged record could hold a negative
    // count; both give "0".
    if (shots <= 0)
    {
        return FloatText(0.0f);
    }
    // One hit in three shots gives "33". The clamp holds the result at 100 when the record has
    // more hits than shots: 12 hits in 10 shots would be 120.
    return FloatText(std::clamp(float(hits) * 100.0f / float(shots), 0.0f, 100.0f));
}

// The character whose counter is strictly the greatest; Corwell on a tie.
String FavouriteCharacter(const PlayerProfileRecord& record)
{
    const struct
    {
        int mOffset;
        const char* mName;
    } counters[] = {{kLevelsAsCorwell, "Corwell"},
                    {kLevelsAsKovra, "Kovra"},
                    {kLevelsAsYrsel, "Yrsel"},
                    {kLevelsAsVelnir, "Velnir"}};
    for (const auto& candidate : counters)
    {
        bool greatest = true;
        for (const auto& other : counters)
        {
            // An equal counter rules a candidate out, so two leaders rule out each other. With
            // Corwell 3, Kovra 5, Yrsel 5 and Velnir 1 nobody is left, and the fallback is Corwell
            // although his counter is lower.
            if (&other != &candidate && record.GetInt(other.mOffset) >= record.GetInt(candidate.mOffset))
            {
                greatest = false;
            }
        }
        if (greatest)
        {
            return String(candidate.mName);
        }
    }
    return String("Corwell");
}

String CampaignText(const PlayerProfileRecord& record, int32_t statistic)
{
    float time = record.GetFloat(kCampaignTime);
    float distance = record.GetFloat(kCampaignDistance);
    switch (statistic)
    {
        case kTime:
            return FloatText(time);
        case kDistance:
            return FloatText(distance);
        case kSpeed:
            // Without time played the distance itself is shown instead of a division by zero.
            return FloatText(time > 0.0f ? distance / time : distance);
        case kLevelsPlayedStatistic:
            return IntText(record.GetInt(kLevelsPlayed));
        case kLevelsWonStatistic:
            return IntText(record.GetInt(kLevelsWon));
        case kShotsStatistic:
            return IntText(record.GetInt(kShots));
        case kHitsStatistic:
            return IntText(record.GetInt(kHits));
        case kKillsStatistic:
            return IntText(record.GetInt(kKills));
        case kAccuracy:
            return Accuracy(record.GetInt(kShots), record.GetInt(kHits));
        case kHeadshotsStatistic:
            return IntText(record.GetInt(kHeadshots));
        case kPlayerDeaths:
            return IntText(record.GetInt(kDeaths));
        case kFavouriteCharacter:
            return FavouriteCharacter(record);
        // Ranking, games, average score, kill ratio and the awards have no campaign value and end
        // here.
        default:
            return String();
    }
}

String BattlefieldText(const PlayerProfileRecord& record, int32_t statistic)
{
    float time = record.GetFloat(kBattlefieldTime);
    float distance = record.GetFloat(kBattlefieldDistance);
    switch (statistic)
    {
        case kTime:
            return FloatText(time);
        case kDistance:
            return FloatText(distance);
        case kSpeed:
            return FloatText(time > 0.0f ? distance / time : distance);
        case kRankingStatistic:
            return FloatText(record.GetFloat(kRanking));
        case kGamesPlayedStatistic:
            return IntText(record.GetInt(kGamesPlayed));
        case kGamesWonStatistic:
            return IntText(record.GetInt(kGamesWon));
        case kShotsStatistic:
            return IntText(record.GetInt(kBattlefieldShots));
        case kHitsStatistic:
            return IntText(record.GetInt(kBattlefieldHits));
        case kKillsStatistic:
            return IntText(record.GetInt(kBattlefieldKills));
        case kAccuracy:
            return Accuracy(record.GetInt(kBattlefieldShots), record.GetInt(kBattlefieldHits));
        case kHeadshotsStatistic:
            return IntText(record.GetInt(kBattlefieldHeadshots));
        case kPlayerDeaths:
            return IntText(record.GetInt(kBattlefieldDeaths));
        case kAverageScore:
        {
            int32_t games = record.GetInt(kGamesPlayed);
            float score = record.GetFloat(kScore);
            // The score is a total over the games: 250 in 3 games gives "83". With no game counted
            // it is shown undivided.
            return FloatText(games >= 1 ? score / float(games) : score);
        }
        case kKillDeathRatio:
        {
            int32_t kills = record.GetInt(kBattlefieldKills);
            int32_t deaths = record.GetInt(kBattlefieldDeaths);
            String text;
            // Seven kills and three deaths give "2 : 1"; without deaths the kills stand alone, as
            // in "7 : 1".
            text.Format("%.0f : 1", double(deaths != 0 ? float(kills) / float(deaths) : float(kills)));
            return text;
        }
        default:
            if (statistic >= kBerserker && statistic <= kCoward)
            {
                // The awards are consecutive 4-byte counters in the order of their values: Hawk,
                // value 20, is read at 1000 + 4 * 2 = 1008.
                return IntText(record.GetInt(kAwards + 4 * (statistic - kBerserker)));
            }
            return String();
    }
}
} // namespace

bool StatisticsTableToString(int32_t value, String& name)
{
    return NameOf(kTableNames, value, name);
}

bool StatisticToString(int32_t value, String& name)
{
    return NameOf(kStatisticNames, value, name);
}

String GetStatisticText(const PlayerProfileRecord& record, int32_t table, int32_t statistic)
{
    // Needed before the choice at the end, which would take any value but 0 for the battlefield.
    if (table != 0 && table != 1)
    {
        return String();
    }
    if (statistic == kNameStatistic)
    {
        return record.GetTitle();
    }
    return table == 0 ? CampaignText(record, statistic) : BattlefieldText(record, statistic);
}

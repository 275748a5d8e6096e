/*
 * Checks the option word tables in both directions through function pointers, one kind turning
 * text into a number and the other a number into text. Each test seeds the output with junk before
 * the call, so a row also proves that a failed lookup overwrites it, with -1 or with the empty
 * text.
 */
#include "game/description/GameOptionNames.h"

#include <gtest/gtest.h>

namespace
{
using ParseFunction = bool (*)(const String&, int32_t&);
using TextFunction = bool (*)(int32_t, String&);

TEST(GameOptionNames, WordsParseToTheirOwnTablesValues)
{
    struct Case
    {
        const char* mTable;
        ParseFunction mParse;
        const char* mText;
        int32_t mValue;
        bool mResult;
    };
    // The same word means different things by table: "5" is 0 as a time limit but 1 as a spawn
    // limit. Case is ignored, as "UNLIMITED" shows, yet the whole word must match, so "Har" fails.
    const Case cases[] = {
        {"time", ParseTimeLimit, "indefinite", 40, true},
        {"time", ParseTimeLimit, "45", -1, false},
        {"time", ParseTimeLimit, "5", 0, true},
        {"spawn", ParseSpawnLimit, "5", 1, true},
        {"kill", ParseKillLimit, "50", 1, true},
        {"points", ParsePointsLimit, "100", 16, true},
        {"points", ParsePointsLimit, "UNLIMITED", 32, true},
        {"bots", ParseBotDifficulty, "Invalid", -1, false},
        {"bots", ParseBotDifficulty, "hard", 4, true},
        {"bots", ParseBotDifficulty, "Har", -1, false},
        {"friendly fire", ParseFriendlyFire, "off", 8, true},
        {"attackers", ParseAttackers, "map BASED", 8, true},
        {"attackers", ParseAttackers, "", -1, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.mTable) + " \"" + c.mText + "\"");
        // No row expects 12345, so a parser that left its output alone would fail here.
        int32_t value = 12345;
        EXPECT_EQ(c.mParse(String(c.mText), value), c.mResult);
        EXPECT_EQ(value, c.mValue);
    }
}

TEST(GameOptionNames, ValuesGiveTheirWordsAndUnknownValuesTheEmptyText)
{
    struct Case
    {
        const char* mTable;
        TextFunction mToText;
        int32_t mValue;
        const char* mText;
        bool mResult;
    };
    // The bots row is not the mirror of parsing: -1 gives "Invalid" and succeeds, while parsing
    // "Invalid" gives -1 and fails.
    const Case cases[] = {
        {"friendly fire", FriendlyFireToText, 8, "Off", true},
        {"friendly fire", FriendlyFireToText, 4, "", false},
        {"bots", BotDifficultyToText, -1, "Invalid", true},
        {"attackers", AttackersToText, 4, "Draskari", true},
        {"time", TimeLimitToText, 40, "Indefinite", true},
        {"spawn", SpawnLimitToText, 4, "Unlimited", true},
        {"kill", KillLimitToText, 0, "20", true},
        {"points", PointsLimitToText, 1, "", false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.mTable) + " " + std::to_string(c.mValue));
        String text("stale");
        EXPECT_EQ(c.mToText(c.mValue, text), c.mResult);
        EXPECT_STREQ(text.GetText(), c.mText);
    }
}
} // namespace

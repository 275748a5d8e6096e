/*
 * Checks the fixed-width text form of the game settings, written by WriteSettingsText and parsed
 * by ReadSettingsText. Defaults and Read build the two ends of the trip: a filled
 * SettingsTextFields to write, and one parsed back from text. The tests compare written text with
 * literal strings, send random table values out and back, and feed in texts that are cut, foreign
 * or too long. An option of -1 stands for a value that is not known, both in the tables and after
 * a failed read.
 */
#include "online/records/SettingsText.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace
{

// The option defaults of the game's settings, with the game mode not chosen.
SettingsTextFields Defaults()
{
    SettingsTextFields fields;
    // The order is that of the option indices, which is also the order of the fields after the
    // version in the text: 8 is written as 010, 4 as -01, and the last one, 192, as ANYRK.
    const int32_t options[kSettingsOptionCount] = {-1, 8, 4, 1, 0, 2, 0, 0, 0, 0, 192};
    std::memcpy(fields.mOptions, options, sizeof(options));
    return fields;
}

// The tag takes characters 0 to 9, the version 11 to 13, the game mode 15 to 19 and the ranking 56
// to 60, with one separator between neighbours. That makes 49 field characters and 12 separators,
// 61 in all.
constexpr char kDefaultText[] = "0000000000|1.0|INV**|010|-01|050|0050|NOR|PN|JN|FO|AUTO|ANYRK";

// The values of each field's table, Invalid first.
const std::vector<int32_t> kValues[kSettingsOptionCount] = {
    {-1, 0, 1, 2, 3, 4, 5, 6},
    {-1, 0, 8, 16, 24, 32, 40},
    {-1, 0, 1, 2, 3, 4},
    {-1, 0, 1, 2, 3},
    {-1, 0, 16, 32},
    {-1, 0, 2, 4},
    {-1, 64, 0},
    {-1, 128, 0},
    {-1, 0, 8},
    {-1, 0, 16},
    {-1, 0, 32, 64, 96, 128, 160, 192},
};

SettingsTextFields Read(const std::string& text)
{
    SettingsTextFields fields;
    // The size is passed along, so a NUL inside the string does not shorten what the reader is
    // given.
    ReadSettingsText(text.data(), static_cast<int>(text.size()), fields);
    return fields;
}

TEST(SettingsTextTest, TheDefaultsGiveTheirSixtyOneCharacters)
{
    const String text = WriteSettingsText(Defaults());
    EXPECT_STREQ(text.GetText(), kDefaultText);
    EXPECT_EQ(text.GetLength(), kSettingsTextLength);
}

TEST(SettingsTextTest, WritingThenReadingGivesBackEveryValue)
{
    // The fixed seed gives the same engine sequence on each run, and SCOPED_TRACE names the round
    // that failed.
    std::mt19937 random(141);
    for (int round = 0; round < 200; ++round)
    {
        SCOPED_TRACE(round);
        SettingsTextFields fields;
        for (int option = 0; option < kSettingsOptionCount; ++option)
        {
            // Index 0 of each table is -1, so the trip also covers options written as invalid.
            fields.mOptions[option] = kValues[option][random() % kValues[option].size()];
        }
        // The remainder has at most nine digits and is padded with zeros to ten, which fills the
        // tag's width exactly. The version below has one digit on each side of the point, so it
        // fills its three characters.
        std::snprintf(fields.mTag, sizeof(fields.mTag), "%010u", static_cast<unsigned>(random() % 1000000000u));
        std::snprintf(fields.mVersion, sizeof(fields.mVersion), "%u.%u", static_cast<unsigned>(random() % 10),
                      static_cast<unsigned>(random() % 10));
        const String text = WriteSettingsText(fields);
        ASSERT_EQ(text.GetLength(), kSettingsTextLength) << text.GetText();
        const SettingsTextFields back = Read(text.GetText());
        EXPECT_STREQ(back.mTag, fields.mTag);
        EXPECT_STREQ(back.mVersion, fields.mVersion);
        for (int option = 0; option < kSettingsOptionCount; ++option)
        {
            EXPECT_EQ(back.mOptions[option], fields.mOptions[option]) << option;
        }
    }
}

TEST(SettingsTextTest, AValueOutsideItsTableIsWrittenInvalidInItsPlace)
{
    SettingsTextFields fields = Defaults();
    // Neither 5 nor 7 is in its table. The join lock becomes JI and the time limit INV, each as
    // wide as the valid code it replaces, so the fields behind them stay at their positions and
    // still read correctly.
    fields.mOptions[kSettingsJoinLock] = 5;
    fields.mOptions[kSettingsTimeLimit] = 7;
    const String text = WriteSettingsText(fields);
    EXPECT_STREQ(text.GetText(), "0000000000|1.0|INV**|INV|-01|050|0050|NOR|PN|JI|FO|AUTO|ANYRK");
    const SettingsTextFields back = Read(text.GetText());
    EXPECT_EQ(back.mOptions[kSettingsJoinLock], -1);
    EXPECT_EQ(back.mOptions[kSettingsFriendlyFire], 0);
    EXPECT_EQ(back.mOptions[kSettingsPlayerRanking], 192);
}

TEST(SettingsTextTest, ReadsForeignAndShortTexts)
{
    // A field whose characters are not all there reads as -1: ANYR lacks one character of ANYRK,
    // so only the ranking is lost. The tag and version instead keep the part that arrived, such as
    // "1." or "12345".
    const struct
    {
        const char* mName;
        std::string mText;
        const char* mTag;
        const char* mVersion;
        int32_t mOptions[kSettingsOptionCount];
    } cases[] = {
        {"empty", "", "", "", {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1}},
        {"defaults", kDefaultText, "0000000000", "1.0", {-1, 8, 4, 1, 0, 2, 0, 0, 0, 0, 192}},
        // Codes match exactly, with case.
        {"small letters",
         "0000000000|1.0|DM***|010|-01|050|0050|esy|PN|JN|FO|AUTO|ANYRK",
         "0000000000",
         "1.0",
         {1, 8, 4, 1, 0, -1, 0, 0, 0, 0, 192}},
        // Only the positions count, not the separators.
        {"other separators",
         "ABCDEFGHIJ#2.1#TDM**#030#005#100#-001#HRD#PY#JY#FF#TEAM#GENRL",
         "ABCDEFGHIJ",
         "2.1",
         {2, 32, 1, 2, 32, 4, 64, 128, 8, 16, 160}},
        // Cut inside the version and inside the last field.
        {"cut in the version", "0000000000|1.", "0000000000", "1.", {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1}},
        {"cut in the ranking",
         "0000000000|1.0|SPDRP|010|-01|050|0050|NOR|PN|JN|FO|AUTO|ANYR",
         "0000000000",
         "1.0",
         {3, 8, 4, 1, 0, 2, 0, 0, 0, 0, -1}},
        {"short tag", "12345", "12345", "", {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1}},
        // Longer texts are read at the positions only.
        {"trailing bytes",
         std::string(kDefaultText) + "|EXTRA",
         "0000000000",
         "1.0",
         {-1, 8, 4, 1, 0, 2, 0, 0, 0, 0, 192}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.mName);
        const SettingsTextFields fields = Read(c.mText);
        EXPECT_STREQ(fields.mTag, c.mTag);
        EXPECT_STREQ(fields.mVersion, c.mVersion);
        for (int option = 0; option < kSettingsOptionCount; ++option)
        {
            EXPECT_EQ(fields.mOptions[option], c.mOptions[option]) << option;
        }
    }
}

// A NUL inside the tag ends it when written again, and the later fields keep theirs.
TEST(SettingsTextTest, ANulInsideTheTagEndsIt)
{
    std::string text = kDefaultText;
    // The string still has 61 characters, so the later fields are found at their usual positions.
    // Writing the shortened tag adds no padding, which moves everything behind it six characters
    // forward.
    text[4] = '\0';
    const SettingsTextFields fields = Read(text);
    EXPECT_STREQ(fields.mTag, "0000");
    EXPECT_EQ(fields.mOptions[kSettingsPlayerRanking], 192);
    EXPECT_STREQ(WriteSettingsText(fields).GetText(), "0000|1.0|INV**|010|-01|050|0050|NOR|PN|JN|FO|AUTO|ANYRK");
    SettingsTextFields none;
    // A null text with a length of 5 gives the same result as an empty one.
    ReadSettingsText(nullptr, 5, none);
    EXPECT_STREQ(none.mTag, "");
    EXPECT_EQ(none.mOptions[kSettingsGameMode], -1);
}

} // namespace

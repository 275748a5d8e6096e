/*
 * Tests the plain text table: loading a topic's binary file for the current language, finding
 * texts by key, and what remains after damaged, empty or missing files. The tests write a file to
 * the in-memory device, load it and look keys up. Loads add to the same table until it is cleared,
 * and the first record of a key wins, so the order of loads matters.
 */
#include "game/text/Localizer.h"

#include "tests/game/text/LocalizerTestSupport.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <string>

namespace
{
// Writes the value as four bytes, lowest first, as the file's lengths are stored: 5 becomes 05 00
// 00 00.
std::string Word(uint32_t value)
{
    std::string bytes;
    for (int shift = 0; shift < 32; shift += 8)
    {
        bytes.push_back(static_cast<char>((value >> shift) & 0xffu));
    }
    return bytes;
}

// A key that is not in the table comes back as "ERROR!", so the tests can tell it from an empty
// text.
std::string Lookup(Localizer& localizer, const char* key)
{
    return localizer.GetStringByInGameID(String(key)).GetText();
}

class LocalizerTest : public LocalizerWorld
{
protected:
    LocalizerTest() { mLocalizer.SetLanguageName(String("English")); }

    // Replaces the InGame file and loads it on top of what the table already holds. A test that
    // counts records has to clear the table first.
    bool Load(const std::string& bytes)
    {
        SetTopic("English", "InGame", bytes);
        return mLocalizer.LoadStrings(String("InGame"));
    }

    Localizer mLocalizer;
};

TEST_F(LocalizerTest, LooksTextsUpByExactKeyFromTheLanguagesFolder)
{
    mLocalizer.SetLanguageName(String("French"));
    // The same key stands in both languages, so a lookup in the wrong folder would give the
    // English text.
    SetTopic("English", "InGame", {{"Objective Added", "Objective added"}});
    SetTopic("French", "InGame",
             {{"Objective Added", "Nouvel objectif"},
              {"objective added", "minuscules"},
              {"", "empty key"},
              {"Empty", ""},
              {"Objective Added", "second record"}});
    EXPECT_TRUE(mLocalizer.LoadStrings(String("InGame")));
    const struct
    {
        const char* mKey;
        const char* mText;
        bool mFound;
    } cases[] = {
        {"Objective Added", "Nouvel objectif", true}, // the first record of a key wins
        {"objective added", "minuscules", true},      // case counts
        {"", "empty key", true},
        {"Empty", "", true},
        {"Objective Failed", "ERROR!", false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.mKey);
        // The old content shows that FindString writes the text even when it finds nothing.
        String text("stale");
        EXPECT_EQ(mLocalizer.FindString(String(c.mKey), text), c.mFound);
        EXPECT_STREQ(text.GetText(), c.mText);
    }
}

// Lengths are outside input: one beyond the bytes left ends the load there, keeping what came before, whatever its size
// (a length near 4 GB is never allocated).
TEST_F(LocalizerTest, ACutRecordAnswersFalseAndKeepsTheCompleteOnes)
{
    const std::string whole = simpletext::Encode({{"One", "first"}, {"Two", "second"}});
    // A record is a reserved word, the key length, the key, the text length and the text. This one
    // stops right after its key.
    const std::string head = Word(0) + Word(5) + "Three";
    // The tails follow two complete records. A file may end before or inside the next reserved
    // word and still count as whole; once that word is complete, any shortfall is a cut record.
    // With a key length of 1000 only three bytes follow, so the load stops there.
    const struct
    {
        const char* mName;
        std::string mTail;
        bool mResult;
    } cases[] = {
        {"nothing after", "", true},
        {"a few bytes of a reserved word", std::string("\0\0", 2), true},
        {"no key length", Word(0), false},
        {"key longer than the file", Word(0) + Word(1000) + "Thr", false},
        {"key length near 4 GB", Word(0) + Word(0xfffffff0u) + "Three", false},
        {"no text length", head, false},
        {"text cut inside", head + Word(10) + "thi", false},
        {"text length near 4 GB", head + Word(0xffffffffu) + "third", false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.mName);
        // Without clearing, the records of the previous case would hide a load that kept nothing.
        mLocalizer.ClearStrings();
        SystemReportCapture::Clear();
        EXPECT_EQ(Load(whole + c.mTail), c.mResult);
        EXPECT_EQ(mLocalizer.GetStringCount(), 2);
        EXPECT_EQ(Lookup(mLocalizer, "Two"), "second");
        EXPECT_EQ(SystemReportCapture::Contains("ends inside a record"), !c.mResult);
    }
}

TEST_F(LocalizerTest, AnEmptyFileLoadsNothingAndAMissingOneIsAWarning)
{
    EXPECT_TRUE(Load(""));
    EXPECT_EQ(mLocalizer.GetStringCount(), 0);
    EXPECT_TRUE(mReports.Reports().empty());

    // A missing file also answers true, so the warning is the only sign of it.
    EXPECT_TRUE(mLocalizer.LoadStrings(String("Nowhere")));
    EXPECT_EQ(mLocalizer.GetStringCount(), 0);
    EXPECT_TRUE(SystemReportCapture::Contains(
        "Warning: Can't open localizer file 'appdir:Localized/English/Nowhere/SimpleText.dat'"));
}

TEST_F(LocalizerTest, TopicsAddUpUntilClearStrings)
{
    mLocalizer.SetLanguageName(String("English"));
    SetTopic("English", "InGame", {{"A", "from InGame"}});
    SetTopic("English", "EndGame", {{"A", "from EndGame"}, {"B", "b"}});
    EXPECT_TRUE(mLocalizer.LoadStrings(String("InGame")));
    EXPECT_TRUE(mLocalizer.LoadStrings(String("EndGame")));
    // The first record wins across files too: InGame was loaded first, so its text for A hides the
    // one from EndGame.
    EXPECT_EQ(Lookup(mLocalizer, "A"), "from InGame");
    EXPECT_EQ(Lookup(mLocalizer, "B"), "b");

    mLocalizer.ClearStrings();
    EXPECT_EQ(Lookup(mLocalizer, "A"), "ERROR!");
    EXPECT_EQ(Lookup(mLocalizer, "B"), "ERROR!");
    EXPECT_STREQ(mLocalizer.GetLanguageName().GetText(), "English");
    // With the table emptied, the same file now supplies A as well. The language outlives the
    // clearing, so the path is still the English one.
    EXPECT_TRUE(mLocalizer.LoadStrings(String("EndGame")));
    EXPECT_EQ(Lookup(mLocalizer, "A"), "from EndGame");
}
} // namespace

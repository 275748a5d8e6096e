/*
 * Checks IniFile from the outside: settings text goes in, and returned values, stored lines, saved
 * bytes and reports come out. The fixture mounts a memory device as "mem:", so no test here
 * touches a disk. Load plants a text, loads it and selects a section, because lookups and setters
 * work on the current section. Tests then read or set values and compare single lines through
 * Line, or the whole output through Saved. Round-trip tests load the saved text into a second
 * IniFile, so that nothing held in memory by the first can hide a wrong byte on the device.
 */
#include "base/files/IniFile.h"

#include "tests/support/FileTestSupport.h"
#include "tests/support/MemoryFileDevice.h"
#include "tests/support/SystemReportCapture.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{

class IniFileTest : public MountTableTest
{
protected:
    void SetUp() override
    {
        MountTableTest::SetUp();
        // The fixture keeps the pointer to plant and fetch files directly and does not delete the
        // device itself.
        mDevice = new MemoryFileDevice("mem:");
        ASSERT_TRUE(FileSystem::Mount("mem:", mDevice, false));
    }

    // Loads the text as a settings file and selects the section.
    void Load(const std::string& text, const char* section = "S")
    {
        // The device takes the bare name, while IniFile reaches the same file through the "mem:"
        // prefix.
        mDevice->SetFile("s.ini", text);
        // A failed ASSERT leaves only this helper, and the calling test runs on.
        ASSERT_TRUE(mIni.Load("mem:s.ini"));
        if (section)
        {
            // With true the section has to exist already; false would append it.
            ASSERT_TRUE(mIni.SetSection(section, true));
        }
    }

    std::string Saved()
    {
        // An EXPECT, since the ASSERT macros cannot be used in a function that returns a value.
        EXPECT_TRUE(mIni.Save("mem:out.ini"));
        return mDevice->GetFile("out.ini");
    }

    std::string Line(int index) const
    {
        const String& line = mIni.GetLines()[index];
        return std::string(line.GetText(), size_t(line.GetLength()));
    }

    MemoryFileDevice* mDevice = nullptr;
    IniFile mIni;
};

} // namespace

TEST_F(IniFileTest, ReadsValuesOfTheCurrentSection)
{
    // The section is written "[s]" and asked for as "S", so section names match without regard to
    // case, as keys do.
    Load("; top comment\r\n"
         "[Other]\r\n"
         "Key = other\r\n"
         "[s]\r\n"
         "  ; Key = commented\r\n"
         "\r\n"
         "KeyX = 1\r\n"
         "  key\t =  two words   ; comment\r\n"
         "Flag=yes\r\n"
         "Count = 0x10\r\n"
         "Ratio = 2.5\r\n"
         "Quoted = \"a;b\"\r\n"
         "Glued=\"a;b\"\r\n"
         "Spaced=\"a b \"\r\n"
         "Percent = 50%25 and 100%\r\n"
         "Open=\"a;b\r\n"
         "NoEquals\r\n"
         "[Next]\r\n"
         "Late = 1\r\n");
    struct Case
    {
        const char* key;
        const char* value; // null: missing
    };
    // Quotes shield a ';' only when they directly follow the '='. "Glued" therefore gives a;b,
    // while in "Quoted" the ';' starts a comment and leaves "a with its lone quote. "Open" never
    // closes its quote, which stays part of the value. In "Percent" %25 becomes '%', and the last
    // '%' has no digits after it and is kept. "Ke" must not match "Key" or "KeyX".
    const Case cases[] = {
        {"Key", "two words"}, {"KEY", "two words"},  {"KeyX", "1"},      {"Flag", "yes"},
        {"Quoted", "\"a"},    {"Glued", "a;b"},      {"Spaced", "a b "}, {"Percent", "50% and 100%"},
        {"Open", "\"a;b"},    {"NoEquals", nullptr}, {"Late", nullptr},  {"Ke", nullptr},
        {"Missing", nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(mIni.GetValue(c.key), c.value != nullptr);
        if (c.value)
        {
            // The found value belongs to the latest successful lookup, so it is compared before
            // the next one.
            EXPECT_EQ(mIni.GetFoundValue(), c.value);
        }
    }
    // The defaults here differ from the file's values, so a right answer cannot come from a
    // default. The last argument, false, keeps defaults out of the file.
    EXPECT_TRUE(mIni.GetBool("Flag", false, false));
    EXPECT_EQ(mIni.GetInt("Count", 0, false), 16);
    EXPECT_EQ(mIni.GetFloat("Ratio", 0, false), 2.5f);
    EXPECT_EQ(mIni.GetString("Key", "none", false), "two words");
    EXPECT_EQ(mIni.GetString("Nope", "none", false), "none");
    // Comments, blank lines and lines without '=' count too, and the final line break adds no
    // empty line.
    EXPECT_EQ(mIni.GetLines().GetCount(), 19);

    Array<String> keys;
    ASSERT_TRUE(mIni.GetKeys(keys));
    std::vector<std::string> names;
    for (const String& key : keys)
    {
        names.push_back(key.GetText());
    }
    // Keys come in file order and in the file's own spelling, hence "key". The commented key,
    // "NoEquals" and the keys of the other sections are left out.
    EXPECT_EQ(names, (std::vector<std::string>{"KeyX", "key", "Flag", "Count", "Ratio", "Quoted", "Glued", "Spaced",
                                               "Percent", "Open"}));
}

TEST_F(IniFileTest, SelectingSections)
{
    Load("[Video]\r\nWidth = 640\r\n", "Video");
    EXPECT_FALSE(mIni.SetSection("Audio", true));
    // The current section stays.
    EXPECT_TRUE(mIni.GetValue("Width"));
    EXPECT_TRUE(mIni.SetSection("Audio", false));
    // Two loaded lines, a blank line as separator and the new header make four.
    EXPECT_EQ(mIni.GetLines().GetCount(), 4);
    EXPECT_EQ(Line(2), "");
    EXPECT_EQ(Line(3), "[Audio]");
    EXPECT_FALSE(mIni.GetValue("Width"));
    mIni.SetInt("Volume", 3);
    // A new line pads its key to 32 columns: "Volume" has 6 letters and gets 26 blanks before the
    // '='.
    EXPECT_EQ(Saved(), "[Video]\r\nWidth = 640\r\n\r\n[Audio]\r\nVolume                          = 3\r\n");

    IniFile empty;
    EXPECT_TRUE(empty.SetSection("First", false));
    // With no lines before it the header needs no separator, so there is one line, not two.
    EXPECT_EQ(empty.GetLines().GetCount(), 1);

    IniFile none;
    EXPECT_FALSE(none.GetValue("x"));
    Array<String> keys;
    EXPECT_FALSE(none.GetKeys(keys));
    // Without a current section the default is returned but, despite the true, not written: the
    // line count stays 0.
    EXPECT_EQ(none.GetInt("x", 4, true), 4);
    EXPECT_EQ(none.GetLines().GetCount(), 0);
}

TEST_F(IniFileTest, DefaultsAreWrittenBackAtTheSectionsEnd)
{
    Load("[S]\r\nWidth = 640\r\n\r\n\r\n[Next]\r\nA = 1\r\n");
    EXPECT_EQ(mIni.GetInt("Missing", 7, true), 7);
    // The first call wrote "Missing = 7", so this one finds that line and its own default of 8 is
    // not used.
    EXPECT_EQ(mIni.GetInt("Missing", 8, true), 7);
    EXPECT_FALSE(mIni.GetBool("Quiet", false, true));
    EXPECT_EQ(mIni.GetFloat("Gain", 0.5f, true), 0.5f);
    EXPECT_EQ(mIni.GetString("Name", "Player 1", true), "Player 1");
    EXPECT_EQ(mIni.GetInt("NotWritten", 9, false), 9);
    // New lines go after the section's last line that is not blank, each below the one before, so
    // the blank lines still separate "[S]" from "[Next]". Floats are written with six decimals,
    // and "NotWritten" is absent because it was asked for with false.
    EXPECT_EQ(Saved(), "[S]\r\n"
                       "Width = 640\r\n"
                       "Missing                         = 7\r\n"
                       "Quiet                           = False\r\n"
                       "Gain                            = 0.500000\r\n"
                       "Name                            = Player 1\r\n"
                       "\r\n"
                       "\r\n"
                       "[Next]\r\n"
                       "A = 1\r\n");
    // A key as long as the key column gets no padding; a comment of a new line starts at column 64 (tabs, then
    // blanks).
    mIni.SetInt("ThisKeyIsExactlyThirtyTwoLetters", 1);
    // The 32 columns of the key and the "= 2" end at column 35. Tabs then lead to 40, 48, 56 and
    // 64, which makes four of them.
    mIni.SetInt("C", 2, "note");
    EXPECT_EQ(Line(6), "ThisKeyIsExactlyThirtyTwoLetters= 1");
    EXPECT_EQ(Line(7), "C" + std::string(31, ' ') + "= 2\t\t\t\t; note");
}

TEST_F(IniFileTest, RewritingKeepsTheLayout)
{
    Load("[S]\r\n  Volume\t=  0.5   ; loud\r\n");
    EXPECT_EQ(mIni.GetFloat("volume", 1, false), 0.5f);
    // Looking a value up does not change its line.
    EXPECT_EQ(Line(1), "  Volume\t=  0.5   ; loud");
    // The rewritten line loses its leading blanks but keeps the tab and the two blanks around '='.
    // Counted without those leading blanks, the value starts at column 11 and the comment at 17.
    // The eight characters of 0.250000 end at 19, past that column, so the comment follows at
    // once.
    mIni.SetFloat("Volume", 0.25f);
    EXPECT_EQ(Line(1), "Volume\t=  0.250000; loud");
    // The comment column is taken from the line as it stands: 17 in the loaded line.
    Load("[S]\r\n  Volume\t=  0.5   ; loud\r\n");
    // The text was loaded afresh because the call above moved the comment to column 19. The value
    // 1 ends at column 12, and five blanks bring the comment back to 17.
    mIni.SetInt("Volume", 1);
    EXPECT_EQ(Line(1), "Volume\t=  1     ; loud");

    struct Case
    {
        const char* before;
        const char* comment;
        const char* after;
    };
    // The key takes the caller's spelling and the spacing around '=' stays. The comment returns to
    // its old column, with tab stops every eight: "k = 123456789" ends at 13 and one tab led to
    // 16, while "k = 42" ends at 6 and needs two. A comment added to a line that had none follows
    // the value directly. In the last row the ';' between the quotes is not taken for the comment,
    // which stays at column 10.
    const Case cases[] = {
        {"k = 1", nullptr, "k = 42"},
        {"K=1", nullptr, "k=42"},
        {"k =", nullptr, "k = 42"},
        {"k=", nullptr, "k=42"},
        {"k =   ; c", nullptr, "k = 42; c"},
        {"k = 1 ; old", "new", "k = 42; new"},
        {"k = 1    ; old", "new", "k = 42   ; new"},
        {"k = 1", "new", "k = 42; new"},
        {"k = 1\t; c", nullptr, "k = 42\t; c"},
        {"k = 1\t\t; c", nullptr, "k = 42\t\t; c"},
        {"k = 123456789\t; c", nullptr, "k = 42\t\t; c"},
        {"k = \"a;b\" ; c", nullptr, "k = 42    ; c"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.before);
        Load(std::string("[S]\r\n") + c.before + "\r\n");
        // A null comment keeps the one on the line; any other text replaces it.
        mIni.SetInt("k", 42, c.comment);
        EXPECT_EQ(Line(1), c.after);
    }
}

TEST_F(IniFileTest, ASimilarKeyIsLeftAlone)
{
    // "KeyX" stands first, so a search that compared only the first letters would stop there and
    // overwrite the wrong line.
    Load("[S]\r\nKeyX = 1\r\nKey = 2\r\n");
    mIni.SetInt("Key", 3);
    EXPECT_EQ(Line(1), "KeyX = 1");
    EXPECT_EQ(Line(2), "Key = 3");
}

TEST_F(IniFileTest, StringValuesAreStoredWithTheSettingsEscapes)
{
    // Only control characters, '"' and '%' are escaped, plus the ';' and the leading blank that reading would
    // otherwise lose; every other byte, UTF-8 text above all, is stored as it is.
    struct Case
    {
        const char* value;
        const char* stored; // the text after "k = "
    };
    // A trailing blank is kept by quotes, a leading one by %20. With blanks at both ends only the
    // first is escaped and the quotes hold the rest, while a lone blank needs just %20. The ';' is
    // escaped because the "= " before the value leaves quotes unable to shield it. "%41" becomes
    // "%2541", or it would be read back as "A".
    const Case cases[] = {
        {"50%", "50%25"},
        {"x ", "\"x \""},
        {"say \"hi\"", "say %22hi%22"},
        {"tab\there", "tab%09here"},
        {"two\r\nlines", "two%0D%0Alines"},
        {"a;b", "a%3Bb"},
        {" lead", "%20lead"},
        {" ", "%20"},
        {"  both  ", "\"%20 both  \""},
        {"mid dle", "mid dle"},
        {"", ""},
        {"caf\xc3\xa9", "caf\xc3\xa9"},
        {"\x7f\x80\xa0\xff", "\x7f\x80\xa0\xff"},
        {"100% \xe2\x82\xac;", "100%25 \xe2\x82\xac%3B"},
        {"%41", "%2541"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.value);
        Load("[S]\r\nk = old\r\n");
        mIni.SetString("k", c.value);
        EXPECT_EQ(Saved(), std::string("[S]\r\nk = ") + c.stored + "\r\n");
        IniFile again;
        ASSERT_TRUE(again.Load("mem:out.ini"));
        ASSERT_TRUE(again.SetSection("s", true));
        EXPECT_EQ(again.GetString("k", "missing", false), c.value);
    }
}

TEST_F(IniFileTest, EveryByteValueSurvivesTheRoundTrip)
{
    // Each byte at the start, inside and at the end of a value, where the blank and quote rules differ; then all of
    // them in one value.
    std::vector<std::string> values;
    std::string all;
    // Zero is left out because it ends a C string. The 255 single-byte values and the combined one
    // make 256 rounds.
    for (int byte = 1; byte < 256; ++byte)
    {
        const std::string one(1, char(byte));
        values.push_back(one + "x" + one);
        all += one;
    }
    values.push_back(all);
    for (const std::string& value : values)
    {
        // The byte is shown as a number since it may not be printable. The cast keeps bytes above
        // 127 from printing as negative where char is signed.
        SCOPED_TRACE(testing::Message() << "first byte " << int(static_cast<unsigned char>(value[0])));
        Load("[S]\r\nk = old\r\nnext = 1\r\n");
        mIni.SetString("k", value.c_str());
        ASSERT_TRUE(mIni.Save("mem:round.ini"));
        IniFile again;
        ASSERT_TRUE(again.Load("mem:round.ini"));
        ASSERT_TRUE(again.SetSection("s", true));
        // A line break stored raw would split the value and raise this count; the "next" line
        // shows that what follows the value is still read properly.
        EXPECT_EQ(again.GetLines().GetCount(), 3);
        EXPECT_EQ(again.GetString("k", "missing", false), value.c_str());
        EXPECT_EQ(again.GetInt("next", 0, false), 1);
    }
}

TEST_F(IniFileTest, LongValuesAreKeptWhole)
{
    // Longer than a fixed formatting buffer is likely to be, and sent both ways: SetString escapes
    // its text, SetValue formats it in the manner of printf.
    std::string value(20000, 'v');
    Load("[S]\r\nk = 1\r\n");
    mIni.SetString("k", value.c_str());
    mIni.SetValue("f", nullptr, "%s", value.c_str());
    ASSERT_TRUE(mIni.Save("mem:long.ini"));
    IniFile again;
    ASSERT_TRUE(again.Load("mem:long.ini"));
    ASSERT_TRUE(again.SetSection("S", true));
    EXPECT_EQ(again.GetString("k", "", false).GetLength(), 20000);
    EXPECT_EQ(again.GetString("f", "", false).GetLength(), 20000);
}

TEST_F(IniFileTest, SavingKeepsUntouchedLinesByteForByte)
{
    const std::string before = "; Settings\r\n"
                               "[Video]   \r\n"
                               "\tWidth   =   640 ; pixels   \r\n"
                               "   \r\n"
                               "  Height=480\r\n"
                               "  ;  Depth = 32\r\n"
                               "[Audio]\r\n"
                               " Volume = 1.0\t; loud\r\n"
                               "\tOdd line without equals \r\n"
                               "\r\n";
    Load(before, "Video");
    // Lookups alone, with defaults not written, must leave the text as it was. "Depth" exists only
    // in a comment, so it counts as missing and still adds no line.
    mIni.GetInt("Width", 0, false);
    mIni.GetInt("Depth", 0, false);
    mIni.GetValue("Height");
    ASSERT_TRUE(mIni.SetSection("Audio", true));
    mIni.GetFloat("Volume", 0, false);
    mIni.GetValue("Missing");
    EXPECT_EQ(Saved(), before);

    mIni.SetFloat("Volume", 0.5f);
    std::string after = before;
    // The 20 characters replaced are the whole old line without its line break. Without its
    // leading blank the comment stood at column 16; 0.500000 ends at 17, so no gap is left before
    // it.
    after.replace(after.find(" Volume = 1.0\t; loud"), 20, "Volume = 0.500000; loud");
    EXPECT_EQ(Saved(), after);
}

TEST_F(IniFileTest, LoadAndSaveFailures)
{
    IniFile ini;
    EXPECT_FALSE(ini.Load("mem:missing.ini"));
    EXPECT_EQ(ini.GetLastError(), "Can't open File");
    // The file name is kept even though the load failed.
    EXPECT_EQ(ini.GetFileName(), "mem:missing.ini");
    EXPECT_FALSE(ini.Load("nodevice:s.ini"));
    EXPECT_EQ(ini.GetLastError(), "Invalid device name");

    // This device offers reading only, so the save fails on the device's capability and not on a
    // missing mount.
    MemoryFileDevice* readOnly = new MemoryFileDevice("ro:", "", false, FileCapabilityRead);
    ASSERT_TRUE(FileSystem::Mount("ro:", readOnly, false));
    ini.SetSection("S", false);
    EXPECT_FALSE(ini.Save("ro:s.ini"));
    EXPECT_EQ(ini.GetLastError(), "Access Denied");
}

// A setting the game acts on is taken only as a value of its kind in its range; any other is told once, with the file,
// the line and the value kept, and changes nothing.
TEST_F(IniFileTest, ASettingOutsideItsTypeOrRangeIsReportedAndTheValueKept)
{
    SystemReportCapture reports;
    struct Case
    {
        const char* mValue;
        bool mTaken;
        float mFloat; // what the volume is after the read, from 0.5
    };
    // Both ends of the range are accepted. "1e309" is too large for a double, and "0x1p-1" is
    // refused although it means 0.5 in C, the very value that is kept; for that row the result and
    // the report show the refusal.
    const Case volumes[] = {
        {"0.25", true, 0.25f},   {"1", true, 1.0f},
        {"0", true, 0.0f},       {"1e-1", true, 0.1f},
        {"abc", false, 0.5f},    {"nan", false, 0.5f},
        {"inf", false, 0.5f},    {"2", false, 0.5f},
        {"-0.1", false, 0.5f},   {"1e309", false, 0.5f},
        {"0x1p-1", false, 0.5f}, {"", false, 0.5f},
        {"0.5x", false, 0.5f},   {"99999999999", false, 0.5f},
    };
    for (const Case& c : volumes)
    {
        SCOPED_TRACE(c.mValue);
        // Reports gather across loads, so they are cleared for the count to speak of this case
        // alone.
        SystemReportCapture::Clear();
        Load(std::string("[S]\nMaster Volume = ") + c.mValue + "\n");
        float volume = 0.5f;
        EXPECT_EQ(mIni.ReadSetting("Master Volume", volume, 0.0f, 1.0f), c.mTaken);
        EXPECT_FLOAT_EQ(volume, c.mFloat);
        if (c.mTaken)
        {
            EXPECT_TRUE(SystemReportCapture::Reports().empty());
        }
        else
        {
            ASSERT_EQ(SystemReportCapture::Reports().size(), 1u);
            EXPECT_NE(SystemReportCapture::Reports()[0].find(std::string("mem:s.ini, line 2: the value \"") + c.mValue +
                                                             "\" of \"Master Volume\" is not a number from 0 to 1; "
                                                             "0.5 is kept"),
                      std::string::npos)
                << SystemReportCapture::Reports()[0];
        }
    }

    const struct
    {
        const char* mValue;
        bool mTaken;
        // "no" leaves the flag false just as a refusal does, so the return value and the report
        // count tell the two apart.
        bool mFlag; // from false
    } flags[] = {{"True", true, true},    {"no", true, false}, {"1", true, true},
                 {"maybe", false, false}, {"2", false, false}, {"", false, false}};
    for (const auto& c : flags)
    {
        SCOPED_TRACE(c.mValue);
        SystemReportCapture::Clear();
        Load(std::string("[S]\nInvert Look = ") + c.mValue + "\n");
        bool flag = false;
        EXPECT_EQ(mIni.ReadSetting("Invert Look", flag), c.mTaken);
        EXPECT_EQ(flag, c.mFlag);
        EXPECT_EQ(SystemReportCapture::Reports().size(), c.mTaken ? 0u : 1u);
    }

    // The first two do not fit a 32-bit int. The leading numbers of the others, 12, 5 and 1, lie
    // within the range, so a parser that stopped at the first odd character would wrongly take
    // them.
    for (const char* value : {"99999999999", "-99999999999", "12abc", "5 5", "1.5"})
    {
        SCOPED_TRACE(value);
        Load(std::string("[S]\nScreen Offset X = ") + value + "\n");
        int offset = 3;
        EXPECT_FALSE(mIni.ReadSetting("Screen Offset X", offset, -100, 100));
        EXPECT_EQ(offset, 3);
    }
    // A missing key keeps the value, and says nothing.
    SystemReportCapture::Clear();
    Load("[S]\n");
    float volume = 0.5f;
    // The result is false for a missing key as for a refused value; only the absence of a report
    // tells them apart.
    EXPECT_FALSE(mIni.ReadSetting("Master Volume", volume, 0.0f, 1.0f));
    EXPECT_TRUE(SystemReportCapture::Reports().empty());
}

TEST_F(IniFileTest, LinesTheReaderPassesOverAreReportedWithTheirFileAndLine)
{
    SystemReportCapture reports;
    Load("; a comment\n[S]\nKey = 1\n\n# another\nno equals sign\n[Unclosed\nbinary \x01\x02\n", nullptr);
    EXPECT_EQ(mIni.ReportMalformedLines(), 3);
    // Control bytes appear as %01%02, so the report itself stays readable. That line has no '='
    // either, but the bytes are the reason given.
    const std::vector<std::string> expected = {
        "mem:s.ini, line 6: \"no equals sign\" is passed over: it is no section, setting (\"key = value\") or comment",
        "mem:s.ini, line 7: \"[Unclosed\" is passed over: the section's name is not closed with ']'",
        "mem:s.ini, line 8: \"binary %01%02\" is passed over: it holds bytes that are no text",
    };
    ASSERT_EQ(SystemReportCapture::Reports().size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
    {
        EXPECT_NE(SystemReportCapture::Reports()[i].find(expected[i]), std::string::npos)
            << SystemReportCapture::Reports()[i];
    }

    // Many such lines are told in a few reports, not in one a line.
    std::string many = "[S]\n";
    for (int i = 0; i < 100; ++i)
    {
        many += "word\n";
    }
    SystemReportCapture::Clear();
    Load(many, nullptr);
    EXPECT_EQ(mIni.ReportMalformedLines(), 100);
    // The first five lines are told one by one and a last report sums up the other 95, while the
    // return value still counts all 100.
    ASSERT_EQ(SystemReportCapture::Reports().size(), size_t(IniFile::kMaxLineReports + 1));
    EXPECT_NE(SystemReportCapture::Reports().back().find("mem:s.ini: 95 more lines are passed over"),
              std::string::npos);
}

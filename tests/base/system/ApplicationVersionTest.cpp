/*
 * Feeds ApplicationVersion disc configurations from an in-memory cdrom0: device and checks what it
 * makes of the BOOT2 line. A case writes SYSTEM.CNF, sets the console's language where it matters,
 * reads the configuration into a new object, then compares the fields and the captured reports.
 * Region and edition follow from the product code, while the language depends on both the
 * console's setting and the texts the edition has. The last test stands apart: it copies the
 * current entry of the global screen mode table into the global display size.
 */
#include "base/system/ApplicationVersion.h"

#include "host/system/HostConsoleSettings.h"
#include "tests/support/FileTestSupport.h"
#include "tests/support/MemoryFileDevice.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{

// The console's language settings.
constexpr int kJapanese = 0;
// These numbers are not the values of mLanguage: where the edition has the texts, setting 2 gives
// language 4, setting 4 gives 6 and setting 7 gives 9.
constexpr int kEnglish = 1;
constexpr int kFrench = 2;
constexpr int kGerman = 4;
constexpr int kPortuguese = 7;
// Beyond the console's list: the system knows no language for it.
constexpr int kUnknownSetting = 8;

class ApplicationVersionTest : public MountTableTest
{
protected:
    void SetUp() override
    {
        MountTableTest::SetUp();
        mDisc = new MemoryFileDevice("cdrom0:", "cdrom0:\\", true);
        // A failure here is fatal to SetUp, so googletest skips the test body and no test works on
        // a disc that is not mounted.
        ASSERT_TRUE(FileSystem::Mount("cdrom0:", mDisc, false));
    }
    HostSettingsGuard mSettings;
    ReportCapture mReports;
    MemoryFileDevice* mDisc = nullptr;
};

// EXPECT_EXIT matches what the child process writes to stderr, so the message has to go there to
// be checked.
int FatalToStandardError(const char* text, const char* caption, int, int, int)
{
    std::fprintf(stderr, "(%s) %s\n", caption, text);
    return 0;
}

} // namespace

// These values double as the sign that nothing was read: the test for unreadable configurations
// expects the same ones again.
TEST_F(ApplicationVersionTest, StartsUnset)
{
    ApplicationVersion version;
    EXPECT_EQ(version.mProductCode, "INV");
    EXPECT_EQ(version.mRegion, 0);
    EXPECT_EQ(version.mLanguage, 0);
    EXPECT_EQ(version.mRegionLetter, '*');
    EXPECT_EQ(version.mEdition, 0);
}

TEST_F(ApplicationVersionTest, TheProductCodeGivesRegionEditionAndLanguage)
{
    struct Case
    {
        const char* mConfig;
        int mConsoleLanguage;
        const char* mCode;
        int mRegion;
        char mLetter;
        int mEdition;
        int mLanguage;
        const char* mLanguageName;
        // Said when the edition does not give the console's language.
        const char* mReport;
    };
    // GQWT_618.30;1 becomes GQWT-61830: the underscore turns into a dash, and the dot and the part
    // from the semicolon on drop out. Region 1 falls back to English (2), region 2 to English_US
    // (3). An English console with region 2 counts as a match and gives no report. The (0)
    // reported for setting 8 is the system language that setting maps to, not the setting itself.
    const Case cases[] = {
        {"BOOT2 = cdrom0:\\GQWT_618.30;1\r\nVER = 1.00\r\n", kJapanese, "GQWT-61830", 1, 'E', 1, 2, "English",
         "The console's language is Japanese, which this edition has no texts in; English is used instead"},
        {"BOOT2=cdrom0:\\HQWT_618.30;1\n", kFrench, "HQWT-61830", 1, 'E', 2, 4, "French", nullptr},
        {"BOOT2 = cdrom0:\\GQWT_618.30;1", kGerman, "GQWT-61830", 1, 'E', 1, 6, "German", nullptr},
        {"BOOT2 = cdrom0:\\GQWT_618.30;1", kPortuguese, "GQWT-61830", 1, 'E', 1, 9, "Portuguese", nullptr},
        {"BOOT2 = cdrom0:\\GQWT_618.30;1", kUnknownSetting, "GQWT-61830", 1, 'E', 1, 2, "English",
         "The console's language setting (0) is not one the game knows; English is used instead"},
        {"BOOT2 = cdrom0:\\MPVR_729.15;1", kFrench, "MPVR-72915", 2, 'A', 1, 3, "English_US",
         "The console's language is French, but this edition has its texts in English_US only; English_US is used"},
        {"BOOT2 = cdrom0:\\MPVR_729.15;1", kJapanese, "MPVR-72915", 2, 'A', 1, 3, "English_US",
         "The console's language is Japanese, which this edition has no texts in; English_US is used instead"},
        {"BOOT2\t=\t cdrom0:\\MPVR_729.46;1 \t", kEnglish, "MPVR-72946", 2, 'A', 2, 3, "English_US", nullptr},
        // Only lines that begin with BOOT2, in that case, count; a later one wins.
        {"boot2 = cdrom0:\\ABCD_000.00;1\n VMODE = NTSC\nBOOT2 = cdrom0:\\GQWT_618.30;1\n"
         "BOOT2 = cdrom0:\\MPVR_729.15;1\n",
         kEnglish, "MPVR-72915", 2, 'A', 1, 3, "English_US", nullptr},
        // Only the file name counts, whatever separates the directories.
        {"BOOT2 = cdrom0:/DIR/HQWT_618.30;1", kEnglish, "HQWT-61830", 1, 'E', 2, 2, "English", nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mConfig);
        // The reports sit in one static list, so without this the reports of the previous case
        // would be compared as well.
        ReportCapture::Reports().clear();
        mDisc->SetFile("SYSTEM.CNF", c.mConfig);
        HostSetLanguageSetting(c.mConsoleLanguage);
        ApplicationVersion version;
        version.ReadSystemConfig();
        EXPECT_EQ(version.mProductCode, c.mCode);
        EXPECT_EQ(version.mRegion, c.mRegion);
        EXPECT_EQ(version.mRegionLetter, c.mLetter);
        EXPECT_EQ(version.mEdition, c.mEdition);
        EXPECT_EQ(version.mLanguage, c.mLanguage);
        EXPECT_EQ(version.mLanguageName, c.mLanguageName);
        // With no expected report this list stays empty, so the comparison below also proves that
        // nothing was said.
        std::vector<std::string> reports;
        if (c.mReport)
        {
            reports.push_back("(ApplicationVersion) " + std::string(c.mReport));
        }
        EXPECT_EQ(ReportCapture::Reports(), reports);
    }
}

TEST_F(ApplicationVersionTest, WithoutAReadableConfigurationNothingChanges)
{
    struct Case
    {
        const char* mName;
        bool mPresent;
        // A std::string with its own length, because the last case carries a NUL byte that a plain
        // C string would end at.
        std::string mConfig;
        const char* mReport;
    };
    const Case cases[] = {
        {"missing", false, "",
         "(ApplicationVersion) ApplicationVersion::ReadSystemConfig, can't read cdrom0:SYSTEM.CNF (Can't open File)"},
        {"empty", true, "",
         "(ApplicationVersion) ApplicationVersion::ReadSystemConfig, no BOOT2 line in cdrom0:SYSTEM.CNF"},
        {"without BOOT2", true, "VER = 1.00\nVMODE = PAL\n",
         "(ApplicationVersion) ApplicationVersion::ReadSystemConfig, no BOOT2 line in cdrom0:SYSTEM.CNF"},
        {"not text", true, std::string("BOOT2 = cdrom0:\\GQWT_618.30;1\n") + std::string(1, '\0'),
         "(TextLines) cdrom0:SYSTEM.CNF: not a text file, it contains a NUL byte"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mName);
        ReportCapture::Reports().clear();
        // The device lives through the whole loop, so the previous case's file must go before a
        // case can count as missing. DeleteFile is given the name with its device, SetFile the
        // bare name.
        mDisc->DeleteFile("cdrom0:SYSTEM.CNF");
        if (c.mPresent)
        {
            mDisc->SetFile("SYSTEM.CNF", c.mConfig);
        }
        ApplicationVersion version;
        version.ReadSystemConfig();
        EXPECT_EQ(version.mProductCode, "INV");
        EXPECT_EQ(version.mRegion, 0);
        EXPECT_EQ(version.mLanguage, 0);
        EXPECT_EQ(version.mRegionLetter, '*');
        EXPECT_EQ(version.mEdition, 0);
        // front() on an empty vector is undefined, hence the ASSERT. Only the first report is
        // compared, so others may follow it.
        ASSERT_FALSE(ReportCapture::Reports().empty());
        EXPECT_EQ(ReportCapture::Reports().front(), c.mReport);
    }
}

TEST_F(ApplicationVersionTest, AnUnknownProductCodeIsFatal)
{
    mDisc->SetFile("SYSTEM.CNF", "BOOT2 = cdrom0:\\ABCD_123.45;1\n");
    gSystem->mMessageFunction = FatalToStandardError;
    ApplicationVersion version;
    // The call runs in a child process, so the parent's object stays unset and serves again for
    // the second check. The anchors at both ends make the pattern cover the whole of stderr.
    EXPECT_EXIT(version.ReadSystemConfig(), testing::ExitedWithCode(1),
                "^\\(FatalError\\) ApplicationVersion::SetConfiguration, unknown product code : ABCD-12345\n$");
    // The code comes from the disc: control bytes in it do not reach the console.
    mDisc->SetFile("SYSTEM.CNF", "BOOT2 = cdrom0:\\AB\x1B[2JCD_123.45;1\n");
    // The escape byte 0x1B comes out as %1B, while the printable characters after it are kept as
    // they are.
    EXPECT_EXIT(version.ReadSystemConfig(), testing::ExitedWithCode(1),
                "^\\(FatalError\\) ApplicationVersion::SetConfiguration, unknown product code : "
                "AB%1B\\[2JCD-12345\n$");
}

// The table is a flat list of widths and heights, so mode m uses entries 2m and 2m + 1: mode 1
// takes 512.9 and 448.2, which are cut, not rounded, to 512 and 448.
TEST(ApplyScreenMode, TheCurrentScreenModeBecomesTheDisplaySize)
{
    ReportCapture reports;
    gScreenModes.mSizes.Clear(false);
    for (float size : {640.0f, 480.0f, 512.9f, 448.2f})
    {
        gScreenModes.mSizes.Add(size);
    }
    gScreenModes.mCurrent = 1;
    ApplyScreenMode();
    EXPECT_EQ(gDisplaySize.mWidth, 512);
    EXPECT_EQ(gDisplaySize.mHeight, 448);
    // A mode outside the table changes nothing.
    for (int mode : {2, -1})
    {
        // Four numbers make two modes: mode 2 would start at entry 4, just past the end, and mode
        // -1 before the beginning.
        gScreenModes.mCurrent = mode;
        ApplyScreenMode();
        EXPECT_EQ(gDisplaySize.mWidth, 512);
        EXPECT_EQ(gDisplaySize.mHeight, 448);
    }
    gScreenModes.mCurrent = 0;
    ApplyScreenMode();
    EXPECT_EQ(gDisplaySize.mWidth, 640);
    EXPECT_EQ(gDisplaySize.mHeight, 480);
    ApplyDisplaySettings();
    // Both tables as the program starts.
    gScreenModes = ScreenModeTable();
    gDisplaySize = DisplaySize();
}

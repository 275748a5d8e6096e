/*
 * Checks how the host's disc drive answers when a folder plays the disc: the disc type, the
 * start-up configuration and the reason for holding no disc. The fixture puts a SYSTEM.CNF into
 * mDisc, and tests move the drive to other folders with HostCdvdSetDiscFolder. That choice
 * outlives the call, so later queries answer for the folder set last. The final test leaves the
 * fixture out and checks where the folder comes from.
 */
#include "host/cdvd/HostCdvd.h"

#include "host/system/HostOptions.h"
#include "tests/support/GlobalStateGuards.h"
#include "tests/support/HostReportCapture.h"
#include "tests/support/QuilletTestSupport.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <string>

namespace
{

class HostCdvdTest : public DiscFolderTest
{
protected:
    void SetUp() override
    {
        DiscFolderTest::SetUp();
        ASSERT_TRUE(mDisc.WriteFile("SYSTEM.CNF", "BOOT2 = cdrom0:\\GQWT_618.30;1\n"));
    }
};

} // namespace

TEST_F(HostCdvdTest, TheStartUpConfigurationComesFromTheDiscFolder)
{
    EXPECT_EQ(HostCdvdGetDiscType(), kHostCdvdDiscTypeDvd);
    char text[64];
    int length = HostCdvdReadSystemConfig(text, sizeof(text));
    // This has to stop the test on failure: a length of -1 would turn into a huge size_t in the
    // string built next.
    ASSERT_EQ(length, 30);
    EXPECT_EQ(std::string(text, size_t(length)), "BOOT2 = cdrom0:\\GQWT_618.30;1\n");
    // Cut to the buffer, never past it.
    EXPECT_EQ(HostCdvdReadSystemConfig(text, 5), 5);

    // A link that leads out of the disc is not followed.
    HostTemporaryFolder outside;
    ASSERT_TRUE(outside.WriteFile("secret.txt", "secret"));
    HostTemporaryFolder other;
    ASSERT_TRUE(other.MakeSymbolicLink(outside.GetPath() + "/secret.txt", "system.cnf"));
    HostCdvdSetDiscFolder(other.GetPath().c_str());
    EXPECT_EQ(HostCdvdReadSystemConfig(text, sizeof(text)), -1);
}

TEST_F(HostCdvdTest, AStartUpConfigurationThatIsNotARegularFileIsRefusedWithoutWaiting)
{
    // A FIFO that nobody writes would hold the read for ever.
    for (bool fifo : {true, false})
    {
        SCOPED_TRACE(fifo ? "FIFO" : "folder");
        HostTemporaryFolder disc;
        // The folder is named in lower case and the FIFO in upper case, yet both must give the
        // same report, so the name has to be found in either case.
        ASSERT_TRUE(fifo ? disc.MakeFifo("SYSTEM.CNF") : disc.MakeDirectory("system.cnf"));
        HostCdvdSetDiscFolder(disc.GetPath().c_str());
        HostReportCapture reports;
        char text[64];
        EXPECT_EQ(HostCdvdReadSystemConfig(text, sizeof(text)), -1);
        EXPECT_EQ(HostReportCapture::Reports(),
                  std::vector<std::string>{"CDVD: the disc's SYSTEM.CNF is not a regular file; it is not read"});
    }
}

TEST_F(HostCdvdTest, TheDriveSaysWhyItHoldsNoDisc)
{
    ASSERT_TRUE(mDisc.MakeDirectory("Empty"));
    struct Case
    {
        std::string mFolder;
        const char* mWhy;
    };
    // SetUp has already written SYSTEM.CNF, which makes the first folder a valid disc and gives
    // the third and fourth cases a file where a folder is needed.
    const Case cases[] = {
        {mDisc.GetPath(), ""},
        {mDisc.GetPath() + "/missing", "it does not exist"},
        {mDisc.GetPath() + "/SYSTEM.CNF", "it is not a folder"},
        {mDisc.GetPath() + "/SYSTEM.CNF/x", "it cannot be reached: Not a directory"},
        {mDisc.GetPath() + "/Empty", "it is empty"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mFolder);
        HostCdvdSetDiscFolder(c.mFolder.c_str());
        EXPECT_EQ(HostCdvdWhyNoDisc(), c.mWhy);
        // An empty reason means that a disc is present: its first character is the terminating
        // zero, so the DVD type is expected.
        EXPECT_EQ(HostCdvdGetDiscType(), *c.mWhy ? kHostCdvdNoDisc : kHostCdvdDiscTypeDvd);
    }
}

TEST(HostCdvdFolderTest, TheDiscFolderIsChosenBySettingThenOptionThenBuild)
{
    HostSettingsGuard settings;
    HostCdvdSetDiscFolder(nullptr);
    // The built-in folder shows only when neither the environment nor an option names one, so this
    // check is skipped on a machine that sets either.
    if (!std::getenv("DROVMARK_DISC") && !HostGetDiscOption())
    {
        std::string folder = HostCdvdGetDiscFolder();
        EXPECT_EQ(folder.substr(folder.size() - 5), "/disc");
    }
    char program[] = "game";
    char disc[] = "--disc=/srv/drovmark//";
    char other[] = "-init_cmd";
    char* argv[] = {program, disc, other, nullptr};
    // The closing null is not counted. Taking out --disc leaves the program's name and -init_cmd,
    // hence 2 afterwards.
    int argc = 3;
    int status = -1;
    EXPECT_TRUE(HostTakeOptions(argc, argv, status));
    EXPECT_EQ(argc, 2);
    EXPECT_STREQ(argv[1], "-init_cmd");
    EXPECT_EQ(HostCdvdGetDiscFolder(), "/srv/drovmark");
    HostCdvdSetDiscFolder("/tmp/elsewhere/");
    EXPECT_EQ(HostCdvdGetDiscFolder(), "/tmp/elsewhere");
    // Clearing the setting brings the option's folder back, so a setting must hide the option and
    // not overwrite it.
    HostCdvdSetDiscFolder(nullptr);
    EXPECT_EQ(HostCdvdGetDiscFolder(), "/srv/drovmark");
}

/*
 * Builds a disc folder with links inside and out of it, then checks how guest names become host
 * paths and how the file calls behave on them. A name ends as Ok, Missing or Refused, and a
 * refusal also leaves a reason on the console. The disc is read-only and a mapped folder can be
 * written, while neither may be left through its names. The last two tests go through the HostIo
 * calls, which must keep the same rules as the resolver.
 */
#include "host/quillet/QuilletPaths.h"
#include "host/quillet/HostIoFiles.h"
#include "tests/support/QuilletTestSupport.h"

#include <gtest/gtest.h>
#include <string>

namespace
{

class QuilletPathsTest : public DiscFolderTest
{
protected:
    void SetUp() override
    {
        DiscFolderTest::SetUp();
        ASSERT_TRUE(mDisc.MakeDirectory("Maps"));
        ASSERT_TRUE(mDisc.WriteFile("Maps/x.bin", "map"));
        ASSERT_TRUE(mDisc.WriteFile("SYSTEM.CNF", "BOOT2 = cdrom0:\\GQWT_618.30;1\n"));
        // One link stays within the disc and two lead out, one to a folder and one to a file,
        // because an escape can happen in the middle of a path or at its last part.
        ASSERT_TRUE(mDisc.MakeSymbolicLink(mDisc.GetPath() + "/Maps", "Inside"));
        ASSERT_TRUE(mOutside.WriteFile("secret.txt", "secret"));
        ASSERT_TRUE(mDisc.MakeSymbolicLink(mOutside.GetPath(), "Out"));
        ASSERT_TRUE(mDisc.MakeSymbolicLink(mOutside.GetPath() + "/secret.txt", "Secret.txt"));
    }

    std::string Resolve(const char* native, int media, QuilletPathResult expected)
    {
        // Returns the path even when the result is not the expected one, since the expectation
        // does not stop the test. A refused name must leave it empty.
        QuilletHostPath host;
        EXPECT_EQ(QuilletResolvePath(native, media, false, host), expected) << native;
        return host.mPath;
    }

    HostTemporaryFolder mOutside;
};

} // namespace

TEST_F(QuilletPathsTest, DiscNamesResolveWithoutCaseAndVersion)
{
    std::string expected = Resolve("\\MAPS\\X.BIN;1", 1, QuilletPathResult::Ok);
    EXPECT_NE(expected.find("/Maps/x.bin"), std::string::npos) << expected;
    // These vary letter case, the version suffix, the device prefix, the kind of slash, a "." part
    // and a doubled separator; all must give the same host path.
    for (const char* native : {"\\maps\\x.bin", "cdrom0:\\MAPS\\X.BIN;1", "CDROM0:/maps/X.bin;1", "\\.\\MAPS\\\\X.BIN"})
    {
        EXPECT_EQ(Resolve(native, 1, QuilletPathResult::Ok), expected) << native;
    }
    // The disc's own device name works whatever the record's medium says; a link within the disc is followed.
    EXPECT_EQ(Resolve("cdrom0:\\MAPS\\X.BIN;1", 0, QuilletPathResult::Ok), expected);
    // The result names Maps and not Inside: links are replaced by what they point to.
    EXPECT_EQ(Resolve("\\INSIDE\\X.BIN;1", 1, QuilletPathResult::Ok), expected);
    // A name that is not there and a device nobody mapped are both Missing, not Refused, for
    // neither tries to leave a folder.
    Resolve("\\MAPS\\Y.BIN;1", 1, QuilletPathResult::Missing);
    Resolve("other0:\\X", 0, QuilletPathResult::Missing);
}

TEST_F(QuilletPathsTest, EscapesAreRefusedAndReported)
{
    struct Case
    {
        const char* mNative;
        int mMedia;
        const char* mWhy;
    };
    // The second row shows that depth is counted along the path: MAPS goes one down, the first
    // ".." returns to the root and the second leaves it. A bare absolute path is refused only
    // because medium 0 supplies no device; with medium 1 a name without a device belongs to the
    // disc.
    const Case cases[] = {
        {"\\..\\ETC\\PASSWD;1", 1, "it leaves the disc folder"},
        {"\\MAPS\\..\\..\\X;1", 1, "it leaves the disc folder"},
        {"cdrom0:..", 1, "it leaves the disc folder"},
        {"/etc/passwd", 0, "it names no device"},
        {"\\C:\\WINDOWS;1", 1, "it names a second device inside the disc folder"},
        {"\\OUT\\SECRET.TXT;1", 1, "a link leads out of the disc folder"},
        {"\\SECRET.TXT;1", 1, "a link leads out of the disc folder"},
    };
    for (const Case& c : cases)
    {
        // A new capture for each row keeps one row's report from satisfying the next.
        ConsoleCapture console;
        std::string path = Resolve(c.mNative, c.mMedia, QuilletPathResult::Refused);
        EXPECT_TRUE(path.empty());
        std::string report = console.Take();
        EXPECT_NE(report.find("(Quillet) Refused path \""), std::string::npos) << report;
        EXPECT_NE(report.find(c.mWhy), std::string::npos) << report;
    }
}

TEST_F(QuilletPathsTest, MappedFoldersAreWritableTheDiscIsNot)
{
    HostTemporaryFolder writable;
    QuilletMapFolder("host0:", writable.GetPath().c_str());
    QuilletHostPath host;
    // Missing here is about the folder: once New exists the same name is Ok, although file.bin
    // still does not exist.
    ASSERT_EQ(QuilletResolvePath("host0:new/file.bin", 0, true, host), QuilletPathResult::Missing);
    ASSERT_TRUE(writable.MakeDirectory("New"));
    ASSERT_EQ(QuilletResolvePath("host0:new/file.bin", 0, true, host), QuilletPathResult::Ok);
    EXPECT_TRUE(host.mWritable);
    // The last 13 characters are exactly "/New/file.bin". The folder takes its spelling from the
    // host, the new file from the request.
    EXPECT_EQ(host.mPath.substr(host.mPath.size() - 13), "/New/file.bin");
    EXPECT_EQ(QuilletResolvePath("host0:../x", 0, true, host), QuilletPathResult::Refused);

    EXPECT_EQ(HostIoMakeDirectory("host0:new/sub", 0x1ff), 0);
    EXPECT_TRUE(writable.Exists("New/sub"));
    EXPECT_NE(HostIoMakeDirectory("\\MAPS\\SUB;1", 0x1ff), 0);
    EXPECT_NE(HostIoRemove("\\MAPS\\X.BIN;1"), 0);
    // The return codes alone would not show that the disc was left untouched.
    EXPECT_TRUE(mDisc.Exists("Maps/x.bin"));
    EXPECT_FALSE(mDisc.Exists("Maps/SUB"));
}

TEST_F(QuilletPathsTest, StatusAndListingsOfTheDisc)
{
    HostIoStat status;
    ASSERT_EQ(HostIoGetStat("\\MAPS\\X.BIN;1", status), 0);
    EXPECT_EQ(status.mMode & (kHostIoModeFile | kHostIoModeDirectory), kHostIoModeFile);
    EXPECT_EQ(status.mMode & kHostIoModeOwnerWrite, 0u);
    EXPECT_EQ(status.mSize, 3u);
    // The year is stored low byte first in bytes 6 and 7. The file was written moments ago, so a
    // lower bound is enough.
    EXPECT_GE(status.mModification[6] | (status.mModification[7] << 8), 2020);
    ASSERT_EQ(HostIoGetStat("\\MAPS;1", status), 0);
    EXPECT_NE(status.mMode & kHostIoModeDirectory, 0u);
    EXPECT_NE(HostIoGetStat("\\OUT\\SECRET.TXT;1", status), 0);

    // The root lists its entries in order; links that lead out are left out.
    int directory = HostIoOpenDirectory("\\;1");
    // 0 is a valid directory handle; only negative values mean failure.
    ASSERT_GE(directory, 0);
    std::string names;
    HostIoDirectoryEntry entry;
    while (HostIoReadDirectory(directory, entry) > 0)
    {
        names += std::string(entry.mName) + ",";
    }
    EXPECT_EQ(HostIoCloseDirectory(directory), 0);
    // Out and Secret.txt are in the folder but missing here, and so are "." and "..". The order is
    // fixed, whatever order the host gives.
    EXPECT_EQ(names, "Inside,Maps,SYSTEM.CNF,");
}

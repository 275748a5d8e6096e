/*
 * Tests the host's folder helpers on the real file system: listing names, removing a tree, opening
 * regular files and making missing folders. Each test works in a fresh temporary folder, mRoot,
 * which TearDown removes with HostRemoveTree, itself one of the functions under test.
 */
#include "host/system/HostFolderNames.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace
{
class HostFolderNamesTest : public testing::Test
{
protected:
    void SetUp() override
    {
        std::string pattern = std::string(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") + "/names-XXXXXX";
        // mkdtemp writes the folder's name over the six X's, so it needs a writable buffer, and a
        // copy made from the string's iterators has no closing zero until one is added.
        std::vector<char> buffer(pattern.begin(), pattern.end());
        buffer.push_back(0);
        ASSERT_NE(mkdtemp(buffer.data()), nullptr);
        mRoot = buffer.data();
    }
    void TearDown() override { HostRemoveTree(mRoot); }

    // The stream is a temporary, so the byte is written and the file closed by the end of the
    // statement. The folder it goes into must be there already.
    void MakeFile(const std::string& path) { std::ofstream(mRoot + "/" + path) << "x"; }
    bool Exists(const std::string& path)
    {
        struct stat status;
        // lstat looks at a link itself, so a link whose target is gone still counts as existing.
        return lstat(path.c_str(), &status) == 0;
    }

    std::string mRoot;
};
} // namespace

TEST_F(HostFolderNamesTest, NamesComeSortedWithoutTheDotEntries)
{
    MakeFile("b");
    MakeFile("a");
    ASSERT_EQ(mkdir((mRoot + "/C").c_str(), 0755), 0);
    // Names sort by character code: C (0x43) comes before a (0x61), where an order blind to case
    // would give a, b, C.
    EXPECT_EQ(HostListFolderNames(mRoot), (std::vector<std::string>{"C", "a", "b"}));
    EXPECT_TRUE(HostListFolderNames(mRoot + "/missing").empty());
}

TEST_F(HostFolderNamesTest, RemoveTreeTakesEverythingAndNeverFollowsALink)
{
    // A folder outside the tree that a link inside it points at: removing the tree must leave it and its file alone.
    std::string outside = mRoot + "/outside";
    ASSERT_EQ(mkdir(outside.c_str(), 0755), 0);
    MakeFile("outside/kept");
    std::string tree = mRoot + "/tree";
    ASSERT_EQ(mkdir(tree.c_str(), 0755), 0);
    ASSERT_EQ(mkdir((tree + "/sub").c_str(), 0755), 0);
    MakeFile("tree/sub/file");
    MakeFile("tree/top");
    ASSERT_EQ(symlink(outside.c_str(), (tree + "/link").c_str()), 0);

    EXPECT_TRUE(HostRemoveTree(tree));
    EXPECT_FALSE(Exists(tree));
    EXPECT_TRUE(Exists(outside + "/kept"));
    EXPECT_FALSE(HostRemoveTree(tree));
}

TEST_F(HostFolderNamesTest, OnlyRegularFilesOpenAndNothingElseBlocks)
{
    MakeFile("file");
    ASSERT_EQ(mkfifo((mRoot + "/fifo").c_str(), 0644), 0);
    ASSERT_EQ(mkdir((mRoot + "/folder").c_str(), 0755), 0);

    // Starts at the wrong answer, so the check below shows that the call itself cleared it.
    bool notRegular = true;
    int descriptor = HostOpenRegularFile(mRoot + "/file", O_RDONLY | O_CLOEXEC, 0, notRegular);
    ASSERT_GE(descriptor, 0);
    EXPECT_FALSE(notRegular);
    // Reads wait for their data as usual once the file is known to be regular.
    EXPECT_EQ(fcntl(descriptor, F_GETFL) & O_NONBLOCK, 0);
    char byte = 0;
    EXPECT_EQ(read(descriptor, &byte, 1), 1);
    EXPECT_EQ(byte, 'x');
    close(descriptor);

    struct Case
    {
        const char* mName;
        int mFlags;
        bool mNotRegular;
    };
    // A FIFO without a writer (or, for writing, without a reader) would hold a blocking open for ever.
    const Case refused[] = {
        {"fifo", O_RDONLY, true},   {"fifo", O_RDWR, true},       {"fifo", O_WRONLY, true},
        {"folder", O_RDONLY, true}, {"missing", O_RDONLY, false},
    };
    for (const Case& c : refused)
    {
        SCOPED_TRACE(std::string(c.mName) + " " + std::to_string(c.mFlags));
        // Cleared so that an ENOENT seen below comes from this call. notRegular is left as it was:
        // the folder's row leaves it true, and the missing file's row needs the call to set it to
        // false.
        errno = 0;
        EXPECT_EQ(HostOpenRegularFile(mRoot + "/" + c.mName, c.mFlags | O_CLOEXEC, 0, notRegular), -1);
        EXPECT_EQ(notRegular, c.mNotRegular);
        if (!c.mNotRegular)
        {
            EXPECT_EQ(errno, ENOENT);
        }
    }
}

TEST_F(HostFolderNamesTest, MakeFoldersMakesTheMissingOnesOrSaysWhyNot)
{
    MakeFile("file");
    struct Case
    {
        std::string mPath;
        bool mMade;
        std::string mWhy;
    } const cases[] = {
        {mRoot + "/one", true, ""},
        // Again: the folder is there already.
        {mRoot + "/one", true, ""},
        {mRoot + "/two/three/four/", true, ""},
        {mRoot + "/file", false, "it is not a folder"},
        {mRoot + "/file/below", false, std::strerror(ENOTDIR)},
        {"", false, std::strerror(ENOENT)},
    };
    // The rows run in order and share mRoot: the second finds the folder that the first made.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mPath);
        std::string why;
        EXPECT_EQ(HostMakeFolders(c.mPath, why), c.mMade);
        EXPECT_EQ(why, c.mWhy);
    }
    struct stat status;
    ASSERT_EQ(stat((mRoot + "/two/three/four").c_str(), &status), 0);
    EXPECT_TRUE(S_ISDIR(status.st_mode));
}

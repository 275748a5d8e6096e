/*
 * Runs the memory card library on real folders of the host and checks both the results of its
 * commands and what they leave on the disc. A command is only started by its call, or refused with
 * a negative value, and Sync later hands out its result; Run joins the two steps, and the listing
 * and writing helpers build on it. The fixture begins with a formatted card in port 0, slot 0.
 * Several tests go past the library and change the folders directly, to show how it copes with
 * what it finds there.
 */
#include "host/memcard/HostFakeMemoryCards.h"
#include "host/system/HostSystem.h"
#include "tests/support/FullPollTable.h"
#include "tests/support/HostReportCapture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace
{

class HostFolderMemoryCardsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(mCards.Init(), 0);
        ASSERT_TRUE(mCards.InsertCard(0, 0, true));
    }

    // Starts a command and waits for it: its result, or the refusal.
    int Run(int started)
    {
        // A refused command was never started, so Sync would have nothing to wait for.
        if (started < 0)
        {
            return started;
        }
        int function = 0;
        int result = 0;
        // Sync answers 1 for a finished command, 0 for one still running and -1 when there is
        // none.
        EXPECT_EQ(mCards.Sync(true, function, result), 1);
        return result;
    }

    std::string Folder() const { return mCards.GetCardFolder(0, 0); }

    void HostWrite(const std::string& relative, const std::string& bytes) const
    {
        std::ofstream(Folder() + "/" + relative, std::ios::binary) << bytes;
    }

    std::set<std::string> List(const char* pattern)
    {
        std::vector<HostCardEntry> table(64);
        int count = Run(mCards.GetDirectory(0, 0, pattern, int(table.size()), table.data()));
        std::set<std::string> names;
        // A negative result skips the loop, so an error and an empty listing both come back as an
        // empty set. The set also sorts the names, which makes the order of the listing
        // irrelevant.
        for (int i = 0; i < count; ++i)
        {
            names.insert(table[size_t(i)].mName);
        }
        return names;
    }

    int WriteFile(const char* name, const std::string& bytes)
    {
        int fd = Run(mCards.Open(0, 0, name, HostCardOpenWrite | HostCardOpenCreate));
        if (fd < 0)
        {
            return fd;
        }
        int written = Run(mCards.Write(fd, bytes.data(), int(bytes.size())));
        int closed = Run(mCards.Close(fd));
        // Success is the 0 of the close and not the number of bytes written. The file is closed
        // even after a failed write, so no handle stays in use.
        return written < 0 ? written : closed;
    }

    HostFakeMemoryCards mCards;
};

TEST_F(HostFolderMemoryCardsTest, OneCommandAtATimeFinishedAtPolls)
{
    int function = 0;
    int result = 0;
    EXPECT_EQ(mCards.Sync(false, function, result), -1);
    // The delay keeps the command unfinished over the first Sync, which gives the test time to see
    // a second command refused.
    mCards.SetDelay(HostCardMakeDirectory, 2);
    ASSERT_EQ(mCards.MakeDirectory(0, 0, "SAVE"), 0);
    EXPECT_EQ(mCards.MakeDirectory(0, 0, "OTHER"), HostCardRefused);
    EXPECT_EQ(mCards.Sync(false, function, result), 0);
    // The directory is not made by the call that starts the command, but only by the time the
    // command finishes.
    EXPECT_FALSE(std::filesystem::exists(Folder() + "/SAVE"));
    EXPECT_EQ(mCards.Sync(true, function, result), 1);
    EXPECT_EQ(function, HostCardMakeDirectory);
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(std::filesystem::is_directory(Folder() + "/SAVE"));
    // A result is handed out once; afterwards there is no command to wait for, and even a waiting
    // Sync returns at once.
    EXPECT_EQ(mCards.Sync(true, function, result), -1);

    mCards.End();
    EXPECT_EQ(mCards.MakeDirectory(0, 0, "OTHER"), HostCardRefused);
    EXPECT_EQ(mCards.Init(), 0);
    // The library is running again, so this refusal is due to the port number and not to the End()
    // above.
    EXPECT_EQ(mCards.MakeDirectory(2, 0, "OTHER"), HostCardRefused);
    EXPECT_EQ(mCards.Read(0, nullptr, 4), HostCardRefused);
}

// With the worker thread a command's work leaves the poll that starts it, so that poll never waits for the host disc;
// the command then finishes at a later poll with the same result.
TEST_F(HostFolderMemoryCardsTest, OnTheWorkerThreadCommandsKeepTheirProtocolAndResults)
{
    ASSERT_TRUE(mCards.SetWorkerThread(true));
    int function = 0;
    int result = 0;
    ASSERT_EQ(mCards.MakeDirectory(0, 0, "SAVE"), 0);
    // The way of working cannot be changed while a command is under way.
    EXPECT_FALSE(mCards.SetWorkerThread(false));
    HostPoll();
    EXPECT_EQ(mCards.Sync(false, function, result), 0);
    EXPECT_EQ(mCards.Sync(true, function, result), 1);
    EXPECT_EQ(function, HostCardMakeDirectory);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(WriteFile("SAVE/DATA", "abcdef"), 0);
    int fd = Run(mCards.Open(0, 0, "SAVE/DATA", HostCardOpenRead));
    ASSERT_GE(fd, 0);
    char buffer[8] = {};
    // Asks for more than the file holds and gets the 6 bytes there are. The rest of the buffer
    // stays zero and ends the string.
    EXPECT_EQ(Run(mCards.Read(fd, buffer, 8)), 6);
    EXPECT_STREQ(buffer, "abcdef");
    EXPECT_EQ(Run(mCards.Close(fd)), 0);
    EXPECT_EQ(List("SAVE/*"), (std::set<std::string>{".", "..", "DATA"}));
    // A command in flight when the library ends is waited for.
    ASSERT_EQ(mCards.Delete(0, 0, "SAVE/DATA"), 0);
    // Sends the deletion on its way, so that End() meets a command that is really under way.
    HostPoll();
    mCards.End();
    EXPECT_FALSE(std::filesystem::exists(Folder() + "/SAVE/DATA"));
    EXPECT_EQ(mCards.Init(), 0);
}

TEST_F(HostFolderMemoryCardsTest, DirectoryQueries)
{
    ASSERT_EQ(Run(mCards.MakeDirectory(0, 0, "SAVE")), 0);
    ASSERT_EQ(Run(mCards.MakeDirectory(0, 0, "SAVE/SUB")), 0);
    EXPECT_EQ(Run(mCards.MakeDirectory(0, 0, "SAVE")), HostCardExists);
    // Only the last part of a path is created; a missing parent is an error.
    EXPECT_EQ(Run(mCards.MakeDirectory(0, 0, "NONE/SUB")), HostCardNoEntry);
    ASSERT_EQ(WriteFile("SAVE/A1", "x"), 0);
    ASSERT_EQ(WriteFile("SAVE/A22", "xy"), 0);
    ASSERT_EQ(WriteFile("SAVE/B1", "xyz"), 0);

    EXPECT_EQ(List("SAVE/*"), (std::set<std::string>{".", "..", "A1", "A22", "B1", "SUB"}));
    // A question mark stands for exactly one character, so A1 fits and A22 does not, while the
    // star below takes both.
    EXPECT_EQ(List("SAVE/A?"), (std::set<std::string>{"A1"}));
    EXPECT_EQ(List("SAVE/A*"), (std::set<std::string>{"A1", "A22"}));
    EXPECT_EQ(List("SAVE/*1"), (std::set<std::string>{"A1", "B1"}));
    // The top has no "." or "..".
    EXPECT_EQ(List("*"), (std::set<std::string>{"SAVE"}));
    EXPECT_EQ(List("/*"), (std::set<std::string>{"SAVE"}));
    // Without a wildcard the pattern names the entry itself, so a directory is listed and not its
    // contents.
    EXPECT_EQ(List("SAVE"), (std::set<std::string>{"SAVE"}));
    EXPECT_EQ(List("SAVE/B1"), (std::set<std::string>{"B1"}));
    EXPECT_EQ(List("SAVE/C"), (std::set<std::string>{}));
    EXPECT_EQ(List(""), (std::set<std::string>{}));

    HostCardEntry entries[2];
    // Six entries match, but the table has room for two, and the count returned is that of the
    // entries stored.
    EXPECT_EQ(Run(mCards.GetDirectory(0, 0, "SAVE/*", 2, entries)), 2);
    HostCardEntry entry;
    ASSERT_EQ(Run(mCards.GetDirectory(0, 0, "SAVE/B1", 1, &entry)), 1);
    EXPECT_EQ(entry.mSize, 3u);
    // The mask keeps the test to these three bits, whatever other attributes the entry carries.
    EXPECT_EQ(entry.mAttributes & (HostCardWritable | HostCardFileEntry | HostCardDirectoryEntry),
              HostCardWritable | HostCardFileEntry);
    ASSERT_EQ(Run(mCards.GetDirectory(0, 0, "SAVE/SUB", 1, &entry)), 1);
    EXPECT_TRUE(entry.mAttributes & HostCardDirectoryEntry);
}

TEST_F(HostFolderMemoryCardsTest, LinksAreNotFollowed)
{
    // The folder lies under the root but outside the card's own folder, so only the links lead to
    // it from the card.
    std::filesystem::path outside = std::filesystem::path(mCards.GetRoot()) / "outside";
    std::filesystem::create_directory(outside);
    std::ofstream(outside / "SECRET") << "not on the card";
    std::filesystem::create_directory_symlink(outside, Folder() + "/LINKDIR");
    std::filesystem::create_symlink(outside / "SECRET", Folder() + "/LINKFILE");

    EXPECT_EQ(List("*"), (std::set<std::string>{}));
    // A link is treated as if it were not there, whether it is the file itself or a directory on
    // the way to it.
    EXPECT_EQ(Run(mCards.Open(0, 0, "LINKFILE", HostCardOpenRead)), HostCardNoEntry);
    EXPECT_EQ(Run(mCards.Open(0, 0, "LINKDIR/SECRET", HostCardOpenRead)), HostCardNoEntry);
    EXPECT_EQ(WriteFile("LINKDIR/NEW", "x"), HostCardNoEntry);
    EXPECT_EQ(Run(mCards.Delete(0, 0, "LINKFILE")), HostCardNoEntry);
    // Checked on the host: a write that had followed the directory link would have left a file
    // here, even if the library had reported an error.
    EXPECT_FALSE(std::filesystem::exists(outside / "NEW"));
    EXPECT_TRUE(std::filesystem::exists(outside / "SECRET"));
}

TEST_F(HostFolderMemoryCardsTest, BadNamesAreRefused)
{
    // The last name of the first row has 32 characters, one more than the longest accepted, which
    // the end of the test writes successfully.
    const char* const names[] = {
        "..", "../X", "A/../X", "./X", "A//B", "A/", "A\\B", "X\x01", "A*", "A?", "12345678901234567890123456789012",
        "",   "/",
    };
    for (const char* name : names)
    {
        int result = Run(mCards.Open(0, 0, name, HostCardOpenWrite | HostCardOpenCreate));
        // Either error will do, because a name such as "A/../X" also has a parent that does not
        // exist.
        EXPECT_TRUE(result == HostCardBadName || result == HostCardNoEntry) << name << " " << result;
        EXPECT_LT(Run(mCards.MakeDirectory(0, 0, name)), 0) << name;
    }
    EXPECT_EQ(List("*"), (std::set<std::string>{}));
    EXPECT_EQ(WriteFile("1234567890123456789012345678901", "x"), 0);
}

TEST_F(HostFolderMemoryCardsTest, OpenFilesAreKeptFromHarm)
{
    ASSERT_EQ(Run(mCards.MakeDirectory(0, 0, "DIR")), 0);
    ASSERT_EQ(WriteFile("DIR/FILE", "data"), 0);
    int fd = Run(mCards.Open(0, 0, "DIR/FILE", HostCardOpenRead));
    ASSERT_GE(fd, 0);
    EXPECT_EQ(Run(mCards.Delete(0, 0, "DIR/FILE")), HostCardDenied);
    // The open file lies inside the directory, so moving the directory would take the path away
    // from under the handle.
    EXPECT_EQ(Run(mCards.Rename(0, 0, "DIR", "DIR2")), HostCardDenied);
    // The same call gives HostCardNotEmpty once the file is closed, so the check for open files
    // comes before the one for contents.
    EXPECT_EQ(Run(mCards.Delete(0, 0, "DIR")), HostCardDenied);
    EXPECT_EQ(Run(mCards.Open(0, 0, "DIR", HostCardOpenRead)), HostCardDenied);
    EXPECT_EQ(Run(mCards.Seek(fd, -1, HostCardSeekSet)), HostCardBadArgument);
    // One back from the end of the 4 bytes of "data" is position 3, where the next read finds the
    // last "a". A position before the start is refused, as above.
    EXPECT_EQ(Run(mCards.Seek(fd, -1, HostCardSeekEnd)), 3);
    char byte = 0;
    EXPECT_EQ(Run(mCards.Read(fd, &byte, 1)), 1);
    EXPECT_EQ(byte, 'a');
    // The handle was opened for reading only.
    EXPECT_EQ(Run(mCards.Write(fd, "x", 1)), HostCardDenied);
    EXPECT_EQ(Run(mCards.Close(fd)), 0);
    EXPECT_EQ(Run(mCards.Close(fd)), HostCardBadHandle);
    EXPECT_EQ(Run(mCards.Delete(0, 0, "DIR")), HostCardNotEmpty);

    std::vector<int> open;
    for (int i = 0; i < HostFolderMemoryCards::kMaxOpenFiles; ++i)
    {
        open.push_back(Run(mCards.Open(0, 0, "DIR/FILE", HostCardOpenRead)));
        ASSERT_GE(open.back(), 0);
    }
    // All handles are in use, so the same open that has just succeeded now fails with an error of
    // its own.
    EXPECT_EQ(Run(mCards.Open(0, 0, "DIR/FILE", HostCardOpenRead)), HostCardTooManyOpen);
    for (int fd : open)
    {
        EXPECT_EQ(Run(mCards.Close(fd)), 0);
    }
}

TEST_F(HostFolderMemoryCardsTest, DatesMoveWithRenamesAndSurviveABrokenIndex)
{
    mCards.SetNow(1500000000);
    ASSERT_EQ(Run(mCards.MakeDirectory(0, 0, "DIR")), 0);
    ASSERT_EQ(WriteFile("DIR/FILE", "data"), 0);
    // The clock moves on before the rename. A creation year of 2017 afterwards shows that the file
    // kept its first date and did not get the time of the move.
    mCards.SetNow(1600000000);
    ASSERT_EQ(Run(mCards.Rename(0, 0, "DIR", "MOVED")), 0);
    EXPECT_EQ(Run(mCards.Rename(0, 0, "MOVED", "MOVED")), HostCardExists);
    HostCardEntry entry;
    ASSERT_EQ(Run(mCards.GetDirectory(0, 0, "MOVED/FILE", 1, &entry)), 1);
    EXPECT_EQ(entry.mCreation.mYear, 2017);
    EXPECT_EQ(entry.mCreation.mMonth, 7);
    EXPECT_EQ(entry.mCreation.mDay, 14);

    // Garbage in the index loses nothing else.
    std::string index = Folder() + "/" + HostFolderMemoryCards::kIndexFileName;
    // Appends a line without a valid date, one whose path leaves the card, an empty line and a
    // line cut off in the middle of a date. The entries before them must still be read.
    std::ofstream(index, std::ios::app) << "not a date\tX\n2020-01-01 00:00:00\t../ESCAPE\n\n2020-13";
    ASSERT_EQ(Run(mCards.GetDirectory(0, 0, "MOVED/FILE", 1, &entry)), 1);
    EXPECT_EQ(entry.mCreation.mYear, 2017);
    int type = 0;
    int free = 0;
    int formatted = 0;
    // The damaged index still counts as a formatted card. It is reported as new because this is
    // the first time the test asks about it.
    EXPECT_EQ(Run(mCards.GetInfo(0, 0, &type, &free, &formatted)), HostCardNewFormatted);
    EXPECT_EQ(formatted, 1);
    EXPECT_EQ(type, 2);
    // One directory and a file of 4 bytes.
    EXPECT_EQ(free, HostFolderMemoryCards::kDefaultCapacity / 1024 - 2);
}

TEST_F(HostFolderMemoryCardsTest, AnIndexThatIsNoRegularFileIsFormattedAwayWithoutWaiting)
{
    // Opening a FIFO that nobody writes would wait for ever.
    std::string index = Folder() + "/" + HostFolderMemoryCards::kIndexFileName;
    ASSERT_EQ(unlink(index.c_str()), 0);
    ASSERT_EQ(mkfifo(index.c_str(), 0666), 0);
    int type = 0;
    int free = 0;
    // Starts at 1, so the 0 expected below must have been written by the command.
    int formatted = 1;
    EXPECT_EQ(Run(mCards.GetInfo(0, 0, &type, &free, &formatted)), HostCardNewUnformatted);
    EXPECT_EQ(formatted, 0);
    // Formatting replaces the FIFO with a regular file. The card has already been reported as new,
    // so the next query answers a plain 0.
    EXPECT_EQ(Run(mCards.Format(0, 0)), 0);
    EXPECT_EQ(Run(mCards.GetInfo(0, 0, &type, &free, &formatted)), 0);
    EXPECT_EQ(formatted, 1);
    EXPECT_TRUE(std::filesystem::is_regular_file(index));
}

TEST_F(HostFolderMemoryCardsTest, AnotherCardIsReportedOnce)
{
    int type = 0;
    int free = 0;
    int formatted = 0;
    EXPECT_EQ(Run(mCards.GetInfo(0, 0, &type, &free, &formatted)), HostCardNewFormatted);
    EXPECT_EQ(Run(mCards.GetInfo(0, 0, &type, &free, &formatted)), 0);
    ASSERT_TRUE(mCards.RemoveCard(0, 0));
    ASSERT_TRUE(mCards.InsertCard(0, 0, true));
    // A card taken out and put in again without being looked at in between is still another card: it has a new
    // identity.
    EXPECT_EQ(Run(mCards.GetInfo(0, 0, &type, &free, &formatted)), HostCardNewFormatted);
    EXPECT_EQ(Run(mCards.GetInfo(0, 0, &type, &free, &formatted)), 0);
    EXPECT_EQ(Run(mCards.GetInfo(1, 0, &type, &free, &formatted)), HostCardNoCard);
    // Port 1 has never held a card. The values left by the queries of port 0 are overwritten and
    // not just left standing.
    EXPECT_EQ(type, 0);
    EXPECT_EQ(formatted, 0);
    EXPECT_EQ(Run(mCards.Format(1, 0)), HostCardNoCard);
    // Formatting an empty port must not create a card by the way.
    EXPECT_FALSE(std::filesystem::exists(mCards.GetCardFolder(1, 0)));
}

TEST_F(HostFolderMemoryCardsTest, AFolderThatCannotBeMadeIsReportedNotJustShownAsNoCard)
{
    // A regular file where a folder is wanted: the host refuses the folder whoever runs the test.
    std::string root = mCards.GetRoot();
    std::ofstream(root + "/file") << "x";
    HostReportCapture capture;
    struct Case
    {
        std::string mRoot;
        std::string mReport;
    };
    // The first root leads through a file, so the host gives the reason, "Not a directory". The
    // second is the file itself, and there the library words the reason on its own.
    const Case cases[] = {
        {root + "/file/cards", "Memory cards: the folder \"" + root + "/file/cards\" cannot be made (\"" + root +
                                   "/file/cards\": Not a directory); every port shows no card"},
        {root + "/file", "Memory cards: the folder \"" + root +
                             "/file\" cannot be made (something else is in its place); every port shows no card"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mRoot);
        // Reports are collected across objects, so each check starts from an empty list.
        HostReportCapture::Clear();
        HostFolderMemoryCards cards(c.mRoot);
        EXPECT_FALSE(cards.SetUpRoot());
        EXPECT_EQ(HostReportCapture::Reports(), std::vector<std::string>{c.mReport});
        HostReportCapture::Clear();
        // The folder's name is built from port and slot: port 1, slot 0 gives "mc10".
        EXPECT_FALSE(cards.InsertCard(1, 0, true));
        ASSERT_EQ(HostReportCapture::Reports().size(), 1u);
        // Finding the text at position 0 means that the report starts with it. The host's reason,
        // which follows the bracket, is left open.
        EXPECT_EQ(HostReportCapture::Reports()[0].find("Memory cards: the card folder \"" + c.mRoot +
                                                       "/mc10\" cannot be made ("),
                  0u)
            << HostReportCapture::Reports()[0];
    }

    // A card folder taken by a file is said to be in the way; one that is a card already is no news.
    HostReportCapture::Clear();
    std::ofstream(mCards.GetCardFolder(1, 0)) << "x";
    EXPECT_FALSE(mCards.InsertCard(1, 0, true));
    // Both insertions fail, but only the first leaves a report, so the list below has a single
    // entry.
    EXPECT_FALSE(mCards.InsertCard(0, 0, true));
    EXPECT_EQ(HostReportCapture::Reports(),
              std::vector<std::string>{"Memory cards: \"" + mCards.GetCardFolder(1, 0) +
                                       "\" is in the way of the card folder; the card is missing"});
}

// Without a poll hook no command would ever finish: the library refuses to start, and says why.
TEST(HostFolderMemoryCards, AFullPollTableIsReportedAndTheLibraryDoesNotStart)
{
    HostReportCapture capture;
    HostFakeMemoryCards cards;
    {
        // Holds the poll hooks for this block only. Once it is gone, the same card object must
        // start normally, so the failed attempt may leave nothing behind.
        FullPollTable full;
        EXPECT_EQ(cards.Init(), HostCardRefused);
    }
    EXPECT_EQ(HostReportCapture::Reports(),
              std::vector<std::string>{"Memory cards: no room among the poll hooks; the library does not start"});
    EXPECT_EQ(cards.Init(), 0);
}

TEST_F(HostFolderMemoryCardsTest, AConsoleSetUpForTheFirstTimeHasAFormattedCardInPortZero)
{
    std::string root = mCards.GetRoot() + "/new/memory-cards";
    HostReportCapture capture;
    {
        HostFolderMemoryCards cards(root);
        // Makes the missing folders on the way and puts in the card, which is why the query below
        // finds one without any InsertCard.
        EXPECT_TRUE(cards.SetUpRoot());
        ASSERT_EQ(cards.Init(), 0);
        int type = 0;
        int free = 0;
        int formatted = 0;
        // Run waits on the fixture's own card object, so the commands of this second one are
        // started and awaited by hand.
        ASSERT_EQ(cards.GetInfo(0, 0, &type, &free, &formatted), 0);
        int function = 0;
        int result = 0;
        ASSERT_EQ(cards.Sync(true, function, result), 1);
        EXPECT_EQ(result, HostCardNewFormatted);
        EXPECT_EQ(formatted, 1);
    }
    // A console set up before keeps what its folder holds: no card is put in again.
    ASSERT_TRUE(std::filesystem::remove_all(root + "/mc00") > 0);
    // The root folder still exists although its card is gone, and that alone marks the console as
    // set up before.
    HostFolderMemoryCards again(root);
    EXPECT_TRUE(again.SetUpRoot());
    EXPECT_FALSE(std::filesystem::exists(root + "/mc00"));
    EXPECT_TRUE(HostReportCapture::Reports().empty());
}

// A file put on the card's folder from the host may be larger than the card: writing inside it takes no space, so it
// is not refused for want of it, while growing anything on that card still is.
TEST(HostFolderMemoryCardsSpaceTest, AWriteInsideAFileLargerThanTheCardNeedsNoSpace)
{
    // The card holds 16 KB, and the file put on it below is four times that size.
    HostFakeMemoryCards cards(16 * 1024);
    ASSERT_EQ(cards.Init(), 0);
    ASSERT_TRUE(cards.InsertCard(0, 0, true));
    auto run = [&cards](int started)
    {
        int function = 0;
        // Begins as the starting value, so a refusal is returned as it is and a started command
        // has it replaced by its result.
        int result = started;
        if (started >= 0)
        {
            EXPECT_EQ(cards.Sync(true, function, result), 1);
        }
        return result;
    };
    std::ofstream(cards.GetCardFolder(0, 0) + "/BIG", std::ios::binary) << std::string(64 * 1024, 'x');
    const int fd = run(cards.Open(0, 0, "BIG", HostCardOpenWrite));
    ASSERT_GE(fd, 0);
    // Bytes 0 to 3 exist already, so the file does not grow and the space used stays the same.
    EXPECT_EQ(run(cards.Write(fd, "head", 4)), 4);
    EXPECT_EQ(run(cards.Seek(fd, 0, HostCardSeekEnd)), 64 * 1024);
    // At the end of the file the same 4 bytes would make it longer, and the card has been over its
    // capacity from the start.
    EXPECT_EQ(run(cards.Write(fd, "tail", 4)), HostCardNoSpace);
    EXPECT_EQ(run(cards.Close(fd)), 0);
    // Read through the host and not through the library, which shows that the first write reached
    // the file itself.
    std::ifstream in(cards.GetCardFolder(0, 0) + "/BIG", std::ios::binary);
    char head[5] = {};
    in.read(head, 4);
    EXPECT_STREQ(head, "head");
    cards.End();
}

} // namespace

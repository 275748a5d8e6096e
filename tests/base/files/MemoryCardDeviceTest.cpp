/*
 * Drives the memory card device against a fake card library that keeps its cards as host folders,
 * so a result can be checked both through device or FileSystem calls and directly in the folder.
 * The fixture starts the I/O processor, installs the fake, inserts a formatted card and mounts a
 * device on it; tear-down takes this apart with the device going first. The pending operation is
 * shared by all devices, and a recurring subject is who collects it: a wait through
 * GetOverlappedResult or simply the next operation. Other tests cover card states, file and
 * directory access, writes that replace a file only on flush or close, name and space limits, and
 * the count of devices that keeps the library alive.
 */
#include "base/files/MemoryCardDevice.h"

#include "base/files/File.h"
#include "base/files/FileSystem.h"
#include "base/system/DateTime.h"
#include "base/system/IopModule.h"
#include "host/iop/IopHost.h"
#include "host/memcard/HostFakeMemoryCards.h"
#include "host/system/GuestMemory.h"
#include "tests/support/FileTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace
{

// The system's seconds for a host time (UTC), as the card dates entries.
uint64_t SecondsOf(time_t time)
{
    tm parts{};
    gmtime_r(&time, &parts);
    DateTime date{};
    date.mSecond = uint8_t(parts.tm_sec);
    date.mMinute = uint8_t(parts.tm_min);
    date.mHour = uint8_t(parts.tm_hour);
    date.mDay = uint8_t(parts.tm_mday);
    // tm counts months from 0 and years from 1900, while DateTime takes calendar values:
    // 1700000000 gives tm_mon 10 and tm_year 123, stored as month 11 of 2023.
    date.mMonth = uint8_t(parts.tm_mon + 1);
    date.mYear = uint16_t(parts.tm_year + 1900);
    return DateToSeconds(date);
}

// A set makes comparisons independent of the listing order. It also merges duplicates, so a test
// that cares about repeated entries has to check GetCount as well.
std::set<std::string> Paths(const Array<FileInfo>& entries)
{
    std::set<std::string> paths;
    for (int i = 0; i < entries.GetCount(); ++i)
    {
        paths.insert(entries[i].mPath.GetText());
    }
    return paths;
}

// Gives each test a fresh formatted card in port 0, slot 0, with a device mounted as mc00:. The
// helpers come in two kinds: those named Host touch the card's folder directly, the others go
// through the device.
class MemoryCardDeviceTest : public MountTableTest
{
protected:
    void SetUp() override
    {
        MountTableTest::SetUp();
        // The card modules are the I/O processor's own, resident once it runs.
        IopStart(HostPtr);
        mCards = std::make_unique<HostFakeMemoryCards>();
        // The fake has to be installed before the first device is created, since that device
        // initialises the library and its modules.
        HostSetMemoryCards(mCards.get());
        ASSERT_TRUE(mCards->InsertCard(0, 0, true));
        // The name is given with a slash here, yet the device reports itself as mc00: without one.
        mDevice = new MemoryCardDevice(0, 0, "mc00:/");
        ASSERT_TRUE(FileSystem::Mount("mc00:", mDevice, false));
    }

    void TearDown() override
    {
        // Unmounting drops the last reference and so destroys the device, which ends the card
        // library on its way out. The fake must therefore still be installed and alive here; only
        // afterwards is it detached and freed.
        FileSystem::UnmountAll();
        EXPECT_EQ(MemoryCardDevice::GetInstanceCount(), 0);
        HostSetMemoryCards(nullptr);
        mCards.reset();
        IopStop();
        MountTableTest::TearDown();
    }

    std::string CardFolder() const { return mCards->GetCardFolder(0, 0); }

    // Reads behind the device's back, to see what is really in place on the card. A file that
    // cannot be opened gives an empty string, the same as an empty file.
    std::string HostRead(const std::string& relative) const
    {
        std::ifstream in(CardFolder() + "/" + relative, std::ios::binary);
        std::stringstream bytes;
        bytes << in.rdbuf();
        return bytes.str();
    }

    // Puts a file on the card without any card command, so the fake has no chance to record a
    // creation date for it or to check its name.
    void HostWrite(const std::string& relative, const std::string& bytes) const
    {
        std::ofstream out(CardFolder() + "/" + relative, std::ios::binary);
        out << bytes;
    }

    // Every host file and folder under the fake's root, relative to it.
    std::set<std::string> HostTree() const
    {
        std::set<std::string> names;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(mCards->GetRoot()))
        {
            // Names start with the card's own folder, as in mc00/SAVE/LEADING. Partial copies and
            // anything written beside the card folder appear too, which is what lets two snapshots
            // prove that nothing stray was left.
            names.insert(std::filesystem::relative(entry.path(), mCards->GetRoot()).string());
        }
        return names;
    }

    bool WriteCardFile(const char* path, const std::string& bytes)
    {
        File file;
        bool ok = file.Open(path, FileModeCreate) && file.Write(bytes.data(), uint32_t(bytes.size()));
        // Close stands first so that it runs even when the open or the write failed. Its result
        // counts as much as the write's, because new bytes replace the file only at a flush or
        // close.
        return file.Close() && ok;
    }

    // A failure is returned as text in angle brackets, so a comparison that fails prints the
    // reason instead of just an empty string.
    std::string ReadCardFile(const char* path)
    {
        File file;
        if (!file.Open(path, FileModeRead))
        {
            return "<open failed: " + std::string(file.GetLastError().GetText()) + ">";
        }
        std::string bytes(size_t(file.GetLength()), '\0');
        // An empty file skips the read and gives an empty string. Otherwise exactly the file's
        // length is asked for, since a read reaching past the end counts as failed.
        if (!bytes.empty() && !file.Read(bytes.data(), uint32_t(bytes.size())))
        {
            return "<read failed>";
        }
        return bytes;
    }

    // Asks for the card information, waits for it and returns the state it led to. Each call
    // counts as a look at the card: a newly inserted formatted card answers 2 the first time and 1
    // after that.
    int CardState()
    {
        EXPECT_EQ(mDevice->RequestCardInfo(), FileResult::Ok);
        uint32_t transferred = 0;
        // Card information belongs to no file, hence kNoFileHandle; true waits until the command
        // is done.
        EXPECT_EQ(mDevice->GetOverlappedResult(kNoFileHandle, true, transferred, nullptr), FileResult::Ok);
        int freeSpace = 0;
        bool formatted = false;
        return mDevice->GetCardState(freeSpace, formatted);
    }

    std::unique_ptr<HostFakeMemoryCards> mCards;
    // Not owned by the fixture: the mount table holds the reference, and the pointer is dead after
    // UnmountAll.
    MemoryCardDevice* mDevice = nullptr;
};

// The mapping is a static function, so no card or fixture is needed. The formatted flag decides
// only for result 0, giving 1 when set and 3 when not; -1, -2 and -5 give 2, 3 and 4 with either
// flag, and the remaining results listed give 0.
TEST(MemoryCardDeviceStates, FromCardInfo)
{
    struct Case
    {
        int mResult;
        bool mFormatted;
        int mState;
    } const cases[] = {
        {0, true, 1},  {0, false, 3},  {-1, true, 2},  {-1, false, 2}, {-2, false, 3}, {-2, true, 3},
        {-5, true, 4}, {-5, false, 4}, {-10, true, 0}, {-3, true, 0},  {1, true, 0},   {-4, false, 0},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(MemoryCardDevice::StateFromCardInfo(c.mResult, c.mFormatted), c.mState)
            << c.mResult << " " << c.mFormatted;
    }
}

TEST_F(MemoryCardDeviceTest, CardStatesFollowTheCard)
{
    // Mounting alone asks the card nothing, so the device is unavailable until a first answer has
    // been collected.
    EXPECT_FALSE(mDevice->IsAvailable());
    // Another (formatted) card is reported once, then it is the same card.
    EXPECT_EQ(CardState(), 2);
    EXPECT_EQ(CardState(), 1);
    EXPECT_TRUE(mDevice->IsAvailable());
    int freeSpace = 0;
    bool formatted = false;
    mDevice->GetCardState(freeSpace, formatted);
    EXPECT_TRUE(formatted);
    // Free space is counted in units of 1024 bytes, and 2 of them are held back from the reported
    // number even on an empty card.
    EXPECT_EQ(freeSpace, HostFolderMemoryCards::kDefaultCapacity / 1024 - 2);

    ASSERT_TRUE(mCards->RemoveCard(0, 0));
    EXPECT_EQ(CardState(), 0);
    EXPECT_FALSE(mDevice->IsAvailable());

    ASSERT_TRUE(mCards->InsertCard(0, 0, false));
    EXPECT_EQ(CardState(), 3);
    // An unformatted card answers 3 every time it is asked here; unlike a formatted one it has no
    // separate first answer.
    EXPECT_EQ(CardState(), 3);
    mDevice->GetCardState(freeSpace, formatted);
    EXPECT_FALSE(formatted);
    EXPECT_EQ(freeSpace, 0);

    // Formatting keeps the card the one that was seen.
    EXPECT_EQ(mDevice->Format(), FileResult::Ok);
    // Format has only started its command; the request made in CardState collects it first. The
    // answer is 1 and not 2, so a formatted card is not taken for a new one.
    EXPECT_EQ(CardState(), 1);

    // The scripted result serves one request only. It makes the device unavailable for that
    // answer, and the next one is 1 again, so an error in between does not make the card count as
    // new.
    mCards->ScriptCardInfo(0, 0, -5);
    EXPECT_EQ(CardState(), 4);
    EXPECT_TRUE(!mDevice->IsAvailable());
    EXPECT_EQ(CardState(), 1);
}

TEST_F(MemoryCardDeviceTest, StateIsNotThereUntilTheRequestIsCollected)
{
    // With a delay the command is still running when it is first asked about, which opens the gap
    // between request and answer that this test looks at.
    mCards->SetDelay(3);
    ASSERT_EQ(mDevice->RequestCardInfo(), FileResult::Ok);
    // The pending operation is reported as a number: 1 is the card information request, and -1
    // means that nothing is pending.
    EXPECT_EQ(MemoryCardDevice::GetPendingOp(), 1);
    EXPECT_FALSE(mDevice->IsAvailable());
    uint32_t transferred = 0;
    // Asking without waiting returns Busy and leaves both the request and the device's state as
    // they were.
    EXPECT_EQ(mDevice->GetOverlappedResult(kNoFileHandle, false, transferred, nullptr), FileResult::Busy);
    EXPECT_FALSE(mDevice->IsAvailable());
    // Any later operation collects it first.
    EXPECT_FALSE(mDevice->FileExists("mc00:NOTHING"));
    EXPECT_EQ(MemoryCardDevice::GetPendingOp(), -1);
    // The device is available although nobody waited for the information explicitly: FileExists
    // collected it and the answer was stored in the device.
    EXPECT_TRUE(mDevice->IsAvailable());
}

TEST_F(MemoryCardDeviceTest, CardInformationReachesTheDeviceThatAskedForIt)
{
    // Port 1 has no card, so the two devices must end up with different answers.
    MemoryCardDevice* second = new MemoryCardDevice(1, 0, "mc10:");
    // This device is not mounted, so the test holds a reference itself and gives it back at the
    // end. Without that Release the instance count would not reach 0 in tear-down.
    second->AddRef();
    ASSERT_EQ(mDevice->RequestCardInfo(), FileResult::Ok);
    // The second request collects the first one's answer on the way.
    ASSERT_EQ(second->RequestCardInfo(), FileResult::Ok);
    uint32_t transferred = 0;
    EXPECT_EQ(second->GetOverlappedResult(kNoFileHandle, true, transferred, nullptr), FileResult::Ok);
    int freeSpace = 0;
    bool formatted = false;
    // State 2 with the formatted flag shows that the answer went to the device that asked,
    // although the call that collected it was made on the other one.
    EXPECT_EQ(mDevice->GetCardState(freeSpace, formatted), 2);
    EXPECT_TRUE(formatted);
    // The empty port gives state 0 and also overwrites the flag that the previous call had set to
    // true.
    EXPECT_EQ(second->GetCardState(freeSpace, formatted), 0);
    EXPECT_FALSE(formatted);
    second->Release();
}

TEST_F(MemoryCardDeviceTest, WriteThenReadRoundTrip)
{
    ASSERT_TRUE(FileSystem::CreateDirectory("mc00:SAVE/"));
    EXPECT_TRUE(FileSystem::DirectoryExists("mc00:SAVE"));
    EXPECT_TRUE(FileSystem::DirectoryExists("mc00:SAVE/"));
    std::string bytes;
    for (int i = 0; i < 3000; ++i)
    {
        // Steps of 7 run through all 256 byte values before repeating, so zero bytes and line ends
        // are among the data. The 3000 bytes also span more than two sectors of 1024.
        bytes += char(i * 7);
    }
    ASSERT_TRUE(WriteCardFile("mc00:SAVE/PROFILE.DAT", bytes));
    EXPECT_EQ(ReadCardFile("mc00:SAVE/PROFILE.DAT"), bytes);
    EXPECT_EQ(HostRead("SAVE/PROFILE.DAT"), bytes);
    EXPECT_TRUE(FileSystem::FileExists("mc00:SAVE/PROFILE.DAT"));
    // The two queries exclude each other: a directory is not a file, and a file is not a
    // directory.
    EXPECT_FALSE(FileSystem::FileExists("mc00:SAVE"));
    EXPECT_FALSE(FileSystem::DirectoryExists("mc00:SAVE/PROFILE.DAT"));
    EXPECT_EQ(FileSystem::GetFileSize("mc00:SAVE/PROFILE.DAT"), 3000);
    // Attributes tell three cases apart: 2 for this plain file, 0 for a directory and -1 when
    // nothing is there.
    EXPECT_EQ(mDevice->GetAttributes("mc00:SAVE/PROFILE.DAT"), 2);
    EXPECT_EQ(mDevice->GetAttributes("mc00:SAVE"), 0);
    EXPECT_EQ(mDevice->GetAttributes("mc00:SAVE/NONE"), -1);
    EXPECT_EQ(mDevice->GetCreationTime("mc00:SAVE/NONE"), -1);

    // Rewriting part of the file in place keeps the bytes around it.
    {
        // Without FileModeCreate the old contents stay, so only the bytes that are written change.
        File file("mc00:SAVE/PROFILE.DAT", FileModeRead | FileModeWrite);
        ASSERT_TRUE(file.IsOpen());
        EXPECT_EQ(file.Seek(10), 10u);
        ASSERT_TRUE(file.Write("abc", 3));
        // The position moves on by what was written: 10 from the seek plus 3 gives 13.
        EXPECT_EQ(file.GetPos(), 13u);
        ASSERT_TRUE(file.Close());
    }
    bytes.replace(10, 3, "abc");
    EXPECT_EQ(ReadCardFile("mc00:SAVE/PROFILE.DAT"), bytes);

    EXPECT_TRUE(mDevice->CopyFile("mc00:SAVE/PROFILE.DAT", "mc00:SAVE/COPY.DAT"));
    EXPECT_EQ(ReadCardFile("mc00:SAVE/COPY.DAT"), bytes);
    EXPECT_TRUE(mDevice->RenameFile("mc00:SAVE/COPY.DAT", "mc00:SAVE/MOVED.DAT"));
    EXPECT_FALSE(FileSystem::FileExists("mc00:SAVE/COPY.DAT"));
    EXPECT_TRUE(mDevice->DeleteFile("mc00:SAVE/MOVED.DAT"));
    // The first delete removed the file, so the second finds nothing and must report failure.
    EXPECT_FALSE(mDevice->DeleteFile("mc00:SAVE/MOVED.DAT"));
    // A directory with a file in it stays.
    EXPECT_FALSE(FileSystem::RemoveDirectory("mc00:SAVE"));
    // Emptied, it goes, named with its separator as the other directory operations accept it.
    EXPECT_TRUE(mDevice->DeleteFile("mc00:SAVE/PROFILE.DAT"));
    EXPECT_TRUE(FileSystem::RemoveDirectory("mc00:SAVE/"));
    EXPECT_FALSE(FileSystem::DirectoryExists("mc00:SAVE"));
}

TEST_F(MemoryCardDeviceTest, ReadPastTheEndDeliversWhatIsThereAndFails)
{
    ASSERT_TRUE(WriteCardFile("mc00:SHORT", "0123456789"));
    File file("mc00:SHORT", FileModeRead);
    char buffer[100] = {};
    // Only 10 of the 100 bytes exist. They are delivered, but the read still returns false, so a
    // caller that wants a short read must look at the buffer and not at the result alone.
    EXPECT_FALSE(file.Read(buffer, sizeof(buffer)));
    EXPECT_STREQ(file.GetLastError().GetText(), "Input past end of file");
    EXPECT_EQ(std::string(buffer, 10), "0123456789");
}

TEST_F(MemoryCardDeviceTest, ReadOfAWriteOnlyFileFailsWithoutAskingTheCard)
{
    FileHandle handle = kNoFileHandle;
    ASSERT_EQ(mDevice->Open("mc00:LOG", FileModeCreate, handle), FileResult::Ok);
    // Cleared after the open, so whatever is in the list afterwards was started by the reads. An
    // empty list proves that the device refused them from the handle's mode alone.
    mCards->ClearStarted();
    char buffer[4];
    EXPECT_EQ(mDevice->Read(handle, buffer, 4), FileResult::Failed);
    EXPECT_EQ(mDevice->ReadNonBlocking(handle, buffer, 4, 0, nullptr), FileResult::Failed);
    EXPECT_TRUE(mCards->GetStarted().empty());
    // And the other way round.
    FileHandle reader = kNoFileHandle;
    // The file can already be opened for reading although the handle that created it is still
    // open.
    ASSERT_EQ(mDevice->Open("mc00:LOG", FileModeRead, reader), FileResult::Ok);
    mCards->ClearStarted();
    EXPECT_EQ(mDevice->Write(reader, "x", 1), FileResult::Failed);
    EXPECT_TRUE(mCards->GetStarted().empty());
    EXPECT_EQ(mDevice->Close(reader), FileResult::Ok);
    EXPECT_EQ(mDevice->Close(handle), FileResult::Ok);
}

TEST_F(MemoryCardDeviceTest, PendingReadIsCollectedByTheNextOperation)
{
    ASSERT_TRUE(WriteCardFile("mc00:A", "first file"));
    ASSERT_TRUE(WriteCardFile("mc00:B", "second"));
    FileHandle a = kNoFileHandle;
    ASSERT_EQ(mDevice->Open("mc00:A", FileModeRead, a), FileResult::Ok);
    // Set only after both files are written and the first is opened, so that the read below is the
    // first command to be delayed.
    mCards->SetDelay(5);
    char buffer[16] = {};
    // Only 5 bytes are requested into a zeroed buffer of 16, so it can be compared as a terminated
    // string.
    ASSERT_EQ(mDevice->ReadNonBlocking(a, buffer, 5, 0, nullptr), FileResult::Ok);
    EXPECT_EQ(MemoryCardDevice::GetPendingOp(), 5);
    // The buffer stays untouched until the read is collected, so it has to remain valid until
    // then.
    EXPECT_EQ(std::string(buffer), "");

    FileHandle b = kNoFileHandle;
    // Only one operation can be pending, so this open first waits for the read on the other file
    // and completes it.
    ASSERT_EQ(mDevice->Open("mc00:B", FileModeRead, b), FileResult::Ok);
    EXPECT_EQ(MemoryCardDevice::GetPendingOp(), -1);
    // The bytes arrived in the first caller's buffer even though a different call finished the
    // read.
    EXPECT_EQ(std::string(buffer), "first");
    // The read's own result went to nobody: its file sees nothing pending.
    uint32_t transferred = 99;
    EXPECT_EQ(mDevice->GetOverlappedResult(a, true, transferred, nullptr), FileResult::Ok);
    // With nothing pending the call returns Ok but leaves the count alone; the 99 set beforehand
    // makes that visible.
    EXPECT_EQ(transferred, 99u);
    char second[6] = {};
    EXPECT_EQ(mDevice->Read(b, second, 6), FileResult::Ok);
    EXPECT_EQ(std::string(second, 6), "second");
    EXPECT_EQ(mDevice->Close(a), FileResult::Ok);
    EXPECT_EQ(mDevice->Close(b), FileResult::Ok);
}

TEST_F(MemoryCardDeviceTest, StillBusyWhileTheCommandRuns)
{
    ASSERT_TRUE(WriteCardFile("mc00:DATA", "abcdefgh"));
    File file("mc00:DATA", FileModeRead);
    ASSERT_TRUE(file.IsOpen());
    mCards->SetDelay(2);
    FileRequest request = nullptr;
    ASSERT_TRUE(file.CreateOverlappedRequest(request));
    char buffer[8] = {};
    ASSERT_TRUE(file.ReadNonBlocking(buffer, 8, 0, request));
    // Starts as true so that the false seen below must have been written by the call.
    bool done = true;
    uint32_t transferred = 0;
    // The device says Busy for an unfinished command, while File turns that into a successful call
    // with done set to false. Callers of File must therefore check done and not just the return
    // value.
    EXPECT_EQ(mDevice->GetOverlappedResult(file.GetHandle(), false, transferred, request), FileResult::Busy);
    EXPECT_TRUE(file.GetOverlappedResult(false, done, transferred, request));
    EXPECT_FALSE(done);
    EXPECT_EQ(MemoryCardDevice::GetPendingOp(), 5);
    EXPECT_TRUE(file.GetOverlappedResult(true, done, transferred, request));
    EXPECT_TRUE(done);
    EXPECT_EQ(transferred, 8u);
    EXPECT_EQ(MemoryCardDevice::GetPendingOp(), -1);
    EXPECT_EQ(std::string(buffer, 8), "abcdefgh");
    // The request was created by this test and is given back only once the read that uses it has
    // finished.
    EXPECT_TRUE(file.FreeOverlappedRequest(request));
}

TEST_F(MemoryCardDeviceTest, FailedCommandsGiveTheirCodes)
{
    ASSERT_TRUE(WriteCardFile("mc00:DATA", "abcdefgh"));
    FileHandle handle = kNoFileHandle;
    // An open that fails when it completes.
    EXPECT_EQ(mDevice->Open("mc00:MISSING", FileModeRead, handle), FileResult::CantOpen);
    EXPECT_EQ(handle, kNoFileHandle);
    // Refused starts.
    mCards->RefuseNext(HostCardOpen);
    EXPECT_EQ(mDevice->Open("mc00:DATA", FileModeRead, handle), FileResult::Failed);
    ASSERT_EQ(mDevice->Open("mc00:DATA", FileModeRead | FileModeWrite, handle), FileResult::Ok);
    char buffer[4];
    // A refusal applies to one command of the given kind. The handle survives it, as the Close
    // further down still succeeds.
    mCards->RefuseNext(HostCardRead);
    EXPECT_EQ(mDevice->Read(handle, buffer, 4), FileResult::Failed);
    mCards->RefuseNext(HostCardWrite);
    EXPECT_EQ(mDevice->Write(handle, buffer, 4), FileResult::Failed);
    // Nothing is refused here and the file is open for writing: this device fails the operation
    // itself.
    EXPECT_EQ(mDevice->SetEndOfFile(handle), FileResult::Failed);
    EXPECT_EQ(mDevice->Close(handle), FileResult::Ok);

    // A file whose open has not completed (it failed) is not open.
    ASSERT_EQ(mDevice->OpenNonBlocking("mc00:MISSING", FileModeRead, handle), FileResult::Ok);
    EXPECT_FALSE(mDevice->FileExists("mc00:MISSING"));
    EXPECT_EQ(mDevice->Read(handle, buffer, 4), FileResult::NotOpened);
    EXPECT_EQ(mDevice->CloseNonBlocking(handle), FileResult::NotOpened);
}

TEST_F(MemoryCardDeviceTest, OpenCompletedAfterItsFileWasForgottenStillLands)
{
    ASSERT_TRUE(WriteCardFile("mc00:A", "aaaa"));
    ASSERT_TRUE(WriteCardFile("mc00:B", "bbbb"));
    FileHandle b = kNoFileHandle;
    ASSERT_EQ(mDevice->Open("mc00:B", FileModeRead, b), FileResult::Ok);
    FileHandle a = kNoFileHandle;
    ASSERT_EQ(mDevice->OpenNonBlocking("mc00:A", FileModeRead, a), FileResult::Ok);
    // Asking for another file forgets the pending file; the open stays pending.
    uint32_t transferred = 0;
    EXPECT_EQ(mDevice->GetOverlappedResult(b, true, transferred, nullptr), FileResult::Ok);
    // Operation 2 is the open of the first file. The wait above returned Ok for the second file
    // without completing it.
    EXPECT_EQ(MemoryCardDevice::GetPendingOp(), 2);
    char buffer[4];
    // Reading the second file collects the pending open on the way, and that is what makes the
    // first handle usable on the next line.
    EXPECT_EQ(mDevice->Read(b, buffer, 4), FileResult::Ok);
    EXPECT_EQ(mDevice->Read(a, buffer, 4), FileResult::Ok);
    EXPECT_EQ(std::string(buffer, 4), "aaaa");
    EXPECT_EQ(mDevice->Close(a), FileResult::Ok);
    EXPECT_EQ(mDevice->Close(b), FileResult::Ok);
}

TEST_F(MemoryCardDeviceTest, GetLengthKeepsThePosition)
{
    ASSERT_TRUE(WriteCardFile("mc00:DATA", "0123456789"));
    FileHandle handle = kNoFileHandle;
    ASSERT_EQ(mDevice->Open("mc00:DATA", FileModeRead, handle), FileResult::Ok);
    char buffer[3];
    ASSERT_EQ(mDevice->Read(handle, buffer, 3), FileResult::Ok);
    uint64_t length = 0;
    // Finding the length must not disturb reading: after 3 bytes the position is still 3 although
    // the file is 10 long.
    EXPECT_EQ(mDevice->GetLength(handle, length), FileResult::Ok);
    EXPECT_EQ(length, 10u);
    uint64_t position = 0;
    EXPECT_EQ(mDevice->GetPos(handle, position), FileResult::Ok);
    EXPECT_EQ(position, 3u);
    EXPECT_EQ(mDevice->Seek(handle, 7, position), FileResult::Ok);
    EXPECT_EQ(position, 7u);
    EXPECT_EQ(mDevice->Read(handle, buffer, 3), FileResult::Ok);
    EXPECT_EQ(std::string(buffer, 3), "789");
    // The offset does not fit in 32 bits and must be refused rather than cut down to a valid
    // position. The 1 is widened before the shift because a plain int cannot be shifted by 40.
    EXPECT_EQ(mDevice->Seek(handle, uint64_t(1) << 40, position), FileResult::Failed);
    EXPECT_EQ(mDevice->Close(handle), FileResult::Ok);
}

TEST_F(MemoryCardDeviceTest, ListDirectoryWithWildcards)
{
    // Fixes the fake card's clock so that creation times can be compared exactly.
    mCards->SetNow(1700000000);
    ASSERT_TRUE(FileSystem::CreateDirectory("mc00:SAVE"));
    ASSERT_TRUE(WriteCardFile("mc00:SAVE/A.DAT", "12345"));
    ASSERT_TRUE(WriteCardFile("mc00:SAVE/B.BIN", "1"));
    ASSERT_TRUE(WriteCardFile("mc00:SAVE/C.DAT", ""));
    ASSERT_TRUE(FileSystem::CreateDirectory("mc00:SAVE/SUB"));
    // Write permission is taken away on the host; the listing must then show the file as read-only
    // in mFlags[3].
    ASSERT_EQ(chmod((CardFolder() + "/SAVE/C.DAT").c_str(), 0444), 0);
    // Host files that are no card entries stay hidden.
    HostWrite("SAVE/a-name-far-too-long-for-any-memory-card", "x");

    Array<FileInfo> files;
    Array<FileInfo> directories;
    // The pattern *.* also matches names without a dot, such as SUB. Files and directories go to
    // separate arrays.
    FileSystem::ListDirectory("mc00:SAVE/*.*", &files, &directories);
    EXPECT_EQ(Paths(files), (std::set<std::string>{"mc00:SAVE/A.DAT", "mc00:SAVE/B.BIN", "mc00:SAVE/C.DAT"}));
    EXPECT_EQ(Paths(directories), (std::set<std::string>{"mc00:SAVE/SUB"}));
    for (int i = 0; i < files.GetCount(); ++i)
    {
        const FileInfo& info = files[i];
        bool readOnly = info.mPath == "mc00:SAVE/C.DAT";
        EXPECT_EQ(info.mFlags[3], readOnly ? 1 : 0) << info.mPath.GetText();
        EXPECT_EQ(info.mCreationTime, SecondsOf(1700000000)) << info.mPath.GetText();
        EXPECT_GT(info.mModificationTime, 0u);
        if (info.mPath == "mc00:SAVE/A.DAT")
        {
            EXPECT_EQ(info.mSize, 5u);
        }
    }

    Array<FileInfo> dat;
    // Either output may be null when the caller does not want that kind of entry.
    FileSystem::ListDirectory("mc00:SAVE/*.DAT", &dat, nullptr);
    EXPECT_EQ(Paths(dat), (std::set<std::string>{"mc00:SAVE/A.DAT", "mc00:SAVE/C.DAT"}));

    Array<FileInfo> top;
    Array<FileInfo> topDirectories;
    FileSystem::ListDirectory("mc00:*.*", &top, &topDirectories);
    EXPECT_EQ(top.GetCount(), 0);
    EXPECT_EQ(Paths(topDirectories), (std::set<std::string>{"mc00:SAVE"}));

    Array<FileInfo> none;
    // A directory that does not exist and a port with no mounted device both add nothing to the
    // list.
    FileSystem::ListDirectory("mc00:NOWHERE/*.*", &none, &none);
    FileSystem::ListDirectory("mc10:SAVE/*.*", &none, &none);
    EXPECT_EQ(none.GetCount(), 0);
}

// A card with more entries than a first listing has room for is listed whole: a save past the first 256 is found.
TEST_F(MemoryCardDeviceTest, ACardOfManyEntriesIsListedWhole)
{
    constexpr int kEntries = 300;
    // Made in the card's host folder: through the card's commands each would take its time on the card.
    for (int i = 0; i < kEntries; ++i)
    {
        ASSERT_EQ(mkdir((CardFolder() + "/D" + std::to_string(i)).c_str(), 0777), 0) << i;
    }
    Array<FileInfo> directories;
    FileSystem::ListDirectory("mc00:*", nullptr, &directories);
    // The count is taken from the array, because the set built by Paths would hide an entry listed
    // twice. D299 is the last one made and lies beyond the first 256.
    EXPECT_EQ(directories.GetCount(), kEntries);
    EXPECT_EQ(Paths(directories).count("mc00:D299"), 1u);
}

TEST_F(MemoryCardDeviceTest, CreationDateSurvivesRewrites)
{
    mCards->SetNow(1600000000);
    ASSERT_TRUE(WriteCardFile("mc00:PROFILE", "version one"));
    int64_t created = FileSystem::GetCreationTime("mc00:PROFILE");
    EXPECT_EQ(created, int64_t(SecondsOf(1600000000)));

    // The clock moves on, so a creation date renewed by the rewrite would differ from the first
    // one.
    mCards->SetNow(1650000000);
    ASSERT_TRUE(mDevice->SetModificationTime("mc00:PROFILE", int64_t(SecondsOf(1610000000))));
    EXPECT_EQ(mDevice->GetModificationTime("mc00:PROFILE"), int64_t(SecondsOf(1610000000)));
    ASSERT_TRUE(WriteCardFile("mc00:PROFILE", "version two, longer"));
    EXPECT_EQ(ReadCardFile("mc00:PROFILE"), "version two, longer");
    EXPECT_EQ(FileSystem::GetCreationTime("mc00:PROFILE"), created);
    // The rewrite replaces the modification time set above while the creation time stays.
    EXPECT_GT(mDevice->GetModificationTime("mc00:PROFILE"), int64_t(SecondsOf(1610000000)));

    // It travels with a rename, and can be set.
    ASSERT_TRUE(mDevice->RenameFile("mc00:PROFILE", "mc00:OLDPROFILE"));
    EXPECT_EQ(mDevice->GetCreationTime("mc00:OLDPROFILE"), created);
    int64_t chosen = int64_t(SecondsOf(1500000000));
    ASSERT_TRUE(mDevice->SetCreationTime("mc00:OLDPROFILE", chosen));
    EXPECT_EQ(mDevice->GetCreationTime("mc00:OLDPROFILE"), chosen);
    // Setting a date must not bring a file into being; for a name that is not there it fails.
    EXPECT_FALSE(mDevice->SetCreationTime("mc00:NOTHING", chosen));

    // A file put on the card from outside dates from its modification.
    HostWrite("FOREIGN", "x");
    // No creation date was recorded for this file, as it did not come through the card library.
    int64_t foreign = mDevice->GetCreationTime("mc00:FOREIGN");
    EXPECT_EQ(foreign, mDevice->GetModificationTime("mc00:FOREIGN"));
    EXPECT_GT(foreign, 0);
}

TEST_F(MemoryCardDeviceTest, FailedWriteLeavesTheOldFileWhole)
{
    ASSERT_TRUE(WriteCardFile("mc00:PROFILE", "the old profile, whole"));
    // Compared again after the failed and after the completed write, so a temporary copy left
    // behind by either would show.
    std::set<std::string> before = HostTree();
    {
        File file("mc00:PROFILE", FileModeWrite);
        ASSERT_TRUE(file.IsOpen());
        // These 3 bytes are accepted, yet they must be lost as well when the next write fails: a
        // file is replaced with all of its writes or with none.
        ASSERT_TRUE(file.Write("NEW", 3));
        // Nothing replaces the file before it is closed.
        EXPECT_EQ(HostRead("PROFILE"), "the old profile, whole");
        mCards->FailNextWriteAfter(4);
        EXPECT_FALSE(file.Write("NEWER BYTES", 11));
        EXPECT_STREQ(file.GetLastError().GetText(), "Cant write to file");
        // Close reports the earlier failure too, so a caller that checks only Close still learns
        // that the file was not saved.
        EXPECT_FALSE(file.Close());
    }
    EXPECT_EQ(ReadCardFile("mc00:PROFILE"), "the old profile, whole");
    // The partial copy went with the failure.
    EXPECT_EQ(HostTree(), before);

    // A close that completes puts the new bytes in place at once.
    {
        File file("mc00:PROFILE", FileModeWrite);
        ASSERT_TRUE(file.Write("THE", 3));
        // Flush puts what has been written so far in place without closing. Writes after it are
        // held back again until the close, as the unchanged host file below shows.
        EXPECT_TRUE(file.Flush());
        EXPECT_EQ(HostRead("PROFILE"), "THE old profile, whole");
        ASSERT_TRUE(file.Write(" NEW", 4));
        EXPECT_EQ(HostRead("PROFILE"), "THE old profile, whole");
        EXPECT_TRUE(file.Close());
    }
    // The two writes cover the first 7 bytes, 3 and then 4, and the remainder of the old contents
    // is kept.
    EXPECT_EQ(HostRead("PROFILE"), "THE NEW profile, whole");
    EXPECT_EQ(HostTree(), before);
}

TEST_F(MemoryCardDeviceTest, LeftoverPartialWritesAreNoEntriesAndGoWhenTheCardIsSeenAgain)
{
    ASSERT_TRUE(WriteCardFile("mc00:PROFILE", "whole"));
    // What a crash in the middle of a write leaves behind.
    std::string leftover = std::string(HostFolderMemoryCards::kPartialWritePrefix) + "abc123";
    HostWrite(leftover, "half");
    Array<FileInfo> files;
    FileSystem::ListDirectory("mc00:*", &files, nullptr);
    EXPECT_EQ(Paths(files), (std::set<std::string>{"mc00:PROFILE"}));
    // This is the first card information request, so the card counts as newly seen, and that is
    // when leftovers are removed. Writing and listing before it did not do so.
    EXPECT_EQ(CardState(), 2);
    EXPECT_FALSE(std::filesystem::exists(CardFolder() + "/" + leftover));
    EXPECT_EQ(ReadCardFile("mc00:PROFILE"), "whole");
}

TEST_F(MemoryCardDeviceTest, NamesAreLimitedAsOnTheCard)
{
    // The parent directory has to exist before a file can be created in it; NOPE/X below fails
    // because its parent does not.
    ASSERT_TRUE(FileSystem::CreateDirectory("mc00:SAVE"));
    std::set<std::string> before = HostTree();
    struct Case
    {
        const char* mPath;
        bool mOpens;
    } const cases[] = {
        {"mc00:ABCDEFGHIJKLMNOPQRSTUVWXYZ01234", true},   // 31 characters
        {"mc00:ABCDEFGHIJKLMNOPQRSTUVWXYZ012345", false}, // 32
        {"mc00:../ESCAPE", false},
        {"mc00:SAVE/../../ESCAPE", false},
        {"mc00:SAVE/..", false},
        {"mc00:./X", false},
        {"mc00:/SAVE/LEADING", true},
        {"mc00:SAVE\\BACK", true},
        {"mc00:NOPE/X", false},
        {"mc00:BAD\tNAME", false},
        {"mc00:STAR*", false},
        {"mc00:SAVE/", false},
        {"mc00:", false},
    };
    for (const Case& c : cases)
    {
        File file;
        // Create mode is used so that each accepted name leaves a file behind, which the
        // comparison of the host tree then finds. A name containing a dot component is refused
        // even where it would stay inside the card, as with SAVE/.. or ./X.
        EXPECT_EQ(file.Open(c.mPath, FileModeCreate), c.mOpens) << c.mPath;
        if (!c.mOpens)
        {
            EXPECT_STREQ(file.GetLastError().GetText(), "Can't open File") << c.mPath;
        }
    }
    std::set<std::string> after = HostTree();
    std::set<std::string> added;
    // Both sets are sorted, as set_difference requires. The result holds only what the loop added,
    // so a file that escaped the card folder would be listed here.
    std::set_difference(after.begin(), after.end(), before.begin(), before.end(), std::inserter(added, added.begin()));
    EXPECT_EQ(added,
              (std::set<std::string>{"mc00/ABCDEFGHIJKLMNOPQRSTUVWXYZ01234", "mc00/SAVE/LEADING", "mc00/SAVE/BACK"}));
    EXPECT_FALSE(FileSystem::CreateDirectory("mc00:../OUT"));
    // The new name is checked like the old one, and a refused rename leaves the source where it
    // was.
    EXPECT_FALSE(mDevice->RenameFile("mc00:SAVE/LEADING", "mc00:../OUT"));
    EXPECT_FALSE(mDevice->DeleteFile("mc00:SAVE/.."));
    EXPECT_TRUE(FileSystem::FileExists("mc00:SAVE/LEADING"));
    EXPECT_FALSE(std::filesystem::exists(mCards->GetRoot() + "/OUT"));
}

TEST_F(MemoryCardDeviceTest, VanishedCardFolder)
{
    ASSERT_TRUE(WriteCardFile("mc00:PROFILE", "old"));
    File file("mc00:PROFILE", FileModeWrite);
    ASSERT_TRUE(file.IsOpen());
    // The card goes while a file on it is open for writing, so the failures below come from a
    // handle that was valid a moment ago.
    ASSERT_TRUE(mCards->RemoveCard(0, 0));
    EXPECT_FALSE(file.Write("new", 3));
    EXPECT_STREQ(file.GetLastError().GetText(), "Cant write to file");
    // The new bytes never reached the card, so the close must not report success.
    EXPECT_FALSE(file.Close());
    File other;
    EXPECT_FALSE(other.Open("mc00:PROFILE", FileModeRead));
    EXPECT_STREQ(other.GetLastError().GetText(), "Can't open File");
    EXPECT_FALSE(FileSystem::CreateDirectory("mc00:SAVE"));
    EXPECT_FALSE(WriteCardFile("mc00:NEW", "x"));
    EXPECT_EQ(CardState(), 0);
    // Nothing was made anywhere in the card's place.
    EXPECT_TRUE(HostTree().empty());
}

TEST_F(MemoryCardDeviceTest, CardSpaceIsLimited)
{
    // Same order as in tear-down: the device goes first and the fake is detached before the
    // assignment below destroys it.
    FileSystem::UnmountAll();
    HostSetMemoryCards(nullptr);
    // A capacity of 4096 bytes is 4 clusters of 1024, small enough to fill with a few writes.
    mCards = std::make_unique<HostFakeMemoryCards>(4 * 1024);
    HostSetMemoryCards(mCards.get());
    ASSERT_TRUE(mCards->InsertCard(0, 0, true));
    mDevice = new MemoryCardDevice(0, 0, "mc00:");
    ASSERT_TRUE(FileSystem::Mount("mc00:", mDevice, false));

    ASSERT_TRUE(WriteCardFile("mc00:A", std::string(2048, 'a')));
    CardState();
    int freeSpace = 0;
    bool formatted = false;
    mDevice->GetCardState(freeSpace, formatted);
    EXPECT_EQ(freeSpace, 0); // 2 clusters left, less the 2 kept back
    // 3000 bytes need 3 clusters and only 2 are left.
    EXPECT_FALSE(WriteCardFile("mc00:B", std::string(3000, 'b')));
    // Rewriting a file counts only what it grows by.
    ASSERT_TRUE(WriteCardFile("mc00:A", std::string(4096, 'A')));
    // The file grew from 2 clusters to 4 although the reported free space was 0: the 2 kept back
    // are missing from the report but can still be written.
    EXPECT_EQ(ReadCardFile("mc00:A"), std::string(4096, 'A'));
    // One byte more needs a fifth cluster. The write fails and the contents from before remain, as
    // after any failed write here.
    EXPECT_FALSE(WriteCardFile("mc00:A", std::string(4097, 'x')));
    EXPECT_EQ(ReadCardFile("mc00:A"), std::string(4096, 'A'));
}

TEST_F(MemoryCardDeviceTest, NonBlockingDeleteAndFormat)
{
    ASSERT_TRUE(WriteCardFile("mc00:A", "a"));
    EXPECT_EQ(mDevice->DeleteFileNonBlocking("mc00:A"), FileResult::Ok);
    EXPECT_EQ(MemoryCardDevice::GetPendingOp(), 15);
    // The query collects the delete before it looks, so it already sees the result.
    EXPECT_FALSE(mDevice->FileExists("mc00:A"));
    // A path belonging to another port is refused at once instead of being sent to this card.
    EXPECT_EQ(mDevice->DeleteFileNonBlocking("mc10:A"), FileResult::Failed);

    uint32_t made = 0;
    EXPECT_EQ(mDevice->CreateDirectoryNonBlocking("mc00:SAVE/"), FileResult::Ok);
    EXPECT_EQ(MemoryCardDevice::GetPendingOp(), 11);
    EXPECT_EQ(mDevice->GetOverlappedResult(kNoFileHandle, true, made, nullptr), FileResult::Ok);
    EXPECT_TRUE(mDevice->DirectoryExists("mc00:SAVE"));
    EXPECT_EQ(mDevice->CreateDirectoryNonBlocking("mc00:SAVE"), FileResult::Ok);
    // The start succeeds even though the directory exists; the failure comes only with the result,
    // so the return value of a non-blocking call is not enough.
    EXPECT_EQ(mDevice->GetOverlappedResult(kNoFileHandle, true, made, nullptr), FileResult::Failed);
    // The delete command takes an empty directory as well as a file.
    EXPECT_EQ(mDevice->DeleteFileNonBlocking("mc00:SAVE"), FileResult::Ok);
    EXPECT_EQ(mDevice->GetOverlappedResult(kNoFileHandle, true, made, nullptr), FileResult::Ok);
    EXPECT_FALSE(mDevice->DirectoryExists("mc00:SAVE"));

    ASSERT_TRUE(WriteCardFile("mc00:B", "b"));
    EXPECT_EQ(mDevice->Format(), FileResult::Ok);
    EXPECT_EQ(MemoryCardDevice::GetPendingOp(), 16);
    uint32_t transferred = 0;
    EXPECT_EQ(mDevice->GetOverlappedResult(kNoFileHandle, true, transferred, nullptr), FileResult::Ok);
    EXPECT_FALSE(mDevice->FileExists("mc00:B"));
}

TEST_F(MemoryCardDeviceTest, PathsOfTheCard)
{
    struct Case
    {
        const char* mPath;
        // Tells whether the path belongs to this device. The prefix is matched without regard to
        // case, and backslashes, repeated separators and a leading one are reduced to single inner
        // slashes, so MC00:/SAVE\\A becomes SAVE/A.
        bool mOurs;
        const char* mNative;
    } const cases[] = {
        {"mc00:SAVE/A", true, "SAVE/A"},
        {"MC00:/SAVE\\\\A", true, "SAVE/A"},
        {"mc00:", true, ""},
        {"mc10:SAVE/A", false, ""},
        {"cdrom0:A", false, ""},
        {"mc0:A", false, ""},
    };
    for (const Case& c : cases)
    {
        PathString native;
        EXPECT_EQ(mDevice->ResolvePath(c.mPath, native), c.mOurs) << c.mPath;
        // A refused path leaves the native string empty, which is why a fresh one is made in each
        // round.
        EXPECT_STREQ(native.GetText(), c.mNative) << c.mPath;
        PathString owner;
        FileDevice* device = nullptr;
        EXPECT_EQ(mDevice->FindOwner(c.mPath, owner, device), c.mOurs) << c.mPath;
        EXPECT_EQ(device, c.mOurs ? mDevice : nullptr);
    }
    EXPECT_STREQ(mDevice->GetName().GetText(), "mc00:");

    // Only native names of this card's port are taken back.
    PathString path;
    // This goes the opposite way. The card's native names carry only the port, as in mc0:, and
    // come back with the device's name in front; ResolvePath above refuses that same native
    // prefix.
    EXPECT_TRUE(mDevice->MakeDevicePath("mc0:SAVE/A", path));
    EXPECT_STREQ(path.GetText(), "mc00:SAVE/A");
    EXPECT_TRUE(mDevice->MakeDevicePath("MC0:SAVE\\B", path));
    EXPECT_STREQ(path.GetText(), "mc00:SAVE/B");
    // The port in the name must be this device's: mc1: belongs to the other one.
    EXPECT_FALSE(mDevice->MakeDevicePath("mc1:SAVE/A", path));
    EXPECT_FALSE(mDevice->MakeDevicePath("cdrom0:\\DATA\\A.BIN;1", path));
    EXPECT_FALSE(mDevice->MakeDevicePath("SAVE/A", path));
    EXPECT_FALSE(FileSystem::GetDevicePath("cdrom0:\\DATA\\A.BIN;1", path, nullptr));
    // FileSystem finds the mounted device that accepts the native name and returns its path with
    // the slash after the colon removed.
    EXPECT_TRUE(FileSystem::GetDevicePath("mc0:/SAVE/A", path, nullptr));
    EXPECT_STREQ(path.GetText(), "mc00:SAVE/A");

    EXPECT_EQ(mDevice->GetMediaType(), 4);
    EXPECT_EQ(mDevice->GetSectorSize(), 1024);
    EXPECT_EQ(mDevice->GetCapabilities(), 3);
    EXPECT_TRUE(mDevice->IsPrimary());
    EXPECT_FALSE(mDevice->SetAttributes("mc00:A", 0));
}

TEST_F(MemoryCardDeviceTest, LastDeviceEndsTheLibraryAndUnloadsTheModules)
{
    const char* const modules[] = {"sio2man", "padman", "mcman", "mcserv"};
    for (const char* module : modules)
    {
        ASSERT_NE(IopModule::Find(module), nullptr) << module;
        // A count of 1 for each module, still 1 once a second device exists, shows that modules
        // are loaded for the library and not for each device.
        EXPECT_EQ(IopModule::Find(module)->mRefCount, 1) << module;
    }
    EXPECT_EQ(mCards->GetInitCount(), 1);
    MemoryCardDevice* second = new MemoryCardDevice(1, 0, "mc10:");
    second->AddRef();
    EXPECT_EQ(MemoryCardDevice::GetInstanceCount(), 2);
    EXPECT_EQ(mCards->GetInitCount(), 1);
    EXPECT_EQ(IopModule::Find("mcman")->mRefCount, 1);

    // Destroying the first leaves the library to the second.
    FileSystem::UnmountAll();
    EXPECT_EQ(mCards->GetEndCount(), 0);
    EXPECT_NE(IopModule::Find("mcserv"), nullptr);
    second->Release();
    // The library is ended exactly once, by whichever device goes last, and the modules go with
    // it.
    EXPECT_EQ(mCards->GetEndCount(), 1);
    for (const char* module : modules)
    {
        EXPECT_EQ(IopModule::Find(module), nullptr) << module;
    }
}

// A card library that opens a file for reading when it is given no access at all.
class LenientOpenCards : public HostFakeMemoryCards
{
public:
    int Open(int port, int slot, const char* name, int flags) override
    {
        // Only an empty set of flags is changed. With this library an open without access would
        // succeed, so a refusal seen by the test must come from the device.
        return HostFakeMemoryCards::Open(port, slot, name, flags ? flags : HostCardOpenRead);
    }
};

TEST_F(MemoryCardDeviceTest, OpenWithoutReadOrWriteIsRefusedBeforeTheCardIsAsked)
{
    // Declared before the restore object and so destroyed after it: the fixture's library is
    // installed again while this one still exists.
    LenientOpenCards cards;
    HostSetMemoryCards(&cards);
    // The fixture's library is back before the device is torn down, whatever fails here.
    struct Restore
    {
        HostMemoryCardLibrary* mLibrary;
        // A failing ASSERT leaves the test early, and the destructor still runs on that path.
        ~Restore() { HostSetMemoryCards(mLibrary); }
    } restore{mCards.get()};
    // The device has already initialised the fixture's library and will not do it again for this
    // one, so the test does it by hand.
    ASSERT_EQ(cards.Init(), 0);
    ASSERT_TRUE(cards.InsertCard(0, 0, true));
    FileHandle handle = kNoFileHandle;
    // Such a file could never be waited for (its handle has no mode), so its open must not start.
    EXPECT_EQ(mDevice->Open("mc00:DATA", 0, handle), FileResult::Failed);
    EXPECT_EQ(handle, kNoFileHandle);
    // Mode 8 is not zero but contains neither read nor write, so the check has to look at those
    // two bits and not just for an empty mode.
    EXPECT_EQ(mDevice->OpenNonBlocking("mc00:DATA", 8, handle), FileResult::Failed);
    EXPECT_EQ(handle, kNoFileHandle);
    // No open reached the library, and nothing is pending that a later operation would have to
    // collect.
    EXPECT_EQ(cards.CountStarted(HostCardOpen), 0);
    EXPECT_EQ(MemoryCardDevice::GetPendingOp(), -1);
    // The refusals leave the device usable: an ordinary write and read still work through the
    // replaced library.
    EXPECT_TRUE(WriteCardFile("mc00:DATA", "abcd"));
    EXPECT_EQ(ReadCardFile("mc00:DATA"), "abcd");
}

} // namespace

/*
 * Drives the disc device through File and through its own calls, and checks both what the caller
 * gets and what mServer logged. The fixture puts one patterned file on mDisc; most tests open it
 * by path, read it in some way and compare the bytes with the same pattern built again. Opens,
 * reads and closes can be queued and finish later, so a test polls, settles or makes a waiting
 * call before it relies on the log or the open-file count. The last tests turn to path rules,
 * refused paths and writes through a second device.
 */
#include "base/files/DiscDevice.h"
#include "base/files/File.h"
#include "base/files/FileSystem.h"
#include "tests/support/QuilletTestSupport.h"

#include <climits>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{

// Makes two full blocks of 32768 bytes and a short one of 4464. It also ends inside a sector: 34
// sectors of 2048 are 69632 bytes, which leaves 368. Another length would change the transfer
// lists and indexes expected below.
constexpr uint32_t kLength = 70000;

class DiscDeviceTest : public QuilletLinkTest
{
protected:
    void SetUp() override
    {
        QuilletLinkTest::SetUp();
        ASSERT_TRUE(mDisc.MakeDirectory("Data"));
        ASSERT_TRUE(mDisc.WriteFile("Data/Pattern.bin", Pattern(kLength)));
    }

    // Gives the device's own record for an open File, so that a test can look at its read counter
    // and native handle. The cast is unchecked: mDevice has to be a CdDvdDevice.
    const CdDvdFile* FileRecord(const File& file) const
    {
        return static_cast<CdDvdDevice*>(mDevice)->GetFile(file.GetHandle());
    }
};

} // namespace

TEST_F(DiscDeviceTest, ReadsInPiecesMatchTheFileWithOneBlockOfReadAhead)
{
    const std::string expected = Pattern(kLength);
    // Transfers are held back for a few delivery points, so that the read-ahead is seen in flight.
    mServer->SetDelay(3);
    File file("cdrom0:data/pattern.bin", FileModeRead);
    ASSERT_TRUE(file.IsOpen());
    EXPECT_EQ(file.GetLength(), kLength);
    std::vector<char> piece(1000);
    std::vector<size_t> transfersSeen;
    for (uint32_t at = 0; at < kLength; at += 1000)
    {
        ASSERT_TRUE(file.Read(piece.data(), 1000)) << at;
        ASSERT_EQ(std::string(piece.data(), 1000), expected.substr(at, 1000)) << at;
        // One delivery point brings what the read sent without waiting to the module.
        HostPoll();
        transfersSeen.push_back(Transfers().size());
        // This read covers 32000 to 32999 and so crosses the block boundary at 32768. A counter
        // above zero decodes to Busy, which is how the next transfer is seen to be unfinished.
        if (at == 32000)
        {
            // The second block has just become current: the third is on its way while it is read.
            EXPECT_GT(FileModuleClient::ReadWord(FileRecord(file)->mReadCounter), 0);
        }
    }
    EXPECT_EQ(Transfers(), (std::vector<std::string>{"0+32768", "32768+32768", "65536+4464"}));
    // Block 0 and its read-ahead at once; the third block when the second became current; nothing more.
    EXPECT_EQ(transfersSeen[0], 2u);
    // Entry 31 ends at byte 31999, still in block 0; entry 32 is the first to need byte 32768.
    EXPECT_EQ(transfersSeen[31], 2u);
    EXPECT_EQ(transfersSeen[32], 3u);
    EXPECT_EQ(transfersSeen.back(), 3u);
    EXPECT_TRUE(file.IsEOF());
    EXPECT_FALSE(file.Read(piece.data(), 1));
    EXPECT_EQ(file.GetLastError(), "Input past end of file");
}

TEST_F(DiscDeviceTest, UnevenPiecesAndOverlappedReadsGiveTheFileBytes)
{
    const std::string expected = Pattern(kLength);
    // The odd sizes take the position off sector and block boundaries, and 32769 is one byte more
    // than a block holds. One round adds up to 40266 bytes; in the second round the 32769 starts
    // at 45369 and is cut to the 24631 that are left.
    const uint32_t pieces[] = {1, 7, 1000, 4095, 32769, 13, 2048, 333};
    File file("cdrom0:\\DATA\\PATTERN.BIN", FileModeRead);
    ASSERT_TRUE(file.IsOpen());
    std::string read;
    std::vector<char> buffer(40000);
    for (int i = 0; read.size() < kLength; ++i)
    {
        uint32_t count = std::min<uint32_t>(pieces[i % 8], kLength - uint32_t(read.size()));
        ASSERT_TRUE(file.Read(buffer.data(), count));
        read.append(buffer.data(), count);
    }
    EXPECT_EQ(read, expected);

    // Overlapped reads land in the caller's memory; plain reads go on where they left the position.
    struct Step
    {
        uint32_t mPosition;
        uint32_t mCount;
        FileResult mResult;
    };
    // Positions are whole sectors, as a read without the 64-byte flag requires, but the counts
    // need not be. The third step has 70000 - 40960 = 29040 bytes to give, the last one 368.
    const Step steps[] = {{0, 5000, FileResult::Ok},
                          {6144, 33000, FileResult::Ok},
                          {40960, 40000, FileResult::PastEnd},
                          {69632, 1000, FileResult::PastEnd}};
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.mPosition);
        uint64_t position = 0;
        ASSERT_EQ(mDevice->Seek(file.GetHandle(), step.mPosition, position), FileResult::Ok);
        std::fill(buffer.begin(), buffer.end(), 0);
        // PastEnd only says that the count was too large: the part that exists is still
        // transferred, and the waiting call below returns Ok with the moved count. With a null
        // request the result is fetched by the handle alone.
        EXPECT_EQ(mDevice->ReadNonBlocking(file.GetHandle(), buffer.data(), step.mCount, 0, nullptr), step.mResult);
        uint32_t transferred = 0;
        EXPECT_EQ(mDevice->GetOverlappedResult(file.GetHandle(), true, transferred, nullptr), FileResult::Ok);
        uint32_t moved = std::min(step.mCount, kLength - step.mPosition);
        EXPECT_EQ(transferred, moved);
        EXPECT_EQ(std::string(buffer.data(), moved), expected.substr(step.mPosition, moved));
    }
    uint64_t position = 0;
    ASSERT_EQ(mDevice->Seek(file.GetHandle(), 2048, position), FileResult::Ok);
    // The position moves on when the read is issued, not when its result is fetched: the plain
    // read below starts at 2048 + 4096 = 6144. The two reads use separate parts of the buffer.
    ASSERT_EQ(mDevice->ReadNonBlocking(file.GetHandle(), buffer.data(), 4096, 0, nullptr), FileResult::Ok);
    ASSERT_TRUE(file.Read(buffer.data() + 4096, 1000));
    EXPECT_EQ(std::string(buffer.data() + 4096, 1000), expected.substr(6144, 1000));
    uint32_t transferred = 0;
    EXPECT_EQ(mDevice->GetOverlappedResult(file.GetHandle(), true, transferred, nullptr), FileResult::Ok);
    EXPECT_EQ(std::string(buffer.data(), 4096), expected.substr(2048, 4096));
}

TEST_F(DiscDeviceTest, ReadsAndSeeksPastTheEndDeliverWhatThereIs)
{
    File file("cdrom0:data/pattern.bin", FileModeRead);
    FileHandle handle = file.GetHandle();
    uint64_t position = 0;
    // Outside the current window and inside it.
    EXPECT_EQ(mDevice->Seek(handle, kLength + 5, position), FileResult::PastEnd);
    EXPECT_EQ(position, kLength);
    EXPECT_EQ(mDevice->Seek(handle, 65600, position), FileResult::Ok);
    EXPECT_EQ(mDevice->Seek(handle, 0xffffffffffull, position), FileResult::PastEnd);
    EXPECT_EQ(position, kLength);

    // Ten bytes are left from 69990 on. The read of 100 reports failure, yet those ten are
    // delivered and the byte behind them is still zero.
    file.Seek(kLength - 10);
    std::vector<char> buffer(100, 0);
    EXPECT_FALSE(file.Read(buffer.data(), 100));
    EXPECT_EQ(file.GetLastError(), "Input past end of file");
    EXPECT_EQ(std::string(buffer.data(), 10), Pattern(kLength).substr(kLength - 10));
    EXPECT_EQ(buffer[10], 0);
}

TEST_F(DiscDeviceTest, NonBlockingReadsAreBusyUntilTheirBatchHasGone)
{
    File file("cdrom0:data/pattern.bin", FileModeRead);
    FileHandle handle = file.GetHandle();
    FileRequest request = nullptr;
    ASSERT_TRUE(file.CreateOverlappedRequest(request));
    std::vector<char> buffer(4096);
    uint64_t position = 0;
    // File positions: whole sectors, or 64 bytes with the flag.
    ASSERT_EQ(mDevice->Seek(handle, 100, position), FileResult::Ok);
    // Without the flag both 100 and 64 are refused, as neither is a multiple of 2048. The request
    // stays usable for the valid read that follows.
    EXPECT_EQ(mDevice->ReadNonBlocking(handle, buffer.data(), 4096, 0, request), FileResult::Failed);
    ASSERT_EQ(mDevice->Seek(handle, 64, position), FileResult::Ok);
    EXPECT_EQ(mDevice->ReadNonBlocking(handle, buffer.data(), 4096, 0, request), FileResult::Failed);
    ASSERT_EQ(mDevice->Seek(handle, 2048, position), FileResult::Ok);
    ASSERT_TRUE(file.ReadNonBlocking(buffer.data(), 4096, 0, request));

    bool done = true;
    uint32_t transferred = 99;
    // Asking without waiting succeeds even while the read is pending; it is done that tells the
    // two cases apart.
    EXPECT_TRUE(file.GetOverlappedResult(false, done, transferred, request));
    EXPECT_FALSE(done);
    EXPECT_EQ(transferred, 0u);
    EXPECT_EQ(mDevice->FreeOverlappedRequest(handle, request), FileResult::Busy);
    EXPECT_EQ(mDevice->ReadNonBlocking(handle, buffer.data(), 4096, 0, request), FileResult::Busy);
    // Nothing has reached the log yet. The read appears there after the waiting call below, marked
    // as part of a batch.
    EXPECT_TRUE(Transfers().empty());

    EXPECT_TRUE(file.GetOverlappedResult(true, done, transferred, request));
    EXPECT_TRUE(done);
    EXPECT_EQ(transferred, 4096u);
    EXPECT_EQ(std::string(buffer.data(), 4096), Pattern(kLength).substr(2048, 4096));
    ASSERT_EQ(Transfers().size(), 1u);
    EXPECT_TRUE(mServer->GetLog().back().mBatched);

    // The request is still usable; with the flag, 64-byte positions do.
    ASSERT_EQ(mDevice->Seek(handle, 64, position), FileResult::Ok);
    // Position 64 failed above and is accepted with the flag. Only the position is bound to 64
    // bytes: the count of 100 is no multiple of it.
    EXPECT_EQ(mDevice->ReadNonBlocking(handle, buffer.data(), 100, CdDvdDevice::kFlagAligned64, request),
              FileResult::Ok);
    EXPECT_TRUE(file.GetOverlappedResult(true, done, transferred, request));
    EXPECT_EQ(std::string(buffer.data(), 100), Pattern(kLength).substr(64, 100));
    EXPECT_TRUE(file.FreeOverlappedRequest(request));
}

TEST_F(DiscDeviceTest, NonBlockingOpensCompleteWhenAwaited)
{
    File file;
    // A true result does not mean that the file exists, as the missing file below shows. The
    // native handle is 0 until GetLength waits for the open, so it has to be checked before that
    // call.
    ASSERT_TRUE(file.OpenNonBlocking("cdrom0:data/pattern.bin", FileModeRead));
    const CdDvdFile* record = FileRecord(file);
    EXPECT_EQ(record->mNativeHandle, 0);
    EXPECT_EQ(file.GetLength(), kLength);
    EXPECT_GT(record->mNativeHandle, 0);
    std::vector<char> buffer(10);
    ASSERT_TRUE(file.Read(buffer.data(), 10));
    EXPECT_TRUE(file.CloseNonBlocking());
    // The close goes out with the next batch.
    Settle();
    // Settling alone does not send the queued close, so the file still counts as open until
    // SendBatch has run.
    EXPECT_EQ(mServer->GetOpenFileCount(), 1);
    FileModuleClient::SendBatch(true);
    Settle();
    EXPECT_EQ(mServer->GetOpenFileCount(), 0);

    File missing;
    ASSERT_TRUE(missing.OpenNonBlocking("cdrom0:data/none.bin", FileModeRead));
    EXPECT_EQ(missing.GetLength(), 0u);
    EXPECT_EQ(missing.GetLastError(), "Can't open File");
}

TEST_F(DiscDeviceTest, FailedTransfersGiveTheirCodes)
{
    EXPECT_EQ(CdDvdDevice::DecodeCounter(1), FileResult::Busy);
    // The counter serves as both state and result: above zero is pending, zero is done, and -1 to
    // -5 are separate codes. Values below those, such as -6 or INT_MIN, become Failed.
    const std::pair<int32_t, FileResult> table[] = {
        {100, FileResult::Busy},           {0, FileResult::Ok},         {-1, FileResult::Failed},
        {-2, FileResult::CantRead},        {-3, FileResult::CantWrite}, {-4, FileResult::PastEnd},
        {-5, FileResult::IncompleteWrite}, {-6, FileResult::Failed},    {INT_MIN, FileResult::Failed}};
    for (const auto& [value, result] : table)
    {
        EXPECT_EQ(CdDvdDevice::DecodeCounter(value), result) << value;
    }

    File file("cdrom0:data/pattern.bin", FileModeRead);
    // Set after the open, so that the read is what fails. The code -2 is CantRead in the table,
    // and File turns it into the text below.
    mServer->FailTransfers(-2, 1);
    std::vector<char> buffer(10);
    EXPECT_FALSE(file.Read(buffer.data(), 10));
    EXPECT_EQ(file.GetLastError(), "Cant read from file");
}

TEST_F(DiscDeviceTest, NativePathsAndPathQueries)
{
    CdDvdDevice disc("cdrom0:\\", "cdrom0:/");
    CdDvdDevice modules("binaries:", "iop-modules:");
    // The disc form is upper case with backslashes, a leading backslash and the ;1 suffix, which
    // even an empty path gets. The device name is left out.
    const std::pair<const char*, const char*> paths[] = {
        {"cdrom0:/maps/x.bin", "\\MAPS\\X.BIN;1"},
        {"cdrom0:data/a.bin", "\\DATA\\A.BIN;1"},
        {"CDROM0:\\Data\\Sub/b.txt", "\\DATA\\SUB\\B.TXT;1"},
        {"cdrom0:", "\\;1"},
    };
    for (const auto& [path, native] : paths)
    {
        PathString out;
        EXPECT_TRUE(disc.ResolvePath(path, out));
        EXPECT_EQ(out, native) << path;
    }
    PathString out;
    EXPECT_FALSE(disc.ResolvePath("cache:x", out));
    EXPECT_TRUE(modules.ResolvePath("iop-modules:/sound//chorlap.irx", out));
    EXPECT_EQ(out, "binaries:sound/chorlap.irx");
    // The way back drops ;1 and turns the slashes, but cannot restore the case. The prefix is used
    // just as the device was given it, hence the slash after the colon here and none with the
    // default mount below.
    EXPECT_TRUE(disc.MakeDevicePath("cdrom0:\\DATA\\A.BIN;1", out));
    EXPECT_EQ(out, "cdrom0:/DATA/A.BIN");
    EXPECT_EQ(disc.GetSectorSize(), 2048);
    EXPECT_EQ(modules.GetSectorSize(), 1);
    EXPECT_EQ(disc.GetCapabilities(), 1);
    EXPECT_EQ(disc.GetMediaType(), 1);
    EXPECT_EQ(modules.GetMediaType(), 0);

    // The fixture's device leaves the table here, so the rest goes through FileSystem or the
    // device found for cdrom0:, not through mDevice.
    FileSystem::UnmountAll();
    FileSystem::MountDefaultDevices();
    EXPECT_TRUE(FileSystem::GetDevicePath("cdrom0:\\DATA\\A.BIN;1", out, nullptr));
    EXPECT_EQ(out, "cdrom0:DATA/A.BIN");
    EXPECT_NE(FileSystem::FindDevice("iop-modules:"), nullptr);
    File viaAlias("appdir:Data/Pattern.bin", FileModeRead);
    EXPECT_TRUE(viaAlias.IsOpen());

    EXPECT_TRUE(FileSystem::FileExists("cdrom0:data/pattern.bin"));
    EXPECT_FALSE(FileSystem::FileExists("cdrom0:data"));
    EXPECT_EQ(FileSystem::GetFileSize("cdrom0:data/pattern.bin"), int(kLength));
    EXPECT_EQ(FileSystem::GetCreationTime("cdrom0:data/pattern.bin"), -1);
    FileDevice* device = FileSystem::FindDevice("cdrom0:");
    EXPECT_GT(device->GetModificationTime("cdrom0:data/pattern.bin"), 0);
    EXPECT_EQ(device->GetAttributes("cdrom0:data/pattern.bin"), 1);
    EXPECT_EQ(device->GetAttributes("cdrom0:data"), 3);
    EXPECT_EQ(device->GetAttributes("cdrom0:nothing"), -1);
    EXPECT_TRUE(FileSystem::DirectoryExists("cdrom0:"));
    EXPECT_TRUE(FileSystem::DirectoryExists("cdrom0:DATA"));
    EXPECT_FALSE(FileSystem::CreateDirectory("cdrom0:new"));
    EXPECT_FALSE(device->DeleteFile("cdrom0:data/pattern.bin"));
    EXPECT_TRUE(mDisc.Exists("Data/Pattern.bin"));

    ASSERT_TRUE(mDisc.WriteFile("Data/notes.TXT", "n"));
    Array<String> files;
    Array<String> directories;
    // The pattern *.* also matches a name without a dot, and the listing does not go down into
    // Data, where the new file is.
    FileSystem::ListFiles("cdrom0:*.*", &files, &directories);
    ASSERT_EQ(files.GetCount(), 0);
    ASSERT_EQ(directories.GetCount(), 1);
    EXPECT_EQ(directories[0], "cdrom0:Data");
    files.Clear(false);
    // The pattern ignores case. The directory part comes back as the caller wrote it, the file
    // name as it is stored.
    FileSystem::ListFiles("cdrom0:data/*.txt", &files, nullptr);
    ASSERT_EQ(files.GetCount(), 1);
    EXPECT_EQ(files[0], "cdrom0:data/notes.TXT");
}

TEST_F(DiscDeviceTest, PathsThatLeaveTheDiscAreRefusedAndReported)
{
    HostTemporaryFolder outside;
    ASSERT_TRUE(outside.WriteFile("secret.txt", "secret"));
    ASSERT_TRUE(mDisc.MakeSymbolicLink(outside.GetPath(), "Out"));
    // The first path climbs out at once, the second climbs further than it went down, and the
    // third goes through a link, which looking for .. in the text would not catch.
    for (const char* path : {"cdrom0:../secret.txt", "cdrom0:data/../../x", "cdrom0:out/secret.txt"})
    {
        SCOPED_TRACE(path);
        ConsoleCapture console;
        File file(path, FileModeRead);
        // Taken before FileExists is called, so the report has to come from the open.
        std::string report = console.Take();
        EXPECT_FALSE(file.IsOpen());
        EXPECT_EQ(file.GetLastError(), "Can't open File");
        EXPECT_NE(report.find("(Quillet) Refused path"), std::string::npos) << report;
        EXPECT_FALSE(FileSystem::FileExists(path));
    }
    // An absolute name is a name on the disc, and there is no such file.
    File file("cdrom0:/etc/passwd", FileModeRead);
    EXPECT_FALSE(file.IsOpen());
    EXPECT_EQ(mServer->GetOpenFileCount(), 0);
}

TEST_F(DiscDeviceTest, WritesThroughAWritableFolderKeepEveryByte)
{
    HostTemporaryFolder writable;
    QuilletMapFolder("host0:", writable.GetPath().c_str());
    ASSERT_TRUE(FileSystem::Mount("hosty:", new CdDvdDevice("host0:", "hosty:"), false));
    const std::string expected = Pattern(kLength);
    {
        File file("hosty:out.bin", FileModeCreate);
        ASSERT_TRUE(file.IsOpen());
        // 5 + 32763 fills a block exactly, the single byte starts the next, and 40000 is cut to
        // the remaining 37231, which crosses 65536.
        const uint32_t pieces[] = {5, 32763, 1, 40000};
        uint32_t at = 0;
        for (uint32_t count : pieces)
        {
            count = std::min(count, kLength - at);
            ASSERT_TRUE(file.Write(expected.data() + at, count));
            at += count;
        }
        EXPECT_EQ(file.GetLength(), kLength);
        EXPECT_TRUE(file.Close());
    }
    std::string written;
    ASSERT_TRUE(writable.ReadFile("out.bin", written));
    EXPECT_EQ(written, expected);

    // A change in the middle: the block is read back around it, written back with the next block's read.
    mServer->ClearLog();
    {
        File file("hosty:OUT.BIN", FileModeRead | FileModeWrite);
        ASSERT_TRUE(file.IsOpen());
        // The change covers 32000 to 32999: 768 bytes in the first block and 232 in the second.
        // The read then goes on at 33000, inside a block that holds unsaved changes.
        file.Seek(32000);
        std::string changed(1000, 'x');
        ASSERT_TRUE(file.Write(changed.data(), 1000));
        std::vector<char> buffer(100);
        ASSERT_TRUE(file.Read(buffer.data(), 100));
        EXPECT_EQ(std::string(buffer.data(), 100), expected.substr(33000, 100));
        EXPECT_TRUE(file.Close());
    }
    ASSERT_TRUE(writable.ReadFile("out.bin", written));
    std::string changedFile = expected;
    changedFile.replace(32000, 1000, std::string(1000, 'x'));
    EXPECT_EQ(written, changedFile);
    // Shows that a write and a read went out in one call. The log was cleared before this part, so
    // the entry cannot come from the first writes.
    EXPECT_FALSE(Transfers(kQuilletWriteThenReadCall).empty());
}

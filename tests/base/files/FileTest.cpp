/*
 * Opens, reads, writes and closes File objects on a memory device that can be told to fail or to
 * stay busy. An open file holds a reference to its device and a handle on it, and most tests check
 * that both are given back, whatever went wrong before. The first failure sticks to a File: its
 * text stays and later operations fail at once, which is why the tests take a new File after each
 * error. Overlapped reads are started, polled until done and only then compared.
 */
#include "base/files/File.h"

#include "tests/support/FileTestSupport.h"
#include "tests/support/MemoryFileDevice.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>

namespace
{

// Mounts a device with a file of ten known bytes and one of 8192 equal bytes, the second for reads
// larger than a few bytes.
class FileTest : public MountTableTest
{
protected:
    void SetUp() override
    {
        MountTableTest::SetUp();
        mDevice = new MemoryFileDevice("mem:");
        mDevice->mDestroyedFlag = &mDeviceGone;
        mDevice->SetFile("ten.bin", "0123456789");
        mDevice->SetFile("big.bin", std::string(8192, 'x'));
        ASSERT_TRUE(FileSystem::Mount("mem:", mDevice, false));
    }

    // Not owned here: the mount table and the open files hold the references, so the pointer is
    // good only while one of them remains.
    MemoryFileDevice* mDevice = nullptr;
    bool mDeviceGone = false;
};

} // namespace

TEST_F(FileTest, OpenReadAndClose)
{
    File file("mem:ten.bin", FileModeRead);
    ASSERT_TRUE(file.IsOpen());
    EXPECT_TRUE(file.IsReading());
    EXPECT_EQ(file.GetName(), "mem:ten.bin");
    EXPECT_EQ(file.GetMode(), FileModeRead);
    // One reference belongs to the mount table and one to the open file; Close returns the second.
    EXPECT_EQ(mDevice->GetRefCount(), 2);
    char buffer[4] = {};
    EXPECT_TRUE(file.Read(buffer, 4));
    EXPECT_EQ(std::string(buffer, 4), "0123");
    EXPECT_EQ(file.GetPos(), 4u);
    EXPECT_EQ(file.GetLength(), 10u);
    EXPECT_FALSE(file.IsEOF());
    EXPECT_TRUE(file.Close());
    EXPECT_FALSE(file.IsOpen());
    EXPECT_EQ(mDevice->GetRefCount(), 1);
    EXPECT_EQ(mDevice->GetOpenCount(), 0);
}

TEST_F(FileTest, ABadDeviceNameFailsForGood)
{
    File file;
    EXPECT_FALSE(file.Open("nodevice:x", FileModeRead));
    EXPECT_TRUE(file.HasError());
    EXPECT_EQ(file.GetLastError(), "Invalid device name");
    EXPECT_EQ(file.GetName().GetLength(), 0);
    // The flag is sticky: a good path fails too, and the text stays.
    EXPECT_FALSE(file.Open("mem:ten.bin", FileModeRead));
    EXPECT_EQ(file.GetLastError(), "Invalid device name");
    // The second open was refused before it took a reference, although its device exists.
    EXPECT_EQ(mDevice->GetRefCount(), 1);
}

TEST_F(FileTest, ClosingANeverOpenedFile)
{
    File file;
    // Closing without an open is a failure of its own and sets the error flag.
    EXPECT_FALSE(file.Close());
    EXPECT_TRUE(file.HasError());
    EXPECT_EQ(file.GetLastError(), "File not opened, can't close");
}

TEST_F(FileTest, CreateModeWrites)
{
    {
        // The inner block ends without a Close, so the destructor has to close the file before its
        // contents are checked.
        File file("mem:new/out.bin", FileModeCreate);
        ASSERT_TRUE(file.IsOpen());
        EXPECT_TRUE(file.IsWriting());
        // Creating implies writing: the write bit is added to the mode that was passed.
        EXPECT_EQ(file.GetMode(), FileModeCreate | FileModeWrite);
        EXPECT_TRUE(file.Write("abc", 3));
    }
    EXPECT_EQ(mDevice->GetFile("new/out.bin"), "abc");
    EXPECT_EQ(mDevice->GetOpenCount(), 0);
}

TEST_F(FileTest, FailedOpensGiveTheDeviceBack)
{
    File file;
    EXPECT_FALSE(file.Open("mem:missing.bin", FileModeRead));
    EXPECT_EQ(file.GetLastError(), "Can't open File");
    EXPECT_TRUE(file.HasError());
    // The device was found and then could not open the file, so the reference taken for the
    // attempt has to be returned.
    EXPECT_EQ(mDevice->GetRefCount(), 1);
    EXPECT_EQ(file.GetDevice(), nullptr);
    EXPECT_EQ(file.GetHandle(), kNoFileHandle);
}

TEST_F(FileTest, DeviceFailuresBecomeTheirTexts)
{
    struct Case
    {
        int code;
        const char* text; // null: no failure is recorded
    };
    // Codes 1 to 8 have a text and set the error flag. The codes outside that range still make
    // Read answer false, but leave the flag and the text untouched.
    const Case cases[] = {
        {0, nullptr},
        {1, "Failed"},
        {2, "Access Denied"},
        {3, "Can't open File"},
        {4, "File not opened"},
        {5, "Cant read from file"},
        {6, "Cant write to file"},
        {7, "Input past end of file"},
        {8, "Unable to write all bytes"},
        {9, nullptr},
        {12, nullptr},
        {-1, nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.code);
        // Only Read is made to fail, so the open in the next line still works.
        mDevice->FailOperation("Read", FileResult(c.code));
        File file("mem:ten.bin", FileModeRead);
        char buffer[2];
        EXPECT_EQ(file.Read(buffer, 2), c.code == 0);
        EXPECT_EQ(file.HasError(), c.text != nullptr);
        EXPECT_EQ(file.GetLastError(), c.text ? c.text : "");
        mDevice->ClearFailures();
    }
}

TEST_F(FileTest, ReadingPastTheEnd)
{
    File file("mem:ten.bin", FileModeRead);
    char buffer[100];
    // The filler shows how far the read got: ten bytes arrive, and the eleventh is still a dash.
    std::memset(buffer, '-', sizeof(buffer));
    file.Seek(0);
    EXPECT_FALSE(file.Read(buffer, 100));
    EXPECT_EQ(std::string(buffer, 11), "0123456789-");
    EXPECT_EQ(file.GetLastError(), "Input past end of file");
    EXPECT_TRUE(file.HasError());
    // Everything fails at once from now on, without reaching the device.
    EXPECT_FALSE(file.Read(buffer, 1));
    // With the error set, Seek and GetPos answer 0 and IsEOF answers true, whatever the real
    // position is.
    EXPECT_EQ(file.Seek(0), 0u);
    EXPECT_FALSE(file.Skip(1));
    EXPECT_FALSE(file.Flush());
    EXPECT_EQ(file.GetPos(), 0u);
    EXPECT_TRUE(file.IsEOF());
}

TEST_F(FileTest, SkippingPastTheEnd)
{
    File file("mem:ten.bin", FileModeRead);
    EXPECT_TRUE(file.Skip(6));
    EXPECT_EQ(file.GetPos(), 6u);
    // 6 + 10 = 16 lies past the length of 10, so the skip fails like a read would.
    EXPECT_FALSE(file.Skip(10));
    EXPECT_EQ(file.GetLastError(), "Input past end of file");
    EXPECT_TRUE(file.HasError());
}

TEST_F(FileTest, AFailedFileIsStillClosed)
{
    {
        File file("mem:ten.bin", FileModeRead);
        char buffer[20];
        ASSERT_FALSE(file.Read(buffer, 20));
        ASSERT_TRUE(file.HasError());
        // The failed read leaves the handle open on the device. Close must return it even though
        // it answers false for the earlier error, whose text it keeps.
        EXPECT_EQ(mDevice->GetOpenCount(), 1);
        EXPECT_FALSE(file.Close());
        EXPECT_EQ(file.GetLastError(), "Input past end of file");
        EXPECT_EQ(mDevice->GetOpenCount(), 0);
        EXPECT_EQ(mDevice->GetRefCount(), 1);
    }
    {
        // Also when the file is destroyed without a Close.
        File file("mem:ten.bin", FileModeRead);
        char buffer[20];
        EXPECT_FALSE(file.Read(buffer, 20));
    }
    EXPECT_EQ(mDevice->GetOpenCount(), 0);
    EXPECT_EQ(mDevice->GetRefCount(), 1);
}

TEST_F(FileTest, AnOpenFileKeepsItsDeviceAlive)
{
    File file("mem:ten.bin", FileModeRead);
    // Takes away the table's reference; the file's own is now the last one.
    FileSystem::UnmountAll();
    EXPECT_FALSE(mDeviceGone);
    char buffer[3];
    EXPECT_TRUE(file.Read(buffer, 3));
    EXPECT_TRUE(file.Close());
    // Close dropped the last reference, so mDevice points to nothing from here on and only the
    // flag may be asked.
    EXPECT_TRUE(mDeviceGone);
}

TEST_F(FileTest, AFailingCloseIsReported)
{
    File file("mem:ten.bin", FileModeWrite);
    mDevice->FailOperation("Close", FileResult::CantWrite);
    EXPECT_FALSE(file.Close());
    EXPECT_EQ(file.GetLastError(), "Cant write to file");
    // The file counts as closed and gives its device back even when the device's own close fails.
    EXPECT_FALSE(file.IsOpen());
    EXPECT_EQ(mDevice->GetRefCount(), 1);
}

TEST_F(FileTest, OverlappedReadStaysBusyThenCompletes)
{
    File file("mem:big.bin", FileModeRead);
    FileRequest request = nullptr;
    // The caller creates the request, passes it to the read and to each poll, and frees it when
    // the read is done.
    ASSERT_TRUE(file.CreateOverlappedRequest(request));
    mDevice->SetBusyPolls(3);
    char buffer[2048];
    std::memset(buffer, 0, sizeof(buffer));
    ASSERT_TRUE(file.ReadNonBlocking(buffer, 2048, 0x08100000, request));
    // Both results start with wrong values, so the first poll has to write false into done itself.
    bool done = true;
    uint32_t transferred = 99;
    // Three busy polls were set, so polls one to three succeed with done false and no byte
    // delivered. The fourth completes the read.
    for (int poll = 0; poll < 3; ++poll)
    {
        EXPECT_TRUE(file.GetOverlappedResult(false, done, transferred, request));
        EXPECT_FALSE(done);
        EXPECT_EQ(buffer[0], 0);
    }
    EXPECT_TRUE(file.GetOverlappedResult(false, done, transferred, request));
    EXPECT_TRUE(done);
    EXPECT_EQ(transferred, 2048u);
    EXPECT_EQ(buffer[0], 'x');
    EXPECT_EQ(buffer[2047], 'x');
    EXPECT_FALSE(file.HasError());
    EXPECT_TRUE(file.FreeOverlappedRequest(request));
}

TEST_F(FileTest, WaitingForAnOverlappedRead)
{
    File file("mem:big.bin", FileModeRead);
    mDevice->SetBusyPolls(50);
    char buffer[4096] = {};
    ASSERT_TRUE(file.ReadNonBlocking(buffer, 4096, 0, nullptr));
    bool done = false;
    uint32_t transferred = 0;
    // Waiting gets through all 50 busy polls in one call. A null request is enough when a file has
    // a single read under way.
    EXPECT_TRUE(file.GetOverlappedResult(true, done, transferred, nullptr));
    EXPECT_TRUE(done);
    EXPECT_EQ(transferred, 4096u);
    EXPECT_EQ(buffer[4095], 'x');
}

TEST_F(FileTest, BusyRequestsAreErrors)
{
    {
        File file("mem:big.bin", FileModeRead);
        mDevice->SetBusyPolls(5);
        char buffer[64];
        ASSERT_TRUE(file.ReadNonBlocking(buffer, 64, 0, nullptr));
        // A second read with the first still under way is refused and counts as an error of the
        // file.
        EXPECT_FALSE(file.ReadNonBlocking(buffer, 64, 0, nullptr));
        EXPECT_EQ(file.GetLastError(), "Previous request still busy");
        EXPECT_TRUE(file.HasError());
    }
    {
        File file("mem:big.bin", FileModeRead);
        FileRequest request = nullptr;
        ASSERT_TRUE(file.CreateOverlappedRequest(request));
        char buffer[64];
        ASSERT_TRUE(file.ReadNonBlocking(buffer, 64, 0, request));
        EXPECT_FALSE(file.FreeOverlappedRequest(request));
        EXPECT_EQ(file.GetLastError(), "Request still busy");
        // The request stays usable: the device completes and frees it.
        uint32_t transferred = 0;
        // The file now carries an error and would refuse these calls, so the test goes to the
        // device directly with the file's handle.
        EXPECT_EQ(mDevice->GetOverlappedResult(file.GetHandle(), true, transferred, request), FileResult::Ok);
        EXPECT_EQ(mDevice->FreeOverlappedRequest(file.GetHandle(), request), FileResult::Ok);
    }
}

TEST_F(FileTest, OverlappedFailures)
{
    File file("mem:big.bin", FileModeRead);
    mDevice->FailOperation("GetOverlappedResult", FileResult::CantRead);
    bool done = true;
    uint32_t transferred = 0;
    EXPECT_FALSE(file.GetOverlappedResult(false, done, transferred, nullptr));
    // A failure also writes done, so a loop that polls until done must look at the return value
    // too.
    EXPECT_FALSE(done);
    EXPECT_EQ(file.GetLastError(), "Cant read from file");

    // The first file keeps its error, so the next failure needs a new one.
    File other("mem:big.bin", FileModeRead);
    mDevice->ClearFailures();
    mDevice->FailOperation("ReadNonBlocking", FileResult::Failed);
    char buffer[4];
    EXPECT_FALSE(other.ReadNonBlocking(buffer, 4, 0, nullptr));
    EXPECT_EQ(other.GetLastError(), "Failed");
}

TEST_F(FileTest, NonBlockingOpenAndClose)
{
    File file;
    ASSERT_TRUE(file.OpenNonBlocking("mem:ten.bin", FileModeRead));
    EXPECT_TRUE(file.IsOpen());
    // The three values start out different from the expected ones, so the call must fill them all
    // in.
    int nativeHandle = 0;
    int nativeOffset = -1;
    int mediaType = -1;
    EXPECT_TRUE(file.GetNativeFile(nativeHandle, nativeOffset, mediaType));
    EXPECT_GT(nativeHandle, 0);
    EXPECT_EQ(nativeOffset, 0);
    EXPECT_EQ(mediaType, 0);
    EXPECT_TRUE(file.CloseNonBlocking());
    EXPECT_EQ(mDevice->GetOpenCount(), 0);
    EXPECT_FALSE(file.GetNativeFile(nativeHandle, nativeOffset, mediaType));
}

TEST_F(FileTest, AlignPadsAWriterWithZeros)
{
    File file("mem:aligned.bin", FileModeCreate);
    ASSERT_TRUE(file.Write("0123456789abcdefg", 17));
    // 17 bytes are padded with 15 zeros to 32. The second call finds 32 aligned already and writes
    // nothing.
    EXPECT_TRUE(file.Align(16));
    EXPECT_EQ(file.GetPos(), 32u);
    EXPECT_TRUE(file.Align(16));
    EXPECT_EQ(file.GetPos(), 32u);
    // Alignment counts from position 30 here: 32 is 2 past it, and the next multiple of 8 puts the
    // end at 30 + 8 = 38.
    EXPECT_TRUE(file.AlignFrom(30, 8));
    EXPECT_EQ(file.GetPos(), 38u);
    file.Close();
    std::string data = mDevice->GetFile("aligned.bin");
    ASSERT_EQ(data.size(), 38u);
    EXPECT_EQ(data.substr(17, 15), std::string(15, '\0'));

    // A reader skips instead.
    File reader("mem:big.bin", FileModeRead);
    reader.Skip(3);
    // Skips the 2045 bytes from 3 to 2048, as a file opened for reading cannot be padded.
    EXPECT_TRUE(reader.Align(2048));
    EXPECT_EQ(reader.GetPos(), 2048u);
}

TEST_F(FileTest, ReadStringThroughAFile)
{
    // The explicit length of 13 keeps the zero bytes, where a plain literal would end at the first
    // one. The data is a count of 3 with "abc", then a count of 16 with only two bytes behind it.
    mDevice->SetFile("strings.bin", std::string("\3\0\0\0abc\x10\0\0\0xy", 13));
    File file("mem:strings.bin", FileModeRead);
    String text;
    file.ReadString(text);
    EXPECT_EQ(text, "abc");
    EXPECT_EQ(file.GetPos(), 7u);
    // The count asks for 16 bytes and 2 are left, so the read fails and the text, still "abc"
    // before, is emptied.
    file.ReadString(text);
    EXPECT_TRUE(file.HasError());
    EXPECT_EQ(text.GetLength(), 0);
    // The refusal is the file's failure: closing still gives the handle back but answers false.
    EXPECT_FALSE(file.Close());
    EXPECT_EQ(mDevice->GetOpenCount(), 0);
}

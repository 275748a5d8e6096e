/*
 * Sends file requests through the static FileModuleClient interface and checks what arrives in the
 * server's log. Direct calls have their answer on return, while batched ones gather as words in
 * one of two buffer halves until SendBatch hands that half over and Settle lets the call finish.
 * Only then are the log, the counters and the target bytes compared. The last two tests need a
 * process in a particular state: one runs a failing load in a child process, the other needs the
 * module to be unbound.
 */
#include "base/files/FileModuleClient.h"
#include "base/system/ConsoleSystem.h"
#include "base/system/IopModule.h"
#include "host/system/HostDisplay.h"
#include "tests/support/QuilletTestSupport.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{

// Keeps one disc file open for each test, with an empty log at the start, so that the tests count
// only their own requests.
class FileModuleClientTest : public QuilletLinkTest
{
protected:
    void SetUp() override
    {
        QuilletLinkTest::SetUp();
        ASSERT_TRUE(mDisc.WriteFile("DATA.BIN", Pattern(8192)));
        FileModuleClient::Open("\\DATA.BIN;1", 1, 1, mHandle, mLength);
        ASSERT_GT(mHandle, 0);
        mServer->ClearLog();
        // Counters and targets in guest memory.
        mCounters.assign(256, 0);
        mTarget.assign(8192, 0);
    }

    void TearDown() override
    {
        // The file is closed before the base class takes the link down, the reverse of the order
        // in SetUp.
        FileModuleClient::Close(mHandle, 1);
        QuilletLinkTest::TearDown();
    }

    // Queues a read of 16 bytes at an offset, target and counter that all follow from the index:
    // index 3 reads bytes 48 to 63 into the same place in mTarget. The counter starts at 16 and is
    // 0 once the read is done. The index must stay below 256, the number of counters.
    bool QueueRead(int index)
    {
        mCounters[size_t(index)] = 16;
        return FileModuleClient::ReadBatched(mHandle, 1, uint32_t(index) * 16, 16, &mTarget[size_t(index) * 16], 0,
                                             &mCounters[size_t(index)]);
    }

    size_t BatchedRecords(uint32_t function) const
    {
        size_t count = 0;
        for (const QuilletLogEntry& entry : mServer->GetLog())
        {
            count += entry.mBatched && entry.mFunction == function ? 1 : 0;
        }
        return count;
    }

    int mHandle = -1;
    uint32_t mLength = 0;
    std::vector<int32_t> mCounters;
    std::vector<uint8_t> mTarget;
};

} // namespace

TEST_F(FileModuleClientTest, LoadingAgainOnlyRegistersTheModule)
{
    EXPECT_EQ(mLength, 8192u);
    IopModuleRecord* record = IopModule::Find("QUILLET");
    ASSERT_NE(record, nullptr);
    // The count is copied because the record changes in place when the module is loaded again.
    int count = record->mRefCount;
    EXPECT_TRUE(FileModuleClient::Load("cdrom0:\\QUILLET.IRX;1"));
    EXPECT_EQ(record->mRefCount, count + 1);
    EXPECT_EQ(record->mModuleId, FileModuleClient::GetModuleId());
    EXPECT_TRUE(mServer->GetLog().empty());
}

TEST_F(FileModuleClientTest, BatchesAreSentBeforeTheyOverflow)
{
    const uint16_t base = FileModuleClient::GetBatchBase();
    ASSERT_EQ(FileModuleClient::GetBatchCount(), 0);
    // 127 reads: 1016 words. An open record (65 words) would make 4324 bytes: the half goes first.
    for (int i = 0; i < 127; ++i)
    {
        ASSERT_TRUE(QueueRead(i));
    }
    EXPECT_EQ(FileModuleClient::GetBatchCount(), 1016);
    // The results of the open lie in the counter array too, at places the 127 reads do not use.
    int32_t& handle = mCounters[250];
    uint32_t& length = *reinterpret_cast<uint32_t*>(&mCounters[251]);
    ASSERT_TRUE(FileModuleClient::OpenBatched("\\DATA.BIN;1", 1, 1, &handle, &length));
    EXPECT_NE(FileModuleClient::GetBatchBase(), base);
    // Only the open is in the new half; the reads left with the old one. The log below therefore
    // shows 127 transfers and no open until the next send.
    EXPECT_EQ(FileModuleClient::GetBatchCount(), 65);
    Settle();
    EXPECT_EQ(BatchedRecords(kQuilletTransferCall), 127u);
    EXPECT_EQ(BatchedRecords(kQuilletBatchOpen), 0u);
    for (int i = 0; i < 127; ++i)
    {
        ASSERT_EQ(FileModuleClient::ReadWord(mCounters[size_t(i)]), 0) << i;
    }
    // 127 reads of 16 bytes make 2032 bytes without a gap.
    EXPECT_EQ(std::string(mTarget.begin(), mTarget.begin() + 2032), Pattern(2032));

    FileModuleClient::SendBatch(true);
    Settle();
    EXPECT_GT(handle, 0);
    EXPECT_EQ(length, 8192u);
    // The second send switches back to the half used first.
    EXPECT_EQ(FileModuleClient::GetBatchBase(), base);
    FileModuleClient::Close(handle, 1);
}

TEST_F(FileModuleClientTest, AFullHalfGoesWithoutAnEndWord)
{
    // 127 reads and two closes: exactly 1024 words, no room for an end word, and no overflow.
    for (int i = 0; i < 127; ++i)
    {
        ASSERT_TRUE(QueueRead(i));
    }
    // The reads take 8 words each and a close takes 4: 1016 + 4 + 4 = 1024.
    ASSERT_TRUE(FileModuleClient::CloseBatched(999, 1));
    const uint16_t base = FileModuleClient::GetBatchBase();
    ASSERT_TRUE(FileModuleClient::CloseBatched(998, 1));
    EXPECT_EQ(FileModuleClient::GetBatchBase(), base);
    EXPECT_EQ(FileModuleClient::GetBatchCount(), 1024);
    EXPECT_EQ(FileModuleClient::SendBatch(true), 0);
    // The call is in flight until the next delivery point: a send without waiting is refused, nothing changes.
    ASSERT_TRUE(QueueRead(200));
    EXPECT_NE(FileModuleClient::SendBatch(false), 0);
    // The refused send leaves the one queued read, 8 words, where it was. Once Settle has
    // delivered the first call, the same send succeeds.
    EXPECT_EQ(FileModuleClient::GetBatchCount(), 8);
    Settle();
    EXPECT_EQ(BatchedRecords(kQuilletTransferCall), 127u);
    EXPECT_EQ(BatchedRecords(kQuilletBatchClose), 2u);
    EXPECT_EQ(FileModuleClient::SendBatch(false), 0);
    Settle();
    EXPECT_EQ(FileModuleClient::ReadWord(mCounters[200]), 0);
}

TEST_F(FileModuleClientTest, NativePathsMayHave235Characters)
{
    std::string name = "\\" + std::string(230, 'A') + ";1";
    ASSERT_EQ(name.size(), 233u);
    for (size_t length : {235u, 236u})
    {
        SCOPED_TRACE(length);
        // Pads behind the backslash, so the path keeps its start and its version suffix: 2 letters
        // for 235, 3 for 236.
        std::string path = name.substr(0, 1) + std::string(length - name.size(), 'B') + name.substr(1);
        ASSERT_EQ(path.size(), length);
        mServer->ClearLog();
        int handle = 7;
        uint32_t size = 7;
        FileModuleClient::Open(path.c_str(), 1, 1, handle, size);
        EXPECT_EQ(handle, -1);
        int32_t& batchedHandle = mCounters[250];
        // A value other than -1, so that the check below proves the call or the module wrote the
        // answer.
        batchedHandle = 0;
        uint16_t before = FileModuleClient::GetBatchCount();
        bool queued = FileModuleClient::OpenBatched(path.c_str(), 1, 1, &batchedHandle,
                                                    reinterpret_cast<uint32_t*>(&mCounters[251]));
        FileModuleClient::SendBatch(true);
        Settle();
        // Only the name that fits reaches the module, as given.
        size_t expected = length == 235 ? 2 : 0;
        ASSERT_EQ(mServer->GetLog().size(), expected);
        EXPECT_EQ(queued, length == 235);
        // Both lengths end with -1, since the disc has no such file either. Only the log and the
        // queued flag tell a refused path from one that was not found.
        EXPECT_EQ(batchedHandle, -1);
        if (length == 235)
        {
            EXPECT_EQ(mServer->GetLog()[0].mPath, path);
            EXPECT_EQ(mServer->GetLog()[1].mPath, path);
        }
        else
        {
            EXPECT_EQ(FileModuleClient::GetBatchCount(), before);
        }
    }
}

TEST_F(FileModuleClientTest, ControlWordsReachTheModule)
{
    FileModuleClient::SendControl(1);
    EXPECT_EQ(mServer->GetControlWord(), 1u);
    FileModuleClient::SendControl(0);
    EXPECT_EQ(mServer->GetControlWord(), 0u);
}

namespace
{
// Writes the message to standard error, because that is the stream a death test compares with its
// pattern.
int ToStandardError(const char* text, const char* caption, int, int, int)
{
    std::fprintf(stderr, "(%s) %s\n", caption, text);
    return 0;
}

// The answer is set before the processor starts, and the message function after CreateSystem has
// made gSystem. Should the load return, exit code 0 makes the death test fail.
void LoadAWrongVersion()
{
    QuilletSetVersionAnswer(0x12345678);
    IopStart(HostPtr);
    CreateSystem();
    gSystem->mMessageFunction = ToStandardError;
    // A wrong version ends the program inside the load; what it would answer is never seen.
    (void)FileModuleClient::Load("cdrom0:\\QUILLET.IRX;1");
    std::fprintf(stderr, "went on\n");
    std::exit(0);
}
} // namespace

TEST(FileModuleClientDeathTest, AWrongVersionEndsTheProgram)
{
    // The I/O processor's threads do not survive a fork: the child starts afresh.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(LoadAWrongVersion(), testing::ExitedWithCode(1),
                "\\(FatalError\\) Error loading 'Quillet.irx': Wrong version!!! \\(expected:5052004, got 12345678\\)");
}

// Needs a process in which nothing has bound the module yet: CTest runs it alone; in a whole-program run it is
// skipped when an earlier test bound the module.
TEST(FileModuleClientUnboundDeathTest, RequestsFailWhileTheModuleIsNotBound)
{
    // The binding lasts for the whole process, so it cannot be undone here for the sake of this
    // test.
    if (FileModuleClient::IsBound())
    {
        GTEST_SKIP() << "bound by an earlier test of this process";
    }
    uint32_t border = HostGetBorderColour();
    int handle = 0;
    uint32_t length = 0;
    FileModuleClient::Open("\\X;1", 1, 1, handle, length);
    EXPECT_EQ(handle, -1);
    EXPECT_EQ(FileModuleClient::Close(3, 1), -1);
    int32_t batched = 0;
    EXPECT_FALSE(FileModuleClient::OpenBatched("\\X;1", 1, 1, &batched, &length));
    EXPECT_EQ(batched, -1);
    EXPECT_FALSE(FileModuleClient::CloseBatched(3, 1));
    // Sending answers 0 even now, the same value as for a successful send, so it does not show
    // whether the module is bound.
    EXPECT_EQ(FileModuleClient::SendBatch(false), 0);
    // Without the I/O processor nothing can be loaded: a red border and false.
    HostSetBorderColour(0);
    EXPECT_FALSE(FileModuleClient::Load("cdrom0:\\QUILLET.IRX;1"));
    EXPECT_EQ(HostGetBorderColour(), 255u);
    HostSetBorderColour(border);
}

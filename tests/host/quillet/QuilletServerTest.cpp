/*
 * Drives the file server without a kernel: requests go in as arrays of words or as export reads,
 * and a fake port stands for both memories, the completion channel and the clock. Blocking calls
 * answer in their reply, while transfers, batches and export reads are queued and carried out by
 * Work, which returns true as long as something is left. Tests therefore queue, call Work and then
 * look at the port. Two kinds of completion are kept apart: transfers report through
 * SendCompletion, and export reads write a word in I/O processor memory.
 */
#include "host/quillet/QuilletServer.h"
#include "tests/support/QuilletTestSupport.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace
{

// Main memory as the server sees it: one range of guest addresses.
class FakePort : public QuilletPort
{
public:
    static constexpr uint32_t kBase = 0x00100000;

    // Covers 0x00100000 up to 0x00140000. The 0xEE fill makes bytes the server never wrote easy to
    // tell from copied ones.
    FakePort() : mMemory(0x40000, 0xEE) {}

    bool CopyToMain(uint32_t address, const void* data, uint32_t size) override
    {
        // A range that does not fit is refused whole, with no partial copy.
        if (!Inside(address, size))
        {
            return false;
        }
        std::memcpy(&mMemory[address - kBase], data, size);
        return true;
    }
    bool CopyFromMain(uint32_t address, void* data, uint32_t size) override
    {
        if (!Inside(address, size))
        {
            return false;
        }
        std::memcpy(data, &mMemory[address - kBase], size);
        return true;
    }
    void SendCompletion(uint32_t addressA, uint32_t addressB, uint32_t valueA, uint32_t valueB) override
    {
        // Completions are only recorded, not written to the addresses they name, so a test reads
        // them from this list and not from memory.
        mCompletions.push_back({addressA, addressB, valueA, valueB});
    }
    // I/O processor memory: addresses from kIopBase, so that 0 stays outside.
    void* IopRange(uint32_t address, uint32_t size) override
    {
        // The sum is taken in 64 bits: near the top of the address space a 32-bit sum would wrap
        // round and pass as inside. The valid range is 0x1000 up to 0x9000.
        if (address < kIopBase || uint64_t(address) + size > uint64_t(kIopBase) + mIop.size())
        {
            return nullptr;
        }
        return &mIop[address - kIopBase];
    }
    // Time moves only when a test sets mNow, which makes delays exact.
    uint64_t NowMicroseconds() override { return mNow; }

    static constexpr uint32_t kIopBase = 0x1000;
    std::vector<uint8_t> mIop = std::vector<uint8_t>(0x8000, 0xEE);
    uint64_t mNow = 0;

    int32_t IopWord(uint32_t address) const
    {
        int32_t value;
        // Copies the bytes, because the byte vector holds no int32_t object to read through a
        // pointer.
        std::memcpy(&value, &mIop[address - kIopBase], 4);
        return value;
    }
    std::string IopBytes(uint32_t address, uint32_t size) const
    {
        return std::string(reinterpret_cast<const char*>(&mIop[address - kIopBase]), size);
    }

    std::string Bytes(uint32_t address, uint32_t size) const
    {
        return std::string(reinterpret_cast<const char*>(&mMemory[address - kBase]), size);
    }

    std::vector<uint8_t> mMemory;
    std::vector<std::vector<uint32_t>> mCompletions;

private:
    bool Inside(uint32_t address, uint32_t size) const
    {
        // Widened to 64 bits for the same reason as in IopRange.
        return address >= kBase && uint64_t(address) + size <= uint64_t(kBase) + mMemory.size();
    }
};

class QuilletServerTest : public DiscFolderTest
{
protected:
    void SetUp() override
    {
        DiscFolderTest::SetUp();
        ASSERT_TRUE(mDisc.MakeDirectory("Data"));
        ASSERT_TRUE(mDisc.WriteFile("Data/File.bin", Pattern(5000)));
    }

    std::vector<uint32_t> Call(uint32_t function, const std::vector<uint32_t>& words, uint32_t size = 0)
    {
        // The reply starts as all ones so that an answer of 0 must have been written by the
        // server. Size 0 means the whole vector; a smaller size plays a sender that cut its
        // message short.
        std::vector<uint32_t> reply(16, 0xffffffff);
        mServer.Call(function, words.data(), size ? size : uint32_t(words.size() * 4), reply.data(), 64);
        return reply;
    }

    static std::vector<uint32_t> OpenRecord(const char* path, uint32_t media, uint32_t mode)
    {
        std::vector<uint32_t> record(64, 0);
        record[1] = media;
        record[2] = mode;
        // The name begins at byte 20 of a 256-byte record, which leaves 235 characters and a
        // terminator. Words 0, 3 and 4 stay 0 for a direct open; a batch fills them in.
        std::memcpy(reinterpret_cast<char*>(record.data()) + 20, path, std::strlen(path) + 1);
        return record;
    }

    int32_t OpenDiscFile()
    {
        std::vector<uint32_t> reply = Call(kQuilletOpenCall, OpenRecord("\\DATA\\FILE.BIN;1", 1, 1));
        // The reply holds the handle first and the file's length second.
        EXPECT_EQ(reply[1], 5000u);
        return int32_t(reply[0]);
    }

    // Has to stand before mServer, which is built from it: members are constructed in the order of
    // their declaration and destroyed in reverse.
    FakePort mPort;
    QuilletServer mServer{mPort};
};

} // namespace

TEST_F(QuilletServerTest, BlockingRequestsAnswerAtOnce)
{
    EXPECT_EQ(Call(kQuilletVersionCall, {})[0], kQuilletVersion);
    int32_t handle = OpenDiscFile();
    EXPECT_GE(handle, 1);
    EXPECT_EQ(mServer.GetOpenFileCount(), 1);
    EXPECT_EQ(Call(kQuilletCloseCall, {0, 1, uint32_t(handle), 0})[0], 0u);
    // The handle is dead after the first close, so the second one fails and the count does not go
    // below 0.
    EXPECT_EQ(int32_t(Call(kQuilletCloseCall, {0, 1, uint32_t(handle), 0})[0]), kQuilletFailed);
    EXPECT_EQ(mServer.GetOpenFileCount(), 0);

    Call(kQuilletControlCall, {1});
    EXPECT_EQ(mServer.GetControlWord(), 1u);
    EXPECT_TRUE(mPort.mCompletions.empty());
}

TEST_F(QuilletServerTest, OpensThatCannotBeHadGiveNegativeHandles)
{
    ConsoleCapture console;
    // Three separate reasons: the file is missing, the mode asks to write to the disc, and the
    // path leaves it. Only the latter two leave a report that is checked below.
    EXPECT_LT(int32_t(Call(kQuilletOpenCall, OpenRecord("\\DATA\\NONE.BIN;1", 1, 1))[0]), 0);
    EXPECT_LT(int32_t(Call(kQuilletOpenCall, OpenRecord("\\DATA\\FILE.BIN;1", 1, 2))[0]), 0);
    EXPECT_LT(int32_t(Call(kQuilletOpenCall, OpenRecord("\\..\\DATA\\FILE.BIN;1", 1, 1))[0]), 0);
    // A record whose name has no end: the server never reads past the record.
    std::vector<uint32_t> unterminated(64, 0x41414141);
    // The medium and the mode are made valid again, so that the missing terminator is the only
    // thing wrong.
    unterminated[1] = 1;
    unterminated[2] = 1;
    EXPECT_LT(int32_t(Call(kQuilletOpenCall, unterminated)[0]), 0);
    std::string report = console.Take();
    EXPECT_NE(report.find("the disc cannot be written"), std::string::npos) << report;
    EXPECT_NE(report.find("it leaves the disc folder"), std::string::npos) << report;
    EXPECT_NE(report.find("has no end within 235 characters"), std::string::npos) << report;
    EXPECT_EQ(mServer.GetOpenFileCount(), 0);
}

TEST_F(QuilletServerTest, WhatIsNotARegularFileIsRefusedWithoutWaiting)
{
    // Opening a FIFO that nobody writes would wait for ever; a folder is no file either.
    HostTemporaryFolder writable;
    ASSERT_TRUE(mDisc.MakeFifo("FILES.DAT"));
    ASSERT_TRUE(writable.MakeFifo("pipe"));
    QuilletMapFolder("host0:", writable.GetPath().c_str());
    struct Case
    {
        const char* mPath;
        uint32_t mMedia;
        uint32_t mMode;
    };
    const Case cases[] = {
        {"\\FILES.DAT;1", 1, 1}, {"\\DATA;1", 1, 1}, {"host0:pipe", 0, 1}, {"host0:pipe", 0, 2}, {"host0:pipe", 0, 6},
    };
    // The same FIFO is tried with several modes, since an open for reading and one for writing can
    // each block on a FIFO without a partner.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.mPath) + " mode " + std::to_string(c.mMode));
        ConsoleCapture console;
        EXPECT_EQ(int32_t(Call(kQuilletOpenCall, OpenRecord(c.mPath, c.mMedia, c.mMode))[0]), kQuilletFailed);
        EXPECT_EQ(console.Take(),
                  "(Quillet) Refused open of \"" + std::string(c.mPath) + "\": it is not a regular file\n");
    }
    EXPECT_EQ(mServer.GetOpenFileCount(), 0);
    // The FIFO is left as it was.
    struct stat status;
    // lstat looks at the entry itself, so a link put in the FIFO's place would be noticed.
    ASSERT_EQ(lstat((writable.GetPath() + "/pipe").c_str(), &status), 0);
    EXPECT_TRUE(S_ISFIFO(status.st_mode));
}

TEST_F(QuilletServerTest, TransfersCompleteInOrderWithTheirCodes)
{
    int32_t handle = OpenDiscFile();
    const uint32_t buffer = FakePort::kBase + 0x100;
    const uint32_t counter = FakePort::kBase + 0x10;
    auto read = [&](uint32_t offset, uint32_t count, uint32_t target) {
        Call(kQuilletTransferCall, {kQuilletCommandRead, 1, uint32_t(handle), offset, count, target, counter, 0});
    };
    // A delay of 2 lets two Work calls pass with nothing done; the third carries out the read and
    // returns false because the queue is then empty.
    mServer.SetDelay(2);
    read(0, 1000, buffer);
    EXPECT_TRUE(mServer.Work());
    EXPECT_TRUE(mServer.Work());
    EXPECT_TRUE(mPort.mCompletions.empty());
    EXPECT_FALSE(mServer.Work());
    ASSERT_EQ(mPort.mCompletions.size(), 1u);
    // The fields are the two addresses and their two values. A transfer uses only the first pair,
    // where 0 means success.
    EXPECT_EQ(mPort.mCompletions[0], (std::vector<uint32_t>{counter, 0, 0, 0}));
    EXPECT_EQ(mPort.Bytes(buffer, 1000), Pattern(1000));

    // Without a delay a single Work call carries out everything queued, so the four requests below
    // need only one.
    mServer.SetDelay(0);
    mPort.mCompletions.clear();
    ConsoleCapture console;
    read(4990, 100, buffer); // the 10 bytes there are, then past the end
    read(0, 10, 0x00010000); // not main memory
    Call(kQuilletTransferCall, {kQuilletCommandWrite, 1, uint32_t(handle), 0, 10, buffer, counter, 0});
    // Handle 77 was never opened. The request is still queued and ends with a completion, not with
    // an error at the call.
    Call(kQuilletTransferCall, {kQuilletCommandRead, 1, 77, 0, 10, buffer, counter, 0});
    mServer.Work();
    // A read across the end still delivers the bytes that exist. This is checked before another
    // read is aimed at the same buffer.
    EXPECT_EQ(mPort.Bytes(buffer, 10), Pattern(5000).substr(4990));
    // The next transfer carried out fails as told.
    mServer.FailTransfers(kQuilletCantRead, 1);
    // The same file and range would succeed, so the code can only come from the injected failure.
    read(0, 10, buffer);
    mServer.Work();
    std::string report = console.Take();
    EXPECT_NE(report.find("not main memory"), std::string::npos) << report;
    std::vector<int32_t> codes;
    for (const std::vector<uint32_t>& completion : mPort.mCompletions)
    {
        // Index 2 is valueA, the result code. The list is compared in order, which also proves
        // that failed transfers keep their place in the queue.
        codes.push_back(int32_t(completion[2]));
    }
    EXPECT_EQ(codes, (std::vector<int32_t>{kQuilletPastEnd, kQuilletFailed, kQuilletCantWrite, kQuilletFailed,
                                           kQuilletCantRead}));
}

TEST_F(QuilletServerTest, BatchesCarryOpensReadsAndCloses)
{
    const uint32_t handleWord = FakePort::kBase + 0x20;
    const uint32_t lengthWord = FakePort::kBase + 0x24;
    const uint32_t counter = FakePort::kBase + 0x28;
    const uint32_t buffer = FakePort::kBase + 0x1000;
    std::vector<uint32_t> batch;
    std::vector<uint32_t> open = OpenRecord("\\DATA\\FILE.BIN;1", 1, 1);
    open[0] = kQuilletCommandOpen;
    // The handle and the length have no reply to go into, so a batched open names two words in
    // main memory for them.
    open[3] = handleWord;
    open[4] = lengthWord;
    // Each record starts with a word that tells its kind and thereby its length: here 1 + 64
    // words, then 8 for the read and 4 for the close.
    batch.push_back(kQuilletBatchOpen);
    batch.insert(batch.end(), open.begin(), open.end());
    // The open's handle is 1: the first free one.
    batch.insert(batch.end(), {kQuilletTransferCall, 0x08100000, 1, 1, 2048, 2000, buffer, counter});
    batch.insert(batch.end(), {kQuilletBatchClose, kQuilletCommandClose, 1, 1});
    // The zero ends the list. The 65 + 8 + 4 + 1 = 78 words are then padded to 80 with a value
    // that would be reported as unknown if it were read as a record.
    batch.push_back(0);
    batch.resize((batch.size() + 3) & ~size_t(3), 0xdeadbeef);
    // The answer is the number of records taken in, not the result of any of them.
    EXPECT_EQ(Call(kQuilletBatchCall, batch)[0], 3u);
    mServer.Work();
    // Three records give two completions: the close reports nothing, and its effect shows in the
    // open file count.
    ASSERT_EQ(mPort.mCompletions.size(), 2u);
    EXPECT_EQ(mPort.mCompletions[0], (std::vector<uint32_t>{handleWord, lengthWord, 1, 5000}));
    EXPECT_EQ(mPort.mCompletions[1], (std::vector<uint32_t>{counter, 0, 0, 0}));
    EXPECT_EQ(mPort.Bytes(buffer, 2000), Pattern(5000).substr(2048, 2000));
    EXPECT_EQ(mServer.GetOpenFileCount(), 0);
    const std::vector<QuilletLogEntry>& log = mServer.GetLog();
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[0].mPath, "\\DATA\\FILE.BIN;1");
    EXPECT_EQ(log[1].mCommand, 0x08100000u);
    EXPECT_EQ(log[1].mCount, 2000u);
    EXPECT_TRUE(log[2].mBatched);
}

TEST_F(QuilletServerTest, MalformedBatchesKeepWhatCameBefore)
{
    ConsoleCapture console;
    // A close, then an unknown record.
    EXPECT_EQ(Call(kQuilletBatchCall, {kQuilletBatchClose, kQuilletCommandClose, 1, 9, 0x777, 1, 2, 3})[0], 1u);
    // A read record cut off by the end of what was sent.
    EXPECT_EQ(Call(kQuilletBatchCall, {kQuilletTransferCall, 0, 1, 1, 0}, 16)[0], 0u);
    std::string report = console.Take();
    EXPECT_NE(report.find("Batch record 0x777 at word 4 is unknown"), std::string::npos) << report;
    EXPECT_NE(report.find("Batch record 0x320 at word 0 is cut off"), std::string::npos) << report;
    mServer.Work();
    // The accepted close names file 9, which is not open, and still no completion is sent.
    EXPECT_TRUE(mPort.mCompletions.empty());
}

namespace
{
// The upper half of the control word selects the destination memory; the lower half is left free
// for a deadline.
constexpr uint32_t kToIop = IOP_QUILLET_READ_TO_IOP << 16;
constexpr uint32_t kToMain = IOP_QUILLET_READ_TO_MAIN << 16;

IopQuilletRead ExportRead(uint32_t control, int32_t file, uint32_t offset, uint32_t count, uint32_t destination,
                          uint32_t completion)
{
    return {control, 1, uint32_t(file), offset, count, destination, completion};
}
} // namespace

TEST_F(QuilletServerTest, ExportReadsLandInIopOrMainMemoryAndClearTheirCompletionWordsInOrder)
{
    int32_t handle = OpenDiscFile();
    const uint32_t doneA = FakePort::kIopBase + 0x10;
    const uint32_t doneB = FakePort::kIopBase + 0x14;
    const uint32_t iopBuffer = FakePort::kIopBase + 0x100;
    const uint32_t mainBuffer = FakePort::kBase + 0x200;
    // The deadline in the control word's low half changes nothing here.
    ASSERT_TRUE(mServer.Read(ExportRead(kToIop | 40, handle, 100, 3000, iopBuffer, doneA)));
    ASSERT_TRUE(mServer.Read(ExportRead(kToMain, handle, 4000, 1000, mainBuffer, doneB)));
    // Read only queues: both are counted as in flight and the completion word keeps its fill until
    // Work runs.
    EXPECT_EQ(mServer.GetReadsInFlight(), 2);
    EXPECT_EQ(mPort.IopWord(doneA), int32_t(0xEEEEEEEE));
    EXPECT_FALSE(mServer.Work());
    EXPECT_EQ(mPort.IopWord(doneA), 0);
    EXPECT_EQ(mPort.IopWord(doneB), 0);
    EXPECT_EQ(mPort.IopBytes(iopBuffer, 3000), Pattern(5000).substr(100, 3000));
    // Not a byte beyond the count.
    EXPECT_EQ(mPort.IopBytes(iopBuffer + 3000, 1), "\xEE");
    EXPECT_EQ(mPort.Bytes(mainBuffer, 1000), Pattern(5000).substr(4000, 1000));
    // Nothing goes to the main program: the completions are the words alone.
    EXPECT_TRUE(mPort.mCompletions.empty());
    // The last entry belongs to the second read, so the log follows the order of arrival.
    const QuilletLogEntry& entry = mServer.GetLog().back();
    EXPECT_EQ(entry.mFunction, kQuilletExportRead);
    EXPECT_EQ(entry.mOffset, 4000u);
    EXPECT_EQ(entry.mCount, 1000u);
    EXPECT_EQ(entry.mHandle, handle);
}

TEST_F(QuilletServerTest, ExportReadsWithoutAWordToTellTheirEndAreRefused)
{
    int32_t handle = OpenDiscFile();
    ConsoleCapture console;
    struct Case
    {
        uint32_t mControl;
        uint32_t mCompletion;
        const char* mReport;
    };
    // The completion words are bad in three ways: not aligned to four bytes, address 0, and the
    // first address past the end (0x1000 + 0x8000 = 0x9000). Without a usable word the caller
    // could never learn the result, so Read has to say no at once.
    const Case cases[] = {
        {0x18810000, FakePort::kIopBase, "destination kind 0x1881 is unknown"},
        {kToIop, FakePort::kIopBase + 2, "no word of the I/O processor's memory"},
        {kToIop, 0, "no word of the I/O processor's memory"},
        {kToIop, FakePort::kIopBase + 0x8000, "no word of the I/O processor's memory"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mReport);
        EXPECT_FALSE(mServer.Read(ExportRead(c.mControl, handle, 0, 16, FakePort::kIopBase + 0x100, c.mCompletion)));
        EXPECT_NE(console.Take().find(c.mReport), std::string::npos);
    }
    EXPECT_EQ(mServer.GetReadsInFlight(), 0);
    // A refused read must leave nothing queued, or a later Work would carry it out.
    EXPECT_FALSE(mServer.HasWork());
}

TEST_F(QuilletServerTest, ExportReadsThatGoWrongEndWithANegativeCompletion)
{
    int32_t handle = OpenDiscFile();
    ConsoleCapture console;
    struct Case
    {
        const char* mName;
        IopQuilletRead mRead;
        int32_t mCompletion;
    };
    const uint32_t done = FakePort::kIopBase + 0x20;
    const uint32_t buffer = FakePort::kIopBase + 0x100;
    // The order matters. The injected failure counts for one read, so it hits the first row, and
    // the second row must succeed to show that it is used up. The fifth row starts inside the
    // memory but ends at 0x1000 + 0x7FF8 + 16 = 0x9008, eight bytes too far.
    const Case cases[] = {
        {"failure injected", ExportRead(kToIop, handle, 0, 16, buffer, done), kQuilletCantRead},
        {"after the injected one", ExportRead(kToIop, handle, 0, 16, buffer, done), 0},
        {"a file not open", ExportRead(kToIop, 33, 0, 16, buffer, done), kQuilletFailed},
        {"past the end", ExportRead(kToIop, handle, 4990, 16, buffer, done), kQuilletPastEnd},
        {"outside I/O processor memory", ExportRead(kToIop, handle, 0, 16, FakePort::kIopBase + 0x7FF8, done),
         kQuilletFailed},
        {"outside main memory", ExportRead(kToMain, handle, 0, 16, 0x10, done), kQuilletFailed},
    };
    mServer.FailReads(kQuilletCantRead, 1);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mName);
        // Unlike a bad completion word, a bad file or destination is accepted here and reported
        // later through the word.
        ASSERT_TRUE(mServer.Read(c.mRead));
        mServer.Work();
        EXPECT_EQ(mPort.IopWord(done), c.mCompletion);
    }
    // Several rows end with the same code, so the console text is what tells their reasons apart.
    std::string report = console.Take();
    EXPECT_NE(report.find("file 33 is not open"), std::string::npos) << report;
    EXPECT_NE(report.find("not I/O processor memory"), std::string::npos) << report;
    EXPECT_NE(report.find("not main memory"), std::string::npos) << report;
}

TEST_F(QuilletServerTest, HeldAndDelayedExportReadsStayInFlight)
{
    int32_t handle = OpenDiscFile();
    const uint32_t doneA = FakePort::kIopBase + 0x10;
    const uint32_t doneB = FakePort::kIopBase + 0x14;
    const uint32_t buffer = FakePort::kIopBase + 0x100;
    mServer.HoldReads(true);
    ASSERT_TRUE(mServer.Read(ExportRead(kToIop, handle, 0, 16, buffer, doneA)));
    for (int i = 0; i < 5; ++i)
    {
        // While reads are held, Work goes on returning true because the read is still pending.
        EXPECT_TRUE(mServer.Work());
    }
    EXPECT_EQ(mPort.IopWord(doneA), int32_t(0xEEEEEEEE));
    mServer.HoldReads(false);
    EXPECT_FALSE(mServer.Work());
    EXPECT_EQ(mPort.IopWord(doneA), 0);

    // A delay counts on the I/O processor's clock from each read's arrival; a later read waits behind an earlier one.
    mServer.SetReadDelay(500);
    mPort.mNow = 1000;
    ASSERT_TRUE(mServer.Read(ExportRead(kToIop, handle, 0, 16, buffer, doneA)));
    mPort.mNow = 1200;
    ASSERT_TRUE(mServer.Read(ExportRead(kToIop, handle, 16, 16, buffer + 16, doneB)));
    mPort.mNow = 1499;
    EXPECT_TRUE(mServer.Work());
    EXPECT_EQ(mServer.GetReadsInFlight(), 2);
    mPort.mNow = 1500;
    EXPECT_TRUE(mServer.Work());
    EXPECT_EQ(mPort.IopWord(doneA), 0);
    // doneA was already 0 from the held read, so the count falling from 2 to 1 is what shows that
    // exactly the first read finished.
    EXPECT_EQ(mServer.GetReadsInFlight(), 1);
    mPort.mNow = 1700;
    EXPECT_FALSE(mServer.Work());
    EXPECT_EQ(mPort.IopWord(doneB), 0);
    // The two reads of 16 bytes lie next to each other in the file and in memory, so together they
    // must give one unbroken run of 32.
    EXPECT_EQ(mPort.IopBytes(buffer, 32), Pattern(32));
}

#pragma once

#include "host/iop/IopKernelApi.h"

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

// The file module on the I/O processor: the remote-procedure server that the main program's file module client
// talks to. It opens files by native name (QuilletPaths.h), answers blocking requests at once, queues transfers and
// batched records and carries them out in order, and reports each outcome with a completion packet that stores two
// words in the main processor's memory.
//
// Addresses in the records are guest addresses of the main processor's memory; the server reaches that memory only
// through its port (the SIF on the I/O processor).

constexpr uint32_t kQuilletServerId = 0x66662012;
constexpr uint32_t kQuilletVersion = 0x05052004;

// Remote functions, and the function words of batch records.
constexpr uint32_t kQuilletVersionCall = 0x100;
constexpr uint32_t kQuilletOpenCall = 0x200;
constexpr uint32_t kQuilletCloseCall = 0x210;
constexpr uint32_t kQuilletBatchOpen = 0x300;
constexpr uint32_t kQuilletBatchClose = 0x310;
constexpr uint32_t kQuilletTransferCall = 0x320;
constexpr uint32_t kQuilletWriteThenReadCall = 0x330;
constexpr uint32_t kQuilletBatchCall = 0x400;
constexpr uint32_t kQuilletControlCall = 0x600;

// Commands of transfer records.
constexpr uint32_t kQuilletCommandRead = 0x08100000;
constexpr uint32_t kQuilletCommandWrite = 0x01100000;
constexpr uint32_t kQuilletCommandOpen = 0x02100000;
constexpr uint32_t kQuilletCommandClose = 0x04100000;

// Values a counter receives when its transfer failed.
constexpr int32_t kQuilletFailed = -1;
constexpr int32_t kQuilletCantRead = -2;
constexpr int32_t kQuilletCantWrite = -3;
constexpr int32_t kQuilletPastEnd = -4;
constexpr int32_t kQuilletIncompleteWrite = -5;

// Longest native name: the path field of an open record holds it and its terminator.
constexpr int kQuilletMaxPath = 235;
constexpr int kQuilletMaxOpenFiles = 64;

// What the server needs of the I/O processor around it.
class QuilletPort
{
public:
    virtual ~QuilletPort() = default;
    // Copies between the main processor's memory and the server; false when the range is not main memory.
    virtual bool CopyToMain(uint32_t address, const void* data, uint32_t size) = 0;
    virtual bool CopyFromMain(uint32_t address, void* data, uint32_t size) = 0;
    // The completion packet: the main processor stores value A at address A and value B at address B, skipping a
    // zero address.
    virtual void SendCompletion(uint32_t addressA, uint32_t addressB, uint32_t valueA, uint32_t valueB) = 0;

    // For the reads of the library's export 5, into the I/O processor's own memory: the host pointer of a range of it,
    // null when the range is not wholly its memory; and its clock in microseconds. Without an I/O processor behind the
    // port, nothing is its memory.
    virtual void* IopRange(uint32_t address, uint32_t size)
    {
        (void)address;
        (void)size;
        return nullptr;
    }
    virtual uint64_t NowMicroseconds() { return 0; }
};

// The library's export 5 as a log entry's function.
constexpr uint32_t kQuilletExportRead = IOP_QUILLET_EXPORT_READ;

// One request as it reached the server, for tests and traces.
struct QuilletLogEntry
{
    // The remote function, or for a batch record its function word (0x300, 0x310, 0x320).
    uint32_t mFunction = 0;
    bool mBatched = false;
    // The record's command, the read record's request flags, or the control word.
    uint32_t mCommand = 0;
    uint32_t mMedia = 0;
    int32_t mHandle = 0;
    uint32_t mOffset = 0;
    uint32_t mCount = 0;
    std::string mPath;
};

class QuilletServer
{
public:
    explicit QuilletServer(QuilletPort& port);
    ~QuilletServer();
    QuilletServer(const QuilletServer&) = delete;
    QuilletServer& operator=(const QuilletServer&) = delete;

    // One remote call: the bytes sent, and the reply buffer to fill (its unused part is cleared).
    void Call(uint32_t function, const void* send, uint32_t size, void* reply, uint32_t replySize);

    // Export 5 of the library (IopKernelApi.h): a read into I/O processor or main memory whose end is told by a word
    // in I/O processor memory. Refused (false, reported) when the destination kind is unknown or the completion word
    // is not an aligned word of I/O processor memory; a destination or file found wrong when the read runs ends it
    // with a negative completion. The file is the handle that the open call answered. These reads queue apart from
    // the remote calls' transfers and run in order of arrival.
    [[nodiscard]] bool Read(const IopQuilletRead& request);

    // Carries out the queued work whose time has come, in order; true when work remains.
    bool Work();
    bool HasWork() const { return !mQueue.empty() || !mReads.empty(); }

    // Test knobs. A transfer or batched record is carried out at the polls'th Work call after it arrived (0: the
    // first).
    void SetDelay(int polls) { mDelay = polls < 0 ? 0 : polls; }
    // The next count transfers fail with the code (-1 to -5) instead of moving data.
    void FailTransfers(int32_t code, int count);
    // Knobs of the export reads. The next count reads fail with the code. Held reads wait, in flight, until the hold
    // ends. A read runs no earlier than this many microseconds of the I/O processor's clock after it arrived.
    void FailReads(int32_t code, int count);
    void HoldReads(bool hold) { mHoldReads = hold; }
    void SetReadDelay(uint32_t microseconds) { mReadDelay = microseconds; }
    int GetReadsInFlight() const { return int(mReads.size()); }

    const std::vector<QuilletLogEntry>& GetLog() const { return mLog; }
    void ClearLog() { mLog.clear(); }
    uint32_t GetControlWord() const { return mControlWord; }
    int GetOpenFileCount() const;

private:
    struct FileEntry
    {
        int mDescriptor = -1;
        bool mWritable = false;
        std::string mPath;
    };

    struct Task
    {
        uint32_t mFunction = 0;
        uint32_t mCommand = 0;
        uint32_t mMedia = 0;
        uint32_t mMode = 0;
        int32_t mHandle = 0;
        uint32_t mOffset = 0;
        uint32_t mCount = 0;
        uint32_t mBuffer = 0;
        uint32_t mCounter = 0;
        uint32_t mHandleAddress = 0;
        uint32_t mLengthAddress = 0;
        std::string mPath;
        bool mPathValid = false;
        bool mBatched = false;
        int mAge = 0;
    };

    struct ExportRead
    {
        IopQuilletRead mRequest;
        uint64_t mDue = 0;
    };

    void Log(const Task& task, bool batched);
    // A read of export 5: 0, or the failure code its completion word gets.
    int32_t RunRead(const IopQuilletRead& request);
    // Opens a native name; the handle (negative on failure) and the length.
    int32_t OpenFile(const std::string& path, bool pathValid, uint32_t media, uint32_t mode, uint32_t& length);
    int32_t CloseFile(int32_t handle);
    FileEntry* FindFile(int32_t handle);
    void Enqueue(const Task& task);
    void RunTask(const Task& task);
    int32_t Transfer(const Task& task);
    // Reads a batch half: records up to a 0 word or the end of what was sent.
    uint32_t TakeBatch(const uint32_t* words, uint32_t count);

    QuilletPort& mPort;
    std::vector<FileEntry> mFiles;
    std::deque<Task> mQueue;
    std::vector<QuilletLogEntry> mLog;
    uint32_t mControlWord = 0;
    int mDelay = 0;
    int32_t mFailCode = 0;
    int mFailCount = 0;
    std::deque<ExportRead> mReads;
    int32_t mReadFailCode = 0;
    int mReadFailCount = 0;
    bool mHoldReads = false;
    uint32_t mReadDelay = 0;
};

#pragma once

#include <cstdint>

// The main processor's side of the game's file module on the I/O processor. It loads and binds the module with a
// version check, sends blocking requests (open, close, control), asynchronous requests (read, write, write then
// read) and double-buffered batches of requests, and installs the handler through which the module reports each
// asynchronous outcome by storing two words in main memory.
//
// Buffers, counters and the words a batched open fills must lie in guest memory (the engine's heap): the records
// carry their guest addresses. A counter holds the pending byte count while its transfer runs, 0 when it is done and
// a negative code when it failed. Main thread only; one remote call is in flight at a time.
class FileModuleClient
{
public:
    static constexpr uint32_t kServerId = 0x66662012;
    static constexpr uint32_t kModuleVersion = 0x05052004;
    // Longest native path; one more character gives handle -1.
    static constexpr int kMaxPathLength = 235;
    static constexpr int kBatchHalfWords = 1024;

    // Remote functions.
    static constexpr uint32_t kFunctionVersion = 0x100;
    static constexpr uint32_t kFunctionOpen = 0x200;
    static constexpr uint32_t kFunctionClose = 0x210;
    static constexpr uint32_t kFunctionBatchOpen = 0x300;
    static constexpr uint32_t kFunctionBatchClose = 0x310;
    static constexpr uint32_t kFunctionTransfer = 0x320;
    static constexpr uint32_t kFunctionWriteThenRead = 0x330;
    static constexpr uint32_t kFunctionBatch = 0x400;
    static constexpr uint32_t kFunctionControl = 0x600;

    // Record commands.
    static constexpr uint32_t kCommandRead = 0x08100000;
    static constexpr uint32_t kCommandWrite = 0x01100000;
    static constexpr uint32_t kCommandOpen = 0x02100000;
    static constexpr uint32_t kCommandClose = 0x04100000;

    // Loads the module file ("cdrom0:\\QUILLET.IRX;1"), binds its server and checks its version; a wrong version ends
    // the program. False (and a red border) when the file or the server cannot be had.
    [[nodiscard]] static bool Load(const char* path);

    // Blocking open: handle -1 when not bound or the path has more than kMaxPathLength characters; negative when the
    // module cannot open it.
    static void Open(const char* nativePath, int media, int mode, int& handle, uint32_t& length);
    // Blocking close: the module's result (negative on failure), -1 when not bound.
    static int Close(int handle, int media);

    // Asynchronous transfers; they do nothing while not bound.
    static void Read(int handle, int media, uint32_t offset, uint32_t count, void* buffer, int32_t* counter);
    static void Write(int handle, int media, uint32_t offset, uint32_t count, const void* buffer, int32_t* counter);
    // A write of the buffer followed by a read into the same buffer, in one request.
    static void WriteThenRead(int handle, int media, uint32_t writeOffset, uint32_t readOffset, uint32_t writeCount,
                              uint32_t readCount, void* buffer, int32_t* writeCounter, int32_t* readCounter);

    // Batched requests go out with the next SendBatch; a half that would overflow is sent first. False when not
    // bound (a batched open then sets its handle word to -1) or a path is too long (handle word -1).
    static bool OpenBatched(const char* nativePath, int media, int mode, int32_t* handleAddress,
                            uint32_t* lengthAddress);
    static bool CloseBatched(int handle, int media);
    // A count of 0 queues nothing.
    static bool ReadBatched(int handle, int media, uint32_t offset, uint32_t count, void* buffer, uint32_t flags,
                            int32_t* counter);
    // Sends the current half and switches to the other. Without wait, a previous call still running gives a
    // non-zero busy status and nothing changes. 0 when not bound.
    static int SendBatch(bool wait);

    // Blocking: the control word.
    static void SendControl(uint32_t word);

    static bool IsBound() { return mBound != 0; }
    // Forgets the binding, the batch and the module id, so that the next Load binds afresh: the client's starting
    // state, for tests, once the I/O processor has been stopped.
    static void Reset();
    static uint16_t GetBatchBase() { return mBatchBase; }
    static uint16_t GetBatchCount() { return mBatchCount; }
    static int32_t GetModuleId() { return mModuleId; }

    // A completion word as it stands in memory now (every wait loop reads it again).
    static int32_t ReadWord(const int32_t& word) { return __atomic_load_n(&word, __ATOMIC_ACQUIRE); }
    static uint32_t ReadWord(const uint32_t& word) { return __atomic_load_n(&word, __ATOMIC_ACQUIRE); }

private:
    // One read or write (command kCommandRead or kCommandWrite), sent without waiting for its end.
    static void Transfer(uint32_t command, int handle, int media, uint32_t offset, uint32_t count, const void* buffer,
                         int32_t* counter);
    static bool QueueRecord(uint32_t function, const uint32_t* payload, int words);
    static void WaitForPreviousCall();

    static uint8_t mBound;
    static uint16_t mBatchBase;
    static uint16_t mBatchCount;
    static int32_t mModuleId;
};

// A wait on completion words: each turn delivers pending events (the module's completions among them). A wait that
// outlasts kLimitMs is a hang: it is reported with what was awaited and the program ends with a failure.
class CompletionWait
{
public:
    static constexpr uint64_t kLimitMs = 60000;

    explicit CompletionWait(const char* what);
    void Poll();

private:
    const char* mWhat;
    uint64_t mStart;
    uint32_t mTurns = 0;
};

/*
 * Sends file requests to a module on the I/O processor by remote call and lets its answers come
 * back into guest memory. Load must succeed first: it allocates the shared buffers, binds the
 * channel and checks the module's version, and until then requests are turned away. Opens and
 * closes made directly wait for their reply, while transfers return at once and finish when a
 * completion packet stores a value into the caller's word. Batched requests gather in one half of
 * a double buffer until SendBatch passes that half on. There is one channel and one send buffer,
 * so a request waits for the previous call before it touches them.
 */
#include "base/files/FileModuleClient.h"

#include "base/containers/PathString.h"
#include "base/system/ConsoleSystem.h"
#include "base/system/Heap.h"
#include "base/system/IopModule.h"
#include "base/system/SystemServices.h"
#include "base/system/Timer.h"
#include "host/iop/IopHost.h"
#include "host/iop/IopRpc.h"
#include "host/quillet/HostIoFiles.h"
#include "host/quillet/QuilletModule.h"
#include "host/system/GuestMemory.h"
#include "host/system/HostReport.h"
#include "host/system/HostSystem.h"

#include <cstring>

uint8_t FileModuleClient::mBound = 0;
// In words from the start of mBatch: 0 or kBatchHalfWords, the half now being filled. mBatchCount
// is the number of words already queued in that half.
uint16_t FileModuleClient::mBatchBase = 0;
uint16_t FileModuleClient::mBatchCount = 0;
int32_t FileModuleClient::mModuleId = 0;

namespace
{
constexpr uint32_t kRed = 255;
constexpr uint32_t kOpenPayloadWords = 64;
// Five words come before the path, in the direct open as in the batched one. A 64-word payload has
// 256 bytes, which leaves 236 for the path and its closing zero.
constexpr uint32_t kPathOffset = 20;
// The length of the record FillTransfer writes. Two of them take 56 bytes and so fit the 64 bytes
// WriteThenRead sends.
constexpr uint32_t kTransferWords = 7;
// The module's completions come as this user command: a header, then address A, address B, value A, value B.
constexpr uint32_t kCompletionCommand = 0;
constexpr uint32_t kCommandHeaderSize = 16;
constexpr uint32_t kCompletionPacketSize = kCommandHeaderSize + 16;
// Bits of a main-memory address that select the processor's views of it; the physical address has them clear.
constexpr uint32_t kViewBits = 0x30000000;

// The client's buffers, in guest memory so that the remote calls can carry them.
struct alignas(64) ClientBuffers
{
    uint32_t mSend[64];
    alignas(64) uint32_t mReply[4];
    alignas(64) uint32_t mBatch[2 * FileModuleClient::kBatchHalfWords];
    alignas(64) uint32_t mBatchReply[16];
};

// Allocated by the first Load that needs it and kept through Reset, so a later Load uses the same
// block. The requests reach it only after checking mBound.
ClientBuffers* sBuffers = nullptr;

uint32_t PhysicalAddress(const void* pointer)
{
    // For example guest address 0x20100000 becomes 0x00100000. The module is given this form for
    // data buffers, while completion words keep their plain guest address.
    return GuestAddr(pointer) & ~kViewBits;
}

// The guest address of a completion word, or 0 after storing a failure into it: a word the module cannot reach
// would never be completed, and its wait would never end.
uint32_t WordAddress(int32_t* word)
{
    if (!word)
    {
        // Null means that no completion is wanted, and 0 is also the answer for an unreachable
        // word. Callers therefore test the pointer too before they treat 0 as a failure.
        return 0;
    }
    uint32_t address = GuestAddr(word);
    if (address == 0)
    {
        HostReport("(FileModuleClient) A completion word at %p is not in guest memory; the request fails",
                   static_cast<void*>(word));
        __atomic_store_n(word, -1, __ATOMIC_RELEASE);
    }
    return address;
}

// The module's completion packet: value A to address A and value B to address B, a zero address skipped.
void StoreCompletionWord(uint32_t address, uint32_t value)
{
    if (address == 0)
    {
        return;
    }
    if (address & 3)
    {
        HostReport("(FileModuleClient) Completion to the unaligned address 0x%08x ignored", address);
        return;
    }
    void* word = HostPtr(address, 4);
    if (!word)
    {
        return;
    }
    // The release order makes writes done before this store visible to a thread that reads the
    // word with acquire order and sees the new value.
    __atomic_store_n(static_cast<uint32_t*>(word), value, __ATOMIC_RELEASE);
}

void OnCompletion(const uint32_t* words)
{
    StoreCompletionWord(words[0], words[2]);
    StoreCompletionWord(words[1], words[3]);
}

size_t PathLength(const char* path)
{
    // Looks at no more than one character past the limit, so an overlong path comes back as
    // kMaxPathLength + 1, which callers refuse. A null path counts as empty.
    return path ? strnlen(path, size_t(FileModuleClient::kMaxPathLength) + 1) : size_t(0);
}

// The platform's side of the channel (see the end of this file).
bool ChannelFileExists(const char* path);
int32_t ChannelLoadModule(const char* path);
int ChannelBind(uint32_t serverId);
bool ChannelIsBound();
bool ChannelIsBusy();
void ChannelInstallCompletionHandler();
void ChannelCall(uint32_t function, const void* send, uint32_t size, void* reply, uint32_t replySize, bool wait);
int32_t ChannelRegisterModule(const String& name, const char* path);
void ChannelReset();
} // namespace

// The time limit runs from construction, so a wait object belongs directly before its loop and
// serves one wait.
CompletionWait::CompletionWait(const char* what) : mWhat(what), mStart(GetTimeMs()) {}

void CompletionWait::Poll()
{
    // The host is polled on every turn, before the time check, because the loops around this call
    // wait for something that the host's side has to bring about.
    HostPoll();
    // The clock is read on every 1024th turn only, which keeps the loop cheap; the limit can thus
    // be overrun by up to 1023 turns.
    if ((++mTurns & 1023) != 0 || GetTimeMs() - mStart <= kLimitMs)
    {
        return;
    }
    // Without a system object the failure goes to the host report instead, and the process ends
    // with code 1. The same happens should FatalErrorF return.
    if (gSystem)
    {
        gSystem->FatalErrorF("The file module did not answer within %u ms while waiting for %s", unsigned(kLimitMs),
                             mWhat);
    }
    HostReport("(FileModuleClient) The file module did not answer within %u ms while waiting for %s",
               unsigned(kLimitMs), mWhat);
    HostExitProcess(1);
}

// Calls sent without waiting leave the channel busy after their method has returned. Filling mSend
// before they end could change a request still being carried, so this comes before the first write
// to it.
void FileModuleClient::WaitForPreviousCall()
{
    CompletionWait wait("the previous call to the file module");
    while (ChannelIsBusy())
    {
        wait.Poll();
    }
}

// Records queued but not yet sent are dropped with the count, and their completion words are not
// written. Load has to run again before the next request.
void FileModuleClient::Reset()
{
    mBound = 0;
    mBatchBase = 0;
    mBatchCount = 0;
    mModuleId = 0;
    ChannelReset();
}

bool FileModuleClient::Load(const char* path)
{
    if (!path)
    {
        SetBorderColour(kRed);
        return false;
    }
    // Once bound, a further Load skips the whole setup and goes on to register the given path.
    // Until the bind has succeeded mBound stays 0, so a Load that failed earlier can be tried
    // again from the start.
    if (!mBound)
    {
        if (!sBuffers)
        {
            sBuffers = static_cast<ClientBuffers*>(Heap::AllocateAligned(sizeof(ClientBuffers), 64));
            if (!sBuffers)
            {
                SetBorderColour(kRed);
                return false;
            }
            std::memset(sBuffers, 0, sizeof(ClientBuffers));
        }
        std::memset(sBuffers->mBatchReply, 0, sizeof(sBuffers->mBatchReply));
        if (!ChannelFileExists(path))
        {
            SetBorderColour(kRed);
            return false;
        }
        // A module that does not load would leave the bind below waiting for ever.
        mModuleId = ChannelLoadModule(path);
        if (mModuleId < 0 || ChannelBind(kServerId) < 0)
        {
            SetBorderColour(kRed);
            return false;
        }
        // The server may not be registered yet: each try gives the I/O processor a delivery point first.
        CompletionWait wait("the file module's server");
        // An answer of 0 or more from ChannelBind does not yet mean that the server was found, so
        // the loop asks ChannelIsBound and binds again until it is. The wait object ends the
        // program if that takes too long.
        while (!ChannelIsBound())
        {
            wait.Poll();
            if (ChannelBind(kServerId) < 0)
            {
                SetBorderColour(kRed);
                return false;
            }
        }
        mBound = 1;
        // Installed before Load returns, so that the handler is in place when the first transfer
        // or batched open completes.
        ChannelInstallCompletionHandler();
        std::memset(sBuffers->mReply, 0, sizeof(sBuffers->mReply));
        ChannelCall(kFunctionVersion, nullptr, 0, sBuffers->mReply, sizeof(sBuffers->mReply), true);
        uint32_t version = sBuffers->mReply[0];
        if (version != kModuleVersion)
        {
            SetBorderColour(kRed);
            // Ends the program.
            IopModule::CheckVersion("Quillet.irx", kModuleVersion, version);
        }
    }
    // Under its base name: the file name without ";1" and without its extension.
    String fileName = PathString::GetFileName(path);
    fileName.ReplaceAll(String(";1"), String());
    ChannelRegisterModule(PathString::GetWithoutExtension(fileName), path);
    return true;
}

void FileModuleClient::Open(const char* nativePath, int media, int mode, int& handle, uint32_t& length)
{
    // Set before the checks, so a request turned away here leaves the caller with handle -1 and
    // length 0.
    handle = -1;
    length = 0;
    size_t pathLength = PathLength(nativePath);
    if (!mBound || pathLength > size_t(kMaxPathLength))
    {
        return;
    }
    WaitForPreviousCall();
    uint32_t* send = sBuffers->mSend;
    // Clearing the whole buffer also supplies the zero after the path, since the copy below brings
    // only the path's own characters.
    std::memset(send, 0, sizeof(sBuffers->mSend));
    send[1] = uint32_t(media);
    send[2] = uint32_t(mode);
    std::memcpy(reinterpret_cast<uint8_t*>(send) + kPathOffset, nativePath, pathLength);
    std::memset(sBuffers->mReply, 0, sizeof(sBuffers->mReply));
    ChannelCall(kFunctionOpen, send, sizeof(sBuffers->mSend), sBuffers->mReply, sizeof(sBuffers->mReply), true);
    handle = int(sBuffers->mReply[0]);
    length = sBuffers->mReply[1];
}

// Waits for the module and returns the first word of its reply; -1 without a call when the channel
// is not bound.
int FileModuleClient::Close(int handle, int media)
{
    if (!mBound)
    {
        return -1;
    }
    WaitForPreviousCall();
    uint32_t* send = sBuffers->mSend;
    send[0] = 0;
    send[1] = uint32_t(media);
    send[2] = uint32_t(handle);
    send[3] = 0;
    std::memset(sBuffers->mReply, 0, sizeof(sBuffers->mReply));
    ChannelCall(kFunctionClose, send, 16, sBuffers->mReply, sizeof(sBuffers->mReply), true);
    return int(sBuffers->mReply[0]);
}

namespace
{
// Builds the record shared by direct and batched transfers. The counter is passed as a guest
// address already checked by the caller, 0 for none, while the buffer is turned into its physical
// address here.
void FillTransfer(uint32_t* record, uint32_t command, int handle, int media, uint32_t offset, uint32_t count,
                  const void* buffer, uint32_t counter)
{
    record[0] = command;
    record[1] = uint32_t(media);
    record[2] = uint32_t(handle);
    record[3] = offset;
    record[4] = count;
    record[5] = PhysicalAddress(buffer);
    record[6] = counter;
}
} // namespace

// Returns once the request is handed over, not when the data has moved. The buffer and the counter
// must stay valid until the completion arrives.
void FileModuleClient::Transfer(uint32_t command, int handle, int media, uint32_t offset, uint32_t count,
                                const void* buffer, int32_t* counter)
{
    if (!mBound)
    {
        return;
    }
    uint32_t counterAddress = WordAddress(counter);
    if (counter && counterAddress == 0)
    {
        return;
    }
    WaitForPreviousCall();
    uint32_t* send = sBuffers->mSend;
    // Eight words are sent: the seven of the record and a zero after them.
    std::memset(send, 0, 32);
    FillTransfer(send, command, handle, media, offset, count, buffer, counterAddress);
    ChannelCall(kFunctionTransfer, send, 32, nullptr, 0, false);
}

void FileModuleClient::Read(int handle, int media, uint32_t offset, uint32_t count, void* buffer, int32_t* counter)
{
    Transfer(kCommandRead, handle, media, offset, count, buffer, counter);
}

void FileModuleClient::Write(int handle, int media, uint32_t offset, uint32_t count, const void* buffer,
                             int32_t* counter)
{
    Transfer(kCommandWrite, handle, media, offset, count, buffer, counter);
}

void FileModuleClient::WriteThenRead(int handle, int media, uint32_t writeOffset, uint32_t readOffset,
                                     uint32_t writeCount, uint32_t readCount, void* buffer, int32_t* writeCounter,
                                     int32_t* readCounter)
{
    if (!mBound)
    {
        return;
    }
    uint32_t writeAddress = WordAddress(writeCounter);
    uint32_t readAddress = WordAddress(readCounter);
    // Both words are checked before anything is sent, so one unreachable counter stops the write
    // and the read together.
    if ((writeCounter && writeAddress == 0) || (readCounter && readAddress == 0))
    {
        return;
    }
    WaitForPreviousCall();
    uint32_t* send = sBuffers->mSend;
    std::memset(send, 0, 64);
    FillTransfer(send, kCommandWrite, handle, media, writeOffset, writeCount, buffer, writeAddress);
    // Both records name the same buffer: the write takes its data from it and the read then fills
    // it, so the write record has to come first.
    FillTransfer(send + kTransferWords, kCommandRead, handle, media, readOffset, readCount, buffer, readAddress);
    ChannelCall(kFunctionWriteThenRead, send, 64, nullptr, 0, false);
}

// Appends the function number and then the payload to the half being filled. The payload is
// copied, so callers can build it on the stack.
bool FileModuleClient::QueueRecord(uint32_t function, const uint32_t* payload, int words)
{
    uint32_t total = uint32_t(words) + 1;
    // True when the record would go past the end of the half; one that fills it exactly still
    // fits. An open takes 65 words, so with 64 words left the current batch is sent first.
    if (uint32_t(mBatchCount) * 4 + total * 4 >= uint32_t(kBatchHalfWords) * 4 + 1)
    {
        SendBatch(true);
    }
    // Worked out after the possible send, because SendBatch moves the base to the other half and
    // sets the count back to 0.
    uint32_t* at = sBuffers->mBatch + mBatchBase + mBatchCount;
    at[0] = function;
    std::memcpy(at + 1, payload, size_t(words) * 4);
    mBatchCount = uint16_t(mBatchCount + total);
    return true;
}

// True means that the open is queued, not that the file is open: the handle and the length arrive
// later in the given words. The handle word is required, the length word may be null.
bool FileModuleClient::OpenBatched(const char* nativePath, int media, int mode, int32_t* handleAddress,
                                   uint32_t* lengthAddress)
{
    if (!mBound)
    {
        if (handleAddress)
        {
            __atomic_store_n(handleAddress, -1, __ATOMIC_RELEASE);
        }
        return false;
    }
    uint32_t handleWord = WordAddress(handleAddress);
    // A length word outside guest memory becomes 0 and is treated as not wanted; it does not fail
    // the open as an unreachable handle word does.
    uint32_t lengthWord = lengthAddress ? GuestAddr(lengthAddress) : 0;
    if (!handleAddress || handleWord == 0)
    {
        return false;
    }
    uint32_t payload[kOpenPayloadWords] = {};
    payload[0] = kCommandOpen;
    payload[1] = uint32_t(media);
    payload[2] = uint32_t(mode);
    payload[3] = handleWord;
    payload[4] = lengthWord;
    size_t pathLength = PathLength(nativePath);
    bool fits = pathLength <= size_t(kMaxPathLength);
    if (fits && nativePath)
    {
        std::memcpy(reinterpret_cast<uint8_t*>(payload) + kPathOffset, nativePath, pathLength);
    }
    QueueRecord(kFunctionBatchOpen, payload, int(kOpenPayloadWords));
    if (!fits)
    {
        __atomic_store_n(handleAddress, -1, __ATOMIC_RELEASE);
        // Takes the record just queued back out. It is the last one in the half, so lowering the
        // count by its 65 words removes exactly that: a count of 10 goes to 75 and back to 10. If
        // queueing it had to send a full batch first, that batch stays sent.
        mBatchCount = uint16_t(mBatchCount - (kOpenPayloadWords + 1));
        return false;
    }
    return true;
}

// The record carries no completion word, so the caller learns that the close was queued but not
// how it ended.
bool FileModuleClient::CloseBatched(int handle, int media)
{
    if (!mBound)
    {
        return false;
    }
    uint32_t payload[3] = {kCommandClose, uint32_t(media), uint32_t(handle)};
    return QueueRecord(kFunctionBatchClose, payload, 3);
}

bool FileModuleClient::ReadBatched(int handle, int media, uint32_t offset, uint32_t count, void* buffer, uint32_t flags,
                                   int32_t* counter)
{
    if (!mBound)
    {
        return false;
    }
    // An empty read counts as done: nothing is queued and the counter is not written, so a caller
    // must not wait for it to change.
    if (count == 0)
    {
        return true;
    }
    uint32_t counterAddress = WordAddress(counter);
    if (counter && counterAddress == 0)
    {
        return false;
    }
    uint32_t payload[kTransferWords];
    // The caller's flags go into the word where a direct transfer has its command.
    FillTransfer(payload, flags, handle, media, offset, count, buffer, counterAddress);
    if (payload[5] == 0)
    {
        HostReport("(FileModuleClient) A read target at %p is not in guest memory; the read is refused", buffer);
        return false;
    }
    return QueueRecord(kFunctionTransfer, payload, int(kTransferWords));
}

// Answers 1 when the channel is busy and wait is false; the batch is then kept and can grow
// further. With wait true it waits for the previous call, not for the batch it sends.
int FileModuleClient::SendBatch(bool wait)
{
    if (!mBound)
    {
        return 0;
    }
    if (wait)
    {
        WaitForPreviousCall();
    }
    else if (ChannelIsBusy())
    {
        return 1;
    }
    uint32_t* half = sBuffers->mBatch + mBatchBase;
    // A zero where the next function number would stand ends the records. A half filled to its
    // last word has no room for it and goes out without one.
    if (mBatchCount < kBatchHalfWords)
    {
        half[mBatchCount] = 0;
        ++mBatchCount;
    }
    // Rounded up to whole groups of four words: one open and the closing zero make 66 words, sent
    // as 68, or 272 bytes.
    uint32_t bytes = ((uint32_t(mBatchCount) + 3) & ~3u) * 4;
    ChannelCall(kFunctionBatch, half, bytes, sBuffers->mBatchReply, sizeof(sBuffers->mBatchReply), false);
    mBatchCount = 0;
    // New records go into the other half while this one is being carried. This half is filled
    // again only after the next batch has gone out, which needs the channel to be free, so the
    // call using it has ended by then.
    mBatchBase = uint16_t(mBatchBase == 0 ? kBatchHalfWords : 0);
    return 0;
}

// Sends a single word and waits for the call to end; no reply is read.
void FileModuleClient::SendControl(uint32_t word)
{
    if (!mBound)
    {
        return;
    }
    WaitForPreviousCall();
    sBuffers->mSend[0] = word;
    ChannelCall(kFunctionControl, sBuffers->mSend, 4, nullptr, 0, true);
}

// ---------------------------------------------------------------------------------------------------------------
// The platform's side of the channel: the host's I/O processor, on which the file module is a built-in.
namespace
{
// The single client behind all calls, hence one call at a time and the busy checks before the
// shared buffers are written.
IopRpcClient sClient;

void CompletionCommand(const void* packet, uint32_t packetSize, void*)
{
    // Packets below 32 bytes are refused, as the four words after the 16-byte header would be read
    // past their end.
    if (packetSize < kCompletionPacketSize)
    {
        HostReport("(FileModuleClient) A completion packet of %u bytes ignored", packetSize);
        return;
    }
    uint32_t words[4];
    std::memcpy(words, static_cast<const uint8_t*>(packet) + kCommandHeaderSize, sizeof(words));
    OnCompletion(words);
}

bool ChannelFileExists(const char* path)
{
    HostIoStat status;
    // The built-in module needs no file on the host, so its path counts as existing even when the
    // host finds nothing there.
    return HostIoGetStat(path, status) == 0 || QuilletIsModuleFile(path);
}

int32_t ChannelLoadModule(const char* path)
{
    if (!QuilletIsModuleFile(path))
    {
        HostReport("(FileModuleClient) The module file %s cannot be loaded on this host", path);
        return -1;
    }
    // Loading means registering the built-in module, which must come before the search by name
    // that yields its id.
    QuilletRegisterModule();
    return IopSearchModuleByName(kQuilletModuleName);
}

int ChannelBind(uint32_t serverId)
{
    return IopRpcBind(sClient, serverId);
}

bool ChannelIsBound()
{
    return sClient.mBound;
}

bool ChannelIsBusy()
{
    return IopRpcIsBusy(sClient);
}

void ChannelInstallCompletionHandler()
{
    IopSetCommandHandler(kCompletionCommand, CompletionCommand, nullptr);
}

// With wait false the call returns while the request is still under way, and ChannelIsBusy tells
// when it has ended.
void ChannelCall(uint32_t function, const void* send, uint32_t size, void* reply, uint32_t replySize, bool wait)
{
    // A refused call is reported where it is refused; the request that waited for its reply or completion gives up
    // at its time limit, with a report of its own.
    (void)IopRpcCall(sClient, function, wait ? 0 : kIopRpcNoWait, send, size, reply, replySize);
}

int32_t ChannelRegisterModule(const String& name, const char* path)
{
    return IopModule::Load(name.GetText(), path, 0, nullptr);
}

void ChannelReset()
{
    // A fresh client forgets the old binding, so the next Load has to bind again.
    sClient = IopRpcClient();
}
} // namespace

/*
 * Serves the file requests of an emulated machine with host files: requests arrive as arrays of
 * 32-bit words, and their results go back as reply words, completion packets or a status word in
 * I/O processor memory. Call answers opens and closes on the spot, but turns transfers and batched
 * records into tasks on mQueue, which Work later ages and runs through RunTask. Read puts its
 * requests on a separate queue, mReads, which Work drains after the tasks once their due time has
 * come. Both paths share the table mFiles, whose slots are found by handle. Nothing here takes a
 * lock, so calls on one server must not overlap.
 */
#include "host/quillet/QuilletServer.h"

#include "host/quillet/QuilletPaths.h"
#include "host/system/HostFolderNames.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// Data moves through the server in pieces of this size, however large a transfer is.
constexpr uint32_t kChunkSize = 65536;

// Record sizes in words.
constexpr uint32_t kTransferWords = 7;
// Payload sizes leave out the function word in front of each batch record, so an open record takes
// 1 + 64 = 65 words of the batch.
constexpr uint32_t kOpenPayloadWords = 64;
constexpr uint32_t kClosePayloadWords = 3;
constexpr uint32_t kReadPayloadWords = 7;
// The path of an open record starts at this byte of the record (blocking) or of the payload (batched).
constexpr uint32_t kPathOffset = 20;
// In bytes, and equal to the 64 payload words of a batched open. With the path at byte 20 this
// leaves 236 bytes, which is kQuilletMaxPath (235) plus the terminator.
constexpr uint32_t kOpenRecordSize = 256;

// Mode bits of an open request. Either one makes the file writable; the create bit also empties a
// file that exists.
constexpr uint32_t kModeWrite = 2;
constexpr uint32_t kModeCreate = 4;

// Copies instead of casting, so the bytes need no alignment. The value is taken in the host's byte
// order, and the caller must have checked that the word lies within the data.
uint32_t Word(const void* bytes, uint32_t index)
{
    uint32_t value;
    std::memcpy(&value, static_cast<const uint8_t*>(bytes) + index * 4, 4);
    return value;
}

// Drops a word that does not fit whole: with a 4-byte reply, word 0 is stored and word 1 is
// skipped. Only the size is tested, so a null reply has to come with size 0.
void PutWord(void* bytes, uint32_t replySize, uint32_t index, uint32_t value)
{
    if ((index + 1) * 4 <= replySize)
    {
        std::memcpy(static_cast<uint8_t*>(bytes) + index * 4, &value, 4);
    }
}

// The terminated text in [bytes, bytes + size); false when it has no terminator there or is too long.
bool TakePath(const uint8_t* bytes, uint32_t size, std::string& path)
{
    const void* end = std::memchr(bytes, 0, size);
    if (!end)
    {
        // Without a terminator the text is kept only for the report and the log, cut to 64
        // characters at most.
        path.assign(reinterpret_cast<const char*>(bytes), std::min<uint32_t>(size, 64));
        return false;
    }
    path.assign(reinterpret_cast<const char*>(bytes), static_cast<const uint8_t*>(end) - bytes);
    return path.size() <= size_t(kQuilletMaxPath);
}
} // namespace

QuilletServer::QuilletServer(QuilletPort& port) : mPort(port)
{
    // The table gets its full size once and is not resized afterwards, so pointers from FindFile
    // stay valid. A slot is free while its descriptor is negative.
    mFiles.resize(kQuilletMaxOpenFiles);
}

QuilletServer::~QuilletServer()
{
    for (FileEntry& file : mFiles)
    {
        if (file.mDescriptor >= 0)
        {
            close(file.mDescriptor);
        }
    }
}

// Replaces whatever was left of an earlier count, so a count of 0 ends the failures. Only Transfer
// uses the count up; batched opens and closes run normally.
void QuilletServer::FailTransfers(int32_t code, int count)
{
    mFailCode = code;
    mFailCount = count;
}

void QuilletServer::FailReads(int32_t code, int count)
{
    mReadFailCode = code;
    mReadFailCount = count;
}

int QuilletServer::GetOpenFileCount() const
{
    return int(std::count_if(mFiles.begin(), mFiles.end(), [](const FileEntry& f) { return f.mDescriptor >= 0; }));
}

// Appends a copy of the task as it stands at the moment of the call. Opens are therefore logged
// after OpenFile has run, so that the entry holds the resulting handle, while transfers are logged
// on arrival, before their outcome is known.
void QuilletServer::Log(const Task& task, bool batched)
{
    QuilletLogEntry entry;
    entry.mFunction = task.mFunction;
    entry.mBatched = batched;
    entry.mCommand = task.mCommand;
    entry.mMedia = task.mMedia;
    entry.mHandle = task.mHandle;
    entry.mOffset = task.mOffset;
    entry.mCount = task.mCount;
    entry.mPath = task.mPath;
    mLog.push_back(entry);
}

// Handles are slot numbers plus one: 1 is slot 0, 64 is slot 63, and 0 is never valid. A closed
// handle yields null until OpenFile gives its slot out again, after which the same number means
// the new file.
QuilletServer::FileEntry* QuilletServer::FindFile(int32_t handle)
{
    if (handle < 1 || handle > int32_t(mFiles.size()) || mFiles[size_t(handle - 1)].mDescriptor < 0)
    {
        return nullptr;
    }
    return &mFiles[size_t(handle - 1)];
}

int32_t QuilletServer::OpenFile(const std::string& path, bool pathValid, uint32_t media, uint32_t mode,
                                uint32_t& length)
{
    // Set before the first check, so each failing path reports a length of 0.
    length = 0;
    if (!pathValid)
    {
        QuilletReport("Refused open: the name \"%s...\" has no end within %d characters",
                      QuilletPrintable(path.c_str()).c_str(), kQuilletMaxPath);
        return kQuilletFailed;
    }
    // Creating implies writing: mode 4 opens for reading and writing and empties the file, mode 2
    // does so without emptying it, and a mode with neither bit opens read-only.
    bool writing = (mode & (kModeWrite | kModeCreate)) != 0;
    bool creating = (mode & kModeCreate) != 0;
    QuilletHostPath host;
    QuilletPathResult resolved = QuilletResolvePath(path.c_str(), int(media), creating, host);
    if (resolved != QuilletPathResult::Ok)
    {
        return kQuilletFailed;
    }
    if (writing && !host.mWritable)
    {
        QuilletReport("Refused open of \"%s\" for writing: the disc cannot be written",
                      QuilletPrintable(path.c_str()).c_str());
        return kQuilletFailed;
    }
    // A slot is found before the host file is touched, since opening with the create bit would
    // otherwise make or empty a file that no handle could then be given for.
    auto slot = std::find_if(mFiles.begin(), mFiles.end(), [](const FileEntry& f) { return f.mDescriptor < 0; });
    if (slot == mFiles.end())
    {
        QuilletReport("Refused open of \"%s\": %d files are open already", QuilletPrintable(path.c_str()).c_str(),
                      kQuilletMaxOpenFiles);
        return kQuilletFailed;
    }
    // The name is resolved down to its last element: a link planted there since is not followed.
    int flags = O_CLOEXEC | O_NOFOLLOW | (writing ? O_RDWR : O_RDONLY);
    if (creating)
    {
        flags |= O_CREAT | O_TRUNC;
    }
    bool notRegular = false;
    int descriptor = HostOpenRegularFile(host.mPath, flags, 0666, notRegular);
    if (descriptor < 0)
    {
        if (notRegular)
        {
            QuilletReport("Refused open of \"%s\": it is not a regular file", QuilletPrintable(path.c_str()).c_str());
        }
        return kQuilletFailed;
    }
    struct stat status;
    // The length travels in one 32-bit word, so a file of 4 GiB or more is refused. The unsigned
    // cast makes a negative size fail the same test.
    if (fstat(descriptor, &status) != 0 || uint64_t(status.st_size) > 0xffffffffu)
    {
        close(descriptor);
        return kQuilletFailed;
    }
    // The slot is filled only after the last check, so a failed open leaves it free.
    slot->mDescriptor = descriptor;
    slot->mWritable = writing;
    slot->mPath = host.mPath;
    length = uint32_t(status.st_size);
    return int32_t(slot - mFiles.begin()) + 1;
}

int32_t QuilletServer::CloseFile(int32_t handle)
{
    FileEntry* file = FindFile(handle);
    if (!file)
    {
        return kQuilletFailed;
    }
    // The slot is given up even when close reports an error, because the descriptor must not be
    // used or closed a second time.
    int result = close(file->mDescriptor);
    *file = FileEntry();
    return result == 0 ? 0 : kQuilletFailed;
}

void QuilletServer::Enqueue(const Task& task)
{
    mQueue.push_back(task);
}

void QuilletServer::Call(uint32_t function, const void* send, uint32_t size, void* reply, uint32_t replySize)
{
    // Clearing comes first because several paths return without writing a word: a refused
    // transfer, a control call or an unknown function leaves a reply of zeros.
    if (reply && replySize)
    {
        std::memset(reply, 0, replySize);
    }
    const uint8_t* bytes = static_cast<const uint8_t*>(send);
    // With nothing sent the size counts as 0, so the size checks below keep the null pointer from
    // being read.
    if (!bytes)
    {
        size = 0;
    }
    Task task;
    task.mFunction = function;
    switch (function)
    {
        case kQuilletVersionCall:
            Log(task, false);
            PutWord(reply, replySize, 0, kQuilletVersion);
            return;
        case kQuilletOpenCall:
        {
            uint32_t length = 0;
            // A request without at least one byte of path skips the parsing. mPathValid then stays
            // false, and OpenFile answers with a failure.
            if (size > kPathOffset)
            {
                task.mMedia = Word(bytes, 1);
                task.mMode = Word(bytes, 2);
                task.mPathValid =
                    TakePath(bytes + kPathOffset, std::min(size, kOpenRecordSize) - kPathOffset, task.mPath);
            }
            // The log has no field for the mode, so it is recorded as the command.
            task.mCommand = task.mMode;
            task.mHandle = OpenFile(task.mPath, task.mPathValid, task.mMedia, task.mMode, length);
            Log(task, false);
            PutWord(reply, replySize, 0, uint32_t(task.mHandle));
            PutWord(reply, replySize, 1, length);
            return;
        }
        case kQuilletCloseCall:
        {
            int32_t result = kQuilletFailed;
            if (size >= 12)
            {
                task.mMedia = Word(bytes, 1);
                task.mHandle = int32_t(Word(bytes, 2));
                // Whatever is queued runs first, so nothing queued meets a closed handle.
                while (!mQueue.empty())
                {
                    // Tasks run here whatever their age, so a delay set with SetDelay does not
                    // hold them back past a close. The task is copied because pop_front destroys
                    // the element.
                    Task front = mQueue.front();
                    mQueue.pop_front();
                    RunTask(front);
                }
                result = CloseFile(task.mHandle);
            }
            Log(task, false);
            PutWord(reply, replySize, 0, uint32_t(result));
            return;
        }
        case kQuilletTransferCall:
        case kQuilletWriteThenReadCall:
        {
            uint32_t records = function == kQuilletTransferCall ? 1 : 2;
            // The size is checked for all records before the first is queued, so a write-then-read
            // request of 56 bytes is taken whole or not at all.
            if (size < records * kTransferWords * 4)
            {
                QuilletReport("Refused transfer request of %u bytes: too short", size);
                return;
            }
            for (uint32_t r = 0; r < records; ++r)
            {
                // The second record starts at word 7, right behind the first. Queue order makes
                // the first one finish before the second starts.
                uint32_t base = r * kTransferWords;
                Task transfer;
                transfer.mFunction = kQuilletTransferCall;
                transfer.mCommand = Word(bytes, base + 0);
                transfer.mMedia = Word(bytes, base + 1);
                transfer.mHandle = int32_t(Word(bytes, base + 2));
                transfer.mOffset = Word(bytes, base + 3);
                transfer.mCount = Word(bytes, base + 4);
                transfer.mBuffer = Word(bytes, base + 5);
                transfer.mCounter = Word(bytes, base + 6);
                Log(transfer, false);
                // The queued task is an ordinary transfer; only the log entry keeps the function
                // that was really called.
                mLog.back().mFunction = function;
                Enqueue(transfer);
            }
            return;
        }
        case kQuilletBatchCall:
        {
            // Bytes after the last whole word are ignored.
            uint32_t taken = TakeBatch(reinterpret_cast<const uint32_t*>(bytes), size / 4);
            PutWord(reply, replySize, 0, taken);
            return;
        }
        case kQuilletControlCall:
            // A call with fewer than 4 bytes leaves the control word as it was and logs that older
            // value.
            if (size >= 4)
            {
                mControlWord = Word(bytes, 0);
            }
            task.mCommand = mControlWord;
            Log(task, false);
            return;
        default:
            QuilletReport("Unknown request 0x%x (%u bytes) ignored", function, size);
            return;
    }
}

uint32_t QuilletServer::TakeBatch(const uint32_t* words, uint32_t count)
{
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(words);
    // Counts words, not bytes. Records before a bad one stay queued, and the returned number tells
    // the caller how many were accepted.
    uint32_t at = 0;
    uint32_t taken = 0;
    while (at < count)
    {
        uint32_t function = Word(bytes, at);
        if (function == 0)
        {
            break;
        }
        // A payload of 0 marks an unknown function. Its length cannot be known, so the start of
        // the next record cannot be found either and the loop has to stop.
        uint32_t payload = function == kQuilletBatchOpen      ? kOpenPayloadWords
                           : function == kQuilletBatchClose   ? kClosePayloadWords
                           : function == kQuilletTransferCall ? kReadPayloadWords
                                                              : 0;
        if (payload == 0)
        {
            QuilletReport("Batch record 0x%x at word %u is unknown; the rest of the batch is dropped", function, at);
            break;
        }
        if (at + 1 + payload > count)
        {
            QuilletReport("Batch record 0x%x at word %u is cut off; the rest of the batch is dropped", function, at);
            break;
        }
        // The payload begins one word past the function word, so the word numbers below match
        // those of a blocking request.
        const uint8_t* record = bytes + (at + 1) * 4;
        Task task;
        task.mFunction = function;
        task.mBatched = true;
        task.mCommand = Word(record, 0);
        task.mMedia = Word(record, 1);
        if (function == kQuilletBatchOpen)
        {
            task.mMode = Word(record, 2);
            task.mHandleAddress = Word(record, 3);
            task.mLengthAddress = Word(record, 4);
            task.mPathValid = TakePath(record + kPathOffset, payload * 4 - kPathOffset, task.mPath);
        }
        else if (function == kQuilletBatchClose)
        {
            task.mHandle = int32_t(Word(record, 2));
        }
        else
        {
            task.mHandle = int32_t(Word(record, 2));
            task.mOffset = Word(record, 3);
            task.mCount = Word(record, 4);
            task.mBuffer = Word(record, 5);
            task.mCounter = Word(record, 6);
        }
        Log(task, true);
        Enqueue(task);
        // Steps over the function word and the payload: a close record moves on by 4 words, a read
        // record by 8.
        at += 1 + payload;
        ++taken;
    }
    return taken;
}

bool QuilletServer::Read(const IopQuilletRead& request)
{
    uint32_t kind = request.control >> 16;
    if (kind != IOP_QUILLET_READ_TO_IOP && kind != IOP_QUILLET_READ_TO_MAIN)
    {
        QuilletReport("Refused read of %u bytes: destination kind 0x%x is unknown", request.count, kind);
        return false;
    }
    // The completion word is the one place where the outcome will be stored, so it has to be
    // usable before the read is accepted. A refused read is neither logged nor queued.
    if (request.completion % 4 != 0 || !mPort.IopRange(request.completion, 4))
    {
        QuilletReport("Refused read of %u bytes: its completion word 0x%08x is no word of the I/O processor's memory",
                      request.count, request.completion);
        return false;
    }
    Task task;
    task.mFunction = kQuilletExportRead;
    task.mCommand = request.control;
    task.mMedia = request.media;
    task.mHandle = int32_t(request.file);
    task.mOffset = request.offset;
    task.mCount = request.count;
    Log(task, false);
    // The due time is fixed on arrival, so a later SetReadDelay does not change reads that are
    // already waiting.
    mReads.push_back({request, mPort.NowMicroseconds() + mReadDelay});
    return true;
}

int32_t QuilletServer::RunRead(const IopQuilletRead& request)
{
    // Comes before the file lookup, so a forced failure is used up even by a read whose handle is
    // not open.
    if (mReadFailCount > 0)
    {
        --mReadFailCount;
        return mReadFailCode;
    }
    FileEntry* file = FindFile(int32_t(request.file));
    if (!file)
    {
        QuilletReport("Read of %u bytes failed: file %d is not open", request.count, int32_t(request.file));
        return kQuilletFailed;
    }
    bool toIop = (request.control >> 16) == IOP_QUILLET_READ_TO_IOP;
    uint8_t* iop = nullptr;
    // I/O processor memory is checked for the whole range up front, so a bad destination moves
    // nothing. Main memory is checked piece by piece, so earlier pieces may already have been
    // stored when a later one fails.
    if (toIop && !(iop = static_cast<uint8_t*>(mPort.IopRange(request.destination, request.count))))
    {
        QuilletReport("Read of %u bytes into 0x%08x failed: not I/O processor memory", request.count,
                      request.destination);
        return kQuilletFailed;
    }
    std::vector<uint8_t> chunk(std::min(request.count, kChunkSize));
    uint64_t done = 0;
    while (done < request.count)
    {
        uint32_t piece = uint32_t(std::min<uint64_t>(kChunkSize, request.count - done));
        // The position is passed with each call, so the descriptor has no file offset to keep in
        // step. The sum is made in 64 bits so that it does not wrap past 4 GiB.
        ssize_t n = pread(file->mDescriptor, chunk.data(), piece, off_t(uint64_t(request.offset) + done));
        if (n < 0 && errno == EINTR)
        {
            continue;
        }
        if (n < 0)
        {
            return kQuilletCantRead;
        }
        if (toIop)
        {
            std::memcpy(iop + done, chunk.data(), size_t(n));
        }
        else if (n > 0 && !mPort.CopyToMain(uint32_t(request.destination + done), chunk.data(), uint32_t(n)))
        {
            QuilletReport("Read into 0x%08x (%zd bytes) failed: not main memory", uint32_t(request.destination + done),
                          n);
            return kQuilletFailed;
        }
        done += uint64_t(n);
        // A short read is taken as the end of the file, and the bytes before it stay delivered.
        // Reading 100000 bytes from the start of a 70000-byte file gets 65536, then 4464 of the
        // 34464 asked for, and ends with kQuilletPastEnd. A read that stops exactly at the end of
        // the file returns 0.
        if (uint32_t(n) < piece)
        {
            return kQuilletPastEnd;
        }
    }
    return 0;
}

bool QuilletServer::Work()
{
    // Ages count Work calls, and the whole queue ages before anything runs. With a delay of 0 a
    // task runs at the first Work call after it arrived, with a delay of 2 at the third.
    for (Task& task : mQueue)
    {
        ++task.mAge;
    }
    while (!mQueue.empty() && mQueue.front().mAge > mDelay)
    {
        Task task = mQueue.front();
        mQueue.pop_front();
        RunTask(task);
    }
    uint64_t now = mPort.NowMicroseconds();
    // Only the front is looked at, so a read that is not yet due holds back those behind it and
    // the order of arrival is kept.
    while (!mReads.empty() && !mHoldReads && mReads.front().mDue <= now)
    {
        IopQuilletRead request = mReads.front().mRequest;
        mReads.pop_front();
        int32_t result = RunRead(request);
        // Checked when the read was accepted; the module writes nothing else there.
        if (auto* word = static_cast<uint8_t*>(mPort.IopRange(request.completion, 4)))
        {
            std::memcpy(word, &result, 4);
        }
    }
    return HasWork();
}

// Reached from Work and from a blocking close. Opens and transfers report through the port, while
// a batched close sends no completion and its result is dropped.
void QuilletServer::RunTask(const Task& task)
{
    switch (task.mFunction)
    {
        case kQuilletBatchOpen:
        {
            uint32_t length = 0;
            int32_t handle = OpenFile(task.mPath, task.mPathValid, task.mMedia, task.mMode, length);
            // Sent for a failed open too, with a negative handle and a length of 0, so that a
            // waiting caller gets an answer.
            mPort.SendCompletion(task.mHandleAddress, task.mLengthAddress, uint32_t(handle), length);
            return;
        }
        case kQuilletBatchClose:
            CloseFile(task.mHandle);
            return;
        default:
            // A transfer has one word to report, so the second address is 0, which the port skips.
            mPort.SendCompletion(task.mCounter, 0, uint32_t(Transfer(task)), 0);
            return;
    }
}

int32_t QuilletServer::Transfer(const Task& task)
{
    // Uses up one forced failure before looking at the command or the handle, so no data moves and
    // even a bad request counts.
    if (mFailCount > 0)
    {
        --mFailCount;
        return mFailCode;
    }
    FileEntry* file = FindFile(task.mHandle);
    // A read record of a batch carries the caller's request flags in place of the command.
    bool reading = task.mBatched || task.mCommand == kQuilletCommandRead;
    if (!reading && task.mCommand != kQuilletCommandWrite)
    {
        QuilletReport("Transfer command 0x%08x is unknown", task.mCommand);
        return kQuilletFailed;
    }
    if (!file)
    {
        return kQuilletFailed;
    }
    // Answered here from the mode the file was opened with, before any memory is copied.
    if (!reading && !file->mWritable)
    {
        return kQuilletCantWrite;
    }
    // The buffer is never larger than one piece, whatever count the request names. A count of 0
    // skips the loop and succeeds, provided the handle is open.
    std::vector<uint8_t> chunk(std::min(task.mCount, kChunkSize));
    uint64_t done = 0;
    while (done < task.mCount)
    {
        uint32_t piece = uint32_t(std::min<uint64_t>(kChunkSize, task.mCount - done));
        off_t at = off_t(uint64_t(task.mOffset) + done);
        uint32_t address = uint32_t(task.mBuffer + done);
        if (reading)
        {
            ssize_t n = pread(file->mDescriptor, chunk.data(), piece, at);
            if (n < 0)
            {
                // An interrupted call moved nothing, so the same piece is tried again with done
                // unchanged.
                if (errno == EINTR)
                {
                    continue;
                }
                return kQuilletCantRead;
            }
            if (n > 0 && !mPort.CopyToMain(address, chunk.data(), uint32_t(n)))
            {
                QuilletReport("Read into 0x%08x (%zd bytes) refused: not main memory", address, n);
                return kQuilletFailed;
            }
            done += uint64_t(n);
            // A piece that comes back short ends the transfer as past the end, even though its
            // bytes have already been copied to main memory.
            if (uint32_t(n) < piece)
            {
                return kQuilletPastEnd;
            }
        }
        else
        {
            // The piece is fetched before the file is touched, so a bad address leaves this piece
            // unwritten. Pieces written earlier stay in the file.
            if (!mPort.CopyFromMain(address, chunk.data(), piece))
            {
                QuilletReport("Write from 0x%08x (%u bytes) refused: not main memory", address, piece);
                return kQuilletFailed;
            }
            ssize_t n = pwrite(file->mDescriptor, chunk.data(), piece, at);
            if (n < 0)
            {
                if (errno == EINTR)
                {
                    continue;
                }
                return kQuilletCantWrite;
            }
            done += uint64_t(n);
            // A short write is not continued: what was written stays, and the caller learns only
            // that the transfer is incomplete, not how far it got.
            if (uint32_t(n) < piece)
            {
                return kQuilletIncompleteWrite;
            }
        }
    }
    return 0;
}

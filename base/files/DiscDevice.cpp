/*
 * Serves files from a disc or from a writable root through an I/O processor module. Ordinary reads
 * and writes go through two block buffers per open file, which FillBuffer swaps while it reads
 * ahead; overlapped reads go straight to the caller's memory. The module answers by writing words
 * into the file's record or a request: the handle word is 0 while an open is pending, and a
 * counter is positive while bytes are outstanding, 0 when done and negative on failure. A record
 * must therefore outlive its transfers, so closing waits for them before the record leaves the
 * handle table.
 */
#include "base/files/DiscDevice.h"

#include "base/files/FileModuleClient.h"
#include "base/system/DateTime.h"
#include "base/system/Heap.h"
#include "base/system/SystemServices.h"
#include "host/quillet/HostIoFiles.h"
#include "host/system/GuestMemory.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace
{
// A size limit that no file tail exceeds: given to BlockBytes, it yields every byte from the
// offset to the end of the file.
constexpr uint32_t kAllBlocks = 0xffffffffu;
constexpr int kSectorSize = 2048;
constexpr uint32_t kAlignedPosition = 64;
constexpr uint32_t kDirectoryMode = 0x1ff;

// min(size, length - offset), 0 at or past the end.
uint32_t BlockBytes(uint32_t offset, uint32_t length, uint32_t size)
{
    // With a length of 10000 and a size of 4096, offset 8192 gives 1808 and offset 12288 gives 0.
    // Comparing first keeps the unsigned subtraction from wrapping.
    return offset < length ? std::min(size, length - offset) : 0;
}

// Sets a word that the module also writes. The release order keeps the stores made before it from
// being seen after it.
void SetWord(int32_t& word, int32_t value)
{
    __atomic_store_n(&word, value, __ATOMIC_RELEASE);
}

// The year is stored low byte first: 0xd4, 0x07 is 0x07d4, the year 2004. FromDateTime is the
// exact inverse, so the two must change together.
DateTime ToDateTime(const uint8_t bytes[8])
{
    DateTime date{};
    date.mReserved = bytes[0];
    date.mSecond = bytes[1];
    date.mMinute = bytes[2];
    date.mHour = bytes[3];
    date.mDay = bytes[4];
    date.mMonth = bytes[5];
    date.mYear = uint16_t(bytes[6] | (bytes[7] << 8));
    return date;
}

void FromDateTime(const DateTime& date, uint8_t bytes[8])
{
    bytes[0] = date.mReserved;
    bytes[1] = date.mSecond;
    bytes[2] = date.mMinute;
    bytes[3] = date.mHour;
    bytes[4] = date.mDay;
    bytes[5] = date.mMonth;
    bytes[6] = uint8_t(date.mYear & 0xff);
    bytes[7] = uint8_t(date.mYear >> 8);
}

// The I/O processor's status of a device path, and the path's native form for a change that follows.
bool StatPath(FileDevice& device, const PathString& path, PathString& native, HostIoStat& status)
{
    // The native path is filled in before the status is asked for, so a caller that gets true can
    // use both.
    return device.ResolvePath(path, native) && HostIoGetStat(native.GetText(), status) == 0;
}

// The member pointer picks which of the status's times is read, so creation and modification share
// this code. A path that can't be resolved or has no status gives -1.
int64_t GetStatTime(FileDevice& device, const PathString& path, uint8_t (HostIoStat::*field)[8])
{
    PathString native;
    HostIoStat status;
    if (!StatPath(device, path, native, status))
    {
        return -1;
    }
    return int64_t(DateToSeconds(ToDateTime(status.*field)));
}

// Only a writable file has its times changed.
bool SetStatTime(FileDevice& device, const PathString& path, int64_t time, uint8_t (HostIoStat::*field)[8],
                 uint32_t change)
{
    PathString native;
    HostIoStat status;
    if (!StatPath(device, path, native, status) || !(status.mMode & kHostIoModeOwnerWrite))
    {
        return false;
    }
    // Starts from the time already stored, so that a field SecondsToDate leaves alone goes back as
    // it was.
    DateTime date = ToDateTime(status.*field);
    SecondsToDate(uint64_t(time), date);
    FromDateTime(date, status.*field);
    // The whole status is handed over, but the change argument names the one time that is meant to
    // be altered.
    return HostIoChangeStat(native.GetText(), status, change) == 0;
}

bool BeginsWithNoCase(const String& text, const String& prefix)
{
    // The length is tested first: a text shorter than the prefix can't begin with it, whatever the
    // comparison would make of the missing characters.
    return text.GetLength() >= prefix.GetLength() && text.CompareNoCase(prefix, prefix.GetLength()) == 0;
}
} // namespace

// Both block buffers are one allocation, made by the first FillBuffer that needs it, so a file
// that was opened but not read or written through the buffers has nothing to free.
CdDvdFile::~CdDvdFile()
{
    if (mBuffers)
    {
        Heap::Free(mBuffers);
    }
}

CdDvdDevice::CdDvdDevice(const PathString& root, const PathString& name) : mRoot(root)
{
    PathString device = name;
    device.RemoveDeviceSlash();
    mName = PathString::GetDevice(device);
    // The root alone decides the medium: 1 is the read-only disc with 2048-byte sectors, 0 is a
    // writable root with a sector size of 1. The value is passed on with the module's file
    // commands and also selects the path format in ResolvePath.
    mMedia = mRoot.EqualsNoCase("cdrom0:\\") ? 1 : 0;
    SetMedium({.mType = mMedia,
               .mCapabilities = mMedia == 1 ? FileCapabilityRead : FileCapabilityRead | FileCapabilityWrite,
               .mSectorSize = mMedia == 1 ? kSectorSize : 1});
    SetPrimary(true);
}

CdDvdDevice::~CdDvdDevice()
{
    // The module writes into the record of a file with a transfer in flight: a file still open is closed as Close
    // would, so that nothing lands in freed memory and its native handle is given back.
    Array<FileHandle> open;
    // The handles are copied out first because Close removes entries from the table, which must
    // not happen while it is being walked.
    mFiles.GetHandles(open);
    for (FileHandle handle : open)
    {
        (void)Close(handle);
    }
}

// Turns a counter word into a result. A positive value is the number of bytes still outstanding,
// hence Busy; a negative one is the module's error code, and a code not listed here counts as a
// plain failure.
FileResult CdDvdDevice::DecodeCounter(int32_t value)
{
    if (value > 0)
    {
        return FileResult::Busy;
    }
    switch (value)
    {
        case 0:
            return FileResult::Ok;
        case -1:
            return FileResult::Failed;
        case -2:
            return FileResult::CantRead;
        case -3:
            return FileResult::CantWrite;
        case -4:
            return FileResult::PastEnd;
        case -5:
            return FileResult::IncompleteWrite;
        default:
            return FileResult::Failed;
    }
}

bool CdDvdDevice::IsWritable(const CdDvdFile* file) const
{
    return (file->mMode & FileModeWrite) != 0;
}

uint8_t* CdDvdDevice::BufferAt(CdDvdFile* file, int index) const
{
    // The I/O processor writes into the buffers directly: they are read through the uncached view.
    return UncachedPtr(file->mBuffers) + size_t(index) * file->mBufferSize;
}

// Waits until neither counter is positive, then reports a failure once: the word is set back to 0
// so that the same error isn't met again. The read counter is looked at first; if both failed, the
// write's error stays in its word for the next call.
FileResult CdDvdDevice::WaitForTransfers(CdDvdFile* file)
{
    CompletionWait wait("a disc buffer transfer");
    while (FileModuleClient::ReadWord(file->mReadCounter) > 0 || FileModuleClient::ReadWord(file->mWriteCounter) > 0)
    {
        wait.Poll();
    }
    for (int32_t* counter : {&file->mReadCounter, &file->mWriteCounter})
    {
        int32_t value = FileModuleClient::ReadWord(*counter);
        if (value < 0)
        {
            SetWord(*counter, 0);
            return DecodeCounter(value);
        }
    }
    return FileResult::Ok;
}

void CdDvdDevice::WaitForOpen(FileHandle handle, CdDvdFile* file)
{
    // A word of 0 means the module has not answered yet. Callers must still test for a negative
    // handle afterwards, since this returns in the same way for a failed open.
    if (FileModuleClient::ReadWord(file->mNativeHandle) == 0)
    {
        // How the open went is in the handle word, which every caller reads next.
        uint32_t transferred = 0;
        (void)GetOverlappedResult(handle, true, transferred, nullptr);
    }
}

// Makes the block at mBufferStart the current one and starts reading the block after it into the
// other buffer. There are three cases: the current buffer already holds the block, the read-ahead
// buffer holds it, or neither does and it has to be fetched. Read and Write call this before
// touching mData.
FileResult CdDvdDevice::FillBuffer(CdDvdFile* file)
{
    if (file->mBufferOffset[file->mCurrent] == file->mBufferStart)
    {
        return FileResult::Ok;
    }
    if (!file->mBuffers)
    {
        // Allocated on first use, as one run for both buffers.
        file->mBuffers = static_cast<uint8_t*>(Heap::AllocateAligned(size_t(file->mBufferSize) * 2, 64));
        if (!file->mBuffers)
        {
            return FileResult::Failed;
        }
        // The buffers are used through the uncached view from here on. A cached line still held
        // over them could otherwise be written out later, on top of data the I/O processor has
        // delivered.
        SyncDataCacheSize(file->mBuffers, size_t(file->mBufferSize) * 2);
    }
    const int handle = file->mNativeHandle;
    const int current = file->mCurrent;
    const int other = current ^ 1;
    const uint32_t next = file->mBufferStart + file->mBufferSize;
    // Near the top of the 32-bit range the next offset wraps: a start of 0xffffc000 with a
    // 16384-byte buffer gives 0. The comparison catches this, and no read-ahead is made instead of
    // one from the start of the file.
    const uint32_t nextBytes = next > file->mBufferStart ? BlockBytes(next, file->mLength, file->mBufferSize) : 0;
    uint8_t* leaving = BufferAt(file, current);

    if (file->mBufferOffset[other] != file->mBufferStart)
    {
        // A jump: the block is read into the other buffer, and the buffer being left is given the block after it.
        file->mBufferOffset[other] = file->mBufferStart;
        // A block at or past the end of the file has no bytes to fetch. That is the case when a
        // write begins a new block at the end, and the read is then skipped.
        uint32_t count = BlockBytes(file->mBufferStart, file->mLength, file->mBufferSize);
        if (count > 0)
        {
            FileResult waited = WaitForTransfers(file);
            if (waited != FileResult::Ok)
            {
                return waited;
            }
            // The counter is set before the command is sent. Set afterwards, it could overwrite
            // the module's completion with a positive count, and the next wait would not end.
            SetWord(file->mReadCounter, int32_t(count));
            FileModuleClient::Read(handle, mMedia, file->mBufferStart, count, BufferAt(file, other),
                                   &file->mReadCounter);
        }
        uint32_t oldOffset = file->mBufferOffset[current];
        // A buffer that holds no block has nothing to write. Otherwise the count stops at the end
        // of the file: with 4096-byte buffers, a block at 8192 in a 10000-byte file writes 1808
        // bytes.
        uint32_t writeBack = oldOffset == CdDvdFile::kNoBlock ? 0 : BlockBytes(oldOffset, file->mLength, kAllBlocks);
        writeBack = std::min(writeBack, file->mBufferSize);
        file->mBufferOffset[current] = next;
        // This wait covers the read started above, so the wanted block is complete before mData
        // points at it. It also leaves both counters free for the commands that follow.
        FileResult waited = WaitForTransfers(file);
        if (waited != FileResult::Ok)
        {
            return waited;
        }
        if (IsWritable(file) && file->mDirty && writeBack > 0)
        {
            SetWord(file->mWriteCounter, int32_t(writeBack));
            if (nextBytes > 0)
            {
                SetWord(file->mReadCounter, int32_t(nextBytes));
                // Both halves use the buffer being left, so its old block has to be written out
                // before the next one is read over it. One combined command states that order.
                FileModuleClient::WriteThenRead(handle, mMedia, oldOffset, next, writeBack, nextBytes, leaving,
                                                &file->mWriteCounter, &file->mReadCounter);
            }
            else
            {
                FileModuleClient::Write(handle, mMedia, oldOffset, writeBack, leaving, &file->mWriteCounter);
            }
            // Cleared when the write is handed over, not when it is done. A failure turns up in
            // the write counter, where the next WaitForTransfers finds it.
            file->mDirty = 0;
        }
        else if (nextBytes > 0)
        {
            SetWord(file->mReadCounter, int32_t(nextBytes));
            FileModuleClient::Read(handle, mMedia, next, nextBytes, leaving, &file->mReadCounter);
        }
        file->mData = BufferAt(file, other);
        file->mCurrent = other;
        return FileResult::Ok;
    }

    // The read-ahead holds the block: once it has arrived, the buffer being left reads the block after it.
    FileResult waited = WaitForTransfers(file);
    // On an error the bookkeeping is left as it was: the current buffer and its offset don't
    // change until the commands below have been issued.
    if (waited != FileResult::Ok)
    {
        return waited;
    }
    if (IsWritable(file) && file->mDirty)
    {
        uint32_t oldOffset = file->mBufferOffset[current];
        // Running off the end of a block is what leads here in sequential use, so the block being
        // left is full and the whole buffer is written.
        SetWord(file->mWriteCounter, int32_t(file->mBufferSize));
        if (nextBytes > 0)
        {
            SetWord(file->mReadCounter, int32_t(nextBytes));
            FileModuleClient::WriteThenRead(handle, mMedia, oldOffset, next, file->mBufferSize, nextBytes, leaving,
                                            &file->mWriteCounter, &file->mReadCounter);
        }
        else
        {
            FileModuleClient::Write(handle, mMedia, oldOffset, file->mBufferSize, leaving, &file->mWriteCounter);
        }
        file->mDirty = 0;
    }
    else if (nextBytes > 0)
    {
        SetWord(file->mReadCounter, int32_t(nextBytes));
        FileModuleClient::Read(handle, mMedia, next, nextBytes, leaving, &file->mReadCounter);
    }
    // Recorded even if no bytes were requested, because the next block lies at or past the end. A
    // sequential write that reaches it then finds its buffer here instead of taking the jump path.
    file->mBufferOffset[current] = next;
    file->mCurrent = other;
    file->mData = BufferAt(file, other);
    file->mBufferStart = file->mBufferOffset[other];
    return FileResult::Ok;
}

// Writes the current buffer if it has changed and waits for the result, unlike the writes
// FillBuffer starts. Overlapped reads depend on this: they bypass the buffers and would otherwise
// fetch old data.
FileResult CdDvdDevice::WriteBack(CdDvdFile* file)
{
    if (!IsWritable(file) || !file->mDirty)
    {
        return FileResult::Ok;
    }
    CompletionWait wait("a disc buffer write");
    while (FileModuleClient::ReadWord(file->mWriteCounter) > 0)
    {
        wait.Poll();
    }
    // An earlier write that failed is reported now, and the current block is not attempted. It
    // stays dirty, so a later call tries it again.
    int32_t previous = FileModuleClient::ReadWord(file->mWriteCounter);
    if (previous < 0)
    {
        SetWord(file->mWriteCounter, 0);
        return DecodeCounter(previous);
    }
    uint32_t offset = file->mBufferOffset[file->mCurrent];
    // Cut at the end of the file, so that the unused tail of the last buffer isn't appended to it.
    uint32_t count = BlockBytes(offset, file->mLength, file->mBufferSize);
    SetWord(file->mWriteCounter, int32_t(count));
    FileModuleClient::Write(file->mNativeHandle, mMedia, offset, count, BufferAt(file, file->mCurrent),
                            &file->mWriteCounter);
    while (FileModuleClient::ReadWord(file->mWriteCounter) > 0)
    {
        wait.Poll();
    }
    int32_t result = FileModuleClient::ReadWord(file->mWriteCounter);
    if (result < 0)
    {
        SetWord(file->mWriteCounter, 0);
        return DecodeCounter(result);
    }
    // Reached on success alone: after a failed write the block is still marked as changed.
    file->mDirty = 0;
    return FileResult::Ok;
}

FileResult CdDvdDevice::Open(const PathString& path, int mode, FileHandle& handle)
{
    handle = kNoFileHandle;
    // Creating a file implies writing to it, and IsWritable tests the write bit alone. Without
    // this a file opened just for creation would refuse its first write.
    if (mode & FileModeCreate)
    {
        mode |= FileModeWrite;
    }
    PathString native;
    if (!ResolvePath(path, native))
    {
        return FileResult::CantOpen;
    }
    int nativeHandle = -1;
    uint32_t length = 0;
    FileModuleClient::Open(native.GetText(), mMedia, mode, nativeHandle, length);
    if (nativeHandle < 0)
    {
        return FileResult::CantOpen;
    }
    auto file = std::make_unique<CdDvdFile>();
    file->mPath = native;
    file->mMode = uint16_t(mode);
    file->mNativeHandle = nativeHandle;
    file->mLength = length;
    handle = mFiles.Add(std::move(file));
    // The table did not take the record, so no later Close could reach the native handle: it is
    // given back here.
    if (handle == kNoFileHandle)
    {
        FileModuleClient::Close(nativeHandle, mMedia);
        return FileResult::CantOpen;
    }
    return FileResult::Ok;
}

FileResult CdDvdDevice::OpenNonBlocking(const PathString& path, int mode, FileHandle& handle)
{
    handle = kNoFileHandle;
    if (mode & FileModeCreate)
    {
        mode |= FileModeWrite;
    }
    PathString native;
    if (!ResolvePath(path, native))
    {
        return FileResult::CantOpen;
    }
    auto made = std::make_unique<CdDvdFile>();
    // Taken before ownership moves to the table, because the addresses of the record's words are
    // handed to the module below.
    CdDvdFile* file = made.get();
    file->mPath = native;
    file->mMode = uint16_t(mode);
    // 0 marks the open as pending. WaitForOpen and GetOverlappedResult wait for this word to
    // change.
    file->mNativeHandle = 0;
    file->mLength = 0;
    // In the table before the module is told of it: the module's answer lands in the record.
    handle = mFiles.Add(std::move(made));
    if (handle == kNoFileHandle)
    {
        return FileResult::CantOpen;
    }
    // A refused record sets the handle word to -1, which later operations meet as a failed open.
    FileModuleClient::OpenBatched(native.GetText(), mMedia, mode, &file->mNativeHandle, &file->mLength);
    return FileResult::Ok;
}

// The order matters: the open and the default overlapped read are awaited, then the buffer
// transfers, then changed data is written while the native handle is still valid. The native close
// comes last.
FileResult CdDvdDevice::Close(FileHandle handle)
{
    CdDvdFile* file = mFiles.Find(handle);
    if (!file)
    {
        return FileResult::NotOpened;
    }
    // An open or an overlapped read still in flight would fill the words of a freed record: they are awaited (and
    // the handle of such an open is closed). What they brought is of no use to a file being closed; a failed open
    // shows in the handle word.
    uint32_t transferred = 0;
    (void)GetOverlappedResult(handle, true, transferred, nullptr);
    CompletionWait wait("the transfers of a closing file");
    while (FileModuleClient::ReadWord(file->mReadCounter) > 0 || FileModuleClient::ReadWord(file->mWriteCounter) > 0)
    {
        wait.Poll();
    }
    FileResult written = WriteBack(file);
    // Read before Remove, since the record is gone afterwards. A failed open left a negative value
    // here, which gives NotOpened and no native close.
    int nativeHandle = FileModuleClient::ReadWord(file->mNativeHandle);
    FileResult result = (file->mMode == 0 || nativeHandle < 1) ? FileResult::NotOpened : FileResult::Ok;
    mFiles.Remove(handle);
    if (result == FileResult::Ok && FileModuleClient::Close(nativeHandle, mMedia) < 0)
    {
        result = FileResult::Failed;
    }
    // Data that could not be written is not a successful close.
    return written != FileResult::Ok ? written : result;
}

// Just the native close is queued; waiting for transfers and writing changed data back still block
// as they do in Close. A file whose open failed has no handle to close, and unlike Close this
// doesn't report it as NotOpened.
FileResult CdDvdDevice::CloseNonBlocking(FileHandle handle)
{
    CdDvdFile* file = mFiles.Find(handle);
    if (!file)
    {
        return FileResult::NotOpened;
    }
    CompletionWait wait("the transfers of a closing file");
    while (FileModuleClient::ReadWord(file->mReadCounter) > 0 || FileModuleClient::ReadWord(file->mWriteCounter) > 0)
    {
        wait.Poll();
    }
    // Awaited as in Close, for the same reason.
    uint32_t transferred = 0;
    (void)GetOverlappedResult(handle, true, transferred, nullptr);
    FileResult written = WriteBack(file);
    FileResult result = file->mMode == 0 ? FileResult::NotOpened : FileResult::Ok;
    int nativeHandle = FileModuleClient::ReadWord(file->mNativeHandle);
    mFiles.Remove(handle);
    if (nativeHandle > 0 && !FileModuleClient::CloseBatched(nativeHandle, mMedia))
    {
        result = FileResult::Failed;
    }
    return written != FileResult::Ok ? written : result;
}

// The checks shared by reads and writes. Callers test the file pointer and not the result: a
// request for 0 bytes returns Ok with a null file, which means there is nothing left to do.
FileResult CdDvdDevice::StartTransfer(FileHandle handle, bool write, const void* buffer, uint32_t count,
                                      CdDvdFile*& file)
{
    file = nullptr;
    CdDvdFile* found = mFiles.Find(handle);
    if (!found)
    {
        return FileResult::NotOpened;
    }
    // Transfers expect a completed open; one still in flight is awaited rather than used with handle 0.
    WaitForOpen(handle, found);
    if (found->mNativeHandle < 0)
    {
        return FileResult::CantOpen;
    }
    if (write ? !IsWritable(found) : !(found->mMode & FileModeRead))
    {
        return FileResult::Failed;
    }
    if (count == 0)
    {
        return FileResult::Ok;
    }
    if (!buffer)
    {
        return FileResult::Failed;
    }
    file = found;
    return FileResult::Ok;
}

FileResult CdDvdDevice::Read(FileHandle handle, void* buffer, uint32_t count)
{
    CdDvdFile* file = nullptr;
    FileResult checked = StartTransfer(handle, false, buffer, count, file);
    if (!file)
    {
        return checked;
    }
    uint8_t* out = static_cast<uint8_t*>(buffer);
    FileResult result = FileResult::Ok;
    uint32_t copied = 0;
    while (copied < count)
    {
        // A chunk ends at the block's end or the request's, whichever comes first. With 16384-byte
        // buffers, 1000 bytes from position 16000 are copied as 384 and then 616.
        uint32_t chunk = std::min(file->mBufferSize - file->mPosition, count - copied);
        FileResult filled = FillBuffer(file);
        if (filled != FileResult::Ok)
        {
            // Chunks copied before the failure stay in the caller's memory, and the file position
            // has moved past them.
            return filled;
        }
        uint32_t at = file->mBufferStart + file->mPosition;
        uint32_t left = file->mLength > at ? file->mLength - at : 0;
        // The end of the file shortens the chunk: asking for 1000 bytes with 300 left copies 300
        // and returns PastEnd. A read that stops exactly at the end still returns Ok.
        if (left < chunk)
        {
            chunk = left;
            result = FileResult::PastEnd;
        }
        std::memcpy(out + copied, file->mData + file->mPosition, chunk);
        file->mPosition += chunk;
        copied += chunk;
        // The position stays below the buffer size between calls. Moving mBufferStart on is what
        // makes the next FillBuffer change buffers; a call that ends here doesn't wait for that.
        if (file->mPosition == file->mBufferSize)
        {
            file->mPosition = 0;
            file->mBufferStart += file->mBufferSize;
        }
        if (result == FileResult::PastEnd)
        {
            break;
        }
    }
    return result;
}

// Copies into the buffers and marks them changed. The data reaches the module when FillBuffer
// leaves the block or when Flush, Close, a distant Seek or an overlapped read writes it back, so
// Ok here doesn't mean that it is stored.
FileResult CdDvdDevice::Write(FileHandle handle, const void* buffer, uint32_t count)
{
    CdDvdFile* file = nullptr;
    FileResult checked = StartTransfer(handle, true, buffer, count, file);
    if (!file)
    {
        return checked;
    }
    const uint8_t* in = static_cast<const uint8_t*>(buffer);
    uint32_t copied = 0;
    while (copied < count)
    {
        uint32_t chunk = std::min(file->mBufferSize - file->mPosition, count - copied);
        // Filled first, so a block written in part keeps its other bytes.
        FileResult filled = FillBuffer(file);
        if (filled != FileResult::Ok)
        {
            return filled;
        }
        std::memcpy(file->mData + file->mPosition, in + copied, chunk);
        file->mDirty = 1;
        file->mPosition += chunk;
        copied += chunk;
        // The file grows when a write passes its end: 200 bytes at 900 in a 1000-byte file make
        // the length 1100. Overwriting inside the file leaves it alone. Write-back counts depend
        // on this value.
        file->mLength = std::max(file->mLength, file->mBufferStart + file->mPosition);
        if (file->mPosition == file->mBufferSize)
        {
            file->mPosition = 0;
            file->mBufferStart += file->mBufferSize;
        }
    }
    return FileResult::Ok;
}

FileResult CdDvdDevice::Flush(FileHandle handle)
{
    CdDvdFile* file = mFiles.Find(handle);
    if (!file)
    {
        return FileResult::NotOpened;
    }
    return WriteBack(file);
}

FileResult CdDvdDevice::ReadNonBlocking(FileHandle handle, void* buffer, uint32_t count, uint32_t flags,
                                        FileRequest request)
{
    CdDvdFile* file = nullptr;
    FileResult checked = StartTransfer(handle, false, buffer, count, file);
    if (!file)
    {
        return checked;
    }
    uint32_t position = file->mBufferStart + file->mPosition;
    uint32_t alignment = (flags & kFlagAligned64) ? kAlignedPosition : uint32_t(kSectorSize);
    // Position 4160 is accepted with the flag, being 65 times 64, but refused without it, as it
    // lies 64 bytes into a 2048-byte sector.
    if (position % alignment != 0)
    {
        return FileResult::Failed;
    }
    if (WriteBack(file) != FileResult::Ok)
    {
        return FileResult::Failed;
    }
    // Without a request of its own the read uses the file's built-in one, which allows one such
    // read at a time; reads that overlap each other need separate requests.
    CdDvdRequest* counter = request ? static_cast<CdDvdRequest*>(request) : &file->mDefaultRequest;
    if (FileModuleClient::ReadWord(counter->mPending) > 0)
    {
        return FileResult::Busy;
    }
    FileResult result = FileResult::Ok;
    uint32_t bytes = count;
    uint32_t left = file->mLength > position ? file->mLength - position : 0;
    if (bytes > left)
    {
        bytes = left;
        result = FileResult::PastEnd;
    }
    // The request counts what is really asked of the module, so that a read cut at the end of the file reports the
    // bytes it moved.
    SetWord(counter->mPending, int32_t(bytes));
    counter->mRequested = int32_t(bytes);
    if (bytes > 0 &&
        !FileModuleClient::ReadBatched(file->mNativeHandle, mMedia, position, bytes, buffer, flags, &counter->mPending))
    {
        // The read was not accepted, so nothing will ever count this word down. Left positive, it
        // would keep the request busy for good.
        SetWord(counter->mPending, 0);
        counter->mRequested = 0;
        return FileResult::Failed;
    }
    // The position moves on at once, without waiting for the data. With 16384-byte buffers, 20000
    // bytes from 32768 lead to 52768, which is split into a block start of 49152 and a position of
    // 3616.
    uint32_t newPosition = position + bytes;
    file->mPosition = newPosition % file->mBufferSize;
    file->mBufferStart = newPosition - file->mPosition;
    return result;
}

// The request isn't recorded in the file; the caller owns it and gives it back through
// FreeOverlappedRequest.
FileResult CdDvdDevice::CreateOverlappedRequest(FileHandle handle, FileRequest& request)
{
    if (!mFiles.Find(handle))
    {
        return FileResult::NotOpened;
    }
    CdDvdRequest* made = new CdDvdRequest;
    request = made;
    return made ? FileResult::Ok : FileResult::Failed;
}

// A request has to be freed while its handle is still open: after Close this returns NotOpened and
// deletes nothing. One with a read in flight is refused as Busy, because the module still writes
// to its word.
FileResult CdDvdDevice::FreeOverlappedRequest(FileHandle handle, FileRequest request)
{
    if (!mFiles.Find(handle))
    {
        return FileResult::NotOpened;
    }
    CdDvdRequest* counter = static_cast<CdDvdRequest*>(request);
    if (!counter)
    {
        return FileResult::Ok;
    }
    if (FileModuleClient::ReadWord(counter->mPending) > 0)
    {
        return FileResult::Busy;
    }
    delete counter;
    return FileResult::Ok;
}

// Answers for a pending open first and for a read otherwise. Transfers wait for the open before
// they start, so a read can't be in flight while the handle word is still 0.
FileResult CdDvdDevice::GetOverlappedResult(FileHandle handle, bool wait, uint32_t& transferred, FileRequest request)
{
    transferred = 0;
    CdDvdFile* file = mFiles.Find(handle);
    if (!file || file->mMode == 0)
    {
        return FileResult::NotOpened;
    }
    CdDvdRequest* counter = request ? static_cast<CdDvdRequest*>(request) : &file->mDefaultRequest;
    if (wait &&
        (FileModuleClient::ReadWord(file->mNativeHandle) == 0 || FileModuleClient::ReadWord(counter->mPending) > 0))
    {
        // Batched commands may still be queued on this side. They are sent before polling, or the
        // loops below could wait for a command the module has not received.
        FileModuleClient::SendBatch(true);
    }
    CompletionWait poll("an overlapped disc request");
    if (FileModuleClient::ReadWord(file->mNativeHandle) < 1)
    {
        while (wait && FileModuleClient::ReadWord(file->mNativeHandle) == 0)
        {
            poll.Poll();
        }
        int32_t nativeHandle = FileModuleClient::ReadWord(file->mNativeHandle);
        if (nativeHandle < 0)
        {
            return FileResult::CantOpen;
        }
        // An open that has just completed returns Ok with 0 bytes transferred; 0 in the handle
        // word is possible here when the caller chose not to wait.
        return nativeHandle == 0 ? FileResult::Busy : FileResult::Ok;
    }
    while (wait && FileModuleClient::ReadWord(counter->mPending) > 0)
    {
        poll.Poll();
    }
    // Unlike the buffer counters, a failed request keeps its error: the word isn't reset here, so
    // asking again gives the same answer until the next read sets it.
    int32_t pending = FileModuleClient::ReadWord(counter->mPending);
    transferred = uint32_t(counter->mRequested - pending);
    return DecodeCounter(pending);
}

FileResult CdDvdDevice::Seek(FileHandle handle, uint64_t position, uint64_t& newPosition)
{
    CdDvdFile* file = mFiles.Find(handle);
    if (!file)
    {
        return FileResult::NotOpened;
    }
    WaitForOpen(handle, file);
    if (file->mNativeHandle < 0)
    {
        return FileResult::CantOpen;
    }
    FileResult result = FileResult::Ok;
    // Offsets are kept in 32 bits. A larger position is capped first, so that it can't wrap round
    // to a small, valid one.
    uint32_t target = uint32_t(std::min<uint64_t>(position, 0xffffffffu));
    if (target > file->mLength)
    {
        target = file->mLength;
        result = FileResult::PastEnd;
    }
    // Inside the current block just the position moves, and the buffer with any changes stays. The
    // sum is made in 64 bits because a block at 0xffffc000 with a 16384-byte buffer would end at 0
    // in 32.
    if (target >= file->mBufferStart && uint64_t(target) < uint64_t(file->mBufferStart) + file->mBufferSize)
    {
        file->mPosition = target - file->mBufferStart;
    }
    else
    {
        FileResult written = WriteBack(file);
        if (result != FileResult::PastEnd)
        {
            result = written;
        }
        // No data is read here; the next FillBuffer fetches the block. With 16384-byte buffers,
        // 40000 becomes a block start of 32768 and a position of 7232.
        file->mPosition = target % file->mBufferSize;
        file->mBufferStart = target - file->mPosition;
    }
    newPosition = target;
    return result;
}

FileResult CdDvdDevice::GetPos(FileHandle handle, uint64_t& position)
{
    CdDvdFile* file = mFiles.Find(handle);
    if (!file)
    {
        return FileResult::NotOpened;
    }
    // Taken from the record alone, so unlike GetLength it doesn't have to wait for an open.
    position = uint64_t(file->mBufferStart) + file->mPosition;
    return FileResult::Ok;
}

FileResult CdDvdDevice::GetLength(FileHandle handle, uint64_t& length)
{
    CdDvdFile* file = mFiles.Find(handle);
    if (!file)
    {
        return FileResult::NotOpened;
    }
    // The module fills in the length as part of the open, so it means nothing until that has
    // completed. Later writes raise it even while their data is still in a buffer.
    WaitForOpen(handle, file);
    if (file->mNativeHandle < 0)
    {
        return FileResult::CantOpen;
    }
    length = file->mLength;
    return FileResult::Ok;
}

// Turns a device path into the form the host expects. On disc, what follows the device name is put
// in upper case with backslashes and a version suffix: /data/level.bin becomes \DATA\LEVEL.BIN;1.
// Elsewhere it is normalised and appended to the root.
bool CdDvdDevice::ResolvePath(const PathString& path, PathString& native)
{
    if (!BeginsWithNoCase(path, mName))
    {
        return false;
    }
    PathString rest = path.Mid(mName.GetLength());
    if (rest.GetLength() > 0 && (rest.GetText()[0] == '/' || rest.GetText()[0] == '\\'))
    {
        // One leading separator is dropped, because the disc form adds its own.
        rest = rest.Mid(1);
    }
    if (mMedia == 1)
    {
        rest.MakeUpper();
        native = PathString("\\") + rest + ";1";
        native.ReplaceChar('/', '\\');
    }
    else
    {
        rest.NormalisePath();
        native = mRoot + rest;
    }
    return true;
}

bool CdDvdDevice::MakeDevicePath(const PathString& native, PathString& path)
{
    if (!BeginsWithNoCase(native, mRoot))
    {
        return false;
    }
    PathString rest = PathString::GetPathAfterDevice(native);
    if (mMedia == 1)
    {
        // Takes off the version suffix that disc names carry and device paths don't.
        rest.ReplaceAll(String(";1"), String());
    }
    path = mName + rest;
    path.NormalisePath();
    return true;
}

bool CdDvdDevice::OwnsPath(const PathString& path)
{
    return BeginsWithNoCase(path, mName);
}

int CdDvdDevice::GetNativeHandle(FileHandle handle)
{
    CdDvdFile* file = mFiles.Find(handle);
    if (!file)
    {
        return -1;
    }
    WaitForOpen(handle, file);
    // A negative value covers both an unknown handle and a failed open.
    return FileModuleClient::ReadWord(file->mNativeHandle);
}

bool CdDvdDevice::FileExists(const PathString& path)
{
    PathString native;
    HostIoStat status;
    return StatPath(*this, path, native, status) && (status.mMode & kHostIoModeFile) != 0;
}

bool CdDvdDevice::DeleteFile(const PathString& path)
{
    PathString native;
    return ResolvePath(path, native) && HostIoRemove(native.GetText()) == 0;
}

bool CdDvdDevice::CopyFile(const PathString& source, const PathString& destination)
{
    return CopyThroughFiles(source, destination);
}

int CdDvdDevice::GetFileSize(const PathString& path)
{
    PathString native;
    HostIoStat status;
    if (!StatPath(*this, path, native, status))
    {
        return 0;
    }
    // The result is an int, so sizes above 0x7fffffff are reported as that value. A missing file
    // gives 0, the same as an empty one; FileExists tells them apart.
    return int(std::min<uint64_t>(status.mSize, 0x7fffffff));
}

int64_t CdDvdDevice::GetCreationTime(const PathString& path)
{
    // Creation times aren't looked up on disc: the answer there is -1, the value that also stands
    // for a failed lookup.
    return mMedia == 1 ? -1 : GetStatTime(*this, path, &HostIoStat::mCreation);
}

bool CdDvdDevice::SetCreationTime(const PathString& path, int64_t time)
{
    return SetStatTime(*this, path, time, &HostIoStat::mCreation, kHostIoChangeCreation);
}

int64_t CdDvdDevice::GetModificationTime(const PathString& path)
{
    return GetStatTime(*this, path, &HostIoStat::mModification);
}

bool CdDvdDevice::SetModificationTime(const PathString& path, int64_t time)
{
    return SetStatTime(*this, path, time, &HostIoStat::mModification, kHostIoChangeModification);
}

int CdDvdDevice::GetAttributes(const PathString& path)
{
    PathString native;
    HostIoStat status;
    if (!StatPath(*this, path, native, status))
    {
        return -1;
    }
    // The result is a sum: 1 for no owner write permission, 2 for a directory, so 3 is a read-only
    // directory. A path without a status gives -1.
    int attributes = (status.mMode & kHostIoModeDirectory) ? 2 : 0;
    if (!(status.mMode & kHostIoModeOwnerWrite))
    {
        attributes += 1;
    }
    return attributes;
}

bool CdDvdDevice::CreateDirectory(const PathString& path)
{
    PathString native;
    return ResolvePath(path, native) && HostIoMakeDirectory(native.GetText(), kDirectoryMode) == 0;
}

bool CdDvdDevice::RemoveDirectory(const PathString& path)
{
    PathString native;
    return ResolvePath(path, native) && HostIoRemoveDirectory(native.GetText()) == 0;
}

bool CdDvdDevice::DirectoryExists(const PathString& path)
{
    PathString native;
    if (!ResolvePath(path, native))
    {
        return false;
    }
    // The device name alone resolves to this on disc. The root is accepted here without asking for
    // its status.
    if (native.EqualsNoCase("\\;1"))
    {
        return true;
    }
    HostIoStat status;
    return HostIoGetStat(native.GetText(), status) == 0 && (status.mMode & kHostIoModeDirectory) != 0;
}

// Adds the matching entries to the caller's lists without emptying them. Just the directory and
// extension of the pattern count; the name before the extension is ignored. Either list may be
// null, which skips entries of that kind.
void CdDvdDevice::ListDirectory(const PathString& pattern, Array<FileInfo>* files, Array<FileInfo>* directories)
{
    PathString directory = PathString::GetDirectory(pattern);
    PathString extension = PathString::GetExtension(pattern);
    PathString native;
    if (!ResolvePath(directory, native))
    {
        return;
    }
    int descriptor = HostIoOpenDirectory(native.GetText());
    if (descriptor < 0)
    {
        return;
    }
    HostIoDirectoryEntry entry;
    while (HostIoReadDirectory(descriptor, entry) > 0)
    {
        String name(entry.mName);
        if (name == "." || name == "..")
        {
            continue;
        }
        // An extension of * matches everything. The filter applies to subdirectories too, so a
        // pattern for one file type leaves out directories without that extension.
        if (!(extension == "*") && !PathString::GetExtension(name).EqualsNoCase(extension))
        {
            continue;
        }
        FileInfo info;
        info.mPath = directory + name;
        info.mSize = entry.mStat.mSize;
        info.mCreationTime = DateToSeconds(ToDateTime(entry.mStat.mCreation));
        info.mModificationTime = DateToSeconds(ToDateTime(entry.mStat.mModification));
        Array<FileInfo>* list = (entry.mStat.mMode & kHostIoModeDirectory) ? directories : files;
        if (list)
        {
            list->Add(info);
        }
    }
    HostIoCloseDirectory(descriptor);
}

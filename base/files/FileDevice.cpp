/*
 * Supplies the shared reference count and a default for each operation a device may leave out.
 * Most defaults just refuse, with Failed, false or -1, so a device overrides what it supports.
 * Blocking Read and Write are built from the overlapped calls: a transfer is started on the
 * default request and AwaitTransfer waits for it. CopyThroughFiles works one level higher, through
 * File, so source and destination may be on different devices.
 */
#include "base/files/FileDevice.h"

#include "base/files/File.h"
#include "base/system/Heap.h"

// The null for Ok and Busy tells File::Check that there is no error to record.
const char* GetFileResultText(FileResult result)
{
    switch (result)
    {
        case FileResult::Failed:
            return "Failed";
        case FileResult::AccessDenied:
            return "Access Denied";
        case FileResult::CantOpen:
            return "Can't open File";
        case FileResult::NotOpened:
            return "File not opened";
        case FileResult::CantRead:
            return "Cant read from file";
        case FileResult::CantWrite:
            return "Cant write to file";
        case FileResult::PastEnd:
            return "Input past end of file";
        case FileResult::IncompleteWrite:
            return "Unable to write all bytes";
        default:
            return nullptr;
    }
}

FileDevice::~FileDevice() = default;

void FileDevice::AddRef()
{
    // Only the bits under kCountMask change; the others, such as the primary flag, are carried
    // over.
    mReferences = (mReferences & ~kCountMask) | ((mReferences + 1) & kCountMask);
}

void FileDevice::Release()
{
    uint32_t count = (mReferences - 1) & kCountMask;
    mReferences = (mReferences & ~kCountMask) | count;
    // The test looks at the count alone, so a device still marked primary is deleted too. Nothing
    // may touch the object after this.
    if (count == 0)
    {
        delete this;
    }
}

void FileDevice::SetPrimary(bool primary)
{
    mReferences = primary ? (mReferences | kPrimaryFlag) : (mReferences & ~kPrimaryFlag);
}

// Turns a started transfer into a blocking one. If 100 bytes were asked for and 60 moved, the
// result is shortAnswer: PastEnd for a read, IncompleteWrite for a write. Errors from the start or
// the wait pass through unchanged.
FileResult FileDevice::AwaitTransfer(FileHandle handle, FileResult started, uint32_t count, FileResult shortAnswer)
{
    if (started != FileResult::Ok)
    {
        return started;
    }
    // Starts at the full count, so a device that answers Ok without setting it is taken to have
    // moved everything.
    uint32_t transferred = count;
    FileResult result = GetOverlappedResult(handle, true, transferred, nullptr);
    // Fewer bytes than asked is the end of the file (or of the room), not a silent success.
    return result == FileResult::Ok && transferred < count ? shortAnswer : result;
}

FileResult FileDevice::Read(FileHandle handle, void* buffer, uint32_t count)
{
    // The read is started while the arguments are evaluated, before AwaitTransfer runs. A device
    // that overrides ReadNonBlocking needs GetOverlappedResult as well, or this answers Failed.
    return AwaitTransfer(handle, ReadNonBlocking(handle, buffer, count, 0, nullptr), count, FileResult::PastEnd);
}

FileResult FileDevice::Write(FileHandle handle, const void* buffer, uint32_t count)
{
    return AwaitTransfer(handle, WriteNonBlocking(handle, buffer, count, 0, nullptr), count,
                         FileResult::IncompleteWrite);
}

FileResult FileDevice::Flush(FileHandle)
{
    // Through File::Flush this becomes a sticky error, so a device with nothing to flush has to
    // override it and answer Ok.
    return FileResult::Failed;
}

FileResult FileDevice::OpenNonBlocking(const PathString& path, int mode, FileHandle& handle)
{
    // Without an override the whole open happens inside this call, and the handle is ready on
    // return.
    return Open(path, mode, handle);
}

FileResult FileDevice::CloseNonBlocking(FileHandle handle)
{
    return Close(handle);
}

FileResult FileDevice::ReadNonBlocking(FileHandle, void*, uint32_t, uint32_t, FileRequest)
{
    return FileResult::Failed;
}

FileResult FileDevice::WriteNonBlocking(FileHandle, const void*, uint32_t, uint32_t, FileRequest)
{
    return FileResult::Failed;
}

FileResult FileDevice::CreateOverlappedRequest(FileHandle, FileRequest&)
{
    return FileResult::Failed;
}

FileResult FileDevice::FreeOverlappedRequest(FileHandle, FileRequest)
{
    return FileResult::Failed;
}

FileResult FileDevice::GetOverlappedResult(FileHandle, bool, uint32_t&, FileRequest)
{
    return FileResult::Failed;
}

FileResult FileDevice::Seek(FileHandle, uint64_t, uint64_t&)
{
    return FileResult::Failed;
}

FileResult FileDevice::GetPos(FileHandle, uint64_t&)
{
    return FileResult::Failed;
}

FileResult FileDevice::GetLength(FileHandle, uint64_t&)
{
    return FileResult::Failed;
}

FileResult FileDevice::SetEndOfFile(FileHandle)
{
    return FileResult::Failed;
}

bool FileDevice::ResolvePath(const PathString&, PathString&)
{
    return false;
}

bool FileDevice::MakeDevicePath(const PathString&, PathString&)
{
    return false;
}

bool FileDevice::OwnsPath(const PathString&)
{
    return false;
}

// On a refusal ownerPath is left alone and owner is null. The owner is handed out without an added
// reference, so a caller that keeps it must take its own.
bool FileDevice::FindOwner(const PathString& path, PathString& ownerPath, FileDevice*& owner)
{
    owner = nullptr;
    if (!OwnsPath(path))
    {
        return false;
    }
    ownerPath = path;
    owner = this;
    return true;
}

bool FileDevice::CanMount(FileDevice*)
{
    return true;
}

bool FileDevice::IsPrimary()
{
    return (mReferences & kPrimaryFlag) != 0;
}

int FileDevice::GetMediaType()
{
    return mMedium.mType;
}

int FileDevice::GetNativeHandle(FileHandle)
{
    return 0;
}

int FileDevice::GetNativeOffset(FileHandle)
{
    return 0;
}

bool FileDevice::IsAvailable()
{
    return true;
}

int FileDevice::GetCapabilities()
{
    return mMedium.mCapabilities;
}

int FileDevice::GetSectorSize()
{
    return mMedium.mSectorSize;
}

bool FileDevice::GetExtraFlag()
{
    return false;
}

bool FileDevice::FileExists(const PathString&)
{
    return false;
}

bool FileDevice::DeleteFile(const PathString&)
{
    return false;
}

bool FileDevice::RenameFile(const PathString&, const PathString&)
{
    return false;
}

bool FileDevice::CopyFile(const PathString&, const PathString&)
{
    return false;
}

int FileDevice::GetFileSize(const PathString&)
{
    // An empty file has size 0, so a missing answer has to be -1.
    return -1;
}

int64_t FileDevice::GetCreationTime(const PathString&)
{
    return -1;
}

bool FileDevice::SetCreationTime(const PathString&, int64_t)
{
    return false;
}

int64_t FileDevice::GetModificationTime(const PathString&)
{
    return -1;
}

bool FileDevice::SetModificationTime(const PathString&, int64_t)
{
    return false;
}

int FileDevice::GetAttributes(const PathString&)
{
    return -1;
}

bool FileDevice::SetAttributes(const PathString&, int)
{
    return false;
}

bool FileDevice::CreateDirectory(const PathString&)
{
    return false;
}

bool FileDevice::RemoveDirectory(const PathString&)
{
    return false;
}

bool FileDevice::DirectoryExists(const PathString&)
{
    return false;
}

// Both arrays stay untouched, including entries they already hold.
void FileDevice::ListDirectory(const PathString&, Array<FileInfo>*, Array<FileInfo>*) {}

void FileDevice::OnDeviceMounted(const String&, FileDevice*) {}

void FileDevice::OnDeviceUnmounted(const String&, FileDevice*, bool) {}

bool FileDevice::CopyThroughFiles(const PathString& source, const PathString& destination)
{
    File from;
    File to;
    // The source is opened first, so a missing source never creates the destination. On an early
    // return the File destructors close whatever was opened.
    if (!from.Open(source, FileModeRead) || !to.Open(destination, FileModeCreate))
    {
        return false;
    }
    uint64_t length = from.GetLength();
    // A 100-byte file gets a 100-byte buffer; an empty one gets none and skips the loop, leaving
    // an empty destination.
    uint32_t chunk = length < 65536 ? uint32_t(length) : 65536;
    void* buffer = chunk ? Heap::Allocate(chunk) : nullptr;
    if (chunk && !buffer)
    {
        return false;
    }
    // GetLength gives 0 on failure, which would otherwise pass for an empty file and a successful
    // copy.
    bool ok = !from.HasError() && !to.HasError();
    for (uint64_t done = 0; ok && done < length;)
    {
        // The last round asks only for what is left, since a longer read would come back as
        // PastEnd. 150000 bytes go as 65536, 65536 and 18928.
        uint32_t count = length - done < chunk ? uint32_t(length - done) : chunk;
        ok = from.Read(buffer, count) && to.Write(buffer, count);
        done += count;
    }
    Heap::Free(buffer);
    bool closed = from.Close();
    // Close stands on the left so that it runs even if closing the source failed. Its answer
    // counts because a device that buffers writes may report a failed one only now.
    closed = to.Close() && closed;
    return ok && closed;
}

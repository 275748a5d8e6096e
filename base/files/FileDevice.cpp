#include "base/files/FileDevice.h"

#include "base/files/File.h"
#include "base/system/Heap.h"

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
    mReferences = (mReferences & ~kCountMask) | ((mReferences + 1) & kCountMask);
}

void FileDevice::Release()
{
    uint32_t count = (mReferences - 1) & kCountMask;
    mReferences = (mReferences & ~kCountMask) | count;
    if (count == 0)
    {
        delete this;
    }
}

void FileDevice::SetPrimary(bool primary)
{
    mReferences = primary ? (mReferences | kPrimaryFlag) : (mReferences & ~kPrimaryFlag);
}

bool FileDevice::CanMount(FileDevice*)
{
    return true;
}

bool FileDevice::IsPrimary()
{
    return (mReferences & kPrimaryFlag) != 0;
}

bool FileDevice::GetExtraFlag()
{
    return false;
}

void FileDevice::OnDeviceMounted(const String&, FileDevice*) {}

void FileDevice::OnDeviceUnmounted(const String&, FileDevice*, bool) {}

bool FileDevice::CopyThroughFiles(const PathString& source, const PathString& destination)
{
    File from;
    File to;
    if (!from.Open(source, FileModeRead) || !to.Open(destination, FileModeCreate))
    {
        return false;
    }
    uint64_t length = from.GetLength();
    uint32_t chunk = length < 65536 ? uint32_t(length) : 65536;
    void* buffer = chunk ? Heap::Allocate(chunk) : nullptr;
    if (chunk && !buffer)
    {
        return false;
    }
    bool ok = !from.HasError() && !to.HasError();
    for (uint64_t done = 0; ok && done < length;)
    {
        uint32_t count = length - done < chunk ? uint32_t(length - done) : chunk;
        ok = from.Read(buffer, count) && to.Write(buffer, count);
        done += count;
    }
    Heap::Free(buffer);
    bool closed = from.Close();
    closed = to.Close() && closed;
    return ok && closed;
}

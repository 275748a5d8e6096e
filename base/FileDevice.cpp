/*
 * Gives a file device its base behaviour: a reference count that shares one word with the primary
 * flag, permissive or empty defaults for mounting, and texts for failed results. A device deletes
 * itself when its count reaches zero, so it must live on the heap.
 */
#include "base/FileDevice.h"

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
        // Results not listed above give null, so a caller must check before printing.
        default:
            return nullptr;
    }
}

FileDevice::~FileDevice() = default;

void FileDevice::AddRef()
{
    // Only the bits under the mask take the new count; the other bits, the primary flag among
    // them, are carried over.
    mReferences = (mReferences & ~kCountMask) | ((mReferences + 1) & kCountMask);
}

void FileDevice::Release()
{
    uint32_t count = (mReferences - 1) & kCountMask;
    mReferences = (mReferences & ~kCountMask) | count;
    // Tests the masked count, so a device still marked primary is deleted with its last reference.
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

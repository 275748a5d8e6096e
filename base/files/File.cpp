/*
 * Carries stream calls to whichever device owns the path, and turns the device's result codes into
 * a bool plus a kept error. An open asks FileSystem for the owning device, holds it in mDevice and
 * stores the handle the device gives; later calls pass that handle back. The results go through
 * Check, which records the text of a failure. Closing calls the device first and Reset afterwards,
 * because the device still needs the handle.
 */
#include "base/files/File.h"

#include "base/files/FileSystem.h"

File::File() = default;

File::File(const PathString& path, int mode)
{
    // A constructor answers nothing: a failed open stays in the file's error state (IsOpen, GetLastError).
    (void)Open(path, mode);
}

File::~File()
{
    // A failed open leaves no handle, so there is nothing to close then. The blocking close is
    // used here, and its answer is lost.
    if (IsOpen())
    {
        Close();
    }
}

bool File::Check(FileResult result)
{
    if (result == FileResult::Ok)
    {
        return true;
    }
    // Busy has no text, so it gives false without setting the error flag. Callers for which Busy
    // matters test for it before coming here.
    if (const char* text = GetFileResultText(result))
    {
        Fail(text);
    }
    return false;
}

void File::Fail(const char* text)
{
    mError = 1;
    mLastError = text;
}

void File::Reset()
{
    // The device's reference goes last, once the file no longer names it.
    Counted<FileDevice> device = std::move(mDevice);
    mHandle = kNoFileHandle;
    mMode = 0;
    mName.Clear();
}

bool File::Open(const PathString& path, int mode)
{
    return OpenWith(path, mode, false);
}

bool File::OpenNonBlocking(const PathString& path, int mode)
{
    return OpenWith(path, mode, true);
}

bool File::OpenWith(const PathString& path, int mode, bool nonBlocking)
{
    if (IsOpen())
    {
        Close();
    }
    // Also catches a failure of the Close just above: the new file is not opened until ClearError
    // is called.
    if (mError)
    {
        return false;
    }
    // Mode 4 becomes 6 here, and both the device and mMode get the widened value.
    if (mode & FileModeCreate)
    {
        mode |= FileModeWrite;
    }
    mName = path;
    PathString ownerPath;
    FileDevice* owner = nullptr;
    // The device is opened with ownerPath, while mName keeps the path as the caller gave it.
    if (!FileSystem::FindDeviceForPath(path, ownerPath, owner) || !owner)
    {
        Fail("Invalid device name");
        Reset();
        return false;
    }
    mDevice.Reset(owner);
    FileHandle handle = kNoFileHandle;
    FileResult result =
        nonBlocking ? mDevice->OpenNonBlocking(ownerPath, mode, handle) : mDevice->Open(ownerPath, mode, handle);
    if (result != FileResult::Ok)
    {
        Check(result);
        Reset();
        return false;
    }
    mHandle = handle;
    mMode = mode;
    mWriting = (mode & FileModeWrite) ? 1 : 0;
    return true;
}

bool File::Close()
{
    return CloseWith(false);
}

bool File::CloseNonBlocking()
{
    return CloseWith(true);
}

bool File::CloseWith(bool nonBlocking)
{
    if (!IsOpen())
    {
        // Closing a file that isn't open is itself an error and blocks the next Open. If an error
        // is already set, its text is kept.
        if (!mError)
        {
            Fail("File not opened, can't close");
        }
        return false;
    }
    // A file that already failed is still closed, so that its handle, its device and the data written before
    // the failure are not lost; the answer stays false.
    bool failedBefore = mError != 0;
    FileResult result = FileResult::Failed;
    if (mDevice)
    {
        result = nonBlocking ? mDevice->CloseNonBlocking(mHandle) : mDevice->Close(mHandle);
    }
    // After an earlier failure the result of the close is dropped, so the text of the first
    // failure survives.
    bool ok = failedBefore ? false : Check(result);
    Reset();
    return ok;
}

bool File::Read(void* buffer, uint32_t count)
{
    // An unusable file answers false without a new text, so reading a File that was never opened
    // leaves GetLastError as it was.
    if (!Usable())
    {
        return false;
    }
    return Check(mDevice->Read(mHandle, buffer, count));
}

bool File::Write(const void* buffer, uint32_t count)
{
    if (!Usable())
    {
        return false;
    }
    return Check(mDevice->Write(mHandle, buffer, count));
}

bool File::Flush()
{
    if (!Usable())
    {
        return false;
    }
    return Check(mDevice->Flush(mHandle));
}

bool File::ReadNonBlocking(void* buffer, uint32_t count, uint32_t flags, FileRequest request)
{
    if (!Usable())
    {
        return false;
    }
    FileResult result = mDevice->ReadNonBlocking(mHandle, buffer, count, flags, request);
    // Starting a read while the request is still in flight sets the sticky error, so poll
    // GetOverlappedResult before reusing a request.
    if (result == FileResult::Busy)
    {
        Fail("Previous request still busy");
        return false;
    }
    return Check(result);
}

bool File::WriteNonBlocking(const void* buffer, uint32_t count, uint32_t flags, FileRequest request)
{
    if (!Usable())
    {
        return false;
    }
    FileResult result = mDevice->WriteNonBlocking(mHandle, buffer, count, flags, request);
    if (result == FileResult::Busy)
    {
        Fail("Previous request still busy");
        return false;
    }
    return Check(result);
}

bool File::CreateOverlappedRequest(FileRequest& request)
{
    if (!Usable())
    {
        return false;
    }
    return Check(mDevice->CreateOverlappedRequest(mHandle, request));
}

bool File::FreeOverlappedRequest(FileRequest request)
{
    if (!Usable())
    {
        return false;
    }
    FileResult result = mDevice->FreeOverlappedRequest(mHandle, request);
    if (result == FileResult::Busy)
    {
        Fail("Request still busy");
        return false;
    }
    return Check(result);
}

bool File::GetOverlappedResult(bool wait, bool& done, uint32_t& transferred, FileRequest request)
{
    done = false;
    if (!Usable())
    {
        return false;
    }
    FileResult result = mDevice->GetOverlappedResult(mHandle, wait, transferred, request);
    // A false return means failure, and done alone tells a finished transfer from a running one.
    done = result == FileResult::Ok;
    if (result == FileResult::Busy)
    {
        return true;
    }
    return Check(result);
}

bool File::GetNativeFile(int& nativeHandle, int& nativeOffset, int& mediaType)
{
    if (!Usable())
    {
        return false;
    }
    nativeHandle = mDevice->GetNativeHandle(mHandle);
    nativeOffset = mDevice->GetNativeOffset(mHandle);
    mediaType = mDevice->GetMediaType();
    // The three outputs are written even when the answer is false; a device without native files
    // gives handle 0.
    return nativeHandle > 0;
}

uint64_t File::GetPos()
{
    if (!Usable())
    {
        return 0;
    }
    uint64_t position = 0;
    // A failure normally shows up as position 0, which is also a valid position, so HasError tells
    // them apart.
    Check(mDevice->GetPos(mHandle, position));
    return position;
}

uint64_t File::GetLength()
{
    if (!Usable())
    {
        return 0;
    }
    uint64_t length = 0;
    Check(mDevice->GetLength(mHandle, length));
    return length;
}

uint64_t File::Seek(uint64_t position)
{
    if (!Usable())
    {
        return 0;
    }
    uint64_t newPosition = 0;
    Check(mDevice->Seek(mHandle, position, newPosition));
    return newPosition;
}

bool File::Skip(int64_t count)
{
    if (!Usable())
    {
        return false;
    }
    uint64_t old = GetPos();
    // A negative count works through unsigned wraparound: from 100, a count of -40 gives 60.
    uint64_t target = old + static_cast<uint64_t>(count);
    // With 10 bytes left, skipping 20 on a clamping device moves to the end and answers false,
    // without setting an error.
    return Seek(target) == target;
}

bool File::IsEOF()
{
    // On an unusable file both calls give 0, so this is true and a loop that reads until the end
    // stops.
    return GetPos() >= GetLength();
}

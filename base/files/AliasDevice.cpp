/*
 * Forwards file operations to another device after swapping the alias's name for mTargetPath, and
 * turns the paths that come back into alias paths again. The target is found when the alias is
 * built, or later when the mount notice names the device of mTargetPath. Until then operations
 * answer with a failure value, zero or -1, and CanMount agrees to everything. An unmount notice
 * moves the alias to the device that its target path resolves to, changing mTargetPath and mTarget
 * together. Handles and requests belong to the target and pass through unchanged.
 */
#include "base/files/AliasDevice.h"

#include "base/containers/TextUtilities.h"
#include "base/files/FileSystem.h"

namespace
{

} // namespace

AliasDevice::AliasDevice(const PathString& targetPath, const PathString& name, bool primary)
    : mTargetPath(targetPath), mName(name)
{
    // The name check below needs mTargetPath and mName, which the initialisers have already set.
    // With no such device mounted the alias simply stays unbound, and OnDeviceMounted binds it
    // later.
    SetPrimary(primary);
    if (!NamesItself())
    {
        if (FileDevice* device = FileSystem::FindDevice(PathString::GetDevice(mTargetPath)))
        {
            SetTarget(device);
        }
    }
}

AliasDevice::~AliasDevice()
{
    SetTarget(nullptr);
}

// An alias whose target path is its own name would forward calls to itself if it were bound. The
// constructor and OnDeviceMounted both ask here first, so such an alias never gets a target.
bool AliasDevice::NamesItself() const
{
    return mName.EqualsNoCase(mTargetPath);
}

bool AliasDevice::IsOwnPath(const PathString& path) const
{
    return PathString::GetDevice(path).EqualsNoCase(mName);
}

// With the name "music:" and the target "appdir:Sound/Music/", "music:a.wav" becomes
// "appdir:Sound/Music/a.wav". The two pieces are joined as they are, so a target folder needs its
// closing slash. The device part of path is dropped unchecked; callers to whom it matters test
// IsOwnPath first.
PathString AliasDevice::MapPath(const PathString& path) const
{
    return PathString(mTargetPath + PathString::GetPathAfterDevice(path));
}

// The one place where mTarget changes. It leaves mTargetPath alone, so an alias that loses its
// device still knows which name to wait for.
void AliasDevice::SetTarget(FileDevice* device)
{
    mTarget.Reset(device);
}

// The handle is the target's own, not wrapped or recorded here, so it has a meaning only to the
// device that opened it. The calls that take a handle therefore need no path mapping.
FileResult AliasDevice::Open(const PathString& path, int mode, FileHandle& handle)
{
    return mTarget ? mTarget->Open(MapPath(path), mode, handle) : FileResult::Failed;
}

FileResult AliasDevice::Close(FileHandle handle)
{
    return mTarget ? mTarget->Close(handle) : FileResult::Failed;
}

FileResult AliasDevice::Read(FileHandle handle, void* buffer, uint32_t count)
{
    return mTarget ? mTarget->Read(handle, buffer, count) : FileResult::Failed;
}

FileResult AliasDevice::Write(FileHandle handle, const void* buffer, uint32_t count)
{
    return mTarget ? mTarget->Write(handle, buffer, count) : FileResult::Failed;
}

FileResult AliasDevice::Flush(FileHandle handle)
{
    return mTarget ? mTarget->Flush(handle) : FileResult::Failed;
}

FileResult AliasDevice::OpenNonBlocking(const PathString& path, int mode, FileHandle& handle)
{
    return mTarget ? mTarget->OpenNonBlocking(MapPath(path), mode, handle) : FileResult::Failed;
}

FileResult AliasDevice::CloseNonBlocking(FileHandle handle)
{
    return mTarget ? mTarget->CloseNonBlocking(handle) : FileResult::Failed;
}

FileResult AliasDevice::ReadNonBlocking(FileHandle handle, void* buffer, uint32_t count, uint32_t flags,
                                        FileRequest request)
{
    return mTarget ? mTarget->ReadNonBlocking(handle, buffer, count, flags, request) : FileResult::Failed;
}

FileResult AliasDevice::WriteNonBlocking(FileHandle handle, const void* buffer, uint32_t count, uint32_t flags,
                                         FileRequest request)
{
    return mTarget ? mTarget->WriteNonBlocking(handle, buffer, count, flags, request) : FileResult::Failed;
}

FileResult AliasDevice::CreateOverlappedRequest(FileHandle handle, FileRequest& request)
{
    return mTarget ? mTarget->CreateOverlappedRequest(handle, request) : FileResult::Failed;
}

FileResult AliasDevice::FreeOverlappedRequest(FileHandle handle, FileRequest request)
{
    return mTarget ? mTarget->FreeOverlappedRequest(handle, request) : FileResult::Failed;
}

FileResult AliasDevice::GetOverlappedResult(FileHandle handle, bool wait, uint32_t& transferred, FileRequest request)
{
    return mTarget ? mTarget->GetOverlappedResult(handle, wait, transferred, request) : FileResult::Failed;
}

FileResult AliasDevice::Seek(FileHandle handle, uint64_t position, uint64_t& newPosition)
{
    return mTarget ? mTarget->Seek(handle, position, newPosition) : FileResult::Failed;
}

FileResult AliasDevice::GetPos(FileHandle handle, uint64_t& position)
{
    return mTarget ? mTarget->GetPos(handle, position) : FileResult::Failed;
}

FileResult AliasDevice::GetLength(FileHandle handle, uint64_t& length)
{
    return mTarget ? mTarget->GetLength(handle, length) : FileResult::Failed;
}

FileResult AliasDevice::SetEndOfFile(FileHandle handle)
{
    return mTarget ? mTarget->SetEndOfFile(handle) : FileResult::Failed;
}

// Aliases can stand on aliases: each one replaces its own name and hands the path down, until a
// device that is no alias gives the native path.
bool AliasDevice::ResolvePath(const PathString& path, PathString& native)
{
    if (!mTarget || !IsOwnPath(path))
    {
        return false;
    }
    return mTarget->ResolvePath(MapPath(path), native);
}

// The reverse of ResolvePath, in two attempts. A path already written in the target's terms is
// only re-prefixed: "appdir:Sound/Music/a.wav" loses the 19 characters of "appdir:Sound/Music/"
// and becomes "music:a.wav". Otherwise the target translates the path first, and the result must
// still lie under mTargetPath, as the target may cover more than the alias does.
bool AliasDevice::MakeDevicePath(const PathString& native, PathString& path)
{
    if (!mTarget)
    {
        return false;
    }
    int n = mTargetPath.GetLength();
    if (StartsWithNoCase(native, mTargetPath))
    {
        path = mName + native.Mid(n);
        return true;
    }
    PathString targetResult;
    if (mTarget->MakeDevicePath(native, targetResult) && StartsWithNoCase(targetResult, mTargetPath))
    {
        path = mName + targetResult.Mid(n);
        return true;
    }
    return false;
}

bool AliasDevice::FindOwner(const PathString& path, PathString& ownerPath, FileDevice*& owner)
{
    // Cleared before the tests, so that a refusal here does not leave the caller with an old
    // pointer.
    owner = nullptr;
    if (!mTarget || !IsOwnPath(path))
    {
        return false;
    }
    return mTarget->FindOwner(MapPath(path), ownerPath, owner);
}

// Walks down the chain of targets and refuses when device is found in it, since mounting there
// would close a circle. OnDeviceUnmounted relies on this answer before it takes a new target.
bool AliasDevice::CanMount(FileDevice* device)
{
    if (!mTarget)
    {
        return true;
    }
    if (device == mTarget)
    {
        return false;
    }
    return mTarget->CanMount(device);
}

int AliasDevice::GetMediaType()
{
    return mTarget ? mTarget->GetMediaType() : 0;
}

int AliasDevice::GetNativeHandle(FileHandle handle)
{
    return mTarget ? mTarget->GetNativeHandle(handle) : 0;
}

int AliasDevice::GetNativeOffset(FileHandle handle)
{
    return mTarget ? mTarget->GetNativeOffset(handle) : 0;
}

bool AliasDevice::IsAvailable()
{
    return mTarget ? mTarget->IsAvailable() : false;
}

int AliasDevice::GetCapabilities()
{
    return mTarget ? mTarget->GetCapabilities() : 0;
}

int AliasDevice::GetSectorSize()
{
    return mTarget ? mTarget->GetSectorSize() : 0;
}

bool AliasDevice::FileExists(const PathString& path)
{
    return mTarget && mTarget->FileExists(MapPath(path));
}

bool AliasDevice::DeleteFile(const PathString& path)
{
    return mTarget && mTarget->DeleteFile(MapPath(path));
}

bool AliasDevice::RenameFile(const PathString& oldPath, const PathString& newPath)
{
    return mTarget && mTarget->RenameFile(MapPath(oldPath), MapPath(newPath));
}

bool AliasDevice::CopyFile(const PathString& source, const PathString& destination)
{
    return mTarget && mTarget->CopyFile(MapPath(source), MapPath(destination));
}

// An unbound alias answers -1 here and for times and attributes, because 0 could be a real value.
int AliasDevice::GetFileSize(const PathString& path)
{
    return mTarget ? mTarget->GetFileSize(MapPath(path)) : -1;
}

int64_t AliasDevice::GetCreationTime(const PathString& path)
{
    return mTarget ? mTarget->GetCreationTime(MapPath(path)) : -1;
}

bool AliasDevice::SetCreationTime(const PathString& path, int64_t time)
{
    return mTarget && mTarget->SetCreationTime(MapPath(path), time);
}

int64_t AliasDevice::GetModificationTime(const PathString& path)
{
    return mTarget ? mTarget->GetModificationTime(MapPath(path)) : -1;
}

bool AliasDevice::SetModificationTime(const PathString& path, int64_t time)
{
    return mTarget && mTarget->SetModificationTime(MapPath(path), time);
}

int AliasDevice::GetAttributes(const PathString& path)
{
    return mTarget ? mTarget->GetAttributes(MapPath(path)) : -1;
}

bool AliasDevice::SetAttributes(const PathString& path, int attributes)
{
    return mTarget && mTarget->SetAttributes(MapPath(path), attributes);
}

// The folder behind the alias may not exist yet, and a folder cannot be made below a missing
// parent. The parents are therefore made from the outside in before the requested one.
bool AliasDevice::CreateDirectory(const PathString& path)
{
    if (!mTarget)
    {
        return false;
    }
    if (!mTarget->DirectoryExists(mTargetPath))
    {
        // Make the target directory itself first, one level after the other.
        PathString absolute = PathString::MakeAbsolutePath(mTargetPath);
        PathString device = PathString::GetDevice(absolute);
        PathString rest = PathString::GetPathAfterDevice(absolute);
        rest.NormalisePath();
        // Each slash ends one level: "Sound/Music/" gives "Sound", then "Sound/Music". A last part
        // with no slash after it is not made by this loop.
        for (int slash = rest.Find('/'); slash >= 0; slash = rest.Find('/', slash + 1))
        {
            // A folder that is there already answers false too; the write itself says whether the path holds.
            (void)mTarget->CreateDirectory(PathString(device + rest.Left(slash)));
        }
    }
    return mTarget->CreateDirectory(MapPath(path));
}

bool AliasDevice::RemoveDirectory(const PathString& path)
{
    return mTarget && mTarget->RemoveDirectory(MapPath(path));
}

bool AliasDevice::DirectoryExists(const PathString& path)
{
    return mTarget && mTarget->DirectoryExists(MapPath(path));
}

// Either array may be null when the caller does not want that kind. The null is passed on, so the
// matching local array stays empty and its loop below never touches the null pointer.
void AliasDevice::ListDirectory(const PathString& pattern, Array<FileInfo>* files, Array<FileInfo>* directories)
{
    if (!mTarget)
    {
        return;
    }
    Array<FileInfo> targetFiles;
    Array<FileInfo> targetDirectories;
    mTarget->ListDirectory(MapPath(pattern), files ? &targetFiles : nullptr,
                           directories ? &targetDirectories : nullptr);
    // The target lists full paths in its own terms. The prefix is cut by length and not compared,
    // so the results have to begin with mTargetPath.
    int n = mTargetPath.GetLength();
    for (FileInfo& info : targetFiles)
    {
        info.mPath = mName + info.mPath.Mid(n);
        files->Add(info);
    }
    for (FileInfo& info : targetDirectories)
    {
        info.mPath = mName + info.mPath.Mid(n);
        directories->Add(info);
    }
}

// A newly mounted device with the awaited name replaces an earlier target too, not just a missing
// one. The name is compared with the device part of mTargetPath as it stands now, which an unmount
// may have changed.
void AliasDevice::OnDeviceMounted(const String& name, FileDevice* device)
{
    if (NamesItself() || device == mTarget)
    {
        return;
    }
    if (name.EqualsNoCase(PathString::GetDevice(mTargetPath)))
    {
        SetTarget(device);
    }
}

void AliasDevice::OnDeviceUnmounted(const String&, FileDevice* device, bool failedMount)
{
    if (!mTarget || device != mTarget)
    {
        return;
    }
    // The mount itself failed, so there is nothing to follow. The path is kept, and a later mount
    // under the same name binds the alias again.
    if (failedMount)
    {
        SetTarget(nullptr);
        return;
    }
    // Follow the target path to whatever device covers it now.
    PathString native;
    // The leaving device has to translate the path while it is still the target. If
    // "appdir:Sound/Music/" resolves to "cdrom0:Sound/Music/", the next device is looked up as
    // "cdrom0:". Each early return from here on keeps the present target and path.
    if (!mTarget->ResolvePath(mTargetPath, native))
    {
        return;
    }
    FileDevice* next = FileSystem::FindDevice(PathString::GetDevice(native));
    if (!next || next == mTarget || next == this)
    {
        return;
    }
    PathString nextPath;
    // A device whose own chain leads back here would make a loop of aliases.
    if (!next->CanMount(this) || !next->MakeDevicePath(native, nextPath))
    {
        return;
    }
    // Path and target change together and only after all tests have passed, since a path spelled
    // for one device would be wrong on the other.
    mTargetPath = nextPath;
    SetTarget(next);
}

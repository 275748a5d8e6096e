#pragma once

#include "base/containers/Array.h"
#include "base/containers/PathString.h"
#include "base/containers/String.h"

#include <cstdint>

// The result of every device operation on an open file. File turns codes 1 to 8 into their error texts; 9 means
// the previous request is still running and is not an error by itself.
// Dropping one would lose a failure: a caller that means to says so with a cast to void. (The formatter cannot lay
// out an enum with an attribute, hence the switch.)
// clang-format off
enum class [[nodiscard]] FileResult : int
{
    Ok = 0,
    Failed = 1,
    AccessDenied = 2,
    CantOpen = 3,
    NotOpened = 4,
    CantRead = 5,
    CantWrite = 6,
    PastEnd = 7,
    IncompleteWrite = 8,
    Busy = 9,
};
// clang-format on

// The error text of a failure code; null for Ok, Busy and codes nobody defined.
const char* GetFileResultText(FileResult result);

// A device's per-file handle: opaque, pointer-sized, never 0; kNoFileHandle when none.
using FileHandle = intptr_t;
constexpr FileHandle kNoFileHandle = -1;

// A device's record of one overlapped transfer; null stands for the handle's own default request.
using FileRequest = void*;

// Open mode flags. Create implies write.
enum FileMode : int
{
    FileModeRead = 1,
    FileModeWrite = 2,
    FileModeCreate = 4,
};

// Device capability flags.
enum FileCapability : int
{
    FileCapabilityRead = 1,
    FileCapabilityWrite = 2,
};

// One directory entry. Copies share the path text.
struct FileInfo
{
    PathString mPath;
    uint64_t mSize = 0;
    uint64_t mCreationTime = 0;
    uint64_t mModificationTime = 0;
    // The fourth byte is the read-only flag; the others are always 0.
    uint8_t mFlags[5] = {};
};

// What a device says of its medium, fixed when it is made: media type, capability flags and sector size.
struct FileMedium
{
    int mType = 0;
    int mCapabilities = 0;
    int mSectorSize = 1;
};

// The base of every mounted device. Devices are reference-counted: the mount table holds one reference to each
// mounted device, an open File holds one, an alias holds one on its target. The last release destroys the device.
// A device overrides only what it really does; every other operation refuses, with the answers given below. A few
// primitives stand for whole groups: a device that says which paths it owns (OwnsPath) gets FindOwner, one that states
// its medium (SetMedium) gets the medium queries, and one whose transfers are overlapped (the non-blocking read and
// write and GetOverlappedResult) gets the blocking Read and Write.
class FileDevice
{
public:
    FileDevice() = default;
    FileDevice(const FileDevice&) = delete;
    FileDevice& operator=(const FileDevice&) = delete;
    virtual ~FileDevice();

    void AddRef();
    // Destroys the device when this was the last reference.
    void Release();
    int GetRefCount() const { return static_cast<int>(mReferences & kCountMask); }

    // Handle operations. Open and Close are every device's own; any other operation that a device leaves alone
    // refuses. An operation on a handle then answers Failed: whatever the file, the device cannot do that. The
    // non-blocking open and close default to the blocking ones, for a device whose opens and closes end at once.
    // A handle that names no open file of the device (closed, stale, another device's, made up) is answered
    // NotOpened (no native file, by the native queries) by every operation the device does, and is reported:
    // devices keep their files in a FileHandleTable.
    virtual FileResult Open(const PathString& path, int mode, FileHandle& handle) = 0;
    virtual FileResult Close(FileHandle handle) = 0;
    // By default a non-blocking transfer on the handle's own request, then its result, waited for: fewer bytes than
    // asked answer PastEnd (a read) or IncompleteWrite (a write). A device without non-blocking transfers refuses.
    virtual FileResult Read(FileHandle handle, void* buffer, uint32_t count);
    virtual FileResult Write(FileHandle handle, const void* buffer, uint32_t count);
    virtual FileResult Flush(FileHandle handle);
    virtual FileResult OpenNonBlocking(const PathString& path, int mode, FileHandle& handle);
    virtual FileResult CloseNonBlocking(FileHandle handle);
    virtual FileResult ReadNonBlocking(FileHandle handle, void* buffer, uint32_t count, uint32_t flags,
                                       FileRequest request);
    virtual FileResult WriteNonBlocking(FileHandle handle, const void* buffer, uint32_t count, uint32_t flags,
                                        FileRequest request);
    virtual FileResult CreateOverlappedRequest(FileHandle handle, FileRequest& request);
    virtual FileResult FreeOverlappedRequest(FileHandle handle, FileRequest request);
    virtual FileResult GetOverlappedResult(FileHandle handle, bool wait, uint32_t& transferred, FileRequest request);
    virtual FileResult Seek(FileHandle handle, uint64_t position, uint64_t& newPosition);
    virtual FileResult GetPos(FileHandle handle, uint64_t& position);
    virtual FileResult GetLength(FileHandle handle, uint64_t& length);
    virtual FileResult SetEndOfFile(FileHandle handle);

    // Paths. By default a device has no native names and owns no path.
    virtual bool ResolvePath(const PathString& path, PathString& native);
    virtual bool MakeDevicePath(const PathString& native, PathString& path);
    // Whether the path is one of this device's own.
    virtual bool OwnsPath(const PathString& path);
    // A path the device owns is its own path on this device; otherwise the owner is null and the answer false.
    virtual bool FindOwner(const PathString& path, PathString& ownerPath, FileDevice*& owner);
    virtual bool CanMount(FileDevice* device);
    virtual bool IsPrimary();

    // The medium. By default: the medium as set (at first media type 0, neither readable nor writable, addressed
    // byte by byte), always there, no native file behind a handle (native handle and offset 0).
    virtual int GetMediaType();
    virtual int GetNativeHandle(FileHandle handle);
    virtual int GetNativeOffset(FileHandle handle);
    virtual bool IsAvailable();
    virtual int GetCapabilities();
    virtual int GetSectorSize();
    virtual bool GetExtraFlag();

    // Path queries. Times are in the system's seconds format; -1 when unknown. By default nothing exists: queries
    // answer false, sizes and times -1, attributes -1, changes false, and a listing adds nothing.
    virtual bool FileExists(const PathString& path);
    virtual bool DeleteFile(const PathString& path);
    virtual bool RenameFile(const PathString& oldPath, const PathString& newPath);
    virtual bool CopyFile(const PathString& source, const PathString& destination);
    virtual int GetFileSize(const PathString& path);
    virtual int64_t GetCreationTime(const PathString& path);
    virtual bool SetCreationTime(const PathString& path, int64_t time);
    virtual int64_t GetModificationTime(const PathString& path);
    virtual bool SetModificationTime(const PathString& path, int64_t time);
    virtual int GetAttributes(const PathString& path);
    virtual bool SetAttributes(const PathString& path, int attributes);
    [[nodiscard]] virtual bool CreateDirectory(const PathString& path);
    virtual bool RemoveDirectory(const PathString& path);
    virtual bool DirectoryExists(const PathString& path);
    // Appends one entry per file and per directory; either output may be null.
    virtual void ListDirectory(const PathString& pattern, Array<FileInfo>* files, Array<FileInfo>* directories);

    // Told before another device is mounted.
    virtual void OnDeviceMounted(const String& name, FileDevice* device);
    // Told after a device was unmounted, or after its mount was refused (failedMount true).
    virtual void OnDeviceUnmounted(const String& name, FileDevice* device, bool failedMount);

protected:
    void SetPrimary(bool primary);
    void SetMedium(const FileMedium& medium) { mMedium = medium; }
    // CopyFile of a device with no copy of its own: through two Files (the paths are full, with their device names),
    // 64 KB at a time. A copy that could not read or write everything is not a copy.
    static bool CopyThroughFiles(const PathString& source, const PathString& destination);

private:
    // The blocking end of a transfer started (with that answer) on the handle's own request: its result, waited for;
    // fewer bytes than asked answer shortAnswer.
    FileResult AwaitTransfer(FileHandle handle, FileResult started, uint32_t count, FileResult shortAnswer);

    static constexpr uint32_t kCountMask = 0x00ffffffu;
    static constexpr uint32_t kPrimaryFlag = 0x80000000u;

    uint32_t mReferences = 0;
    FileMedium mMedium;
};

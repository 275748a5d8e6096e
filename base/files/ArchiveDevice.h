#pragma once

#include "base/containers/Array.h"
#include "base/containers/Counted.h"
#include "base/containers/PathString.h"
#include "base/files/FileDevice.h"
#include "base/files/FileHandleTable.h"
#include "base/system/Assert.h"
#include "base/system/Heap.h"

#include <cstdint>
#include <memory>

// One open member of an archive.
struct ArchiveFile
{
    uint8_t mPart = 0;
    // Inside the member.
    uint64_t mPosition = 0;
    // The member's offset in its part file.
    uint64_t mStart = 0;
    uint64_t mSize = 0;
    // The handle's own overlapped request on the inner device, or null.
    FileRequest mRequest = nullptr;
};

// One directory entry of an archive.
struct ArchiveEntry
{
    uint32_t mSize = 0;
    uint32_t mOffset = 0;
    // Into the directory block.
    const char* mName = nullptr;
    uint8_t mPart = 0;
};

// The files of one read-only archive ("cdrom0:FILES.DAT", mounted as "appdir:"), served through the device that holds
// the archive. The directory is read once and the part files stay open for the device's whole life; every member is
// a byte range of one part file, so a member can be handed to the I/O processor by native handle and offset.
//
// The directory comes from the disc, so it is checked before it is used: every name must end inside the directory,
// every part index must name a part file, every member must lie inside its part file, the entries must fit the
// directory and the directory the archive, and the names must be sorted. The archive holds its members too, so a
// directory that fits it may still be more than the heap can hold: its memory is asked for in a way that may fail.
// An archive that fails any of this is refused with a report and the device serves nothing.
//
// The archive is read-only and has no directories of its own: writes, changes and listings refuse.
class ArchiveDevice : public FileDevice
{
public:
    static constexpr uint32_t kHeaderSize = 24;
    static constexpr uint32_t kEntrySize = 16;

    ArchiveDevice(const PathString& archivePath, const PathString& name);
    ~ArchiveDevice() override;

    FileResult Open(const PathString& path, int mode, FileHandle& handle) override;
    FileResult Close(FileHandle handle) override;
    FileResult Read(FileHandle handle, void* buffer, uint32_t count) override;
    FileResult ReadNonBlocking(FileHandle handle, void* buffer, uint32_t count, uint32_t flags,
                               FileRequest request) override;
    FileResult CreateOverlappedRequest(FileHandle handle, FileRequest& request) override;
    FileResult FreeOverlappedRequest(FileHandle handle, FileRequest request) override;
    FileResult GetOverlappedResult(FileHandle handle, bool wait, uint32_t& transferred, FileRequest request) override;
    FileResult Seek(FileHandle handle, uint64_t position, uint64_t& newPosition) override;
    FileResult GetPos(FileHandle handle, uint64_t& position) override;
    FileResult GetLength(FileHandle handle, uint64_t& length) override;

    // A member's native name is the archive's path, '/' and the member's name.
    bool ResolvePath(const PathString& path, PathString& native) override;
    bool MakeDevicePath(const PathString& native, PathString& path) override;
    bool OwnsPath(const PathString& path) override;

    int GetMediaType() override;
    int GetNativeHandle(FileHandle handle) override;
    int GetNativeOffset(FileHandle handle) override;
    int GetSectorSize() override;

    bool FileExists(const PathString& path) override;
    int GetFileSize(const PathString& path) override;
    // The archive's own creation time for every member.
    int64_t GetCreationTime(const PathString& path) override;
    int64_t GetModificationTime(const PathString& path) override;

    const PathString& GetArchivePath() const { return mArchivePath; }
    const PathString& GetName() const { return mName; }
    FileDevice* GetInner() const { return mInner.Get(); }
    int GetPartCount() const { return mPartHandles.GetCount(); }
    int GetEntryCount() const { return mEntryCount; }
    const ArchiveEntry& GetEntry(int index) const
    {
        DROVMARK_ASSERT(index >= 0 && index < mEntryCount);
        return mEntries[index];
    }
    // Where the inner device was last sought to; the copy of a member nearest after it is opened.
    uint64_t GetInnerPosition() const { return mInnerPosition; }

private:
    // The path of part i on the inner device: part 0 is the archive itself.
    PathString GetPartPath(int part) const;
    bool OpenParts(uint32_t& directorySize, uint32_t& entryCount);
    bool ReadDirectory(uint32_t directorySize, uint32_t entryCount);
    bool CheckDirectory();
    // Reports why the archive is refused; always false.
    bool Refuse(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // Gives back everything the construction took: the device then serves nothing.
    void Shutdown();
    // The entries of the path's name: the index of the first and their count (0 when none).
    int FindEntries(const PathString& path, int& first);
    bool IsOwnDevice(const PathString& path) const;

    PathString mArchivePath;
    PathString mName;
    Counted<FileDevice> mInner;
    Array<FileHandle> mPartHandles;
    int64_t mTimeStamp = -1;
    Array<uint64_t> mPartLengths;
    uint64_t mInnerPosition = 0;
    uint8_t mPartCount = 0;
    int mEntryCount = 0;
    std::unique_ptr<ArchiveEntry[], HeapBlockDeleter> mEntries;
    // The directory as read: entries, then names.
    std::unique_ptr<char[], HeapBlockDeleter> mDirectory;
    int mMaxNameLength = 0;
    Array<char> mNameBuffer;
    FileHandleTable<ArchiveFile> mFiles{"ArchiveDevice"};
};

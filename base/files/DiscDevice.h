#pragma once

#include "base/containers/PathString.h"
#include "base/files/FileDevice.h"
#include "base/files/FileHandleTable.h"

#include <cstdint>

// One overlapped read: bytes in flight, 0 when done, a negative code on failure.
struct CdDvdRequest
{
    int32_t mPending = 0;
    int32_t mRequested = 0;
};

// One open file of a CdDvdDevice, named by the device's handle. Its completion words (counters, and the handle and
// length a non-blocking open fills) are written by the file module, so it lives in guest memory. It owns its buffers.
struct CdDvdFile
{
    static constexpr uint32_t kNoBlock = 0xffffffffu;

    CdDvdFile() = default;
    CdDvdFile(const CdDvdFile&) = delete;
    CdDvdFile& operator=(const CdDvdFile&) = delete;
    ~CdDvdFile();

    // Two buffers of mBufferSize in one block aligned to 64 bytes, allocated on the first transfer.
    uint8_t* mBuffers = nullptr;
    int mCurrent = 0;
    uint32_t mBufferOffset[2] = {kNoBlock, kNoBlock};
    uint8_t* mData = nullptr;
    uint32_t mPosition = 0;
    uint32_t mBufferSize = 32768;
    uint8_t mDirty = 0;
    PathString mPath;
    uint16_t mMode = 0;
    // The module's handle: 0 while a non-blocking open is in flight, negative when the open failed.
    int32_t mNativeHandle = 0;
    uint32_t mBufferStart = 0;
    uint32_t mLength = 0;
    int32_t mReadCounter = 0;
    int32_t mWriteCounter = 0;
    CdDvdRequest mDefaultRequest;
};

// The device of files that the I/O processor reads through the file module: the disc ("cdrom0:", rooted at
// "cdrom0:\\") and any other root handed to the module by name ("iop-modules:", rooted at "binaries:"). Each open file
// keeps two 32 KB buffers with one block of read-ahead and write-back; overlapped reads go straight into the caller's
// memory. Path-level queries use the I/O processor's own file calls.
class CdDvdDevice : public FileDevice
{
public:
    static constexpr uint32_t kBufferSize = 32768;
    static constexpr int kDiscSectorSize = 2048;
    // Overlapped reads with this flag need only 64-byte file positions.
    static constexpr uint32_t kFlagAligned64 = 0x08000000;

    // root: the native prefix ("cdrom0:\\"); name: the device name.
    CdDvdDevice(const PathString& root, const PathString& name);
    ~CdDvdDevice() override;

    FileResult Open(const PathString& path, int mode, FileHandle& handle) override;
    FileResult Close(FileHandle handle) override;
    FileResult Read(FileHandle handle, void* buffer, uint32_t count) override;
    FileResult Write(FileHandle handle, const void* buffer, uint32_t count) override;
    FileResult Flush(FileHandle handle) override;
    FileResult OpenNonBlocking(const PathString& path, int mode, FileHandle& handle) override;
    FileResult CloseNonBlocking(FileHandle handle) override;
    FileResult ReadNonBlocking(FileHandle handle, void* buffer, uint32_t count, uint32_t flags,
                               FileRequest request) override;
    FileResult CreateOverlappedRequest(FileHandle handle, FileRequest& request) override;
    FileResult FreeOverlappedRequest(FileHandle handle, FileRequest request) override;
    FileResult GetOverlappedResult(FileHandle handle, bool wait, uint32_t& transferred, FileRequest request) override;
    FileResult Seek(FileHandle handle, uint64_t position, uint64_t& newPosition) override;
    FileResult GetPos(FileHandle handle, uint64_t& position) override;
    FileResult GetLength(FileHandle handle, uint64_t& length) override;

    // On the disc "cdrom0:data/a.bin" becomes "\\DATA\\A.BIN;1"; elsewhere the root followed by the normalised path.
    bool ResolvePath(const PathString& path, PathString& native) override;
    bool MakeDevicePath(const PathString& native, PathString& path) override;
    bool OwnsPath(const PathString& path) override;

    int GetNativeHandle(FileHandle handle) override;

    bool FileExists(const PathString& path) override;
    bool DeleteFile(const PathString& path) override;
    bool CopyFile(const PathString& source, const PathString& destination) override;
    int GetFileSize(const PathString& path) override;
    int64_t GetCreationTime(const PathString& path) override;
    bool SetCreationTime(const PathString& path, int64_t time) override;
    int64_t GetModificationTime(const PathString& path) override;
    bool SetModificationTime(const PathString& path, int64_t time) override;
    int GetAttributes(const PathString& path) override;
    [[nodiscard]] bool CreateDirectory(const PathString& path) override;
    bool RemoveDirectory(const PathString& path) override;
    bool DirectoryExists(const PathString& path) override;
    void ListDirectory(const PathString& pattern, Array<FileInfo>* files, Array<FileInfo>* directories) override;

    // A counter value as a result: > 0 busy (9), 0 done, -1 to -5 the failures 1, 5, 6, 7, 8, below -5 failed (1).
    static FileResult DecodeCounter(int32_t value);

    // The record of an open file, or null (reported as any lookup); for tests that watch its completion words.
    const CdDvdFile* GetFile(FileHandle handle) const { return mFiles.Find(handle); }

private:
    bool IsWritable(const CdDvdFile* file) const;
    // Makes the current buffer hold the block at mBufferStart, starting the read-ahead of the block after it.
    FileResult FillBuffer(CdDvdFile* file);
    FileResult WaitForTransfers(CdDvdFile* file);
    FileResult WriteBack(CdDvdFile* file);
    // Waits for a non-blocking open still in flight.
    void WaitForOpen(FileHandle handle, CdDvdFile* file);
    uint8_t* BufferAt(CdDvdFile* file, int index) const;
    // The checks a transfer makes before it starts, waiting for an open in flight: the file is set when the transfer
    // is to start, null with the answer otherwise (Ok for nothing to move).
    FileResult StartTransfer(FileHandle handle, bool write, const void* buffer, uint32_t count, CdDvdFile*& file);

    PathString mRoot;
    PathString mName;
    int mMedia;
    FileHandleTable<CdDvdFile> mFiles{"CdDvdDevice"};
};

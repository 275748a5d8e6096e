#pragma once

#include "base/files/FileDevice.h"
#include "base/files/FileHandleTable.h"

#include <string>

// The record of a file open on a HostFolderDevice, defined with the device.
struct HostFolderFile;

// A device over a folder of the host, for tests that need real files. Names resolve without regard to case, as on
// the disc; a path that would leave the folder ('..') or pass through a symbolic link is refused with the device's
// failure result and a report. Transfers complete at once, so non-blocking and overlapped requests are never busy. The
// host keeps no creation time (-1), and no file-module handle stands behind these files (native handle 0).
class HostFolderDevice : public FileDevice
{
public:
    // root: the host folder; name: the device name, with its ':'.
    HostFolderDevice(const std::string& root, const PathString& name);
    ~HostFolderDevice() override;

    FileResult Open(const PathString& path, int mode, FileHandle& handle) override;
    FileResult Close(FileHandle handle) override;
    FileResult Read(FileHandle handle, void* buffer, uint32_t count) override;
    FileResult Write(FileHandle handle, const void* buffer, uint32_t count) override;
    FileResult Flush(FileHandle handle) override;
    FileResult ReadNonBlocking(FileHandle handle, void* buffer, uint32_t count, uint32_t flags,
                               FileRequest request) override;
    FileResult WriteNonBlocking(FileHandle handle, const void* buffer, uint32_t count, uint32_t flags,
                                FileRequest request) override;
    FileResult CreateOverlappedRequest(FileHandle handle, FileRequest& request) override;
    FileResult FreeOverlappedRequest(FileHandle handle, FileRequest request) override;
    FileResult GetOverlappedResult(FileHandle handle, bool wait, uint32_t& transferred, FileRequest request) override;
    FileResult Seek(FileHandle handle, uint64_t position, uint64_t& newPosition) override;
    FileResult GetPos(FileHandle handle, uint64_t& position) override;
    FileResult GetLength(FileHandle handle, uint64_t& length) override;
    FileResult SetEndOfFile(FileHandle handle) override;

    // Native names are the host paths.
    bool ResolvePath(const PathString& path, PathString& native) override;
    bool MakeDevicePath(const PathString& native, PathString& path) override;
    bool OwnsPath(const PathString& path) override;

    bool FileExists(const PathString& path) override;
    bool DeleteFile(const PathString& path) override;
    bool RenameFile(const PathString& oldPath, const PathString& newPath) override;
    bool CopyFile(const PathString& source, const PathString& destination) override;
    int GetFileSize(const PathString& path) override;
    int64_t GetModificationTime(const PathString& path) override;
    bool SetModificationTime(const PathString& path, int64_t time) override;
    int GetAttributes(const PathString& path) override;
    bool SetAttributes(const PathString& path, int attributes) override;
    [[nodiscard]] bool CreateDirectory(const PathString& path) override;
    bool RemoveDirectory(const PathString& path) override;
    bool DirectoryExists(const PathString& path) override;
    void ListDirectory(const PathString& pattern, Array<FileInfo>* files, Array<FileInfo>* directories) override;

private:
    // The host path of a device path: every element found without regard to case under the root. The last element
    // may be missing when lastMayBeMissing is set (a file or directory about to be made).
    bool Resolve(const PathString& path, bool lastMayBeMissing, std::string& host) const;

    std::string mRoot;
    PathString mName;
    FileHandleTable<HostFolderFile> mFiles;
};

// A fresh folder under the host's temporary directory, removed with everything in it on destruction.
class HostTemporaryFolder
{
public:
    HostTemporaryFolder();
    ~HostTemporaryFolder();
    HostTemporaryFolder(const HostTemporaryFolder&) = delete;
    HostTemporaryFolder& operator=(const HostTemporaryFolder&) = delete;

    const std::string& GetPath() const { return mPath; }
    // Fixture helpers; relative paths below the folder, '/' separated.
    bool WriteFile(const std::string& relative, const std::string& bytes) const;
    [[nodiscard]] bool ReadFile(const std::string& relative, std::string& bytes) const;
    bool MakeDirectory(const std::string& relative) const;
    bool MakeSymbolicLink(const std::string& target, const std::string& relative) const;
    // A FIFO: opening it for reading waits for a writer.
    bool MakeFifo(const std::string& relative) const;
    bool Exists(const std::string& relative) const;

private:
    std::string mPath;
};

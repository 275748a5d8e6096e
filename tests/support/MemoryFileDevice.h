#pragma once

#include "base/files/FileDevice.h"
#include "base/files/FileHandleTable.h"

#include <cstdint>
#include <map>
#include <string>

// A device whose files live in memory, for tests. It keeps the device contract: result codes 0 to 9, reads and seeks
// past the end deliver what is there and answer 7, overlapped requests stay busy (9) for a scripted number of
// polls, and any operation can be scripted to fail with any code.
//
// Paths are "name:dir/file"; the text after the device is the file's key, compared without regard to case. With a
// native root ("mem0:\\") the device also converts paths to native names and back, like the disc.
class MemoryFileDevice : public FileDevice
{
public:
    explicit MemoryFileDevice(const char* name, const char* nativeRoot = "", bool primary = false,
                              int capabilities = FileCapabilityRead | FileCapabilityWrite);
    ~MemoryFileDevice() override;

    // Fixture data.
    void SetFile(const std::string& key, const std::string& bytes);
    bool HasFile(const std::string& key) const;
    std::string GetFile(const std::string& key) const;
    void AddDirectory(const std::string& key);

    // Scripting. An operation named here ("Open", "Read", "Seek", "GetOverlappedResult", ...) answers the code
    // instead of doing its work until the script is cleared.
    void FailOperation(const std::string& operation, FileResult code) { mFailures[operation] = code; }
    void ClearFailures() { mFailures.clear(); }
    // Overlapped transfers started from now on stay busy for this many polls (calls without waiting, or rounds of
    // a waiting call).
    void SetBusyPolls(int polls) { mBusyPolls = polls; }
    int GetOpenCount() const { return mOpenFiles.GetCount(); }
    // Set on destruction, so tests can see when the last reference went.
    bool* mDestroyedFlag = nullptr;

    FileResult Open(const PathString& path, int mode, FileHandle& handle) override;
    FileResult Close(FileHandle handle) override;
    FileResult Read(FileHandle handle, void* buffer, uint32_t count) override;
    FileResult Write(FileHandle handle, const void* buffer, uint32_t count) override;
    FileResult Flush(FileHandle handle) override;
    FileResult OpenNonBlocking(const PathString& path, int mode, FileHandle& handle) override;
    FileResult CloseNonBlocking(FileHandle handle) override;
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

    bool ResolvePath(const PathString& path, PathString& native) override;
    bool MakeDevicePath(const PathString& native, PathString& path) override;
    bool OwnsPath(const PathString& path) override;

    int GetNativeHandle(FileHandle handle) override;

    bool FileExists(const PathString& path) override;
    bool DeleteFile(const PathString& path) override;
    bool RenameFile(const PathString& oldPath, const PathString& newPath) override;
    bool CopyFile(const PathString& source, const PathString& destination) override;
    int GetFileSize(const PathString& path) override;
    int GetAttributes(const PathString& path) override;
    bool CreateDirectory(const PathString& path) override;
    bool RemoveDirectory(const PathString& path) override;
    bool DirectoryExists(const PathString& path) override;
    void ListDirectory(const PathString& pattern, Array<FileInfo>* files, Array<FileInfo>* directories) override;

    // What the device is told of other devices from now on, in order: "mounted name ", "unmounted name ", "refused
    // name ". Only while asked: a device that stays mounted through every input of a fuzzer is told of millions of
    // mounts.
    void RecordNotifications();
    const std::string& GetNotifications() const { return mNotifications; }
    void OnDeviceMounted(const String& name, FileDevice* device) override;
    void OnDeviceUnmounted(const String& name, FileDevice* device, bool failedMount) override;

private:
    struct Request
    {
        bool mInFlight = false;
        int mPolls = 0;
        uint8_t* mBuffer = nullptr;
        std::string mData;
        uint32_t mRequested = 0;
        FileResult mResult = FileResult::Ok;
    };
    struct OpenFile
    {
        std::string mKey;
        uint64_t mPosition = 0;
        int mMode = 0;
        Request mDefaultRequest;
    };
    FileHandleTable<OpenFile> mOpenFiles;

    // The key of a path on this device: lower case, '/' separated, without leading '/'.
    std::string KeyOf(const PathString& path) const;
    bool Scripted(const char* operation, FileResult& code) const;
    bool Poll(Request& request);

    std::string mName;
    std::string mNativeRoot;
    struct Entry
    {
        std::string mName; // as first given, for listings
        std::string mData;
    };
    // By lower-case key.
    std::map<std::string, Entry> mFiles;
    std::map<std::string, std::string> mDirectories;
    std::map<std::string, FileResult> mFailures;
    int mBusyPolls = 0;
    bool mRecordingNotifications = false;
    std::string mNotifications;
};

#pragma once

#include "base/containers/PathString.h"
#include "base/files/FileDevice.h"

#include <cstdint>

struct HostCardEntry;

// The record of an open file on a memory card.
struct MemoryCardFile
{
    // The card library's file; -1 until the open has completed.
    int mCardHandle = -1;
    int mMode = 0;
};

// The device of one memory card ("mc00:" for port 0, "mc10:" for port 1). Every card operation is a command of the
// card library, which runs one at a time for all cards: non-blocking operations start a command and remember it,
// blocking ones start it and wait, and every operation first collects the command still in flight.
class MemoryCardDevice : public FileDevice
{
public:
    MemoryCardDevice(int port, int slot, const PathString& name);
    ~MemoryCardDevice() override;

    // The card state for a card-information result and format flag: 1 the same formatted card, 2 another
    // formatted card, 3 an unformatted card, 4 a card the library reports with -5, 0 no usable card.
    static int StateFromCardInfo(int result, bool formatted);

    FileResult Open(const PathString& path, int mode, FileHandle& handle) override;
    FileResult Close(FileHandle handle) override;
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

    // Native names are the card's own paths ("SAVE/PROFILE"); a native name of this card's port ("mc0:SAVE/X")
    // is taken back as a device path.
    bool ResolvePath(const PathString& path, PathString& native) override;
    bool MakeDevicePath(const PathString& native, PathString& path) override;
    bool OwnsPath(const PathString& path) override;

    int GetNativeHandle(FileHandle handle) override;
    bool IsAvailable() override;

    bool FileExists(const PathString& path) override;
    bool DeleteFile(const PathString& path) override;
    bool RenameFile(const PathString& oldPath, const PathString& newPath) override;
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

    // Starts deleting a file (or an empty directory); the next operation collects the result.
    virtual FileResult DeleteFileNonBlocking(const PathString& path);
    // Starts making a directory (its path may end with the separator); the next operation collects the result.
    FileResult CreateDirectoryNonBlocking(const PathString& path);

    // Starts a card-information request; its result becomes the card state when it is collected.
    FileResult RequestCardInfo();
    // Starts formatting the card.
    FileResult Format();
    // The state of the last completed card-information request; freeSpace in 1024-byte units less two.
    int GetCardState(int& freeSpace, bool& formatted);

    const PathString& GetName() const { return mName; }
    int GetPort() const { return mPort; }
    int GetSlot() const { return mSlot; }

    // The card command in flight for all card devices (its library function number, -1 none) and the number of
    // card devices; for tests.
    static int GetPendingOp();
    static int GetInstanceCount();

private:
    // Collects the command in flight, waiting for it.
    void WaitForPending();
    // Runs a command started with the given answer to its end; its result, or the refusal.
    int RunCommand(int started);
    // Asks the card for the one entry of a device path: the number found (0 or 1); the entry is zeroed when none.
    int QueryEntry(const PathString& path, HostCardEntry& entry);
    bool OnThisDevice(const PathString& path) const;
    bool SetTime(const PathString& path, int64_t time, int flag);
    // The checks a read or a write makes before it starts, waiting for the command in flight: the file is set when
    // the transfer is to start, null with the answer otherwise (Ok for nothing to move).
    FileResult StartTransfer(FileHandle handle, int mode, const void* buffer, uint32_t count, MemoryCardFile*& file);

    int mPort;
    int mSlot;
    PathString mName;
    int mCardState = 0;
    int mCardType = 0;
    int mFormatted = 0;
    int mFreeSpace = 0;
};

#pragma once

#include "host/memcard/HostMemoryCardLibrary.h"

#include <atomic>
#include <cstdint>
#include <ctime>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

struct stat;

// The memory-card library over host folders. The card in port p, slot s is the folder "<root>/mc<p><s>": no folder
// is no card; a folder without the card's own index file is an unformatted card; with it, a formatted one. The index
// file (a small text file of ours inside the card folder) names the card and keeps each entry's creation date, so
// that dates survive rewrites. Each card holds kDefaultCapacity bytes (in 1024-byte clusters) unless told otherwise.
//
// Names on a card are paths of elements of at most 31 characters separated by '/', with one optional leading '/';
// empty elements, "." and "..", '\\', control characters and wildcards outside a directory query are refused, so no
// command reaches outside the card's folder. Symbolic links inside a card are neither followed nor listed.
//
// A file opened for writing is written to a temporary copy beside it, which replaces the file (rename) when the file
// is flushed or closed; a crash, a failed write or a pulled card before then leaves the old file whole. Leftover
// copies are not card entries (their names are too long to be card names) and are removed when the card is next
// seen as newly inserted.
//
// Commands finish at the first HostPoll after they were started (or later: GetCommandDelay), one at a time. With the
// worker thread on (the game's library), a command's work runs on a thread of its own from that poll on, and the
// command finishes at the first poll after the work is done: a slow host disc (each file that closes is made durable
// before it takes its name) then never holds up a poll, as the console's card never held up a frame. A caller that
// waits for a command (Sync blocking) runs its work at once instead. The caller sees the same protocol either way;
// only the number of polls a command takes differs.
class HostFolderMemoryCards : public HostMemoryCardLibrary
{
public:
    static constexpr int kClusterSize = 1024;
    static constexpr int kDefaultCapacity = 8 * 1024 * 1024;
    static constexpr int kMaxOpenFiles = 16;
    static constexpr int kPorts = 2;
    static constexpr int kSlots = 4;
    // The card's own files; longer than any card name, so they never show as entries.
    static const char* const kIndexFileName;
    static const char* const kPartialWritePrefix;

    explicit HostFolderMemoryCards(const std::string& root, int capacityBytes = kDefaultCapacity);
    ~HostFolderMemoryCards() override;

    const std::string& GetRoot() const { return mRoot; }
    std::string GetCardFolder(int port, int slot) const;
    // Makes the card's folder (formatted: with an empty index). False when it exists already or cannot be made; a
    // folder that cannot be made would only show as no card, so the path and the host's error are reported.
    bool InsertCard(int port, int slot, bool formatted);
    // Makes the root folder with every folder missing above it; a root made now is a console set up for the first
    // time, which has a formatted card in port 0. A root that cannot be made is reported with the host's error (every
    // port then shows no card): false.
    [[nodiscard]] bool SetUpRoot();

    [[nodiscard]] int Init() override;
    void End() override;
    int GetInfo(int port, int slot, int* type, int* freeClusters, int* formatted) override;
    [[nodiscard]] int Open(int port, int slot, const char* name, int flags) override;
    int Close(int fd) override;
    int Seek(int fd, int offset, int origin) override;
    int Read(int fd, void* buffer, int size) override;
    int Write(int fd, const void* buffer, int size) override;
    int Flush(int fd) override;
    int MakeDirectory(int port, int slot, const char* name) override;
    int GetDirectory(int port, int slot, const char* name, int maxEntries, HostCardEntry* table) override;
    int SetFileInfo(int port, int slot, const char* name, const HostCardEntry* info, int flags) override;
    int Delete(int port, int slot, const char* name) override;
    int Format(int port, int slot) override;
    int Rename(int port, int slot, const char* oldName, const char* newName) override;
    int Sync(bool block, int& function, int& result) override;

    bool IsCommandPending() const { return mCommand.mActive; }
    // Runs the commands' work on a thread of their own; switched only while no command is in flight (false then).
    bool SetWorkerThread(bool on);

protected:
    // Hooks for the scripted fake.
    // Polls a command waits before it runs; 0 runs it at the first poll.
    virtual int GetCommandDelay(int function);
    // Called as a command is about to start; true refuses it.
    virtual bool RefuseCommand(int function);
    // A scripted card-information answer: true to answer result instead of looking at the folder.
    virtual bool ScriptedCardInfo(int port, int slot, int& result);
    // How many bytes of a write of size reach the card before it fails as if pulled; -1 for all of them.
    virtual int LimitWrite(int size);
    // The time new entries are dated with.
    virtual time_t Now();

private:
    struct Command
    {
        bool mActive = false;
        bool mDone = false;
        int mFunction = 0;
        int mPollsLeft = 0;
        int mResult = 0;
        std::function<int()> mRun;
    };

    struct OpenFile
    {
        bool mUsed = false;
        int mPort = 0;
        int mSlot = 0;
        uint64_t mFolderDevice = 0;
        uint64_t mFolderInode = 0;
        std::string mPath;
        std::string mHost;
        int mFlags = 0;
        int64_t mPosition = 0;
        int mFd = -1;
        int mTempFd = -1;
        std::string mTempHost;
        bool mBroken = false;
    };

    struct Index
    {
        bool mPresent = false;
        std::string mCardId;
        std::map<std::string, HostCardDate> mCreation;
    };

    static void PollAll(void* context);
    void OnPoll();
    int Start(int function, std::function<int()> run);
    bool ValidCard(int port, int slot) const;
    // The card's state: HostCardNoCard, HostCardUnformatted or 0 (formatted).
    int CardStatus(int port, int slot) const;
    // Resolves a card path under a formatted card. lastMayBeMissing: the last element need not exist.
    int ResolveName(int port, int slot, const char* name, bool wildcardLast, std::vector<std::string>& elements,
                    std::string& host) const;
    // Resolves the path of an existing entry (a file or a folder) of a formatted card: 0, HostCardNoEntry or the
    // error of ResolveName.
    int ResolveEntry(int port, int slot, const std::string& name, std::vector<std::string>& elements, std::string& host,
                     struct stat& status) const;
    bool LoadIndex(int port, int slot, Index& index) const;
    bool SaveIndex(int port, int slot, const Index& index) const;
    HostCardDate CreationOf(const Index& index, const std::string& path, const std::string& host) const;
    int64_t UsedClusters(const std::string& folder) const;
    OpenFile* GetFile(int fd);
    bool SameCard(const OpenFile& file) const;
    int Commit(OpenFile& file);
    void DiscardTemporary(OpenFile& file);
    void CloseFile(OpenFile& file, bool commit);
    bool IsOpen(int port, int slot, const std::string& path, bool orBelow) const;
    void RemovePartialWrites(const std::string& folder) const;
    void FillEntry(HostCardEntry& entry, const char* name, const std::string& host, const Index& index,
                   const std::string& path) const;

    int RunGetInfo(int port, int slot, int* type, int* freeClusters, int* formatted);
    int RunOpen(int port, int slot, const std::string& name, int flags);
    int RunSeek(int fd, int offset, int origin);
    int RunRead(int fd, void* buffer, int size);
    int RunWrite(int fd, const void* buffer, int size);
    int RunMakeDirectory(int port, int slot, const std::string& name);
    int RunGetDirectory(int port, int slot, const std::string& name, int maxEntries, HostCardEntry* table);
    int RunSetFileInfo(int port, int slot, const std::string& name, const HostCardEntry& info, int flags);
    int RunDelete(int port, int slot, const std::string& name);
    int RunFormat(int port, int slot);
    int RunRename(int port, int slot, const std::string& oldName, const std::string& newName);

    // Waits for the command's work on the worker, if it runs there.
    void JoinWorker();

    std::string mRoot;
    int64_t mCapacityClusters;
    bool mInitialised = false;
    Command mCommand;
    bool mUseWorker = false;
    // The work of the command in flight while it runs on the worker; its result is written before mWorkDone.
    std::thread mWorker;
    int mWorkResult = 0;
    std::atomic<bool> mWorkDone{false};
    std::vector<OpenFile> mFiles;
    // The card each port and slot showed last ("" none), so that another card is reported once.
    std::string mLastSeen[kPorts][kSlots];
};

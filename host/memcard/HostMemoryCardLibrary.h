#pragma once

#include <cstdint>
#include <string>

// The console's memory-card library as the card device calls it. Cards are addressed by port and slot. The library
// runs one command at a time: each call below starts a command and answers at once (0 started, negative refused);
// the command finishes later, at a host delivery point (HostPoll), and Sync reports which function finished and its
// result. Outputs a command writes through pointers (card information, read data, directory entries) are written
// when it finishes, so they must stay valid until then.

// The function numbers Sync reports.
enum HostCardFunction : int
{
    HostCardGetInfo = 1,
    HostCardOpen = 2,
    HostCardClose = 3,
    HostCardSeek = 4,
    HostCardRead = 5,
    HostCardWrite = 6,
    HostCardFlush = 10,
    HostCardMakeDirectory = 11,
    HostCardGetDirectory = 13,
    HostCardSetFileInfo = 14,
    HostCardDelete = 15,
    HostCardFormat = 16,
    HostCardRename = 19,
};

// Results. Card information answers 0 (the same card as last time), HostCardNewFormatted or HostCardNewUnformatted
// once after another card was inserted, HostCardNoCard, or any other negative code for a card it cannot use. Every
// other function answers a count or a position (>= 0), or one of the negative codes.
enum HostCardResult : int
{
    HostCardNewFormatted = -1,
    HostCardNewUnformatted = -2,
    HostCardNoSpace = -3,
    HostCardNoEntry = -4,
    HostCardDenied = -5,
    HostCardTooManyOpen = -7,
    HostCardExists = -8,
    HostCardNotEmpty = -9,
    HostCardNoCard = -10,
    HostCardBadName = -11,
    HostCardIoError = -12,
    HostCardUnformatted = -13,
    HostCardBadHandle = -14,
    HostCardBadArgument = -15,
    // Returned by the starting calls: another command still runs, the library is not initialised, or an argument
    // is unusable.
    HostCardRefused = -20,
};

// Open flags.
enum HostCardOpenFlag : int
{
    HostCardOpenRead = 1,
    HostCardOpenWrite = 2,
    // Makes the file when it is missing; an existing file keeps its bytes.
    HostCardOpenCreate = 0x200,
};

// Seek origins.
enum HostCardSeekOrigin : int
{
    HostCardSeekSet = 0,
    HostCardSeekCurrent = 1,
    HostCardSeekEnd = 2,
};

// Change flags of SetFileInfo.
enum HostCardInfoFlag : int
{
    HostCardInfoCreation = 1,
    HostCardInfoModification = 2,
};

// Entry attributes.
enum HostCardAttribute : uint16_t
{
    HostCardReadable = 0x1,
    HostCardWritable = 0x2,
    HostCardExecutable = 0x4,
    HostCardFileEntry = 0x10,
    HostCardDirectoryEntry = 0x20,
    HostCardEntryExists = 0x8000,
};

// A date as the card keeps it (the console's clock layout: reserved, second, minute, hour, day, month, year).
struct HostCardDate
{
    uint8_t mReserved;
    uint8_t mSecond;
    uint8_t mMinute;
    uint8_t mHour;
    uint8_t mDay;
    uint8_t mMonth;
    uint16_t mYear;
};
static_assert(sizeof(HostCardDate) == 8);

// Longest name of one path element on a card; the entry's name field holds it and a NUL.
constexpr int kHostCardNameLength = 31;

// One directory entry, 64 bytes.
struct HostCardEntry
{
    HostCardDate mCreation;
    HostCardDate mModification;
    uint32_t mSize;
    uint16_t mAttributes;
    uint16_t mReserved0;
    uint32_t mReserved1;
    uint32_t mReserved2;
    char mName[kHostCardNameLength + 1];
};
static_assert(sizeof(HostCardEntry) == 64);

class HostMemoryCardLibrary
{
public:
    virtual ~HostMemoryCardLibrary();

    // 0 when the library is ready; a second Init without End is harmless.
    [[nodiscard]] virtual int Init() = 0;
    // Drops the command in flight and closes every open file; data not yet committed is given up.
    virtual void End() = 0;

    // type: the kind of card (2 for a console card, 0 without one); freeClusters: free space in 1024-byte units;
    // formatted: 1 when the card is formatted.
    virtual int GetInfo(int port, int slot, int* type, int* freeClusters, int* formatted) = 0;
    // Finishes with the new file's handle (>= 0).
    [[nodiscard]] virtual int Open(int port, int slot, const char* name, int flags) = 0;
    // Finishes with 0 once what was written is in place.
    virtual int Close(int fd) = 0;
    // Finishes with the new position.
    virtual int Seek(int fd, int offset, int origin) = 0;
    // Finish with the number of bytes moved.
    virtual int Read(int fd, void* buffer, int size) = 0;
    virtual int Write(int fd, const void* buffer, int size) = 0;
    // Finishes with 0 once what was written is in place.
    virtual int Flush(int fd) = 0;
    virtual int MakeDirectory(int port, int slot, const char* name) = 0;
    // Finishes with the number of entries written to the table, at most maxEntries. A last path element with '*'
    // or '?' lists the matching entries of its directory ("." and ".." included below the top); without them the
    // entry of that name, when it exists.
    virtual int GetDirectory(int port, int slot, const char* name, int maxEntries, HostCardEntry* table) = 0;
    // Sets the dates chosen by the change flags from the given entry.
    virtual int SetFileInfo(int port, int slot, const char* name, const HostCardEntry* info, int flags) = 0;
    // Deletes a file or an empty directory.
    virtual int Delete(int port, int slot, const char* name) = 0;
    // Erases the card and makes it formatted.
    virtual int Format(int port, int slot) = 0;
    virtual int Rename(int port, int slot, const char* oldName, const char* newName) = 0;

    // Reports the command in flight: 1 finished (function and result set, the command is gone), 0 still running
    // (only when not blocking), -1 when no command was started. Blocking waits at host delivery points.
    virtual int Sync(bool block, int& function, int& result) = 0;
};

// The library the card devices use: the one installed, else the default (cards as folders under the memory-card
// folder, see HostFolderMemoryCards).
HostMemoryCardLibrary& HostGetMemoryCards();
// Installs a library (null restores the default); the caller keeps ownership.
void HostSetMemoryCards(HostMemoryCardLibrary* library);
// The folder that holds the default library's cards; settable until the default library is first used. Without a
// setting: $XDG_DATA_HOME/drovmark/memory-cards, else ~/.local/share/drovmark/memory-cards, else (neither variable
// names a folder) drovmark-memory-cards in the current folder, with a report that says where.
void HostSetMemoryCardFolder(const std::string& folder);
std::string HostGetMemoryCardFolder();

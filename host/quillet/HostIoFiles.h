#pragma once

#include <cstdint>

// The I/O processor's own file calls on native names (status, status change, remove, directories), as the platform
// library offers them to the main processor. Names resolve as in QuilletPaths.h; the disc is never changed. Results
// are 0 (or a descriptor) on success and negative on failure.

constexpr uint32_t kHostIoModeDirectory = 0x1000;
constexpr uint32_t kHostIoModeFile = 0x2000;
constexpr uint32_t kHostIoModeOwnerRead = 0x100;
constexpr uint32_t kHostIoModeOwnerWrite = 0x80;

// What HostIoChangeStat changes.
constexpr uint32_t kHostIoChangeCreation = 0x08;
constexpr uint32_t kHostIoChangeModification = 0x20;

// Dates in the platform's clock layout: reserved, second, minute, hour, day, month, year (low byte first); in UTC.
struct HostIoStat
{
    // kHostIoModeDirectory or kHostIoModeFile, and the permission bits 0x1ff (none of the write bits on the disc).
    uint32_t mMode = 0;
    uint64_t mSize = 0;
    uint8_t mCreation[8] = {};
    uint8_t mModification[8] = {};
};

struct HostIoDirectoryEntry
{
    HostIoStat mStat;
    // Without a version suffix; "." and ".." are not listed.
    char mName[256] = {};
};

int HostIoGetStat(const char* native, HostIoStat& stat);
// The host keeps no creation date that can be set: a change of it fails.
int HostIoChangeStat(const char* native, const HostIoStat& stat, uint32_t what);
int HostIoRemove(const char* native);
int HostIoMakeDirectory(const char* native, uint32_t mode);
int HostIoRemoveDirectory(const char* native);

// A directory is read entry by entry: HostIoReadDirectory gives 1 with an entry, 0 at the end.
[[nodiscard]] int HostIoOpenDirectory(const char* native);
[[nodiscard]] int HostIoReadDirectory(int descriptor, HostIoDirectoryEntry& entry);
int HostIoCloseDirectory(int descriptor);

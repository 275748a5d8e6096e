#pragma once

// What the files of HostFolderMemoryCards share and nothing outside them uses: the card's rules for names, the
// conversions between card and host dates, and the careful host file operations that keep a card whole when a
// write fails or the card is pulled.

#include "host/memcard/HostFolderMemoryCards.h"

#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

namespace HostFolderCard
{
// ---- Names and entries (HostFolderMemoryCardEntries.cpp)

// The card's rules for one path element.
bool ValidElement(const std::string& element, bool wildcards);
// Splits a card path into valid elements; false when any element breaks the card's rules.
bool SplitName(const char* name, bool wildcardLast, std::vector<std::string>& elements);
// The card path of the first count elements.
std::string Join(const std::vector<std::string>& elements, size_t count);
std::string HostPathOf(const std::string& folder, const std::string& path);
// A card entry is a file or a folder; anything else in the host folder (links, devices) is not on the card.
bool StatEntry(const std::string& host, struct stat& status);
int64_t ClustersOf(int64_t bytes);

// ---- Dates and the card's identity (HostFolderMemoryCardIndex.cpp)

HostCardDate ToCardDate(time_t time);
// False for a date that names no moment.
bool FromCardDate(const HostCardDate& date, time_t& time);
std::string NewCardId();

// ---- Host file operations (HostFolderMemoryCardFiles.cpp)

bool WriteAll(int fd, const void* data, size_t size, off_t offset);
// Bytes read; -1 on an error.
ssize_t ReadAt(int fd, void* buffer, size_t size, off_t offset);
void SyncFolder(const std::string& folder);
std::string FolderOf(const std::string& host);
// A fresh file beside the given folder's entries, named with the partial-write prefix; -1 on failure.
int MakeTemporary(const std::string& folder, std::string& path);
} // namespace HostFolderCard

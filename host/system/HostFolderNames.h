#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

// The names in a host folder, sorted, without "." and ".."; none when the folder cannot be read. Sorted so that
// whatever walks a folder does so in the same order on every host file system.
std::vector<std::string> HostListFolderNames(const std::string& folder);

// Removes a file, or a folder with everything in it; a symbolic link is removed, never followed. True when all of it
// is gone (false also when nothing was there).
bool HostRemoveTree(const std::string& path);

// Makes the folder, with the folders above it that are missing, for a program's output. True when it is then a folder
// that files can be made in; otherwise false, with the host's error in why (or "it is not a folder").
[[nodiscard]] bool HostMakeFolders(const std::string& path, std::string& why);

// Opens a host file that must be a regular file. open() on a FIFO without a writer waits for one for ever, so the
// file is opened without blocking (O_NONBLOCK, cleared again once the file is known to be regular) and anything but
// a regular file (a FIFO, a socket, a device, a folder) is closed again. The descriptor, or -1: notRegular tells a
// file of another kind from one that could not be opened (errno then says why).
int HostOpenRegularFile(const std::string& path, int flags, mode_t mode, bool& notRegular);

#pragma once

#include <string>
#include <vector>

// The names in a host folder, sorted, without "." and ".."; none when the folder cannot be read. Sorted so that
// whatever walks a folder does so in the same order on every host file system.
std::vector<std::string> HostListFolderNames(const std::string& folder);

// Removes a file, or a folder with everything in it; a symbolic link is removed, never followed. True when all of it
// is gone (false also when nothing was there).
bool HostRemoveTree(const std::string& path);

#pragma once

#include "base/containers/Array.h"
#include "base/containers/PathString.h"
#include "base/containers/String.h"
#include "base/files/FileDevice.h"

#include <cstdint>

// The global table of mounted devices and the path-level operations that look a path's device up and ask it. A
// device name is the text of a path up to and including its first ':', compared without regard to case. The table
// holds one reference to every mounted device.
class FileSystem
{
public:
    // Called with every directory ListTree enters, before its entries are added.
    using ListTreeCallback = void (*)(const PathString& directory);

    // Mounts a device under a name. A name in use is refused unless replace is set, in which case the old device is
    // unmounted first. The mounted devices are told before the new one is asked whether it may be mounted (an alias
    // chain that leads back to it may not); a refused device that nobody else holds is destroyed.
    [[nodiscard]] static bool Mount(const String& name, FileDevice* device, bool replace);
    static bool Unmount(const String& name);
    static void UnmountAll();
    // The device mounted under the name, or null; the caller gets no reference.
    static FileDevice* FindDevice(const String& name);
    static void GetMountedNames(Array<String>& names);

    // The device that really holds the path (an alias follows its target) and the path on it.
    static bool FindDeviceForPath(const PathString& path, PathString& ownerPath, FileDevice*& device);
    static bool GetNativePath(const PathString& path, PathString& native, FileDevice*& device);
    // Expresses a native name ("cdrom0:\\DIR\\F.EXT;1") as the path of the most specific device that covers it.
    static bool GetDevicePath(const PathString& native, PathString& path, FileDevice* hint);

    static int GetFileSize(const PathString& path);
    static int64_t GetCreationTime(const PathString& path);
    static bool FileExists(const PathString& path);
    // Only on a writable device.
    [[nodiscard]] static bool CreateDirectory(const PathString& path);
    [[nodiscard]] static bool RemoveDirectory(const PathString& path);
    static bool DirectoryExists(const PathString& path);
    static void ListDirectory(const PathString& pattern, Array<FileInfo>* files, Array<FileInfo>* directories);
    static void ListFiles(const PathString& pattern, Array<String>* files, Array<String>* directories);
    // Every file below a directory (which ends with a separator), its own files first, then each subdirectory's.
    static void ListTree(const PathString& directory, Array<FileInfo>& entries, ListTreeCallback callback);
    static void ListTreeNames(const PathString& directory, Array<String>& names, ListTreeCallback callback);

    // The disc "cdrom0:" with its aliases "appdir:" and "curdir:", and "iop-modules:" (rooted at "binaries:") when
    // nothing is mounted as "binaries:". Names in use are left as they are.
    static void MountDefaultDevices();
};

/*
 * Finds the mounted device named at the start of a path and hands the operation to it. The calls
 * share one table, gMountTable: mounting and unmounting change it and tell the other devices,
 * while a path operation searches it by name and, without a match, answers false, -1 or with no
 * entries. A path becomes a native name through the device that owns it, and a native name becomes
 * a path by being offered to the devices themselves.
 */
#include "base/files/FileSystem.h"

#include "base/containers/Counted.h"
#include "base/files/AliasDevice.h"
#include "base/files/DiscDevice.h"
#include "base/system/Report.h"

namespace
{

// mDevice holds the table's reference on the device (taken from a handle with Detach, given back through
// AdoptCounted on unmounting). It is a bare pointer so that the table, which lives as long as the program, never
// releases a device during the static destruction at exit, when what the device's destructor needs may be gone.
struct MountEntry
{
    // Keeps the spelling used at mounting; FindEntry ignores case, so "CDROM0:" finds "cdrom0:".
    String mName;
    FileDevice* mDevice = nullptr;
};

// In mount order; only this order is observable (notifications, GetMountedNames, GetDevicePath ties). Constant-
// initialised, so devices may be mounted from any static initialiser.
Array<MountEntry> gMountTable;

int FindEntry(const String& name)
{
    for (int i = 0; i < gMountTable.GetCount(); ++i)
    {
        if (gMountTable[i].mName.EqualsNoCase(name))
        {
            return i;
        }
    }
    return -1;
}

FileDevice* FindDeviceOfPath(const PathString& path)
{
    return FileSystem::FindDevice(PathString::GetDevice(path));
}

// Native names carry a unit number before their ':' ("cdrom0:", "mc1:").
bool LooksNative(const PathString& native)
{
    if (native.GetLength() < 4)
    {
        return false;
    }
    int colon = native.Find(':');
    // Find gives a negative index without a ':' and 0 when the ':' comes first; neither leaves a
    // character to test. In "cdrom0:\\A" the ':' is at 6 and the '0' at 5 passes, while "appdir:"
    // fails on its 'r'.
    if (colon < 1)
    {
        return false;
    }
    char unit = native.GetText()[colon - 1];
    return unit == '0' || unit == '1';
}

} // namespace

// Announces the device first, asks it second and enters it last, so the table does not hold the
// new entry while the others are told. A null device or a name taken without replace is turned
// away before anyone is told.
bool FileSystem::Mount(const String& name, FileDevice* device, bool replace)
{
    if (!device)
    {
        return false;
    }
    Counted<FileDevice> reference(device);
    String held(name);
    int index = FindEntry(held);
    if (index >= 0)
    {
        if (!replace)
        {
            return false;
        }
        // The old device leaves before the new one is asked, so a refusal further down leaves the
        // name free.
        Unmount(held);
    }
    for (int i = 0; i < gMountTable.GetCount(); ++i)
    {
        gMountTable[i].mDevice->OnDeviceMounted(held, device);
    }
    if (!device->CanMount(device))
    {
        // Withdraws the announcement from the same devices. The final true marks a refused mount;
        // Unmount passes false.
        for (int i = 0; i < gMountTable.GetCount(); ++i)
        {
            gMountTable[i].mDevice->OnDeviceUnmounted(held, device, true);
        }
        return false;
    }
    MountEntry entry;
    entry.mName = held;
    // Detach moves the reference into the table, so the handle releases nothing when the function
    // ends.
    entry.mDevice = reference.Detach();
    gMountTable.Add(entry);
    return true;
}

bool FileSystem::Unmount(const String& name)
{
    int index = FindEntry(name);
    if (index < 0)
    {
        return false;
    }
    // Copied before the entry goes, so the listeners get the name as it was mounted, not in the
    // caller's spelling.
    String mountedName = gMountTable[index].mName;
    // Takes over the table's reference. The handle keeps the device alive through the
    // notifications below and releases it on return.
    Counted<FileDevice> device = AdoptCounted(gMountTable[index].mDevice);
    gMountTable.RemoveAt(index);
    for (int i = 0; i < gMountTable.GetCount(); ++i)
    {
        gMountTable[i].mDevice->OnDeviceUnmounted(mountedName, device.Get(), false);
    }
    return true;
}

void FileSystem::UnmountAll()
{
    // Works from a copy of the names, because each Unmount shortens the table.
    Array<String> names;
    GetMountedNames(names);
    for (const String& name : names)
    {
        Unmount(name);
    }
}

FileDevice* FileSystem::FindDevice(const String& name)
{
    int index = FindEntry(name);
    return index >= 0 ? gMountTable[index].mDevice : nullptr;
}

void FileSystem::GetMountedNames(Array<String>& names)
{
    names.Clear(true);
    for (const MountEntry& entry : gMountTable)
    {
        names.Add(entry.mName);
    }
}

bool FileSystem::FindDeviceForPath(const PathString& path, PathString& ownerPath, FileDevice*& device)
{
    device = nullptr;
    FileDevice* mounted = FindDeviceOfPath(path);
    if (!mounted)
    {
        return false;
    }
    // The device named in the path need not be the one that holds the file, so it is asked for the
    // owner.
    return mounted->FindOwner(path, ownerPath, device);
}

// native must not be the same object as path, since it is cleared before path is read. device is
// set last, so it is null after every false return.
bool FileSystem::GetNativePath(const PathString& path, PathString& native, FileDevice*& device)
{
    native.Clear();
    device = nullptr;
    if (path.GetLength() == 0)
    {
        return false;
    }
    PathString ownerPath;
    FileDevice* owner = nullptr;
    if (!FindDeviceForPath(path, ownerPath, owner) || !owner)
    {
        return false;
    }
    if (!owner->ResolvePath(ownerPath, native))
    {
        return false;
    }
    device = owner;
    return true;
}

// A hint that covers the name settles the result alone; otherwise the table is searched. path must
// not be the same object as native, since it is cleared first.
bool FileSystem::GetDevicePath(const PathString& native, PathString& path, FileDevice* hint)
{
    path.Clear();
    if (!LooksNative(native))
    {
        return false;
    }
    if (hint)
    {
        PathString result;
        if (hint->MakeDevicePath(native, result))
        {
            result.RemoveDeviceSlash();
            path = result;
            return true;
        }
    }
    // Each device that covers the text rewrites it further, so the most specific device's path wins.
    PathString offered = native;
    // One pass in mount order: if one device turns N into A and a later one turns A into B, the
    // result is B, but an earlier device is not offered a later one's result.
    for (int i = 0; i < gMountTable.GetCount(); ++i)
    {
        FileDevice* device = gMountTable[i].mDevice;
        if (!device->IsPrimary())
        {
            continue;
        }
        PathString result;
        if (device->MakeDevicePath(offered, result))
        {
            result.RemoveDeviceSlash();
            path = result;
            offered = result;
        }
    }
    return path.GetLength() > 0;
}

int FileSystem::GetFileSize(const PathString& path)
{
    FileDevice* device = FindDeviceOfPath(path);
    return device ? device->GetFileSize(path) : -1;
}

int64_t FileSystem::GetCreationTime(const PathString& path)
{
    FileDevice* device = FindDeviceOfPath(path);
    return device ? device->GetCreationTime(path) : -1;
}

bool FileSystem::FileExists(const PathString& path)
{
    FileDevice* device = FindDeviceOfPath(path);
    return device && device->FileExists(path);
}

bool FileSystem::CreateDirectory(const PathString& path)
{
    FileDevice* device = FindDeviceOfPath(path);
    if (!device || !(device->GetCapabilities() & FileCapabilityWrite))
    {
        return false;
    }
    return device->CreateDirectory(path);
}

bool FileSystem::RemoveDirectory(const PathString& path)
{
    FileDevice* device = FindDeviceOfPath(path);
    if (!device || !(device->GetCapabilities() & FileCapabilityWrite))
    {
        return false;
    }
    return device->RemoveDirectory(path);
}

bool FileSystem::DirectoryExists(const PathString& path)
{
    FileDevice* device = FindDeviceOfPath(path);
    return device && device->DirectoryExists(path);
}

void FileSystem::ListDirectory(const PathString& pattern, Array<FileInfo>* files, Array<FileInfo>* directories)
{
    if (FileDevice* device = FindDeviceOfPath(pattern))
    {
        device->ListDirectory(pattern, files, directories);
    }
}

// Appends to the arrays without clearing them. A null array is passed on as null, so that kind of
// entry is not asked for.
void FileSystem::ListFiles(const PathString& pattern, Array<String>* files, Array<String>* directories)
{
    Array<FileInfo> fileInfos;
    Array<FileInfo> directoryInfos;
    ListDirectory(pattern, files ? &fileInfos : nullptr, directories ? &directoryInfos : nullptr);
    if (files)
    {
        for (const FileInfo& info : fileInfos)
        {
            files->Add(info.mPath);
        }
    }
    if (directories)
    {
        for (const FileInfo& info : directoryInfos)
        {
            directories->Add(info.mPath);
        }
    }
}

// Only files reach entries; the directories themselves show up through the callback alone.
void FileSystem::ListTree(const PathString& directory, Array<FileInfo>& entries, ListTreeCallback callback)
{
    Array<FileInfo> files;
    Array<FileInfo> directories;
    ListDirectory(PathString(directory + "*.*"), &files, &directories);
    if (callback)
    {
        callback(directory);
    }
    entries.Append(files);
    for (const FileInfo& info : directories)
    {
        Array<FileInfo> below;
        ListTree(PathString(info.mPath + '/'), below, callback);
        entries.Append(below);
    }
}

void FileSystem::ListTreeNames(const PathString& directory, Array<String>& names, ListTreeCallback callback)
{
    Array<FileInfo> entries;
    ListTree(directory, entries, callback);
    for (const FileInfo& info : entries)
    {
        names.Add(info.mPath);
    }
}

void FileSystem::MountDefaultDevices()
{
    // A name already taken keeps its device; the refused one is released by Mount. Said, because every path under
    // that name then reaches another device than the program expects.
    auto mount = [](const char* name, FileDevice* device)
    {
        if (!Mount(name, device, false))
        {
            ReportUnder("FileSystem", "The default device %s was not mounted: the name is taken or refused", name);
        }
    };
    mount("cdrom0:", new CdDvdDevice("cdrom0:\\", "cdrom0:"));
    mount("appdir:", new AliasDevice("cdrom0:", "appdir:", false));
    mount("curdir:", new AliasDevice("cdrom0:", "curdir:", false));
    // When "binaries:" is already mounted, "iop-modules:" is left out without a report.
    if (!FindDevice("binaries:"))
    {
        mount("iop-modules:", new CdDvdDevice("binaries:", "iop-modules:"));
    }
}

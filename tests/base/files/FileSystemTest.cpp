/*
 * Mounts memory devices under names and checks that FileSystem finds them, passes path queries on
 * to them and lets go of them at the right time. The mount table holds a reference to each device,
 * so the tests watch destruction through flags that outlive the devices. Further tests translate
 * between device paths and native paths, with an alias in between, and list directories flat and
 * as a tree. The table is shared by the process, so each test mounts what it needs.
 */
#include "base/files/FileSystem.h"

#include "base/files/AliasDevice.h"
#include "tests/support/FileTestSupport.h"
#include "tests/support/MemoryFileDevice.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{

using FileSystemTest = MountTableTest;

// Copies the names into standard strings so that they can be compared with a literal list, order
// included.
std::vector<std::string> MountedNames()
{
    Array<String> names;
    FileSystem::GetMountedNames(names);
    std::vector<std::string> out;
    for (const String& name : names)
    {
        out.push_back(name.GetText());
    }
    return out;
}

// Visit gets only the directory and no context, so it collects into this global. A test has to
// clear it before the listing.
std::vector<std::string> gVisited;

void Visit(const PathString& directory)
{
    gVisited.push_back(directory.GetText());
}

} // namespace

TEST_F(FileSystemTest, DeviceNamesCompareWithoutCase)
{
    MemoryFileDevice* disc = new MemoryFileDevice("cdrom0:");
    ASSERT_TRUE(FileSystem::Mount("cdrom0:", disc, false));
    EXPECT_EQ(FileSystem::FindDevice("CDROM0:"), disc);
    EXPECT_EQ(FileSystem::FindDevice("cdrom0:"), disc);
    // The colon is part of the name, and a whole path is no name: both are looked up as given and
    // not found.
    EXPECT_EQ(FileSystem::FindDevice("cdrom0"), nullptr);
    EXPECT_EQ(FileSystem::FindDevice("cdrom0:x"), nullptr);
    EXPECT_EQ(FileSystem::FindDevice("cdrom1:"), nullptr);
    // The table holds the one reference.
    EXPECT_EQ(disc->GetRefCount(), 1);
}

TEST_F(FileSystemTest, MountingANameInUse)
{
    bool firstGone = false;
    bool refusedGone = false;
    bool replacedGone = false;
    MemoryFileDevice* watcher = new MemoryFileDevice("w:");
    MemoryFileDevice* first = new MemoryFileDevice("appdir:");
    // The flag becomes true when the device is destroyed. After that the raw pointer must not be
    // used, and the flag is the only thing left to ask.
    first->mDestroyedFlag = &firstGone;
    ASSERT_TRUE(FileSystem::Mount("w:", watcher, false));
    ASSERT_TRUE(FileSystem::Mount("appdir:", first, false));

    // Without replace the first stays; the refused device, held by nobody, is destroyed.
    MemoryFileDevice* refused = new MemoryFileDevice("appdir:");
    refused->mDestroyedFlag = &refusedGone;
    // The other spelling shows that names in use are compared without case as well.
    EXPECT_FALSE(FileSystem::Mount("APPDIR:", refused, false));
    EXPECT_TRUE(refusedGone);
    EXPECT_EQ(FileSystem::FindDevice("appdir:"), first);
    EXPECT_FALSE(firstGone);

    // With replace the first is unmounted (the others are told) and destroyed, and the new one mounted.
    watcher->RecordNotifications();
    MemoryFileDevice* second = new MemoryFileDevice("appdir:");
    second->mDestroyedFlag = &replacedGone;
    EXPECT_TRUE(FileSystem::Mount("appdir:", second, true));
    EXPECT_TRUE(firstGone);
    EXPECT_EQ(FileSystem::FindDevice("appdir:"), second);
    // The old device goes before the new one comes, so a listener never sees two under one name.
    EXPECT_EQ(watcher->GetNotifications(), "unmounted appdir: mounted appdir: ");
    EXPECT_EQ(MountedNames(), (std::vector<std::string>{"w:", "appdir:"}));

    EXPECT_TRUE(FileSystem::Unmount("AppDir:"));
    EXPECT_TRUE(replacedGone);
    // The name is free after the first unmount, and unmounting a name that is not there answers
    // false.
    EXPECT_FALSE(FileSystem::Unmount("appdir:"));
    EXPECT_EQ(MountedNames(), (std::vector<std::string>{"w:"}));
}

// A fuzzer mounts a device for every input beside one that stays: what the staying one is told must not pile up.
TEST_F(FileSystemTest, AMemoryDeviceKeepsWhatItIsToldOnlyWhileAsked)
{
    MemoryFileDevice* watcher = new MemoryFileDevice("w:");
    ASSERT_TRUE(FileSystem::Mount("w:", watcher, false));
    ASSERT_TRUE(FileSystem::Mount("x:", new MemoryFileDevice("x:"), false));
    EXPECT_TRUE(FileSystem::Unmount("x:"));
    // The mount and unmount above left no trace, because recording had not been switched on.
    EXPECT_EQ(watcher->GetNotifications(), "");

    watcher->RecordNotifications();
    ASSERT_TRUE(FileSystem::Mount("x:", new MemoryFileDevice("x:"), false));
    EXPECT_TRUE(FileSystem::Unmount("x:"));
    EXPECT_EQ(watcher->GetNotifications(), "mounted x: unmounted x: ");
}

TEST_F(FileSystemTest, UnmountAllDestroysWhatNobodyElseHolds)
{
    bool aGone = false;
    bool bGone = false;
    MemoryFileDevice* a = new MemoryFileDevice("a:");
    MemoryFileDevice* b = new MemoryFileDevice("b:");
    a->mDestroyedFlag = &aGone;
    b->mDestroyedFlag = &bGone;
    ASSERT_TRUE(FileSystem::Mount("a:", a, false));
    ASSERT_TRUE(FileSystem::Mount("b:", b, false));
    // Now two references hold this device, the table's and the test's. UnmountAll drops only the
    // first, so the device lives until the Release below.
    b->AddRef();
    FileSystem::UnmountAll();
    EXPECT_TRUE(MountedNames().empty());
    EXPECT_TRUE(aGone);
    EXPECT_FALSE(bGone);
    b->Release();
    EXPECT_TRUE(bGone);
}

TEST_F(FileSystemTest, PathQueriesReachTheDevice)
{
    MemoryFileDevice* device = new MemoryFileDevice("mem:");
    // The file brings its directory with it: the table below expects "mem:dir" to exist although
    // it was never added. "empty" has no file and is added by name.
    device->SetFile("dir/a.bin", "12345");
    device->AddDirectory("empty");
    ASSERT_TRUE(FileSystem::Mount("mem:", device, false));

    struct Case
    {
        const char* path;
        int size;
        bool exists;
        bool directory;
    };
    // A size of -1 stands for a missing file, a directory, an unknown device and a path without a
    // device alike. Names match without case, and a directory may end in a slash.
    const Case cases[] = {
        {"mem:dir/a.bin", 5, true, false}, {"MEM:DIR/A.BIN", 5, true, false}, {"mem:dir/b.bin", -1, false, false},
        {"mem:dir", -1, false, true},      {"mem:empty/", -1, false, true},   {"none:dir/a.bin", -1, false, false},
        {"dir/a.bin", -1, false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(FileSystem::GetFileSize(c.path), c.size);
        EXPECT_EQ(FileSystem::FileExists(c.path), c.exists);
        EXPECT_EQ(FileSystem::DirectoryExists(c.path), c.directory);
    }
    EXPECT_EQ(FileSystem::GetCreationTime("none:x"), -1);

    EXPECT_TRUE(FileSystem::CreateDirectory("mem:made"));
    EXPECT_TRUE(FileSystem::DirectoryExists("mem:made"));
    EXPECT_TRUE(FileSystem::RemoveDirectory("mem:made"));
    EXPECT_FALSE(FileSystem::CreateDirectory("none:made"));

    PathString owner;
    FileDevice* found = nullptr;
    EXPECT_TRUE(FileSystem::FindDeviceForPath("Mem:dir/a.bin", owner, found));
    EXPECT_EQ(found, device);
    // The path comes back in the caller's spelling, although the device was found without regard
    // to case.
    EXPECT_EQ(owner, "Mem:dir/a.bin");
    EXPECT_FALSE(FileSystem::FindDeviceForPath("none:a", owner, found));
    // A failed search sets the device to null, so the pointer from the successful call does not
    // linger.
    EXPECT_EQ(found, nullptr);
}

TEST_F(FileSystemTest, ReadOnlyDevicesAreNotAskedToMakeDirectories)
{
    // The device can only be read, so both making and removing a directory must fail and leave its
    // contents as they were.
    MemoryFileDevice* device = new MemoryFileDevice("ro:", "", false, FileCapabilityRead);
    device->AddDirectory("old");
    ASSERT_TRUE(FileSystem::Mount("ro:", device, false));
    EXPECT_FALSE(FileSystem::CreateDirectory("ro:new"));
    EXPECT_FALSE(FileSystem::DirectoryExists("ro:new"));
    EXPECT_FALSE(FileSystem::RemoveDirectory("ro:old"));
    EXPECT_TRUE(FileSystem::DirectoryExists("ro:old"));
}

TEST_F(FileSystemTest, NativeAndDevicePaths)
{
    MemoryFileDevice* disc = new MemoryFileDevice("cdrom0:", "cdrom0:\\", true);
    ASSERT_TRUE(FileSystem::Mount("cdrom0:", disc, false));

    PathString native;
    FileDevice* device = nullptr;
    EXPECT_TRUE(FileSystem::GetNativePath("cdrom0:DATA/A.BIN", native, device));
    // The device name gives way to the native root, and the slashes become backslashes.
    EXPECT_EQ(native, "cdrom0:\\DATA\\A.BIN");
    EXPECT_EQ(device, disc);
    EXPECT_FALSE(FileSystem::GetNativePath("", native, device));
    EXPECT_FALSE(FileSystem::GetNativePath("none:a", native, device));
    // Failure clears both results, though they still held the disc and its path from the first
    // call.
    EXPECT_EQ(device, nullptr);
    EXPECT_EQ(native.GetLength(), 0);

    struct Case
    {
        const char* native;
        const char* path; // null: refused
    };
    const Case cases[] = {
        {"cdrom0:\\DATA\\A.BIN", "cdrom0:DATA/A.BIN"},
        {"x:abc", nullptr},
        {"cdrom9:a", nullptr},
        {"cd0", nullptr},
        {":0abc", nullptr},
        {"mc0:\\a", nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.native);
        // Starts with old text, so that a refused name is seen to empty the path and not just
        // leave it alone.
        PathString path("old");
        EXPECT_EQ(FileSystem::GetDevicePath(c.native, path, nullptr), c.path != nullptr);
        EXPECT_EQ(path, c.path ? c.path : "");
    }

    // A primary alias covering part of the disc rewrites the disc's answer into its own path.
    ASSERT_TRUE(FileSystem::Mount("data:", new AliasDevice("cdrom0:DATA/", "data:", true), false));
    PathString path;
    // The disc answers "cdrom0:DATA/A.BIN". The alias covers "cdrom0:DATA/" and puts "data:" in
    // its place, which gives "data:A.BIN". The second file lies outside that directory and keeps
    // the disc's path.
    EXPECT_TRUE(FileSystem::GetDevicePath("cdrom0:\\DATA\\A.BIN", path, nullptr));
    EXPECT_EQ(path, "data:A.BIN");
    EXPECT_TRUE(FileSystem::GetDevicePath("cdrom0:\\OTHER\\B.BIN", path, nullptr));
    EXPECT_EQ(path, "cdrom0:OTHER/B.BIN");
    // A hint that knows the name answers alone.
    EXPECT_TRUE(FileSystem::GetDevicePath("cdrom0:\\DATA\\A.BIN", path, disc));
    EXPECT_EQ(path, "cdrom0:DATA/A.BIN");
}

TEST_F(FileSystemTest, ListingsAndTrees)
{
    MemoryFileDevice* device = new MemoryFileDevice("mem:");
    device->SetFile("top/a.txt", "aa");
    device->SetFile("top/b.bin", "bbb");
    device->SetFile("top/sub/c.txt", "c");
    ASSERT_TRUE(FileSystem::Mount("mem:", device, false));

    Array<String> files;
    Array<String> directories;
    // Lists one level only: "sub" is named as a directory, but its file does not appear. The
    // results are full paths with the device name.
    FileSystem::ListFiles("mem:top/*.*", &files, &directories);
    ASSERT_EQ(files.GetCount(), 2);
    EXPECT_EQ(files[0], "mem:top/a.txt");
    EXPECT_EQ(files[1], "mem:top/b.bin");
    ASSERT_EQ(directories.GetCount(), 1);
    EXPECT_EQ(directories[0], "mem:top/sub");

    Array<String> texts;
    // The pattern ignores case, and a null pointer leaves out the directories.
    FileSystem::ListFiles("mem:top/*.TXT", &texts, nullptr);
    ASSERT_EQ(texts.GetCount(), 1);
    EXPECT_EQ(texts[0], "mem:top/a.txt");

    gVisited.clear();
    Array<FileInfo> entries;
    // The tree holds the three files and no entry for "sub" itself. The visitor is called for each
    // directory, the top one included and before the one below it, with a slash at the end.
    FileSystem::ListTree("mem:top/", entries, Visit);
    ASSERT_EQ(entries.GetCount(), 3);
    EXPECT_EQ(entries[0].mPath, "mem:top/a.txt");
    EXPECT_EQ(entries[0].mSize, 2u);
    EXPECT_EQ(entries[2].mPath, "mem:top/sub/c.txt");
    EXPECT_EQ(gVisited, (std::vector<std::string>{"mem:top/", "mem:top/sub/"}));

    Array<String> names;
    FileSystem::ListTreeNames("mem:top/", names, nullptr);
    EXPECT_EQ(names.GetCount(), 3);

    Array<FileInfo> none;
    // An unknown device adds nothing, even with one array given for both results.
    FileSystem::ListDirectory("none:*.*", &none, &none);
    EXPECT_EQ(none.GetCount(), 0);
}

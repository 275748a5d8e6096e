/*
 * Checks aliases through the mount table: a memory device holds the files, an AliasDevice is
 * mounted over it under a second name, and the tests then use FileSystem, File or the alias
 * itself. The mount table holds one reference to a device and a bound alias holds another, so
 * several tests check reference counts or watch for destruction. Binding does not depend on mount
 * order: an alias may be mounted before its target, and may move to another device when its target
 * goes.
 */
#include "base/files/AliasDevice.h"

#include "base/files/File.h"
#include "tests/support/FileTestSupport.h"
#include "tests/support/MemoryFileDevice.h"

#include <gtest/gtest.h>
#include <string>

namespace
{

using AliasDeviceTest = MountTableTest;

} // namespace

TEST_F(AliasDeviceTest, ForwardsWithTheMappedPath)
{
    MemoryFileDevice* disc = new MemoryFileDevice("cdrom0:", "cdrom0:\\", true);
    disc->SetFile("DATA/A.BIN", "alpha");
    disc->SetFile("DATA/SUB/B.BIN", "beta");
    ASSERT_TRUE(FileSystem::Mount("cdrom0:", disc, false));
    AliasDevice* alias = new AliasDevice("cdrom0:DATA/", "x:", false);
    ASSERT_TRUE(FileSystem::Mount("x:", alias, false));
    EXPECT_EQ(alias->GetTarget(), disc);
    // One reference belongs to the mount table, the other to the alias that is bound to the disc.
    EXPECT_EQ(disc->GetRefCount(), 2);
    EXPECT_FALSE(alias->IsPrimary());

    // "x:a.bin" becomes "cdrom0:DATA/a.bin" and still finds A.BIN, as neither device names nor
    // file names are matched by case.
    EXPECT_TRUE(FileSystem::FileExists("x:a.bin"));
    EXPECT_EQ(FileSystem::GetFileSize("X:sub/b.bin"), 4);
    PathString owner;
    FileDevice* device = nullptr;
    // The search looks through the alias: it gives the device that holds the file and the path as
    // that device knows it.
    EXPECT_TRUE(FileSystem::FindDeviceForPath("x:A.BIN", owner, device));
    EXPECT_EQ(device, disc);
    EXPECT_EQ(owner, "cdrom0:DATA/A.BIN");

    // An opened file belongs to the disc itself, so later reads do not depend on the alias's path
    // mapping.
    File file("x:a.bin", FileModeRead);
    ASSERT_TRUE(file.IsOpen());
    EXPECT_EQ(file.GetDevice(), disc);
    char buffer[5];
    EXPECT_TRUE(file.Read(buffer, 5));
    EXPECT_EQ(std::string(buffer, 5), "alpha");

    PathString native;
    // Resolving goes on to the target's native form: "x:a.bin" turns into "cdrom0:DATA/a.bin",
    // then "cdrom0:\DATA\a.bin". The letter case is kept as given, and a path of another device is
    // refused.
    EXPECT_TRUE(alias->ResolvePath("x:a.bin", native));
    EXPECT_EQ(native, "cdrom0:\\DATA\\a.bin");
    EXPECT_FALSE(alias->ResolvePath("y:a.bin", native));
    PathString path;
    // The reverse mapping takes the target's path in either spelling. A path outside DATA has no
    // name under "x:" and is refused.
    EXPECT_TRUE(alias->MakeDevicePath("cdrom0:DATA/c.bin", path));
    EXPECT_EQ(path, "x:c.bin");
    EXPECT_TRUE(alias->MakeDevicePath("cdrom0:\\DATA\\c.bin", path));
    EXPECT_EQ(path, "x:c.bin");
    EXPECT_FALSE(alias->MakeDevicePath("cdrom0:\\OTHER\\c.bin", path));
}

TEST_F(AliasDeviceTest, ListsUnderItsOwnName)
{
    MemoryFileDevice* disc = new MemoryFileDevice("cdrom0:");
    disc->SetFile("DATA/A.BIN", "a");
    disc->SetFile("DATA/SUB/B.BIN", "b");
    ASSERT_TRUE(FileSystem::Mount("cdrom0:", disc, false));
    ASSERT_TRUE(FileSystem::Mount("x:", new AliasDevice("cdrom0:DATA/", "x:", false), false));
    Array<FileInfo> files;
    Array<FileInfo> directories;
    // Entries must come back under the alias's name, or a caller could not tell that they were
    // found through it: "cdrom0:DATA/SUB" is listed as "x:SUB".
    FileSystem::ListDirectory("x:*.*", &files, &directories);
    ASSERT_EQ(files.GetCount(), 1);
    EXPECT_EQ(files[0].mPath, "x:A.BIN");
    ASSERT_EQ(directories.GetCount(), 1);
    EXPECT_EQ(directories[0].mPath, "x:SUB");
    Array<FileInfo> onlyFiles;
    // A null list means that kind of entry is not wanted.
    FileSystem::ListDirectory("x:SUB/*.*", &onlyFiles, nullptr);
    ASSERT_EQ(onlyFiles.GetCount(), 1);
    EXPECT_EQ(onlyFiles[0].mPath, "x:SUB/B.BIN");
}

TEST_F(AliasDeviceTest, BindsWhenItsTargetIsMountedLater)
{
    AliasDevice* alias = new AliasDevice("late:", "early:", false);
    ASSERT_TRUE(FileSystem::Mount("early:", alias, false));
    EXPECT_EQ(alias->GetTarget(), nullptr);
    EXPECT_FALSE(FileSystem::FileExists("early:f"));
    // Without a target the size is -1, while a name missing from a mounted archive gives 0.
    EXPECT_EQ(FileSystem::GetFileSize("early:f"), -1);
    File unbound;
    EXPECT_FALSE(unbound.Open("early:f", FileModeRead));
    EXPECT_EQ(unbound.GetLastError(), "Invalid device name");

    MemoryFileDevice* late = new MemoryFileDevice("late:");
    late->SetFile("f", "1");
    // Mounting a device lets waiting aliases find it; "LATE:" satisfies an alias that asks for
    // "late:".
    ASSERT_TRUE(FileSystem::Mount("LATE:", late, false));
    EXPECT_EQ(alias->GetTarget(), late);
    EXPECT_TRUE(FileSystem::FileExists("early:f"));
}

TEST_F(AliasDeviceTest, ACycleOfAliasesIsRefused)
{
    // a: stands for b:, which is not mounted yet; mounting b: as an alias of a: would close the loop.
    AliasDevice* a = new AliasDevice("b:", "a:", false);
    ASSERT_TRUE(FileSystem::Mount("a:", a, false));
    bool bGone = false;
    struct Watched : AliasDevice
    {
        using AliasDevice::AliasDevice;
        // Must be set before the object is destroyed, since the destructor writes through it.
        bool* mGone = nullptr;
        ~Watched() override { *mGone = true; }
    };
    Watched* b = new Watched("a:", "b:", false);
    b->mGone = &bGone;
    // "a:" is already mounted, so b has its target, and a reference to it, before b is mounted
    // itself.
    EXPECT_EQ(b->GetTarget(), a);
    // The refused mount destroys b, which must not be touched from here on. Its reference to a
    // goes with it, leaving a with the mount table's one.
    EXPECT_FALSE(FileSystem::Mount("b:", b, false));
    EXPECT_TRUE(bGone);
    EXPECT_EQ(FileSystem::FindDevice("b:"), nullptr);
    EXPECT_EQ(a->GetTarget(), nullptr);
    EXPECT_EQ(a->GetRefCount(), 1);

    // An alias of itself stays unbound and harmless.
    AliasDevice* self = new AliasDevice("s:", "s:", false);
    EXPECT_TRUE(FileSystem::Mount("s:", self, false));
    EXPECT_EQ(self->GetTarget(), nullptr);
    PathString owner;
    FileDevice* device = nullptr;
    // The lookup has to end in failure here instead of following the alias back to itself without
    // end.
    EXPECT_FALSE(FileSystem::FindDeviceForPath("s:x", owner, device));
}

TEST_F(AliasDeviceTest, ChainsEndAtTheDeviceThatHoldsTheFile)
{
    MemoryFileDevice* disc = new MemoryFileDevice("cdrom0:");
    disc->SetFile("App/Binaries/m.irx", "m");
    ASSERT_TRUE(FileSystem::Mount("cdrom0:", disc, false));
    ASSERT_TRUE(FileSystem::Mount("appdir:", new AliasDevice("cdrom0:App/", "appdir:", false), false));
    ASSERT_TRUE(FileSystem::Mount("binaries:", new AliasDevice("appdir:Binaries/", "binaries:", true), false));
    PathString owner;
    FileDevice* device = nullptr;
    // Both aliases are followed in one call: "binaries:m.irx", "appdir:Binaries/m.irx",
    // "cdrom0:App/Binaries/m.irx".
    ASSERT_TRUE(FileSystem::FindDeviceForPath("binaries:m.irx", owner, device));
    EXPECT_EQ(device, disc);
    EXPECT_EQ(owner, "cdrom0:App/Binaries/m.irx");
    EXPECT_EQ(FileSystem::GetFileSize("binaries:m.irx"), 1);
}

TEST_F(AliasDeviceTest, KeepsItsTargetWhenNothingElseCoversIt)
{
    MemoryFileDevice* disc = new MemoryFileDevice("cdrom0:");
    bool discGone = false;
    disc->mDestroyedFlag = &discGone;
    disc->SetFile("f", "1");
    ASSERT_TRUE(FileSystem::Mount("cdrom0:", disc, false));
    AliasDevice* alias = new AliasDevice("cdrom0:", "appdir:", false);
    ASSERT_TRUE(FileSystem::Mount("appdir:", alias, false));
    // This drops the mount table's reference; the alias's own reference keeps the disc alive and
    // readable.
    FileSystem::Unmount("cdrom0:");
    EXPECT_FALSE(discGone);
    EXPECT_EQ(alias->GetTarget(), disc);
    EXPECT_TRUE(FileSystem::FileExists("appdir:f"));
    // Unmounting destroys the alias, which gives up the last reference to the disc.
    FileSystem::Unmount("appdir:");
    EXPECT_TRUE(discGone);
}

TEST_F(AliasDeviceTest, FollowsItsTargetPathToTheDeviceThatCoversItNow)
{
    // The old target resolves the alias's path to a native name; the device now mounted under that name's device
    // takes over.
    MemoryFileDevice* host = new MemoryFileDevice("host0:", "host0:\\", true);
    host->SetFile("GAME/f", "1");
    ASSERT_TRUE(FileSystem::Mount("host0:", host, false));
    // "game:f" and "host0:GAME/f" name the same file, because this device's native prefix lies
    // inside that of "host0:".
    MemoryFileDevice* old = new MemoryFileDevice("game:", "host0:\\GAME\\", true);
    ASSERT_TRUE(FileSystem::Mount("game:", old, false));
    AliasDevice* alias = new AliasDevice("game:", "g:", false);
    ASSERT_TRUE(FileSystem::Mount("g:", alias, false));
    // The alias's path "game:" resolves to "host0:\GAME\", which "host0:" covers, so the alias now
    // stands for "host0:GAME/".
    FileSystem::Unmount("game:");
    EXPECT_EQ(alias->GetTarget(), host);
    EXPECT_EQ(alias->GetTargetPath(), "host0:GAME/");
}

TEST_F(AliasDeviceTest, MakesItsTargetDirectoryFirst)
{
    MemoryFileDevice* card = new MemoryFileDevice("mc0:");
    ASSERT_TRUE(FileSystem::Mount("mc0:", card, false));
    ASSERT_TRUE(FileSystem::Mount("save:", new AliasDevice("mc0:Game/Data/", "save:", false), false));
    // Neither Game nor Game/Data exists yet, so the alias has to make the parents in order before
    // Slot1.
    EXPECT_TRUE(FileSystem::CreateDirectory("save:Slot1"));
    EXPECT_TRUE(card->DirectoryExists("mc0:Game"));
    EXPECT_TRUE(card->DirectoryExists("mc0:Game/Data"));
    EXPECT_TRUE(card->DirectoryExists("mc0:Game/Data/Slot1"));
}

TEST_F(AliasDeviceTest, UnboundAnswers)
{
    AliasDevice alias("none:", "u:", false);
    // The alias lives on the stack, so this reference is kept to the end: devices are deleted when
    // their last reference goes.
    alias.AddRef();
    FileHandle handle = kNoFileHandle;
    EXPECT_EQ(alias.Open("u:f", FileModeRead, handle), FileResult::Failed);
    uint64_t position = 0;
    EXPECT_EQ(alias.GetPos(handle, position), FileResult::Failed);
    EXPECT_EQ(alias.GetCapabilities(), 0);
    EXPECT_EQ(alias.GetCreationTime("u:f"), -1);
    EXPECT_FALSE(alias.DirectoryExists("u:"));
    // With no target there is no chain to follow, so even the alias itself is accepted.
    EXPECT_TRUE(alias.CanMount(&alias));
    EXPECT_FALSE(alias.CreateDirectory("u:d"));
}

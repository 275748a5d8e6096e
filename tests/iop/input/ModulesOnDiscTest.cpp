/*
 * Loads the input and power-off modules by name from the sample disc's archive, through the same
 * chain of mounted devices that the program uses, and checks that both stay loaded. Each mount
 * builds on an earlier one: the archive is opened by a cdrom0: path, and the binaries device is an
 * alias for a folder inside the archive.
 */
#include "base/files/AliasDevice.h"
#include "base/files/ArchiveDevice.h"
#include "base/files/FileModuleClient.h"
#include "base/files/FileSystem.h"
#include "base/system/IopModule.h"
#include "host/cdvd/HostCdvd.h"
#include "host/iop/IopHost.h"
#include "host/poweroff/HostPowerOff.h"
#include "host/quillet/QuilletPaths.h"
#include "host/system/GuestMemory.h"
#include "host/usb/HostUsb.h"
#include "tests/support/GlobalStateGuards.h"

#include <gtest/gtest.h>

namespace
{
// The input and power-off modules as the game finds them: in the sample disc's archive, under the binaries device.
class ModulesOnDisc : public testing::Test
{
protected:
    // The mounts are removed first, while the modules still run, and the disc folder is cleared
    // only after the modules have stopped.
    void TearDown() override
    {
        FileSystem::UnmountAll();
        IopStop();
        IopResetBuiltinModules();
        FileModuleClient::Reset();
        IopModule::Reset();
        HostCdvdSetDiscFolder(nullptr);
        QuilletUnmapFolders();
    }

    TimeGuard mTime;
    MountTableGuard mMounts;
};

TEST_F(ModulesOnDisc, TessivAndNorvaneLoadFromTheSampleDiscAndStayResident)
{
    HostCdvdSetDiscFolder(DROVMARK_DISC_DIR);
    IopResetBuiltinModules();
    HostUsbRegisterModule();
    HostPowerOffRegisterModules(HostPowerOffScript{});
    IopStart(HostPtr);
    // The file module comes from the disc too, so the disc folder must be set and the modules
    // started before this load.
    ASSERT_TRUE(FileModuleClient::Load("cdrom0:\\QUILLET.IRX;1"));
    FileSystem::MountDefaultDevices();
    ASSERT_TRUE(FileSystem::Mount("appdir:", new ArchiveDevice("cdrom0:FILES.DAT", "appdir:"), true));
    ASSERT_TRUE(FileSystem::Mount("binaries:", new AliasDevice("appdir:Binaries/", "binaries:", false), false));

    // A result above 0 is the number of the loaded module.
    EXPECT_GT(IopModule::Load("Tessiv", "Tessiv", 0, nullptr), 0);
    EXPECT_GT(IopModule::Load("Norvane", "Norvane", 0, nullptr), 0);
    // Two modules mapped one after the other from memory files stay two modules.
    EXPECT_GE(IopSearchModuleByName("Tessiv"), 0);
    EXPECT_GE(IopSearchModuleByName("Norvane"), 0);
}
} // namespace

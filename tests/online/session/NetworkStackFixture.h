/*
 * Surrounds each test with a running I/O processor, the sample disc and the mounted archive, plus
 * a recording session and a quiet network system. SetUp builds these in order and TearDown takes
 * them down again, since most of this state is global to the process.
 */
#pragma once

#include "base/files/AliasDevice.h"
#include "base/files/ArchiveDevice.h"
#include "base/files/FileModuleClient.h"
#include "base/files/FileSystem.h"
#include "base/system/IopModule.h"
#include "host/cdvd/HostCdvd.h"
#include "host/iop/IopHost.h"
#include "host/net/HostNet.h"
#include "host/poweroff/HostPowerOff.h"
#include "host/quillet/QuilletPaths.h"
#include "host/system/GuestMemory.h"
#include "tests/online/session/QuietNetworkSystem.h"
#include "tests/support/GlobalStateGuards.h"
#include "tests/support/RecordingTalvexSession.h"

#include <gtest/gtest.h>

// The I/O processor with the console's own modules resident and the sample disc in the drive; with the binaries
// device mounted, the disc's modules (Norvane) load as the game loads them.
class NetworkStackFixture : public testing::Test
{
protected:
    void SetUp() override
    {
        HostNetReset();
        HostCdvdSetDiscFolder(DROVMARK_DISC_DIR);
        IopResetBuiltinModules();
        HostPowerOffRegisterModules(HostPowerOffScript{});
        IopStart(HostPtr);
        // A fatal failure in SetUp skips the test body, but TearDown still runs.
        ASSERT_TRUE(FileModuleClient::Load("cdrom0:\\QUILLET.IRX;1"));
        FileSystem::MountDefaultDevices();
        ASSERT_TRUE(FileSystem::Mount("appdir:", new ArchiveDevice("cdrom0:FILES.DAT", "appdir:"), true));
    }

    void MountBinaries()
    {
        // Maps binaries:X to appdir:Binaries/X, so appdir: must be mounted first. A failed
        // assertion leaves only this helper, not the calling test.
        ASSERT_TRUE(FileSystem::Mount("binaries:", new AliasDevice("appdir:Binaries/", "binaries:", false), false));
    }

    void TearDown() override
    {
        // The devices go while the I/O processor still runs, the reverse of SetUp.
        FileSystem::UnmountAll();
        IopStop();
        IopResetBuiltinModules();
        FileModuleClient::Reset();
        IopModule::Reset();
        HostCdvdSetDiscFolder(nullptr);
        QuilletUnmapFolders();
        HostNetReset();
    }

    // Members are destroyed after TearDown, so the guards act last.
    TimeGuard mTime;
    MountTableGuard mMounts;
    RecordingTalvexSession mSession;
    QuietNetworkSystem mSystem;
};

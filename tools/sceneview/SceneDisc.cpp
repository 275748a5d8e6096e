/*
 * Brings up the emulated disc drive, the IOP and its file module, then mounts the disc's archive,
 * each stage resting on the one before. Once mOpen is set, a failure in Open is undone by Close,
 * which does nothing while mOpen is false.
 */
#include "tools/sceneview/SceneDisc.h"

#include "base/files/AliasDevice.h"
#include "base/files/ArchiveDevice.h"
#include "base/files/FileModuleClient.h"
#include "base/files/FileSystem.h"
#include "base/system/IopModule.h"
#include "host/cdvd/HostCdvd.h"
#include "host/iop/IopHost.h"
#include "host/quillet/QuilletModule.h"
#include "host/system/GuestMemory.h"

#include <cstdio>

SceneDisc::~SceneDisc()
{
    Close();
}

bool SceneDisc::Open(const std::string& folder)
{
    Close();
    HostCdvdSetDiscFolder(folder.c_str());
    HostCdvdInit();
    if (HostCdvdGetDiscType() == kHostCdvdNoDisc)
    {
        std::fprintf(stderr, "sceneview: no disc at %s: %s\n", folder.c_str(), HostCdvdWhyNoDisc().c_str());
        // Close would return at once here, as mOpen is not yet set, so the folder is cleared by
        // hand.
        HostCdvdSetDiscFolder(nullptr);
        return false;
    }
    HostCdvdWaitReady();
    QuilletRegisterModule();
    IopStart(HostPtr);
    mOpen = true;
    if (!FileModuleClient::Load("cdrom0:\\QUILLET.IRX;1"))
    {
        std::fprintf(stderr, "sceneview: the file module is not loaded; the disc cannot be read\n");
        Close();
        return false;
    }
    FileSystem::MountDefaultDevices();
    ArchiveDevice* archive = new ArchiveDevice("cdrom0:FILES.DAT", "appdir:");
    // The chain stops at the first failure: GetInner is asked only after the archive is mounted,
    // and the alias comes last because it leads into appdir:.
    if (!FileSystem::Mount("appdir:", archive, true) || archive->GetInner() == nullptr ||
        !FileSystem::Mount("binaries:", new AliasDevice("appdir:Binaries/", "binaries:", false), true))
    {
        std::fprintf(stderr, "sceneview: the disc's archive at %s is not usable\n", folder.c_str());
        Close();
        return false;
    }
    return true;
}

void SceneDisc::Close()
{
    if (!mOpen)
    {
        return;
    }
    // The devices go while the IOP still runs.
    FileSystem::UnmountAll();
    IopStop();
    FileModuleClient::Reset();
    IopModule::Reset();
    HostCdvdSetDiscFolder(nullptr);
    mOpen = false;
}

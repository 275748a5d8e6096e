/*
 * Probes the folder through the device itself before mounting it, so a missing folder leaves
 * "cdrom0:" unmounted.
 */
#include "main/DiscStandIn.h"

#include "base/ConsoleSystem.h"
#include "base/FileSystem.h"
#include "host/files/HostFolderDevice.h"

#ifndef DROVMARK_DISC_FOLDER
#error "DROVMARK_DISC_FOLDER names the sample disc folder of the build"
#endif

bool MountDiscStandIn()
{
    HostFolderDevice* disc = new HostFolderDevice(DROVMARK_DISC_FOLDER, "cdrom0:");
    if (!disc->DirectoryExists("cdrom0:"))
    {
        String text;
        text.Format("No disc: the folder %s is missing", DROVMARK_DISC_FOLDER);
        gSystem->Report(text.GetText(), "GameStartup");
        // Mount has not been given the device on this path, so it is still this function's to
        // free.
        delete disc;
        return false;
    }
    return FileSystem::Mount("cdrom0:", disc, false);
}

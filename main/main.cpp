#include "base/ConsoleSystem.h"
#include "base/FileModuleClient.h"
#include "base/Timer.h"
#include "host/cdvd/HostCdvd.h"
#include "host/system/HostOptions.h"
#include "host/system/HostSystem.h"
#include "main/GameStartup.h"

int main(int argc, char** argv)
{
    // The static constructors have run before main on the host.

    // The host's own options stand in for the console's settings; the game never sees them.
    argc = HostTakeOptions(argc, argv);
    // Headless runs are reproducible: their time passes only where the program waits.
    HostSetTimeMode(HostIsHeadless() ? HostTimeMode::Virtual : HostTimeMode::Real);

    // The console's platform initialisation (the link to the I/O processor, the disc, the vector units, the DMA
    // controller, the scratchpad and the performance counters) belongs here once the host's stand-ins exist.

    // The disc library, and the drive's media mode after the disc in it.
    HostCdvdInit();
    HostCdvdSetMediaMode(HostCdvdGetDiscType() == kHostCdvdDiscTypeDvd ? kHostCdvdMediaDvd : kHostCdvdMediaCd);
    while (!HostCdvdIsReady())
    {
        HostPoll();
    }

    RebaseTicks();

    CreateSystem();
    gSystem->mReportToMessageBox = 0;
    gSystem->SetArguments(argc, argv);

    FileModuleClient::Load("cdrom0:\\QUILLET.IRX;1");

    // The crash handler follows here.

    GameStartup();
    gSystem->Exit(0);
    return 0;
}

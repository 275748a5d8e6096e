#include "base/ConsoleSystem.h"
#include "host/system/HostOptions.h"
#include "main/GameStartup.h"

int main(int argc, char** argv)
{
    // The static constructors have run before main on the host.

    // The host's own options stand in for the console's settings; the game never sees them.
    argc = HostTakeOptions(argc, argv);

    // The console's platform initialisation (the link to the I/O processor, the disc, the vector units, the DMA
    // controller, the scratchpad and the performance counters) belongs here once the host's stand-ins exist.

    // TODO: rebase the tick counter so that the start-up timer reads 0 from here.

    CreateSystem();
    gSystem->mReportToMessageBox = 0;
    gSystem->SetArguments(argc, argv);

    // The file module and the crash handler follow here.

    GameStartup();
    gSystem->Exit(0);
    return 0;
}

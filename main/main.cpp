#include "base/ConsoleSystem.h"
#include "base/CrashScreen.h"
#include "base/Timer.h"
#include "host/crash/HostCrash.h"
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

    RebaseTicks();

    CreateSystem();
    gSystem->mReportToMessageBox = 0;
    gSystem->SetArguments(argc, argv);

    // The file module follows here.

    // Crash reports trace the stack up to the start-up code's call of main.
    HostSetBacktraceEnd(reinterpret_cast<uintptr_t>(__builtin_return_address(0)));
    InstallCrashHandler();

    GameStartup();
    gSystem->Exit(0);
    return 0;
}

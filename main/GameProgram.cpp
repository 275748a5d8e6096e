#include "main/GameProgram.h"

#include "base/containers/TextUtilities.h"
#include "base/files/FileModuleClient.h"
#include "base/system/ConsoleSystem.h"
#include "base/system/CrashScreen.h"
#include "base/system/Report.h"
#include "base/system/ScratchpadStack.h"
#include "base/system/Timer.h"
#include "host/cdvd/HostCdvd.h"
#include "host/crash/HostCrash.h"
#include "host/iop/IopHost.h"
#include "host/poweroff/HostPowerOff.h"
#include "host/spu2/HostSpu.h"
#include "host/system/GuestMemory.h"
#include "host/system/HostFolderNames.h"
#include "host/system/HostHardware.h"
#include "host/system/HostOptions.h"
#include "host/system/HostReport.h"
#include "host/system/HostSystem.h"
#include "host/usb/HostUsb.h"
#include "host/usb/HostUsbSdl.h"
#include "main/GameStartup.h"

#include <csignal>
#include <cstdlib>
#include <string>

int RunGameProgram(int argc, char** argv, uintptr_t backtraceEnd, LevelFrameObserver* observer)
{
    // The host's own options stand in for the console's settings; the game never sees them. A mistyped one ends the
    // program before anything starts: taken as something else, it could play for ever.
    int optionsStatus = 0;
    if (!HostTakeOptions(argc, argv, optionsStatus))
    {
        return optionsStatus;
    }
    // Headless runs are reproducible: their time passes only where the program waits. An online game's runs in real
    // time, headless too: the other consoles and the server do not wait.
    HostSetTimeMode(HostRunsInVirtualTime() ? HostTimeMode::Virtual : HostTimeMode::Real);

    // The link to the I/O processor: here it is started, with the console's own modules resident, the USB driver's
    // library and the power-off services among them. Switching the console off (SIGTERM here) ends the program
    // once the power-off module has shut the devices down.
    HostUsbRegisterModule();
    HostPowerOffRegisterModules(HostPowerOffScript{});
    HostPowerOffHandleSignals();
    // Once the console has switched off, the level ends as for Ctrl-C (the level loop looks), the outputs are
    // completed and the status tells of the signal.
    HostPowerOffSetHandler([] { HostRequestEnd(SIGTERM); });
    HostHandleInterruptSignal();
    IopStart(HostPtr);
    // With a window, the keyboard and mouse are plugged into the USB driver.
    if (!HostIsHeadless() && !HostUsbStartSdlFeed())
    {
        HostReport("The keyboard and mouse are not available: SDL's events did not start");
    }
    IopResetClients();

    // The folder of a level's pictures, and of its sound when headless: made before the sound's file is opened in it.
    const char* out = HostGetLevelOptions().mOut;
    if (out != nullptr)
    {
        std::string why;
        if (!HostMakeFolders(out, why))
        {
            ReportUnder("Startup", "The output folder \"%s\" cannot be made or written: %s",
                        PrintableText(String(out)).GetText(), why.c_str());
            HostExitProcess(kExitStatusFailure);
        }
    }

    // Its sound processor: heard in real time, written to a file when asked, otherwise mixed for nobody. An output that
    // cannot be opened is reported and the sound goes nowhere; the file is completed as the program ends.
    HostSpuSettings sound;
    if (const char* wav = HostGetWavOption())
    {
        sound.mOutput = HostSpuOutput::Wav;
        sound.mWavPath = wav;
    }
    else if (HostIsHeadless() && out != nullptr)
    {
        sound.mOutput = HostSpuOutput::Wav;
        sound.mWavPath = std::string(out) + "/sound.wav";
    }
    else if (!HostIsHeadless())
    {
        sound.mOutput = HostSpuOutput::Sdl;
        sound.mWithoutDeviceGoOn = true;
    }
    if (!HostSpuStart(sound))
    {
        // A WAV file asked for and not writable fails the run (HostSpuStart said why).
        if (sound.mOutput == HostSpuOutput::Wav)
        {
            HostExitProcess(kExitStatusFailure);
        }
        // Mixed for nobody: that output opens nothing and cannot fail.
        (void)HostSpuStart(HostSpuSettings{});
    }
    std::atexit(HostSpuStop);

    HostCdvdInit();
    int discType = HostCdvdGetDiscType();
    HostCdvdSetMediaMode(discType == kHostCdvdDiscTypeDvd ? HostCdvdMediaMode::Dvd : HostCdvdMediaMode::Cd);
    // The console's drive would wait for a disc for ever; without one there is nothing to start.
    if (discType == kHostCdvdNoDisc)
    {
        ReportUnder("Startup", "No disc found at the folder \"%s\": %s",
                    PrintableText(String(HostCdvdGetDiscFolder().c_str())).GetText(), HostCdvdWhyNoDisc().c_str());
        HostExitProcess(kExitStatusFailure);
    }
    HostCdvdWaitReady();

    if (!IopHeapInit())
    {
        HostReport("The I/O processor did not start; nothing can be loaded");
        HostExitProcess(kExitStatusFailure);
    }

    HostResetVif0();
    HostResetVif1();
    HostResetVu0();
    HostResetVu1();
    HostResetGsPaths();
    HostResetDmaController();
    HostEnableVuDBitStop();

    ScratchpadStack::Reset();

    HostClearPerformanceCounters();

    RebaseTicks();

    CreateSystem();
    gSystem->mReportToMessageBox = 0;
    gSystem->SetArguments(argc, argv);

    if (!FileModuleClient::Load("cdrom0:\\QUILLET.IRX;1"))
    {
        ReportUnder("Startup", "The file module is not loaded; the disc cannot be read");
    }

    // Crash reports trace the stack up to the start-up code's call of main.
    HostSetBacktraceEnd(backtraceEnd);
    InstallCrashHandler();

    int status = GameStartup(observer);
    // Sound that could not all be written to the WAV file fails the run (the failed write was reported).
    if (HostSpuOutputFailed())
    {
        status = kExitStatusFailure;
    }
    gSystem->Exit(status);
    return status;
}

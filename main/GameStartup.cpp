#include "main/GameStartup.h"

#include "base/ConsoleSystem.h"
#include "base/FileSystem.h"
#include "base/Report.h"

// For now only the steps of the start-up whose services exist: the command line and the report levels. The game's
// objects, devices and main loop join here as they are built.
void GameStartup()
{
    // The option is taken off a copy of the command line and otherwise ignored.
    String commandLine = gSystem->GetCommandLine();
    commandLine.HasOption("-init_cmd", true);

    // The devices: the disc and its aliases.
    FileSystem::MountDefaultDevices();

    SetReportLevel(1000, 2);
    SetReportLevel(2, 2);
    SetReportLevel(3, 1);
    SetReportLevel(4, 1);

    // The end of the game: every device is unmounted.
    FileSystem::UnmountAll();
}

#include "main/GameStartup.h"

#include "base/files/ArchiveDevice.h"
#include "base/files/FileSystem.h"
#include "base/files/IniFile.h"
#include "base/system/ApplicationVersion.h"
#include "base/system/ConsoleSystem.h"
#include "base/system/Report.h"

namespace
{

void StartupReport(const char* text)
{
    ReportUnder("GameStartup", "%s", text);
}

// Reads a settings file of the disc archive, saying whether it could.
bool LoadSettings(IniFile& settings, const char* path)
{
    String text;
    if (!settings.Load(path))
    {
        text.Format("Can't read the settings file %s: %s", path, settings.GetLastError().GetText());
        StartupReport(text.GetText());
        return false;
    }
    text.Format("Read the settings file %s (%d lines)", path, settings.GetLines().GetCount());
    StartupReport(text.GetText());
    return true;
}

} // namespace

// For now only the steps of the start-up whose services exist: the command line, the devices, the settings files, the
// edition and the report levels. The game's objects and main loop join here as they are built.
void GameStartup()
{
    // The option is taken off a copy of the command line and otherwise ignored.
    String commandLine = gSystem->GetCommandLine();
    commandLine.HasOption("-init_cmd", true);

    // The disc and its aliases.
    FileSystem::MountDefaultDevices();
    // From here on every "appdir:" path is a file in the disc archive.
    if (!FileSystem::Mount("appdir:", new ArchiveDevice("cdrom0:FILES.DAT", "appdir:"), true))
    {
        StartupReport("The disc archive cdrom0:FILES.DAT could not be mounted as appdir:");
    }

    IniFile mainSettings;
    LoadSettings(mainSettings, "appdir:DrovmarkPS2.ini");
    mainSettings.SetSection("Paths", false);

    gApplicationVersion.ReadSystemConfig();
    const ApplicationVersion& version = gApplicationVersion;
    String text;
    text.Format("Edition %s: region %d (%c), edition %d, language %d (%s)", version.mProductCode.GetText(),
                version.mRegion, version.mRegionLetter, version.mEdition, version.mLanguage,
                version.mLanguageName.GetText());
    StartupReport(text.GetText());

    IniFile userSettings;
    LoadSettings(userSettings, "appdir:DrovMarkUserSettings.ini");

    SetReportLevel(1000, 2);
    SetReportLevel(2, 2);
    SetReportLevel(3, 1);
    SetReportLevel(4, 1);

    FileSystem::UnmountAll();
}

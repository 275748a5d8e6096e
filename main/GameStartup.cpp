#include "main/GameStartup.h"

#include "base/files/ArchiveDevice.h"
#include "base/files/FileSystem.h"
#include "base/files/IniFile.h"
#include "base/system/ApplicationVersion.h"
#include "base/system/ConsoleSystem.h"
#include "base/system/IopModule.h"
#include "base/system/Report.h"
#include "main/StartupTable.h"
#include "render/RasterizerStartup.h"

namespace
{

constexpr const char* kArchivePath = "cdrom0:FILES.DAT";

void StartupReport(const char* text)
{
    ReportUnder("GameStartup", "%s", text);
}

// Reads a settings file of the disc archive. A missing one is no failure: its settings keep their defaults. False
// when it is there but cannot be read.
bool LoadSettings(IniFile& settings, const char* path)
{
    String text;
    if (settings.Load(path))
    {
        text.Format("Read the settings file %s (%d lines)", path, settings.GetLines().GetCount());
        StartupReport(text.GetText());
        return true;
    }
    if (!FileSystem::FileExists(path))
    {
        text.Format("The settings file %s is missing; its settings keep their defaults", path);
        StartupReport(text.GetText());
        return true;
    }
    text.Format("Can't read the settings file %s: %s", path, settings.GetLastError().GetText());
    StartupReport(text.GetText());
    return false;
}

void ReportEdition(const ApplicationVersion& version)
{
    String text;
    if (version.mRegion == 0)
    {
        // Nothing was read from the disc's start-up configuration: the game goes on with the edition unset.
        text.Format("Edition not known: no product code was read from %s (it stays %s)",
                    ApplicationVersion::kSystemConfigPath, version.mProductCode.GetText());
    }
    else
    {
        text.Format("Edition %s: region %d (%c), edition %d, language %d (%s)", version.mProductCode.GetText(),
                    version.mRegion, version.mRegionLetter, version.mEdition, version.mLanguage,
                    version.mLanguageName.GetText());
    }
    StartupReport(text.GetText());
}

// Gives back what the start-up mounted and says how the program ends.
int EndStartup(bool failed)
{
    StopRasterizer();
    FileSystem::UnmountAll();
    return failed ? kExitStatusFailure : 0;
}

} // namespace

// For now only the steps of the start-up whose services exist: the command line, the devices, the settings files, the
// edition and the report levels. The game's objects and main loop join here as they are built.
int GameStartup()
{
    // The option is taken off a copy of the command line and otherwise ignored.
    String commandLine = gSystem->GetCommandLine();
    commandLine.HasOption("-init_cmd", true);

    RunStartupTable();

    // The disc and its aliases.
    FileSystem::MountDefaultDevices();
    // From here on every "appdir:" path is a file in the disc archive. The archive has said why when it is refused.
    ArchiveDevice* archive = new ArchiveDevice(kArchivePath, "appdir:");
    if (!FileSystem::Mount("appdir:", archive, true) || !archive->GetInner())
    {
        String text;
        text.Format("The disc cannot be read: its archive %s is not usable", kArchivePath);
        StartupReport(text.GetText());
        return EndStartup(true);
    }

    IniFile mainSettings;
    if (!LoadSettings(mainSettings, "appdir:DrovmarkPS2.ini"))
    {
        return EndStartup(true);
    }
    mainSettings.SetSection("Paths", false);

    gApplicationVersion.ReadSystemConfig();
    ReportEdition(gApplicationVersion);

    // The display standard follows the sales region: Europe's editions are PAL.
    constexpr int32_t kRegionEurope = 1;
    if (!StartRasterizer(gApplicationVersion.mRegion == kRegionEurope))
    {
        return EndStartup(true);
    }

    IniFile userSettings;
    if (!LoadSettings(userSettings, "appdir:DrovMarkUserSettings.ini"))
    {
        return EndStartup(true);
    }

    SetReportLevel(1000, 2);
    SetReportLevel(2, 2);
    SetReportLevel(3, 1);
    SetReportLevel(4, 1);

    // The network start-up's step: the power-off module follows the adaptor's driver "dev9" (resident from the
    // start), so that switching the console off takes the network and the disk down first. The project's modules are
    // on the disc in its archive's "Binaries" folder. A failed load reports itself.
    IopModule::SetBinariesDevice(PathString("appdir:Binaries/"));
    (void)IopModule::Load("Norvane", "Norvane", 0, nullptr);

    return EndStartup(false);
}

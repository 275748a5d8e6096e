#include "host/memcard/HostMemoryCardLibrary.h"

#include "host/memcard/HostFolderMemoryCards.h"

#include "host/system/HostReport.h"

#include <climits>
#include <cstdlib>
#include <unistd.h>

namespace
{

// Below the current folder, when the environment names no place for the host's data.
constexpr const char* kFallbackFolder = "drovmark-memory-cards";

HostMemoryCardLibrary* gInstalled = nullptr;
// Made on first use and kept to the end of the process: card devices may outlive any static object.
HostFolderMemoryCards* gDefault = nullptr;

std::string& FolderSetting()
{
    static std::string folder;
    return folder;
}

} // namespace

HostMemoryCardLibrary& HostGetMemoryCards()
{
    if (gInstalled)
    {
        return *gInstalled;
    }
    if (!gDefault)
    {
        gDefault = new HostFolderMemoryCards(HostGetMemoryCardFolder());
        // The game's cards never hold up a frame while the host disc makes a save durable.
        (void)gDefault->SetWorkerThread(true); // no command is in flight yet
        // A folder that cannot be made is reported by SetUpRoot, and every port then shows no card.
        (void)gDefault->SetUpRoot();
    }
    return *gDefault;
}

void HostSetMemoryCards(HostMemoryCardLibrary* library)
{
    gInstalled = library;
}

void HostSetMemoryCardFolder(const std::string& folder)
{
    FolderSetting() = folder;
}

std::string HostGetMemoryCardFolder()
{
    if (!FolderSetting().empty())
    {
        return FolderSetting();
    }
    const char* data = std::getenv("XDG_DATA_HOME");
    if (data && data[0] == '/')
    {
        return std::string(data) + "/drovmark/memory-cards";
    }
    const char* home = std::getenv("HOME");
    if (home && home[0] == '/')
    {
        return std::string(home) + "/.local/share/drovmark/memory-cards";
    }
    // Cards kept where nobody would look for them are easily lost: the player is told where they are.
    char here[PATH_MAX];
    std::string folder = std::string(getcwd(here, sizeof(here)) ? here : ".") + "/" + kFallbackFolder;
    HostReport("Memory cards: neither XDG_DATA_HOME nor HOME names a folder; the cards are kept in \"%s\"",
               folder.c_str());
    return folder;
}

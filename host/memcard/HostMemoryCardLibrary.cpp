#include "host/memcard/HostMemoryCardLibrary.h"

#include "host/memcard/HostFolderMemoryCards.h"

#include <cstdlib>
#include <sys/stat.h>
#include <sys/types.h>

namespace
{

HostMemoryCardLibrary* gInstalled = nullptr;
// Made on first use and kept to the end of the process: card devices may outlive any static object.
HostFolderMemoryCards* gDefault = nullptr;

std::string& FolderSetting()
{
    static std::string folder;
    return folder;
}

// Makes every missing folder of the path.
void MakeFolders(const std::string& path)
{
    for (size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1))
    {
        mkdir(path.substr(0, slash).c_str(), 0777);
    }
    mkdir(path.c_str(), 0777);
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
        std::string folder = HostGetMemoryCardFolder();
        struct stat status;
        bool fresh = stat(folder.c_str(), &status) != 0;
        MakeFolders(folder);
        gDefault = new HostFolderMemoryCards(folder);
        // A console that is set up for the first time has a formatted card in the first port.
        if (fresh)
        {
            gDefault->InsertCard(0, 0, true);
        }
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
    return "drovmark-memory-cards";
}

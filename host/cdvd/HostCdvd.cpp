/*
 * Serves a folder of the host as the disc. The folder is worked out afresh for each query, so a
 * change of the override shows on the next call. The disc type follows from the check that words
 * why there is no disc, and the configuration read finds, confines and reads one file in the
 * folder's root. The override and the media mode are the only state kept here, in plain globals
 * without a lock.
 */
#include "host/cdvd/HostCdvd.h"

#include "host/system/HostFolderNames.h"
#include "host/system/HostOptions.h"
#include "host/system/HostReport.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// Empty means no override: the choice then falls to the option, the environment and the build's
// folder.
std::string sDiscFolder;
HostCdvdMediaMode sMediaMode = HostCdvdMediaMode::Cd;

std::string WithoutTrailingSlash(std::string folder)
{
    // The size test keeps the root and guards back() against an empty string: "/data//" becomes
    // "/data", while "/" stays.
    while (folder.size() > 1 && folder.back() == '/')
    {
        folder.pop_back();
    }
    return folder;
}

// Compares text only, so both paths must already be resolved. The '/' after the prefix matters:
// "/disc2/a" begins with "/disc" but is not inside it. The root is a case apart because it ends in
// its own '/'.
bool IsInside(const std::string& path, const std::string& folder)
{
    return path == folder || (path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 &&
                              (folder == "/" || path[folder.size()] == '/'));
}
} // namespace

std::string HostCdvdGetDiscFolder()
{
    if (!sDiscFolder.empty())
    {
        return sDiscFolder;
    }
    if (const char* option = HostGetDiscOption())
    {
        return WithoutTrailingSlash(option);
    }
    const char* environment = std::getenv("DROVMARK_DISC");
    if (environment && *environment)
    {
        return WithoutTrailingSlash(environment);
    }
    return WithoutTrailingSlash(DROVMARK_SAMPLE_DISC);
}

void HostCdvdSetDiscFolder(const char* folder)
{
    sDiscFolder = folder && *folder ? WithoutTrailingSlash(folder) : std::string();
}

void HostCdvdInit() {}

int HostCdvdGetDiscType()
{
    return HostCdvdWhyNoDisc().empty() ? kHostCdvdDiscTypeDvd : kHostCdvdNoDisc;
}

std::string HostCdvdWhyNoDisc()
{
    std::string folder = HostCdvdGetDiscFolder();
    struct stat status;
    if (stat(folder.c_str(), &status) != 0)
    {
        return errno == ENOENT ? "it does not exist" : std::string("it cannot be reached: ") + std::strerror(errno);
    }
    if (!S_ISDIR(status.st_mode))
    {
        return "it is not a folder";
    }
    // Opened only to learn whether it can be read; stat succeeds on a folder without read
    // permission too.
    DIR* directory = opendir(folder.c_str());
    if (!directory)
    {
        return std::string("it cannot be read: ") + std::strerror(errno);
    }
    closedir(directory);
    if (HostListFolderNames(folder).empty())
    {
        return "it is empty";
    }
    return std::string();
}

void HostCdvdSetMediaMode(HostCdvdMediaMode mode)
{
    sMediaMode = mode;
}

HostCdvdMediaMode HostCdvdGetMediaMode()
{
    return sMediaMode;
}

void HostCdvdWaitReady() {}

int HostCdvdReadSystemConfig(char* buffer, int size)
{
    if (!buffer || size < 0)
    {
        return -1;
    }
    std::string folder = HostCdvdGetDiscFolder();
    std::string name;
    if (DIR* directory = opendir(folder.c_str()))
    {
        // The exact name wins over one that differs in case.
        while (dirent* entry = readdir(directory))
        {
            if (std::strcmp(entry->d_name, "SYSTEM.CNF") == 0)
            {
                name = entry->d_name;
                break;
            }
            // The first variant is held while the search goes on, as the exact name may still
            // follow.
            if (name.empty() && strcasecmp(entry->d_name, "SYSTEM.CNF") == 0)
            {
                name = entry->d_name;
            }
        }
        closedir(directory);
    }
    if (name.empty())
    {
        return -1;
    }
    char resolvedFolder[PATH_MAX];
    char resolvedFile[PATH_MAX];
    std::string path = folder + "/" + name;
    // Both sides are resolved, so a disc folder that is itself a link still contains its files,
    // while a file linked from elsewhere fails the test.
    if (!realpath(folder.c_str(), resolvedFolder) || !realpath(path.c_str(), resolvedFile) ||
        !IsInside(resolvedFile, resolvedFolder))
    {
        return -1;
    }
    bool notRegular = false;
    int descriptor = HostOpenRegularFile(resolvedFile, O_RDONLY | O_CLOEXEC, 0, notRegular);
    if (descriptor < 0)
    {
        if (notRegular)
        {
            HostReport("CDVD: the disc's SYSTEM.CNF is not a regular file; it is not read");
        }
        return -1;
    }
    int done = 0;
    // One read may return fewer bytes than asked for, so it repeats until the buffer is full or
    // the file ends. No terminator is added; the caller must go by the count.
    while (done < size)
    {
        ssize_t n = read(descriptor, buffer + done, size_t(size - done));
        if (n < 0 && errno == EINTR)
        {
            continue;
        }
        if (n < 0)
        {
            close(descriptor);
            return -1;
        }
        if (n == 0)
        {
            break;
        }
        done += int(n);
    }
    close(descriptor);
    return done;
}

#include "host/system/HostFolderNames.h"

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

std::vector<std::string> HostListFolderNames(const std::string& folder)
{
    std::vector<std::string> names;
    if (DIR* directory = opendir(folder.c_str()))
    {
        while (dirent* entry = readdir(directory))
        {
            std::string name = entry->d_name;
            if (name != "." && name != "..")
            {
                names.push_back(name);
            }
        }
        closedir(directory);
    }
    std::sort(names.begin(), names.end());
    return names;
}

bool HostRemoveTree(const std::string& path)
{
    struct stat status;
    if (lstat(path.c_str(), &status) != 0)
    {
        return false;
    }
    if (S_ISDIR(status.st_mode))
    {
        bool ok = true;
        for (const std::string& name : HostListFolderNames(path))
        {
            ok = HostRemoveTree(path + "/" + name) && ok;
        }
        return rmdir(path.c_str()) == 0 && ok;
    }
    return unlink(path.c_str()) == 0;
}

int HostOpenRegularFile(const std::string& path, int flags, mode_t mode, bool& notRegular)
{
    notRegular = false;
    int descriptor = open(path.c_str(), flags | O_NONBLOCK, mode);
    struct stat status;
    if (descriptor < 0)
    {
        // A FIFO or a socket opened for writing alone fails at once (ENXIO) instead of blocking.
        int error = errno;
        notRegular = stat(path.c_str(), &status) == 0 && !S_ISREG(status.st_mode);
        errno = error;
        return -1;
    }
    bool opened = fstat(descriptor, &status) == 0;
    notRegular = opened && !S_ISREG(status.st_mode);
    int statusFlags = opened && !notRegular ? fcntl(descriptor, F_GETFL) : -1;
    if (statusFlags < 0 || fcntl(descriptor, F_SETFL, statusFlags & ~O_NONBLOCK) != 0)
    {
        int error = errno;
        close(descriptor);
        errno = error;
        return -1;
    }
    return descriptor;
}

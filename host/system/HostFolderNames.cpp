/*
 * Lists, deletes and creates host folders and opens regular files through POSIX calls. Deletion
 * recurses over the sorted listing, so a folder's contents go before the folder itself. Failures
 * come back as return values; folder creation adds a text.
 */
#include "host/system/HostFolderNames.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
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
    // Compared byte by byte, so "10" comes before "2" and "B" before "a".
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
        // The listing is complete and its directory closed before the first removal, so deleting
        // entries cannot disturb the reading.
        for (const std::string& name : HostListFolderNames(path))
        {
            // The call stands left of && so that the remaining entries are still removed after one
            // has failed.
            ok = HostRemoveTree(path + "/" + name) && ok;
        }
        return rmdir(path.c_str()) == 0 && ok;
    }
    return unlink(path.c_str()) == 0;
}

bool HostMakeFolders(const std::string& path, std::string& why)
{
    if (path.empty())
    {
        why = std::strerror(ENOENT);
        return false;
    }
    // Each folder down the path, the last one included; those that are there already are passed over.
    for (size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1))
    {
        // "/out/png" gives "/out", then "/out/png": the search starts at 1 to skip a leading
        // slash, and npos makes substr take the whole path.
        const std::string folder = path.substr(0, slash);
        // EEXIST also comes back for a plain file of that name; for the last part the stat below
        // catches it.
        if (mkdir(folder.c_str(), 0777) != 0 && errno != EEXIST)
        {
            why = std::strerror(errno);
            return false;
        }
        if (slash == std::string::npos)
        {
            break;
        }
    }
    struct stat status;
    if (stat(path.c_str(), &status) != 0)
    {
        why = std::strerror(errno);
        return false;
    }
    if (!S_ISDIR(status.st_mode))
    {
        why = "it is not a folder";
        return false;
    }
    if (access(path.c_str(), W_OK | X_OK) != 0)
    {
        why = std::strerror(errno);
        return false;
    }
    return true;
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
        // close() may overwrite errno, so it is put back for the caller.
        int error = errno;
        close(descriptor);
        errno = error;
        return -1;
    }
    return descriptor;
}

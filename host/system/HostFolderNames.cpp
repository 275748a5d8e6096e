#include "host/system/HostFolderNames.h"

#include <algorithm>
#include <dirent.h>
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

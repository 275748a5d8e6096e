/*
 * Turns a native name into a host path that lies inside the disc folder or a mapped device's
 * folder. The resolver lets the device pick the root folder, cuts the rest into elements and looks
 * these up one by one from the resolved root downwards, checking each link as it is met. Refusals
 * are reported on the debug console, while a name that is merely not found gives Missing without a
 * report. The mappings are one shared list read at each resolution, so a change applies from the
 * next name on.
 */
#include "host/quillet/QuilletPaths.h"

#include "host/cdvd/HostCdvd.h"
#include "host/system/HostDebugConsole.h"

#include <algorithm>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>
#include <vector>

namespace
{
struct MappedFolder
{
    std::string mDevice;
    std::string mFolder;
};

// The list is built on first use, so a folder can be mapped even while other static objects are
// still being set up.
std::vector<MappedFolder>& Mapped()
{
    static std::vector<MappedFolder> folders;
    return folders;
}

const char kDiscDevice[] = "cdrom0:";
// Names in reports are cut after this many characters of the report.
constexpr size_t kPrintableLength = 300;

bool IsSeparator(char c)
{
    return c == '\\' || c == '/';
}

QuilletPathResult Refuse(const char* native, const char* why, const std::string& where)
{
    QuilletReport("Refused path \"%s\": %s%s", QuilletPrintable(native).c_str(), why, where.c_str());
    return QuilletPathResult::Refused;
}

// The entry of the folder that matches the name; the exact name wins over one that differs in case, and of several
// that differ only in case the first in byte order.
bool FindEntry(const std::string& folder, const std::string& wanted, std::string& found)
{
    struct stat status;
    // lstat does not follow links, so a dangling link counts as found here; the resolver then
    // deals with it.
    if (lstat((folder + "/" + wanted).c_str(), &status) == 0)
    {
        found = wanted;
        return true;
    }
    std::vector<std::string> matches;
    if (DIR* directory = opendir(folder.c_str()))
    {
        while (dirent* entry = readdir(directory))
        {
            if (strcasecmp(entry->d_name, wanted.c_str()) == 0)
            {
                matches.push_back(entry->d_name);
            }
        }
        closedir(directory);
    }
    if (matches.empty())
    {
        return false;
    }
    // With "Read.me" and "read.me" in the folder, "READ.ME" finds "Read.me", as 'R' sorts before
    // 'r'. The order in which readdir lists them has no influence.
    found = *std::min_element(matches.begin(), matches.end());
    return true;
}
} // namespace

// The character after the common part decides: "/data/disc2" begins with "/data/disc" but has '2'
// where a '/' must follow. "/" is handled apart because it already ends in the separator.
bool QuilletIsInside(const std::string& path, const std::string& folder)
{
    if (folder == "/")
    {
        return true;
    }
    return path == folder ||
           (path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 && path[folder.size()] == '/');
}

void QuilletReport(const char* format, ...)
{
    // vsnprintf cuts the text at 1023 characters; the prefix and the newline are added afterwards,
    // so even a cut report ends its line.
    char text[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    std::string line = std::string("(Quillet) ") + text + "\n";
    HostDebugConsoleWrite(line.data(), line.size());
}

std::string QuilletPrintable(const char* native)
{
    std::string text;
    // The limit is tested before each character, so at 299 characters a control byte still adds
    // its four ("\x1F") and the result can reach 303.
    for (const char* c = native; *c && text.size() < kPrintableLength; ++c)
    {
        unsigned char u = static_cast<unsigned char>(*c);
        if (u < 32 || u == 127)
        {
            char escaped[8];
            std::snprintf(escaped, sizeof(escaped), "\\x%02X", u);
            text += escaped;
        }
        else
        {
            text += *c;
        }
    }
    return text;
}

void QuilletMapFolder(const char* device, const char* folder)
{
    if (!device || !*device || strcasecmp(device, kDiscDevice) == 0)
    {
        return;
    }
    auto& mapped = Mapped();
    // The old mapping goes first, whatever its case, so a device has at most one folder. With a
    // null or empty folder this removal is all that happens.
    mapped.erase(std::remove_if(mapped.begin(), mapped.end(),
                                [&](const MappedFolder& m) { return strcasecmp(m.mDevice.c_str(), device) == 0; }),
                 mapped.end());
    if (folder && *folder)
    {
        std::string path = folder;
        // The size test keeps the slash of "/" itself.
        while (path.size() > 1 && path.back() == '/')
        {
            path.pop_back();
        }
        mapped.push_back({device, path});
    }
}

void QuilletUnmapFolders()
{
    Mapped().clear();
}

QuilletPathResult QuilletResolvePath(const char* native, int media, bool lastMayBeMissing, QuilletHostPath& out)
{
    // Cleared first, so that every failure leaves an empty path that is not writable.
    out = QuilletHostPath();
    if (!native)
    {
        return QuilletPathResult::Missing;
    }
    std::string text = native;

    // The device, when the name carries one before its first separator.
    std::string root;
    std::string where;
    size_t colon = text.find(':');
    size_t separator = text.find_first_of("\\/");
    bool onDisc = false;
    // A colon marks a device only ahead of the first separator: "host0:dir/f" gives the device
    // "host0:" and the rest "dir/f". In "dir/a:b" no device is cut off; with media 1 the name
    // counts as one on the disc, and the later test for a second colon refuses it.
    if (colon != std::string::npos && (separator == std::string::npos || colon < separator))
    {
        std::string device = text.substr(0, colon + 1);
        text.erase(0, colon + 1);
        if (strcasecmp(device.c_str(), kDiscDevice) == 0)
        {
            onDisc = true;
        }
        else
        {
            for (const MappedFolder& m : Mapped())
            {
                if (strcasecmp(m.mDevice.c_str(), device.c_str()) == 0)
                {
                    root = m.mFolder;
                    where = " of " + m.mDevice;
                }
            }
            if (root.empty())
            {
                return QuilletPathResult::Missing;
            }
        }
    }
    else if (media == 1)
    {
        onDisc = true;
    }
    else
    {
        return Refuse(native, "it names no device", "");
    }
    if (onDisc)
    {
        root = HostCdvdGetDiscFolder();
        where = "";
    }
    std::string folderName = onDisc ? "the disc folder" : "the folder" + where;

    // The version suffix of the disc's file system.
    if (text.size() >= 2 && text.compare(text.size() - 2, 2, ";1") == 0)
    {
        text.resize(text.size() - 2);
    }
    if (text.find(':') != std::string::npos)
    {
        return Refuse(native, "it names a second device inside ", folderName);
    }
    std::vector<std::string> elements;
    size_t start = 0;
    // Empty elements and "." are dropped, so "DIR//./A" gives DIR and A. An empty name gives no
    // elements and resolves to the root folder itself.
    while (start <= text.size())
    {
        size_t end = start;
        while (end < text.size() && !IsSeparator(text[end]))
        {
            ++end;
        }
        std::string element = text.substr(start, end - start);
        // Refused on sight, even where the name as a whole would stay inside, as in "a/../b".
        if (element == "..")
        {
            return Refuse(native, "it leaves ", folderName);
        }
        if (!element.empty() && element != ".")
        {
            elements.push_back(element);
        }
        start = end + 1;
    }

    // The root is resolved as well, because QuilletIsInside compares text and needs both paths
    // without links.
    char resolvedRoot[PATH_MAX];
    if (!realpath(root.c_str(), resolvedRoot))
    {
        return QuilletPathResult::Missing;
    }
    std::string path = resolvedRoot;
    std::string missing;
    for (size_t i = 0; i < elements.size(); ++i)
    {
        std::string found;
        if (!FindEntry(path, elements[i], found))
        {
            // Only the last element may be missing, and it keeps the caller's spelling, as no
            // entry exists to take the name from. A missing parent still gives Missing.
            if (i + 1 == elements.size() && lastMayBeMissing)
            {
                missing = elements[i];
                break;
            }
            return QuilletPathResult::Missing;
        }
        path += "/" + found;
        // Links are followed as they are met, so that the rest of the name is looked up where they lead.
        struct stat status;
        if (lstat(path.c_str(), &status) == 0 && S_ISLNK(status.st_mode))
        {
            char resolved[PATH_MAX];
            if (!realpath(path.c_str(), resolved))
            {
                // A dangling link: nothing there (a link leading out is refused below when its target exists).
                return QuilletPathResult::Missing;
            }
            if (!QuilletIsInside(resolved, resolvedRoot))
            {
                return Refuse(native, "a link leads out of ", folderName);
            }
            path = resolved;
        }
    }
    out.mPath = missing.empty() ? path : path + "/" + missing;
    out.mRoot = resolvedRoot;
    out.mWritable = !onDisc;
    out.mOnDisc = onDisc;
    return QuilletPathResult::Ok;
}

/*
 * Carries out file and directory calls on native names by turning each name into a host path
 * through QuilletResolvePath and then using the host's own POSIX calls. Calls that change
 * something go through ResolveChangeable, which stops a name on the disc before anything is
 * touched. A directory listing is a snapshot of names: opening reads and sorts them into a slot of
 * a shared table, reading walks that slot and takes each entry's status afresh, and closing
 * empties it. The slot's index is the descriptor, so a slot stays taken until it is closed.
 */
#include "host/quillet/HostIoFiles.h"

#include "host/quillet/QuilletPaths.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace
{
constexpr int kFailed = -1;
// The platform's file calls take a name without a device as a name on the disc.
constexpr int kDiscMedia = 1;
constexpr int kMaxOpenDirectories = 16;

// One listing in progress. mRoot keeps the resolved top folder, because reading checks links
// against that and not against the listed directory. mNext is the index of the next name to
// examine, so it moves past skipped names too.
struct OpenDirectory
{
    bool mUsed = false;
    bool mOnDisc = false;
    std::string mPath;
    std::string mRoot;
    std::vector<std::string> mNames;
    size_t mNext = 0;
};

OpenDirectory sDirectories[kMaxOpenDirectories];

// The year 2024 is 0x07e8, giving date[6] = 0xe8 and date[7] = 0x07. Byte 0 stays 0, and a time
// that gmtime_r cannot break down leaves all eight bytes 0.
void ToDate(int64_t seconds, uint8_t date[8])
{
    std::memset(date, 0, 8);
    time_t time = static_cast<time_t>(seconds);
    tm parts{};
    if (!gmtime_r(&time, &parts))
    {
        return;
    }
    date[1] = uint8_t(parts.tm_sec);
    date[2] = uint8_t(parts.tm_min);
    date[3] = uint8_t(parts.tm_hour);
    date[4] = uint8_t(parts.tm_mday);
    date[5] = uint8_t(parts.tm_mon + 1);
    unsigned year = unsigned(parts.tm_year + 1900);
    date[6] = uint8_t(year & 0xff);
    date[7] = uint8_t(year >> 8);
}

// The reverse of ToDate: the bytes 0xe8, 0x07 give 2024, held as tm_year 124. A day or month of 0
// and years before 1900 are refused here; values that are too large are left to timegm, which
// carries them over, so 31 April becomes 1 May.
bool FromDate(const uint8_t date[8], time_t& out)
{
    tm parts{};
    parts.tm_sec = date[1];
    parts.tm_min = date[2];
    parts.tm_hour = date[3];
    parts.tm_mday = date[4];
    parts.tm_mon = date[5] - 1;
    parts.tm_year = int(date[6] | (date[7] << 8)) - 1900;
    if (parts.tm_mday < 1 || parts.tm_mon < 0 || parts.tm_year < 0)
    {
        return false;
    }
    out = timegm(&parts);
    return out != time_t(-1);
}

// Follows a link at the end of the path, so kind, size and dates are the target's. Anything that
// is neither a directory nor a regular file fails, with stat already cleared by then.
int StatPath(const std::string& path, bool onDisc, HostIoStat& stat)
{
    struct statx status;
    if (statx(AT_FDCWD, path.c_str(), 0, STATX_BASIC_STATS | STATX_BTIME, &status) != 0)
    {
        return kFailed;
    }
    stat = HostIoStat();
    if (S_ISDIR(status.stx_mode))
    {
        stat.mMode = kHostIoModeDirectory;
    }
    else if (S_ISREG(status.stx_mode))
    {
        stat.mMode = kHostIoModeFile;
    }
    else
    {
        return kFailed;
    }
    uint32_t permissions = status.stx_mode & 0777;
    if (onDisc)
    {
        // A disc file with host permissions 0644 is reported as 0444, which makes its mMode
        // 0x2124.
        permissions &= ~0222u;
    }
    stat.mMode |= permissions;
    stat.mSize = status.stx_size;
    // Without a birth time the host's file systems give, the modification time stands in.
    bool hasBirth = (status.stx_mask & STATX_BTIME) != 0;
    ToDate(hasBirth ? status.stx_btime.tv_sec : status.stx_mtime.tv_sec, stat.mCreation);
    ToDate(status.stx_mtime.tv_sec, stat.mModification);
    return 0;
}

// The host path of a native name that may be changed; a report for the disc.
bool ResolveChangeable(const char* native, bool lastMayBeMissing, QuilletHostPath& host)
{
    if (QuilletResolvePath(native, kDiscMedia, lastMayBeMissing, host) != QuilletPathResult::Ok)
    {
        return false;
    }
    return host.mWritable;
}
} // namespace

int HostIoGetStat(const char* native, HostIoStat& stat)
{
    QuilletHostPath host;
    if (QuilletResolvePath(native, kDiscMedia, false, host) != QuilletPathResult::Ok)
    {
        return kFailed;
    }
    return StatPath(host.mPath, host.mOnDisc, stat);
}

int HostIoChangeStat(const char* native, const HostIoStat& stat, uint32_t what)
{
    QuilletHostPath host;
    if (!ResolveChangeable(native, false, host))
    {
        return kFailed;
    }
    // Tested ahead of the modification date, so a request for both (0x28) fails with nothing
    // changed.
    if (what & kHostIoChangeCreation)
    {
        return kFailed;
    }
    if (what & kHostIoChangeModification)
    {
        time_t time = 0;
        if (!FromDate(stat.mModification, time))
        {
            return kFailed;
        }
        timespec times[2];
        // UTIME_OMIT leaves the access time as it is; only the second entry, the modification
        // time, is written.
        times[0].tv_sec = 0;
        times[0].tv_nsec = UTIME_OMIT;
        times[1].tv_sec = time;
        times[1].tv_nsec = 0;
        if (utimensat(AT_FDCWD, host.mPath.c_str(), times, AT_SYMLINK_NOFOLLOW) != 0)
        {
            return kFailed;
        }
    }
    return 0;
}

int HostIoRemove(const char* native)
{
    QuilletHostPath host;
    if (!ResolveChangeable(native, false, host))
    {
        return kFailed;
    }
    return unlink(host.mPath.c_str()) == 0 ? 0 : kFailed;
}

int HostIoMakeDirectory(const char* native, uint32_t mode)
{
    QuilletHostPath host;
    // Here the last element may be missing, since it is the directory to be made. If it exists,
    // even in another case, the resolver gives the existing entry's path and mkdir fails on it.
    if (!ResolveChangeable(native, true, host))
    {
        return kFailed;
    }
    return mkdir(host.mPath.c_str(), mode & 0777) == 0 ? 0 : kFailed;
}

int HostIoRemoveDirectory(const char* native)
{
    QuilletHostPath host;
    if (!ResolveChangeable(native, false, host))
    {
        return kFailed;
    }
    return rmdir(host.mPath.c_str()) == 0 ? 0 : kFailed;
}

int HostIoOpenDirectory(const char* native)
{
    QuilletHostPath host;
    if (QuilletResolvePath(native, kDiscMedia, false, host) != QuilletPathResult::Ok)
    {
        return kFailed;
    }
    int slot = 0;
    while (slot < kMaxOpenDirectories && sDirectories[slot].mUsed)
    {
        ++slot;
    }
    if (slot == kMaxOpenDirectories)
    {
        QuilletReport("Too many open directories (%d); \"%s\" not opened", kMaxOpenDirectories, native);
        return kFailed;
    }
    // The slot is marked used only after opendir has succeeded, so a failure here leaves it free.
    DIR* directory = opendir(host.mPath.c_str());
    if (!directory)
    {
        return kFailed;
    }
    OpenDirectory& open = sDirectories[slot];
    open = OpenDirectory();
    open.mUsed = true;
    open.mOnDisc = host.mOnDisc;
    open.mPath = host.mPath;
    open.mRoot = host.mRoot;
    while (dirent* entry = readdir(directory))
    {
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
        {
            open.mNames.push_back(entry->d_name);
        }
    }
    closedir(directory);
    // Listing order is the host file system's otherwise; sorted, every run lists alike.
    std::sort(open.mNames.begin(), open.mNames.end());
    return slot;
}

int HostIoReadDirectory(int descriptor, HostIoDirectoryEntry& entry)
{
    if (descriptor < 0 || descriptor >= kMaxOpenDirectories || !sDirectories[descriptor].mUsed)
    {
        return kFailed;
    }
    OpenDirectory& open = sDirectories[descriptor];
    // mNext moves on before the entry is checked, so a skipped name is not tried again and the
    // same call goes on to the next one. An entry deleted since the opening fails in StatPath and
    // is passed over.
    while (open.mNext < open.mNames.size())
    {
        const std::string& name = open.mNames[open.mNext++];
        // mName has room for 255 characters and the closing zero; a longer name is left out of the
        // listing, not cut.
        if (name.size() >= sizeof(entry.mName))
        {
            continue;
        }
        entry = HostIoDirectoryEntry();
        std::string path = open.mPath + "/" + name;
        // Links are listed as what they lead to, and only when that lies in the folder.
        struct stat status;
        if (lstat(path.c_str(), &status) == 0 && S_ISLNK(status.st_mode))
        {
            char resolved[PATH_MAX];
            if (!realpath(path.c_str(), resolved) || !QuilletIsInside(resolved, open.mRoot))
            {
                continue;
            }
        }
        if (StatPath(path, open.mOnDisc, entry.mStat) != 0)
        {
            continue;
        }
        std::memcpy(entry.mName, name.c_str(), name.size() + 1);
        return 1;
    }
    return 0;
}

int HostIoCloseDirectory(int descriptor)
{
    if (descriptor < 0 || descriptor >= kMaxOpenDirectories || !sDirectories[descriptor].mUsed)
    {
        return kFailed;
    }
    sDirectories[descriptor] = OpenDirectory();
    return 0;
}

// Entries and paths: the names a card accepts, how they map to the host folder, the space entries take, and the
// commands on entries (making a directory, listing, setting information, deleting and renaming).
//
// What must stay true: no name reaches outside the card's folder (elements are checked one by one, and every
// folder on the way must be a real directory, not a link), and only files and folders with valid names count as
// entries, so the card's own files and partial copies never show.

#include "host/memcard/HostFolderMemoryCardsInternal.h"
#include "host/system/HostFolderNames.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <map>

using namespace HostFolderCard;

namespace
{
bool HasWildcard(const std::string& text)
{
    return text.find_first_of("*?") != std::string::npos;
}

bool WildcardMatch(const char* pattern, const char* text)
{
    // Iterative glob with one back-tracking point, enough for '*' and '?'.
    const char* starPattern = nullptr;
    const char* starText = nullptr;
    while (*text)
    {
        if (*pattern == '*')
        {
            starPattern = ++pattern;
            starText = text;
        }
        else if (*pattern == '?' || *pattern == *text)
        {
            ++pattern;
            ++text;
        }
        else if (starPattern)
        {
            // On a mismatch the last '*' swallows one more character and matching resumes right
            // after it. "a*c" on "abcc": 'c' fails on 'b', matches the first 'c', finds the
            // pattern used up with text left, and so retries and ends on the second 'c'.
            pattern = starPattern;
            text = ++starText;
        }
        else
        {
            return false;
        }
    }
    // Stars left over match nothing, so "ab*" accepts "ab".
    while (*pattern == '*')
    {
        ++pattern;
    }
    return *pattern == 0;
}
} // namespace

bool HostFolderCard::ValidElement(const std::string& element, bool wildcards)
{
    if (element.empty() || element.size() > size_t(kHostCardNameLength) || element == "." || element == "..")
    {
        return false;
    }
    for (char c : element)
    {
        // The cast keeps bytes from 0x80 up valid; as a signed char they would be negative and
        // fall under the 0x20 test.
        unsigned char u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7f || c == '\\' || c == '/')
        {
            return false;
        }
        if ((c == '*' || c == '?') && !wildcards)
        {
            return false;
        }
    }
    return true;
}

// Cuts a card name at its slashes, with one leading slash optional. "" and "/" succeed with no
// elements and mean the card's root, so callers must test for an empty list before they use the
// last element. "a//b" and "a/" produce an empty element, which ValidElement refuses.
bool HostFolderCard::SplitName(const char* name, bool wildcardLast, std::vector<std::string>& elements)
{
    elements.clear();
    std::string text = name;
    if (text.size() > 1023)
    {
        return false;
    }
    size_t start = !text.empty() && text[0] == '/' ? 1 : 0;
    if (start == text.size())
    {
        return true;
    }
    for (;;)
    {
        size_t slash = text.find('/', start);
        elements.push_back(text.substr(start, slash == std::string::npos ? std::string::npos : slash - start));
        if (slash == std::string::npos)
        {
            break;
        }
        start = slash + 1;
    }
    for (size_t i = 0; i < elements.size(); ++i)
    {
        // Wildcards can pass in the last element alone, since the folders on the way are looked up
        // by their exact names.
        if (!ValidElement(elements[i], wildcardLast && i + 1 == elements.size()))
        {
            return false;
        }
    }
    return true;
}

// Builds the path relative to the card, without a leading slash; this is the form used for index
// keys and OpenFile::mPath. Two elements of {a, b, c} give "a/b", and a count of zero gives the
// empty path of the root.
std::string HostFolderCard::Join(const std::vector<std::string>& elements, size_t count)
{
    std::string path;
    for (size_t i = 0; i < count && i < elements.size(); ++i)
    {
        if (i)
        {
            path += '/';
        }
        path += elements[i];
    }
    return path;
}

std::string HostFolderCard::HostPathOf(const std::string& folder, const std::string& path)
{
    return path.empty() ? folder : folder + "/" + path;
}

// lstat looks at a link itself, so links are no entries, and neither are devices or pipes.
bool HostFolderCard::StatEntry(const std::string& host, struct stat& status)
{
    return lstat(host.c_str(), &status) == 0 && (S_ISREG(status.st_mode) || S_ISDIR(status.st_mode));
}

// Rounds up to whole clusters: 0 bytes take 0, 1 byte takes 1, and one byte more than a cluster
// takes 2.
int64_t HostFolderCard::ClustersOf(int64_t bytes)
{
    return (bytes + HostFolderMemoryCards::kClusterSize - 1) / HostFolderMemoryCards::kClusterSize;
}

// ResolveName for commands that need an existing target: the root and anything StatEntry turns
// down become HostCardNoEntry. On success the status describes the entry, so the caller need not
// look it up again.
int HostFolderMemoryCards::ResolveEntry(int port, int slot, const std::string& name, std::vector<std::string>& elements,
                                        std::string& host, struct stat& status) const
{
    int result = ResolveName(port, slot, name.c_str(), false, elements, host);
    if (result != 0)
    {
        return result;
    }
    return elements.empty() || !StatEntry(host, status) ? int(HostCardNoEntry) : 0;
}

// Checks the card first, then the spelling of the name, then the folders on the way. The last
// element is not looked up, because creating commands need a name that does not exist yet. The
// host path is set on success only.
int HostFolderMemoryCards::ResolveName(int port, int slot, const char* name, bool wildcardLast,
                                       std::vector<std::string>& elements, std::string& host) const
{
    int status = CardStatus(port, slot);
    if (status != 0)
    {
        return status;
    }
    if (!SplitName(name, wildcardLast, elements))
    {
        return HostCardBadName;
    }
    std::string folder = GetCardFolder(port, slot);
    // Every element before the last must be a directory of the card, and none may be a link out of it.
    for (size_t i = 0; i + 1 < elements.size(); ++i)
    {
        struct stat status;
        // For "a/b/c" this tests "a", then "a/b"; going from the top down means no test passes
        // through a link that was not already refused.
        std::string step = HostPathOf(folder, Join(elements, i + 1));
        if (lstat(step.c_str(), &status) != 0 || !S_ISDIR(status.st_mode))
        {
            return HostCardNoEntry;
        }
    }
    host = HostPathOf(folder, Join(elements, elements.size()));
    return 0;
}

// Adds up the clusters below a folder by recursion. A directory costs one cluster plus its
// contents, and the starting folder itself is not charged: an empty directory beside a one-byte
// file makes 2. Names that are not valid entries, links and entries that vanish during the walk
// cost nothing.
int64_t HostFolderMemoryCards::UsedClusters(const std::string& folder) const
{
    int64_t used = 0;
    for (const std::string& name : HostListFolderNames(folder))
    {
        if (!ValidElement(name, false))
        {
            continue;
        }
        struct stat status;
        std::string path = folder + "/" + name;
        if (lstat(path.c_str(), &status) != 0)
        {
            continue;
        }
        if (S_ISREG(status.st_mode))
        {
            used += ClustersOf(status.st_size);
        }
        else if (S_ISDIR(status.st_mode))
        {
            used += 1 + UsedClusters(path);
        }
    }
    return used;
}

// Removes leftover partial copies from a folder and the valid directories below it. A copy that an
// open file is still writing is kept; it is recognised by comparing host paths as text, so the
// folder must be spelled as it was when the file was opened.
void HostFolderMemoryCards::RemovePartialWrites(const std::string& folder) const
{
    size_t prefixLength = std::strlen(kPartialWritePrefix);
    for (const std::string& name : HostListFolderNames(folder))
    {
        std::string path = folder + "/" + name;
        struct stat status;
        if (lstat(path.c_str(), &status) != 0)
        {
            continue;
        }
        if (S_ISDIR(status.st_mode) && ValidElement(name, false))
        {
            RemovePartialWrites(path);
        }
        else if (S_ISREG(status.st_mode) && name.compare(0, prefixLength, kPartialWritePrefix) == 0)
        {
            bool inUse = false;
            for (const OpenFile& file : mFiles)
            {
                inUse = inUse || (file.mUsed && file.mTempHost == path);
            }
            if (!inUse)
            {
                unlink(path.c_str());
            }
        }
    }
}

void HostFolderMemoryCards::FillEntry(HostCardEntry& entry, const char* name, const std::string& host,
                                      const Index& index, const std::string& path) const
{
    // Cleared first, so an entry that vanished after it was listed comes out blank instead of
    // keeping old table contents.
    entry = HostCardEntry{};
    struct stat status;
    if (lstat(host.c_str(), &status) != 0)
    {
        return;
    }
    entry.mModification = ToCardDate(status.st_mtime);
    entry.mCreation = CreationOf(index, path, host);
    if (S_ISDIR(status.st_mode))
    {
        entry.mAttributes =
            HostCardReadable | HostCardWritable | HostCardExecutable | HostCardDirectoryEntry | HostCardEntryExists;
    }
    else
    {
        // The size field has 32 bits, so larger host files show the highest value instead of a
        // wrapped one.
        entry.mSize = status.st_size > off_t(UINT32_MAX) ? UINT32_MAX : uint32_t(status.st_size);
        entry.mAttributes = HostCardReadable | HostCardFileEntry | HostCardEntryExists;
        // The owner's write bit on the host is the card's write attribute; RunOpen tests the same
        // bit.
        if (status.st_mode & S_IWUSR)
        {
            entry.mAttributes |= HostCardWritable;
        }
    }
    std::strncpy(entry.mName, name, kHostCardNameLength);
    // strncpy adds no terminator when the name fills the whole length.
    entry.mName[kHostCardNameLength] = 0;
}

int HostFolderMemoryCards::RunMakeDirectory(int port, int slot, const std::string& name)
{
    std::vector<std::string> elements;
    std::string host;
    int result = ResolveName(port, slot, name.c_str(), false, elements, host);
    if (result != 0)
    {
        return result;
    }
    if (elements.empty())
    {
        return HostCardBadName;
    }
    struct stat status;
    // Plain lstat instead of StatEntry: a link or device with this name is not an entry, but it
    // still occupies the name.
    if (lstat(host.c_str(), &status) == 0)
    {
        return HostCardExists;
    }
    // The new directory costs one cluster, as UsedClusters will count it: with a capacity of 10, 9
    // used is accepted and 10 is refused.
    if (UsedClusters(GetCardFolder(port, slot)) + 1 > mCapacityClusters)
    {
        return HostCardNoSpace;
    }
    if (mkdir(host.c_str(), 0777) != 0)
    {
        return HostCardIoError;
    }
    Index index;
    LoadIndex(port, slot, index);
    index.mCreation[Join(elements, elements.size())] = ToCardDate(Now());
    SaveIndex(port, slot, index);
    return 0;
}

// Fills the table with the entries that match and returns how many there are. A path that does not
// exist counts as zero matches, not as an error, while a missing card or a bad name is still
// reported. A last element without wildcards is a lookup of that single entry.
int HostFolderMemoryCards::RunGetDirectory(int port, int slot, const std::string& name, int maxEntries,
                                           HostCardEntry* table)
{
    std::vector<std::string> elements;
    std::string host;
    int result = ResolveName(port, slot, name.c_str(), true, elements, host);
    if (result != 0)
    {
        return result == HostCardNoEntry ? 0 : result;
    }
    if (elements.empty())
    {
        // The root has no entry of its own to describe.
        return 0;
    }
    Index index;
    LoadIndex(port, slot, index);
    std::string folder = GetCardFolder(port, slot);
    const std::string& last = elements.back();
    if (!HasWildcard(last))
    {
        struct stat status;
        if (maxEntries < 1 || !StatEntry(host, status))
        {
            return 0;
        }
        FillEntry(table[0], last.c_str(), host, index, Join(elements, elements.size()));
        return 1;
    }
    size_t depth = elements.size() - 1;
    std::string directoryPath = Join(elements, depth);
    std::string directory = HostPathOf(folder, directoryPath);
    struct stat status;
    if (lstat(directory.c_str(), &status) != 0 || !S_ISDIR(status.st_mode))
    {
        return 0;
    }
    int count = 0;
    if (depth > 0)
    {
        std::string parentPath = Join(elements, depth - 1);
        if (count < maxEntries && WildcardMatch(last.c_str(), "."))
        {
            FillEntry(table[count++], ".", directory, index, directoryPath);
        }
        if (count < maxEntries && WildcardMatch(last.c_str(), ".."))
        {
            FillEntry(table[count++], "..", HostPathOf(folder, parentPath), index, parentPath);
        }
    }
    for (const std::string& entryName : HostListFolderNames(directory))
    {
        // Matches beyond the table's room are left out without an error, and a limit of zero or
        // less writes nothing.
        if (count >= maxEntries)
        {
            break;
        }
        if (!ValidElement(entryName, false) || !WildcardMatch(last.c_str(), entryName.c_str()))
        {
            continue;
        }
        std::string entryHost = directory + "/" + entryName;
        if (!StatEntry(entryHost, status))
        {
            continue;
        }
        std::string entryPath = directoryPath.empty() ? entryName : directoryPath + "/" + entryName;
        FillEntry(table[count++], entryName.c_str(), entryHost, index, entryPath);
    }
    return count;
}

int HostFolderMemoryCards::RunSetFileInfo(int port, int slot, const std::string& name, const HostCardEntry& info,
                                          int flags)
{
    std::vector<std::string> elements;
    std::string host;
    struct stat status;
    int result = ResolveEntry(port, slot, name, elements, host, status);
    if (result != 0)
    {
        return result;
    }
    time_t modification = 0;
    // Converted before anything is stored, so a bad modification date leaves the creation date
    // untouched too.
    if ((flags & HostCardInfoModification) && !FromCardDate(info.mModification, modification))
    {
        return HostCardBadArgument;
    }
    if (flags & HostCardInfoCreation)
    {
        time_t unused;
        // The creation date is stored in its card form; converting it here serves only to refuse
        // an invalid one.
        if (!FromCardDate(info.mCreation, unused))
        {
            return HostCardBadArgument;
        }
        Index index;
        LoadIndex(port, slot, index);
        index.mCreation[Join(elements, elements.size())] = info.mCreation;
        index.mCreation[Join(elements, elements.size())].mReserved = 0;
        if (!SaveIndex(port, slot, index))
        {
            return HostCardIoError;
        }
    }
    if (flags & HostCardInfoModification)
    {
        timespec times[2];
        times[0].tv_sec = 0;
        // Leaves the access time as it is.
        times[0].tv_nsec = UTIME_OMIT;
        times[1].tv_sec = modification;
        times[1].tv_nsec = 0;
        if (utimensat(AT_FDCWD, host.c_str(), times, AT_SYMLINK_NOFOLLOW) != 0)
        {
            return HostCardIoError;
        }
    }
    return 0;
}

int HostFolderMemoryCards::RunDelete(int port, int slot, const std::string& name)
{
    std::vector<std::string> elements;
    std::string host;
    struct stat status;
    int result = ResolveEntry(port, slot, name, elements, host, status);
    if (result != 0)
    {
        return result;
    }
    std::string path = Join(elements, elements.size());
    // Includes files open below the path, so a directory is denied while one of its files is in
    // use.
    if (IsOpen(port, slot, path, true))
    {
        return HostCardDenied;
    }
    if (S_ISDIR(status.st_mode))
    {
        // Leftover partial copies do not show in listings, yet they would make rmdir fail on a
        // directory that looks empty. This comes after the IsOpen test, so no open file is writing
        // below this path.
        RemovePartialWrites(host);
        if (rmdir(host.c_str()) != 0)
        {
            // POSIX allows either error for a directory that still has contents.
            return errno == ENOTEMPTY || errno == EEXIST ? int(HostCardNotEmpty) : int(HostCardIoError);
        }
    }
    else if (unlink(host.c_str()) != 0)
    {
        return HostCardIoError;
    }
    Index index;
    LoadIndex(port, slot, index);
    // Without this, a later entry of the same name could show the deleted one's creation date.
    if (index.mCreation.erase(path))
    {
        SaveIndex(port, slot, index);
    }
    return 0;
}

// Moves the entry on the host first, then its creation dates in the index. There is no space
// check, since a move within the card leaves the number of clusters unchanged.
int HostFolderMemoryCards::RunRename(int port, int slot, const std::string& oldName, const std::string& newName)
{
    std::vector<std::string> from;
    std::vector<std::string> to;
    std::string fromHost;
    std::string toHost;
    int result = ResolveName(port, slot, oldName.c_str(), false, from, fromHost);
    if (result == 0)
    {
        result = ResolveName(port, slot, newName.c_str(), false, to, toHost);
    }
    if (result != 0)
    {
        return result;
    }
    struct stat status;
    if (from.empty() || to.empty() || !StatEntry(fromHost, status))
    {
        return HostCardNoEntry;
    }
    // The host's rename would silently replace an existing file, so an occupied target is refused
    // first.
    if (lstat(toHost.c_str(), &status) == 0)
    {
        return HostCardExists;
    }
    std::string fromPath = Join(from, from.size());
    std::string toPath = Join(to, to.size());
    // An open file keeps its paths from RunOpen, and its next Commit would put the data back under
    // the old name.
    if (IsOpen(port, slot, fromPath, true))
    {
        return HostCardDenied;
    }
    if (rename(fromHost.c_str(), toHost.c_str()) != 0)
    {
        return HostCardIoError;
    }
    Index index;
    LoadIndex(port, slot, index);
    std::map<std::string, HostCardDate> moved;
    for (auto it = index.mCreation.begin(); it != index.mCreation.end();)
    {
        // Comparing one character more than the path takes in the slash, so renaming "a" moves "a"
        // and "a/x" but not "ab".
        if (it->first == fromPath || it->first.compare(0, fromPath.size() + 1, fromPath + "/") == 0)
        {
            // Renaming "a" to "b/c" turns the key "a/x" into "b/c" followed by "/x". The moved
            // dates wait in a second map, so the scan does not meet keys it added itself.
            moved[toPath + it->first.substr(fromPath.size())] = it->second;
            it = index.mCreation.erase(it);
        }
        else
        {
            ++it;
        }
    }
    if (!moved.empty())
    {
        for (const auto& [path, date] : moved)
        {
            index.mCreation[path] = date;
        }
        SaveIndex(port, slot, index);
    }
    return 0;
}

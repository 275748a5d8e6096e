// The card's state: whether there is a card and whether it is formatted, its index file (the card's identity and
// each entry's creation date), what a port last showed, and formatting.
//
// What must stay true: the index is replaced whole (written beside it, then renamed), so a failure leaves the old
// one; an index that does not read as one gives an empty table, never an error that loses the card; and a port
// reports a new card once, when the card's identity (its index's id, or an unformatted folder's) differs from what
// the port showed last.

#include "host/memcard/HostFolderMemoryCardsInternal.h"
#include "host/system/HostFolderNames.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <random>

using namespace HostFolderCard;

namespace
{
constexpr const char* kIndexHeader = "drovmark memory card ";
// An index larger than this is not read: a card holds a few hundred entries at most.
constexpr off_t kMaxIndexSize = 4 << 20;

std::string DateText(const HostCardDate& date)
{
    char text[32];
    std::snprintf(text, sizeof(text), "%04u-%02u-%02u %02u:%02u:%02u", unsigned(date.mYear), unsigned(date.mMonth),
                  unsigned(date.mDay), unsigned(date.mHour), unsigned(date.mMinute), unsigned(date.mSecond));
    return text;
}

bool ParseDate(const std::string& text, HostCardDate& date)
{
    unsigned year, month, day, hour, minute, second;
    char tail;
    if (std::sscanf(text.c_str(), "%4u-%2u-%2u %2u:%2u:%2u%c", &year, &month, &day, &hour, &minute, &second, &tail) !=
            6 ||
        month > 255 || day > 255 || hour > 255 || minute > 255 || second > 255)
    {
        return false;
    }
    date = {};
    date.mYear = uint16_t(year);
    date.mMonth = uint8_t(month);
    date.mDay = uint8_t(day);
    date.mHour = uint8_t(hour);
    date.mMinute = uint8_t(minute);
    date.mSecond = uint8_t(second);
    return true;
}
} // namespace

HostCardDate HostFolderCard::ToCardDate(time_t time)
{
    HostCardDate date{};
    tm parts{};
    if (gmtime_r(&time, &parts))
    {
        date.mSecond = uint8_t(parts.tm_sec);
        date.mMinute = uint8_t(parts.tm_min);
        date.mHour = uint8_t(parts.tm_hour);
        date.mDay = uint8_t(parts.tm_mday);
        date.mMonth = uint8_t(parts.tm_mon + 1);
        date.mYear = uint16_t(parts.tm_year + 1900);
    }
    return date;
}

bool HostFolderCard::FromCardDate(const HostCardDate& date, time_t& time)
{
    if (date.mMonth < 1 || date.mMonth > 12 || date.mDay < 1 || date.mDay > 31 || date.mHour > 23 ||
        date.mMinute > 59 || date.mSecond > 60 || date.mYear < 1900)
    {
        return false;
    }
    tm parts{};
    parts.tm_sec = date.mSecond;
    parts.tm_min = date.mMinute;
    parts.tm_hour = date.mHour;
    parts.tm_mday = date.mDay;
    parts.tm_mon = date.mMonth - 1;
    parts.tm_year = date.mYear - 1900;
    time = timegm(&parts);
    return true;
}

std::string HostFolderCard::NewCardId()
{
    std::random_device device;
    uint64_t id = (uint64_t(device()) << 32) ^ uint64_t(device());
    char text[32];
    std::snprintf(text, sizeof(text), "%016llx", static_cast<unsigned long long>(id));
    return text;
}

int HostFolderMemoryCards::CardStatus(int port, int slot) const
{
    struct stat status;
    std::string folder = GetCardFolder(port, slot);
    if (stat(folder.c_str(), &status) != 0 || !S_ISDIR(status.st_mode))
    {
        return HostCardNoCard;
    }
    std::string index = folder + "/" + kIndexFileName;
    if (lstat(index.c_str(), &status) != 0 || !S_ISREG(status.st_mode))
    {
        return HostCardUnformatted;
    }
    return 0;
}

bool HostFolderMemoryCards::LoadIndex(int port, int slot, Index& index) const
{
    index = Index();
    std::string path = GetCardFolder(port, slot) + "/" + kIndexFileName;
    // An index that is no regular file is no index (the card reads as unformatted), and is never opened: a FIFO
    // would hold a blocking open for ever.
    bool notRegular = false;
    int fd = HostOpenRegularFile(path, O_RDONLY | O_NOFOLLOW | O_CLOEXEC, 0, notRegular);
    if (fd < 0)
    {
        return false;
    }
    index.mPresent = true;
    struct stat status;
    if (fstat(fd, &status) != 0 || status.st_size > kMaxIndexSize)
    {
        close(fd);
        return true;
    }
    std::string text(size_t(status.st_size), '\0');
    ssize_t got = ReadAt(fd, text.data(), text.size(), 0);
    close(fd);
    text.resize(got < 0 ? 0 : size_t(got));
    size_t start = 0;
    bool first = true;
    while (start < text.size())
    {
        size_t end = text.find('\n', start);
        std::string line = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        start = end == std::string::npos ? text.size() : end + 1;
        if (first)
        {
            first = false;
            if (line.compare(0, std::strlen(kIndexHeader), kIndexHeader) == 0)
            {
                index.mCardId = line.substr(std::strlen(kIndexHeader));
            }
            continue;
        }
        // "date<TAB>path"; lines that do not read as such are skipped.
        size_t tab = line.find('\t');
        HostCardDate date;
        std::vector<std::string> elements;
        if (tab == std::string::npos || !ParseDate(line.substr(0, tab), date))
        {
            continue;
        }
        std::string path = line.substr(tab + 1);
        if (SplitName(path.c_str(), false, elements) && !elements.empty())
        {
            index.mCreation[path] = date;
        }
    }
    return true;
}

bool HostFolderMemoryCards::SaveIndex(int port, int slot, const Index& index) const
{
    std::string folder = GetCardFolder(port, slot);
    std::string text = std::string(kIndexHeader) + index.mCardId + "\n";
    for (const auto& [path, date] : index.mCreation)
    {
        text += DateText(date) + "\t" + path + "\n";
    }
    std::string temporary;
    int fd = MakeTemporary(folder, temporary);
    if (fd < 0)
    {
        return false;
    }
    bool ok = WriteAll(fd, text.data(), text.size(), 0) && fsync(fd) == 0;
    ok = close(fd) == 0 && ok;
    ok = ok && rename(temporary.c_str(), (folder + "/" + kIndexFileName).c_str()) == 0;
    if (!ok)
    {
        unlink(temporary.c_str());
        return false;
    }
    SyncFolder(folder);
    return true;
}

HostCardDate HostFolderMemoryCards::CreationOf(const Index& index, const std::string& path,
                                               const std::string& host) const
{
    auto found = index.mCreation.find(path);
    if (found != index.mCreation.end())
    {
        return found->second;
    }
    // An entry the card made no record of (copied in from the host): its modification date stands in.
    struct stat status;
    return lstat(host.c_str(), &status) == 0 ? ToCardDate(status.st_mtime) : HostCardDate{};
}

// The commands' work, run when they finish.

int HostFolderMemoryCards::RunGetInfo(int port, int slot, int* type, int* freeClusters, int* formatted)
{
    int status = CardStatus(port, slot);
    int cardType = status == HostCardNoCard ? 0 : 2;
    int isFormatted = status == 0 ? 1 : 0;
    int64_t free = 0;
    int result = 0;
    std::string folder = GetCardFolder(port, slot);
    if (status == HostCardNoCard)
    {
        mLastSeen[port][slot].clear();
        result = HostCardNoCard;
    }
    else
    {
        std::string identity;
        if (isFormatted)
        {
            Index index;
            LoadIndex(port, slot, index);
            identity = "card " + index.mCardId;
            free = std::max<int64_t>(0, mCapacityClusters - UsedClusters(folder));
        }
        else
        {
            struct stat folderStatus;
            stat(folder.c_str(), &folderStatus);
            identity = "folder " + std::to_string(uint64_t(folderStatus.st_dev)) + ":" +
                       std::to_string(uint64_t(folderStatus.st_ino));
        }
        if (identity != mLastSeen[port][slot])
        {
            mLastSeen[port][slot] = identity;
            result = isFormatted ? HostCardNewFormatted : HostCardNewUnformatted;
            RemovePartialWrites(folder);
        }
    }
    int scripted = 0;
    if (ScriptedCardInfo(port, slot, scripted))
    {
        result = scripted;
    }
    if (type)
    {
        *type = cardType;
    }
    if (freeClusters)
    {
        *freeClusters = int(std::min<int64_t>(free, INT_MAX));
    }
    if (formatted)
    {
        *formatted = isFormatted;
    }
    return result;
}

int HostFolderMemoryCards::RunFormat(int port, int slot)
{
    if (CardStatus(port, slot) == HostCardNoCard)
    {
        return HostCardNoCard;
    }
    for (OpenFile& file : mFiles)
    {
        if (file.mUsed && file.mPort == port && file.mSlot == slot)
        {
            CloseFile(file, false);
        }
    }
    std::string folder = GetCardFolder(port, slot);
    Index old;
    LoadIndex(port, slot, old);
    bool wasSeen = old.mPresent && mLastSeen[port][slot] == "card " + old.mCardId;
    if (!wasSeen && !old.mPresent)
    {
        // An unformatted card that was seen stays the card that was seen.
        struct stat folderStatus;
        stat(folder.c_str(), &folderStatus);
        wasSeen = mLastSeen[port][slot] == "folder " + std::to_string(uint64_t(folderStatus.st_dev)) + ":" +
                                               std::to_string(uint64_t(folderStatus.st_ino));
    }
    bool ok = true;
    for (const std::string& name : HostListFolderNames(folder))
    {
        ok = HostRemoveTree(folder + "/" + name) && ok;
    }
    Index index;
    index.mCardId = NewCardId();
    if (!SaveIndex(port, slot, index) || !ok)
    {
        return HostCardIoError;
    }
    if (wasSeen)
    {
        mLastSeen[port][slot] = "card " + index.mCardId;
    }
    return 0;
}

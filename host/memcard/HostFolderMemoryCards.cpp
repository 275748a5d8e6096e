#include "host/memcard/HostFolderMemoryCards.h"

#include "host/system/HostFolderNames.h"
#include "host/system/HostSystem.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

const char* const HostFolderMemoryCards::kIndexFileName = ".drovmark-memory-card-creation-dates";
const char* const HostFolderMemoryCards::kPartialWritePrefix = ".drovmark-memory-card-partial-write-";

namespace
{

constexpr const char* kIndexHeader = "drovmark memory card ";
// An index larger than this is not read: a card holds a few hundred entries at most.
constexpr off_t kMaxIndexSize = 4 << 20;

bool HasWildcard(const std::string& text)
{
    return text.find_first_of("*?") != std::string::npos;
}

// The card's rules for one path element.
bool ValidElement(const std::string& element, bool wildcards)
{
    if (element.empty() || element.size() > size_t(kHostCardNameLength) || element == "." || element == "..")
    {
        return false;
    }
    for (char c : element)
    {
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

bool SplitName(const char* name, bool wildcardLast, std::vector<std::string>& elements)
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
        if (!ValidElement(elements[i], wildcardLast && i + 1 == elements.size()))
        {
            return false;
        }
    }
    return true;
}

std::string Join(const std::vector<std::string>& elements, size_t count)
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

std::string HostPathOf(const std::string& folder, const std::string& path)
{
    return path.empty() ? folder : folder + "/" + path;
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
            pattern = starPattern;
            text = ++starText;
        }
        else
        {
            return false;
        }
    }
    while (*pattern == '*')
    {
        ++pattern;
    }
    return *pattern == 0;
}

HostCardDate ToCardDate(time_t time)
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

bool FromCardDate(const HostCardDate& date, time_t& time)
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

bool WriteAll(int fd, const void* data, size_t size, off_t offset)
{
    size_t done = 0;
    while (done < size)
    {
        ssize_t n = pwrite(fd, static_cast<const char*>(data) + done, size - done, offset + off_t(done));
        if (n < 0 && errno == EINTR)
        {
            continue;
        }
        if (n <= 0)
        {
            return false;
        }
        done += size_t(n);
    }
    return true;
}

// Bytes read; -1 on an error.
ssize_t ReadAt(int fd, void* buffer, size_t size, off_t offset)
{
    size_t done = 0;
    while (done < size)
    {
        ssize_t n = pread(fd, static_cast<char*>(buffer) + done, size - done, offset + off_t(done));
        if (n < 0 && errno == EINTR)
        {
            continue;
        }
        if (n < 0)
        {
            return -1;
        }
        if (n == 0)
        {
            break;
        }
        done += size_t(n);
    }
    return ssize_t(done);
}

// A card entry is a file or a folder; anything else in the host folder (links, devices) is not on the card.
bool StatEntry(const std::string& host, struct stat& status)
{
    return lstat(host.c_str(), &status) == 0 && (S_ISREG(status.st_mode) || S_ISDIR(status.st_mode));
}

int64_t ClustersOf(int64_t bytes)
{
    return (bytes + HostFolderMemoryCards::kClusterSize - 1) / HostFolderMemoryCards::kClusterSize;
}

void SyncFolder(const std::string& folder)
{
    int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0)
    {
        fsync(fd);
        close(fd);
    }
}

std::string FolderOf(const std::string& host)
{
    size_t slash = host.rfind('/');
    return slash == std::string::npos ? std::string(".") : host.substr(0, slash);
}

// A fresh file beside the given folder's entries, named with the partial-write prefix; -1 on failure.
int MakeTemporary(const std::string& folder, std::string& path)
{
    std::string pattern = folder + "/" + HostFolderMemoryCards::kPartialWritePrefix + "XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back(0);
    int fd = mkostemp(buffer.data(), O_CLOEXEC);
    if (fd >= 0)
    {
        path = buffer.data();
    }
    return fd;
}

// The initialised libraries; the poll handler drives each one's command.
std::vector<HostFolderMemoryCards*>& ActiveLibraries()
{
    static std::vector<HostFolderMemoryCards*> active;
    return active;
}

std::string NewCardId()
{
    std::random_device device;
    uint64_t id = (uint64_t(device()) << 32) ^ uint64_t(device());
    char text[32];
    std::snprintf(text, sizeof(text), "%016llx", static_cast<unsigned long long>(id));
    return text;
}

} // namespace

HostMemoryCardLibrary::~HostMemoryCardLibrary() = default;

HostFolderMemoryCards::HostFolderMemoryCards(const std::string& root, int capacityBytes)
    : mRoot(root), mCapacityClusters(ClustersOf(capacityBytes < 0 ? 0 : capacityBytes))
{
    while (mRoot.size() > 1 && mRoot.back() == '/')
    {
        mRoot.pop_back();
    }
    mFiles.resize(kMaxOpenFiles);
}

HostFolderMemoryCards::~HostFolderMemoryCards()
{
    End();
}

std::string HostFolderMemoryCards::GetCardFolder(int port, int slot) const
{
    return mRoot + "/mc" + std::to_string(port) + std::to_string(slot);
}

bool HostFolderMemoryCards::InsertCard(int port, int slot, bool formatted)
{
    if (!ValidCard(port, slot))
    {
        return false;
    }
    mkdir(mRoot.c_str(), 0777);
    if (mkdir(GetCardFolder(port, slot).c_str(), 0777) != 0)
    {
        return false;
    }
    if (!formatted)
    {
        return true;
    }
    Index index;
    index.mCardId = NewCardId();
    return SaveIndex(port, slot, index);
}

int HostFolderMemoryCards::Init()
{
    if (mInitialised)
    {
        return 0;
    }
    // One poll hook serves every library.
    if (ActiveLibraries().empty() && !HostAddPollHook(PollAll, nullptr))
    {
        return HostCardRefused;
    }
    ActiveLibraries().push_back(this);
    mInitialised = true;
    return 0;
}

void HostFolderMemoryCards::End()
{
    if (!mInitialised)
    {
        return;
    }
    std::vector<HostFolderMemoryCards*>& active = ActiveLibraries();
    active.erase(std::remove(active.begin(), active.end(), this), active.end());
    if (active.empty())
    {
        HostRemovePollHook(PollAll, nullptr);
    }
    mCommand = Command();
    for (OpenFile& file : mFiles)
    {
        if (file.mUsed)
        {
            CloseFile(file, false);
        }
    }
    mInitialised = false;
}

void HostFolderMemoryCards::PollAll(void*)
{
    for (HostFolderMemoryCards* library : ActiveLibraries())
    {
        library->OnPoll();
    }
}

void HostFolderMemoryCards::OnPoll()
{
    Command& command = mCommand;
    if (!command.mActive || command.mDone)
    {
        return;
    }
    if (command.mPollsLeft > 0)
    {
        --command.mPollsLeft;
        return;
    }
    std::function<int()> run = std::move(command.mRun);
    command.mRun = nullptr;
    command.mResult = run();
    command.mDone = true;
}

int HostFolderMemoryCards::Start(int function, std::function<int()> run)
{
    if (!mInitialised || mCommand.mActive || RefuseCommand(function))
    {
        return HostCardRefused;
    }
    mCommand.mActive = true;
    mCommand.mDone = false;
    mCommand.mFunction = function;
    mCommand.mPollsLeft = std::max(0, GetCommandDelay(function));
    mCommand.mResult = 0;
    mCommand.mRun = std::move(run);
    return 0;
}

int HostFolderMemoryCards::Sync(bool block, int& function, int& result)
{
    if (!mCommand.mActive)
    {
        return -1;
    }
    while (!mCommand.mDone)
    {
        if (!block)
        {
            return 0;
        }
        HostPoll();
    }
    function = mCommand.mFunction;
    result = mCommand.mResult;
    mCommand = Command();
    return 1;
}

int HostFolderMemoryCards::GetCommandDelay(int)
{
    return 0;
}

bool HostFolderMemoryCards::RefuseCommand(int)
{
    return false;
}

bool HostFolderMemoryCards::ScriptedCardInfo(int, int, int&)
{
    return false;
}

int HostFolderMemoryCards::LimitWrite(int)
{
    return -1;
}

time_t HostFolderMemoryCards::Now()
{
    return time(nullptr);
}

bool HostFolderMemoryCards::ValidCard(int port, int slot) const
{
    return port >= 0 && port < kPorts && slot >= 0 && slot < kSlots;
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
        std::string step = HostPathOf(folder, Join(elements, i + 1));
        if (lstat(step.c_str(), &status) != 0 || !S_ISDIR(status.st_mode))
        {
            return HostCardNoEntry;
        }
    }
    host = HostPathOf(folder, Join(elements, elements.size()));
    return 0;
}

bool HostFolderMemoryCards::LoadIndex(int port, int slot, Index& index) const
{
    index = Index();
    std::string path = GetCardFolder(port, slot) + "/" + kIndexFileName;
    int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
    {
        return false;
    }
    index.mPresent = true;
    struct stat status;
    if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) || status.st_size > kMaxIndexSize)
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

HostFolderMemoryCards::OpenFile* HostFolderMemoryCards::GetFile(int fd)
{
    if (fd < 0 || fd >= int(mFiles.size()) || !mFiles[size_t(fd)].mUsed)
    {
        return nullptr;
    }
    return &mFiles[size_t(fd)];
}

bool HostFolderMemoryCards::SameCard(const OpenFile& file) const
{
    struct stat status;
    return stat(GetCardFolder(file.mPort, file.mSlot).c_str(), &status) == 0 &&
           uint64_t(status.st_dev) == file.mFolderDevice && uint64_t(status.st_ino) == file.mFolderInode &&
           CardStatus(file.mPort, file.mSlot) == 0;
}

void HostFolderMemoryCards::DiscardTemporary(OpenFile& file)
{
    if (file.mTempFd >= 0)
    {
        close(file.mTempFd);
        unlink(file.mTempHost.c_str());
    }
    file.mTempFd = -1;
    file.mTempHost.clear();
}

int HostFolderMemoryCards::Commit(OpenFile& file)
{
    if (file.mBroken)
    {
        // A write failed: what was written since the last commit is given up; the file keeps its old bytes.
        DiscardTemporary(file);
        file.mBroken = false;
        return HostCardIoError;
    }
    if (file.mTempFd < 0)
    {
        return 0;
    }
    if (!SameCard(file))
    {
        DiscardTemporary(file);
        return HostCardNoCard;
    }
    // The creation date is kept in the index by path; a file the index did not know keeps the date it showed.
    Index index;
    LoadIndex(file.mPort, file.mSlot, index);
    if (!index.mCreation.count(file.mPath))
    {
        struct stat status;
        if (fstat(file.mFd, &status) == 0)
        {
            index.mCreation[file.mPath] = ToCardDate(status.st_mtime);
            SaveIndex(file.mPort, file.mSlot, index);
        }
    }
    if (fsync(file.mTempFd) != 0 || rename(file.mTempHost.c_str(), file.mHost.c_str()) != 0)
    {
        DiscardTemporary(file);
        return HostCardIoError;
    }
    SyncFolder(FolderOf(file.mHost));
    close(file.mFd);
    file.mFd = file.mTempFd;
    file.mTempFd = -1;
    file.mTempHost.clear();
    return 0;
}

void HostFolderMemoryCards::CloseFile(OpenFile& file, bool commit)
{
    if (!commit)
    {
        DiscardTemporary(file);
    }
    if (file.mFd >= 0)
    {
        close(file.mFd);
    }
    file = OpenFile();
}

bool HostFolderMemoryCards::IsOpen(int port, int slot, const std::string& path, bool orBelow) const
{
    for (const OpenFile& file : mFiles)
    {
        if (file.mUsed && file.mPort == port && file.mSlot == slot &&
            (file.mPath == path || (orBelow && file.mPath.compare(0, path.size() + 1, path + "/") == 0)))
        {
            return true;
        }
    }
    return false;
}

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
        entry.mSize = status.st_size > off_t(UINT32_MAX) ? UINT32_MAX : uint32_t(status.st_size);
        entry.mAttributes = HostCardReadable | HostCardFileEntry | HostCardEntryExists;
        if (status.st_mode & S_IWUSR)
        {
            entry.mAttributes |= HostCardWritable;
        }
    }
    std::strncpy(entry.mName, name, kHostCardNameLength);
    entry.mName[kHostCardNameLength] = 0;
}

// Starting calls.

int HostFolderMemoryCards::GetInfo(int port, int slot, int* type, int* freeClusters, int* formatted)
{
    if (!ValidCard(port, slot))
    {
        return HostCardRefused;
    }
    return Start(HostCardGetInfo, [=, this] { return RunGetInfo(port, slot, type, freeClusters, formatted); });
}

int HostFolderMemoryCards::Open(int port, int slot, const char* name, int flags)
{
    if (!ValidCard(port, slot) || !name || !(flags & (HostCardOpenRead | HostCardOpenWrite)))
    {
        return HostCardRefused;
    }
    std::string text = name;
    return Start(HostCardOpen, [=, this] { return RunOpen(port, slot, text, flags); });
}

int HostFolderMemoryCards::Close(int fd)
{
    return Start(HostCardClose,
                 [=, this]
                 {
                     OpenFile* file = GetFile(fd);
                     if (!file)
                     {
                         return int(HostCardBadHandle);
                     }
                     int result = Commit(*file);
                     CloseFile(*file, false);
                     return result;
                 });
}

int HostFolderMemoryCards::Seek(int fd, int offset, int origin)
{
    if (origin < HostCardSeekSet || origin > HostCardSeekEnd)
    {
        return HostCardRefused;
    }
    return Start(HostCardSeek, [=, this] { return RunSeek(fd, offset, origin); });
}

int HostFolderMemoryCards::Read(int fd, void* buffer, int size)
{
    if (size < 0 || (size > 0 && !buffer))
    {
        return HostCardRefused;
    }
    return Start(HostCardRead, [=, this] { return RunRead(fd, buffer, size); });
}

int HostFolderMemoryCards::Write(int fd, const void* buffer, int size)
{
    if (size < 0 || (size > 0 && !buffer))
    {
        return HostCardRefused;
    }
    return Start(HostCardWrite, [=, this] { return RunWrite(fd, buffer, size); });
}

int HostFolderMemoryCards::Flush(int fd)
{
    return Start(HostCardFlush,
                 [=, this]
                 {
                     OpenFile* file = GetFile(fd);
                     return file ? Commit(*file) : int(HostCardBadHandle);
                 });
}

int HostFolderMemoryCards::MakeDirectory(int port, int slot, const char* name)
{
    if (!ValidCard(port, slot) || !name)
    {
        return HostCardRefused;
    }
    std::string text = name;
    return Start(HostCardMakeDirectory, [=, this] { return RunMakeDirectory(port, slot, text); });
}

int HostFolderMemoryCards::GetDirectory(int port, int slot, const char* name, int maxEntries, HostCardEntry* table)
{
    if (!ValidCard(port, slot) || !name || maxEntries < 0 || (maxEntries > 0 && !table))
    {
        return HostCardRefused;
    }
    std::string text = name;
    return Start(HostCardGetDirectory, [=, this] { return RunGetDirectory(port, slot, text, maxEntries, table); });
}

int HostFolderMemoryCards::SetFileInfo(int port, int slot, const char* name, const HostCardEntry* info, int flags)
{
    if (!ValidCard(port, slot) || !name || !info)
    {
        return HostCardRefused;
    }
    std::string text = name;
    HostCardEntry copy = *info;
    return Start(HostCardSetFileInfo, [=, this] { return RunSetFileInfo(port, slot, text, copy, flags); });
}

int HostFolderMemoryCards::Delete(int port, int slot, const char* name)
{
    if (!ValidCard(port, slot) || !name)
    {
        return HostCardRefused;
    }
    std::string text = name;
    return Start(HostCardDelete, [=, this] { return RunDelete(port, slot, text); });
}

int HostFolderMemoryCards::Format(int port, int slot)
{
    if (!ValidCard(port, slot))
    {
        return HostCardRefused;
    }
    return Start(HostCardFormat, [=, this] { return RunFormat(port, slot); });
}

int HostFolderMemoryCards::Rename(int port, int slot, const char* oldName, const char* newName)
{
    if (!ValidCard(port, slot) || !oldName || !newName)
    {
        return HostCardRefused;
    }
    std::string from = oldName;
    std::string to = newName;
    return Start(HostCardRename, [=, this] { return RunRename(port, slot, from, to); });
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

int HostFolderMemoryCards::RunOpen(int port, int slot, const std::string& name, int flags)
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
    OpenFile* file = nullptr;
    int fd = 0;
    for (; fd < int(mFiles.size()); ++fd)
    {
        if (!mFiles[size_t(fd)].mUsed)
        {
            file = &mFiles[size_t(fd)];
            break;
        }
    }
    if (!file)
    {
        return HostCardTooManyOpen;
    }
    std::string path = Join(elements, elements.size());
    struct stat status;
    int descriptor = -1;
    if (lstat(host.c_str(), &status) == 0)
    {
        if (S_ISLNK(status.st_mode))
        {
            return HostCardNoEntry;
        }
        if (!S_ISREG(status.st_mode))
        {
            return HostCardDenied;
        }
        if ((flags & HostCardOpenWrite) && !(status.st_mode & S_IWUSR))
        {
            return HostCardDenied;
        }
        descriptor = open(host.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        if (descriptor < 0)
        {
            return errno == EACCES ? int(HostCardDenied) : int(HostCardIoError);
        }
    }
    else
    {
        if (!(flags & HostCardOpenCreate) || !(flags & HostCardOpenWrite))
        {
            return HostCardNoEntry;
        }
        // An empty file is a whole file: it may appear at once; the data follows through the partial copy.
        descriptor = open(host.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (descriptor < 0)
        {
            return HostCardIoError;
        }
        Index index;
        LoadIndex(port, slot, index);
        index.mCreation[path] = ToCardDate(Now());
        SaveIndex(port, slot, index);
    }
    struct stat folderStatus;
    if (stat(GetCardFolder(port, slot).c_str(), &folderStatus) != 0)
    {
        close(descriptor);
        return HostCardNoCard;
    }
    *file = OpenFile();
    file->mUsed = true;
    file->mPort = port;
    file->mSlot = slot;
    file->mFolderDevice = uint64_t(folderStatus.st_dev);
    file->mFolderInode = uint64_t(folderStatus.st_ino);
    file->mPath = path;
    file->mHost = host;
    file->mFlags = flags;
    file->mFd = descriptor;
    return fd;
}

int HostFolderMemoryCards::RunSeek(int fd, int offset, int origin)
{
    OpenFile* file = GetFile(fd);
    if (!file)
    {
        return HostCardBadHandle;
    }
    if (!SameCard(*file))
    {
        return HostCardNoCard;
    }
    int64_t base = 0;
    if (origin == HostCardSeekCurrent)
    {
        base = file->mPosition;
    }
    else if (origin == HostCardSeekEnd)
    {
        struct stat status;
        if (fstat(file->mTempFd >= 0 ? file->mTempFd : file->mFd, &status) != 0)
        {
            return HostCardIoError;
        }
        base = status.st_size;
    }
    int64_t position = base + offset;
    if (position < 0 || position > INT_MAX)
    {
        return HostCardBadArgument;
    }
    file->mPosition = position;
    return int(position);
}

int HostFolderMemoryCards::RunRead(int fd, void* buffer, int size)
{
    OpenFile* file = GetFile(fd);
    if (!file)
    {
        return HostCardBadHandle;
    }
    if (!(file->mFlags & HostCardOpenRead))
    {
        return HostCardDenied;
    }
    if (!SameCard(*file))
    {
        return HostCardNoCard;
    }
    ssize_t got = ReadAt(file->mTempFd >= 0 ? file->mTempFd : file->mFd, buffer, size_t(size), file->mPosition);
    if (got < 0)
    {
        return HostCardIoError;
    }
    file->mPosition += got;
    return int(got);
}

int HostFolderMemoryCards::RunWrite(int fd, const void* buffer, int size)
{
    OpenFile* file = GetFile(fd);
    if (!file)
    {
        return HostCardBadHandle;
    }
    if (!(file->mFlags & HostCardOpenWrite))
    {
        return HostCardDenied;
    }
    if (file->mBroken)
    {
        return HostCardIoError;
    }
    if (!SameCard(*file))
    {
        file->mBroken = true;
        return HostCardNoCard;
    }
    struct stat committed;
    struct stat current;
    if (fstat(file->mFd, &committed) != 0 || fstat(file->mTempFd >= 0 ? file->mTempFd : file->mFd, &current) != 0)
    {
        return HostCardIoError;
    }
    int64_t newLength = std::max<int64_t>(current.st_size, file->mPosition + size);
    int64_t others = UsedClusters(GetCardFolder(file->mPort, file->mSlot)) - ClustersOf(committed.st_size);
    if (others + ClustersOf(newLength) > mCapacityClusters)
    {
        return HostCardNoSpace;
    }
    if (size == 0)
    {
        return 0;
    }
    if (file->mTempFd < 0)
    {
        // The partial copy starts as the whole old file, so writes at any position keep the bytes around them.
        std::string temporary;
        int copy = MakeTemporary(FolderOf(file->mHost), temporary);
        if (copy < 0)
        {
            return HostCardIoError;
        }
        fchmod(copy, committed.st_mode & 0777);
        file->mTempFd = copy;
        file->mTempHost = temporary;
        std::vector<char> chunk(65536);
        for (off_t offset = 0;;)
        {
            ssize_t got = ReadAt(file->mFd, chunk.data(), chunk.size(), offset);
            if (got < 0 || (got > 0 && !WriteAll(copy, chunk.data(), size_t(got), offset)))
            {
                DiscardTemporary(*file);
                return HostCardIoError;
            }
            if (got == 0)
            {
                break;
            }
            offset += got;
        }
    }
    int limit = LimitWrite(size);
    if (limit >= 0 && limit < size)
    {
        WriteAll(file->mTempFd, buffer, size_t(limit), file->mPosition);
        file->mBroken = true;
        return HostCardNoCard;
    }
    if (!WriteAll(file->mTempFd, buffer, size_t(size), file->mPosition))
    {
        file->mBroken = true;
        return HostCardIoError;
    }
    file->mPosition += size;
    return size;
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
    if (lstat(host.c_str(), &status) == 0)
    {
        return HostCardExists;
    }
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
    if ((flags & HostCardInfoModification) && !FromCardDate(info.mModification, modification))
    {
        return HostCardBadArgument;
    }
    if (flags & HostCardInfoCreation)
    {
        time_t unused;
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
    if (IsOpen(port, slot, path, true))
    {
        return HostCardDenied;
    }
    if (S_ISDIR(status.st_mode))
    {
        RemovePartialWrites(host);
        if (rmdir(host.c_str()) != 0)
        {
            return errno == ENOTEMPTY || errno == EEXIST ? int(HostCardNotEmpty) : int(HostCardIoError);
        }
    }
    else if (unlink(host.c_str()) != 0)
    {
        return HostCardIoError;
    }
    Index index;
    LoadIndex(port, slot, index);
    if (index.mCreation.erase(path))
    {
        SaveIndex(port, slot, index);
    }
    return 0;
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
    if (lstat(toHost.c_str(), &status) == 0)
    {
        return HostCardExists;
    }
    std::string fromPath = Join(from, from.size());
    std::string toPath = Join(to, to.size());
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
        if (it->first == fromPath || it->first.compare(0, fromPath.size() + 1, fromPath + "/") == 0)
        {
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

/*
 * Serves the file operations of one named device from a host folder, using POSIX calls. Operations
 * that reach the host by path go through Resolve, which maps a device path to a host path below
 * the root, ignores letter case and refuses ".." and symbolic links. Open stores a descriptor in
 * the handle table, where the handle operations find it until Close takes it out. The non-blocking
 * calls finish their transfer before returning and leave the outcome in a request for
 * GetOverlappedResult. A separate class manages a temporary folder that is deleted with its
 * object.
 */
#include "host/adapters/HostFolderDevice.h"

#include "base/containers/TextUtilities.h"
#include "base/system/ConsoleSystem.h"
#include "base/system/DateTime.h"
#include "host/system/HostFolderNames.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>
#include <vector>

namespace
{

// The outcome of one non-blocking transfer. A fresh one reads as zero bytes and Ok.
struct Request
{
    uint32_t mTransferred = 0;
    FileResult mResult = FileResult::Ok;
};

} // namespace

// What an open handle stands for. The struct does not close its descriptor, so code that takes it
// out of the table has to.
struct HostFolderFile
{
    int mDescriptor = -1;
    // The mode flags of Open, checked again before each transfer.
    int mMode = 0;
    // Used by the non-blocking calls when the caller passes no request; a later transfer
    // overwrites it.
    Request mDefaultRequest;
};

namespace
{

// Folds the letters A to Z only, by adding 32 ('A' 65 becomes 'a' 97). Other bytes, including
// those of multi-byte characters, must match exactly, whatever the locale.
bool EqualNoCase(const std::string& a, const std::string& b)
{
    if (a.size() != b.size())
    {
        return false;
    }
    for (size_t i = 0; i < a.size(); ++i)
    {
        char x = a[i] >= 'A' && a[i] <= 'Z' ? char(a[i] + 32) : a[i];
        char y = b[i] >= 'A' && b[i] <= 'Z' ? char(b[i] + 32) : b[i];
        if (x != y)
        {
            return false;
        }
    }
    return true;
}

// Goes through a UTC calendar date so that the result is on the scale of DateToSeconds rather than
// the host's time_t. Gives -1 when the host cannot convert the time.
int64_t ToSeconds(time_t time)
{
    tm parts{};
    if (!gmtime_r(&time, &parts))
    {
        return -1;
    }
    DateTime date{};
    date.mSecond = uint8_t(parts.tm_sec);
    date.mMinute = uint8_t(parts.tm_min);
    date.mHour = uint8_t(parts.tm_hour);
    date.mDay = uint8_t(parts.tm_mday);
    // tm counts months from 0 and years from 1900, DateTime holds the plain numbers: 0 and 124
    // become month 1 and year 2024.
    date.mMonth = uint8_t(parts.tm_mon + 1);
    date.mYear = uint16_t(parts.tm_year + 1900);
    return int64_t(DateToSeconds(date));
}

void ReportRefusal(const PathString& path, const char* why)
{
    ReportUnder("HostFolderDevice", "Refused path \"%s\": %s", PrintableText(path).GetText(), why);
}

// The checks a read or a write makes on the file its handle found: the file is set when the transfer is to go ahead,
// null with the answer otherwise (Ok for nothing to move).
FileResult StartTransfer(HostFolderFile* found, int mode, const void* buffer, uint32_t count, HostFolderFile*& file)
{
    file = nullptr;
    if (!found)
    {
        return FileResult::NotOpened;
    }
    if (!(found->mMode & mode))
    {
        return FileResult::Failed;
    }
    // Checked before the buffer, so a transfer of zero bytes with a null buffer is Ok.
    if (count == 0)
    {
        return FileResult::Ok;
    }
    if (!buffer)
    {
        return FileResult::Failed;
    }
    file = found;
    return FileResult::Ok;
}

// Repeats short reads until the count is reached or the file ends. The end is a success with
// `done` below `count`, so callers must compare the two; false means a read error.
bool ReadAll(int descriptor, void* buffer, uint32_t count, uint32_t& done)
{
    done = 0;
    while (done < count)
    {
        ssize_t n = read(descriptor, static_cast<char*>(buffer) + done, count - done);
        // A signal interrupted the call before any byte moved, so it is simply made again.
        if (n < 0 && errno == EINTR)
        {
            continue;
        }
        if (n < 0)
        {
            return false;
        }
        if (n == 0)
        {
            break;
        }
        done += uint32_t(n);
    }
    return true;
}

} // namespace

HostFolderDevice::HostFolderDevice(const std::string& root, const PathString& name)
    : mRoot(root), mName(name), mFiles("HostFolderDevice")
{
    SetMedium({.mCapabilities = FileCapabilityRead | FileCapabilityWrite});
    // Resolve and MakeDevicePath add their own slash after the root, so trailing ones are dropped.
    // A root of "/" alone is kept.
    while (mRoot.size() > 1 && mRoot.back() == '/')
    {
        mRoot.pop_back();
    }
}

HostFolderDevice::~HostFolderDevice() = default;

// Splits the path into elements, then walks them down from the root, checking each against the
// disk. The result uses the spelling found on disk, not the one asked for. With `lastMayBeMissing`
// a missing final element is accepted as written, which is what creating a file needs; a missing
// folder before it still fails. On false, `host` may hold part of a path and must not be used.
bool HostFolderDevice::Resolve(const PathString& path, bool lastMayBeMissing, std::string& host) const
{
    if (!PathString::GetDevice(path).EqualsNoCase(mName))
    {
        return false;
    }
    std::string rest = PathString::GetPathAfterDevice(path).GetText();
    // Both kinds of slash separate elements: "a\b/./c" gives a, b, c.
    std::replace(rest.begin(), rest.end(), '\\', '/');
    std::vector<std::string> elements;
    size_t start = 0;
    while (start <= rest.size())
    {
        size_t slash = rest.find('/', start);
        std::string element = rest.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        // Refused wherever it stands, even in "a/../b", which would end inside the root.
        if (element == "..")
        {
            ReportRefusal(path, "it leaves the device's root");
            return false;
        }
        // Doubled or trailing slashes give empty elements, which are dropped. A path without
        // elements names the root itself.
        if (!element.empty() && element != ".")
        {
            elements.push_back(element);
        }
        if (slash == std::string::npos)
        {
            break;
        }
        start = slash + 1;
    }
    host = mRoot;
    for (size_t i = 0; i < elements.size(); ++i)
    {
        const std::string& wanted = elements[i];
        std::string found;
        struct stat status;
        // The exact name is tried first, so it wins when the folder also holds a name differing
        // just in case, and the listing is read only when needed.
        if (lstat((host + "/" + wanted).c_str(), &status) == 0)
        {
            found = wanted;
        }
        else
        {
            for (const std::string& name : HostListFolderNames(host))
            {
                // The first match in the listing's order is taken.
                if (EqualNoCase(name, wanted))
                {
                    found = name;
                    break;
                }
            }
        }
        if (found.empty())
        {
            if (i + 1 == elements.size() && lastMayBeMissing)
            {
                host += "/" + wanted;
                return true;
            }
            return false;
        }
        host += "/" + found;
        // lstat looks at the link itself, so a link is caught even when it is the last element.
        // The root is not checked.
        if (lstat(host.c_str(), &status) == 0 && S_ISLNK(status.st_mode))
        {
            ReportRefusal(path, "it passes through a symbolic link");
            return false;
        }
    }
    return true;
}

FileResult HostFolderDevice::Open(const PathString& path, int mode, FileHandle& handle)
{
    handle = kNoFileHandle;
    if (mode & FileModeCreate)
    {
        // Creating implies writing. The flag has to be in the stored mode as well, or Write would
        // refuse the handle; CopyFile opens its destination with the create flag alone.
        mode |= FileModeWrite;
    }
    std::string host;
    if (!Resolve(path, (mode & FileModeCreate) != 0, host))
    {
        return FileResult::CantOpen;
    }
    // O_NOFOLLOW makes the open fail if the last element has become a link since Resolve looked at
    // it. O_CLOEXEC keeps the descriptor out of programs started later.
    int flags = O_CLOEXEC | O_NOFOLLOW;
    if (mode & FileModeWrite)
    {
        flags |= (mode & FileModeRead) ? O_RDWR : O_WRONLY;
    }
    else
    {
        flags |= O_RDONLY;
    }
    if (mode & FileModeCreate)
    {
        // An existing file is emptied by the open itself.
        flags |= O_CREAT | O_TRUNC;
    }
    bool notRegular = false;
    int descriptor = HostOpenRegularFile(host, flags, 0666, notRegular);
    if (descriptor < 0)
    {
        if (notRegular)
        {
            ReportRefusal(path, "it is not a regular file");
            return FileResult::CantOpen;
        }
        // errno still has to be that of the failed open, so no other call may come before this
        // line.
        return errno == EACCES ? FileResult::AccessDenied : FileResult::CantOpen;
    }
    auto file = std::make_unique<HostFolderFile>();
    file->mDescriptor = descriptor;
    file->mMode = mode;
    handle = mFiles.Add(std::move(file));
    if (handle == kNoFileHandle)
    {
        // The table took no entry, so the descriptor is closed here through the local copy; `file`
        // has been moved from.
        close(descriptor);
        return FileResult::CantOpen;
    }
    return FileResult::Ok;
}

FileResult HostFolderDevice::Close(FileHandle handle)
{
    // The entry leaves the table before the close, so the handle is gone even when the close
    // reports an error.
    std::unique_ptr<HostFolderFile> file = mFiles.Remove(handle);
    if (!file)
    {
        return FileResult::NotOpened;
    }
    int result = close(file->mDescriptor);
    return result == 0 ? FileResult::Ok : FileResult::Failed;
}

// A read that meets the end answers PastEnd, with the bytes before the end already in the buffer.
// The count is not reported here; ReadNonBlocking records it in its request.
FileResult HostFolderDevice::Read(FileHandle handle, void* buffer, uint32_t count)
{
    HostFolderFile* file = nullptr;
    FileResult checked = StartTransfer(mFiles.Find(handle), FileModeRead, buffer, count, file);
    if (!file)
    {
        return checked;
    }
    uint32_t done = 0;
    if (!ReadAll(file->mDescriptor, buffer, count, done))
    {
        return FileResult::CantRead;
    }
    return done < count ? FileResult::PastEnd : FileResult::Ok;
}

FileResult HostFolderDevice::Write(FileHandle handle, const void* buffer, uint32_t count)
{
    HostFolderFile* file = nullptr;
    FileResult checked = StartTransfer(mFiles.Find(handle), FileModeWrite, buffer, count, file);
    if (!file)
    {
        return checked;
    }
    uint32_t done = 0;
    // write may take fewer bytes than asked, so the loop goes on from where it stopped.
    while (done < count)
    {
        ssize_t n = write(file->mDescriptor, static_cast<const char*>(buffer) + done, count - done);
        if (n < 0 && errno == EINTR)
        {
            continue;
        }
        if (n < 0)
        {
            // The answer tells whether the file was changed: IncompleteWrite after some bytes,
            // CantWrite when the first attempt failed.
            return done > 0 ? FileResult::IncompleteWrite : FileResult::CantWrite;
        }
        if (n == 0)
        {
            return FileResult::IncompleteWrite;
        }
        done += uint32_t(n);
    }
    return FileResult::Ok;
}

// Write hands its bytes straight to the host and this class buffers none, so only the handle is
// checked.
FileResult HostFolderDevice::Flush(FileHandle handle)
{
    return mFiles.Find(handle) ? FileResult::Ok : FileResult::NotOpened;
}

FileResult HostFolderDevice::ReadNonBlocking(FileHandle handle, void* buffer, uint32_t count, uint32_t,
                                             FileRequest request)
{
    HostFolderFile* file = nullptr;
    FileResult checked = StartTransfer(mFiles.Find(handle), FileModeRead, buffer, count, file);
    if (!file)
    {
        return checked;
    }
    Request& target = request ? *static_cast<Request*>(request) : file->mDefaultRequest;
    uint32_t done = 0;
    if (!ReadAll(file->mDescriptor, buffer, count, done))
    {
        target.mTransferred = 0;
        target.mResult = FileResult::CantRead;
        return FileResult::CantRead;
    }
    target.mTransferred = done;
    // The request records Ok even for a short read, while the return value says PastEnd. With 100
    // bytes asked and 40 left, the request holds 40 and Ok.
    target.mResult = FileResult::Ok;
    return done < count ? FileResult::PastEnd : FileResult::Ok;
}

FileResult HostFolderDevice::WriteNonBlocking(FileHandle handle, const void* buffer, uint32_t count, uint32_t,
                                              FileRequest request)
{
    HostFolderFile* file = mFiles.Find(handle);
    if (!file)
    {
        return FileResult::NotOpened;
    }
    Request& target = request ? *static_cast<Request*>(request) : file->mDefaultRequest;
    FileResult result = Write(handle, buffer, count);
    // A write that stopped halfway counts as 0 bytes here; the result tells it apart.
    target.mTransferred = result == FileResult::Ok ? count : 0;
    target.mResult = result;
    return result;
}

FileResult HostFolderDevice::CreateOverlappedRequest(FileHandle handle, FileRequest& request)
{
    if (!mFiles.Find(handle))
    {
        return FileResult::NotOpened;
    }
    // The caller owns the request and gives it back through FreeOverlappedRequest.
    request = new Request;
    return FileResult::Ok;
}

FileResult HostFolderDevice::FreeOverlappedRequest(FileHandle handle, FileRequest request)
{
    // The handle must still be open, so requests are freed before the file is closed.
    if (!mFiles.Find(handle))
    {
        return FileResult::NotOpened;
    }
    if (!request)
    {
        return FileResult::Failed;
    }
    delete static_cast<Request*>(request);
    return FileResult::Ok;
}

// The transfer was over when the call that started it returned, so there is nothing to wait for
// and the flag is unnamed.
FileResult HostFolderDevice::GetOverlappedResult(FileHandle handle, bool, uint32_t& transferred, FileRequest request)
{
    HostFolderFile* file = mFiles.Find(handle);
    if (!file)
    {
        return FileResult::NotOpened;
    }
    const Request& target = request ? *static_cast<Request*>(request) : file->mDefaultRequest;
    transferred = target.mTransferred;
    return target.mResult;
}

// A position past the end is clamped: 150 in a file of 100 bytes moves to 100 and answers PastEnd.
// `newPosition` is set in that case too, but not after a failure.
FileResult HostFolderDevice::Seek(FileHandle handle, uint64_t position, uint64_t& newPosition)
{
    HostFolderFile* file = mFiles.Find(handle);
    if (!file)
    {
        return FileResult::NotOpened;
    }
    struct stat status;
    if (fstat(file->mDescriptor, &status) != 0)
    {
        return FileResult::Failed;
    }
    FileResult result = FileResult::Ok;
    uint64_t length = uint64_t(status.st_size);
    if (position > length)
    {
        position = length;
        result = FileResult::PastEnd;
    }
    if (lseek(file->mDescriptor, off_t(position), SEEK_SET) < 0)
    {
        return FileResult::Failed;
    }
    newPosition = position;
    return result;
}

FileResult HostFolderDevice::GetPos(FileHandle handle, uint64_t& position)
{
    HostFolderFile* file = mFiles.Find(handle);
    if (!file)
    {
        return FileResult::NotOpened;
    }
    // Moving by 0 from the current place just reports the offset.
    off_t offset = lseek(file->mDescriptor, 0, SEEK_CUR);
    if (offset < 0)
    {
        return FileResult::Failed;
    }
    position = uint64_t(offset);
    return FileResult::Ok;
}

FileResult HostFolderDevice::GetLength(FileHandle handle, uint64_t& length)
{
    HostFolderFile* file = mFiles.Find(handle);
    if (!file)
    {
        return FileResult::NotOpened;
    }
    struct stat status;
    if (fstat(file->mDescriptor, &status) != 0)
    {
        return FileResult::Failed;
    }
    length = uint64_t(status.st_size);
    return FileResult::Ok;
}

// Makes the current position the file's end. ftruncate cuts what lies behind it, leaves the
// position alone, and needs a handle opened for writing.
FileResult HostFolderDevice::SetEndOfFile(FileHandle handle)
{
    HostFolderFile* file = mFiles.Find(handle);
    if (!file)
    {
        return FileResult::NotOpened;
    }
    off_t offset = lseek(file->mDescriptor, 0, SEEK_CUR);
    if (offset < 0 || ftruncate(file->mDescriptor, offset) != 0)
    {
        return FileResult::Failed;
    }
    return FileResult::Ok;
}

bool HostFolderDevice::ResolvePath(const PathString& path, PathString& native)
{
    std::string host;
    // The last element may be missing, so the host path of a file still to be created can be asked
    // for.
    if (!Resolve(path, true, host))
    {
        return false;
    }
    native = host.c_str();
    return true;
}

// The reverse of ResolvePath, by text alone: the disk is not consulted and letter case counts.
bool HostFolderDevice::MakeDevicePath(const PathString& native, PathString& path)
{
    std::string text = native.GetText();
    // The slash keeps neighbours out: with the root "/data/game", "/data/game/a.txt" gives the
    // device name followed by "a.txt", while "/data/games/a.txt" is refused.
    std::string prefix = mRoot + "/";
    if (text.compare(0, prefix.size(), prefix) != 0)
    {
        return false;
    }
    path = mName + text.substr(prefix.size()).c_str();
    return true;
}

bool HostFolderDevice::OwnsPath(const PathString& path)
{
    return PathString::GetDevice(path).EqualsNoCase(mName);
}

// Folders answer false. Using stat is enough here because Resolve has already refused links.
bool HostFolderDevice::FileExists(const PathString& path)
{
    std::string host;
    struct stat status;
    return Resolve(path, false, host) && stat(host.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

bool HostFolderDevice::DeleteFile(const PathString& path)
{
    std::string host;
    return Resolve(path, false, host) && unlink(host.c_str()) == 0;
}

bool HostFolderDevice::RenameFile(const PathString& oldPath, const PathString& newPath)
{
    std::string from;
    std::string to;
    // The old name must exist; of the new one only the parent folder must. rename replaces a file
    // already standing at the new name.
    return Resolve(oldPath, false, from) && Resolve(newPath, true, to) && rename(from.c_str(), to.c_str()) == 0;
}

// Copies in blocks through the device's own handles. When it fails midway, the destination keeps
// what was written up to then.
bool HostFolderDevice::CopyFile(const PathString& source, const PathString& destination)
{
    FileHandle from = kNoFileHandle;
    FileHandle to = kNoFileHandle;
    if (Open(source, FileModeRead, from) != FileResult::Ok)
    {
        return false;
    }
    // The source is only read: its close cannot lose anything, so only the destination's close counts.
    if (Open(destination, FileModeCreate, to) != FileResult::Ok)
    {
        (void)Close(from);
        return false;
    }
    bool ok = true;
    std::vector<char> buffer(65536);
    for (;;)
    {
        uint32_t done = 0;
        // `from` was opened above and is not closed before the loop ends, so Find gives an entry.
        // Each block is full except the last: 100000 bytes come as 65536, 34464 and then 0, which
        // ends the loop.
        if (!ReadAll(mFiles.Find(from)->mDescriptor, buffer.data(), uint32_t(buffer.size()), done))
        {
            ok = false;
            break;
        }
        if (done == 0)
        {
            break;
        }
        if (Write(to, buffer.data(), done) != FileResult::Ok)
        {
            ok = false;
            break;
        }
    }
    (void)Close(from);
    // The close stands first so that it runs even when `ok` is already false. An error it reports
    // makes the copy fail, since the host may report a failed write that late.
    return Close(to) == FileResult::Ok && ok;
}

int HostFolderDevice::GetFileSize(const PathString& path)
{
    std::string host;
    struct stat status;
    if (!Resolve(path, false, host) || stat(host.c_str(), &status) != 0)
    {
        return -1;
    }
    // The size is compared before the cast, so a file of 3 GiB answers INT_MAX instead of a
    // negative number that would look like the -1 for a missing file.
    return status.st_size > INT_MAX ? INT_MAX : int(status.st_size);
}

int64_t HostFolderDevice::GetModificationTime(const PathString& path)
{
    std::string host;
    struct stat status;
    if (!Resolve(path, false, host) || stat(host.c_str(), &status) != 0)
    {
        return -1;
    }
    return ToSeconds(status.st_mtime);
}

// Converts back the way ToSeconds came: seconds to a calendar date, then to the host's time.
// Negative times are refused, which covers the -1 of a failed GetModificationTime.
bool HostFolderDevice::SetModificationTime(const PathString& path, int64_t time)
{
    std::string host;
    if (time < 0 || !Resolve(path, false, host))
    {
        return false;
    }
    DateTime date{};
    SecondsToDate(uint64_t(time), date);
    tm parts{};
    parts.tm_sec = date.mSecond;
    parts.tm_min = date.mMinute;
    parts.tm_hour = date.mHour;
    parts.tm_mday = date.mDay;
    parts.tm_mon = date.mMonth - 1;
    parts.tm_year = date.mYear - 1900;
    timespec times[2];
    times[0].tv_sec = 0;
    // Leaves the access time as it is.
    times[0].tv_nsec = UTIME_OMIT;
    // timegm reads the fields as UTC, matching gmtime_r in ToSeconds; a conversion in local time
    // would shift the stored time by the zone's offset.
    times[1].tv_sec = timegm(&parts);
    times[1].tv_nsec = 0;
    return utimensat(AT_FDCWD, host.c_str(), times, AT_SYMLINK_NOFOLLOW) == 0;
}

// Bit 2 marks a folder and bit 1 something its owner may not write; -1 means the path was not
// found.
int HostFolderDevice::GetAttributes(const PathString& path)
{
    std::string host;
    struct stat status;
    if (!Resolve(path, false, host) || stat(host.c_str(), &status) != 0)
    {
        return -1;
    }
    int attributes = S_ISDIR(status.st_mode) ? 2 : 0;
    if (!(status.st_mode & S_IWUSR))
    {
        attributes |= 1;
    }
    return attributes;
}

bool HostFolderDevice::SetAttributes(const PathString& path, int attributes)
{
    std::string host;
    struct stat status;
    if (!Resolve(path, false, host) || stat(host.c_str(), &status) != 0)
    {
        return false;
    }
    mode_t mode = status.st_mode & 07777;
    // Setting bit 1 takes the write permission from everyone, clearing it gives it back to the
    // owner alone: 0666 becomes 0444 and then 0644. Other attribute bits are ignored.
    mode = (attributes & 1) ? mode_t(mode & ~mode_t(0222)) : mode_t(mode | S_IWUSR);
    return chmod(host.c_str(), mode) == 0;
}

bool HostFolderDevice::CreateDirectory(const PathString& path)
{
    std::string host;
    // Makes one level: the parent must exist, and a folder already there gives false.
    return Resolve(path, true, host) && mkdir(host.c_str(), 0777) == 0;
}

bool HostFolderDevice::RemoveDirectory(const PathString& path)
{
    std::string host;
    // rmdir removes empty folders only, so contents have to be deleted first.
    return Resolve(path, false, host) && rmdir(host.c_str()) == 0;
}

bool HostFolderDevice::DirectoryExists(const PathString& path)
{
    std::string host;
    struct stat status;
    return Resolve(path, false, host) && stat(host.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

// Adds the entries that match the pattern's extension to the two arrays, without clearing them
// first. Either array may be null to leave that kind out. A folder that does not resolve adds
// nothing.
void HostFolderDevice::ListDirectory(const PathString& pattern, Array<FileInfo>* files, Array<FileInfo>* directories)
{
    PathString directory = PathString::GetDirectory(pattern);
    if (directory.GetLength() == 0)
    {
        // A pattern with no folder part lists the device's root.
        directory = PathString::GetDevice(pattern);
    }
    std::string extension = PathString::GetExtension(pattern).GetText();
    std::string host;
    if (!Resolve(directory, false, host))
    {
        return;
    }
    for (const std::string& name : HostListFolderNames(host))
    {
        if (extension != "*")
        {
            // The extension starts after the last dot, so "a.tar.gz" counts as "gz", and a name
            // without a dot has an empty one. Folders are filtered in the same way as files.
            size_t dot = name.rfind('.');
            if (!EqualNoCase(dot == std::string::npos ? std::string() : name.substr(dot + 1), extension))
            {
                continue;
            }
        }
        // Links are not followed, and what is neither a file nor a folder (a FIFO, a device) cannot be opened.
        struct stat status;
        if (lstat((host + "/" + name).c_str(), &status) != 0 || !(S_ISREG(status.st_mode) || S_ISDIR(status.st_mode)))
        {
            continue;
        }
        Array<FileInfo>* out = S_ISDIR(status.st_mode) ? directories : files;
        if (!out)
        {
            continue;
        }
        FileInfo info;
        info.mPath = directory + name.c_str();
        info.mSize = S_ISDIR(status.st_mode) ? 0 : uint64_t(status.st_size);
        int64_t seconds = ToSeconds(status.st_mtime);
        // A time that cannot be converted becomes 0, since the field is unsigned. The creation
        // time is filled with the modification time.
        info.mCreationTime = seconds < 0 ? 0 : uint64_t(seconds);
        info.mModificationTime = info.mCreationTime;
        out->Add(info);
    }
}

// Makes a new folder under TMPDIR, or under /tmp when that is unset or empty. On failure the path
// stays empty, which the destructor takes as nothing to remove.
HostTemporaryFolder::HostTemporaryFolder()
{
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/drovmark-XXXXXX";
    // mkdtemp writes the chosen name over the X characters, so it needs a writable copy ending in
    // a zero byte.
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back(0);
    if (mkdtemp(buffer.data()))
    {
        mPath = buffer.data();
    }
}

HostTemporaryFolder::~HostTemporaryFolder()
{
    if (!mPath.empty())
    {
        HostRemoveTree(mPath);
    }
}

// Creates or empties the file; the folders in `relative` must exist already.
bool HostTemporaryFolder::WriteFile(const std::string& relative, const std::string& bytes) const
{
    int descriptor = open((mPath + "/" + relative).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (descriptor < 0)
    {
        return false;
    }
    size_t done = 0;
    while (done < bytes.size())
    {
        ssize_t n = write(descriptor, bytes.data() + done, bytes.size() - done);
        if (n <= 0)
        {
            close(descriptor);
            return false;
        }
        done += size_t(n);
    }
    // The result of the close counts, because a write error may show up only there.
    return close(descriptor) == 0;
}

bool HostTemporaryFolder::ReadFile(const std::string& relative, std::string& bytes) const
{
    // Cleared first, so after a read error `bytes` holds just the part read before it.
    bytes.clear();
    int descriptor = open((mPath + "/" + relative).c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0)
    {
        return false;
    }
    char buffer[4096];
    for (;;)
    {
        ssize_t n = read(descriptor, buffer, sizeof(buffer));
        if (n < 0)
        {
            close(descriptor);
            return false;
        }
        if (n == 0)
        {
            break;
        }
        bytes.append(buffer, size_t(n));
    }
    close(descriptor);
    return true;
}

bool HostTemporaryFolder::MakeDirectory(const std::string& relative) const
{
    return mkdir((mPath + "/" + relative).c_str(), 0777) == 0;
}

// The target is stored as given and need not exist.
bool HostTemporaryFolder::MakeSymbolicLink(const std::string& target, const std::string& relative) const
{
    return symlink(target.c_str(), (mPath + "/" + relative).c_str()) == 0;
}

bool HostTemporaryFolder::MakeFifo(const std::string& relative) const
{
    return mkfifo((mPath + "/" + relative).c_str(), 0666) == 0;
}

bool HostTemporaryFolder::Exists(const std::string& relative) const
{
    struct stat status;
    // lstat does not follow links, so a link whose target is missing still counts as existing.
    return lstat((mPath + "/" + relative).c_str(), &status) == 0;
}

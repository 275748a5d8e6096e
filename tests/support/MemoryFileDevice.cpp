/*
 * Keeps files and directories in maps keyed by lower-case path and serves them through the device
 * interface. Open stores the key, mode and position in an OpenFile; reads, writes and length
 * queries on the handle look the bytes up by that key each time, so two handles on one file see
 * each other's writes. Operations that answer a FileResult first ask Scripted for a failure set by
 * the test, except Close, which drops the handle before asking. An overlapped transfer is held in
 * a Request, and Poll counts down its busy time and completes it.
 */
#include "tests/support/MemoryFileDevice.h"

#include "host/system/HostSystem.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace
{

// Folds only the ASCII letters, by the distance of 32 between 'A' and 'a', so the result does not
// depend on the locale and other bytes pass through unchanged.
std::string Lower(std::string text)
{
    for (char& c : text)
    {
        if (c >= 'A' && c <= 'Z')
        {
            c = static_cast<char>(c + 32);
        }
    }
    return text;
}

// Turns "\Dir\A.txt" into "Dir/A.txt". Case is kept because the result also serves as the name
// shown in listings; Lower makes the key from it. Trailing slashes stay as well.
std::string Normalise(std::string text)
{
    std::replace(text.begin(), text.end(), '\\', '/');
    while (!text.empty() && text[0] == '/')
    {
        text.erase(0, 1);
    }
    return text;
}

// "a/b/c" gives "a/b", and "a" gives an empty string, which stands for the root and ends the loops
// that walk upwards.
std::string ParentOf(const std::string& key)
{
    size_t slash = key.rfind('/');
    return slash == std::string::npos ? std::string() : key.substr(0, slash);
}

} // namespace

MemoryFileDevice::MemoryFileDevice(const char* name, const char* nativeRoot, bool primary, int capabilities)
    : mOpenFiles("MemoryFileDevice"), mName(name), mNativeRoot(nativeRoot)
{
    SetPrimary(primary);
    SetMedium({.mCapabilities = capabilities});
}

MemoryFileDevice::~MemoryFileDevice()
{
    // The flag belongs to the test, so it has to outlive the device.
    if (mDestroyedFlag)
    {
        *mDestroyedFlag = true;
    }
}

void MemoryFileDevice::SetFile(const std::string& key, const std::string& bytes)
{
    std::string name = Normalise(key);
    // An existing file under the same key is replaced, and its listed name takes the new spelling.
    mFiles[Lower(name)] = Entry{name, bytes};
    // "a/b/c.txt" registers "a/b" and then "a", so a file's directories exist without being added
    // by hand. emplace leaves a directory that is already known with its first spelling.
    for (std::string parent = ParentOf(name); !parent.empty(); parent = ParentOf(parent))
    {
        mDirectories.emplace(Lower(parent), parent);
    }
}

bool MemoryFileDevice::HasFile(const std::string& key) const
{
    return mFiles.count(Lower(Normalise(key))) != 0;
}

std::string MemoryFileDevice::GetFile(const std::string& key) const
{
    auto found = mFiles.find(Lower(Normalise(key)));
    // A missing file and an empty one both give an empty string; HasFile tells them apart.
    return found == mFiles.end() ? std::string() : found->second.mData;
}

void MemoryFileDevice::AddDirectory(const std::string& key)
{
    std::string name = Normalise(key);
    while (!name.empty() && name.back() == '/')
    {
        name.pop_back();
    }
    for (; !name.empty(); name = ParentOf(name))
    {
        mDirectories.emplace(Lower(name), name);
    }
}

// Drops the device part without checking that it names this device; OwnsPath is the method that
// compares it.
std::string MemoryFileDevice::KeyOf(const PathString& path) const
{
    return Lower(Normalise(PathString::GetPathAfterDevice(path).GetText()));
}

// Looks the operation up by its exact name. With no script, code is left untouched, so callers may
// read it only after a true answer.
bool MemoryFileDevice::Scripted(const char* operation, FileResult& code) const
{
    auto found = mFailures.find(operation);
    if (found == mFailures.end())
    {
        return false;
    }
    code = found->second;
    return true;
}

FileResult MemoryFileDevice::Open(const PathString& path, int mode, FileHandle& handle)
{
    // Cleared before any early return, so a failed open does not leave the caller with an old
    // handle.
    handle = kNoFileHandle;
    FileResult code;
    if (Scripted("Open", code))
    {
        return code;
    }
    // Creating implies writing. This has to come before the capability check: on a device without
    // FileCapabilityWrite, a create is then refused with AccessDenied before any file is made or
    // emptied.
    if (mode & FileModeCreate)
    {
        mode |= FileModeWrite;
    }
    if ((mode & FileModeWrite) && !(GetCapabilities() & FileCapabilityWrite))
    {
        return FileResult::AccessDenied;
    }
    std::string key = KeyOf(path);
    auto found = mFiles.find(key);
    if (found == mFiles.end())
    {
        if (!(mode & FileModeCreate))
        {
            return FileResult::CantOpen;
        }
        // Uses the path's own spelling rather than the key, so listings show the name as given.
        // SetFile files it under the same key that the handle stores below.
        SetFile(Normalise(PathString::GetPathAfterDevice(path).GetText()), std::string());
    }
    else if (mode & FileModeCreate)
    {
        // Creating over an existing file empties it but keeps its entry and listed name. Other
        // handles open on it see the length drop to zero.
        found->second.mData.clear();
    }
    auto file = std::make_unique<OpenFile>();
    file->mKey = key;
    file->mMode = mode;
    handle = mOpenFiles.Add(std::move(file));
    return handle == kNoFileHandle ? FileResult::CantOpen : FileResult::Ok;
}

FileResult MemoryFileDevice::Close(FileHandle handle)
{
    FileResult code;
    // The handle goes away whatever the answer, as the disc's does.
    if (!mOpenFiles.Remove(handle))
    {
        return FileResult::NotOpened;
    }
    // Asked after the removal, so an unknown handle answers NotOpened even while a failure is
    // scripted.
    if (Scripted("Close", code))
    {
        return code;
    }
    return FileResult::Ok;
}

FileResult MemoryFileDevice::Read(FileHandle handle, void* buffer, uint32_t count)
{
    FileResult code;
    if (Scripted("Read", code))
    {
        return code;
    }
    OpenFile* file = mOpenFiles.Find(handle);
    if (!file)
    {
        return FileResult::NotOpened;
    }
    if (!(file->mMode & FileModeRead))
    {
        return FileResult::Failed;
    }
    const std::string& data = mFiles[file->mKey].mData;
    // The position can lie past the end when another handle has shortened the file; the test keeps
    // the unsigned subtraction from wrapping round.
    uint64_t available = file->mPosition < data.size() ? data.size() - file->mPosition : 0;
    uint32_t n = available < count ? static_cast<uint32_t>(available) : count;
    if (n > 0)
    {
        std::memcpy(buffer, data.data() + file->mPosition, n);
    }
    file->mPosition += n;
    // With 10 bytes and the position at 8, a read of 4 copies 2, moves the position to 10 and
    // answers PastEnd. A read of 0 bytes answers Ok even at the end.
    return n < count ? FileResult::PastEnd : FileResult::Ok;
}

FileResult MemoryFileDevice::Write(FileHandle handle, const void* buffer, uint32_t count)
{
    FileResult code;
    if (Scripted("Write", code))
    {
        return code;
    }
    OpenFile* file = mOpenFiles.Find(handle);
    if (!file)
    {
        return FileResult::NotOpened;
    }
    if (!(file->mMode & FileModeWrite))
    {
        return FileResult::Failed;
    }
    std::string& data = mFiles[file->mKey].mData;
    // Grows the file only when the write runs past its end: 5 bytes at position 8 of a 10-byte
    // file make it 13 long, while a write in the middle leaves the tail alone. Any gap before the
    // position is filled with zeros by resize.
    if (data.size() < file->mPosition + count)
    {
        data.resize(file->mPosition + count);
    }
    if (count > 0)
    {
        std::memcpy(&data[file->mPosition], buffer, count);
    }
    file->mPosition += count;
    return FileResult::Ok;
}

FileResult MemoryFileDevice::Flush(FileHandle handle)
{
    FileResult code;
    if (Scripted("Flush", code))
    {
        return code;
    }
    // Writes reach the map at once, so there is nothing to flush and only the handle is checked.
    return mOpenFiles.Find(handle) ? FileResult::Ok : FileResult::NotOpened;
}

FileResult MemoryFileDevice::OpenNonBlocking(const PathString& path, int mode, FileHandle& handle)
{
    FileResult code;
    if (Scripted("OpenNonBlocking", code))
    {
        handle = kNoFileHandle;
        return code;
    }
    // The open is finished when this returns. A failure scripted for "Open" applies here as well.
    return Open(path, mode, handle);
}

FileResult MemoryFileDevice::CloseNonBlocking(FileHandle handle)
{
    FileResult code;
    if (Scripted("CloseNonBlocking", code))
    {
        // The handle goes whatever the answer; the scripted code is the answer.
        (void)Close(handle);
        return code;
    }
    if (!mOpenFiles.Find(handle))
    {
        return FileResult::NotOpened;
    }
    // A transfer still in flight lands before the file goes; its answer was its caller's to collect.
    uint32_t transferred = 0;
    (void)GetOverlappedResult(handle, true, transferred, nullptr);
    // The default request lives inside the OpenFile and is destroyed with it, which is why its
    // transfer is completed before this call.
    return Close(handle);
}

// Returns true once the request is idle, which includes one that was never started. With mPolls at
// 2, two calls answer false and the third completes the transfer. The caller's buffer must
// therefore stay valid until a poll has returned true.
bool MemoryFileDevice::Poll(Request& request)
{
    if (!request.mInFlight)
    {
        return true;
    }
    if (request.mPolls > 0)
    {
        --request.mPolls;
        return false;
    }
    // The transfer lands in the caller's buffer only now, as a transfer by the I/O processor would.
    if (!request.mData.empty())
    {
        std::memcpy(request.mBuffer, request.mData.data(), request.mData.size());
    }
    request.mInFlight = false;
    return true;
}

FileResult MemoryFileDevice::ReadNonBlocking(FileHandle handle, void* buffer, uint32_t count, uint32_t,
                                             FileRequest request)
{
    FileResult code;
    if (Scripted("ReadNonBlocking", code))
    {
        return code;
    }
    OpenFile* file = mOpenFiles.Find(handle);
    if (!file)
    {
        return FileResult::NotOpened;
    }
    if (!(file->mMode & FileModeRead))
    {
        return FileResult::Failed;
    }
    // A null request selects the one built into the open file, so each handle can have one
    // transfer in flight without creating a request.
    Request& target = request ? *static_cast<Request*>(request) : file->mDefaultRequest;
    if (target.mInFlight)
    {
        return FileResult::Busy;
    }
    const std::string& data = mFiles[file->mKey].mData;
    uint64_t available = file->mPosition < data.size() ? data.size() - file->mPosition : 0;
    uint32_t n = available < count ? static_cast<uint32_t>(available) : count;
    target.mInFlight = true;
    target.mPolls = mBusyPolls;
    target.mBuffer = static_cast<uint8_t*>(buffer);
    // The bytes are captured now, so a later write to the file does not change what Poll delivers.
    target.mData.assign(data, file->mPosition, n);
    target.mRequested = n;
    target.mResult = FileResult::Ok;
    // The position moves at the start of the transfer, so a second read with another request
    // continues after this one even while this one is busy.
    file->mPosition += n;
    // PastEnd here still means that a transfer was started. With 2 bytes left and 4 asked for, the
    // request is in flight and GetOverlappedResult later reports 2 transferred with Ok.
    return n < count ? FileResult::PastEnd : FileResult::Ok;
}

FileResult MemoryFileDevice::WriteNonBlocking(FileHandle handle, const void* buffer, uint32_t count, uint32_t,
                                              FileRequest request)
{
    FileResult code;
    if (Scripted("WriteNonBlocking", code))
    {
        return code;
    }
    OpenFile* file = mOpenFiles.Find(handle);
    if (!file)
    {
        return FileResult::NotOpened;
    }
    Request& target = request ? *static_cast<Request*>(request) : file->mDefaultRequest;
    if (target.mInFlight)
    {
        return FileResult::Busy;
    }
    // The bytes go into the file immediately and only the completion is delayed. Write also checks
    // the mode and its own script, and a failure returns before the request is marked in flight.
    FileResult result = Write(handle, buffer, count);
    if (result != FileResult::Ok)
    {
        return result;
    }
    target.mInFlight = true;
    target.mPolls = mBusyPolls;
    target.mBuffer = nullptr;
    // Poll copies whatever mData holds into mBuffer, so data left from an earlier read must go now
    // that mBuffer is null.
    target.mData.clear();
    target.mRequested = count;
    return FileResult::Ok;
}

FileResult MemoryFileDevice::CreateOverlappedRequest(FileHandle handle, FileRequest& request)
{
    FileResult code;
    if (Scripted("CreateOverlappedRequest", code))
    {
        return code;
    }
    if (!mOpenFiles.Find(handle))
    {
        return FileResult::NotOpened;
    }
    // The caller holds this record until FreeOverlappedRequest deletes it; closing the file does
    // not free it.
    request = new Request;
    return FileResult::Ok;
}

FileResult MemoryFileDevice::FreeOverlappedRequest(FileHandle handle, FileRequest request)
{
    FileResult code;
    if (Scripted("FreeOverlappedRequest", code))
    {
        return code;
    }
    if (!mOpenFiles.Find(handle))
    {
        return FileResult::NotOpened;
    }
    if (!request)
    {
        return FileResult::Failed;
    }
    Request* record = static_cast<Request*>(request);
    // Each call counts as one poll, so a busy request is released after enough repeated calls. The
    // poll that completes a read still writes to the caller's buffer.
    if (record->mInFlight && !Poll(*record))
    {
        return FileResult::Busy;
    }
    delete record;
    return FileResult::Ok;
}

FileResult MemoryFileDevice::GetOverlappedResult(FileHandle handle, bool wait, uint32_t& transferred,
                                                 FileRequest request)
{
    FileResult code;
    if (Scripted("GetOverlappedResult", code))
    {
        return code;
    }
    OpenFile* file = mOpenFiles.Find(handle);
    if (!file)
    {
        return FileResult::NotOpened;
    }
    Request& target = request ? *static_cast<Request*>(request) : file->mDefaultRequest;
    // With two busy polls, a call without waiting answers Busy twice and succeeds the third time,
    // while a waiting call runs HostPoll twice and then returns the result.
    while (!Poll(target))
    {
        if (!wait)
        {
            transferred = 0;
            return FileResult::Busy;
        }
        HostPoll();
    }
    transferred = target.mRequested;
    return target.mResult;
}

FileResult MemoryFileDevice::Seek(FileHandle handle, uint64_t position, uint64_t& newPosition)
{
    FileResult code;
    if (Scripted("Seek", code))
    {
        return code;
    }
    OpenFile* file = mOpenFiles.Find(handle);
    if (!file)
    {
        return FileResult::NotOpened;
    }
    uint64_t length = mFiles[file->mKey].mData.size();
    FileResult result = FileResult::Ok;
    // Seeking to 15 in a 10-byte file stops at 10 and answers PastEnd, with newPosition telling
    // where it stopped. Seeking exactly to the end is Ok.
    if (position > length)
    {
        position = length;
        result = FileResult::PastEnd;
    }
    file->mPosition = position;
    newPosition = position;
    return result;
}

FileResult MemoryFileDevice::GetPos(FileHandle handle, uint64_t& position)
{
    FileResult code;
    if (Scripted("GetPos", code))
    {
        return code;
    }
    OpenFile* file = mOpenFiles.Find(handle);
    if (!file)
    {
        return FileResult::NotOpened;
    }
    position = file->mPosition;
    return FileResult::Ok;
}

FileResult MemoryFileDevice::GetLength(FileHandle handle, uint64_t& length)
{
    FileResult code;
    if (Scripted("GetLength", code))
    {
        return code;
    }
    OpenFile* file = mOpenFiles.Find(handle);
    if (!file)
    {
        return FileResult::NotOpened;
    }
    length = mFiles[file->mKey].mData.size();
    return FileResult::Ok;
}

FileResult MemoryFileDevice::SetEndOfFile(FileHandle handle)
{
    FileResult code;
    if (Scripted("SetEndOfFile", code))
    {
        return code;
    }
    OpenFile* file = mOpenFiles.Find(handle);
    if (!file)
    {
        return FileResult::NotOpened;
    }
    // With the position at 4, a 10-byte file keeps its first 4 bytes. Positions of other handles
    // are not adjusted.
    mFiles[file->mKey].mData.resize(file->mPosition);
    return FileResult::Ok;
}

bool MemoryFileDevice::ResolvePath(const PathString& path, PathString& native)
{
    if (mNativeRoot.empty() || !PathString::GetDevice(path).EqualsNoCase(mName.c_str()))
    {
        return false;
    }
    // Normalise rather than KeyOf, so the native name keeps its case. With the root "mem0:\",
    // "dir/A.txt" becomes "mem0:\dir\A.txt".
    std::string rest = Normalise(PathString::GetPathAfterDevice(path).GetText());
    std::replace(rest.begin(), rest.end(), '/', '\\');
    native = (mNativeRoot + rest).c_str();
    return true;
}

bool MemoryFileDevice::MakeDevicePath(const PathString& native, PathString& path)
{
    // The length is tested first because the comparison takes as many characters from the native
    // name as the root has.
    if (mNativeRoot.empty() || native.GetLength() < static_cast<int>(mNativeRoot.size()) ||
        !String(native.GetText(), static_cast<int>(mNativeRoot.size())).EqualsNoCase(mNativeRoot.c_str()))
    {
        return false;
    }
    std::string rest = native.GetText() + mNativeRoot.size();
    std::replace(rest.begin(), rest.end(), '\\', '/');
    path = (mName + rest).c_str();
    return true;
}

bool MemoryFileDevice::OwnsPath(const PathString& path)
{
    return PathString::GetDevice(path).EqualsNoCase(mName.c_str());
}

int MemoryFileDevice::GetNativeHandle(FileHandle handle)
{
    OpenFile* file = mOpenFiles.Find(handle);
    // Open handles share one number, so it tells open from not open but does not tell two files
    // apart.
    return file ? 100 : 0;
}

bool MemoryFileDevice::FileExists(const PathString& path)
{
    return mFiles.count(KeyOf(path)) != 0;
}

bool MemoryFileDevice::DeleteFile(const PathString& path)
{
    return mFiles.erase(KeyOf(path)) != 0;
}

bool MemoryFileDevice::RenameFile(const PathString& oldPath, const PathString& newPath)
{
    auto found = mFiles.find(KeyOf(oldPath));
    if (found == mFiles.end())
    {
        return false;
    }
    // Copied before the erase, which invalidates found. Erasing before inserting also lets a
    // rename that changes only the case work, since both names then have the same key.
    Entry entry = found->second;
    mFiles.erase(found);
    entry.mName = Normalise(PathString::GetPathAfterDevice(newPath).GetText());
    mFiles[KeyOf(newPath)] = entry;
    return true;
}

bool MemoryFileDevice::CopyFile(const PathString& source, const PathString& destination)
{
    auto found = mFiles.find(KeyOf(source));
    if (found == mFiles.end())
    {
        return false;
    }
    // SetFile builds a new Entry from the bytes before it replaces the old one, so copying a file
    // onto itself keeps its contents. Missing parent directories of the destination are added.
    SetFile(Normalise(PathString::GetPathAfterDevice(destination).GetText()), found->second.mData);
    return true;
}

int MemoryFileDevice::GetFileSize(const PathString& path)
{
    auto found = mFiles.find(KeyOf(path));
    // -1 marks a missing file, as 0 is the size of an empty one.
    return found == mFiles.end() ? -1 : static_cast<int>(found->second.mData.size());
}

int MemoryFileDevice::GetAttributes(const PathString& path)
{
    std::string key = KeyOf(path);
    // Directories are looked up first, so a key present in both maps answers as a directory. A
    // file gives 0 and an unknown path -1.
    if (mDirectories.count(key))
    {
        return 2;
    }
    return mFiles.count(key) ? 0 : -1;
}

bool MemoryFileDevice::CreateDirectory(const PathString& path)
{
    std::string key = KeyOf(path);
    while (!key.empty() && key.back() == '/')
    {
        key.pop_back();
    }
    if (key.empty() || mDirectories.count(key))
    {
        return false;
    }
    std::string parent = ParentOf(key);
    // Unlike AddDirectory, this does not fill in missing parents: "a/b" fails until "a" exists. An
    // empty parent is the root, which needs no entry.
    if (!parent.empty() && !mDirectories.count(parent))
    {
        return false;
    }
    mDirectories.emplace(key, Normalise(PathString::GetPathAfterDevice(path).GetText()));
    return true;
}

bool MemoryFileDevice::RemoveDirectory(const PathString& path)
{
    // Only the directory's own entry goes; files and directories below it stay in their maps.
    return mDirectories.erase(KeyOf(path)) != 0;
}

bool MemoryFileDevice::DirectoryExists(const PathString& path)
{
    std::string key = KeyOf(path);
    while (!key.empty() && key.back() == '/')
    {
        key.pop_back();
    }
    // The empty key is the root, which exists even on a device with no files.
    return key.empty() || mDirectories.count(key) != 0;
}

// Appends the direct children of the pattern's directory whose extension matches. Of the pattern's
// last part only the extension counts. Either output may be null, and entries come in the order of
// their lower-case keys.
void MemoryFileDevice::ListDirectory(const PathString& pattern, Array<FileInfo>* files, Array<FileInfo>* directories)
{
    PathString directory = PathString::GetDirectory(pattern);
    std::string extension = Lower(PathString::GetExtension(pattern).GetText());
    std::string parent = KeyOf(directory);
    while (!parent.empty() && parent.back() == '/')
    {
        parent.pop_back();
    }
    auto add = [&](const std::string& name, uint64_t size, Array<FileInfo>* out)
    {
        std::string leaf = name.substr(name.rfind('/') == std::string::npos ? 0 : name.rfind('/') + 1);
        size_t dot = leaf.rfind('.');
        std::string leafExtension = dot == std::string::npos ? std::string() : Lower(leaf.substr(dot + 1));
        // The extension is what follows the last dot, compared in lower case, so "B.TXT" matches
        // "txt". A name without a dot has an empty extension and passes for "*" or an empty one.
        if (extension != "*" && leafExtension != extension)
        {
            return;
        }
        FileInfo info;
        // No separator is put in between, so directory has to bring its own.
        info.mPath = directory + leaf.c_str();
        info.mSize = size;
        out->Add(info);
    };
    if (files)
    {
        for (const auto& [key, entry] : mFiles)
        {
            if (ParentOf(key) == parent)
            {
                add(entry.mName, entry.mData.size(), files);
            }
        }
    }
    if (directories)
    {
        for (const auto& [key, name] : mDirectories)
        {
            if (ParentOf(key) == parent)
            {
                add(name, 0, directories);
            }
        }
    }
}

void MemoryFileDevice::RecordNotifications()
{
    mRecordingNotifications = true;
    // A second call starts the record afresh.
    mNotifications.clear();
}

void MemoryFileDevice::OnDeviceMounted(const String& name, FileDevice*)
{
    if (mRecordingNotifications)
    {
        mNotifications += std::string("mounted ") + name.GetText() + " ";
    }
}

void MemoryFileDevice::OnDeviceUnmounted(const String& name, FileDevice*, bool failedMount)
{
    if (mRecordingNotifications)
    {
        mNotifications += std::string(failedMount ? "refused " : "unmounted ") + name.GetText() + " ";
    }
}

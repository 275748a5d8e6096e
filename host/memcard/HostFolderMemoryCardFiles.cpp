// File transfers: open files, reads, and writes through a partial copy that replaces the file when it is flushed or
// closed.
//
// What must stay true: a file on the card is either its old bytes or its new bytes, never a mix; a write that fails,
// or reaches a card that has been pulled or swapped since the file was opened, gives up what was written since the
// last commit and leaves the old file whole.

#include "host/memcard/HostFolderMemoryCardsInternal.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>

using namespace HostFolderCard;

// Repeats pwrite until everything is stored, because a single call may store less than asked.
// Interrupted calls are retried, and a call that stores nothing counts as failure, which keeps the
// loop from running forever. The descriptor's own offset is neither used nor moved;
// OpenFile::mPosition holds the position.
bool HostFolderCard::WriteAll(int fd, const void* data, size_t size, off_t offset)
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

// Collects short reads until the buffer is full or the file ends, so a count below the size means
// end of file. An error gives -1 even when some bytes had already arrived.
ssize_t HostFolderCard::ReadAt(int fd, void* buffer, size_t size, off_t offset)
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

// A rename is recorded in the directory, so the directory needs its own fsync for the new name to
// last through a power loss. This is best effort: the result is not reported.
void HostFolderCard::SyncFolder(const std::string& folder)
{
    int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0)
    {
        fsync(fd);
        close(fd);
    }
}

std::string HostFolderCard::FolderOf(const std::string& host)
{
    size_t slash = host.rfind('/');
    return slash == std::string::npos ? std::string(".") : host.substr(0, slash);
}

// Creates the copy in the target's own folder, because rename cannot move a file between file
// systems. The caller owns the descriptor and the file, and the path is set on success only.
int HostFolderCard::MakeTemporary(const std::string& folder, std::string& path)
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

HostFolderMemoryCards::OpenFile* HostFolderMemoryCards::GetFile(int fd)
{
    if (fd < 0 || fd >= int(mFiles.size()) || !mFiles[size_t(fd)].mUsed)
    {
        return nullptr;
    }
    return &mFiles[size_t(fd)];
}

// The folder's device and inode, noted by RunOpen, identify the card. Another folder at the same
// path counts as a swapped card, even though the path still resolves.
bool HostFolderMemoryCards::SameCard(const OpenFile& file) const
{
    struct stat status;
    return stat(GetCardFolder(file.mPort, file.mSlot).c_str(), &status) == 0 &&
           uint64_t(status.st_dev) == file.mFolderDevice && uint64_t(status.st_ino) == file.mFolderInode &&
           CardStatus(file.mPort, file.mSlot) == 0;
}

// Gives up the partial copy and leaves mFd on the old file. Without a copy it changes nothing, so
// error paths can call it freely.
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

// Replaces the file with its partial copy, or reports why the writes are lost. With nothing
// written it succeeds without touching the card.
int HostFolderMemoryCards::Commit(OpenFile& file)
{
    // Tested before the check for a copy, because RunWrite can mark a file broken before any copy
    // exists, and that failure must still be reported. It is reported once; after that the file
    // can be written again.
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
        // Must come before the rename: mFd still refers to the old file here, while the copy
        // carries the time of its own last write.
        if (fstat(file.mFd, &status) == 0)
        {
            index.mCreation[file.mPath] = ToCardDate(status.st_mtime);
            SaveIndex(file.mPort, file.mSlot, index);
        }
    }
    // The data is synced before it takes over the name, so a crash cannot leave the name on
    // contents that never reached the disk.
    if (fsync(file.mTempFd) != 0 || rename(file.mTempHost.c_str(), file.mHost.c_str()) != 0)
    {
        DiscardTemporary(file);
        return HostCardIoError;
    }
    SyncFolder(FolderOf(file.mHost));
    close(file.mFd);
    // The old descriptor refers to the replaced file, so the copy's descriptor takes its place.
    // Later reads see the committed bytes, and the next write starts a new copy.
    file.mFd = file.mTempFd;
    file.mTempFd = -1;
    file.mTempHost.clear();
    return 0;
}

// Releases the handle, and with commit false the partial copy as well. With commit true, Commit
// must have run before: resetting the slot forgets a pending copy without renaming or removing it.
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
        // The extra character compared is the slash, so "a" covers "a/b" but not "ab".
        if (file.mUsed && file.mPort == port && file.mSlot == slot &&
            (file.mPath == path || (orBelow && file.mPath.compare(0, path.size() + 1, path + "/") == 0)))
        {
            return true;
        }
    }
    return false;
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
    // The lowest free slot is taken, and its index becomes the handle. The search comes before any
    // host file is touched, so a full table creates nothing.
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
        // Has to be checked by hand: the file is opened for reading only and later replaced by a
        // rename, so the host itself would not object to a read-only file.
        if ((flags & HostCardOpenWrite) && !(status.st_mode & S_IWUSR))
        {
            return HostCardDenied;
        }
        // Reading is enough even for a handle that writes, since new data goes to the partial
        // copy.
        descriptor = open(host.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        if (descriptor < 0)
        {
            return errno == EACCES ? int(HostCardDenied) : int(HostCardIoError);
        }
    }
    else
    {
        // A missing file is created only when both the create and the write flag are given.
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

// Moves the position and returns it. An origin other than current or end counts from the start,
// and positions past the end are allowed.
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
        // The end is that of the partial copy when there is one, so it includes writes not yet
        // committed.
        if (fstat(file->mTempFd >= 0 ? file->mTempFd : file->mFd, &status) != 0)
        {
            return HostCardIoError;
        }
        base = status.st_size;
    }
    // Added in 64 bits, so an offset of 1 from INT_MAX is refused instead of wrapping; an offset
    // of -10 from the end of a 4-byte file gives -6 and is refused too.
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
    // A handle reads back its own uncommitted writes; other handles see the old file until the
    // commit. At or past the end the result is 0.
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
        // Stays set even if the card comes back, so later writes fail until Commit has reported
        // the loss.
        file->mBroken = true;
        return HostCardNoCard;
    }
    struct stat committed;
    struct stat current;
    // Two lengths matter: the committed one is what the card is charged for now, and the current
    // one includes writes still in the partial copy.
    if (fstat(file->mFd, &committed) != 0 || fstat(file->mTempFd >= 0 ? file->mTempFd : file->mFd, &current) != 0)
    {
        return HostCardIoError;
    }
    // Writing inside the file does not shorten it: with 100 bytes, 20 bytes at position 50 leave
    // 100, and at position 90 they make 110.
    int64_t newLength = std::max<int64_t>(current.st_size, file->mPosition + size);
    // Only growth takes space: a file put there from the host may be larger than the whole card, and writing inside
    // it must not fail for want of room.
    int64_t others = UsedClusters(GetCardFolder(file->mPort, file->mSlot)) - ClustersOf(committed.st_size);
    // With a capacity of 10 clusters and 8 used, 3 of them by this file, the others take 5:
    // growing to 5 clusters fits, growing to 6 is refused.
    if (ClustersOf(newLength) > ClustersOf(committed.st_size) && others + ClustersOf(newLength) > mCapacityClusters)
    {
        return HostCardNoSpace;
    }
    // Returns before a copy is made, so an empty write does not cause the file to be replaced.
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
        // mkostemp creates the copy for the owner alone; without this the commit would change the
        // file's permissions.
        fchmod(copy, committed.st_mode & 0777);
        // Recorded before the copying starts, so that DiscardTemporary can remove the copy if it
        // fails half-way.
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
    // A negative limit means the write is not cut. A shorter one stores that many bytes in the
    // copy and marks the file broken, so Commit throws them away and the old file stays whole.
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
    // Moves only after the whole write succeeded; a failed write leaves the position where it was.
    file->mPosition += size;
    return size;
}

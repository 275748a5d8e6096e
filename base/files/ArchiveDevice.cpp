/*
 * Serves the members of an archive, which may span several part files on another device, as files
 * of a device of its own. The constructor opens the parts, loads the directory and checks it; a
 * failure is reported and Shutdown leaves the device empty, with mInner null. Lookups search the
 * sorted directory in memory, so Open reads nothing from the medium. Each open member has its own
 * position, but members share the part handles, so each read seeks first. The last position sought
 * is kept in mInnerPosition, and Open uses it to choose between copies of a member.
 */
#include "base/files/ArchiveDevice.h"

#include "base/containers/Characters.h"
#include "base/containers/String.h"
#include "base/containers/TextUtilities.h"
#include "base/files/FileSystem.h"
#include "base/system/ByteOrder.h"
#include "base/system/ConsoleSystem.h"

#include <climits>
#include <cstdarg>
#include <cstring>
#include <memory>

ArchiveDevice::ArchiveDevice(const PathString& archivePath, const PathString& name)
    : mArchivePath(archivePath), mName(name)
{
    SetPrimary(true);
    SetMedium({.mCapabilities = FileCapabilityRead});
    mInner.Reset(FileSystem::FindDevice(PathString::GetDevice(mArchivePath)));
    if (!mInner)
    {
        // Without its device the archive answers as a device with nothing behind it.
        Refuse("no device is mounted as \"%s\"", PathString::GetDevice(mArchivePath).GetText());
        return;
    }

    uint32_t directorySize = 0;
    uint32_t entryCount = 0;
    // The order matters: OpenParts fills in the part lengths and the part count that ReadDirectory
    // needs, and CheckDirectory compares finished entries with both. Shutdown cleans up after a
    // failure at any stage.
    if (!OpenParts(directorySize, entryCount))
    {
        Shutdown();
        return;
    }
    // The directory holds no times, so the archive's own creation time stands for each member.
    mTimeStamp = mInner->GetCreationTime(mArchivePath);
    if (!ReadDirectory(directorySize, entryCount) || !CheckDirectory())
    {
        Shutdown();
    }
}

ArchiveDevice::~ArchiveDevice()
{
    Shutdown();
}

// Returns false so that a failing step can report and leave in one statement. It prints
// mArchivePath, so it has to run before Shutdown clears that.
bool ArchiveDevice::Refuse(const char* format, ...)
{
    String reason;
    va_list arguments;
    va_start(arguments, format);
    reason.FormatV(format, arguments);
    va_end(arguments);
    ReportUnder("ArchiveDevice", "Archive \"%s\" refused: %s", mArchivePath.GetText(), reason.GetText());
    return false;
}

// Used both for a refused archive and by the destructor, so it may run twice; the second time
// finds mInner null and the arrays empty. Parts have to be closed before mInner is let go, as only
// that device knows their handles.
void ArchiveDevice::Shutdown()
{
    if (mInner)
    {
        // The parts were only read, and the archive is going: a part that does not close loses nothing.
        for (FileHandle handle : mPartHandles)
        {
            (void)mInner->Close(handle);
        }
        mInner = nullptr;
    }
    mPartHandles.Clear(false);
    mPartLengths.Clear(false);
    mArchivePath.Clear();
    mName.Clear();
    // The entries' names point into mDirectory, so neither is of use without the other.
    mEntries.reset();
    mDirectory.reset();
    mNameBuffer.Clear(false);
    mEntryCount = 0;
    mMaxNameLength = 0;
    mTimeStamp = -1;
}

// Part 0 is the archive itself. The others put a number of at least two digits before the
// extension: for "data.arc", part 3 is "data03.arc" and part 12 is "data12.arc".
PathString ArchiveDevice::GetPartPath(int part) const
{
    if (part == 0)
    {
        return mArchivePath;
    }
    String path = PathString::GetWithoutExtension(mArchivePath);
    path.AppendFormat(part < 10 ? "0%i." : "%i.", part);
    return PathString(path + PathString::GetExtension(mArchivePath));
}

// Handles and lengths are added in part order, so one part number indexes both arrays. A handle is
// stored as soon as it is open, so that Shutdown closes it if a later step fails.
bool ArchiveDevice::OpenParts(uint32_t& directorySize, uint32_t& entryCount)
{
    FileHandle handle = kNoFileHandle;
    FileResult result = mInner->OpenNonBlocking(mArchivePath, FileModeRead, handle);
    if (result != FileResult::Ok)
    {
        return Refuse("it cannot be opened (%s)", GetFileResultText(result));
    }
    mPartHandles.Add(handle);
    uint64_t length = 0;
    result = mInner->GetLength(handle, length);
    if (result != FileResult::Ok)
    {
        // A disc device opens without waiting, so a missing file shows only now.
        return mInner->FileExists(mArchivePath) ? Refuse("its length cannot be read (%s)", GetFileResultText(result))
                                                : Refuse("it is missing");
    }
    mPartLengths.Add(length);
    // Tested before the read, so that a short file is reported as truncated and not as a read
    // error.
    if (length < kHeaderSize)
    {
        return Refuse("it is truncated: %llu bytes, shorter than its %u-byte header", (unsigned long long)length,
                      kHeaderSize);
    }
    uint8_t header[kHeaderSize];
    result = mInner->Read(handle, header, kHeaderSize);
    if (result != FileResult::Ok)
    {
        return Refuse("its header cannot be read (%s)", GetFileResultText(result));
    }
    // The header holds the directory size in bytes 0 to 3, the entry count in bytes 4 to 7, both
    // little-endian, and the part count in byte 8. A part count of 0 or 1 means that the archive
    // file is the only part.
    directorySize = LoadLittleU32(header);
    entryCount = LoadLittleU32(header + 4);
    mPartCount = header[8];

    for (int part = 1; part < mPartCount; ++part)
    {
        PathString path = GetPartPath(part);
        handle = kNoFileHandle;
        result = mInner->OpenNonBlocking(path, FileModeRead, handle);
        if (result != FileResult::Ok)
        {
            return Refuse("its part file \"%s\" cannot be opened (%s)", path.GetText(), GetFileResultText(result));
        }
        mPartHandles.Add(handle);
        result = mInner->GetLength(handle, length);
        if (result != FileResult::Ok)
        {
            if (!mInner->FileExists(path))
            {
                return Refuse("its part file \"%s\" is missing", path.GetText());
            }
            return Refuse("the length of its part file \"%s\" cannot be read (%s)", path.GetText(),
                          GetFileResultText(result));
        }
        mPartLengths.Add(length);
    }
    return true;
}

// The directory follows the header: first the fixed-size records, with the names found through
// offsets counted from the directory's start. The sizes are checked against each other and against
// the file before memory is requested.
bool ArchiveDevice::ReadDirectory(uint32_t directorySize, uint32_t entryCount)
{
    // Multiplied in 64 bits, because in 32 bits a huge count could wrap to a small product and
    // pass.
    if (uint64_t(entryCount) * kEntrySize > directorySize)
    {
        return Refuse("%u entries do not fit its directory of %u bytes", entryCount, directorySize);
    }
    uint64_t length = mPartLengths[0];
    // Added in 64 bits for the same reason: a directory size of 4294967295 plus the header would
    // wrap to less than the header alone.
    if (kHeaderSize + uint64_t(directorySize) > length)
    {
        return Refuse("it is truncated: its directory of %u bytes passes its end (%llu bytes)", directorySize,
                      (unsigned long long)length);
    }
    // Entry indices and name lengths are kept as int. Neither can exceed the directory size, so
    // this one limit covers the conversions below.
    if (directorySize > uint32_t(INT_MAX))
    {
        return Refuse("its directory of %u bytes is too large", directorySize);
    }

    // Both sizes come from the header: what the heap cannot give refuses the archive rather than ending the program.
    mDirectory.reset(static_cast<char*>(Heap::TryAllocate(directorySize)));
    if (!mDirectory)
    {
        return Refuse("its directory of %u bytes is more than the heap can give (%zu bytes at most)", directorySize,
                      Heap::GetLargestFreeBlock());
    }
    size_t entryBytes = size_t(entryCount) * sizeof(ArchiveEntry);
    mEntries.reset(static_cast<ArchiveEntry*>(Heap::TryAllocate(entryBytes)));
    if (!mEntries)
    {
        return Refuse("its %u entries need %zu bytes, more than the heap can give (%zu bytes at most)", entryCount,
                      entryBytes, Heap::GetLargestFreeBlock());
    }

    FileHandle handle = mPartHandles[0];
    uint64_t position = 0;
    FileResult result = mInner->Seek(handle, kHeaderSize, position);
    if (result == FileResult::Ok && directorySize > 0)
    {
        result = mInner->Read(handle, mDirectory.get(), directorySize);
    }
    if (result != FileResult::Ok)
    {
        return Refuse("its directory cannot be read (%s)", GetFileResultText(result));
    }

    mEntryCount = int(entryCount);
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(mDirectory.get());
    for (int i = 0; i < mEntryCount; ++i)
    {
        const uint8_t* record = bytes + size_t(i) * kEntrySize;
        // The heap gave raw memory, so each entry is constructed in place before its fields are
        // set.
        ArchiveEntry& entry = *new (&mEntries[i]) ArchiveEntry;
        entry.mSize = LoadLittleU32(record);
        entry.mOffset = LoadLittleU32(record + 4);
        uint32_t nameOffset = LoadLittleU32(record + 8);
        // A single-part archive leaves the part byte unused.
        entry.mPart = mPartCount >= 2 ? record[12] : 0;
        // The search for the closing zero stops at the directory's end. In a directory of 100
        // bytes, a name at 90 is searched over 10 bytes, and an offset of 100 is refused without a
        // search. Later code can therefore use strcmp on the names.
        const char* end =
            nameOffset < directorySize
                ? static_cast<const char*>(std::memchr(mDirectory.get() + nameOffset, 0, directorySize - nameOffset))
                : nullptr;
        if (!end)
        {
            return Refuse("the name of entry %d (at %u) does not end inside its directory of %u bytes", i, nameOffset,
                          directorySize);
        }
        // The name is not copied; it lives as long as mDirectory.
        entry.mName = mDirectory.get() + nameOffset;
        int nameLength = int(end - entry.mName);
        if (nameLength > mMaxNameLength)
        {
            mMaxNameLength = nameLength;
        }
    }
    // Room for the longest name and its closing zero. FindEntries turns longer paths away before
    // it writes here.
    mNameBuffer.SetCount(mMaxNameLength + 1);
    return true;
}

// Makes sure that each entry names an open part, lies wholly inside it and follows its predecessor
// in strcmp order. Equal names are allowed: they are copies of one member, which FindEntries
// returns as a group.
bool ArchiveDevice::CheckDirectory()
{
    for (int i = 0; i < mEntryCount; ++i)
    {
        const ArchiveEntry& entry = mEntries[i];
        if (entry.mPart >= mPartHandles.GetCount())
        {
            return Refuse("entry %d \"%s\" is in part %u of %d", i, entry.mName, unsigned(entry.mPart),
                          mPartHandles.GetCount());
        }
        // Summed in 64 bits: offset 4294967000 plus size 1000 is 4294968000, but would be 704 in
        // 32 bits and pass the test.
        uint64_t end = uint64_t(entry.mOffset) + entry.mSize;
        uint64_t length = mPartLengths[entry.mPart];
        if (end > length)
        {
            return Refuse("entry %d \"%s\" (%u bytes at %u) passes the end of part %u (%llu bytes)", i, entry.mName,
                          entry.mSize, entry.mOffset, unsigned(entry.mPart), (unsigned long long)length);
        }
        // The lookup is a binary search: out of order, members would silently go missing.
        if (i > 0 && std::strcmp(mEntries[i - 1].mName, entry.mName) > 0)
        {
            return Refuse("entry %d \"%s\" is out of name order", i, entry.mName);
        }
    }
    return true;
}

// Returns how many entries carry the name and sets first to the lowest index, or returns 0 with
// first at -1. Only the text after the device is compared; the device name is not checked. The
// name is built in mNameBuffer, which all lookups share, so two lookups must not overlap.
int ArchiveDevice::FindEntries(const PathString& path, int& first)
{
    first = -1;
    if (!mInner || mEntryCount == 0)
    {
        return 0;
    }
    int start = PathString::GetDeviceEnd(path);
    int length = path.GetLength() - start;
    // No member has so long a name, and the copy below would overrun the buffer.
    if (length > mMaxNameLength)
    {
        return 0;
    }
    const char* text = path.GetText() + start;
    char* name = mNameBuffer.GetData();
    for (int i = 0; i < length; ++i)
    {
        char c = text[i];
        // A zero inside the path would end the comparison early and let a shorter name match.
        if (c == 0)
        {
            return 0;
        }
        // Only the path asked for is converted, so a stored name can match only if it is in lower
        // case with forward slashes.
        name[i] = c == '\\' ? '/' : ToLowerAscii(c);
    }
    name[length] = 0;

    int low = 0;
    int high = mEntryCount - 1;
    int found = -1;
    while (low <= high)
    {
        int middle = low + (high - low) / 2;
        int order = std::strcmp(mEntries[middle].mName, name);
        if (order == 0)
        {
            found = middle;
            break;
        }
        if (order < 0)
        {
            low = middle + 1;
        }
        else
        {
            high = middle - 1;
        }
    }
    if (found < 0)
    {
        return 0;
    }
    // The search may land on any of several equal names, so the group is widened both ways. For a,
    // b, b, b, c it hits index 2, first goes back to 1, last goes on to 3, and the result is 3.
    first = found;
    while (first > 0 && std::strcmp(mEntries[first - 1].mName, name) == 0)
    {
        --first;
    }
    int last = found;
    while (last + 1 < mEntryCount && std::strcmp(mEntries[last + 1].mName, name) == 0)
    {
        ++last;
    }
    return last - first + 1;
}

FileResult ArchiveDevice::Open(const PathString& path, int mode, FileHandle& handle)
{
    handle = kNoFileHandle;
    if (!mInner)
    {
        return FileResult::Failed;
    }
    if (mode & FileModeCreate)
    {
        return FileResult::AccessDenied;
    }
    int first = -1;
    int count = FindEntries(path, first);
    if (count == 0)
    {
        return FileResult::CantOpen;
    }
    // The copy nearest after the last position sought on the disc, where the head is; only when every copy lies
    // behind it, the first of those.
    int chosen = first;
    bool chosenAhead = mEntries[first].mOffset >= mInnerPosition;
    for (int i = first + 1; i < first + count; ++i)
    {
        const ArchiveEntry& entry = mEntries[i];
        bool ahead = entry.mOffset >= mInnerPosition;
        // A copy ahead beats one behind; on the same side the lower offset wins. With copies at
        // 100, 500 and 900 and the last position at 400, the choice is 500; with it at 1000, all
        // lie behind and 100 stays.
        if ((ahead && !chosenAhead) || (ahead == chosenAhead && entry.mOffset < mEntries[chosen].mOffset))
        {
            chosen = i;
            chosenAhead = ahead;
        }
    }
    const ArchiveEntry& entry = mEntries[chosen];
    auto file = std::make_unique<ArchiveFile>();
    file->mPart = entry.mPart;
    file->mStart = entry.mOffset;
    file->mSize = entry.mSize;
    // The table takes over the file and Close takes it out again. No handle on the inner device is
    // opened for a member.
    handle = mFiles.Add(std::move(file));
    return handle == kNoFileHandle ? FileResult::CantOpen : FileResult::Ok;
}

// Removing the file from the table makes the handle invalid at once. Only the request that the
// file made for itself is freed here; one made through CreateOverlappedRequest is the caller's to
// free.
FileResult ArchiveDevice::Close(FileHandle handle)
{
    std::unique_ptr<ArchiveFile> file = mFiles.Remove(handle);
    if (!file)
    {
        return FileResult::NotOpened;
    }
    if (file->mRequest && mInner)
    {
        // The read the file started on its own request only has to be over before the request goes; how it ended is
        // nobody's concern once the file is closed.
        FileHandle part = mPartHandles[file->mPart];
        uint32_t transferred = 0;
        (void)mInner->GetOverlappedResult(part, true, transferred, file->mRequest);
        (void)mInner->FreeOverlappedRequest(part, file->mRequest);
    }
    return FileResult::Ok;
}

FileResult ArchiveDevice::Read(FileHandle handle, void* buffer, uint32_t count)
{
    ArchiveFile* file = mFiles.Find(handle);
    if (!file || !mInner)
    {
        return FileResult::NotOpened;
    }
    // Comes before the buffer test, so reading nothing succeeds even with a null buffer.
    if (count == 0)
    {
        return FileResult::Ok;
    }
    if (!buffer)
    {
        return FileResult::Failed;
    }
    // A read that does not fit is refused whole and not shortened: at position 90 of 100, asking
    // for 20 gives PastEnd and the position stays at 90.
    if (file->mPosition + count > file->mSize)
    {
        return FileResult::PastEnd;
    }
    FileHandle part = mPartHandles[file->mPart];
    uint64_t position = 0;
    // Another member in the same part may have moved the shared handle since the last read, so the
    // place is set each time.
    FileResult result = mInner->Seek(part, file->mStart + file->mPosition, position);
    if (result != FileResult::Ok)
    {
        return result;
    }
    mInnerPosition = position;
    result = mInner->Read(part, buffer, count);
    if (result != FileResult::Ok)
    {
        return result;
    }
    // Moves only after success, so a failed read can be repeated from the same place.
    file->mPosition += count;
    return FileResult::Ok;
}

// Starts a read on the caller's request or, when that is null, on one that the file owns. The
// owned request stays until GetOverlappedResult collects it, another such read replaces it, or
// Close frees it.
FileResult ArchiveDevice::ReadNonBlocking(FileHandle handle, void* buffer, uint32_t count, uint32_t flags,
                                          FileRequest request)
{
    ArchiveFile* file = mFiles.Find(handle);
    if (!file || !mInner)
    {
        return FileResult::NotOpened;
    }
    if (count == 0)
    {
        return FileResult::Ok;
    }
    if (!buffer)
    {
        return FileResult::Failed;
    }
    FileHandle part = mPartHandles[file->mPart];
    uint64_t position = 0;
    FileResult result = mInner->Seek(part, file->mStart + file->mPosition, position);
    if (result != FileResult::Ok)
    {
        return result;
    }
    mInnerPosition = position;
    // The seek has already happened here, so unlike in Read a PastEnd answer still leaves
    // mInnerPosition changed.
    if (file->mPosition + count > file->mSize)
    {
        return FileResult::PastEnd;
    }
    if (!request)
    {
        if (file->mRequest)
        {
            // A new read on the file's own request replaces the one before, whose answer its caller did not collect.
            uint32_t transferred = 0;
            (void)mInner->GetOverlappedResult(part, true, transferred, file->mRequest);
            (void)mInner->FreeOverlappedRequest(part, file->mRequest);
            // Close and GetOverlappedResult take a non-null request for a live one, so the freed
            // one must not stay behind.
            file->mRequest = nullptr;
        }
        result = mInner->CreateOverlappedRequest(part, file->mRequest);
        if (result != FileResult::Ok)
        {
            file->mRequest = nullptr;
            return result;
        }
        request = file->mRequest;
    }
    result = mInner->ReadNonBlocking(part, buffer, count, flags, request);
    if (result != FileResult::Ok)
    {
        return result;
    }
    // The position moves when the read starts, not when it ends. Two reads of 2048 bytes begun in
    // a row from 0 thus cover 0 to 2047 and 2048 to 4095, and GetPos counts bytes still on their
    // way.
    file->mPosition += count;
    return FileResult::Ok;
}

// The request is made for the part's handle, because the inner device does not know this device's
// handles.
FileResult ArchiveDevice::CreateOverlappedRequest(FileHandle handle, FileRequest& request)
{
    ArchiveFile* file = mFiles.Find(handle);
    if (!file || !mInner)
    {
        return FileResult::NotOpened;
    }
    return mInner->CreateOverlappedRequest(mPartHandles[file->mPart], request);
}

FileResult ArchiveDevice::FreeOverlappedRequest(FileHandle handle, FileRequest request)
{
    ArchiveFile* file = mFiles.Find(handle);
    if (!file || !mInner)
    {
        return FileResult::NotOpened;
    }
    return mInner->FreeOverlappedRequest(mPartHandles[file->mPart], request);
}

FileResult ArchiveDevice::GetOverlappedResult(FileHandle handle, bool wait, uint32_t& transferred, FileRequest request)
{
    ArchiveFile* file = mFiles.Find(handle);
    if (!file || !mInner)
    {
        return FileResult::NotOpened;
    }
    FileHandle part = mPartHandles[file->mPart];
    if (request)
    {
        return mInner->GetOverlappedResult(part, wait, transferred, request);
    }
    // Nothing is outstanding on the file's own request, either because none was started or because
    // the result was already collected.
    if (!file->mRequest)
    {
        transferred = 0;
        return FileResult::Ok;
    }
    FileResult result = mInner->GetOverlappedResult(part, wait, transferred, file->mRequest);
    // Without waiting, a result other than Ok can mean that the read is still running, so the
    // request is kept for the next call. After a wait the answer is final, even if it is a
    // failure.
    if (result != FileResult::Ok && !wait)
    {
        return result;
    }
    // The transfer is over (awaited, or done): the answer is the transfer's, and its spent request only goes.
    (void)mInner->FreeOverlappedRequest(part, file->mRequest);
    file->mRequest = nullptr;
    return result;
}

// A position past the end is cut to the size: in a member of 100 bytes, 150 becomes 100, and
// newPosition reports that.
FileResult ArchiveDevice::Seek(FileHandle handle, uint64_t position, uint64_t& newPosition)
{
    ArchiveFile* file = mFiles.Find(handle);
    if (!file)
    {
        return FileResult::NotOpened;
    }
    // The inner file is sought at the next read.
    file->mPosition = position < file->mSize ? position : file->mSize;
    newPosition = file->mPosition;
    return FileResult::Ok;
}

FileResult ArchiveDevice::GetPos(FileHandle handle, uint64_t& position)
{
    ArchiveFile* file = mFiles.Find(handle);
    if (!file)
    {
        return FileResult::NotOpened;
    }
    position = file->mPosition;
    return FileResult::Ok;
}

FileResult ArchiveDevice::GetLength(FileHandle handle, uint64_t& length)
{
    ArchiveFile* file = mFiles.Find(handle);
    if (!file)
    {
        return FileResult::NotOpened;
    }
    length = file->mSize;
    return FileResult::Ok;
}

// Shutdown empties mName; the length test keeps a path with an empty device part from matching a
// refused archive.
bool ArchiveDevice::IsOwnDevice(const PathString& path) const
{
    return mName.GetLength() > 0 && PathString::GetDevice(path).EqualsNoCase(mName);
}

// Treats the archive as a folder: with "data:" for "cdrom0:data.arc", "data:maps/a.bin" becomes
// "cdrom0:data.arc/maps/a.bin". Whether the member exists is not checked.
bool ArchiveDevice::ResolvePath(const PathString& path, PathString& native)
{
    if (!IsOwnDevice(path))
    {
        return false;
    }
    native = mArchivePath + "/" + PathString::GetPathAfterDevice(path);
    return true;
}

bool ArchiveDevice::MakeDevicePath(const PathString& native, PathString& path)
{
    // After Shutdown the prefix would be a lone slash, and unrelated paths could match it.
    if (mArchivePath.GetLength() == 0)
    {
        return false;
    }
    // The slash makes the match end at the whole file name, so "cdrom0:data.arc2/x" is not taken
    // for a member of "cdrom0:data.arc".
    String prefix = mArchivePath + "/";
    if (!StartsWithNoCase(native, prefix))
    {
        return false;
    }
    path = mName + native.Mid(prefix.GetLength());
    return true;
}

bool ArchiveDevice::OwnsPath(const PathString& path)
{
    return StartsWithNoCase(path, mName);
}

int ArchiveDevice::GetMediaType()
{
    return mInner ? mInner->GetMediaType() : 0;
}

int ArchiveDevice::GetSectorSize()
{
    return mInner ? mInner->GetSectorSize() : 1;
}

int ArchiveDevice::GetNativeHandle(FileHandle handle)
{
    ArchiveFile* file = mFiles.Find(handle);
    if (!file || !mInner)
    {
        return 0;
    }
    return mInner->GetNativeHandle(mPartHandles[file->mPart]);
}

// The member's start is counted within its part, so the part's own offset is added: a part at 4096
// and a member at 512 give 4608.
int ArchiveDevice::GetNativeOffset(FileHandle handle)
{
    ArchiveFile* file = mFiles.Find(handle);
    if (!file || !mInner)
    {
        return 0;
    }
    return int(int64_t(mInner->GetNativeOffset(mPartHandles[file->mPart])) + int64_t(file->mStart));
}

bool ArchiveDevice::FileExists(const PathString& path)
{
    int first = -1;
    return FindEntries(path, first) > 0;
}

// Answers 0 for a missing member as well as for an empty one; FileExists tells them apart. Among
// copies the first one's size is given, while Open may pick another, so copies need equal sizes.
int ArchiveDevice::GetFileSize(const PathString& path)
{
    int first = -1;
    return FindEntries(path, first) > 0 ? int(mEntries[first].mSize) : 0;
}

// The lookup only decides whether there is an answer; the time is the same for all members, and -1
// means that the member is missing or the archive gave no time.
int64_t ArchiveDevice::GetCreationTime(const PathString& path)
{
    return FileExists(path) ? mTimeStamp : -1;
}

int64_t ArchiveDevice::GetModificationTime(const PathString& path)
{
    return FileExists(path) ? mTimeStamp : -1;
}

/*
 * Carries out file and directory operations on a memory card through the host card library, one
 * command at a time. An operation that needs the card first finishes the command in flight with
 * WaitForPending, then starts its own. Blocking operations mostly take their result from
 * RunCommand; non-blocking ones record the command with SetPending and leave it to
 * GetOverlappedResult, which hands the result to the file or device it belongs to. The pending
 * command, the file table and the library are shared by all card devices: the first device sets
 * them up and the last one takes them down.
 */
#include "base/files/MemoryCardDevice.h"

#include "base/files/FileHandleTable.h"
#include "base/system/ConsoleSystem.h"
#include "base/system/DateTime.h"
#include "base/system/Heap.h"
#include "base/system/IopModule.h"
#include "base/system/Report.h"
#include "host/memcard/HostMemoryCardLibrary.h"

#include <climits>
#include <cstring>
#include <memory>

namespace
{

// The one card command in flight, shared by all card devices.
int gPendingOp = -1;
// The handle a wait must name to collect the command. It is kNoFileHandle for commands tied to no
// file, such as a delete or a format, so a wait without a file collects those.
FileHandle gPendingFile = kNoFileHandle;
// Whose result the command carries. Kept apart from gPendingFile, which a wait for another file forgets: the
// command's result must still reach the file whose open it completes and the device whose card it describes.
MemoryCardFile* gPendingOwner = nullptr;
// The device that started the command. A card-information result is stored through it, and the
// destructor waits while it still points at the device being destroyed.
MemoryCardDevice* gPendingDevice = nullptr;
// Going from 0 to 1 loads the modules, makes the file table and starts the library; going back to
// 0 undoes all of it.
int gInstanceCount = 0;

// The other operations are plain numbers at their SetPending calls: 1 card information, 2 open, 5
// read, 6 write, 11 make directory, 15 delete, 16 format. The switch in GetOverlappedResult must
// agree with them.
constexpr int kOpClose = 3;
// The card's media type and the size of its pages.
constexpr int kMediaType = 4;
constexpr int kSectorSize = 1024;
// A listing starts with room for this many entries and doubles it while the card fills it, up to the most entries an
// 8 MB card's pages can hold: the whole card is listed, never a part of it taken for all.
constexpr int kListEntries = 256;
constexpr int kMostListEntries = 8192;

// Loaded in this order and unloaded in reverse, so a module goes before the ones loaded ahead of
// it.
const char* const kModules[] = {"sio2man", "padman", "mcman", "mcserv"};

// The files of every card device in one table: the one command in flight names its file by handle, whichever device
// started it, and any device may be the one to collect it. Made with the first card device, gone with the last.
std::unique_ptr<FileHandleTable<MemoryCardFile>> gFiles;

// Null for a handle the table does not know. The table exists only while there is a card device,
// so nothing may call this before the first or after the last.
MemoryCardFile* FileOf(FileHandle handle)
{
    return gFiles->Find(handle);
}

// Replaces all four values together, so that they describe one command. It is called only once the
// library has accepted a command; an operation of -1 with no file, owner or device means that
// nothing is in flight.
void SetPending(int op, FileHandle file, MemoryCardFile* owner, MemoryCardDevice* device)
{
    gPendingOp = op;
    gPendingFile = file;
    gPendingOwner = owner;
    gPendingDevice = device;
}

uint64_t SecondsOf(const HostCardDate& date)
{
    DateTime time{};
    time.mSecond = date.mSecond;
    time.mMinute = date.mMinute;
    time.mHour = date.mHour;
    time.mDay = date.mDay;
    time.mMonth = date.mMonth;
    time.mYear = date.mYear;
    return DateToSeconds(time);
}

// The other direction of SecondsOf, used by SetTime. Fields of the card's date that are not
// assigned stay zero.
HostCardDate CardDateOf(uint64_t seconds)
{
    DateTime time{};
    SecondsToDate(seconds, time);
    HostCardDate date{};
    date.mSecond = time.mSecond;
    date.mMinute = time.mMinute;
    date.mHour = time.mHour;
    date.mDay = time.mDay;
    date.mMonth = time.mMonth;
    date.mYear = time.mYear;
    return date;
}

// The entry's name; the card's field is not trusted to hold its NUL.
String EntryName(const HostCardEntry& entry)
{
    return String(entry.mName, int(strnlen(entry.mName, sizeof(entry.mName))));
}

// Takes off one '/' at most: "card:/SAVE/" becomes "card:/SAVE". A path ending in a backslash
// comes back as it is.
PathString WithoutTrailingSlash(const PathString& path)
{
    int length = path.GetLength();
    return length > 0 && path.GetText()[length - 1] == '/' ? PathString(path.Left(length - 1)) : path;
}

} // namespace

MemoryCardDevice::MemoryCardDevice(int port, int slot, const PathString& name) : mPort(port), mSlot(slot)
{
    PathString text = name;
    // "card0:/" and "card0:" must name the same device, so the slash is dropped before the device
    // part is taken.
    text.ReplaceAll(":/", ':');
    mName = PathString::GetDevice(text);
    SetPrimary(true);
    SetMedium(
        {.mType = kMediaType, .mCapabilities = FileCapabilityRead | FileCapabilityWrite, .mSectorSize = kSectorSize});
    if (gInstanceCount++ == 0)
    {
        gFiles = std::make_unique<FileHandleTable<MemoryCardFile>>("MemoryCardDevice");
        for (const char* module : kModules)
        {
            // Load reports a module file it cannot read; the cards then answer as absent.
            if (IopModule::Load(module, module, 0, nullptr) < 0)
            {
                ReportUnder("MemoryCardDevice", "The module %s is not loaded; memory cards cannot be used", module);
            }
        }
        // The library says why it did not start; its cards then answer as absent.
        (void)HostGetMemoryCards().Init();
    }
}

MemoryCardDevice::~MemoryCardDevice()
{
    // A card-information request writes its answer into the device that asked; it must land before the device goes.
    if (gPendingDevice == this)
    {
        WaitForPending();
    }
    if (--gInstanceCount == 0)
    {
        HostGetMemoryCards().End();
        // The pending state is cleared before the table goes, since gPendingOwner may point at a
        // file the table owns.
        SetPending(-1, kNoFileHandle, nullptr, nullptr);
        gFiles.reset();
        for (int i = int(sizeof(kModules) / sizeof(kModules[0])) - 1; i >= 0; --i)
        {
            IopModule::Unload(kModules[i]);
        }
    }
}

// Turns the library's answer to a card-information request into the state IsAvailable tests: 1 to
// 3 count as available, 0 and 4 do not. The format flag matters only for an answer of 0; there a
// formatted card gives 1 and an unformatted one 3, the same state as an answer of -2.
int MemoryCardDevice::StateFromCardInfo(int result, bool formatted)
{
    switch (result)
    {
        case 0:
            return formatted ? 1 : 3;
        case -1:
            return 2;
        case -2:
            return 3;
        case -5:
            return 4;
        default:
            return 0;
    }
}

int MemoryCardDevice::GetPendingOp()
{
    return gPendingOp;
}

int MemoryCardDevice::GetInstanceCount()
{
    return gInstanceCount;
}

// Passes gPendingFile itself, so GetOverlappedResult finds a match and collects the command
// whoever started it; with nothing in flight it returns at once. It must run before a new command
// is started: otherwise SetPending would overwrite a command not yet collected, or the Sync in
// RunCommand would meet the wrong one.
void MemoryCardDevice::WaitForPending()
{
    // The command's answer was for whoever started it and did not collect it; only its effects (an open file's card
    // handle, a card state) are kept.
    uint32_t transferred = 0;
    (void)GetOverlappedResult(gPendingFile, true, transferred, nullptr);
}

// Takes the answer of the library call that started a command and blocks until that command ends.
// A negative answer means nothing was started, so it is passed on without a Sync. The command
// never enters the pending state, which is why callers finish the earlier one first.
int MemoryCardDevice::RunCommand(int started)
{
    if (started < 0)
    {
        return started;
    }
    int function = 0;
    int result = 0;
    // A blocking Sync must report a finished command; another answer leaves no result to read and
    // counts as a refusal.
    if (HostGetMemoryCards().Sync(true, function, result) != 1)
    {
        return HostCardRefused;
    }
    return result;
}

bool MemoryCardDevice::OnThisDevice(const PathString& path) const
{
    // Only the first characters, as many as the device name has, are compared. An empty name would
    // compare no characters at all, so it is made to match no path.
    return mName.GetLength() > 0 && path.EqualsNoCase(mName, mName.GetLength());
}

// Ok means only that the open was started. The file is entered in the table first, so that a
// handle exists to wait on; its card handle arrives when GetOverlappedResult collects the command.
FileResult MemoryCardDevice::OpenNonBlocking(const PathString& path, int mode, FileHandle& handle)
{
    handle = kNoFileHandle;
    // Creating implies writing, so a mode of FileModeCreate alone passes the check below.
    if (mode & FileModeCreate)
    {
        mode |= FileModeWrite;
    }
    // A file opened neither to read nor to write counts as not open when its open is waited for, so the command
    // would stay in flight naming a handle its caller drops; such an open is refused before it starts.
    if (!(mode & (FileModeRead | FileModeWrite)))
    {
        return FileResult::Failed;
    }
    PathString native;
    if (!ResolvePath(path, native))
    {
        return FileResult::CantOpen;
    }
    // Waits only after the mode and path checks, so a refused open leaves the command in flight
    // alone.
    WaitForPending();
    int flags = 0;
    if (mode & FileModeRead)
    {
        flags |= HostCardOpenRead;
    }
    if (mode & FileModeWrite)
    {
        flags |= HostCardOpenWrite;
    }
    if (mode & FileModeCreate)
    {
        flags |= HostCardOpenCreate;
    }
    auto made = std::make_unique<MemoryCardFile>();
    // The table takes ownership below; this pointer is kept for SetPending, so the result can
    // reach the file without a handle lookup.
    MemoryCardFile* file = made.get();
    file->mMode = mode;
    FileHandle added = gFiles->Add(std::move(made));
    if (added == kNoFileHandle)
    {
        return FileResult::Failed;
    }
    if (HostGetMemoryCards().Open(mPort, mSlot, native.GetText(), flags) < 0)
    {
        // No command will ever complete this entry, so it goes at once; the caller's handle is
        // still kNoFileHandle.
        gFiles->Remove(added);
        return FileResult::Failed;
    }
    handle = added;
    SetPending(2, handle, file, this);
    return FileResult::Ok;
}

FileResult MemoryCardDevice::Open(const PathString& path, int mode, FileHandle& handle)
{
    // Once this succeeds the command in flight is this very open, so the wait below collects its
    // result and no other.
    FileResult result = OpenNonBlocking(path, mode, handle);
    if (result != FileResult::Ok)
    {
        return result;
    }
    uint32_t transferred = 0;
    result = GetOverlappedResult(handle, true, transferred, nullptr);
    if (result != FileResult::Ok)
    {
        // The caller gets no handle for a failed open, so it could never give this one back.
        gFiles->Remove(handle);
        handle = kNoFileHandle;
    }
    return result;
}

FileResult MemoryCardDevice::CloseNonBlocking(FileHandle handle)
{
    MemoryCardFile* file = FileOf(handle);
    if (!file)
    {
        return FileResult::NotOpened;
    }
    // The wait comes before the card handle is read: the command in flight may be this file's own
    // open, which fills the handle in, or a transfer still using it.
    WaitForPending();
    int cardHandle = file->mCardHandle;
    // The caller forgets the handle whatever the answer, so it is freed on every path.
    gFiles->Remove(handle);
    // A file whose open failed on the card has nothing to close there; its table entry is gone all
    // the same.
    if (cardHandle == -1)
    {
        return FileResult::NotOpened;
    }
    if (HostGetMemoryCards().Close(cardHandle) < 0)
    {
        return FileResult::Failed;
    }
    // The handle is remembered only to be compared with.
    SetPending(kOpClose, handle, nullptr, this);
    return FileResult::Ok;
}

FileResult MemoryCardDevice::Close(FileHandle handle)
{
    FileResult result = CloseNonBlocking(handle);
    if (result != FileResult::Ok)
    {
        return result;
    }
    uint32_t transferred = 0;
    // The handle has already left the table. GetOverlappedResult still accepts it because the
    // operation in flight is a close carrying the same value.
    return GetOverlappedResult(handle, true, transferred, nullptr);
}

// The checks shared by reads and writes. The caller goes on only when file is set; a null file
// makes the returned result final, and that includes Ok for a transfer of zero bytes, which starts
// no command.
FileResult MemoryCardDevice::StartTransfer(FileHandle handle, int mode, const void* buffer, uint32_t count,
                                           MemoryCardFile*& file)
{
    file = nullptr;
    MemoryCardFile* found = FileOf(handle);
    if (!found)
    {
        return FileResult::NotOpened;
    }
    if (!(found->mMode & mode))
    {
        return FileResult::Failed;
    }
    if (count == 0)
    {
        return FileResult::Ok;
    }
    // The library takes the count as an int, so a larger one could not be passed on.
    if (!buffer || count > uint32_t(INT_MAX))
    {
        return FileResult::Failed;
    }
    WaitForPending();
    // Tested only after the wait, because the command just finished may have been the open that
    // supplies this handle.
    if (found->mCardHandle == -1)
    {
        return FileResult::NotOpened;
    }
    file = found;
    return FileResult::Ok;
}

// Starts the read where the card file stands; the unnamed parameters are ignored. The library
// fills the buffer while the command runs, so the buffer must stay valid until the result is
// collected. The number of bytes read comes from GetOverlappedResult.
FileResult MemoryCardDevice::ReadNonBlocking(FileHandle handle, void* buffer, uint32_t count, uint32_t, FileRequest)
{
    MemoryCardFile* file = nullptr;
    FileResult result = StartTransfer(handle, FileModeRead, buffer, count, file);
    if (!file)
    {
        return result;
    }
    if (HostGetMemoryCards().Read(file->mCardHandle, buffer, int(count)) < 0)
    {
        return FileResult::Failed;
    }
    SetPending(5, handle, file, this);
    return FileResult::Ok;
}

// Works as ReadNonBlocking does, but needs a file opened for writing. The buffer must stay valid
// and unchanged until the result is collected.
FileResult MemoryCardDevice::WriteNonBlocking(FileHandle handle, const void* buffer, uint32_t count, uint32_t,
                                              FileRequest)
{
    MemoryCardFile* file = nullptr;
    FileResult result = StartTransfer(handle, FileModeWrite, buffer, count, file);
    if (!file)
    {
        return result;
    }
    if (HostGetMemoryCards().Write(file->mCardHandle, buffer, int(count)) < 0)
    {
        return FileResult::Failed;
    }
    SetPending(6, handle, file, this);
    return FileResult::Ok;
}

FileResult MemoryCardDevice::Flush(FileHandle handle)
{
    MemoryCardFile* file = FileOf(handle);
    if (!file)
    {
        return FileResult::NotOpened;
    }
    WaitForPending();
    // Blocks until the card has answered. The card handle is read after the wait, so a file whose
    // open was still in flight can be flushed.
    return RunCommand(HostGetMemoryCards().Flush(file->mCardHandle)) == 0 ? FileResult::Ok : FileResult::Failed;
}

FileResult MemoryCardDevice::CreateOverlappedRequest(FileHandle handle, FileRequest& request)
{
    if (!FileOf(handle))
    {
        return FileResult::NotOpened;
    }
    // Requests are tracked through the one pending command; the request is a dummy.
    request = reinterpret_cast<FileRequest>(intptr_t(-1));
    return FileResult::Ok;
}

// CreateOverlappedRequest allocates nothing, so only the file handle is checked here.
FileResult MemoryCardDevice::FreeOverlappedRequest(FileHandle handle, FileRequest)
{
    return FileOf(handle) ? FileResult::Ok : FileResult::NotOpened;
}

// Collects the command in flight for the given handle, or for no file when that is kNoFileHandle.
// Without wait it is a poll that answers Busy while the command runs. transferred is set only by a
// read or write that succeeded; otherwise it keeps the caller's value, so callers set it to 0
// first.
FileResult MemoryCardDevice::GetOverlappedResult(FileHandle handle, bool wait, uint32_t& transferred, FileRequest)
{
    // The handle of a close in flight is gone already; only its value is compared.
    bool closing = gPendingOp == kOpClose && handle == gPendingFile;
    if (handle != kNoFileHandle && !closing && !FileOf(handle))
    {
        return FileResult::NotOpened;
    }
    // An operation that called WaitForPending may have collected this file's command already; then
    // there is nothing left to report.
    if (gPendingOp == -1)
    {
        return FileResult::Ok;
    }
    if (handle != gPendingFile)
    {
        // The command is another file's; it stays pending and the next wait collects it.
        gPendingFile = kNoFileHandle;
        return FileResult::Ok;
    }
    int function = 0;
    int result = 0;
    int finished = HostGetMemoryCards().Sync(wait, function, result);
    // The pending state is left untouched here, so the caller can ask again.
    if (finished == 0)
    {
        return FileResult::Busy;
    }
    // Copied out and cleared before the result is looked at, so every return below leaves the
    // state free for the next command.
    int op = gPendingOp;
    MemoryCardFile* owner = gPendingOwner;
    MemoryCardDevice* device = gPendingDevice;
    SetPending(-1, kNoFileHandle, nullptr, nullptr);
    if (finished < 0)
    {
        // The library no longer knows the command (it was ended meanwhile).
        return FileResult::Failed;
    }
    switch (op)
    {
        // The result of an open is the card's own handle for the file, which later reads, writes
        // and seeks pass back to the library.
        case 2:
            if (result < 0)
            {
                return FileResult::CantOpen;
            }
            if (owner)
            {
                owner->mCardHandle = result;
            }
            return FileResult::Ok;
        // A negative result is no failure here but part of the answer: -1, for example, gives
        // state 2. By now the library has filled in the device's format flag, so the state can be
        // worked out.
        case 1:
            if (device)
            {
                device->mCardState = StateFromCardInfo(result, device->mFormatted != 0);
            }
            return FileResult::Ok;
        case 5:
            if (result < 0)
            {
                return FileResult::CantRead;
            }
            transferred = uint32_t(result);
            return FileResult::Ok;
        case 6:
            if (result < 0)
            {
                return FileResult::CantWrite;
            }
            transferred = uint32_t(result);
            return FileResult::Ok;
        // Close, make directory, delete and format come here: they have no value to hand on, only
        // success or failure.
        default:
            return result < 0 ? FileResult::Failed : FileResult::Ok;
    }
}

FileResult MemoryCardDevice::Seek(FileHandle handle, uint64_t position, uint64_t& newPosition)
{
    MemoryCardFile* file = FileOf(handle);
    if (!file)
    {
        return FileResult::NotOpened;
    }
    WaitForPending();
    // The library takes the position as an int; without this test a larger one would be cut by the
    // cast.
    if (position > uint64_t(INT_MAX))
    {
        return FileResult::Failed;
    }
    int result = RunCommand(HostGetMemoryCards().Seek(file->mCardHandle, int(position), HostCardSeekSet));
    if (result < 0)
    {
        return FileResult::Failed;
    }
    // This is the position the card reports. On a failure the caller's value is left alone.
    newPosition = uint64_t(result);
    return FileResult::Ok;
}

// Seeks by 0 from the current position: nothing moves, and the library's answer is the position.
FileResult MemoryCardDevice::GetPos(FileHandle handle, uint64_t& position)
{
    MemoryCardFile* file = FileOf(handle);
    if (!file)
    {
        return FileResult::NotOpened;
    }
    WaitForPending();
    int result = RunCommand(HostGetMemoryCards().Seek(file->mCardHandle, 0, HostCardSeekCurrent));
    if (result < 0)
    {
        return FileResult::Failed;
    }
    position = uint64_t(result);
    return FileResult::Ok;
}

// Finds the length by seeking to the end and back. With the file at 100 of 4096 bytes, the first
// seek answers 4096 and the second puts it back to 100. GetPos has already finished the command in
// flight, and RunCommand leaves none behind.
FileResult MemoryCardDevice::GetLength(FileHandle handle, uint64_t& length)
{
    MemoryCardFile* file = FileOf(handle);
    if (!file)
    {
        return FileResult::NotOpened;
    }
    uint64_t position = 0;
    if (GetPos(handle, position) != FileResult::Ok)
    {
        return FileResult::Failed;
    }
    int end = RunCommand(HostGetMemoryCards().Seek(file->mCardHandle, 0, HostCardSeekEnd));
    // Sought back even when the seek to the end failed, so the position is restored before either
    // answer is tested.
    int back = RunCommand(HostGetMemoryCards().Seek(file->mCardHandle, int(position), HostCardSeekSet));
    if (end < 0 || back < 0)
    {
        return FileResult::Failed;
    }
    length = uint64_t(end);
    return FileResult::Ok;
}

// Cuts off the device name and one leading separator, since port and slot are passed to the
// library separately: on a device named "card:", "card:/SAVE/A" becomes "SAVE/A" before it is
// normalised. native is left alone when the path belongs to another device.
bool MemoryCardDevice::ResolvePath(const PathString& path, PathString& native)
{
    if (!OnThisDevice(path))
    {
        return false;
    }
    PathString rest = path.Mid(mName.GetLength());
    if (rest.GetLength() > 0 && (rest.GetText()[0] == '/' || rest.GetText()[0] == '\\'))
    {
        rest = rest.Mid(1);
    }
    rest.NormalisePath();
    native = rest;
    return true;
}

bool MemoryCardDevice::MakeDevicePath(const PathString& native, PathString& path)
{
    // Only this card's own native names ("mc0:" for port 0); any other text belongs to another device.
    String prefix;
    prefix.Format("mc%d:", mPort);
    if (!native.EqualsNoCase(prefix, prefix.GetLength()))
    {
        return false;
    }
    // On port 0 with a device named "card:", "mc0:/SAVE" becomes "card:/SAVE" before it is
    // normalised.
    PathString result = mName + native.Mid(prefix.GetLength());
    result.NormalisePath();
    path = result;
    return true;
}

bool MemoryCardDevice::OwnsPath(const PathString& path)
{
    return OnThisDevice(path);
}

// The answer -1 stands both for a handle the table does not know and for a file without a card
// handle.
int MemoryCardDevice::GetNativeHandle(FileHandle handle)
{
    MemoryCardFile* file = FileOf(handle);
    return file ? file->mCardHandle : -1;
}

// Does not ask the card: the state comes from the last RequestCardInfo, whose result must have
// been collected for the answer to be current.
bool MemoryCardDevice::IsAvailable()
{
    int freeSpace = 0;
    bool formatted = false;
    int state = GetCardState(freeSpace, formatted);
    return state >= 1 && state <= 3;
}

// Looks up one path and gives the number of entries found. A foreign path, a refused command and a
// missing entry all give 0, so callers cannot tell them apart. The entry is zeroed first, so it
// can be read whatever the count is.
int MemoryCardDevice::QueryEntry(const PathString& path, HostCardEntry& entry)
{
    std::memset(&entry, 0, sizeof(entry));
    PathString native;
    if (!ResolvePath(path, native))
    {
        return 0;
    }
    WaitForPending();
    // The library writes into a buffer aligned to 64 bytes, as ListDirectory's table is. The
    // caller's entry need not have that alignment, hence the copy.
    alignas(64) HostCardEntry found;
    std::memset(&found, 0, sizeof(found));
    int count = RunCommand(HostGetMemoryCards().GetDirectory(mPort, mSlot, native.GetText(), 1, &found));
    if (count <= 0)
    {
        return 0;
    }
    entry = found;
    return count;
}

bool MemoryCardDevice::FileExists(const PathString& path)
{
    HostCardEntry entry;
    return QueryEntry(path, entry) == 1 && !(entry.mAttributes & HostCardDirectoryEntry);
}

// Serves directories as well, through RemoveDirectory.
bool MemoryCardDevice::DeleteFile(const PathString& path)
{
    PathString native;
    if (!ResolvePath(path, native))
    {
        return false;
    }
    WaitForPending();
    return RunCommand(HostGetMemoryCards().Delete(mPort, mSlot, native.GetText())) >= 0;
}

bool MemoryCardDevice::RenameFile(const PathString& oldPath, const PathString& newPath)
{
    PathString from;
    PathString to;
    // Both paths must lie on this device; a rename to another device is refused before a command
    // is started.
    if (!ResolvePath(oldPath, from) || !ResolvePath(newPath, to))
    {
        return false;
    }
    WaitForPending();
    return RunCommand(HostGetMemoryCards().Rename(mPort, mSlot, from.GetText(), to.GetText())) == 0;
}

bool MemoryCardDevice::CopyFile(const PathString& source, const PathString& destination)
{
    return CopyThroughFiles(source, destination);
}

// A missing path gives 0, because QueryEntry leaves the entry zeroed, so 0 does not prove that the
// file exists. Sizes beyond INT_MAX are reported as INT_MAX.
int MemoryCardDevice::GetFileSize(const PathString& path)
{
    HostCardEntry entry;
    QueryEntry(path, entry);
    return entry.mSize > uint32_t(INT_MAX) ? INT_MAX : int(entry.mSize);
}

int64_t MemoryCardDevice::GetCreationTime(const PathString& path)
{
    HostCardEntry entry;
    return QueryEntry(path, entry) == 0 ? -1 : int64_t(SecondsOf(entry.mCreation));
}

int64_t MemoryCardDevice::GetModificationTime(const PathString& path)
{
    HostCardEntry entry;
    return QueryEntry(path, entry) == 0 ? -1 : int64_t(SecondsOf(entry.mModification));
}

// The flag chooses the date filled in here and also goes to SetFileInfo, to say which part of the
// otherwise zeroed entry counts.
bool MemoryCardDevice::SetTime(const PathString& path, int64_t time, int flag)
{
    PathString native;
    // GetCreationTime and GetModificationTime answer -1 for a missing entry; refusing negative
    // times keeps that answer from being written as a date.
    if (time < 0 || !ResolvePath(path, native))
    {
        return false;
    }
    HostCardEntry info;
    std::memset(&info, 0, sizeof(info));
    HostCardDate date = CardDateOf(uint64_t(time));
    if (flag == HostCardInfoCreation)
    {
        info.mCreation = date;
    }
    else
    {
        info.mModification = date;
    }
    WaitForPending();
    return RunCommand(HostGetMemoryCards().SetFileInfo(mPort, mSlot, native.GetText(), &info, flag)) == 0;
}

bool MemoryCardDevice::SetCreationTime(const PathString& path, int64_t time)
{
    return SetTime(path, time, HostCardInfoCreation);
}

bool MemoryCardDevice::SetModificationTime(const PathString& path, int64_t time)
{
    return SetTime(path, time, HostCardInfoModification);
}

// Adds 1 for an entry that is not writable and 2 for a file: a writable file gives 2, a read-only
// file 3, a writable directory 0 and a read-only directory 1. A missing entry gives -1.
int MemoryCardDevice::GetAttributes(const PathString& path)
{
    HostCardEntry entry;
    if (QueryEntry(path, entry) == 0)
    {
        return -1;
    }
    int attributes = (entry.mAttributes & HostCardWritable) ? 0 : 1;
    if (!(entry.mAttributes & HostCardDirectoryEntry))
    {
        attributes += 2;
    }
    return attributes;
}

bool MemoryCardDevice::CreateDirectory(const PathString& path)
{
    PathString native;
    if (!ResolvePath(WithoutTrailingSlash(path), native))
    {
        return false;
    }
    WaitForPending();
    return RunCommand(HostGetMemoryCards().MakeDirectory(mPort, mSlot, native.GetText())) == 0;
}

bool MemoryCardDevice::RemoveDirectory(const PathString& path)
{
    // A directory path may end with its separator, as CreateDirectory and DirectoryExists accept.
    return DeleteFile(WithoutTrailingSlash(path));
}

bool MemoryCardDevice::DirectoryExists(const PathString& path)
{
    HostCardEntry entry;
    return QueryEntry(WithoutTrailingSlash(path), entry) == 1 && (entry.mAttributes & HostCardDirectoryEntry);
}

// Adds to the arrays without clearing them; a null array means that the caller does not want that
// kind of entry. The paths added are device paths, not native ones.
void MemoryCardDevice::ListDirectory(const PathString& pattern, Array<FileInfo>* files, Array<FileInfo>* directories)
{
    PathString native;
    if (!ResolvePath(pattern, native))
    {
        return;
    }
    // Callers use "*.*" for everything; as "*" it also takes in names without a dot.
    native.ReplaceAll("*.*", '*');
    WaitForPending();
    HostCardEntry* table = nullptr;
    int room = kListEntries;
    int count = 0;
    for (;;)
    {
        table = static_cast<HostCardEntry*>(Heap::AllocateAligned(size_t(room) * sizeof(HostCardEntry), 64));
        if (!table)
        {
            return;
        }
        count = RunCommand(HostGetMemoryCards().GetDirectory(mPort, mSlot, native.GetText(), room, table));
        // A full table may mean that more entries follow, so only a count below the room proves
        // the listing complete. A failed command has a negative count and ends the loop here too.
        if (count < room || room >= kMostListEntries)
        {
            break;
        }
        // The listing starts again from the first entry with twice the room. With 300 entries, the
        // first pass fills all 256 places and the second gets 300 of 512.
        Heap::Free(table);
        room *= 2;
    }
    if (count >= room)
    {
        ReportUnder("MemoryCardDevice",
                    "The card holds more than %d entries in %s, more than a card can: only %d are "
                    "listed",
                    room, pattern.GetText(), room);
    }
    // Taken from the caller's pattern, not from native, so the paths keep the device name and can
    // be given back to this device.
    PathString directory = PathString::GetDirectory(pattern);
    // A negative count from a failed command gives no pass at all, and the second bound keeps the
    // loop inside the table.
    for (int i = 0; i < count && i < room; ++i)
    {
        const HostCardEntry& entry = table[i];
        String name = EntryName(entry);
        // The directory's entries for itself and its parent would lead a recursive walk in
        // circles.
        if (name == "." || name == "..")
        {
            continue;
        }
        bool isDirectory = (entry.mAttributes & HostCardDirectoryEntry) != 0;
        Array<FileInfo>* out = isDirectory ? directories : files;
        if (!out)
        {
            continue;
        }
        FileInfo info;
        info.mPath = directory + name;
        info.mSize = entry.mSize;
        info.mCreationTime = SecondsOf(entry.mCreation);
        info.mModificationTime = SecondsOf(entry.mModification);
        info.mFlags[3] = (entry.mAttributes & HostCardWritable) ? 0 : 1;
        out->Add(info);
    }
    Heap::Free(table);
}

// Ok means that the delete was started. It belongs to no file, so its result is collected by
// calling GetOverlappedResult with kNoFileHandle.
FileResult MemoryCardDevice::DeleteFileNonBlocking(const PathString& path)
{
    PathString native;
    if (!ResolvePath(path, native))
    {
        return FileResult::Failed;
    }
    WaitForPending();
    if (HostGetMemoryCards().Delete(mPort, mSlot, native.GetText()) < 0)
    {
        return FileResult::Failed;
    }
    SetPending(15, kNoFileHandle, nullptr, this);
    return FileResult::Ok;
}

FileResult MemoryCardDevice::CreateDirectoryNonBlocking(const PathString& path)
{
    PathString native;
    if (!ResolvePath(WithoutTrailingSlash(path), native))
    {
        return FileResult::Failed;
    }
    WaitForPending();
    if (HostGetMemoryCards().MakeDirectory(mPort, mSlot, native.GetText()) < 0)
    {
        return FileResult::Failed;
    }
    // Collected without a file handle, as a non-blocking delete is.
    SetPending(11, kNoFileHandle, nullptr, this);
    return FileResult::Ok;
}

// The library is given the addresses of this device's own fields, so the device must outlive the
// command. The state stays 0 until GetOverlappedResult collects the answer.
FileResult MemoryCardDevice::RequestCardInfo()
{
    WaitForPending();
    // Cleared only after the wait, since an earlier request of this device may have been in flight
    // and would have written these fields again.
    mCardState = 0;
    mCardType = 0;
    mFormatted = 0;
    mFreeSpace = 0;
    if (HostGetMemoryCards().GetInfo(mPort, mSlot, &mCardType, &mFreeSpace, &mFormatted) < 0)
    {
        return FileResult::Failed;
    }
    SetPending(1, kNoFileHandle, nullptr, this);
    return FileResult::Ok;
}

// The card state and format flag keep what the last request found; a new RequestCardInfo is needed
// to see the effect of formatting.
FileResult MemoryCardDevice::Format()
{
    WaitForPending();
    if (HostGetMemoryCards().Format(mPort, mSlot) < 0)
    {
        return FileResult::Failed;
    }
    SetPending(16, kNoFileHandle, nullptr, this);
    return FileResult::Ok;
}

// Answers from the stored fields without waiting. Two units of the reported free space are held
// back, and the result does not go below zero: 100 gives 98, while 2 and 1 both give 0.
int MemoryCardDevice::GetCardState(int& freeSpace, bool& formatted)
{
    freeSpace = mFreeSpace - 2 > 0 ? mFreeSpace - 2 : 0;
    formatted = mFormatted == 1;
    return mCardState;
}

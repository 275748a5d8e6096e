/*
 * Runs the memory card commands as numbered steps on the single job held in gJob. Start queues one
 * or two commands, and each Update passes the profile file in again and runs one step of the first
 * command. Writes, closes and card deletions are started in one call and polled in a later one, so
 * mStep and the request fields carry the state between frames, while checks, loads and listings
 * are done within their step. Finish ends a command by closing its file, freeing its buffer and
 * storing the result that Update hands out. Because the job keeps no pointer to the profile file,
 * the caller must pass the same one until Update returns false.
 */
#include "game/profile/MemoryCardJob.h"

#include "base/containers/Md5.h"
#include "base/files/FileSystem.h"
#include "base/files/MemoryCardDevice.h"
#include "game/profile/PlayerProfileRecord.h"
#include "game/profile/ProfileFile.h"

#include <cstring>

namespace
{
// The one job, or null when none runs. It is owned here, so resetting it runs the destructor,
// which closes an open file.
std::unique_ptr<MemoryCardJob> gJob;

// Joined directly with an icon's file name, so it must keep its trailing slash: "static.icn"
// becomes "source:memorycard/static.icn".
constexpr char kIconSource[] = "source:memorycard/";
constexpr char kIconSys[] = "icon.sys";
// The icons are small; a source beyond this is not an icon and is not copied.
constexpr uint64_t kLargestIcon = 1 << 20;

// Null when the device is not found or is not a memory card, which the callers turn into kFailed.
MemoryCardDevice* CardDeviceOf(const String& device)
{
    return dynamic_cast<MemoryCardDevice*>(FileSystem::FindDevice(device));
}
} // namespace

// Copies one file from the disc onto the card, one step per call: open the source, open the destination, take the
// length and a buffer, read, write, close, wait for the close.
class MemoryCardJob::FileCopy
{
public:
    FileCopy(const PathString& source, const PathString& destination) : mSource(source), mDestination(destination) {}
    ~FileCopy() { Close(); }

    // States 0 to 6 are work in progress and the two end states are negative, so one comparison
    // tells them apart. A new state must not be negative.
    bool IsRunning() const { return mState >= 0; }
    bool Succeeded() const { return mState == kSucceeded; }

    // Each call handles one state, and a state that finds its request still busy returns without
    // advancing. Once the copy has ended, further calls fall into the default and do nothing.
    void Step()
    {
        switch (mState)
        {
            case 0:
                if (!mSourceFile.Open(mSource, FileModeRead))
                {
                    return Fail();
                }
                mState = 1;
                return;
            case 1:
                if (!mDestinationFile.OpenNonBlocking(mDestination, FileModeWrite | FileModeCreate))
                {
                    return Fail();
                }
                mState = 2;
                return;
            case 2:
            {
                // Waits for the non-blocking open of state 1. Poll returns false both while busy
                // and after a failure; in the second case it has already set kFailed, so returning
                // is right for both.
                if (!Poll())
                {
                    return;
                }
                mLength = mSourceFile.GetLength();
                // An empty source counts as a failure too. The upper limit of 1048576 bytes also
                // keeps the later casts of the length to uint32_t lossless.
                if (mLength == 0 || mLength > kLargestIcon)
                {
                    return Fail();
                }
                mBuffer.reset(static_cast<uint8_t*>(Heap::AllocateAligned(size_t(mLength) + 256, 128)));
                mState = 3;
                return;
            }
            case 3:
                if (!mSourceFile.Read(mBuffer.get(), uint32_t(mLength)))
                {
                    return Fail();
                }
                mState = 4;
                return;
            case 4:
                if (!mDestinationFile.WriteNonBlocking(mBuffer.get(), uint32_t(mLength), 0, nullptr))
                {
                    return Fail();
                }
                mState = 5;
                return;
            case 5:
            {
                // Waits for the write of state 4. The buffer has to stay alive until this poll
                // reports the request done.
                if (!Poll())
                {
                    return;
                }
                // A write can end without an error and still be short, so the count is compared
                // with the full length before the copy may go on.
                if (mTransferred != mLength)
                {
                    return Fail();
                }
                (void)mSourceFile.Close(); // read to the end already
                mBuffer.reset();
                // Device and handle are noted before the close starts, because the file gives its
                // handle back then and state 6 could no longer ask it for them. The counted
                // reference keeps the device alive until the answer arrives.
                mClosingDevice.Reset(mDestinationFile.GetDevice());
                mClosingHandle = mDestinationFile.GetHandle();
                if (!mDestinationFile.CloseNonBlocking())
                {
                    mClosingDevice.Reset(nullptr);
                    return Fail();
                }
                mState = 6;
                return;
            }
            case 6:
            {
                // The copy is made durable as it closes; the frame does not wait for that.
                uint32_t transferred = 0;
                FileResult polled = mClosingDevice->GetOverlappedResult(mClosingHandle, false, transferred, nullptr);
                if (polled == FileResult::Busy)
                {
                    return;
                }
                mClosingDevice.Reset(nullptr);
                // Both files were closed in state 5, so a failed close needs no cleanup through
                // Fail and the end state is set directly.
                mState = polled == FileResult::Ok ? kSucceeded : kFailed;
                return;
            }
            default:
                return;
        }
    }

private:
    static constexpr int kSucceeded = -1;
    static constexpr int kFailed = -2;

    // True when the destination's request is done; a failure ends the copy.
    bool Poll()
    {
        bool done = false;
        uint32_t transferred = 0;
        if (!mDestinationFile.GetOverlappedResult(false, done, transferred, nullptr))
        {
            Fail();
            return false;
        }
        mTransferred = transferred;
        return done;
    }

    void Fail()
    {
        Close();
        mState = kFailed;
    }

    // Called by Fail and by the destructor, so it must cope with any state: files that are not
    // open are skipped and an empty buffer may be reset again. The buffer is freed after the files
    // are closed, since a write may have been started from it.
    void Close()
    {
        if (mSourceFile.IsOpen())
        {
            (void)mSourceFile.Close(); // nothing of the source is lost
        }
        if (mDestinationFile.IsOpen())
        {
            (void)mDestinationFile.Close(); // the copy has failed already
        }
        mBuffer.reset();
    }

    PathString mSource;
    PathString mDestination;
    int mState = 0;
    File mSourceFile;
    File mDestinationFile;
    uint64_t mLength = 0;
    uint64_t mTransferred = 0;
    HeapBlockPtr<uint8_t> mBuffer;
    Counted<FileDevice> mClosingDevice;
    FileHandle mClosingHandle = kNoFileHandle;
};

// Constructor and destructor are defined here because mCopier owns a FileCopy, which the header
// only declares; unique_ptr needs the complete type to destroy it.
MemoryCardJob::MemoryCardJob() = default;

MemoryCardJob::~MemoryCardJob()
{
    CloseFile();
}

void MemoryCardJob::Start(ProfileFile* file, int32_t first, int32_t second)
{
    // The old job is destroyed before the new one is constructed, so its file is closed before the
    // new commands touch the card.
    Abort();
    gJob.reset(new MemoryCardJob());
    gJob->mCommands.Add(first);
    if (second != 0)
    {
        gJob->mCommands.Add(second);
    }
    gJob->Begin(file);
}

bool MemoryCardJob::IsRunning()
{
    return gJob != nullptr;
}

void MemoryCardJob::Abort()
{
    gJob.reset();
}

// When a step ends a command with kOk and another is queued, the second begins in the same call
// but takes its first step in the next one. With kCheck and kRewrite queued, a check that ends
// with -3 ends the job and nothing is rewritten.
bool MemoryCardJob::Update(ProfileFile* file, int32_t& result)
{
    if (!gJob)
    {
        result = kNoJob;
        return false;
    }
    MemoryCardJob& job = *gJob;
    if (job.Step(file))
    {
        job.mCommands.RemoveAt(0);
        if (job.mResult != kOk || job.mCommands.IsEmpty())
        {
            job.mRunning = false;
        }
        else
        {
            job.Begin(file);
        }
    }
    // Read before gJob is reset, since that destroys the job. While the function returns true,
    // this is just the value Begin preset, for example 1 during a deletion, so a caller must look
    // at the return value first.
    result = job.mResult;
    if (!job.mRunning)
    {
        gJob.reset();
        return false;
    }
    return true;
}

// Resets what the previous command left behind, so that a second command starts at step 0 with no
// request pending. The results preset here are replaced by Finish when the command ends.
void MemoryCardJob::Begin(ProfileFile* file)
{
    mStep = 0;
    mResult = kFailed;
    mRequestPending = false;
    mDeletePending = false;
    mCopier.reset();
    mNames.Clear(false);
    switch (mCommands[0])
    {
        case kCreate:
        case kSave:
            if (file)
            {
                // The id is refreshed before the first step asks the file for its paths, and a
                // null file is left for Step to refuse.
                file->UpdateFileId();
            }
            break;
        case kDelete:
            mResult = kOk;
            break;
        case kVerify:
            mResult = kDamaged;
            break;
        default:
            break;
    }
}

// Returns true so that a step can end its command with "return Finish(...)". The file is closed
// before the buffer is freed, because a write started from that buffer may still be in flight.
bool MemoryCardJob::Finish(int32_t result)
{
    CloseFile();
    mCopier.reset();
    mBuffer.reset();
    mResult = result;
    return true;
}

void MemoryCardJob::CloseFile()
{
    if (mRequestDevice)
    {
        // The request's answer no longer matters; the device collects it with its next request.
        mRequestDevice.Reset(nullptr);
        mRequestHandle = kNoFileHandle;
    }
    if (mFile.IsOpen())
    {
        // A failure has been reported already; closing only gives the handle back.
        (void)mFile.Close();
    }
    // The same mFile is opened again by later commands, so an error from this one must not stay in
    // it.
    mFile.ClearError();
    mRequestPending = false;
}

bool MemoryCardJob::StartClose()
{
    // Taken before the close starts, while the file still has its handle; PollRequest asks the
    // device about this value afterwards. If the close cannot start, the device is dropped again
    // so that PollRequest does not wait for it.
    mRequestDevice.Reset(mFile.GetDevice());
    mRequestHandle = mFile.GetHandle();
    if (!mFile.CloseNonBlocking())
    {
        mRequestDevice.Reset(nullptr);
        return false;
    }
    mRequestPending = true;
    return true;
}

// A set mRequestDevice means a close or a new directory, where success alone counts. Otherwise the
// request belongs to mFile, and the transferred bytes must equal mExpected too. On a false return
// the caller must look at failed to tell a busy request from a broken one.
bool MemoryCardJob::PollRequest(bool& failed)
{
    failed = false;
    if (!mRequestPending)
    {
        return true;
    }
    if (mRequestDevice)
    {
        uint32_t transferred = 0;
        FileResult polled = mRequestDevice->GetOverlappedResult(mRequestHandle, false, transferred, nullptr);
        if (polled == FileResult::Busy)
        {
            return false;
        }
        mRequestDevice.Reset(nullptr);
        mRequestHandle = kNoFileHandle;
        mRequestPending = false;
        failed = polled != FileResult::Ok;
        return !failed;
    }
    bool done = false;
    uint32_t transferred = 0;
    if (!mFile.GetOverlappedResult(false, done, transferred, nullptr))
    {
        failed = true;
        return false;
    }
    if (!done)
    {
        return false;
    }
    mRequestPending = false;
    // Catches a short write that reported no error. For an open mExpected is 0, so each step that
    // starts a file request has to set mExpected along with mRequestPending.
    if (transferred != mExpected)
    {
        failed = true;
        return false;
    }
    return true;
}

bool MemoryCardJob::Step(ProfileFile* file)
{
    // Checked on each step because the file is passed in anew with each Update. A null file ends
    // the command and, as the result is not kOk, the whole job.
    if (!file)
    {
        return Finish(kFailed);
    }
    switch (mCommands[0])
    {
        case kCreate:
            return StepCreate(file, true);
        case kSave:
            return StepCreate(file, false);
        case kLoad:
            return StepLoad(file);
        case kRewrite:
            return StepRewrite(file);
        case kCheck:
            return StepCheck(file);
        case kDelete:
            return StepDelete(file);
        case kVerify:
            return StepVerify(file);
        default:
            return Finish(kFailed);
    }
}

// Reads the stored profile in one blocking go and compares the names. A file that is missing,
// cannot be opened or read, or does not start like a profile counts as not owned, so the save may
// go ahead over it.
bool MemoryCardJob::OwnedByOtherName(ProfileFile* file)
{
    File stored;
    uint8_t bytes[ProfileFile::kFileSize];
    if (!FileSystem::FileExists(file->GetProfilePath()) || !stored.Open(file->GetProfilePath(), FileModeRead))
    {
        return false;
    }
    bool read = stored.Read(bytes, sizeof(bytes));
    (void)stored.Close(); // opened for reading only
    // Only the first 8 bytes of the header are compared here, whereas StepLoad requires the whole
    // header to match.
    if (!read || std::memcmp(bytes, file->GetHeader(), 8) != 0)
    {
        // Nothing readable of a profile is there to lose.
        return false;
    }
    PlayerProfileRecord record;
    std::memcpy(record.GetBytes(), bytes + ProfileFile::kHeaderSize, ProfileRecordLayout::kSize);
    return !(record.GetName() == file->GetName());
}

// Steps: 0 directory, 1 to 3 icons, 4 to 11 the profile file, 12 its time, 13 to 15 "icon.sys",
// then the end. The poll at the top means that a step runs only after the request of the step
// before it has succeeded.
bool MemoryCardJob::StepCreate(ProfileFile* file, bool mustNotExist)
{
    bool failed = false;
    if (!PollRequest(failed))
    {
        return failed ? Finish(kFailed) : false;
    }
    // Step n starts icon n - 1 and advances, so its copy runs while mStep is already n + 1.
    // "static.icn", started in step 1, is stepped here while mStep is 2; once it succeeds, case 2
    // replaces the copier with the one for "deleting.icn". Case 4 is held back the same way until
    // "copying.icn" is done.
    if (mStep >= 2 && mStep <= 4 && mCopier)
    {
        if (mCopier->IsRunning())
        {
            mCopier->Step();
            return false;
        }
        if (!mCopier->Succeeded())
        {
            return Finish(kFailed);
        }
    }
    switch (mStep)
    {
        case 0:
            if (!file->GetRecord())
            {
                return Finish(kFailed);
            }
            if (FileSystem::DirectoryExists(file->GetDirectoryPath()))
            {
                // Creating refuses any existing directory, while saving refuses it only if a
                // profile of another name is stored there. When saving goes on, no request is
                // started and the next poll passes at once.
                if (mustNotExist || OwnedByOtherName(file))
                {
                    return Finish(kExists);
                }
            }
            else
            {
                // Made without waiting: the card's index of creation dates is made durable with it.
                MemoryCardDevice* device = CardDeviceOf(file->GetDevice());
                if (!device || device->CreateDirectoryNonBlocking(file->GetDirectoryPath()) != FileResult::Ok)
                {
                    return Finish(kFailed);
                }
                mRequestDevice.Reset(device);
                mRequestHandle = kNoFileHandle;
                mRequestPending = true;
            }
            break;
        case 1:
        case 2:
        case 3:
        {
            const char* icons[3] = {"static.icn", "deleting.icn", "copying.icn"};
            PathString source(kIconSource);
            source += icons[mStep - 1];
            mCopier = std::make_unique<FileCopy>(source, file->GetPathOf(icons[mStep - 1]));
            mCopier->Step();
            break;
        }
        case 4:
            mCopier.reset();
            // Frames have passed since step 0, so the record is checked again before it is
            // dereferenced.
            if (!file->GetRecord())
            {
                return Finish(kFailed);
            }
            mBuffer.reset(static_cast<uint8_t*>(Heap::Allocate(ProfileFile::kFileSize)));
            BuildProfileFileBytes(*file->GetRecord(), mBuffer.get());
            if (!mFile.OpenNonBlocking(file->GetProfilePath(), FileModeWrite | FileModeCreate))
            {
                return Finish(kFailed);
            }
            mRequestPending = true;
            // An open transfers no bytes, and PollRequest compares the count with this value.
            mExpected = 0;
            break;
        case 5:
        case 7:
        case 9:
        {
            // Header, record, digest.
            const int offsets[] = {0, ProfileFile::kHeaderSize, ProfileFile::kHeaderSize + ProfileRecordLayout::kSize};
            const int sizes[] = {ProfileFile::kHeaderSize, ProfileRecordLayout::kSize, ProfileFile::kDigestSize};
            // Steps 5, 7 and 9 give parts 0, 1 and 2. In step 7, part 1 writes the record, which
            // starts kHeaderSize bytes into the buffer.
            int part = (mStep - 5) / 2;
            if (!mFile.WriteNonBlocking(mBuffer.get() + offsets[part], uint32_t(sizes[part]), 0, nullptr))
            {
                return Finish(kFailed);
            }
            mRequestPending = true;
            mExpected = uint32_t(sizes[part]);
            break;
        }
        // Nothing to start here: reaching these steps means that PollRequest has confirmed the
        // write. They keep the writes on odd numbers, which the part formula above relies on.
        case 6:
        case 8:
        case 10:
            break;
        case 11:
            // The digest's write was confirmed before step 10 ran, so nothing reads the buffer any
            // more.
            mBuffer.reset();
            if (!StartClose())
            {
                return Finish(kFailed);
            }
            break;
        case 12:
        {
            // Asked only after the close has succeeded, because the file takes its real name then.
            // StepCheck later compares the card with this time. The record in memory gets it after
            // its bytes were written, so the copy on the card still holds the earlier value.
            int64_t time = FileSystem::GetCreationTime(file->GetProfilePath());
            if (time == -1)
            {
                return Finish(kFailed);
            }
            file->SetTimeStamp(time);
            if (file->GetRecord())
            {
                file->GetRecord()->SetInt64(ProfileRecordLayout::kSaveTime, time);
            }
            break;
        }
        case 13:
            // Written last, so a new save that is cut short before this lacks "icon.sys" and
            // StepVerify reports it as damaged.
            if (!mFile.OpenNonBlocking(file->GetPathOf(kIconSys), FileModeWrite | FileModeCreate))
            {
                return Finish(kFailed);
            }
            mRequestPending = true;
            // Must be set back to 0, as it still holds the digest's size from step 9 and the open
            // would otherwise be taken for a short transfer.
            mExpected = 0;
            break;
        case 14:
            if (!file->GetRecord())
            {
                return Finish(kFailed);
            }
            mBuffer.reset(static_cast<uint8_t*>(Heap::Allocate(ProfileFile::kIconSysSize)));
            BuildIconSys(*file->GetRecord(), mBuffer.get());
            if (!mFile.WriteNonBlocking(mBuffer.get(), ProfileFile::kIconSysSize, 0, nullptr))
            {
                return Finish(kFailed);
            }
            mRequestPending = true;
            mExpected = ProfileFile::kIconSysSize;
            break;
        case 15:
            mBuffer.reset();
            if (!StartClose())
            {
                return Finish(kFailed);
            }
            break;
        default:
            // The close has ended well (PollRequest).
            return Finish(kOk);
    }
    ++mStep;
    return false;
}

// Uses blocking reads, one part of the file per step, into a buffer that mirrors the file's
// layout. A missing file or bad contents give kDamaged; a file that cannot be opened, or a missing
// record at the start, gives kFailed.
bool MemoryCardJob::StepLoad(ProfileFile* file)
{
    switch (mStep)
    {
        case 0:
            if (!FileSystem::FileExists(file->GetProfilePath()))
            {
                return Finish(kDamaged);
            }
            if (!file->GetRecord() || !mFile.Open(file->GetProfilePath(), FileModeRead))
            {
                return Finish(kFailed);
            }
            mBuffer.reset(static_cast<uint8_t*>(Heap::Allocate(ProfileFile::kFileSize)));
            break;
        case 1:
            if (!mFile.Read(mBuffer.get(), ProfileFile::kHeaderSize))
            {
                return Finish(kDamaged);
            }
            if (std::memcmp(mBuffer.get(), file->GetHeader(), ProfileFile::kHeaderSize) != 0)
            {
                return Finish(kDamaged);
            }
            break;
        case 2:
            // A file too short to hold a record is damaged, as a wrong digest is.
            if (!mFile.Read(mBuffer.get() + ProfileFile::kHeaderSize, ProfileRecordLayout::kSize))
            {
                return Finish(kDamaged);
            }
            break;
        case 3:
        {
            uint8_t digest[ProfileFile::kDigestSize];
            uint8_t* stored = mBuffer.get() + ProfileFile::kHeaderSize + ProfileRecordLayout::kSize;
            if (!mFile.Read(stored, ProfileFile::kDigestSize))
            {
                return Finish(kDamaged);
            }
            // The digest covers the record alone; the header was compared byte for byte in step 1.
            Md5::Digest(digest, mBuffer.get() + ProfileFile::kHeaderSize, ProfileRecordLayout::kSize);
            if (std::memcmp(digest, stored, ProfileFile::kDigestSize) != 0 || !file->GetRecord())
            {
                return Finish(kDamaged);
            }
            std::memcpy(file->GetRecord()->GetBytes(), mBuffer.get() + ProfileFile::kHeaderSize,
                        ProfileRecordLayout::kSize);
            // Must happen before the last step, which replaces the record's save time with the
            // file's creation time. This keeps the value that was stored inside the save.
            file->SetStoredSaveTime(file->GetRecord()->GetInt64(ProfileRecordLayout::kSaveTime));
            break;
        }
        case 4:
            mBuffer.reset();
            (void)mFile.Close(); // opened for reading; everything needed was read
            break;
        default:
        {
            // Gives the file the time that StepCheck compares with, so a check straight after a
            // load finds the save unchanged.
            int64_t time = FileSystem::GetCreationTime(file->GetProfilePath());
            file->SetTimeStamp(time);
            if (file->GetRecord())
            {
                file->GetRecord()->SetInt64(ProfileRecordLayout::kSaveTime, time);
            }
            return Finish(kOk);
        }
    }
    ++mStep;
    return false;
}

bool MemoryCardJob::StepRewrite(ProfileFile* file)
{
    // Tested on each call, before the poll, so a record that goes away in the middle ends the
    // command; Finish then closes the file.
    if (file->GetRecordSize() == 0)
    {
        return Finish(kFailed);
    }
    bool failed = false;
    if (!PollRequest(failed))
    {
        return failed ? Finish(kFailed) : false;
    }
    switch (mStep)
    {
        case 0:
            mBuffer.reset(static_cast<uint8_t*>(Heap::Allocate(ProfileFile::kFileSize)));
            BuildProfileFileBytes(*file->GetRecord(), mBuffer.get());
            // Opened without FileModeCreate, unlike in StepCreate, because this command works on a
            // save that exists already.
            if (!mFile.OpenNonBlocking(file->GetProfilePath(), FileModeWrite))
            {
                return Finish(kFailed);
            }
            mRequestPending = true;
            mExpected = 0;
            break;
        case 1:
        case 2:
        case 3:
        {
            const int offsets[] = {0, ProfileFile::kHeaderSize, ProfileFile::kHeaderSize + ProfileRecordLayout::kSize};
            const int sizes[] = {ProfileFile::kHeaderSize, ProfileRecordLayout::kSize, ProfileFile::kDigestSize};
            // There are no waiting steps here: one call confirms the previous request and starts
            // the next. Step 2, for example, confirms the header's write and then starts part 1,
            // the record.
            int part = mStep - 1;
            if (!mFile.WriteNonBlocking(mBuffer.get() + offsets[part], uint32_t(sizes[part]), 0, nullptr))
            {
                return Finish(kFailed);
            }
            mRequestPending = true;
            mExpected = uint32_t(sizes[part]);
            break;
        }
        case 4:
            mBuffer.reset();
            if (!StartClose())
            {
                return Finish(kFailed);
            }
            break;
        default:
            return Finish(kOk);
    }
    ++mStep;
    return false;
}

// A missing directory or profile file counts as changed, not as damaged. The contents are not
// read; just the creation time is compared with the one noted by the last create, save or load.
bool MemoryCardJob::StepCheck(ProfileFile* file)
{
    switch (mStep)
    {
        case 0:
            if (!FileSystem::DirectoryExists(file->GetDirectoryPath()))
            {
                return Finish(kChanged);
            }
            break;
        case 1:
            if (!FileSystem::FileExists(file->GetProfilePath()))
            {
                return Finish(kChanged);
            }
            break;
        default:
            return Finish(FileSystem::GetCreationTime(file->GetProfilePath()) == file->GetTimeStamp() ? kOk : kChanged);
    }
    ++mStep;
    return false;
}

// The device is looked up on each step, so a card device that can no longer be found ends the
// command with kFailed. This command sets mStep itself, since step 1 repeats once per file.
bool MemoryCardJob::StepDelete(ProfileFile* file)
{
    MemoryCardDevice* device = CardDeviceOf(file->GetDevice());
    if (!device)
    {
        return Finish(kFailed);
    }
    switch (mStep)
    {
        case 0:
        {
            PathString pattern = file->GetDirectoryPath();
            pattern += "*.*";
            Array<FileInfo> files;
            FileSystem::ListDirectory(pattern, &files, nullptr);
            // The names are collected before anything is deleted, so the deletions do not disturb
            // the listing. An empty list leads straight on to the directory.
            for (int i = 0; i < files.GetCount(); ++i)
            {
                mNames.Add(files[i].mPath);
            }
            mStep = 1;
            return false;
        }
        case 1:
        {
            // Confirms the previous deletion before the next one starts, so one request at most is
            // in flight. With two files, step 1 deletes the second, then the first, and a later
            // call finds the list empty and moves on.
            if (mDeletePending)
            {
                uint32_t transferred = 0;
                // Deletions have no file handle, so the device is polled with kNoFileHandle.
                FileResult polled = device->GetOverlappedResult(kNoFileHandle, false, transferred, nullptr);
                if (polled == FileResult::Busy)
                {
                    return false;
                }
                mDeletePending = false;
                if (polled != FileResult::Ok)
                {
                    return Finish(kFailed);
                }
            }
            if (mNames.IsEmpty())
            {
                mStep = 2;
                return false;
            }
            PathString name = mNames[mNames.GetCount() - 1];
            mNames.RemoveAt(mNames.GetCount() - 1);
            if (device->DeleteFileNonBlocking(name) != FileResult::Ok)
            {
                return Finish(kFailed);
            }
            mDeletePending = true;
            return false;
        }
        case 2:
        {
            // The directory goes without waiting, as its files did.
            PathString directory = file->GetDirectoryPath();
            // Cuts the last character, the separator that lets "*.*" be appended directly in step
            // 0. The directory comes after its files, whose deletions have been confirmed by now.
            directory.SetLength(directory.GetLength() - 1);
            if (device->DeleteFileNonBlocking(directory) != FileResult::Ok)
            {
                return Finish(kFailed);
            }
            mDeletePending = true;
            mStep = 3;
            return false;
        }
        default:
        {
            uint32_t transferred = 0;
            FileResult polled = device->GetOverlappedResult(kNoFileHandle, false, transferred, nullptr);
            if (polled == FileResult::Busy)
            {
                return false;
            }
            mDeletePending = false;
            return Finish(polled == FileResult::Ok ? kOk : kFailed);
        }
    }
}

// Looks for one item per call and stops at the first one missing. Only presence is tested; the
// contents are checked by StepLoad. The names must match those StepCreate writes, or a complete
// save would be reported as damaged.
bool MemoryCardJob::StepVerify(ProfileFile* file)
{
    bool present = false;
    switch (mStep)
    {
        case 0:
            present = FileSystem::DirectoryExists(file->GetDirectoryPath());
            break;
        case 1:
            present = FileSystem::FileExists(file->GetProfilePath());
            break;
        case 2:
            present = FileSystem::FileExists(file->GetPathOf("static.icn"));
            break;
        case 3:
            present = FileSystem::FileExists(file->GetPathOf("deleting.icn"));
            break;
        case 4:
            present = FileSystem::FileExists(file->GetPathOf("copying.icn"));
            break;
        default:
            return Finish(FileSystem::FileExists(file->GetPathOf(kIconSys)) ? kOk : kDamaged);
    }
    if (!present)
    {
        return Finish(kDamaged);
    }
    ++mStep;
    return false;
}

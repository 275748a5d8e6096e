#pragma once

#include "base/containers/Array.h"
#include "base/containers/Counted.h"
#include "base/containers/PathString.h"
#include "base/files/File.h"
#include "base/system/Heap.h"

#include <cstdint>
#include <memory>

class ProfileFile;

// The step machine that carries out one or two operations on a stored profile without blocking a frame: one step per
// Update, each starting or polling at most one request of the memory card. At most one job exists.
//
// Commands: 1 create a new save (refused when the directory exists), 2 save (create or overwrite), 3 load the
// profile file into the record, 4 rewrite the profile file of an existing save, 5 check that the save is the one last
// loaded or saved (its creation time), 6 delete the save, 7 verify that every file of the save is present. A command
// that ends with 1 gives way to the next; any other result ends the job.
//
// Results: 1 success, -1 failure, -2 missing or damaged, -3 changed on the card, -4 exists (or, for a save into an
// existing directory, belongs to a profile of another name that shares the id), 2 no job.
//
// Loading checks the header and the digest before a byte reaches the record, so a damaged file never half-loads.
// Every file is written to a temporary name on the card and takes the real one when it closes, so a save that is
// cut short leaves the old file whole.
class MemoryCardJob
{
public:
    enum Command : int32_t
    {
        kCreate = 1,
        kSave = 2,
        kLoad = 3,
        kRewrite = 4,
        kCheck = 5,
        kDelete = 6,
        kVerify = 7,
    };
    enum Result : int32_t
    {
        kOk = 1,
        kFailed = -1,
        kDamaged = -2,
        kChanged = -3,
        kExists = -4,
        kNoJob = 2,
    };

    // Starts the job (a running one is dropped first); second 0 queues one command only.
    static void Start(ProfileFile* file, int32_t first, int32_t second);
    // Runs one step: true while the job runs, false once it has ended (the job is then gone). result is the result of
    // the last step, kNoJob when there was no job.
    static bool Update(ProfileFile* file, int32_t& result);
    static bool IsRunning();
    // Drops the job, closing what it opened.
    static void Abort();

    ~MemoryCardJob();

private:
    class FileCopy;

    MemoryCardJob();
    void Begin(ProfileFile* file);
    // One step of the running command; true when the command has ended (mResult then holds its result).
    bool Step(ProfileFile* file);
    bool StepCreate(ProfileFile* file, bool mustNotExist);
    bool StepLoad(ProfileFile* file);
    bool StepRewrite(ProfileFile* file);
    bool StepCheck(ProfileFile* file);
    bool StepDelete(ProfileFile* file);
    bool StepVerify(ProfileFile* file);
    // Polls the request in flight: true when it is done (or none was); false when it still runs or failed (failed
    // is then set).
    bool PollRequest(bool& failed);
    bool Finish(int32_t result);
    // Starts closing the open file without waiting (a written file is made durable as it closes); false when the
    // close could not start. PollRequest then waits for it.
    bool StartClose();
    // A save may go into an existing directory only when the profile stored there has the same name.
    bool OwnedByOtherName(ProfileFile* file);
    void CloseFile();

    Array<int32_t> mCommands;
    int32_t mStep = 0;
    int32_t mResult = kFailed;
    bool mRunning = true;
    File mFile;
    bool mRequestPending = false;
    uint32_t mExpected = 0;
    // A request of the device itself in flight (a close, whose file has given its handle back already, or a new
    // directory): its device is asked about the handle's value (none for a directory).
    Counted<FileDevice> mRequestDevice;
    FileHandle mRequestHandle = kNoFileHandle;
    bool mDeletePending = false;
    Array<PathString> mNames;
    std::unique_ptr<FileCopy> mCopier;
    // The bytes being written: the whole profile file, or "icon.sys".
    HeapBlockPtr<uint8_t> mBuffer;
};

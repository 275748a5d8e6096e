#pragma once

#include "base/containers/Array.h"
#include "base/containers/PathString.h"
#include "base/files/File.h"
#include "core/streaming/Resource.h"

#include <cstdint>

struct QueuedRead;
struct StreamingTables;

// The file side of the streaming manager: the stream files that locations name, up to 24 of them open at once, and up
// to 100 read jobs, each reading one resource's data into the blocks the resource gives, through overlapped requests.
// The manager calls it on its own thread; nothing here waits for the disc except opening a newly named file once, to
// learn where it lies, and ending the read of a resource that leaves streaming while its transfers still run. A job's
// bytes count in its class as queued from its start to its retirement, as in flight while it reads and as used from its
// first transfer on; the node's load state says queued, then reading, then none. Which reads to start is the
// scheduler's choice, never this part's.

// A stream file named by locations, and where it lies in its native file (non-zero inside an archive), which orders
// reads by disc position.
struct StreamDataFile
{
    PathString mName;
    uint32_t mNativeOffset = 0;
    // The file could not be opened for a read; its reads are dropped until the next Reset.
    bool mOpenFailed = false;
};

// An open stream file.
struct StreamFileSlot
{
    File mFile;
    // 0 closed, 1 opening, 2 open.
    uint32_t mState = 0;
    int32_t mFileIndex = -1;
};

// One read of one resource's data, in chunks, through overlapped requests.
struct StreamJob
{
    int32_t mState = 0;
    int32_t mFileSlot = -1;
    Array<ReadChunk> mChunks;
    // One per chunk; null once released.
    Array<FileRequest> mRequests;
    uint32_t mAlignedSize = 0;
    // Null when the resource left streaming while the job could not end.
    Resource* mResource = nullptr;
    uint32_t mSize = 0;
    uint32_t mOffset = 0;
    uint16_t mPriority = 0;
    uint16_t mImportance = 0;
    // The class the job's bytes are counted in, kept so that a job without resource still balances them.
    int32_t mClassIndex = -1;
};

class StreamingFileJobs
{
public:
    enum JobState : int32_t
    {
        JobFree = 0,
        JobNew = 1,
        JobReading = 2,
        JobCompleting = 3,
        JobDone = 4,
        JobFailed = 5,
        JobCancelRequested = 6,
        JobCancelled = 7,
    };

    static constexpr int kFileSlotCount = 24;
    static constexpr int kMaxJobs = 100;
    static constexpr uint32_t kReadCommand = 0x08100000;

    explicit StreamingFileJobs(StreamingTables& tables);
    // Closes every file still open; it waits for no job.
    ~StreamingFileJobs();
    StreamingFileJobs(const StreamingFileJobs&) = delete;
    StreamingFileJobs& operator=(const StreamingFileJobs&) = delete;

    // The index of the stream file of that name (compared without regard to case), added when new.
    int AddFile(const PathString& name);
    const Array<StreamDataFile>& GetFiles() const { return mFiles; }
    void ClearFiles() { mFiles.Clear(false); }

    // 0 started, 1 the file is still opening, -1 no room in the class, -2 no file slot or job record, -3 the file
    // cannot be opened (the read is dropped).
    int StartQueuedRead(const QueuedRead& read);
    // Advances every open and every job by one step; true while anything is still in progress.
    bool ServiceIO();
    // Retires every job; one whose transfers still run is cancelled and ends in a later ServiceIO.
    void RetireAll();
    // Once no job is active: closes every file and forgets the job records.
    void CloseAll();
    // Ends the resource's read for a resource that leaves streaming. A cancelled read whose transfers still run is
    // waited for, while the resource can still take its blocks back; a job completing at this very moment finishes
    // without its resource.
    void DropResource(Resource* resource);
    void ReportReadFailure(Resource* resource, int fileIndex, const char* what);

    int GetActiveJobCount() const { return mActiveJobs.GetCount(); }
    int GetJobRecordCount() const { return mJobs.GetCount(); }
    const StreamJob& GetJob(int index) const { return mJobs[index]; }
    const Array<int>& GetActiveJobs() const { return mActiveJobs; }
    const StreamFileSlot& GetFileSlot(int index) const { return mFileSlots[index]; }

private:
    int FindFileSlot(int fileIndex) const;
    // The slot, or -1 when none can be had, -2 when the open itself failed.
    int OpenFileSlot(int fileIndex);
    void MarkFileFailed(int fileIndex);
    int CreateJob();
    int StartJob(int job);
    int PollJob(int job);
    bool CancelJob(int job);
    bool RetireJob(int job);
    void ReleaseJobRequests(StreamJob& job);
    int FindJobOf(Resource* resource) const;
    void ClearJobNodeState(const StreamJob& job);

    StreamingTables& mTables;
    Array<StreamDataFile> mFiles;
    Array<StreamJob> mJobs;
    Array<int> mActiveJobs;
    Array<int> mFreeJobs;
    StreamFileSlot mFileSlots[kFileSlotCount];
};

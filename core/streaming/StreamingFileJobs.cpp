/*
 * Turns queued reads of resource data into overlapped file reads. StartQueuedRead checks the
 * memory budget, finds or opens a file slot and fills a job record. ServiceIO then settles pending
 * opens and moves the active jobs on: StartJob issues one request per chunk, PollJob watches them
 * and hands the data to the resource, and RetireJob frees the record. Cancelling may take several
 * calls, since a request the file still holds can't be freed. The byte counters of the class
 * records in StreamingTables are shared state, so a path that ends a job must take back what that
 * job added.
 */
#include "core/streaming/StreamingFileJobs.h"

#include "base/system/Report.h"
#include "core/streaming/StreamingClient.h"
#include "core/streaming/StreamingTables.h"

#include <algorithm>

namespace
{
// Read failures are the manager's to the game, which knows no parts.
constexpr const char* kReportCategory = "StreamingManager";

// Gives the request back to the file and forgets it; false while the file still holds it.
bool FreeRequest(File& file, FileRequest& request)
{
    file.ClearError();
    if (!file.FreeOverlappedRequest(request))
    {
        return false;
    }
    request = nullptr;
    return true;
}
} // namespace

StreamingFileJobs::StreamingFileJobs(StreamingTables& tables) : mTables(tables) {}

StreamingFileJobs::~StreamingFileJobs()
{
    for (int i = kFileSlotCount - 1; i >= 0; --i)
    {
        if (mFileSlots[i].mFile.IsOpen())
        {
            mFileSlots[i].mFile.ClearError();
            mFileSlots[i].mFile.Close();
        }
    }
}

// The index returned is what queued reads carry as mFileIndex, so records are added at the end and
// names are matched without regard to case. A file that can't be opened here still gets a record;
// only its native offset is left unset.
int StreamingFileJobs::AddFile(const PathString& name)
{
    for (int i = 0; i < mFiles.GetCount(); ++i)
    {
        if (mFiles[i].mName.EqualsNoCase(name))
        {
            return i;
        }
    }
    StreamDataFile record;
    record.mName = name;
    File stream;
    if (stream.Open(name, FileModeRead))
    {
        int handle = 0;
        int nativeOffset = 0;
        int media = 0;
        if (stream.GetNativeFile(handle, nativeOffset, media))
        {
            record.mNativeOffset = static_cast<uint32_t>(nativeOffset);
        }
        stream.Close();
    }
    mFiles.Add(record);
    return mFiles.GetCount() - 1;
}

void StreamingFileJobs::ReportReadFailure(Resource* resource, int fileIndex, const char* what)
{
    String name = resource ? resource->GetName() : String("(removed)");
    const char* file = fileIndex >= 0 && fileIndex < mFiles.GetCount() ? mFiles[fileIndex].mName.GetText() : "";
    ReportUnder(kReportCategory, "The data of resource '%s' could not be read from '%s': %s; it stays unloaded",
                name.GetText(), file, what);
}

// The flag keeps the report to one per file, and StartQueuedRead answers -3 for the file from then
// on.
void StreamingFileJobs::MarkFileFailed(int fileIndex)
{
    if (!mFiles[fileIndex].mOpenFailed)
    {
        mFiles[fileIndex].mOpenFailed = true;
        ReportUnder(kReportCategory, "The stream file '%s' cannot be opened; its resources stay unloaded",
                    mFiles[fileIndex].mName.GetText());
    }
}

// Slots still opening (state 1) match as well as open ones (state 2), so a second read of the same
// file waits for the open in progress instead of starting another.
int StreamingFileJobs::FindFileSlot(int fileIndex) const
{
    for (int i = 0; i < kFileSlotCount; ++i)
    {
        if (mFileSlots[i].mState != 0 && mFileSlots[i].mFileIndex == fileIndex)
        {
            return i;
        }
    }
    return -1;
}

// Returns the slot, -1 when every slot is in use, or -2 when the open fails. The slot returned may
// still be opening; ServiceIO moves it to state 2 later.
int StreamingFileJobs::OpenFileSlot(int fileIndex)
{
    int slot = -1;
    for (int i = 0; i < kFileSlotCount; ++i)
    {
        if (mFileSlots[i].mState == 0)
        {
            slot = i;
            break;
        }
    }
    if (slot < 0)
    {
        // With no empty slot left, an open file may be closed to make room, but not one that is
        // still opening or that an active job reads from: the job keeps the slot number and would
        // go on with another file. The first unmarked slot is taken, whatever its last use.
        bool marked[kFileSlotCount] = {};
        for (int i = 0; i < kFileSlotCount; ++i)
        {
            marked[i] = mFileSlots[i].mState == 1;
        }
        for (int index : mActiveJobs)
        {
            if (mJobs[index].mFileSlot >= 0)
            {
                marked[mJobs[index].mFileSlot] = true;
            }
        }
        for (int i = 0; i < kFileSlotCount; ++i)
        {
            if (!marked[i])
            {
                slot = i;
                break;
            }
        }
        if (slot < 0)
        {
            return -1;
        }
        mFileSlots[slot].mFile.ClearError();
        mFileSlots[slot].mFile.CloseNonBlocking();
        mFileSlots[slot].mState = 0;
        mFileSlots[slot].mFileIndex = -1;
    }

    StreamFileSlot& target = mFileSlots[slot];
    target.mFile.ClearError();
    if (!target.mFile.OpenNonBlocking(mFiles[fileIndex].mName, FileModeRead))
    {
        return -2;
    }
    bool done = false;
    uint32_t transferred = 0;
    // A null request asks about the open itself, not about a read. An open that finished at once
    // goes straight to state 2.
    target.mFile.ClearError();
    if (!target.mFile.GetOverlappedResult(false, done, transferred, nullptr))
    {
        target.mFile.ClearError();
        target.mFile.CloseNonBlocking();
        return -2;
    }
    target.mFileIndex = fileIndex;
    target.mState = done ? 2 : 1;
    return slot;
}

// Returns the index of a job in the active list, or -1 when kMaxJobs records are in use. Retired
// records are reused first, so the chunk and request lists are emptied here. The caller must still
// set the slot, resource, sizes and class.
int StreamingFileJobs::CreateJob()
{
    int index = -1;
    if (!mFreeJobs.IsEmpty())
    {
        index = mFreeJobs.GetLast();
        mFreeJobs.RemoveAt(mFreeJobs.GetCount() - 1);
    }
    else if (mJobs.GetCount() < kMaxJobs)
    {
        // Job records never move: their table is made whole the first time.
        mJobs.Reserve(kMaxJobs);
        mJobs.Add(StreamJob());
        index = mJobs.GetCount() - 1;
    }
    else
    {
        return -1;
    }
    mActiveJobs.Add(index);
    StreamJob& job = mJobs[index];
    job.mState = JobNew;
    job.mChunks.Clear(false);
    job.mRequests.Clear(false);
    job.mPriority = 0;
    job.mImportance = 0;
    return index;
}

// Returns 0 when a job was made, 1 while the file is still opening, -1 when the class has no room,
// -2 when no file slot or job record is free, and -3 when the read can't be done at all. Only the
// 0 path changes the byte counters or the node's load state, so the same read can be offered again
// after 1, -1 or -2.
int StreamingFileJobs::StartQueuedRead(const QueuedRead& read)
{
    int classIndex = mTables.GetNodeClass(read.mResource);
    if (classIndex < 0 || read.mFileIndex >= static_cast<uint32_t>(mFiles.GetCount()))
    {
        return -3;
    }
    StreamClass& record = mTables.mClasses[classIndex];
    uint32_t aligned = AlignStreamSize(read.mSize);
    // A job being read counts in both the used and the queued bytes, so the in-flight bytes are
    // subtracted to count it once. With a pool of 1024 KB and 128 KB reserved, room is 896 KB. At
    // 768 KB used, 64 KB queued and the same 64 KB in flight, an aligned read of 128 KB gives
    // exactly 896 and is accepted; a larger one is refused. The signed 64-bit sums keep a reserve
    // above the pool size from wrapping round.
    int64_t room = int64_t(record.mProvider->GetPoolSize()) - int64_t(record.mReserveBytes);
    if (room <
        int64_t(record.mUsedBytes) + int64_t(record.mQueuedBytes) - int64_t(record.mInFlightBytes) + int64_t(aligned))
    {
        return -1;
    }
    int fileIndex = static_cast<int>(read.mFileIndex);
    if (mFiles[fileIndex].mOpenFailed)
    {
        return -3;
    }
    int slot = FindFileSlot(fileIndex);
    if (slot < 0)
    {
        slot = OpenFileSlot(fileIndex);
        if (slot == -1)
        {
            return -2;
        }
        if (slot < 0)
        {
            MarkFileFailed(fileIndex);
            return -3;
        }
    }
    if (mFileSlots[slot].mState == 1)
    {
        return 1;
    }
    int index = CreateJob();
    if (index < 0)
    {
        return -2;
    }
    StreamJob& job = mJobs[index];
    job.mFileSlot = slot;
    job.mResource = read.mResource;
    job.mSize = read.mSize;
    job.mAlignedSize = aligned;
    job.mOffset = read.mOffset;
    job.mPriority = read.mPriority;
    job.mImportance = read.mImportance;
    job.mClassIndex = classIndex;
    // These bytes stay queued until RetireJob takes them off, through the whole read and whichever
    // way the job ends.
    record.mQueuedBytes += aligned;
    mTables.SetLoadState(read.mResource->GetStreamNode(), StreamingGraph::NodeQueued);
    return 0;
}

// Returns 0 once every chunk has its read under way, -1 when the job can't start, and -2 when a
// file call fails, which ServiceIO also reports. On failure the state stays JobNew, with the
// requests made so far kept in the job for CancelJob to free.
int StreamingFileJobs::StartJob(int index)
{
    StreamJob& job = mJobs[index];
    if (job.mState != JobNew || !job.mResource || job.mClassIndex < 0)
    {
        return -1;
    }
    if (!mTables.ClassHasRoom(job.mClassIndex, job.mAlignedSize))
    {
        return -1;
    }
    // The chunks are collected in a local list, so when the resource refuses StreamBegin the job's
    // own list stays empty and CancelJob sends no StreamAbort for a load that never began.
    Array<ReadChunk> chunks;
    if (!job.mResource->StreamStep(StreamBegin, &chunks, job.mAlignedSize))
    {
        return -1;
    }
    StreamJob& started = mJobs[index];
    started.mChunks = std::move(chunks);
    File& file = mFileSlots[started.mFileSlot].mFile;
    file.ClearError();
    file.Seek(started.mOffset);
    if (file.HasError())
    {
        return -2;
    }
    // One seek serves all the chunks, whose reads are issued in list order. Request i belongs to
    // chunk i, and PollJob relies on that pairing to check the sizes.
    for (const ReadChunk& chunk : started.mChunks)
    {
        FileRequest request = nullptr;
        file.ClearError();
        if (!file.CreateOverlappedRequest(request))
        {
            return -2;
        }
        started.mRequests.Add(request);
        file.ClearError();
        if (!file.ReadNonBlocking(chunk.mDestination, chunk.mSize, kReadCommand, request))
        {
            return -2;
        }
    }
    // The bytes are counted only now that all the reads are issued, and CancelJob takes them back
    // only from a job in this state. Used and in-flight bytes rise by the same amount, so the sum
    // in StartQueuedRead doesn't change when a queued job starts reading.
    started.mState = JobReading;
    StreamClass& record = mTables.mClasses[started.mClassIndex];
    record.mUsedBytes += started.mAlignedSize;
    record.mInFlightBytes += started.mAlignedSize;
    return 0;
}

// Returns the bytes still to come while reading, 0 when the job has ended as JobDone or JobFailed,
// and -1 when it must be cancelled. With one chunk of 4096 bytes finished and 2048 of another's
// 8192 bytes transferred, the answer is 6144.
int StreamingFileJobs::PollJob(int index)
{
    StreamJob& job = mJobs[index];
    File& file = mFileSlots[job.mFileSlot].mFile;
    uint64_t outstanding = 0;
    bool allDone = true;
    for (int i = 0; i < job.mRequests.GetCount(); ++i)
    {
        bool done = false;
        uint32_t transferred = 0;
        file.ClearError();
        if (!file.GetOverlappedResult(false, done, transferred, job.mRequests[i]))
        {
            ReportReadFailure(job.mResource, mFileSlots[job.mFileSlot].mFileIndex, "read error");
            return -1;
        }
        uint32_t size = job.mChunks[i].mSize;
        if (!done)
        {
            allDone = false;
            outstanding += transferred < size ? size - transferred : 0;
        }
        else if (transferred != size)
        {
            // A transfer cut short (the file ends before the resource's data does) never reaches the resource.
            ReportReadFailure(job.mResource, mFileSlots[job.mFileSlot].mFileIndex,
                              "the stream file is shorter than the resource's data");
            return -1;
        }
    }
    if (!allDone)
    {
        // An unfinished request may have no bytes left to count. The answer is then 1, because 0
        // would tell ServiceIO that the job has ended.
        return outstanding > 0 ? static_cast<int>(std::min<uint64_t>(outstanding, 0x7fffffff)) : 1;
    }
    if (!job.mResource)
    {
        return -1;
    }
    // The state is set before the resource is called: while it is JobCompleting, CancelJob and
    // RetireJob refuse the job and ServiceIO passes over it, so a call back into this class can't
    // free the record in use here. DropResource may still clear mResource meanwhile, hence the
    // test for null further down.
    job.mState = JobCompleting;
    bool usable = job.mResource->StreamStep(StreamComplete, &job.mChunks, job.mAlignedSize);
    StreamJob& completed = mJobs[index];
    completed.mChunks.Clear(false);
    ReleaseJobRequests(completed);
    StreamClass& record = mTables.mClasses[completed.mClassIndex];
    record.mInFlightBytes -= completed.mAlignedSize;
    if (!usable)
    {
        // Data that was refused no longer counts as used. The queued bytes are left for RetireJob,
        // which takes them off for failed and finished jobs alike.
        record.mUsedBytes -= completed.mAlignedSize;
        completed.mState = JobFailed;
        ReportReadFailure(completed.mResource, mFileSlots[completed.mFileSlot].mFileIndex,
                          "the resource could not use its data");
        return 0;
    }
    mTables.mNodeStateValid = false;
    if (completed.mResource && completed.mResource->GetStreamNode() >= 0)
    {
        int node = completed.mResource->GetStreamNode();
        mTables.mGraph.SetNodeState(node, StreamingGraph::NodeResident, 0, mTables.mPassStart);
        if (mTables.mGraph.GetFlags(node) & StreamingGraph::NodeStreamable)
        {
            mTables.mGraph.SetImportance(node, completed.mImportance);
        }
    }
    completed.mState = JobDone;
    return 0;
}

// A freed request becomes null in the list, so another pass skips it. The list is emptied only
// when the file gave up every request.
void StreamingFileJobs::ReleaseJobRequests(StreamJob& job)
{
    if (job.mFileSlot < 0)
    {
        return;
    }
    File& file = mFileSlots[job.mFileSlot].mFile;
    bool all = true;
    for (FileRequest& request : job.mRequests)
    {
        if (request && !FreeRequest(file, request))
        {
            all = false;
        }
    }
    if (all)
    {
        job.mRequests.Clear(false);
    }
}

void StreamingFileJobs::ClearJobNodeState(const StreamJob& job)
{
    if (job.mResource && job.mResource->GetStreamNode() >= 0)
    {
        mTables.SetLoadState(job.mResource->GetStreamNode(), 0);
    }
}

// Returns true once the job is cancelled and its record retired. False means that the job had
// already ended or is completing, or that the file still holds a request; in that last case it
// stays active as JobCancelRequested, and ServiceIO calls here again.
bool StreamingFileJobs::CancelJob(int index)
{
    StreamJob& job = mJobs[index];
    if (job.mState == JobFree || job.mState == JobCompleting || job.mState == JobDone || job.mState == JobFailed ||
        job.mState == JobCancelled)
    {
        return false;
    }
    // Only the first call finds JobReading, since the state changes just below. Repeated calls for
    // the same job therefore don't subtract its bytes twice.
    if (job.mState == JobReading && job.mClassIndex >= 0)
    {
        StreamClass& record = mTables.mClasses[job.mClassIndex];
        record.mInFlightBytes -= job.mAlignedSize;
        record.mUsedBytes -= job.mAlignedSize;
    }
    job.mState = JobCancelRequested;

    bool pending = false;
    if (job.mFileSlot >= 0)
    {
        File& file = mFileSlots[job.mFileSlot].mFile;
        for (FileRequest& request : job.mRequests)
        {
            if (!request)
            {
                continue;
            }
            bool done = false;
            uint32_t transferred = 0;
            file.ClearError();
            if (!file.GetOverlappedResult(false, done, transferred, request))
            {
                // A request whose result can't be had counts as finished, so a read error doesn't
                // keep the cancel waiting.
                done = true;
            }
            if (!done)
            {
                pending = true;
                continue;
            }
            if (!FreeRequest(file, request))
            {
                pending = true;
            }
        }
    }
    if (pending)
    {
        return false;
    }
    // The resource hears of the abort only after every request is gone: until then the file may
    // still write into the chunks' memory, which the resource could release on StreamAbort.
    if (job.mResource)
    {
        if (!job.mChunks.IsEmpty())
        {
            job.mResource->StreamStep(StreamAbort, &job.mChunks, job.mAlignedSize);
        }
        ClearJobNodeState(mJobs[index]);
    }
    StreamJob& cancelled = mJobs[index];
    cancelled.mRequests.Clear(false);
    cancelled.mChunks.Clear(false);
    cancelled.mState = JobCancelled;
    RetireJob(index);
    return true;
}

// A job that hasn't ended is passed to CancelJob, which comes back here with JobCancelled once its
// requests are gone. True means the record is on the free list, and its index may soon stand for
// another job.
bool StreamingFileJobs::RetireJob(int index)
{
    StreamJob& job = mJobs[index];
    if (job.mState == JobCompleting)
    {
        return false;
    }
    if (job.mState != JobDone && job.mState != JobFailed && job.mState != JobCancelled)
    {
        return CancelJob(index);
    }
    if (job.mClassIndex >= 0 && job.mClassIndex < mTables.mClasses.GetCount())
    {
        mTables.mClasses[job.mClassIndex].mQueuedBytes -= job.mAlignedSize;
    }
    int position = mActiveJobs.Find(index);
    if (position >= 0)
    {
        mActiveJobs.RemoveAt(position);
    }
    mFreeJobs.Add(index);
    job.mFileSlot = -1;
    job.mState = JobFree;
    job.mResource = nullptr;
    job.mClassIndex = -1;
    job.mChunks.Clear(false);
    job.mRequests.Clear(false);
    return true;
}

int StreamingFileJobs::FindJobOf(Resource* resource) const
{
    for (int index : mActiveJobs)
    {
        if (mJobs[index].mResource == resource)
        {
            return index;
        }
    }
    return -1;
}

bool StreamingFileJobs::ServiceIO()
{
    bool opening = false;
    for (int i = 0; i < kFileSlotCount; ++i)
    {
        StreamFileSlot& slot = mFileSlots[i];
        if (slot.mState != 1)
        {
            continue;
        }
        bool done = false;
        uint32_t transferred = 0;
        slot.mFile.ClearError();
        if (slot.mFile.GetOverlappedResult(false, done, transferred, nullptr))
        {
            if (done)
            {
                slot.mState = 2;
            }
        }
        else
        {
            // An open that failed leaves the slot for good otherwise: close it and drop the file's reads.
            MarkFileFailed(slot.mFileIndex);
            slot.mFile.ClearError();
            slot.mFile.CloseNonBlocking();
            slot.mState = 0;
            slot.mFileIndex = -1;
        }
        opening = opening || slot.mState == 1;
    }

    // When a job is retired, its entry leaves mActiveJobs and another takes its position, so the
    // index steps back to avoid passing over that one.
    for (int i = 0; i < mActiveJobs.GetCount(); ++i)
    {
        int index = mActiveJobs[i];
        int32_t state = mJobs[index].mState;
        if (state == JobCompleting)
        {
            continue;
        }
        if (state == JobCancelRequested)
        {
            if (CancelJob(index))
            {
                --i;
            }
            continue;
        }
        if (state == JobNew)
        {
            int result = StartJob(index);
            if (result == 0)
            {
                mTables.SetLoadState(mJobs[index].mResource->GetStreamNode(), StreamingGraph::NodeReading);
            }
            else
            {
                if (result == -2)
                {
                    const StreamJob& job = mJobs[index];
                    // The error text is read before CancelJob runs, because cancelling clears the
                    // file's error.
                    ReportReadFailure(job.mResource, mFileSlots[job.mFileSlot].mFileIndex,
                                      mFileSlots[job.mFileSlot].mFile.GetLastError().GetText());
                }
                if (CancelJob(index))
                {
                    --i;
                }
                continue;
            }
        }
        // The state is read afresh, so a job that StartJob has just started is polled in the same
        // call.
        if (mJobs[index].mState == JobReading)
        {
            int result = PollJob(index);
            if (result == 0)
            {
                // The load state is cleared while the job still knows its resource; RetireJob sets
                // that to null.
                ClearJobNodeState(mJobs[index]);
                RetireJob(index);
                --i;
            }
            else if (result < 0)
            {
                mFileSlots[mJobs[index].mFileSlot].mFile.ClearError();
                if (CancelJob(index))
                {
                    --i;
                }
            }
        }
    }

    // The answer is true while a file is opening or an active job is in any state but
    // JobCompleting, cancels that wait for their requests included.
    bool busy = opening;
    for (int index : mActiveJobs)
    {
        busy = busy || mJobs[index].mState != JobCompleting;
    }
    return busy;
}

// Walks backwards because retiring removes entries, and tests the position again in case more than
// one has gone. Jobs whose requests the file still holds stay in the list as JobCancelRequested,
// and later ServiceIO calls finish them.
void StreamingFileJobs::RetireAll()
{
    for (int i = mActiveJobs.GetCount() - 1; i >= 0; --i)
    {
        if (i < mActiveJobs.GetCount())
        {
            RetireJob(mActiveJobs[i]);
        }
    }
}

// The job tables are emptied without cancelling anything: no resource gets StreamAbort and no
// queued bytes are taken back. Jobs should therefore be retired first. The file records stay, so
// indices from AddFile remain valid.
void StreamingFileJobs::CloseAll()
{
    for (StreamFileSlot& slot : mFileSlots)
    {
        if (slot.mState != 0)
        {
            slot.mFile.ClearError();
            slot.mFile.CloseNonBlocking();
            slot.mState = 0;
            slot.mFileIndex = -1;
        }
    }
    mJobs.Clear(false);
    mActiveJobs.Clear(false);
    mFreeJobs.Clear(false);
}

// Makes sure no job refers to the resource on return. Unlike the other paths, this one may block
// until the reads end, since the resource can't be kept waiting for a later ServiceIO call.
void StreamingFileJobs::DropResource(Resource* resource)
{
    int job = FindJobOf(resource);
    if (job < 0 || RetireJob(job))
    {
        return;
    }
    StreamJob& record = mJobs[job];
    if (record.mState == JobCancelRequested && record.mFileSlot >= 0)
    {
        File& file = mFileSlots[record.mFileSlot].mFile;
        for (FileRequest request : record.mRequests)
        {
            if (request)
            {
                bool done = false;
                uint32_t transferred = 0;
                file.ClearError();
                // Passing true waits for the request to end. It isn't freed here; the CancelJob
                // call after the loop does that, and sends StreamAbort while the resource is still
                // there.
                file.GetOverlappedResult(true, done, transferred, request);
            }
        }
        CancelJob(job);
    }
    // The job can outlive the steps above when it is completing or a request could not be freed.
    // Without its resource it can still be wound up later, as PollJob and CancelJob test for null.
    if (FindJobOf(resource) == job)
    {
        mJobs[job].mResource = nullptr;
    }
}

#pragma once

#include "base/containers/Array.h"
#include "base/containers/HashMap.h"
#include "base/containers/PathString.h"
#include "base/files/File.h"
#include "base/system/ScratchpadStack.h"
#include "core/streaming/Resource.h"
#include "core/streaming/StreamingGraph.h"

#include <cstdint>

class ClassDescriptor;
class LoadProgress;
class ObjectDatabase;
class StreamingClient;

// The record of one registered resource class: its memory provider and its byte counters. Every count is of sizes
// rounded up to 64 bytes. A class is full when provider size - reserve < used + the bytes wanted.
struct StreamClass
{
    StreamingClient* mProvider = nullptr;
    // Data of resident resources and of reads in progress.
    uint32_t mUsedBytes = 0;
    // Read jobs not yet retired.
    uint32_t mQueuedBytes = 0;
    // Reads issued and not completed.
    uint32_t mInFlightBytes = 0;
    // What the provider must keep free.
    uint32_t mReserveBytes = 0;
};

// Where a resource's data lies: a file of the manager's file list, the data size and up to four copies, by offset,
// ascending. Reads use the first.
struct StreamLocation
{
    int32_t mFileIndex = 0;
    uint32_t mSize = 0;
    int32_t mOffsetCount = 0;
    uint32_t mOffsets[4] = {};
};

// A stream file named by locations, and where it lies in its native file (non-zero inside an archive), which orders
// reads by disc position.
struct StreamDataFile
{
    PathString mName;
    uint32_t mNativeOffset = 0;
    // The file could not be opened for a read; its reads are dropped until the next Reset.
    bool mOpenFailed = false;
};

// A request of the current pass; record 0 is a reserved empty record, so that a node's work word 0 means none.
struct StreamRequestRecord
{
    Resource* mResource = nullptr;
    uint16_t mPriority = 0;
    uint16_t mImportance = 0;
};

// A read wanted but not started.
struct PendingRead
{
    uint16_t mPriority = 0;
    uint16_t mImportance = 0;
    uint32_t mFileIndex = 0;
    uint32_t mOffset = 0;
    uint32_t mSize = 0;
    // The pass that made it.
    uint32_t mTime = 0;
};

// A read chosen for starting: the pending read with the resource it is kept for.
struct QueuedRead : PendingRead
{
    Resource* mResource = nullptr;
};

// A resident resource that eviction may unload. The word holds the node's importance in its low 16 bits and bit 16
// when the node was used in the current pass.
struct EvictionCandidate
{
    Resource* mResource = nullptr;
    uint32_t mTime = 0;
    uint32_t mWord = 0;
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

// The streaming manager: it keeps the level's streamable resources within fixed memory budgets per class, reading
// the data of a resource from its ".CoreStream" file shortly before the player needs it and unloading the data not
// needed for the longest time. Each frame the game advances it and, when it can take new work, makes a request pass;
// the manager spreads the requests over the resource graph, turns them into pending reads with deadlines and starts
// the due ones as overlapped reads, most important and least slack first, in disc order among equals, evicting
// resources not recently used when an important read does not fit. Nothing here blocks the frame except LoadNow,
// LoadBlocking, Flush and Finish.
class StreamingManager
{
public:
    enum State : int32_t
    {
        StateIdle = 0,
        StateWaiting = 1,
        StateCollecting = 2,
        StatePropagateImportance = 3,
        StatePropagatePriorities = 4,
        StateBuildPendingReads = 5,
        StateSchedule = 6,
        StatePrestreaming = 7,
    };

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

    // LoadBlocking results.
    enum LoadResult : int
    {
        LoadNoLocation = 0,
        LoadBeingRead = 3,
        LoadDone = 4,
        LoadFailed = 5,
    };

    static constexpr uint32_t kAlignment = 64;
    static constexpr uint32_t kQueueBudget = 0x100000;
    static constexpr int kFileSlotCount = 24;
    static constexpr int kMaxJobs = 100;
    static constexpr uint32_t kReadCommand = 0x08100000;
    static constexpr uint16_t kMaxPriority = 60000;
    static constexpr uint16_t kImportanceSoon = 16384;
    static constexpr uint16_t kImportanceInUse = 16385;
    static constexpr uint16_t kImportanceEvicting = 0x8000;
    static constexpr uint16_t kImportanceUnconditional = 61440;
    static constexpr uint32_t kPassTimeoutMs = 1501;
    static constexpr uint32_t kFlushStepMs = 50;
    static constexpr int kPrestreamUpdateLimit = 501;

    StreamingManager();
    // Deletes the graph, the file slots and every table; it neither flushes nor unloads.
    ~StreamingManager();
    StreamingManager(const StreamingManager&) = delete;
    StreamingManager& operator=(const StreamingManager&) = delete;

    // Between levels: all I/O brought to rest, every resident resource unloaded, every table and class emptied.
    void Reset();
    // The first real provider of a class stays; a null provider registers the class with the default provider.
    void SetClassProvider(const ClassDescriptor* cls, StreamingClient* provider, uint32_t reserve);
    int GetClassCount() const { return mClasses.GetCount(); }
    const StreamClass& GetClass(int index) const { return mClasses[index]; }
    void SetProgressCallback(void (*callback)(int));
    void BuildGraph(ObjectDatabase* database);
    // Where the resource's data lies; the object-file reader calls it for every object with a stream location.
    void RegisterLocation(Resource* resource, const PathString& file, uint32_t offset, uint32_t size);
    // The provider of the resource's class allocates for it; null when the resource has no node.
    void* QueryResource(Resource* resource, uint32_t size);
    // The provider of the resource's class frees the block; nothing when the resource has no node.
    void NotifyResource(Resource* resource, void* block, int delayFrames);
    bool IsResident(Resource* resource);
    // Marks the resource and everything below it as used in the current pass.
    void Touch(Resource* resource);
    // Takes the resource out of streaming altogether.
    void UnloadResource(Resource* resource);
    uint32_t GetAlignment() const { return kAlignment; }

    // The frame.
    void Advance(uint32_t dtMs);
    bool CanBeginRequests() const;
    void BeginRequests();
    void EndRequests();
    void AddRequest(Resource* resource, uint16_t priority, uint16_t importance);

    // Reads.
    // 0 started, 1 the file is still opening, -1 no room in the class, -2 no file slot or job record, -3 the file
    // cannot be opened (the read is dropped).
    int StartQueuedRead(const QueuedRead& read);
    bool ServiceIO();
    void Flush();
    int LoadNow(Resource* resource);
    int LoadBlocking(Resource* resource);

    // Scheduling, eviction, pre-streaming.
    int Schedule();
    uint32_t UnloadNode(Resource* resource);
    void RetryDeferredUnloads();
    uint32_t FreeMemory(int mode, const ClassDescriptor* cls, uint32_t bytes);
    bool Finish(uint32_t timeoutMs, LoadProgress* progress);

    // For the game's wait loops, tests and measurements.
    int32_t GetState() const { return mState; }
    uint32_t GetClock() const { return mClock; }
    uint32_t GetPassStart() const { return mPassStart; }
    bool IsBusy() const { return mBusy; }
    StreamingGraph& GetGraph() { return *mGraph; }
    int GetActiveJobCount() const { return mActiveJobs.GetCount(); }
    int GetJobRecordCount() const { return mJobs.GetCount(); }
    const StreamJob& GetJob(int index) const { return mJobs[index]; }
    const Array<int>& GetActiveJobs() const { return mActiveJobs; }
    const StreamFileSlot& GetFileSlot(int index) const { return mFileSlots[index]; }
    const Array<StreamDataFile>& GetFiles() const { return mFiles; }
    const StreamLocation* FindLocation(Resource* resource) const { return mLocations.Find(resource); }
    const PendingRead* FindPendingRead(Resource* resource) const { return mPending.Find(resource); }
    int GetPendingCount() const { return mPending.GetCount(); }
    int GetRequestCount() const { return mRequests.GetCount(); }
    const Array<Resource*>& GetDeferredUnloads() const { return mDeferredUnloads; }
    const Array<QueuedRead>& GetPrestreamQueue() const { return mPrestreamQueue; }
    uint32_t GetQueuedBytes() const;

private:
    using LocationTable = HashMap<Resource*, StreamLocation, ResourceKeyPolicy>;
    using PendingTable = HashMap<Resource*, PendingRead, ResourceKeyPolicy>;

    // Pass states.
    void PropagateImportance();
    void PropagatePriorities();
    void BuildPendingReads();
    void ClearRequestRecords();
    void RefreshIfNeeded();

    // I/O.
    int FindFileSlot(int fileIndex) const;
    // The slot, or -1 when none can be had, -2 when the open itself failed.
    int OpenFileSlot(int fileIndex);
    int CreateJob();
    int StartJob(int job);
    int PollJob(int job);
    bool CancelJob(int job);
    bool RetireJob(int job);
    void ReleaseJobRequests(StreamJob& job);
    int FindJobOf(Resource* resource) const;
    void ClearJobNodeState(const StreamJob& job);
    void ReportReadFailure(Resource* resource, int fileIndex, const char* what);
    void MarkFileFailed(int fileIndex);

    // Scheduling and eviction.
    int GetNodeClass(Resource* resource) const;
    bool ClassHasRoom(int classIndex, uint32_t bytes) const;
    // The candidates of the class (only resources of the filter class or derived from it, when given), arranged
    // as a heap in eviction order.
    void CollectEvictionCandidates(int classIndex, const ClassDescriptor* filter,
                                   ScratchArray<EvictionCandidate>& heap);
    uint32_t EvictFromHeap(ScratchArray<EvictionCandidate>& heap, uint32_t bytes, uint32_t limit);
    bool IsUnloadRefused(Resource* resource) const;
    void BuildPrestreamQueue();
    int IssuePrestreamQueue();

    Array<StreamClass> mClasses;
    int32_t mState = StateIdle;
    uint32_t mClock = 0;
    uint32_t mPrevClock = 0xFFFFFFFFu;
    uint32_t mPassStart = 0;
    LocationTable mLocations;
    Array<StreamDataFile> mFiles;
    Array<StreamRequestRecord> mRequests;
    PendingTable mPending;
    Array<QueuedRead> mPrestreamQueue;
    int32_t mPrestreamTotal = 0;
    bool mNodeStateValid = false;
    StreamingGraph* mGraph = nullptr;
    Array<Resource*> mDeferredUnloads;
    uint32_t mQueueBudget = kQueueBudget;
    bool mBusy = false;
    Array<StreamJob> mJobs;
    Array<int> mActiveJobs;
    Array<int> mFreeJobs;
    StreamFileSlot mFileSlots[kFileSlotCount];
};

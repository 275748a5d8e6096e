#pragma once

#include "base/containers/Array.h"
#include "base/containers/PathString.h"
#include "core/streaming/Resource.h"
#include "core/streaming/StreamingFileJobs.h"
#include "core/streaming/StreamingGraph.h"
#include "core/streaming/StreamingRequestPass.h"
#include "core/streaming/StreamingScheduler.h"
#include "core/streaming/StreamingTables.h"

#include <cstdint>

class ClassDescriptor;
class LoadProgress;
class ObjectDatabase;
class StreamingClient;

// The streaming manager: it keeps the level's streamable resources within fixed memory budgets per class, reading
// the data of a resource from its ".CoreStream" file shortly before the player needs it and unloading the data not
// needed for the longest time. Each frame the game advances it and, when it can take new work, makes a request pass;
// the manager spreads the requests over the resource graph, turns them into pending reads with deadlines and starts
// the due ones as overlapped reads, most important and least slack first, in disc order among equals, evicting
// resources not recently used when an important read does not fit. Nothing here blocks the frame except LoadNow,
// LoadBlocking, Flush and Finish.
//
// The manager keeps the frame's state machine and the blocking loads; the request pass, the file jobs and the
// scheduler do the rest over the tables they share, and are reached only through this interface.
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

    using JobState = StreamingFileJobs::JobState;
    using enum StreamingFileJobs::JobState;

    // LoadBlocking results.
    enum LoadResult : int
    {
        LoadNoLocation = 0,
        LoadBeingRead = 3,
        LoadDone = 4,
        LoadFailed = 5,
    };

    static constexpr uint32_t kAlignment = kStreamAlignment;
    static constexpr uint32_t kQueueBudget = 0x100000;
    static constexpr int kFileSlotCount = StreamingFileJobs::kFileSlotCount;
    static constexpr int kMaxJobs = StreamingFileJobs::kMaxJobs;
    static constexpr uint32_t kReadCommand = StreamingFileJobs::kReadCommand;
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
    int GetClassCount() const { return mTables.mClasses.GetCount(); }
    // The class's index in GetClass, -1 when it is not registered.
    int FindClass(const ClassDescriptor* cls) const { return mTables.mGraph.FindClass(cls); }
    const StreamClass& GetClass(int index) const { return mTables.mClasses[index]; }
    // Called with 1 for every resource that graph building examines: a long level load keeps the network alive
    // through it, which is why the game system knows it as the keep-alive callback.
    void SetProgressCallback(void (*callback)(int));
    void SetKeepAliveCallback(void (*callback)(int)) { SetProgressCallback(callback); }
    // Gives the manager the level's database once its objects are loaded: the nodes of every resource in it.
    void BuildGraph(ObjectDatabase* database);
    void SetDatabase(ObjectDatabase* database) { BuildGraph(database); }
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

    // The frame. On the disc, the opens and reads that Advance starts wait in the file module client's batch until
    // someone sends it: the game system's end of frame does, every frame, without waiting; Flush and Finish send it
    // in their own loops. Advance never does, so that a frame sends one batch however often it advances the manager.
    void Advance(uint32_t dtMs);
    bool CanBeginRequests() const;
    void BeginRequests();
    void EndRequests();
    // The game system's names for the same pass. Idle means a pass may begin, which it also may while the reads of
    // the last one run with room in the queue; once the requests are in, the manager waits for the frames that work
    // them out.
    bool IsIdle() const { return CanBeginRequests(); }
    void BeginPrestream() { BeginRequests(); }
    void SetWaiting() { EndRequests(); }
    void AddRequest(Resource* resource, uint16_t priority, uint16_t importance);

    // Reads.
    // 0 started, 1 the file is still opening, -1 no room in the class, -2 no file slot or job record, -3 the file
    // cannot be opened (the read is dropped).
    int StartQueuedRead(const QueuedRead& read) { return mFileJobs.StartQueuedRead(read); }
    bool ServiceIO() { return mFileJobs.ServiceIO(); }
    void Flush();
    [[nodiscard]] int LoadNow(Resource* resource);
    [[nodiscard]] int LoadBlocking(Resource* resource);

    // Scheduling, eviction, pre-streaming.
    int Schedule() { return mScheduler.Schedule(); }
    uint32_t UnloadNode(Resource* resource) { return mScheduler.UnloadNode(resource); }
    void RetryDeferredUnloads() { mScheduler.RetryDeferredUnloads(); }
    uint32_t FreeMemory(int mode, const ClassDescriptor* cls, uint32_t bytes)
    {
        return mScheduler.FreeMemory(mode, cls, bytes);
    }
    bool Finish(uint32_t timeoutMs, LoadProgress* progress);

    // For the game's wait loops, tests and measurements.
    int32_t GetState() const { return mState; }
    uint32_t GetClock() const { return mClock; }
    uint32_t GetPassStart() const { return mTables.mPassStart; }
    bool IsBusy() const { return mBusy; }
    StreamingGraph& GetGraph() { return mTables.mGraph; }
    int GetActiveJobCount() const { return mFileJobs.GetActiveJobCount(); }
    int GetJobRecordCount() const { return mFileJobs.GetJobRecordCount(); }
    const StreamJob& GetJob(int index) const { return mFileJobs.GetJob(index); }
    const Array<int>& GetActiveJobs() const { return mFileJobs.GetActiveJobs(); }
    const StreamFileSlot& GetFileSlot(int index) const { return mFileJobs.GetFileSlot(index); }
    const Array<StreamDataFile>& GetFiles() const { return mFileJobs.GetFiles(); }
    const StreamLocation* FindLocation(Resource* resource) const { return mTables.mLocations.Find(resource); }
    const PendingRead* FindPendingRead(Resource* resource) const { return mTables.mPending.Find(resource); }
    int GetPendingCount() const { return mTables.mPending.GetCount(); }
    int GetRequestCount() const { return mRequestPass.GetCount(); }
    const Array<Resource*>& GetDeferredUnloads() const { return mScheduler.GetDeferredUnloads(); }
    const Array<QueuedRead>& GetPrestreamQueue() const { return mScheduler.GetPrestreamQueue(); }
    uint32_t GetQueuedBytes() const { return mTables.GetQueuedBytes(); }

private:
    StreamingTables mTables;
    StreamingRequestPass mRequestPass;
    StreamingFileJobs mFileJobs;
    StreamingScheduler mScheduler;
    int32_t mState = StateIdle;
    uint32_t mClock = 0;
    uint32_t mPrevClock = 0xFFFFFFFFu;
    int32_t mPrestreamTotal = 0;
    bool mBusy = false;
};

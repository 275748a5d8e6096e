#pragma once

#include "base/containers/Array.h"
#include "base/system/ScratchpadStack.h"
#include "core/streaming/StreamingTables.h"

#include <cstdint>

class ClassDescriptor;
class Resource;
class StreamingFileJobs;

// Which reads the streaming manager starts and which resident data it unloads to make room. A scheduling run starts
// the due pending reads, most important and least slack first and in disc order among equals, unloading the resources
// used longest ago (then the least important) when an important read does not fit its class. Pre-streaming, while the
// game waits in Finish, plans every pending read that fits after such unloading and starts the plan in disc order as
// room allows. A resource that refuses to give up its data is tried again at the next run. The manager calls it on its
// own thread; the reads themselves are the file jobs'.

// A resident resource that eviction may unload. The word holds the node's importance in its low 16 bits and bit 16
// when the node was used in the current pass.
struct EvictionCandidate
{
    Resource* mResource = nullptr;
    uint32_t mTime = 0;
    uint32_t mWord = 0;
};

class StreamingScheduler
{
public:
    StreamingScheduler(StreamingTables& tables, StreamingFileJobs& jobs);
    StreamingScheduler(const StreamingScheduler&) = delete;
    StreamingScheduler& operator=(const StreamingScheduler&) = delete;

    // Starts the due pending reads until the queue is full or no file slot or job record is left; returns the number
    // of active jobs.
    int Schedule();
    // The bytes the class stops counting; 0 when the resource keeps its data.
    uint32_t UnloadNode(Resource* resource);
    // Whether the resource still holds data it was asked to give up.
    bool IsUnloadRefused(Resource* resource) const;
    void RetryDeferredUnloads();
    // Mode 0 unloads in eviction order, 1 the first resource at least `bytes` large, 2 in node order until `bytes`
    // are free; only resources of the class or derived from it.
    uint32_t FreeMemory(int mode, const ClassDescriptor* cls, uint32_t bytes);
    // Appends the plan: the pending reads that fit, in disc order, unloading what may go to make them fit.
    void BuildPrestreamQueue();
    // Starts what the plan allows; 2 when it is done or a read found no room, -2 when no file slot or job record is
    // left, else 0.
    int IssuePrestreamQueue();
    // The resource leaves streaming: its deferred unload goes, and so does the plan, which may hold it.
    void ForgetResource(Resource* resource);
    void ClearPrestreamQueue() { mPrestreamQueue.Clear(true); }
    // Between levels.
    void Reset();

    const Array<Resource*>& GetDeferredUnloads() const { return mDeferredUnloads; }
    const Array<QueuedRead>& GetPrestreamQueue() const { return mPrestreamQueue; }

private:
    // The candidates of the class (only resources of the filter class or derived from it, when given), arranged
    // as a heap in eviction order.
    void CollectEvictionCandidates(int classIndex, const ClassDescriptor* filter,
                                   ScratchArray<EvictionCandidate>& heap);
    uint32_t EvictFromHeap(ScratchArray<EvictionCandidate>& heap, uint32_t bytes, uint32_t limit);
    // The pending table as reads with their resources.
    void CollectPendingReads(ScratchArray<QueuedRead>& reads) const;
    // No read is started while the queued bytes reach the budget or every job record is in use.
    bool IsQueueFull() const;

    StreamingTables& mTables;
    StreamingFileJobs& mJobs;
    Array<Resource*> mDeferredUnloads;
    Array<QueuedRead> mPrestreamQueue;
};

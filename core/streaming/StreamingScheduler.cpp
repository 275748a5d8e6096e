/*
 * Decides which pending reads start and which resident data gives way to them, using heaps over
 * copies of the pending table and of each class's resident nodes. Schedule works read by read: it
 * tries to start one, evicts from that class if there is no room, and tries once more.
 * Pre-streaming splits this in two, with BuildPrestreamQueue evicting and planning everything
 * first and IssuePrestreamQueue starting the plan over repeated calls. Both take a read out of the
 * pending table only once it has been dealt with, so a read that is passed over can be chosen
 * again later. Everything unloaded goes through UnloadNode, which keeps the node flags and the
 * class's byte count in step.
 */
#include "core/streaming/StreamingScheduler.h"

#include "core/object/ClassDescriptor.h"
#include "core/object/QuickSort.h"
#include "core/streaming/StreamingClient.h"
#include "core/streaming/StreamingFileJobs.h"
#include "core/streaming/StreamingManager.h"
#include "core/world/RendererFrameCounter.h"

#include <algorithm>

namespace
{
// The bit of an eviction candidate's word that says its node was used in the current pass.
constexpr uint32_t kUsedInPassBit = 0x10000u;
// What the scheduler counts on the disc to deliver.
constexpr uint32_t kBytesPerSecond = 0x200000;

// How long the read takes at 2 MB per second.
uint32_t ReadTimeMs(uint32_t size)
{
    // The product is formed in 64 bits because size * 1000 overflows 32 bits from about 4.3
    // million bytes on. A read of 0x100000 bytes gives 500 ms.
    return static_cast<uint32_t>(uint64_t(size) * 1000 / kBytesPerSecond);
}

// The milliseconds a read can still wait before its start would make it late. With a read time of
// 500 ms, priority 700 leaves 200, and priority 300 gives 0 instead of wrapping round.
uint32_t Slack(const QueuedRead& read)
{
    uint32_t time = ReadTimeMs(read.mSize);
    return read.mPriority > time ? read.mPriority - time : 0;
}

// Nodes not used in this pass go first, the longest unused leading and importance deciding only
// between equal times. Among used nodes the time is ignored and the least important goes first;
// EvictFromHeap relies on this, since once one used node is protected by its importance all those
// behind it are too.
bool EvictsBefore(const EvictionCandidate& a, const EvictionCandidate& b)
{
    uint32_t usedA = a.mWord & kUsedInPassBit;
    uint32_t usedB = b.mWord & kUsedInPassBit;
    if (usedA != usedB)
    {
        return usedA == 0;
    }
    if (!usedA && a.mTime != b.mTime)
    {
        return a.mTime < b.mTime;
    }
    return (a.mWord & 0xFFFF) < (b.mWord & 0xFFFF);
}

// std:: heaps keep the largest element on top: "less" means "comes later".
struct EvictionHeapOrder
{
    bool operator()(const EvictionCandidate& a, const EvictionCandidate& b) const { return EvictsBefore(b, a); }
};

// The most important read comes to the top and, among equals, the smallest, so that more reads fit
// before a class is full.
struct PrestreamHeapOrder
{
    bool operator()(const QueuedRead& a, const QueuedRead& b) const
    {
        if (a.mImportance != b.mImportance)
        {
            return a.mImportance < b.mImportance;
        }
        return a.mSize > b.mSize;
    }
};

// The heap must not be empty. pop_heap moves the top to the last place and the new count cuts it
// off, so callers copy heap[0] before calling.
template <typename T, typename Order>
void PopHeap(ScratchArray<T>& heap, Order order)
{
    std::pop_heap(heap.begin(), heap.end(), order);
    heap.SetCount(heap.GetCount() - 1);
}

// Disc order: by the stream file's place in its native file, then by the offset in the stream file.
bool LiesBefore(const Array<StreamDataFile>& files, const QueuedRead& a, const QueuedRead& b)
{
    uint32_t nativeA = files[int(a.mFileIndex)].mNativeOffset;
    uint32_t nativeB = files[int(b.mFileIndex)].mNativeOffset;
    if (nativeA != nativeB)
    {
        return nativeA < nativeB;
    }
    return a.mOffset < b.mOffset;
}

// The scheduler's read order: more important first, then less slack, then disc order.
struct ScheduleHeapOrder
{
    const Array<StreamDataFile>* mFiles;

    bool Before(const QueuedRead& a, const QueuedRead& b) const
    {
        if (a.mImportance != b.mImportance)
        {
            return a.mImportance > b.mImportance;
        }
        uint32_t slackA = Slack(a);
        uint32_t slackB = Slack(b);
        if (slackA != slackB)
        {
            return slackA < slackB;
        }
        return LiesBefore(*mFiles, a, b);
    }

    bool operator()(const QueuedRead& a, const QueuedRead& b) const { return Before(b, a); }
};

// Per-class work of one scheduling or planning run. Eviction heaps are made when first needed and given back in the
// reverse order, as the scratchpad stack wants.
struct ClassPlan
{
    ScratchArray<EvictionCandidate> mHeaps[StreamingGraph::kMaxClasses];
    // All arrays are indexed by class except mOrder, which lists the classes in the order their
    // heaps were built. mFull closes a class to further reads for the rest of the run, and
    // mPlanned adds up the aligned bytes of reads already planned for it.
    bool mBuilt[StreamingGraph::kMaxClasses] = {};
    bool mFull[StreamingGraph::kMaxClasses] = {};
    uint32_t mPlanned[StreamingGraph::kMaxClasses] = {};
    int mOrder[StreamingGraph::kMaxClasses] = {};
    int mBuiltCount = 0;

    ~ClassPlan()
    {
        // Class indices do not give the build order: if heaps were built for class 3 and then
        // class 1, class 1 has to be released first.
        for (int i = mBuiltCount - 1; i >= 0; --i)
        {
            mHeaps[mOrder[i]].Release();
        }
    }
};
} // namespace

StreamingScheduler::StreamingScheduler(StreamingTables& tables, StreamingFileJobs& jobs) : mTables(tables), mJobs(jobs)
{
}

void StreamingScheduler::ForgetResource(Resource* resource)
{
    int deferred = mDeferredUnloads.Find(resource);
    if (deferred >= 0)
    {
        mDeferredUnloads.RemoveAt(deferred);
    }
    // The whole plan can be dropped because its reads stay in the pending table until they are
    // issued, where a later BuildPrestreamQueue finds them.
    mPrestreamQueue.Clear(true);
}

void StreamingScheduler::Reset()
{
    mPrestreamQueue.Clear(false);
    mDeferredUnloads.Clear(false);
}

bool StreamingScheduler::IsQueueFull() const
{
    return mTables.GetQueuedBytes() >= StreamingManager::kQueueBudget ||
           mJobs.GetActiveJobCount() >= StreamingFileJobs::kMaxJobs;
}

void StreamingScheduler::CollectPendingReads(ScratchArray<QueuedRead>& reads) const
{
    for (auto& entry : mTables.mPending)
    {
        reads.Add(QueuedRead{entry.GetValue(), entry.GetKey()});
    }
}

// Returns 0 both when the resource refuses and when it unloads but has no location or class to
// account for. Callers that must tell these apart ask IsUnloadRefused, which looks at the resident
// flag cleared here.
uint32_t StreamingScheduler::UnloadNode(Resource* resource)
{
    if (!resource || resource->GetStreamNode() < 0)
    {
        return 0;
    }
    Array<ReadChunk> none;
    if (!resource->StreamStep(StreamUnload, &none, 0))
    {
        return 0;
    }
    int node = resource->GetStreamNode();
    mTables.mGraph.SetFlags(node,
                            static_cast<uint16_t>(mTables.mGraph.GetFlags(node) &
                                                  ~(StreamingGraph::NodeResident | StreamingGraph::NodeLoadStateMask)));
    mTables.mNodeStateValid = false;
    const StreamLocation* location = mTables.mLocations.Find(resource);
    int classIndex = mTables.GetNodeClass(resource);
    if (!location || classIndex < 0)
    {
        return 0;
    }
    uint32_t aligned = AlignStreamSize(location->mSize);
    uint32_t& used = mTables.mClasses[classIndex].mUsedBytes;
    // Data that was present before streaming took it over was never counted.
    used = used > aligned ? used - aligned : 0;
    return aligned;
}

// Meaningful right after UnloadNode: a resident flag that is still set shows that the unload did
// not happen.
bool StreamingScheduler::IsUnloadRefused(Resource* resource) const
{
    return resource->GetStreamNode() >= 0 &&
           (mTables.mGraph.GetFlags(resource->GetStreamNode()) & StreamingGraph::NodeResident);
}

void StreamingScheduler::RetryDeferredUnloads()
{
    // Walking backwards lets the last entry fill the gap, because any entry moved into place i has
    // already been tried in this run.
    for (int i = mDeferredUnloads.GetCount() - 1; i >= 0; --i)
    {
        Resource* resource = mDeferredUnloads[i];
        UnloadNode(resource);
        // Tests the flag and not UnloadNode's result, so an entry whose data is no longer resident
        // for another reason also leaves the list.
        if (IsUnloadRefused(resource))
        {
            continue;
        }
        if (resource->GetStreamNode() >= 0)
        {
            mTables.SetLoadState(resource->GetStreamNode(), 0);
        }
        mDeferredUnloads[i] = mDeferredUnloads.GetLast();
        mDeferredUnloads.RemoveAt(mDeferredUnloads.GetCount() - 1);
    }
}

void StreamingScheduler::CollectEvictionCandidates(int classIndex, const ClassDescriptor* filter,
                                                   ScratchArray<EvictionCandidate>& heap)
{
    const Array<uint16_t>& nodes = mTables.mGraph.GetClass(classIndex).mNodes;
    heap.Reserve(nodes.GetCount() / 4 + 1);
    for (uint16_t id : nodes)
    {
        // The class lists hold node numbers divided by 8 so that they fit 16 bits: id 5 stands for
        // node 40.
        int node = id * 8;
        uint16_t flags = mTables.mGraph.GetFlags(node);
        uint16_t loadState = flags & StreamingGraph::NodeLoadStateMask;
        // Nodes being read or already waiting for a deferred unload are left out; a resident node
        // that is merely queued may still go.
        if (!(flags & StreamingGraph::NodeResident) || (loadState != 0 && loadState != StreamingGraph::NodeQueued))
        {
            continue;
        }
        Resource* resource = mTables.mGraph.GetResource(node);
        if (!resource || (filter && !resource->GetClassDescriptor()->IsKindOf(filter)))
        {
            continue;
        }
        EvictionCandidate candidate;
        candidate.mResource = resource;
        candidate.mTime = mTables.mGraph.GetTime(node);
        // Importance 0x4000 becomes 0x14000 when the node was used in this pass and stays 0x4000
        // otherwise.
        candidate.mWord =
            mTables.mGraph.GetImportance(node) | (candidate.mTime >= mTables.mPassStart ? kUsedInPassBit : 0);
        heap.Add(candidate);
    }
    std::make_heap(heap.begin(), heap.end(), EvictionHeapOrder());
}

// Unloads from the top until the bytes are covered, the heap is empty or a protected node comes
// up, and returns the bytes freed. Handled candidates leave the heap, so a later call with the
// same heap goes on where this one stopped.
uint32_t StreamingScheduler::EvictFromHeap(ScratchArray<EvictionCandidate>& heap, uint32_t bytes, uint32_t limit)
{
    uint32_t total = 0;
    while (bytes != 0 && !heap.IsEmpty())
    {
        EvictionCandidate top = heap[0];
        // The limit matters only for nodes used in this pass. 0 protects none of them, and a limit
        // without bit 15, such as 0x4000, protects them all. With bit 15 set, as in 0x8003, used
        // nodes below 0x8003 may go and the first one at or above it ends the loop.
        uint32_t floor = limit & 0xFFFF;
        if ((top.mWord & kUsedInPassBit) && floor != 0 && (!(limit & 0x8000) || (top.mWord & 0xFFFF) >= floor))
        {
            break;
        }
        uint32_t freed = UnloadNode(top.mResource);
        if (!IsUnloadRefused(top.mResource))
        {
            total += freed;
            bytes = freed >= bytes ? 0 : bytes - freed;
        }
        else
        {
            // A refused unload frees nothing yet, so bytes stays as it is and the next candidate
            // is tried. The pending flag keeps the node out of later candidate heaps while
            // RetryDeferredUnloads goes on asking.
            int node = top.mResource->GetStreamNode();
            mTables.mGraph.SetFlags(
                node, static_cast<uint16_t>(mTables.mGraph.GetFlags(node) | StreamingGraph::NodeUnloadPending));
            if (!mDeferredUnloads.Contains(top.mResource))
            {
                mDeferredUnloads.Add(top.mResource);
            }
        }
        PopHeap(heap, EvictionHeapOrder());
    }
    if (total != 0)
    {
        mTables.mNodeStateValid = false;
    }
    return total;
}

uint32_t StreamingScheduler::FreeMemory(int mode, const ClassDescriptor* cls, uint32_t bytes)
{
    RetryDeferredUnloads();
    if (!cls)
    {
        return 0;
    }
    int classIndex = mTables.mGraph.FindNearestClass(cls);
    if (classIndex < 0 || classIndex >= mTables.mClasses.GetCount())
    {
        return 0;
    }
    if (mode == 0)
    {
        ScratchArray<EvictionCandidate> heap;
        CollectEvictionCandidates(classIndex, cls, heap);
        // Limit 0 lets even nodes used in this pass go, though only after all the unused ones.
        return EvictFromHeap(heap, bytes, 0);
    }
    if (mode != 1 && mode != 2)
    {
        return 0;
    }
    // The loop runs over its own copy of the node list, so changes to the class during an unload
    // cannot disturb it.
    Array<uint16_t> nodes = mTables.mGraph.GetClass(classIndex).mNodes;
    uint32_t result = 0;
    for (uint16_t id : nodes)
    {
        if (mode == 2 && result >= bytes)
        {
            break;
        }
        int node = id * 8;
        uint16_t flags = mTables.mGraph.GetFlags(node);
        uint16_t loadState = flags & StreamingGraph::NodeLoadStateMask;
        Resource* resource = mTables.mGraph.GetResource(node);
        if (!resource || !(flags & StreamingGraph::NodeResident) || loadState == StreamingGraph::NodeReading ||
            loadState == StreamingGraph::NodeUnloadPending || !resource->GetClassDescriptor()->IsKindOf(cls))
        {
            continue;
        }
        if (mode == 1)
        {
            const StreamLocation* location = mTables.mLocations.Find(resource);
            if (!location || location->mSize < bytes)
            {
                continue;
            }
            // Assigned and not added up, since mode 1 wants a single resource that is large
            // enough. A refusal gives 0 and the search moves on to the next one.
            result = UnloadNode(resource);
            if (result >= bytes)
            {
                break;
            }
        }
        else
        {
            result += UnloadNode(resource);
        }
    }
    return result;
}

int StreamingScheduler::Schedule()
{
    RetryDeferredUnloads();
    ScratchArray<QueuedRead> candidates(mTables.mPending.GetCount());
    CollectPendingReads(candidates);
    ScheduleHeapOrder order{&mJobs.GetFiles()};
    std::make_heap(candidates.begin(), candidates.end(), order);

    ClassPlan plan;
    int failures = 0;
    while (!candidates.IsEmpty())
    {
        QueuedRead read = candidates[0];
        PopHeap(candidates, order);
        // A stamp from before the current pass means that this pass did not ask for the read
        // again.
        if (read.mTime < mTables.mPassStart)
        {
            mTables.mPending.Remove(read.mResource);
            continue;
        }
        // A read that is not yet due waits, unless it would take at least as long as the time
        // left. It stays in the pending table for a later run.
        if (read.mPriority >= kStreamDuePriority && ReadTimeMs(read.mSize) < read.mPriority)
        {
            continue;
        }
        int classIndex = mTables.GetNodeClass(read.mResource);
        if (classIndex < 0)
        {
            mTables.mPending.Remove(read.mResource);
            continue;
        }
        if (plan.mFull[classIndex])
        {
            continue;
        }
        int result = mJobs.StartQueuedRead(read);
        if (result == -1 && read.mImportance >= StreamingManager::kImportanceEvicting)
        {
            // The heap is built at the class's first shortage and then shared by its later reads
            // in this run. As reads come most important first, the strongest claims get the first
            // pick of the candidates.
            if (!plan.mBuilt[classIndex])
            {
                plan.mBuilt[classIndex] = true;
                plan.mOrder[plan.mBuiltCount++] = classIndex;
                CollectEvictionCandidates(classIndex, nullptr, plan.mHeaps[classIndex]);
            }
            EvictFromHeap(plan.mHeaps[classIndex], read.mSize, read.mImportance);
            result = mJobs.StartQueuedRead(read);
            if (result == -1)
            {
                // A class can fail only once, because a full class is skipped before its reads are
                // tried. The count therefore reaches the number of classes only when every one of
                // them is full.
                if (++failures >= mTables.mClasses.GetCount())
                {
                    break;
                }
                plan.mFull[classIndex] = true;
            }
        }
        if (result == -2)
        {
            break;
        }
        // Any other result leaves the read pending, so a later run can try it again.
        if (result == 0 || result == -3)
        {
            mTables.mPending.Remove(read.mResource);
        }
        if (IsQueueFull())
        {
            break;
        }
    }
    return mJobs.GetActiveJobCount();
}

void StreamingScheduler::BuildPrestreamQueue()
{
    ScratchArray<QueuedRead> candidates(mTables.mPending.GetCount());
    CollectPendingReads(candidates);
    PrestreamHeapOrder order;
    std::make_heap(candidates.begin(), candidates.end(), order);

    {
        // The inner scope ends the plan, and with it the heaps, before candidates is released;
        // candidates was taken from the scratchpad first and must go last.
        ClassPlan plan;
        int classCount = mTables.mClasses.GetCount();
        for (int c = 0; c < classCount; ++c)
        {
            plan.mBuilt[c] = true;
            plan.mOrder[plan.mBuiltCount++] = c;
            CollectEvictionCandidates(c, nullptr, plan.mHeaps[c]);
        }
        int fullCount = 0;
        while (!candidates.IsEmpty() && fullCount < classCount)
        {
            QueuedRead read = candidates[0];
            PopHeap(candidates, order);
            int classIndex = mTables.GetNodeClass(read.mResource);
            if (classIndex < 0 || plan.mFull[classIndex])
            {
                continue;
            }
            uint32_t size = AlignStreamSize(read.mSize);
            const StreamClass& record = mTables.mClasses[classIndex];
            auto fits = [&]()
            {
                // Signed 64-bit arithmetic lets a reserve larger than the pool give a negative
                // room that nothing fits. With a pool of 8 MB, 1 MB reserved, 5 MB used and 1 MB
                // planned, a read of 1 MB just fits. The planned bytes count separately because
                // planning leaves mUsedBytes alone, while record is a reference and so shows what
                // UnloadNode frees.
                int64_t room = int64_t(record.mProvider->GetPoolSize()) - int64_t(record.mReserveBytes);
                return room >= int64_t(record.mUsedBytes) + int64_t(plan.mPlanned[classIndex]) + int64_t(size);
            };
            if (!fits())
            {
                ScratchArray<EvictionCandidate>& heap = plan.mHeaps[classIndex];
                while (!heap.IsEmpty())
                {
                    EvictionCandidate top = heap[0];
                    // Data used in this pass gives way only to a more important read, while unused
                    // data goes whatever its importance. Later reads are no more important than
                    // this one, so a top that is protected now remains so.
                    if ((top.mWord & kUsedInPassBit) && (top.mWord & 0xFFFF) >= read.mImportance)
                    {
                        break;
                    }
                    uint32_t freed = UnloadNode(top.mResource);
                    PopHeap(heap, EvictionHeapOrder());
                    if (freed != 0 && fits())
                    {
                        break;
                    }
                }
                if (!fits())
                {
                    // Closes the class even to smaller reads that might still fit, so less
                    // important ones cannot take the room. The loop ends early once all classes
                    // are closed.
                    plan.mFull[classIndex] = true;
                    ++fullCount;
                    continue;
                }
            }
            mPrestreamQueue.Add(read);
            plan.mPlanned[classIndex] += size;
        }
    }
    candidates.Release();

    if (mPrestreamQueue.GetCount() > 1)
    {
        const Array<StreamDataFile>& files = mJobs.GetFiles();
        // Sorts the whole queue, including reads left over from an earlier plan, so that new
        // entries merge into disc order. The upper bound is inclusive.
        QuickSort(mPrestreamQueue.GetData(), 0, mPrestreamQueue.GetCount() - 1,
                  [&files](const QueuedRead& a, const QueuedRead& b) { return LiesBefore(files, a, b); });
    }

    int frame = static_cast<int>(gRendererFrameCounter);
    for (StreamClass& record : mTables.mClasses)
    {
        // Each provider is updated until it reports true, at most kPrestreamUpdateLimit times, so
        // one that never does cannot hold up the loop for ever.
        for (int i = 0; i < StreamingManager::kPrestreamUpdateLimit; ++i)
        {
            if (record.mProvider->Update(frame))
            {
                break;
            }
        }
    }
}

int StreamingScheduler::IssuePrestreamQueue()
{
    if (mPrestreamQueue.IsEmpty())
    {
        return 2;
    }
    // Counts the reads dealt with at the front of the queue; they are removed in one go at the
    // end, which keeps the indices and the read reference valid during the loop.
    int taken = 0;
    int report = 0;
    while (taken < mPrestreamQueue.GetCount())
    {
        if (IsQueueFull())
        {
            break;
        }
        const QueuedRead& read = mPrestreamQueue[taken];
        int result = mJobs.StartQueuedRead(read);
        if (result == 0 || result == -3)
        {
            mTables.mPending.Remove(read.mResource);
            ++taken;
            continue;
        }
        // No room means the plan no longer matches the pool, so the rest is given up. Those reads
        // are still pending and can be planned again.
        if (result == -1)
        {
            mPrestreamQueue.Clear(true);
            return 2;
        }
        report = result == 1 ? 0 : -2;
        break;
    }
    mPrestreamQueue.RemoveRange(0, taken);
    // A call that starts the last read still returns 0; only the next one finds the queue empty
    // and returns 2.
    return report;
}

#include "core/streaming/StreamingManager.h"

#include "base/files/FileModuleClient.h"
#include "base/system/ConsoleSystem.h"
#include "base/system/Timer.h"
#include "core/object/ClassDescriptor.h"
#include "core/object/QuickSort.h"
#include "core/objectfile/BinaryObjectFile.h"
#include "core/objectfile/LoadProgress.h"
#include "core/streaming/StreamingClient.h"
#include "core/world/RendererFrameCounter.h"
#include "host/system/HostReport.h"
#include "host/system/HostSystem.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <new>

namespace
{
constexpr uint32_t kWorkHandled = 0x80000000u;
constexpr uint32_t kWorkMarkerMask = 0x7F000000u;
constexpr uint32_t kWorkMarkerStep = 0x01000000u;
constexpr uint32_t kWorkIndexMask = 0x00FFFFFFu;
// Generations of the priority pass are told apart by a 7-bit marker; deeper graphs reuse the markers in turn.
constexpr uint32_t kMarkerGenerations = 127;
constexpr uint16_t kFarPriority = 10000;
constexpr uint16_t kDuePriority = 51;
constexpr uint32_t kUsedInPassBit = 0x10000u;
constexpr uint32_t kBytesPerSecond = 0x200000;

uint32_t Align(uint32_t size)
{
    return (size + StreamingManager::kAlignment - 1) & ~(StreamingManager::kAlignment - 1);
}

void Report(const char* format, ...) __attribute__((format(printf, 1, 2)));
void Report(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    ReportUnderV("StreamingManager", format, args);
    va_end(args);
}

// Spins, delivering the host's events, until ms milliseconds have passed since start.
void WaitSince(uint64_t start, uint32_t ms)
{
    while (GetTimeMs() - start < ms)
    {
        HostPoll();
    }
}

// The object-file reader's registration of stream locations: only resources have data to stream.
void RegisterObjectLocation(StreamingManager* manager, CoreObject* object, const String& streamPath, uint32_t offset,
                            uint32_t size)
{
    Resource* resource = object ? RttiCast<Resource>(object) : nullptr;
    if (manager && resource)
    {
        manager->RegisterLocation(resource, PathString(streamPath), offset, size);
    }
}

template <typename Table>
void ResetTable(Table& table)
{
    table.~Table();
    new (&table) Table(2, 80);
}

// Whether the read takes less time at 2 MB per second than its priority leaves.
uint32_t ReadTimeMs(uint32_t size)
{
    return static_cast<uint32_t>(uint64_t(size) * 1000 / kBytesPerSecond);
}

uint32_t Slack(const QueuedRead& read)
{
    uint32_t time = ReadTimeMs(read.mSize);
    return read.mPriority > time ? read.mPriority - time : 0;
}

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

template <typename T, typename Order>
void PopHeap(ScratchArray<T>& heap, Order order)
{
    std::pop_heap(heap.begin(), heap.end(), order);
    heap.SetCount(heap.GetCount() - 1);
}
} // namespace

StreamingManager::StreamingManager() : mLocations(2, 80), mPending(2, 80)
{
    SetRegisterStreamLocationFunction(&RegisterObjectLocation);
    mGraph = new StreamingGraph();
    Reset();
}

StreamingManager::~StreamingManager()
{
    delete mGraph;
    mGraph = nullptr;
    for (int i = kFileSlotCount - 1; i >= 0; --i)
    {
        if (mFileSlots[i].mFile.IsOpen())
        {
            mFileSlots[i].mFile.ClearError();
            mFileSlots[i].mFile.Close();
        }
    }
}

uint32_t StreamingManager::GetQueuedBytes() const
{
    uint32_t total = 0;
    for (const StreamClass& record : mClasses)
    {
        total += record.mQueuedBytes;
    }
    return total;
}

void StreamingManager::Reset()
{
    Flush();
    for (int c = 0; c < mGraph->GetClassCount(); ++c)
    {
        Array<uint16_t> nodes = mGraph->GetClass(c).mNodes;
        for (uint16_t id : nodes)
        {
            int node = id * 8;
            Resource* resource = mGraph->GetResource(node);
            if (resource && (mGraph->GetFlags(node) & StreamingGraph::NodeResident))
            {
                UnloadNode(resource);
            }
        }
    }
    ResetTable(mPending);
    ClearRequestRecords();
    mPrestreamQueue.Clear(false);
    mGraph->Reset();
    mClasses.Clear(false);
    mPrevClock = 0xFFFFFFFFu;
    mState = StateIdle;
    mClock = 0;
    mPassStart = 0;
    mBusy = false;
    mNodeStateValid = false;
    ResetTable(mLocations);
    mFiles.Clear(false);
    mDeferredUnloads.Clear(false);
}

void StreamingManager::SetClassProvider(const ClassDescriptor* cls, StreamingClient* provider, uint32_t reserve)
{
    if (!cls)
    {
        return;
    }
    int index = mGraph->FindClass(cls);
    if (index >= 0)
    {
        if (!provider || mClasses[index].mProvider != GetDefaultStreamingClient())
        {
            return;
        }
        mClasses[index].mProvider = provider;
        mClasses[index].mReserveBytes = reserve;
        return;
    }
    index = mGraph->AddClass(cls);
    if (index < 0)
    {
        return;
    }
    StreamClass record;
    record.mProvider = provider ? provider : GetDefaultStreamingClient();
    record.mReserveBytes = reserve;
    mClasses.Add(record);
}

void StreamingManager::SetProgressCallback(void (*callback)(int))
{
    mGraph->SetProgressCallback(callback);
}

void StreamingManager::BuildGraph(ObjectDatabase* database)
{
    mGraph->BuildAll(database);
    mNodeStateValid = false;
}

void StreamingManager::RegisterLocation(Resource* resource, const PathString& file, uint32_t offset, uint32_t size)
{
    if (!resource)
    {
        return;
    }
    int fileIndex = -1;
    for (int i = 0; i < mFiles.GetCount(); ++i)
    {
        if (mFiles[i].mName.EqualsNoCase(file))
        {
            fileIndex = i;
            break;
        }
    }
    if (fileIndex < 0)
    {
        StreamDataFile record;
        record.mName = file;
        File stream;
        if (stream.Open(file, FileModeRead))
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
        fileIndex = mFiles.GetCount() - 1;
    }

    StreamLocation fresh;
    fresh.mFileIndex = fileIndex;
    fresh.mSize = size;
    StreamLocation* location = mLocations.FindOrInsert(resource, fresh);
    for (int i = 0; i < location->mOffsetCount; ++i)
    {
        if (location->mOffsets[i] == offset)
        {
            return;
        }
    }
    if (location->mOffsetCount < 4)
    {
        int place = location->mOffsetCount;
        while (place > 0 && location->mOffsets[place - 1] > offset)
        {
            location->mOffsets[place] = location->mOffsets[place - 1];
            --place;
        }
        location->mOffsets[place] = offset;
        ++location->mOffsetCount;
    }
    else if (offset < location->mOffsets[0])
    {
        location->mOffsets[0] = offset;
    }
    else if (offset > location->mOffsets[3])
    {
        location->mOffsets[3] = offset;
    }
}

int StreamingManager::GetNodeClass(Resource* resource) const
{
    if (!resource || resource->GetStreamNode() < 0)
    {
        return -1;
    }
    int index = mGraph->GetClassIndex(resource->GetStreamNode());
    return index < mClasses.GetCount() ? index : -1;
}

bool StreamingManager::ClassHasRoom(int classIndex, uint32_t bytes) const
{
    const StreamClass& record = mClasses[classIndex];
    int64_t room = int64_t(record.mProvider->GetPoolSize()) - int64_t(record.mReserveBytes);
    return room >= int64_t(record.mUsedBytes) + int64_t(bytes);
}

void* StreamingManager::QueryResource(Resource* resource, uint32_t size)
{
    int classIndex = GetNodeClass(resource);
    return classIndex < 0 ? nullptr : mClasses[classIndex].mProvider->Allocate(resource, size);
}

void StreamingManager::NotifyResource(Resource* resource, void* block, int delayFrames)
{
    int classIndex = GetNodeClass(resource);
    if (classIndex >= 0)
    {
        mClasses[classIndex].mProvider->Free(block, delayFrames);
    }
}

void StreamingManager::RefreshIfNeeded()
{
    if (!mNodeStateValid)
    {
        mNodeStateValid = true;
        mGraph->RefreshNodeStates(this);
    }
}

bool StreamingManager::IsResident(Resource* resource)
{
    if (!resource)
    {
        return false;
    }
    if (resource->GetStreamNode() == -1)
    {
        if (mGraph->BuildNode(resource) < 0)
        {
            return true;
        }
        mNodeStateValid = false;
    }
    if (resource->GetStreamNode() < 0)
    {
        return true;
    }
    RefreshIfNeeded();
    return (mGraph->GetFlags(resource->GetStreamNode()) & StreamingGraph::NodeReady) != 0;
}

void StreamingManager::Touch(Resource* resource)
{
    if (resource && resource->GetStreamNode() >= 0)
    {
        mGraph->SetNodeStateInSubtree(resource->GetStreamNode(), 0, 0, mPassStart);
    }
}

void StreamingManager::UnloadResource(Resource* resource)
{
    if (!resource)
    {
        return;
    }
    int job = FindJobOf(resource);
    if (job >= 0 && !RetireJob(job))
    {
        // A cancelled read whose transfers still run is waited for here, while the resource can still take its
        // blocks back; only a job that is completing at this very moment is left to finish without its resource.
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
                    file.GetOverlappedResult(true, done, transferred, request);
                }
            }
            CancelJob(job);
        }
        if (FindJobOf(resource) == job)
        {
            mJobs[job].mResource = nullptr;
        }
    }
    mPending.Remove(resource);
    int deferred = mDeferredUnloads.Find(resource);
    if (deferred >= 0)
    {
        mDeferredUnloads.RemoveAt(deferred);
    }
    mPrestreamQueue.Clear(true);
    ClearRequestRecords();

    // Resident data is unloaded while the resource can still give its blocks back through its class; data it
    // refuses to let go stays with it, and the class stops counting it either way.
    if (resource->GetStreamNode() >= 0 && (mGraph->GetFlags(resource->GetStreamNode()) & StreamingGraph::NodeResident))
    {
        UnloadNode(resource);
        const StreamLocation* location = mLocations.Find(resource);
        int classIndex = GetNodeClass(resource);
        if (IsUnloadRefused(resource) && location && classIndex >= 0)
        {
            uint32_t& used = mClasses[classIndex].mUsedBytes;
            uint32_t aligned = Align(location->mSize);
            used = used > aligned ? used - aligned : 0;
        }
    }

    mGraph->RemoveNode(resource);
    mLocations.Remove(resource);
    mNodeStateValid = false;
}

// The frame.

void StreamingManager::Advance(uint32_t dtMs)
{
    mPrevClock = mClock;
    mClock += dtMs;
    for (auto& entry : mPending)
    {
        PendingRead& read = entry.GetValue();
        read.mPriority = read.mPriority > dtMs ? static_cast<uint16_t>(read.mPriority - dtMs) : 0;
    }

    bool waitingSetNow = false;
    switch (mState)
    {
        case StatePropagateImportance:
            PropagateImportance();
            mState = StatePropagatePriorities;
            break;
        case StatePropagatePriorities:
            PropagatePriorities();
            mState = StateBuildPendingReads;
            break;
        case StateBuildPendingReads:
            BuildPendingReads();
            mState = StateSchedule;
            break;
        case StateSchedule:
            mState = Schedule() > 0 ? StateWaiting : StateIdle;
            waitingSetNow = mState == StateWaiting;
            break;
        case StatePrestreaming:
            if (IssuePrestreamQueue() == 2)
            {
                mPrestreamQueue.Clear(true);
            }
            break;
        default:
            break;
    }

    mBusy = ServiceIO();

    if (mState == StateIdle)
    {
        if (mBusy || GetQueuedBytes() > mQueueBudget)
        {
            mState = StateWaiting;
        }
    }
    else if (mState == StateWaiting && !waitingSetNow)
    {
        if (GetQueuedBytes() < mQueueBudget && mActiveJobs.GetCount() < kMaxJobs)
        {
            mState = StateSchedule;
        }
    }

    int frame = static_cast<int>(gRendererFrameCounter);
    for (StreamClass& record : mClasses)
    {
        record.mProvider->Update(frame);
    }
}

bool StreamingManager::CanBeginRequests() const
{
    if (mState == StateIdle)
    {
        return true;
    }
    if (mState != StateWaiting)
    {
        return false;
    }
    if (mClock - mPassStart >= kPassTimeoutMs)
    {
        return true;
    }
    if (GetQueuedBytes() < mQueueBudget)
    {
        return mActiveJobs.GetCount() > 0;
    }
    return false;
}

void StreamingManager::BeginRequests()
{
    mState = StateCollecting;
    mGraph->SetDefaultTime(mPrevClock - 1);
    mGraph->SetDefaultWorkWord(0);
    mPassStart = mClock;
}

void StreamingManager::EndRequests()
{
    mState = StatePropagateImportance;
}

void StreamingManager::AddRequest(Resource* resource, uint16_t priority, uint16_t importance)
{
    if (!resource)
    {
        return;
    }
    if (resource->GetStreamNode() == -1)
    {
        if (mGraph->BuildNode(resource) < 0)
        {
            return;
        }
        mNodeStateValid = false;
    }
    if (resource->GetStreamNode() < 0)
    {
        return;
    }
    int node = resource->GetStreamNode();
    uint32_t word = mGraph->GetWorkWord(node);
    // A word left from elsewhere (a marker, a record of another resource) is not this resource's record.
    if (word != 0 && word < static_cast<uint32_t>(mRequests.GetCount()) && mRequests[int(word)].mResource == resource)
    {
        StreamRequestRecord& record = mRequests[int(word)];
        record.mPriority = std::min(record.mPriority, priority);
        record.mImportance = std::max(record.mImportance, importance);
        return;
    }
    mGraph->SetWorkWord(node, static_cast<uint32_t>(mRequests.GetCount()));
    StreamRequestRecord record;
    record.mResource = resource;
    record.mPriority = priority;
    record.mImportance = importance;
    mRequests.Add(record);
}

void StreamingManager::ClearRequestRecords()
{
    for (int i = 1; i < mRequests.GetCount(); ++i)
    {
        Resource* resource = mRequests[i].mResource;
        if (resource && resource->GetStreamNode() >= 0)
        {
            mGraph->SetWorkWord(resource->GetStreamNode(), 0);
        }
    }
    mRequests.Clear(true);
    mRequests.Add(StreamRequestRecord());
}

namespace
{
struct ImportanceItem
{
    int32_t mNode;
    uint16_t mImportance;
};

void WriteResidentImportance(StreamingGraph& graph, int node, uint16_t importance)
{
    uint16_t flags = graph.GetFlags(node);
    if ((flags & StreamingGraph::NodeResident) && (flags & StreamingGraph::NodeStreamable))
    {
        graph.SetImportance(node, importance);
    }
    int count = graph.GetChildCount(node);
    for (int i = 0; i < count; ++i)
    {
        WriteResidentImportance(graph, graph.GetChild(node, i), importance);
    }
}
} // namespace

void StreamingManager::PropagateImportance()
{
    StreamingGraph& graph = *mGraph;
    ScratchArray<ImportanceItem> items(2 * mRequests.GetCount());
    for (int i = 1; i < mRequests.GetCount(); ++i)
    {
        const StreamRequestRecord& record = mRequests[i];
        if (record.mResource && record.mResource->GetStreamNode() >= 0)
        {
            items.Add({record.mResource->GetStreamNode(), record.mImportance});
        }
    }
    int firstChild = items.GetCount();
    for (int i = 0; i < items.GetCount(); ++i)
    {
        int node = items[i].mNode;
        uint16_t importance = items[i].mImportance;
        if (graph.GetFlags(node) & StreamingGraph::NodeStreamable)
        {
            graph.SetImportance(node, importance);
        }
        if (graph.IsExclusive(node) && (graph.GetFlags(node) & StreamingGraph::NodeParentMask) == 0)
        {
            WriteResidentImportance(graph, node, importance);
            continue;
        }
        int count = graph.GetChildCount(node);
        for (int c = 0; c < count; ++c)
        {
            int child = graph.GetChild(node, c);
            uint32_t word = graph.GetWorkWord(child);
            if (word == 0)
            {
                graph.SetWorkWord(child, kWorkMarkerStep + static_cast<uint32_t>(items.GetCount()));
                items.Add({child, importance});
            }
            else if (word & kWorkMarkerMask)
            {
                ImportanceItem& item = items[int(word & kWorkIndexMask)];
                item.mImportance = std::max(item.mImportance, importance);
            }
        }
    }
    for (int i = firstChild; i < items.GetCount(); ++i)
    {
        graph.SetWorkWord(items[i].mNode, 0);
    }
}

void StreamingManager::PropagatePriorities()
{
    StreamingGraph& graph = *mGraph;
    RefreshIfNeeded();
    mRequests.Reserve(8 * mRequests.GetCount());
    int begin = 1;
    int end = mRequests.GetCount();
    for (uint32_t generation = 0; begin < end; ++generation)
    {
        uint32_t next = (generation % kMarkerGenerations + 1) * kWorkMarkerStep;
        for (int r = begin; r < end; ++r)
        {
            StreamRequestRecord record = mRequests[r];
            if (!record.mResource || record.mResource->GetStreamNode() < 0)
            {
                continue;
            }
            int node = record.mResource->GetStreamNode();
            if (graph.GetTime(node) == mPassStart)
            {
                continue;
            }
            if (record.mPriority < kFarPriority && !(graph.GetFlags(node) & StreamingGraph::NodeComplete))
            {
                int count = graph.GetChildCount(node);
                for (int c = 0; c < count; ++c)
                {
                    int child = graph.GetChild(node, c);
                    Resource* childResource = graph.GetResource(child);
                    uint32_t word = graph.GetWorkWord(child);
                    if (!childResource || graph.GetTime(child) == mPassStart || (word & kWorkHandled))
                    {
                        continue;
                    }
                    if (word == 0)
                    {
                        graph.SetWorkWord(child, static_cast<uint32_t>(mRequests.GetCount()) + next);
                        StreamRequestRecord added;
                        added.mResource = childResource;
                        added.mPriority = record.mPriority;
                        added.mImportance = record.mImportance;
                        mRequests.Add(added);
                    }
                    else if ((word & kWorkMarkerMask) == next)
                    {
                        StreamRequestRecord& existing = mRequests[int(word & kWorkIndexMask)];
                        existing.mPriority = std::min(existing.mPriority, record.mPriority);
                        existing.mImportance = std::max(existing.mImportance, record.mImportance);
                    }
                }
                continue;
            }
            if (record.mPriority < kFarPriority && record.mImportance >= kImportanceInUse)
            {
                graph.MarkSubtreeTime(node, mPassStart);
            }
            graph.SetWorkWord(node, graph.GetWorkWord(node) | kWorkHandled);
        }
        begin = end;
        end = mRequests.GetCount();
    }
}

void StreamingManager::BuildPendingReads()
{
    StreamingGraph& graph = *mGraph;
    ResetTable(mPending);
    for (int r = 1; r < mRequests.GetCount(); ++r)
    {
        const StreamRequestRecord& record = mRequests[r];
        Resource* resource = record.mResource;
        if (!resource || resource->GetStreamNode() < 0)
        {
            continue;
        }
        int node = resource->GetStreamNode();
        if ((graph.GetWorkWord(node) & kWorkHandled) || !resource->IsStreamable())
        {
            continue;
        }
        uint16_t flags = graph.GetFlags(node);
        if (flags & StreamingGraph::NodeResident)
        {
            if (record.mPriority < kDuePriority && record.mImportance >= kImportanceInUse)
            {
                graph.SetTime(node, mPassStart);
            }
            continue;
        }
        if (record.mImportance >= kImportanceInUse)
        {
            graph.SetTime(node, mPassStart);
        }
        if (flags & StreamingGraph::NodeLoadStateMask)
        {
            continue;
        }
        const StreamLocation* location = mLocations.Find(resource);
        if (location && !mPending.Contains(resource))
        {
            PendingRead read;
            read.mPriority = record.mPriority;
            read.mImportance = record.mImportance;
            read.mFileIndex = static_cast<uint32_t>(location->mFileIndex);
            read.mOffset = location->mOffsets[0];
            read.mSize = location->mSize;
            read.mTime = mPassStart;
            mPending.Insert(resource, read);
        }
    }
    ClearRequestRecords();
}

// Reads.

void StreamingManager::ReportReadFailure(Resource* resource, int fileIndex, const char* what)
{
    String name = resource ? resource->GetName() : String("(removed)");
    const char* file = fileIndex >= 0 && fileIndex < mFiles.GetCount() ? mFiles[fileIndex].mName.GetText() : "";
    Report("The data of resource '%s' could not be read from '%s': %s; it stays unloaded", name.GetText(), file, what);
}

void StreamingManager::MarkFileFailed(int fileIndex)
{
    if (!mFiles[fileIndex].mOpenFailed)
    {
        mFiles[fileIndex].mOpenFailed = true;
        Report("The stream file '%s' cannot be opened; its resources stay unloaded", mFiles[fileIndex].mName.GetText());
    }
}

int StreamingManager::FindFileSlot(int fileIndex) const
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

int StreamingManager::OpenFileSlot(int fileIndex)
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

int StreamingManager::CreateJob()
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

int StreamingManager::StartQueuedRead(const QueuedRead& read)
{
    int classIndex = GetNodeClass(read.mResource);
    if (classIndex < 0 || read.mFileIndex >= static_cast<uint32_t>(mFiles.GetCount()))
    {
        return -3;
    }
    StreamClass& record = mClasses[classIndex];
    uint32_t aligned = Align(read.mSize);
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
    record.mQueuedBytes += aligned;
    int node = read.mResource->GetStreamNode();
    mGraph->SetFlags(node, static_cast<uint16_t>((mGraph->GetFlags(node) & ~StreamingGraph::NodeLoadStateMask) |
                                                 StreamingGraph::NodeQueued));
    return 0;
}

int StreamingManager::StartJob(int index)
{
    StreamJob& job = mJobs[index];
    if (job.mState != JobNew || !job.mResource || job.mClassIndex < 0)
    {
        return -1;
    }
    if (!ClassHasRoom(job.mClassIndex, job.mAlignedSize))
    {
        return -1;
    }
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
    started.mState = JobReading;
    StreamClass& record = mClasses[started.mClassIndex];
    record.mUsedBytes += started.mAlignedSize;
    record.mInFlightBytes += started.mAlignedSize;
    return 0;
}

int StreamingManager::PollJob(int index)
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
        return outstanding > 0 ? static_cast<int>(std::min<uint64_t>(outstanding, 0x7fffffff)) : 1;
    }
    if (!job.mResource)
    {
        return -1;
    }
    job.mState = JobCompleting;
    bool usable = job.mResource->StreamStep(StreamComplete, &job.mChunks, job.mAlignedSize);
    StreamJob& completed = mJobs[index];
    completed.mChunks.Clear(false);
    ReleaseJobRequests(completed);
    StreamClass& record = mClasses[completed.mClassIndex];
    record.mInFlightBytes -= completed.mAlignedSize;
    if (!usable)
    {
        record.mUsedBytes -= completed.mAlignedSize;
        completed.mState = JobFailed;
        ReportReadFailure(completed.mResource, mFileSlots[completed.mFileSlot].mFileIndex,
                          "the resource could not use its data");
        return 0;
    }
    mNodeStateValid = false;
    if (completed.mResource && completed.mResource->GetStreamNode() >= 0)
    {
        int node = completed.mResource->GetStreamNode();
        mGraph->SetNodeState(node, StreamingGraph::NodeResident, 0, mPassStart);
        if (mGraph->GetFlags(node) & StreamingGraph::NodeStreamable)
        {
            mGraph->SetImportance(node, completed.mImportance);
        }
    }
    completed.mState = JobDone;
    return 0;
}

void StreamingManager::ReleaseJobRequests(StreamJob& job)
{
    if (job.mFileSlot < 0)
    {
        return;
    }
    File& file = mFileSlots[job.mFileSlot].mFile;
    bool all = true;
    for (FileRequest& request : job.mRequests)
    {
        if (request)
        {
            file.ClearError();
            if (file.FreeOverlappedRequest(request))
            {
                request = nullptr;
            }
            else
            {
                all = false;
            }
        }
    }
    if (all)
    {
        job.mRequests.Clear(false);
    }
}

void StreamingManager::ClearJobNodeState(const StreamJob& job)
{
    if (job.mResource && job.mResource->GetStreamNode() >= 0)
    {
        int node = job.mResource->GetStreamNode();
        mGraph->SetFlags(node, static_cast<uint16_t>(mGraph->GetFlags(node) & ~StreamingGraph::NodeLoadStateMask));
    }
}

bool StreamingManager::CancelJob(int index)
{
    StreamJob& job = mJobs[index];
    if (job.mState == JobFree || job.mState == JobCompleting || job.mState == JobDone || job.mState == JobFailed ||
        job.mState == JobCancelled)
    {
        return false;
    }
    if (job.mState == JobReading && job.mClassIndex >= 0)
    {
        StreamClass& record = mClasses[job.mClassIndex];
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
                done = true;
            }
            if (!done)
            {
                pending = true;
                continue;
            }
            file.ClearError();
            if (file.FreeOverlappedRequest(request))
            {
                request = nullptr;
            }
            else
            {
                pending = true;
            }
        }
    }
    if (pending)
    {
        return false;
    }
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

bool StreamingManager::RetireJob(int index)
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
    if (job.mClassIndex >= 0 && job.mClassIndex < mClasses.GetCount())
    {
        mClasses[job.mClassIndex].mQueuedBytes -= job.mAlignedSize;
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

int StreamingManager::FindJobOf(Resource* resource) const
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

bool StreamingManager::ServiceIO()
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
                Resource* resource = mJobs[index].mResource;
                int node = resource->GetStreamNode();
                mGraph->SetFlags(node,
                                 static_cast<uint16_t>((mGraph->GetFlags(node) & ~StreamingGraph::NodeLoadStateMask) |
                                                       StreamingGraph::NodeReading));
            }
            else
            {
                if (result == -2)
                {
                    const StreamJob& job = mJobs[index];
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
        if (mJobs[index].mState == JobReading)
        {
            int result = PollJob(index);
            if (result == 0)
            {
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

    bool busy = opening;
    for (int index : mActiveJobs)
    {
        busy = busy || mJobs[index].mState != JobCompleting;
    }
    return busy;
}

void StreamingManager::Flush()
{
    for (int i = mActiveJobs.GetCount() - 1; i >= 0; --i)
    {
        if (i < mActiveJobs.GetCount())
        {
            RetireJob(mActiveJobs[i]);
        }
    }
    while (true)
    {
        uint64_t start = GetTimeMs();
        mBusy = ServiceIO();
        FileModuleClient::SendBatch(false);
        if (!mBusy)
        {
            break;
        }
        WaitSince(start, kFlushStepMs);
    }
    if (!mActiveJobs.IsEmpty())
    {
        ClearRequestRecords();
        mState = StateIdle;
        return;
    }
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
    ClearRequestRecords();
    mState = StateIdle;
}

int StreamingManager::LoadBlocking(Resource* resource)
{
    if (!resource)
    {
        return LoadFailed;
    }
    if (!resource->IsStreamable())
    {
        return LoadDone;
    }
    if (resource->GetStreamNode() == -1 && mGraph->BuildNode(resource) >= 0)
    {
        mNodeStateValid = false;
    }
    int node = resource->GetStreamNode();
    if (node < 0)
    {
        return LoadDone;
    }
    uint16_t flags = mGraph->GetFlags(node);
    if (flags & StreamingGraph::NodeResident)
    {
        return LoadDone;
    }
    if (flags & StreamingGraph::NodeLoadStateMask)
    {
        return LoadBeingRead;
    }
    const StreamLocation* location = mLocations.Find(resource);
    if (!location)
    {
        return LoadNoLocation;
    }
    int classIndex = GetNodeClass(resource);
    uint32_t size = Align(location->mSize);
    if (classIndex < 0 || !ClassHasRoom(classIndex, size))
    {
        return LoadFailed;
    }
    int fileIndex = location->mFileIndex;
    uint32_t offset = location->mOffsets[0];
    File file;
    if (!file.Open(mFiles[fileIndex].mName, FileModeRead))
    {
        ReportReadFailure(resource, fileIndex, file.GetLastError().GetText());
        return LoadFailed;
    }
    Array<ReadChunk> chunks;
    if (!resource->StreamStep(StreamBegin, &chunks, size))
    {
        file.Close();
        return LoadFailed;
    }
    auto setLoadState = [this, resource](uint16_t state)
    {
        int at = resource->GetStreamNode();
        if (at >= 0)
        {
            mGraph->SetFlags(
                at, static_cast<uint16_t>((mGraph->GetFlags(at) & ~StreamingGraph::NodeLoadStateMask) | state));
        }
    };
    setLoadState(StreamingGraph::NodeReading);
    file.Seek(offset);
    bool read = !file.HasError();
    for (int i = 0; read && i < chunks.GetCount(); ++i)
    {
        read = file.Read(chunks[i].mDestination, chunks[i].mSize);
    }
    if (!read)
    {
        ReportReadFailure(resource, fileIndex, file.GetLastError().GetText());
        resource->StreamStep(StreamAbort, &chunks, size);
        setLoadState(0);
        file.ClearError();
        file.Close();
        return LoadFailed;
    }
    file.Close();
    bool usable = resource->StreamStep(StreamComplete, &chunks, size);
    setLoadState(0);
    if (!usable)
    {
        ReportReadFailure(resource, fileIndex, "the resource could not use its data");
        return LoadDone;
    }
    mClasses[classIndex].mUsedBytes += size;
    mNodeStateValid = false;
    if (resource->GetStreamNode() >= 0)
    {
        mGraph->SetNodeState(resource->GetStreamNode(), StreamingGraph::NodeResident, 0, mPassStart);
    }
    mPending.Remove(resource);
    return LoadDone;
}

int StreamingManager::LoadNow(Resource* resource)
{
    if (!resource)
    {
        return LoadFailed;
    }
    if (resource->GetStreamNode() == -1 && mGraph->BuildNode(resource) >= 0)
    {
        mNodeStateValid = false;
    }
    if (resource->GetStreamNode() < 0)
    {
        return LoadNoLocation;
    }
    Array<Resource*> list;
    list.Add(resource);
    bool beingRead = false;
    for (int i = 0; i < list.GetCount(); ++i)
    {
        Resource* entry = list[i];
        if (!entry)
        {
            continue;
        }
        int result = LoadBlocking(entry);
        if (result == LoadNoLocation || result == LoadFailed)
        {
            return result;
        }
        beingRead = beingRead || result == LoadBeingRead;
        int node = entry->GetStreamNode();
        if (node >= 0)
        {
            int count = mGraph->GetChildCount(node);
            for (int c = 0; c < count; ++c)
            {
                list.Add(mGraph->GetResource(mGraph->GetChild(node, c)));
            }
        }
    }
    return beingRead ? LoadBeingRead : LoadDone;
}

// Scheduling, eviction, pre-streaming.

uint32_t StreamingManager::UnloadNode(Resource* resource)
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
    mGraph->SetFlags(node, static_cast<uint16_t>(mGraph->GetFlags(node) &
                                                 ~(StreamingGraph::NodeResident | StreamingGraph::NodeLoadStateMask)));
    mNodeStateValid = false;
    const StreamLocation* location = mLocations.Find(resource);
    int classIndex = GetNodeClass(resource);
    if (!location || classIndex < 0)
    {
        return 0;
    }
    uint32_t aligned = Align(location->mSize);
    uint32_t& used = mClasses[classIndex].mUsedBytes;
    // Data that was present before streaming took it over was never counted.
    used = used > aligned ? used - aligned : 0;
    return aligned;
}

bool StreamingManager::IsUnloadRefused(Resource* resource) const
{
    return resource->GetStreamNode() >= 0 &&
           (mGraph->GetFlags(resource->GetStreamNode()) & StreamingGraph::NodeResident);
}

void StreamingManager::RetryDeferredUnloads()
{
    for (int i = mDeferredUnloads.GetCount() - 1; i >= 0; --i)
    {
        Resource* resource = mDeferredUnloads[i];
        UnloadNode(resource);
        if (IsUnloadRefused(resource))
        {
            continue;
        }
        if (resource->GetStreamNode() >= 0)
        {
            int node = resource->GetStreamNode();
            mGraph->SetFlags(node, static_cast<uint16_t>(mGraph->GetFlags(node) & ~StreamingGraph::NodeLoadStateMask));
        }
        mDeferredUnloads[i] = mDeferredUnloads.GetLast();
        mDeferredUnloads.RemoveAt(mDeferredUnloads.GetCount() - 1);
    }
}

void StreamingManager::CollectEvictionCandidates(int classIndex, const ClassDescriptor* filter,
                                                 ScratchArray<EvictionCandidate>& heap)
{
    const Array<uint16_t>& nodes = mGraph->GetClass(classIndex).mNodes;
    heap.Reserve(nodes.GetCount() / 4 + 1);
    for (uint16_t id : nodes)
    {
        int node = id * 8;
        uint16_t flags = mGraph->GetFlags(node);
        uint16_t loadState = flags & StreamingGraph::NodeLoadStateMask;
        if (!(flags & StreamingGraph::NodeResident) || (loadState != 0 && loadState != StreamingGraph::NodeQueued))
        {
            continue;
        }
        Resource* resource = mGraph->GetResource(node);
        if (!resource || (filter && !resource->GetClassDescriptor()->IsKindOf(filter)))
        {
            continue;
        }
        EvictionCandidate candidate;
        candidate.mResource = resource;
        candidate.mTime = mGraph->GetTime(node);
        candidate.mWord = mGraph->GetImportance(node) | (candidate.mTime >= mPassStart ? kUsedInPassBit : 0);
        heap.Add(candidate);
    }
    std::make_heap(heap.begin(), heap.end(), EvictionHeapOrder());
}

uint32_t StreamingManager::EvictFromHeap(ScratchArray<EvictionCandidate>& heap, uint32_t bytes, uint32_t limit)
{
    uint32_t total = 0;
    while (bytes != 0 && !heap.IsEmpty())
    {
        EvictionCandidate top = heap[0];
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
            int node = top.mResource->GetStreamNode();
            mGraph->SetFlags(node, static_cast<uint16_t>(mGraph->GetFlags(node) | StreamingGraph::NodeUnloadPending));
            if (!mDeferredUnloads.Contains(top.mResource))
            {
                mDeferredUnloads.Add(top.mResource);
            }
        }
        PopHeap(heap, EvictionHeapOrder());
    }
    if (total != 0)
    {
        mNodeStateValid = false;
    }
    return total;
}

uint32_t StreamingManager::FreeMemory(int mode, const ClassDescriptor* cls, uint32_t bytes)
{
    RetryDeferredUnloads();
    if (!cls)
    {
        return 0;
    }
    int classIndex = mGraph->FindNearestClass(cls);
    if (classIndex < 0 || classIndex >= mClasses.GetCount())
    {
        return 0;
    }
    if (mode == 0)
    {
        ScratchArray<EvictionCandidate> heap;
        CollectEvictionCandidates(classIndex, cls, heap);
        return EvictFromHeap(heap, bytes, 0);
    }
    if (mode != 1 && mode != 2)
    {
        return 0;
    }
    Array<uint16_t> nodes = mGraph->GetClass(classIndex).mNodes;
    uint32_t result = 0;
    for (uint16_t id : nodes)
    {
        if (mode == 2 && result >= bytes)
        {
            break;
        }
        int node = id * 8;
        uint16_t flags = mGraph->GetFlags(node);
        uint16_t loadState = flags & StreamingGraph::NodeLoadStateMask;
        Resource* resource = mGraph->GetResource(node);
        if (!resource || !(flags & StreamingGraph::NodeResident) || loadState == StreamingGraph::NodeReading ||
            loadState == StreamingGraph::NodeUnloadPending || !resource->GetClassDescriptor()->IsKindOf(cls))
        {
            continue;
        }
        if (mode == 1)
        {
            const StreamLocation* location = mLocations.Find(resource);
            if (!location || location->mSize < bytes)
            {
                continue;
            }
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

namespace
{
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
        uint32_t nativeA = (*mFiles)[int(a.mFileIndex)].mNativeOffset;
        uint32_t nativeB = (*mFiles)[int(b.mFileIndex)].mNativeOffset;
        if (nativeA != nativeB)
        {
            return nativeA < nativeB;
        }
        return a.mOffset < b.mOffset;
    }

    bool operator()(const QueuedRead& a, const QueuedRead& b) const { return Before(b, a); }
};

// Per-class work of one scheduling or planning run. Eviction heaps are made when first needed and given back in the
// reverse order, as the scratchpad stack wants.
struct ClassPlan
{
    ScratchArray<EvictionCandidate> mHeaps[StreamingGraph::kMaxClasses];
    bool mBuilt[StreamingGraph::kMaxClasses] = {};
    bool mFull[StreamingGraph::kMaxClasses] = {};
    uint32_t mPlanned[StreamingGraph::kMaxClasses] = {};
    int mOrder[StreamingGraph::kMaxClasses] = {};
    int mBuiltCount = 0;

    ~ClassPlan()
    {
        for (int i = mBuiltCount - 1; i >= 0; --i)
        {
            mHeaps[mOrder[i]].Release();
        }
    }
};
} // namespace

int StreamingManager::Schedule()
{
    RetryDeferredUnloads();
    ScratchArray<QueuedRead> candidates(mPending.GetCount());
    for (auto& entry : mPending)
    {
        candidates.Add(QueuedRead{entry.GetValue(), entry.GetKey()});
    }
    ScheduleHeapOrder order{&mFiles};
    std::make_heap(candidates.begin(), candidates.end(), order);

    ClassPlan plan;
    int failures = 0;
    while (!candidates.IsEmpty())
    {
        QueuedRead read = candidates[0];
        PopHeap(candidates, order);
        if (read.mTime < mPassStart)
        {
            mPending.Remove(read.mResource);
            continue;
        }
        if (read.mPriority >= kDuePriority && ReadTimeMs(read.mSize) < read.mPriority)
        {
            continue;
        }
        int classIndex = GetNodeClass(read.mResource);
        if (classIndex < 0)
        {
            mPending.Remove(read.mResource);
            continue;
        }
        if (plan.mFull[classIndex])
        {
            continue;
        }
        int result = StartQueuedRead(read);
        if (result == -1 && read.mImportance >= kImportanceEvicting)
        {
            if (!plan.mBuilt[classIndex])
            {
                plan.mBuilt[classIndex] = true;
                plan.mOrder[plan.mBuiltCount++] = classIndex;
                CollectEvictionCandidates(classIndex, nullptr, plan.mHeaps[classIndex]);
            }
            EvictFromHeap(plan.mHeaps[classIndex], read.mSize, read.mImportance);
            result = StartQueuedRead(read);
            if (result == -1)
            {
                if (++failures >= mClasses.GetCount())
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
        if (result == 0 || result == -3)
        {
            mPending.Remove(read.mResource);
        }
        if (GetQueuedBytes() >= mQueueBudget || mActiveJobs.GetCount() >= kMaxJobs)
        {
            break;
        }
    }
    return mActiveJobs.GetCount();
}

void StreamingManager::BuildPrestreamQueue()
{
    ScratchArray<QueuedRead> candidates(mPending.GetCount());
    for (auto& entry : mPending)
    {
        candidates.Add(QueuedRead{entry.GetValue(), entry.GetKey()});
    }
    PrestreamHeapOrder order;
    std::make_heap(candidates.begin(), candidates.end(), order);

    {
        ClassPlan plan;
        int classCount = mClasses.GetCount();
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
            int classIndex = GetNodeClass(read.mResource);
            if (classIndex < 0 || plan.mFull[classIndex])
            {
                continue;
            }
            uint32_t size = Align(read.mSize);
            const StreamClass& record = mClasses[classIndex];
            auto fits = [&]()
            {
                int64_t room = int64_t(record.mProvider->GetPoolSize()) - int64_t(record.mReserveBytes);
                return room >= int64_t(record.mUsedBytes) + int64_t(plan.mPlanned[classIndex]) + int64_t(size);
            };
            if (!fits())
            {
                ScratchArray<EvictionCandidate>& heap = plan.mHeaps[classIndex];
                while (!heap.IsEmpty())
                {
                    EvictionCandidate top = heap[0];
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
        const Array<StreamDataFile>& files = mFiles;
        QuickSort(mPrestreamQueue.GetData(), 0, mPrestreamQueue.GetCount() - 1,
                  [&files](const QueuedRead& a, const QueuedRead& b)
                  {
                      uint32_t nativeA = files[int(a.mFileIndex)].mNativeOffset;
                      uint32_t nativeB = files[int(b.mFileIndex)].mNativeOffset;
                      if (nativeA != nativeB)
                      {
                          return nativeA < nativeB;
                      }
                      return a.mOffset < b.mOffset;
                  });
    }

    int frame = static_cast<int>(gRendererFrameCounter);
    for (StreamClass& record : mClasses)
    {
        for (int i = 0; i < kPrestreamUpdateLimit; ++i)
        {
            if (record.mProvider->Update(frame))
            {
                break;
            }
        }
    }
}

int StreamingManager::IssuePrestreamQueue()
{
    if (mPrestreamQueue.IsEmpty())
    {
        return 2;
    }
    int taken = 0;
    int report = 0;
    while (taken < mPrestreamQueue.GetCount())
    {
        if (GetQueuedBytes() >= mQueueBudget || mActiveJobs.GetCount() >= kMaxJobs)
        {
            break;
        }
        const QueuedRead& read = mPrestreamQueue[taken];
        int result = StartQueuedRead(read);
        if (result == 0 || result == -3)
        {
            mPending.Remove(read.mResource);
            ++taken;
            continue;
        }
        if (result == -1)
        {
            mPrestreamQueue.Clear(true);
            return 2;
        }
        report = result == 1 ? 0 : -2;
        break;
    }
    mPrestreamQueue.RemoveRange(0, taken);
    return report;
}

bool StreamingManager::Finish(uint32_t timeoutMs, LoadProgress* progress)
{
    if (mState <= StateCollecting)
    {
        return true;
    }
    if (mState != StatePrestreaming)
    {
        while (mState == StatePropagateImportance || mState == StatePropagatePriorities ||
               mState == StateBuildPendingReads)
        {
            Advance(0);
        }
        if (mState != StateSchedule)
        {
            return true;
        }
        BuildPrestreamQueue();
        mState = StatePrestreaming;
        mPrestreamTotal = mPrestreamQueue.GetCount();
    }
    FileModuleClient::SendControl(1);
    uint64_t remaining = timeoutMs;
    while (true)
    {
        uint64_t start = GetTimeMs();
        Advance(0);
        if (mPrestreamQueue.IsEmpty() && mActiveJobs.IsEmpty() && !mBusy)
        {
            mState = StateIdle;
            FileModuleClient::SendBatch(true);
            break;
        }
        WaitSince(start, kFlushStepMs);
        if (progress)
        {
            progress->Update(float(mPrestreamTotal - mPrestreamQueue.GetCount()), float(mPrestreamTotal));
        }
        if (timeoutMs != 0)
        {
            uint64_t spent = GetTimeMs() - start;
            if (remaining <= spent)
            {
                break;
            }
            remaining -= spent;
        }
    }
    bool result = mState == StateIdle && mActiveJobs.IsEmpty() && !mBusy;
    if (result)
    {
        mPrevClock = mClock;
        mClock = static_cast<uint32_t>(GetTimeMs());
        mState = StateIdle;
    }
    FileModuleClient::SendControl(0);
    return result;
}

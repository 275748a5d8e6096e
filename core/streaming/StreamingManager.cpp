/*
 * Steps a streaming state machine once per frame and offers blocking loads beside it. A pass runs
 * BeginRequests, AddRequest and EndRequests; later Advance calls then propagate importance,
 * propagate priorities, build the pending reads and schedule, one phase per call, after which the
 * state swings between waiting and scheduling while the queue drains. The request pass, file jobs
 * and scheduler share mTables, so resetting or unloading must detach them from a resource before
 * its entries go. Code here that builds or removes nodes, or makes data resident, clears
 * mNodeStateValid, and IsResident refreshes the node state before it reads the flags.
 */
#include "core/streaming/StreamingManager.h"

#include "base/files/FileModuleClient.h"
#include "base/system/ConsoleSystem.h"
#include "base/system/Timer.h"
#include "core/objectfile/BinaryObjectFile.h"
#include "core/objectfile/LoadProgress.h"
#include "core/streaming/StreamingClient.h"
#include "core/world/RendererFrameCounter.h"
#include "host/system/HostSystem.h"

namespace
{
// Spins, delivering the host's events, until ms milliseconds have passed since start.
void WaitSince(uint64_t start, uint32_t ms)
{
    // Work done since start counts towards the wait: after a pass of 30 ms, a 50 ms step spins for
    // only 20 more, and after one of 50 ms or longer it does not spin at all.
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
} // namespace

StreamingManager::StreamingManager()
    : mTables(this), mRequestPass(mTables), mFileJobs(mTables), mScheduler(mTables, mFileJobs)
{
    SetRegisterStreamLocationFunction(&RegisterObjectLocation);
    Reset();
}

StreamingManager::~StreamingManager() = default;

void StreamingManager::Reset()
{
    // Reads come to rest first, because the steps below give resource memory back and empty the
    // tables the jobs work on.
    Flush();
    StreamingGraph& graph = mTables.mGraph;
    for (int c = 0; c < graph.GetClassCount(); ++c)
    {
        // The list is copied so that the walk does not depend on what unloading does to the
        // class's own list.
        Array<uint16_t> nodes = graph.GetClass(c).mNodes;
        for (uint16_t id : nodes)
        {
            // Class lists hold node ids, while the graph is addressed by id times eight: id 3 is
            // node 24.
            int node = id * 8;
            Resource* resource = graph.GetResource(node);
            if (resource && (graph.GetFlags(node) & StreamingGraph::NodeResident))
            {
                mScheduler.UnloadNode(resource);
            }
        }
    }
    // The tables are emptied only after the loop, since a resource gives its blocks back through
    // its node and its class's provider.
    mTables.ResetPending();
    mRequestPass.Clear();
    mScheduler.Reset();
    graph.Reset();
    mTables.mClasses.Clear(false);
    mPrevClock = 0xFFFFFFFFu;
    mState = StateIdle;
    mClock = 0;
    mTables.mPassStart = 0;
    mBusy = false;
    mTables.mNodeStateValid = false;
    mTables.ResetLocations();
    mFileJobs.ClearFiles();
}

void StreamingManager::SetClassProvider(const ClassDescriptor* cls, StreamingClient* provider, uint32_t reserve)
{
    if (!cls)
    {
        return;
    }
    Array<StreamClass>& classes = mTables.mClasses;
    int index = mTables.mGraph.FindClass(cls);
    if (index >= 0)
    {
        // Only the default provider can be replaced, and only by a real one; in every other case
        // the reserve stays as it was too.
        if (!provider || classes[index].mProvider != GetDefaultStreamingClient())
        {
            return;
        }
        classes[index].mProvider = provider;
        classes[index].mReserveBytes = reserve;
        return;
    }
    // The graph's class index also indexes mClasses, so both lists must grow together; a class the
    // graph turns down gets no record.
    index = mTables.mGraph.AddClass(cls);
    if (index < 0)
    {
        return;
    }
    StreamClass record;
    record.mProvider = provider ? provider : GetDefaultStreamingClient();
    record.mReserveBytes = reserve;
    classes.Add(record);
}

void StreamingManager::SetProgressCallback(void (*callback)(int))
{
    mTables.mGraph.SetProgressCallback(callback);
}

void StreamingManager::BuildGraph(ObjectDatabase* database)
{
    mTables.mGraph.BuildAll(database);
    mTables.mNodeStateValid = false;
}

void StreamingManager::RegisterLocation(Resource* resource, const PathString& file, uint32_t offset, uint32_t size)
{
    if (!resource)
    {
        return;
    }
    StreamLocation fresh;
    fresh.mFileIndex = mFileJobs.AddFile(file);
    fresh.mSize = size;
    StreamLocation* location = mTables.mLocations.FindOrInsert(resource, fresh);
    for (int i = 0; i < location->mOffsetCount; ++i)
    {
        if (location->mOffsets[i] == offset)
        {
            return;
        }
    }
    // Up to four distinct offsets are kept in ascending order: with 10, 30, 50 stored, 20 shifts
    // 50 and 30 up one place and gives 10, 20, 30, 50. LoadBlocking relies on this order when it
    // reads from the first offset.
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
        // With four offsets stored, only the ends can still widen: 5 turns 10, 20, 30, 50 into 5,
        // 20, 30, 50, while 40 would be dropped.
        location->mOffsets[0] = offset;
    }
    else if (offset > location->mOffsets[3])
    {
        location->mOffsets[3] = offset;
    }
}

void* StreamingManager::QueryResource(Resource* resource, uint32_t size)
{
    int classIndex = mTables.GetNodeClass(resource);
    return classIndex < 0 ? nullptr : mTables.mClasses[classIndex].mProvider->Allocate(resource, size);
}

void StreamingManager::NotifyResource(Resource* resource, void* block, int delayFrames)
{
    int classIndex = mTables.GetNodeClass(resource);
    if (classIndex >= 0)
    {
        mTables.mClasses[classIndex].mProvider->Free(block, delayFrames);
    }
}

bool StreamingManager::IsResident(Resource* resource)
{
    if (!resource)
    {
        return false;
    }
    // A node of -1 means a build is still worth trying; any other negative value skips the
    // attempt. A resource that ends up without a node counts as resident, since there is nothing
    // to wait for.
    if (resource->GetStreamNode() == -1)
    {
        if (mTables.mGraph.BuildNode(resource) < 0)
        {
            return true;
        }
        mTables.mNodeStateValid = false;
    }
    if (resource->GetStreamNode() < 0)
    {
        return true;
    }
    mTables.RefreshIfNeeded();
    return (mTables.mGraph.GetFlags(resource->GetStreamNode()) & StreamingGraph::NodeReady) != 0;
}

void StreamingManager::Touch(Resource* resource)
{
    if (resource && resource->GetStreamNode() >= 0)
    {
        // Only the time stamp of the subtree changes, no flags. A resource without a node is
        // skipped rather than given one.
        mTables.mGraph.SetNodeStateInSubtree(resource->GetStreamNode(), 0, 0, mTables.mPassStart);
    }
}

void StreamingManager::UnloadResource(Resource* resource)
{
    if (!resource)
    {
        return;
    }
    // Jobs, pending reads and the scheduler let go of the resource before its node and location
    // are removed below. The request pass is cleared as a whole, so requests collected for other
    // resources in this pass are lost as well.
    mFileJobs.DropResource(resource);
    mTables.mPending.Remove(resource);
    mScheduler.ForgetResource(resource);
    mRequestPass.Clear();

    // Resident data is unloaded while the resource can still give its blocks back through its class; data it
    // refuses to let go stays with it, and the class stops counting it either way.
    if (resource->GetStreamNode() >= 0 &&
        (mTables.mGraph.GetFlags(resource->GetStreamNode()) & StreamingGraph::NodeResident))
    {
        mScheduler.UnloadNode(resource);
        const StreamLocation* location = mTables.mLocations.Find(resource);
        int classIndex = mTables.GetNodeClass(resource);
        if (mScheduler.IsUnloadRefused(resource) && location && classIndex >= 0)
        {
            uint32_t& used = mTables.mClasses[classIndex].mUsedBytes;
            uint32_t aligned = AlignStreamSize(location->mSize);
            // The subtraction stops at zero, because an unsigned wrap would make the class look
            // full.
            used = used > aligned ? used - aligned : 0;
        }
    }

    mTables.mGraph.RemoveNode(resource);
    mTables.mLocations.Remove(resource);
    mTables.mNodeStateValid = false;
}

// The frame.

void StreamingManager::Advance(uint32_t dtMs)
{
    mPrevClock = mClock;
    mClock += dtMs;
    for (auto& entry : mTables.mPending)
    {
        PendingRead& read = entry.GetValue();
        // A pending read's priority is the time it has left in milliseconds: after a 33 ms frame
        // 100 becomes 67, and 20 becomes 0 instead of wrapping.
        read.mPriority = read.mPriority > dtMs ? static_cast<uint16_t>(read.mPriority - dtMs) : 0;
    }

    // Set when this call's scheduling has just entered the waiting state, so the check further
    // down cannot send it straight back to scheduling in the same call.
    bool waitingSetNow = false;
    switch (mState)
    {
        case StatePropagateImportance:
            mRequestPass.PropagateImportance();
            mState = StatePropagatePriorities;
            break;
        case StatePropagatePriorities:
            mRequestPass.PropagatePriorities();
            mState = StateBuildPendingReads;
            break;
        case StateBuildPendingReads:
            mRequestPass.BuildPendingReads();
            mState = StateSchedule;
            break;
        case StateSchedule:
            mState = mScheduler.Schedule() > 0 ? StateWaiting : StateIdle;
            waitingSetNow = mState == StateWaiting;
            break;
        case StatePrestreaming:
            // Once the scheduler answers 2 the queue is emptied, which lets Finish see the end;
            // the state itself stays until Finish changes it.
            if (mScheduler.IssuePrestreamQueue() == 2)
            {
                mScheduler.ClearPrestreamQueue();
            }
            break;
        default:
            break;
    }

    // I/O is serviced after the state step, so reads started by this call's scheduling are already
    // looked after here.
    mBusy = mFileJobs.ServiceIO();

    if (mState == StateIdle)
    {
        if (mBusy || GetQueuedBytes() > kQueueBudget)
        {
            mState = StateWaiting;
        }
    }
    else if (mState == StateWaiting && !waitingSetNow)
    {
        // Scheduling resumes only with less than 1 MiB queued and a job free. It repeats this way
        // until Schedule returns 0, which leads back to idle.
        if (GetQueuedBytes() < kQueueBudget && GetActiveJobCount() < kMaxJobs)
        {
            mState = StateSchedule;
        }
    }

    int frame = static_cast<int>(gRendererFrameCounter);
    for (StreamClass& record : mTables.mClasses)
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
    // Unsigned subtraction keeps the interval right when the clock wraps. A pass begun at 5000 may
    // be superseded from 6501 on, however full the queue is.
    if (mClock - mTables.mPassStart >= kPassTimeoutMs)
    {
        return true;
    }
    if (GetQueuedBytes() < kQueueBudget)
    {
        // With room but no active job the answer is no: the next Advance goes back to scheduling
        // what is still pending.
        return GetActiveJobCount() > 0;
    }
    return false;
}

void StreamingManager::BeginRequests()
{
    // The state is not checked here, so callers ask CanBeginRequests first. If the last frame
    // moved the clock from 967 to 1000, the default time becomes 966 and the pass start 1000,
    // which keeps defaults older than anything stamped in this pass.
    mState = StateCollecting;
    mTables.mGraph.SetDefaultTime(mPrevClock - 1);
    mTables.mGraph.SetDefaultWorkWord(0);
    mTables.mPassStart = mClock;
}

void StreamingManager::EndRequests()
{
    mState = StatePropagateImportance;
}

void StreamingManager::AddRequest(Resource* resource, uint16_t priority, uint16_t importance)
{
    mRequestPass.Add(resource, priority, importance);
}

// Reads.

void StreamingManager::Flush()
{
    mFileJobs.RetireAll();
    while (true)
    {
        uint64_t start = GetTimeMs();
        mBusy = mFileJobs.ServiceIO();
        // Sent on every round, even the last, because no end of frame sends the batch while this
        // loop runs.
        FileModuleClient::SendBatch(false);
        if (!mBusy)
        {
            break;
        }
        WaitSince(start, kFlushStepMs);
    }
    // A job that could not end keeps its file open until a later flush.
    if (GetActiveJobCount() == 0)
    {
        mFileJobs.CloseAll();
    }
    // Collected requests are dropped, but the pending reads are not cleared here; Reset does that
    // itself.
    mRequestPass.Clear();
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
    StreamingGraph& graph = mTables.mGraph;
    // A missing node is built on demand, so a resource can be loaded without an earlier graph
    // build. If it still has none, there is nothing to stream and the load counts as done.
    if (resource->GetStreamNode() == -1 && graph.BuildNode(resource) >= 0)
    {
        mTables.mNodeStateValid = false;
    }
    int node = resource->GetStreamNode();
    if (node < 0)
    {
        return LoadDone;
    }
    uint16_t flags = graph.GetFlags(node);
    if (flags & StreamingGraph::NodeResident)
    {
        return LoadDone;
    }
    // A load state means the data is already on its way, and a second read must not start beside
    // it.
    if (flags & StreamingGraph::NodeLoadStateMask)
    {
        return LoadBeingRead;
    }
    const StreamLocation* location = mTables.mLocations.Find(resource);
    if (!location)
    {
        return LoadNoLocation;
    }
    int classIndex = mTables.GetNodeClass(resource);
    uint32_t size = AlignStreamSize(location->mSize);
    // Nothing is evicted to make room here; a full class simply fails the load.
    if (classIndex < 0 || !mTables.ClassHasRoom(classIndex, size))
    {
        return LoadFailed;
    }
    int fileIndex = location->mFileIndex;
    uint32_t offset = location->mOffsets[0];
    File file;
    if (!file.Open(GetFiles()[fileIndex].mName, FileModeRead))
    {
        mFileJobs.ReportReadFailure(resource, fileIndex, file.GetLastError().GetText());
        return LoadFailed;
    }
    Array<ReadChunk> chunks;
    // StreamBegin fills the chunks with destinations. From here on, each path must end in
    // StreamAbort or StreamComplete.
    if (!resource->StreamStep(StreamBegin, &chunks, size))
    {
        file.Close();
        return LoadFailed;
    }
    // The resource may leave streaming while it takes its data.
    auto setLoadState = [this, resource](uint16_t state)
    {
        // The node is looked up at each call, since one remembered from before a stream step may
        // no longer belong to the resource.
        int at = resource->GetStreamNode();
        if (at >= 0)
        {
            mTables.SetLoadState(at, state);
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
        // The error text is reported before ClearError below wipes it.
        mFileJobs.ReportReadFailure(resource, fileIndex, file.GetLastError().GetText());
        resource->StreamStep(StreamAbort, &chunks, size);
        setLoadState(0);
        file.ClearError();
        file.Close();
        return LoadFailed;
    }
    file.Close();
    bool usable = resource->StreamStep(StreamComplete, &chunks, size);
    setLoadState(0);
    // Refused data is neither counted nor marked resident, yet the result lets LoadNow go on to
    // the children.
    if (!usable)
    {
        mFileJobs.ReportReadFailure(resource, fileIndex, "the resource could not use its data");
        return LoadDone;
    }
    // The aligned size is charged, the same amount UnloadResource takes off when an unload is
    // refused.
    mTables.mClasses[classIndex].mUsedBytes += size;
    mTables.mNodeStateValid = false;
    if (resource->GetStreamNode() >= 0)
    {
        graph.SetNodeState(resource->GetStreamNode(), StreamingGraph::NodeResident, 0, mTables.mPassStart);
    }
    // Without this the scheduler could still find a pending read for data that is now resident.
    mTables.mPending.Remove(resource);
    return LoadDone;
}

int StreamingManager::LoadNow(Resource* resource)
{
    if (!resource)
    {
        return LoadFailed;
    }
    StreamingGraph& graph = mTables.mGraph;
    if (resource->GetStreamNode() == -1 && graph.BuildNode(resource) >= 0)
    {
        mTables.mNodeStateValid = false;
    }
    if (resource->GetStreamNode() < 0)
    {
        return LoadNoLocation;
    }
    Array<Resource*> list;
    list.Add(resource);
    bool beingRead = false;
    // The list grows during the walk, parents before children, hence the index instead of an
    // iterator. A child shared by two parents is listed twice, but once resident it costs no
    // second read.
    for (int i = 0; i < list.GetCount(); ++i)
    {
        Resource* entry = list[i];
        if (!entry)
        {
            continue;
        }
        int result = LoadBlocking(entry);
        // The first failure ends the walk; what was loaded before it stays loaded.
        if (result == LoadNoLocation || result == LoadFailed)
        {
            return result;
        }
        beingRead = beingRead || result == LoadBeingRead;
        int node = entry->GetStreamNode();
        if (node >= 0)
        {
            int count = graph.GetChildCount(node);
            for (int c = 0; c < count; ++c)
            {
                list.Add(graph.GetResource(graph.GetChild(node, c)));
            }
        }
    }
    return beingRead ? LoadBeingRead : LoadDone;
}

// Pre-streaming.

bool StreamingManager::Finish(uint32_t timeoutMs, LoadProgress* progress)
{
    // Idle, waiting and collecting hold no finished pass to pre-stream, so the answer is true even
    // if reads are still running.
    if (mState <= StateCollecting)
    {
        return true;
    }
    if (mState != StatePrestreaming)
    {
        // A zero step works the phases out without aging the deadlines. It stops short of
        // scheduling, so that the whole pending set goes into the pre-stream queue instead.
        while (mState == StatePropagateImportance || mState == StatePropagatePriorities ||
               mState == StateBuildPendingReads)
        {
            Advance(0);
        }
        if (mState != StateSchedule)
        {
            return true;
        }
        mScheduler.BuildPrestreamQueue();
        mState = StatePrestreaming;
        // A call that timed out leaves the pre-streaming state, so the next one skips this setup
        // and resumes with the same queue and total.
        mPrestreamTotal = GetPrestreamQueue().GetCount();
    }
    FileModuleClient::SendControl(1);
    uint64_t remaining = timeoutMs;
    while (true)
    {
        uint64_t start = GetTimeMs();
        Advance(0);
        bool done = GetPrestreamQueue().IsEmpty() && GetActiveJobCount() == 0 && !mBusy;
        if (done)
        {
            mState = StateIdle;
        }
        // No frame ends while the game waits here: the opens, reads and closes this pass queued would never leave
        // the batch, and the loop would wait for them until its time ran out.
        FileModuleClient::SendBatch(true);
        if (done)
        {
            break;
        }
        WaitSince(start, kFlushStepMs);
        if (progress)
        {
            progress->Update(float(mPrestreamTotal - GetPrestreamQueue().GetCount()), float(mPrestreamTotal));
        }
        // Zero means no time limit. With 120 ms and passes of 50 ms, 70 and then 20 remain, and
        // the third pass ends the loop.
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
    bool result = mState == StateIdle && GetActiveJobCount() == 0 && !mBusy;
    if (result)
    {
        // The clock stood still during the zero steps above; it now jumps to the host's time, cut
        // to 32 bits.
        mPrevClock = mClock;
        mClock = static_cast<uint32_t>(GetTimeMs());
        mState = StateIdle;
    }
    FileModuleClient::SendControl(0);
    return result;
}

/*
 * Turns the requests of one pass into pending reads by walking the resource graph breadth first,
 * over arrays that grow while they are being read. The graph's work words tie the steps together:
 * Add stores a record's index there, PropagateImportance borrows the words that are still zero and
 * gives them back, and PropagatePriorities leaves markers and handled bits that BuildPendingReads
 * relies on. The steps therefore run in that order, and BuildPendingReads ends with Clear, so the
 * next pass starts from zero words and the reserved record alone. Node times equal to the pass
 * start carry the "used in this pass" mark on to eviction.
 */
#include "core/streaming/StreamingRequestPass.h"

#include "base/system/ScratchpadStack.h"
#include "core/streaming/StreamingManager.h"
#include "core/streaming/StreamingTables.h"

#include <algorithm>

namespace
{
// A node's work word during a step: 0 for none, the index of its request record, or, for a node reached from above,
// the index of its item with the marker of the generation that reached it; the handled bit once its record is done.
constexpr uint32_t kWorkHandled = 0x80000000u;
// Bit 31 is the handled bit, bits 24 to 30 hold the marker and the low 24 bits the index:
// 0x03000005 is index 5 reached with marker 3. A word without marker bits belongs to a node the
// game requested itself.
constexpr uint32_t kWorkMarkerMask = 0x7F000000u;
constexpr uint32_t kWorkMarkerStep = 0x01000000u;
constexpr uint32_t kWorkIndexMask = 0x00FFFFFFu;
// Generations of the priority pass are told apart by a 7-bit marker; deeper graphs reuse the markers in turn.
constexpr uint32_t kMarkerGenerations = 127;
// Requests this far off or further neither reach the children nor mark anything as used.
constexpr uint16_t kFarPriority = 10000;

struct ImportanceItem
{
    int32_t mNode;
    uint16_t mImportance;
};

// Recurses through the whole subtree without touching work words, so a node reachable by two paths
// is simply written twice. Nodes that are not resident or not streamable keep their importance,
// but their children are still visited.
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

StreamingRequestPass::StreamingRequestPass(StreamingTables& tables) : mTables(tables)
{
    mRequests.Add(StreamRequestRecord());
}

void StreamingRequestPass::Add(Resource* resource, uint16_t priority, uint16_t importance)
{
    if (!resource)
    {
        return;
    }
    // -1 means that no node has been built yet. Building one changes the graph, so the cached node
    // state is marked invalid and PropagatePriorities refreshes it. Other negative values are
    // refused below without a build.
    if (resource->GetStreamNode() == -1)
    {
        if (mTables.mGraph.BuildNode(resource) < 0)
        {
            return;
        }
        mTables.mNodeStateValid = false;
    }
    if (resource->GetStreamNode() < 0)
    {
        return;
    }
    // The work word makes finding a duplicate a single lookup. Requests of (3000, 16384) and (500,
    // 100) for one resource end as one record with priority 500 and importance 16384, the two
    // values being merged independently.
    int node = resource->GetStreamNode();
    uint32_t word = mTables.mGraph.GetWorkWord(node);
    // A word left from elsewhere (a marker, a record of another resource) is not this resource's record.
    if (word != 0 && word < static_cast<uint32_t>(mRequests.GetCount()) && mRequests[int(word)].mResource == resource)
    {
        StreamRequestRecord& record = mRequests[int(word)];
        record.mPriority = std::min(record.mPriority, priority);
        record.mImportance = std::max(record.mImportance, importance);
        return;
    }
    mTables.mGraph.SetWorkWord(node, static_cast<uint32_t>(mRequests.GetCount()));
    StreamRequestRecord record;
    record.mResource = resource;
    record.mPriority = priority;
    record.mImportance = importance;
    mRequests.Add(record);
}

void StreamingRequestPass::Clear()
{
    // The children that PropagatePriorities appended are records too, so this loop also zeroes
    // their marker words. It has to run before the records go, because they are the only list of
    // the words that were set.
    for (int i = 1; i < mRequests.GetCount(); ++i)
    {
        Resource* resource = mRequests[i].mResource;
        if (resource && resource->GetStreamNode() >= 0)
        {
            mTables.mGraph.SetWorkWord(resource->GetStreamNode(), 0);
        }
    }
    mRequests.Clear(true);
    mRequests.Add(StreamRequestRecord());
}

void StreamingRequestPass::PropagateImportance()
{
    StreamingGraph& graph = mTables.mGraph;
    ScratchArray<ImportanceItem> items(2 * mRequests.GetCount());
    for (int i = 1; i < mRequests.GetCount(); ++i)
    {
        const StreamRequestRecord& record = mRequests[i];
        if (record.mResource && record.mResource->GetStreamNode() >= 0)
        {
            // The request items come first in the array and the nodes found below them follow from
            // firstChild on, which lets the last loop tell borrowed work words from those that
            // hold record indices.
            items.Add({record.mResource->GetStreamNode(), record.mImportance});
        }
    }
    int firstChild = items.GetCount();
    for (int i = 0; i < items.GetCount(); ++i)
    {
        // Both values are copied out because items.Add below may move the array while this item is
        // still in use.
        int node = items[i].mNode;
        uint16_t importance = items[i].mImportance;
        if (graph.GetFlags(node) & StreamingGraph::NodeStreamable)
        {
            graph.SetImportance(node, importance);
        }
        // An exclusive node without parents passes its importance straight to its resident
        // subtree, so its children get no item and no work word here.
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
                // With five items present the word becomes 0x01000005, and a second parent finds
                // the same item through it. If parents of importance 100 and 300 are both
                // requested, the child starts at 100 and is raised to 300 before its own turn, as
                // it stands after all requests. A child that was requested itself has no marker
                // bits, matches neither branch and keeps its own importance.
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
    // Only borrowed words are zeroed. A marker left here would make PropagatePriorities take the
    // node for one already reached, while the words of requested nodes must still point at their
    // records.
    for (int i = firstChild; i < items.GetCount(); ++i)
    {
        graph.SetWorkWord(items[i].mNode, 0);
    }
}

void StreamingRequestPass::PropagatePriorities()
{
    StreamingGraph& graph = mTables.mGraph;
    mTables.RefreshIfNeeded();
    mRequests.Reserve(8 * mRequests.GetCount());
    int begin = 1;
    int end = mRequests.GetCount();
    // Records from begin up to end form one generation, and the children they append form the
    // next. Three requests fill 1 to 3; if they add five children, the next round handles 4 to 8.
    // A node gets a record only while its work word is 0, so no node is added twice and the loop
    // ends even if the graph has a cycle.
    for (uint32_t generation = 0; begin < end; ++generation)
    {
        // Generation 0 uses marker 1, generation 126 uses 127 and generation 127 uses 1 again. The
        // marker is never 0, which would look like a plain record index, and never reaches the
        // handled bit.
        uint32_t next = (generation % kMarkerGenerations + 1) * kWorkMarkerStep;
        for (int r = begin; r < end; ++r)
        {
            // A copy, because mRequests.Add below may reallocate the array that a reference would
            // point into.
            StreamRequestRecord record = mRequests[r];
            if (!record.mResource || record.mResource->GetStreamNode() < 0)
            {
                continue;
            }
            int node = record.mResource->GetStreamNode();
            if (graph.GetTime(node) == mTables.mPassStart)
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
                    if (!childResource || graph.GetTime(child) == mTables.mPassStart || (word & kWorkHandled))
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
                // The handled bit stays clear here, so BuildPendingReads still considers the node
                // itself for a read.
                continue;
            }
            if (record.mPriority < kFarPriority && record.mImportance >= StreamingManager::kImportanceInUse)
            {
                graph.MarkSubtreeTime(node, mTables.mPassStart);
            }
            // Reached when the node is complete or the request is too far off. BuildPendingReads
            // skips handled records, so neither case leads to a pending read.
            graph.SetWorkWord(node, graph.GetWorkWord(node) | kWorkHandled);
        }
        begin = end;
        end = mRequests.GetCount();
    }
}

void StreamingRequestPass::BuildPendingReads()
{
    StreamingGraph& graph = mTables.mGraph;
    mTables.ResetPending();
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
            // Resident data needs no read. It counts as used in this pass, which protects it from
            // most eviction, only when the request is both due and important enough.
            if (record.mPriority < kStreamDuePriority && record.mImportance >= StreamingManager::kImportanceInUse)
            {
                graph.SetTime(node, mTables.mPassStart);
            }
            continue;
        }
        // Without the due test of the resident case: the time is set however far off the request
        // is, and before the load state is looked at, so a node already being loaded is marked as
        // well.
        if (record.mImportance >= StreamingManager::kImportanceInUse)
        {
            graph.SetTime(node, mTables.mPassStart);
        }
        if (flags & StreamingGraph::NodeLoadStateMask)
        {
            continue;
        }
        const StreamLocation* location = mTables.mLocations.Find(resource);
        if (location && !mTables.mPending.Contains(resource))
        {
            PendingRead read;
            read.mPriority = record.mPriority;
            read.mImportance = record.mImportance;
            read.mFileIndex = static_cast<uint32_t>(location->mFileIndex);
            read.mOffset = location->mOffsets[0];
            read.mSize = location->mSize;
            // The scheduler compares this stamp with the start of the current pass and drops reads
            // that are older.
            read.mTime = mTables.mPassStart;
            mTables.mPending.Insert(resource, read);
        }
    }
    Clear();
}

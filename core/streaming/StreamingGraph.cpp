/*
 * Turns resource references into compact nodes appended to one byte block, and keeps their flags,
 * times and class lists current. BuildNode recurses through a resource's references and writes its
 * own node last; the later passes rely on that order, since one forward walk then meets children
 * before parents. A resource holds its node's offset and the node holds an index into the resource
 * table, so both sides change together. Classes must be registered before building, because a
 * resource gets no node without one. Parent marks rise as nodes are written, and the exclusive
 * bits derived from them are refreshed on demand.
 */
#include "core/streaming/StreamingGraph.h"

#include "core/object/ObjectDatabase.h"
#include "core/object/SerializableObject.h"
#include "core/streaming/Resource.h"
#include "host/system/GuestMemory.h"

uint32_t HashResourceKey(Resource* resource)
{
    uint32_t address = GuestAddr(resource);
    return HashObjectAddress(&address);
}

StreamingGraph::StreamingGraph()
{
    // Takes index 0, so that a zero in a node's first word can mean "removed"; the first node
    // built gets index 1.
    mResources.Add(nullptr);
}

// The resources may be gone by now: the owner resets the graph while they live.
StreamingGraph::~StreamingGraph() = default;

void StreamingGraph::Reset()
{
    for (Resource* resource : mResources)
    {
        if (resource)
        {
            // Dereferences every entry, so the resources must still be alive. One marked -2 has no
            // entry here and keeps its mark.
            resource->SetStreamNode(-1);
        }
    }
    mResources.Clear(false);
    mResources.Add(nullptr);
    mNodeCount = 0;
    mMarksDirty = true;
    mClasses.Clear(false);
    mBlock.Clear(false);
}

int StreamingGraph::FindClass(const ClassDescriptor* cls) const
{
    for (int i = 0; i < mClasses.GetCount(); ++i)
    {
        if (mClasses[i].mClass == cls)
        {
            return i;
        }
    }
    return -1;
}

int StreamingGraph::AddClass(const ClassDescriptor* cls)
{
    int index = FindClass(cls);
    if (index >= 0)
    {
        return index;
    }
    if (mClasses.GetCount() >= kMaxClasses)
    {
        return -1;
    }
    StreamGraphClass record;
    record.mClass = cls;
    mClasses.Add(record);
    return mClasses.GetCount() - 1;
}

int StreamingGraph::FindNearestClass(const ClassDescriptor* cls) const
{
    int best = -1;
    int32_t bestDepth = 0x7fffffff;
    for (int i = 0; i < mClasses.GetCount(); ++i)
    {
        int32_t depth = cls->GetInheritanceDepth(mClasses[i].mClass, 0);
        // On equal depths the class registered first wins, and a depth of 0x7fffffff is never
        // chosen.
        if (depth < bestDepth)
        {
            bestDepth = depth;
            best = i;
        }
    }
    return best;
}

int StreamingGraph::GetNodeSize(int node) const
{
    // Walks step by this size, so a node's child count and streamable bit must stay as written.
    // Four children on a streamable node give 16 + 8 + 2 = 26, rounded up to 32.
    int size = 16 + 2 * GetChildCount(node);
    if (GetFlags(node) & NodeStreamable)
    {
        size += 2;
    }
    return (size + 7) & ~7;
}

void StreamingGraph::RaiseParentMark(int node)
{
    uint16_t flags = GetFlags(node);
    switch (flags & NodeParentMask)
    {
        case 0:
            SetFlags(node, flags | NodeOneParent);
            break;
        case NodeOneParent:
            SetFlags(node, static_cast<uint16_t>((flags & ~NodeParentMask) | NodeManyParents));
            mMarksDirty = true;
            break;
        default:
            break;
    }
}

int StreamingGraph::BuildNode(Resource* resource)
{
    StreamVisitedSet visited(kVisitedCapacity, 80);
    return BuildNode(resource, visited);
}

int StreamingGraph::BuildNode(Resource* resource, StreamVisitedSet& visited)
{
    if (!resource)
    {
        return -1;
    }
    if (resource->GetStreamNode() >= 0)
    {
        return resource->GetStreamNode();
    }
    // Only -1 means unexamined; -2 records an earlier finding that the resource needs no node.
    if (resource->GetStreamNode() != -1)
    {
        return -1;
    }
    // Ends a reference cycle: with A -> B -> A, the inner visit to A returns -1, so B does not
    // list A as a child.
    if (!visited.Insert(resource, 1))
    {
        return -1;
    }

    Array<CoreObject*> references;
    resource->CollectReferences(references);
    bool streamable = resource->IsStreamable();
    uint32_t word = resource->GetReferenceWord();
    bool mayStream = streamable && (word & ObjectFlagStreamed) && !(word & ObjectFlagNoStreaming);

    Array<int> children;
    for (CoreObject* object : references)
    {
        Resource* child = object ? RttiCast<Resource>(object) : nullptr;
        if (!child)
        {
            continue;
        }
        int childNode = BuildNode(child, visited);
        // Two references to the same child make one entry, so this parent raises the child's mark
        // only once.
        if (childNode >= 0 && !children.Contains(childNode))
        {
            children.Add(childNode);
        }
    }

    if (!mayStream && children.IsEmpty())
    {
        resource->SetStreamNode(-2);
        return -1;
    }
    int classIndex = FindNearestClass(resource->GetClassDescriptor());
    // The resource stays at -1 here and at the limit check below, so a later build examines it
    // again, unlike the -2 case above.
    if (classIndex < 0)
    {
        return -1;
    }

    // Uses streamable, not mayStream: a resource kept only for its children still gets the
    // importance field and a place in its class list.
    uint16_t flags = streamable ? NodeStreamable : NodeResident;
    if (streamable && resource->IsDataLoaded())
    {
        flags |= NodeResident;
    }
    if (resource->HasReadyCheck())
    {
        flags |= NodeHasReadyCheck;
    }
    // The child count must fit its 16 bits; a node that cannot be written is left out like one beyond the block.
    if (mBlock.GetCount() >= kMaxBlockBytes || children.GetCount() > 0xFFFF)
    {
        return -1;
    }

    // The check above keeps this offset below 0x80000, so the largest id is 0x7FFF8 / 8 = 0xFFFF
    // and fits 16 bits.
    int node = mBlock.GetCount();
    int count = children.GetCount();
    // Must agree with GetNodeSize, which cannot be asked yet because it reads the count and flags
    // written below.
    int size = ((16 + 2 * count + ((flags & NodeStreamable) ? 2 : 0)) + 7) & ~7;
    mBlock.SetCount(node + size);
    std::memset(mBlock.GetData() + node, 0, static_cast<size_t>(size));
    Write32(node, static_cast<uint32_t>(mResources.GetCount()));
    mResources.Add(resource);
    Write16(node + 4, static_cast<uint16_t>(count));
    // The class index takes the top four bits, which is why AddClass stops at 16 classes.
    Write16(node + 6, static_cast<uint16_t>(flags | (classIndex << kClassShift)));
    Write32(node + 8, mDefaultTime);
    Write32(node + 12, mDefaultWorkWord);
    for (int i = 0; i < count; ++i)
    {
        Write16(node + 16 + 2 * i, static_cast<uint16_t>(children[i] / 8));
        RaiseParentMark(children[i]);
    }

    if (flags & NodeStreamable)
    {
        mClasses[classIndex].mNodes.Add(static_cast<uint16_t>(node / 8));
    }
    ++mNodeCount;
    // Set only after the children are built; until then the visited set alone stops a cycle back
    // to this resource.
    resource->SetStreamNode(node);
    return node;
}

void StreamingGraph::BuildAll(ObjectDatabase* database)
{
    if (!database)
    {
        return;
    }
    Array<CoreObject*> objects;
    database->FindAllObjectsOfClass(&Resource::StaticClassDescriptor, objects);
    for (CoreObject* object : objects)
    {
        Resource* resource = RttiCast<Resource>(object);
        if (resource)
        {
            StreamVisitedSet visited(kVisitedCapacity, 80);
            BuildNode(resource, visited);
        }
        if (mProgressCallback)
        {
            mProgressCallback(1);
        }
    }
}

void StreamingGraph::SetNodeState(int node, uint16_t set, uint16_t clear, uint32_t time)
{
    SetTime(node, time);
    // A bit in both masks ends up set. To change the load state, clear its whole mask: 0x00A1 with
    // set 0x0100 and clear 0x0180 becomes 0x0121.
    SetFlags(node, static_cast<uint16_t>(set | (GetFlags(node) & ~clear)));
}

void StreamingGraph::SetNodeStateInSubtree(int node, uint16_t set, uint16_t clear, uint32_t time)
{
    SetNodeState(node, set, clear, time);
    int count = GetChildCount(node);
    for (int i = 0; i < count; ++i)
    {
        SetNodeStateInSubtree(GetChild(node, i), set, clear, time);
    }
}

void StreamingGraph::MarkSubtreeTime(int node, uint32_t time)
{
    // Keeps shared subtrees from being walked again for the same time. It also means that children
    // of a node stamped alone with this time are not reached.
    if (GetTime(node) == time)
    {
        return;
    }
    SetTime(node, time);
    int count = GetChildCount(node);
    for (int i = 0; i < count; ++i)
    {
        MarkSubtreeTime(GetChild(node, i), time);
    }
}

void StreamingGraph::RefreshExclusiveOwnership()
{
    mMarksDirty = false;
    for (int node = 0; node < GetBlockSize(); node = GetNextNode(node))
    {
        if (Read32(node) == 0)
        {
            continue;
        }
        bool exclusive = true;
        int count = GetChildCount(node);
        for (int i = 0; i < count && exclusive; ++i)
        {
            uint16_t childFlags = GetFlags(GetChild(node, i));
            // A shared node blocks the bit all the way up: with A -> B, A -> C and B -> C, C has
            // two parents, so B fails, and then A fails through B. A node without children passes.
            exclusive = (childFlags & NodeParentMask) == NodeOneParent && (childFlags & NodeExclusive);
        }
        if (exclusive)
        {
            SetFlags(node, GetFlags(node) | NodeExclusive);
        }
    }
}

bool StreamingGraph::IsExclusive(int node)
{
    if (mMarksDirty)
    {
        RefreshExclusiveOwnership();
    }
    return (GetFlags(node) & NodeExclusive) != 0;
}

void StreamingGraph::RemoveNode(Resource* resource)
{
    if (!resource || resource->GetStreamNode() < 0)
    {
        return;
    }
    int node = resource->GetStreamNode();
    uint16_t id = static_cast<uint16_t>(node / 8);
    int classIndex = GetClassIndex(node);
    if (classIndex < mClasses.GetCount())
    {
        Array<uint16_t>& nodes = mClasses[classIndex].mNodes;
        int position = nodes.Find(id);
        if (position >= 0)
        {
            nodes.RemoveAt(position);
            if (nodes.IsEmpty())
            {
                nodes.Clear(false);
            }
        }
    }
    // Back to unexamined, so a later BuildNode can append a new node for it.
    resource->SetStreamNode(-1);

    // The parent marks are counted again over the nodes that keep a resource; this node still counts.
    for (int walk = 0; walk < GetBlockSize(); walk = GetNextNode(walk))
    {
        if (Read32(walk) == 0)
        {
            continue;
        }
        // Clearing and raising fit in one walk because a child's marks are cleared before any of
        // its parents is reached.
        SetFlags(walk, static_cast<uint16_t>(GetFlags(walk) & ~NodeParentMask));
        int count = GetChildCount(walk);
        for (int i = 0; i < count; ++i)
        {
            RaiseParentMark(GetChild(walk, i));
        }
    }
    RefreshExclusiveOwnership();

    // The entry is emptied rather than taken out, since other nodes store indices into this table.
    // It must happen before the node's own index is zeroed.
    mResources[static_cast<int>(Read32(node))] = nullptr;
    Write32(node, 0);
    SetTime(node, 0);
    // The streamable bit and the child count survive because GetNodeSize needs them to step over
    // the removed node.
    SetFlags(node, static_cast<uint16_t>(GetFlags(node) & NodeStreamable));
}

void StreamingGraph::RefreshNodeStates(StreamingManager* manager)
{
    for (int node = 0; node < GetBlockSize(); node = GetNextNode(node))
    {
        uint16_t flags = GetFlags(node);
        if (!(flags & NodeResident))
        {
            // Parents come later in the walk and see the cleared bits, so one absent child keeps
            // its whole chain of parents from being complete.
            SetFlags(node, static_cast<uint16_t>(flags & ~(NodeReady | NodeComplete)));
            continue;
        }
        bool allReady = true;
        bool allComplete = true;
        int count = GetChildCount(node);
        for (int i = 0; i < count; ++i)
        {
            uint16_t childFlags = GetFlags(GetChild(node, i));
            allReady = allReady && (childFlags & NodeReady);
            allComplete = allComplete && (childFlags & NodeComplete);
        }
        bool ready = allReady;
        if (flags & NodeHasReadyCheck)
        {
            Resource* resource = GetResource(node);
            // The resource's own answer replaces the children's result instead of adding to it, so
            // such a node can be ready while a child is not.
            ready = resource && resource->IsReady(manager);
        }
        flags = static_cast<uint16_t>(flags & ~(NodeReady | NodeComplete));
        flags |= ready ? NodeReady : 0;
        flags |= allComplete ? NodeComplete : 0;
        SetFlags(node, flags);
    }
}

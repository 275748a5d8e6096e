#pragma once

#include "base/containers/Array.h"
#include "base/containers/HashMap.h"

#include <cstdint>
#include <cstring>

class ClassDescriptor;
class ObjectDatabase;
class Resource;
class StreamingManager;

// Key policy of the identifier tables keyed by resource: the object-address hash of the resource's guest address.
uint32_t HashResourceKey(Resource* resource);
using ResourceKeyPolicy = HashKeyFunction<&HashResourceKey>;

// Resources already met by one graph build (reference cycles end there).
using StreamVisitedSet = HashMap<Resource*, uint8_t, ResourceKeyPolicy>;

// A registered resource class of the graph and its streamable nodes, by id, in creation order.
struct StreamGraphClass
{
    const ClassDescriptor* mClass = nullptr;
    Array<uint16_t> mNodes;
};

// The resource graph of streaming: for every resource that takes part, the streaming resources it refers to, whether
// its data and everything below it are present, how many parents it has, its class, when it was last used and how
// important it is. Nodes lie one after another in one block, children always before their parents; a node's offset
// is a multiple of 8 and its id is the offset / 8, so the block holds at most 512 KB. Removal only marks a node: the
// block is never compacted until the graph is reset.
//
// Node layout: +0 resource (an index into the graph's resource table; 0 for a removed node), +4 child count, +6 flags,
// +8 time, +12 work word, +16 the children's ids, then the importance when the node is streamable; the size is
// rounded up to 8.
class StreamingGraph
{
public:
    // Node flags.
    static constexpr uint16_t NodeResident = 0x0001;
    static constexpr uint16_t NodeComplete = 0x0002;
    static constexpr uint16_t NodeReady = 0x0004;
    static constexpr uint16_t NodeHasReadyCheck = 0x0008;
    static constexpr uint16_t NodeStreamable = 0x0020;
    static constexpr uint16_t NodeLoadStateMask = 0x0180;
    static constexpr uint16_t NodeQueued = 0x0080;
    static constexpr uint16_t NodeReading = 0x0100;
    static constexpr uint16_t NodeUnloadPending = 0x0180;
    static constexpr uint16_t NodeParentMask = 0x0600;
    static constexpr uint16_t NodeOneParent = 0x0200;
    static constexpr uint16_t NodeManyParents = 0x0400;
    static constexpr uint16_t NodeExclusive = 0x0800;
    static constexpr uint16_t NodeClassMask = 0xF000;
    static constexpr int kClassShift = 12;

    static constexpr int kMaxClasses = 16;
    static constexpr int kMaxBlockBytes = 0x80000;
    static constexpr int kVisitedCapacity = 128;

    StreamingGraph();
    ~StreamingGraph();
    StreamingGraph(const StreamingGraph&) = delete;
    StreamingGraph& operator=(const StreamingGraph&) = delete;

    // Every resource that still has a node is unexamined again; the nodes, the classes and their lists go.
    void Reset();

    int FindClass(const ClassDescriptor* cls) const;
    // The existing index, -1 when 16 classes exist, else the index of the new class.
    int AddClass(const ClassDescriptor* cls);
    // The class with the smallest inheritance depth from cls, or -1.
    int FindNearestClass(const ClassDescriptor* cls) const;
    int GetClassCount() const { return mClasses.GetCount(); }
    const StreamGraphClass& GetClass(int index) const { return mClasses[index]; }

    // The resource's node offset, building it and the nodes below it when needed; -1 when it gets none.
    int BuildNode(Resource* resource);
    int BuildNode(Resource* resource, StreamVisitedSet& visited);
    // Builds the nodes of every resource of the database, in the database's order, with the progress callback after
    // each.
    void BuildAll(ObjectDatabase* database);

    // time = time; flags = set | (flags & ~clear).
    void SetNodeState(int node, uint16_t set, uint16_t clear, uint32_t time);
    // The same for the node and everything below it (a shared node as often as it is reached).
    void SetNodeStateInSubtree(int node, uint16_t set, uint16_t clear, uint32_t time);
    // Sets the time of the node and everything below it, not descending below a node that has it already.
    void MarkSubtreeTime(int node, uint32_t time);
    bool IsExclusive(int node);
    // Takes the resource's node out of the graph (Algorithms of removal); nothing for a resource without one.
    void RemoveNode(Resource* resource);
    // Recomputes the ready and complete bits of every node, children first.
    void RefreshNodeStates(StreamingManager* manager);

    int GetClassIndex(int node) const { return (GetFlags(node) & NodeClassMask) >> kClassShift; }
    void SetClassIndex(int node, int index)
    {
        SetFlags(node, static_cast<uint16_t>((GetFlags(node) & ~NodeClassMask) | (index << kClassShift)));
    }
    uint16_t GetImportance(int node) const { return Read16(node + 16 + 2 * GetChildCount(node)); }
    void SetImportance(int node, uint16_t value) { Write16(node + 16 + 2 * GetChildCount(node), value); }

    // Node fields.
    Resource* GetResource(int node) const { return mResources[static_cast<int>(Read32(node))]; }
    int GetChildCount(int node) const { return Read16(node + 4); }
    // The offset of the child.
    int GetChild(int node, int index) const { return Read16(node + 16 + 2 * index) * 8; }
    uint16_t GetFlags(int node) const { return Read16(node + 6); }
    void SetFlags(int node, uint16_t flags) { Write16(node + 6, flags); }
    uint32_t GetTime(int node) const { return Read32(node + 8); }
    void SetTime(int node, uint32_t time) { Write32(node + 8, time); }
    uint32_t GetWorkWord(int node) const { return Read32(node + 12); }
    void SetWorkWord(int node, uint32_t word) { Write32(node + 12, word); }
    int GetNodeSize(int node) const;

    // The walk over the block: from 0, each node followed by the next at its offset + its size.
    int GetBlockSize() const { return mBlock.GetCount(); }
    int GetNextNode(int node) const { return node + GetNodeSize(node); }
    int GetNodeCount() const { return mNodeCount; }
    bool AreMarksDirty() const { return mMarksDirty; }

    void SetDefaultTime(uint32_t time) { mDefaultTime = time; }
    void SetDefaultWorkWord(uint32_t word) { mDefaultWorkWord = word; }
    void SetProgressCallback(void (*callback)(int)) { mProgressCallback = callback; }

private:
    void RefreshExclusiveOwnership();
    void RaiseParentMark(int node);

    uint16_t Read16(int offset) const
    {
        uint16_t value;
        std::memcpy(&value, mBlock.GetData() + offset, sizeof(value));
        return value;
    }
    uint32_t Read32(int offset) const
    {
        uint32_t value;
        std::memcpy(&value, mBlock.GetData() + offset, sizeof(value));
        return value;
    }
    void Write16(int offset, uint16_t value) { std::memcpy(mBlock.GetData() + offset, &value, sizeof(value)); }
    void Write32(int offset, uint32_t value) { std::memcpy(mBlock.GetData() + offset, &value, sizeof(value)); }

    int32_t mNodeCount = 0;
    bool mMarksDirty = true;
    Array<uint8_t> mBlock;
    Array<StreamGraphClass> mClasses;
    uint32_t mDefaultTime = 0xFFFFFFFFu;
    uint32_t mDefaultWorkWord = 0;
    void (*mProgressCallback)(int) = nullptr;
    // The nodes' resources: a node stores its index here, so that it keeps its 8-byte granularity whatever the width
    // of a pointer. Entry 0 is the removed node's none.
    Array<Resource*> mResources;
};

#pragma once

#include "base/containers/Array.h"
#include "base/math/Box.h"
#include "base/math/Vector.h"
#include "core/world/KdTreeObject.h"

#include <cstdint>

class ConvexVolume;
class KdTreeQuery;
class KdTreeSegmentQuery;

// The spatial index of objects by their axis-aligned boxes. Each object is kept in the deepest node whose region holds
// its box; a node's region is what the splits on its path from the root leave, and an object whose box touches or
// crosses a node's split stays in that node. The splits change only in Rebuild, which chooses them from the boxes held;
// until then objects are filed under the existing splits.
//
// An object embeds a KdTreeObject part, whose node reference is the tree's only link back to it: Insert and Update set
// it, Remove and Clear reset it. Queries hand back KdTreeObject pointers in tree order (a node's own records in list
// order, then its lower subtree, then its upper subtree); every test counts touching as overlapping. Collecting
// queries take a result buffer from the scratchpad stack, so they may nest (a visit's callback may query again).
//
// Main thread only. The tree must not change while one of its queries walks it. It reports no errors: Remove and
// Update on an object in no tree do nothing.

// One object's record in its node: its box and its KdTreeObject part, laid out as two 16-byte quadwords that start
// with the minimum and the maximum.
struct alignas(16) KdTreeObjectData
{
    Vector3 mMin;
    uint32_t mUnused0 = 0;
    Vector3 mMax;
    uint32_t mUnused1 = 0;
    KdTreeObject* mObject = nullptr;

    Box GetBox() const { return Box(mMin, mMax); }
};

// A node: its split and children, and the records of the objects it holds. Copying copies the split and children and
// the record list.
class KdTreeNode
{
public:
    static constexpr uint16_t kNoChild = 0xffff;

    KdTreeNode() = default;
    KdTreeNode(const KdTreeNode&) = default;
    KdTreeNode& operator=(const KdTreeNode& source);

    uint32_t mAxis = 0; // 0 x, 1 y, 2 z
    float mSplit = 0.0f;
    uint16_t mLower = kNoChild; // holds objects wholly below the split
    uint16_t mUpper = kNoChild; // holds objects wholly above it
    Array<KdTreeObjectData> mRecords;
};

class KdTree
{
public:
    // Child references are 16-bit node indices with 0xFFFF meaning none.
    static constexpr int kMaxNodes = 0xffff;
    // A range of this many records or fewer is not split.
    static constexpr int kLeafRecords = 8;
    // Where no split bounds a region, it ends here.
    static constexpr float kRegionLimit = 1e10f;

    // The visit callbacks: false ends the whole walk.
    using Visitor = bool (*)(void* context, KdTreeObject* object);

    KdTree();
    ~KdTree();
    KdTree(const KdTree&) = delete;
    KdTree& operator=(const KdTree&) = delete;

    void Insert(KdTreeObject* object, const Box& box);
    void Remove(KdTreeObject* object);
    void RemoveIfPresent(KdTreeObject* object);
    // The object's node reference is set and that node is reachable from the root.
    bool Contains(const KdTreeObject* object) const;
    // Refiles the object when its new box belongs to another node, else rewrites its record in place.
    void Update(KdTreeObject* object, const Box& box);
    // Chooses all splits afresh from the boxes held and refiles every object.
    void Rebuild();
    // Empties every reachable node and unlinks all children; the node array keeps its size.
    void Clear();
    int CountObjects() const;
    // The list is freed, then filled with every object in tree order.
    void CollectObjects(Array<KdTreeObject*>& out) const;
    // The node that would hold the box.
    KdTreeNode* FindNode(const Box& box);
    // Destroys all nodes and makes count empty ones.
    void SetNodeCount(int count);

    int GetNodeCount() const { return mNodeCount; }
    KdTreeNode& GetNode(int index)
    {
        DROVMARK_ASSERT(index >= 0 && index < mNodeCount);
        return mNodes[index];
    }
    const KdTreeNode& GetNode(int index) const
    {
        DROVMARK_ASSERT(index >= 0 && index < mNodeCount);
        return mNodes[index];
    }

    // Chooses the split of nodes[node] over records [first, end), reorders those records into below, straddling and
    // above, and builds children while both outer groups hold records and the node array stays within nodeLimit.
    // Objects are not filed.
    static void BuildNode(int node, KdTreeObjectData* records, int first, int end, Array<KdTreeNode>& nodes,
                          int nodeLimit = kMaxNodes);
    // The cost of splitting records [first, end) on the axis at the value: the largest float when one side is empty.
    static float SplitCost(const KdTreeObjectData* records, int first, int end, int axis, float value);

    // Queries. Those with an output list empty it first (keeping its buffer).
    void QueryBox(const Box& box, Array<KdTreeObject*>& out);
    void QueryVisitor(const Box& box, KdTreeQuery& query);
    void QueryBoxFiltered(const Box& box, Visitor callback, void* context);
    void VisitPoint(const Vector3& point, Visitor callback, void* context);
    void QuerySphere(const Sphere& sphere, Array<KdTreeObject*>& out);
    void VisitSphere(const Sphere& sphere, Visitor callback, void* context);
    void QuerySegment(const Segment& segment, KdTreeSegmentQuery& query);
    // Objects in a region wholly inside the volume come back with clip state 0 untested; the others are tested and
    // come back with clip state 2.
    void QueryVolume(const ConvexVolume& volume, Array<KdTreeObject*>& out);
    // As QueryVolume and QueryBox, less the objects wholly inside one of the occluders; a region wholly inside one
    // hides its whole subtree.
    void QueryVolumeOccluded(const ConvexVolume& volume, const Array<ConvexVolume>& occluders,
                             Array<KdTreeObject*>& out);
    void QueryBoxOccluded(const Box& box, const Array<ConvexVolume>& occluders, Array<KdTreeObject*>& out);

private:
    void DestroyNodes();
    bool IsReachable(int index, const KdTreeNode* target) const;
    void ClearNode(int index);
    int CountNode(int index) const;
    void CollectNode(int index, Array<KdTreeObject*>& out) const;
    // The records of the subtree in tree order.
    void GatherRecords(int index, Array<KdTreeObjectData>& out) const;

    void* mRawNodes = nullptr; // owned; mNodes is its first 64-byte boundary
    int mNodeCount = 0;
    KdTreeNode* mNodes = nullptr;
};

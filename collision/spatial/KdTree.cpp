#include "collision/spatial/KdTree.h"

#include "base/math/ConvexVolume.h"
#include "base/system/Heap.h"
#include "collision/spatial/KdTreeQuery.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <new>
#include <utility>

namespace
{

constexpr size_t kNodeAlignment = 64;
constexpr float kStraddleWeight = 20.0f;
constexpr float kImbalanceKnee = 0.25f;
constexpr uint32_t kAllPlanes = 0xffffffffu;
// A segment shorter than this (squared) has no direction and is tested as its box: 2^-79.
constexpr float kTinySquaredLength = 1.6543612e-24f;

const Box kWholeRegion(Vector3(-KdTree::kRegionLimit, -KdTree::kRegionLimit, -KdTree::kRegionLimit),
                       Vector3(KdTree::kRegionLimit, KdTree::kRegionLimit, KdTree::kRegionLimit));

bool OverlapsBox(const KdTreeObjectData& record, const Box& query)
{
    return record.mMax.x >= query.mMin.x && record.mMax.y >= query.mMin.y && record.mMax.z >= query.mMin.z &&
           query.mMax.x >= record.mMin.x && query.mMax.y >= record.mMin.y && query.mMax.z >= record.mMin.z;
}

bool ContainsPoint(const KdTreeObjectData& record, const Vector3& p)
{
    return p.x >= record.mMin.x && p.y >= record.mMin.y && p.z >= record.mMin.z && record.mMax.x >= p.x &&
           record.mMax.y >= p.y && record.mMax.z >= p.z;
}

float AxisDistance(float c, float min, float max)
{
    if (c < min)
    {
        return min - c;
    }
    if (c > max)
    {
        return c - max;
    }
    return 0.0f;
}

bool TouchesSphere(const KdTreeObjectData& record, const Sphere& sphere)
{
    float dx = AxisDistance(sphere.mCentre.x, record.mMin.x, record.mMax.x);
    float dy = AxisDistance(sphere.mCentre.y, record.mMin.y, record.mMax.y);
    float dz = AxisDistance(sphere.mCentre.z, record.mMin.z, record.mMax.z);
    return dx * dx + dy * dy + dz * dz <= sphere.mRadius * sphere.mRadius;
}

Box EnclosingBox(const Sphere& sphere)
{
    Vector3 r(sphere.mRadius, sphere.mRadius, sphere.mRadius);
    return Box(sphere.mCentre - r, sphere.mCentre + r);
}

// What the segment test needs of the segment, worked out once per query.
struct SegmentShape
{
    explicit SegmentShape(const Segment& segment)
    {
        const Vector3& p0 = segment.mStart;
        const Vector3& p1 = segment.mEnd;
        mBox = Box(Vector3(std::fmin(p0.x, p1.x), std::fmin(p0.y, p1.y), std::fmin(p0.z, p1.z)),
                   Vector3(std::fmax(p0.x, p1.x), std::fmax(p0.y, p1.y), std::fmax(p0.z, p1.z)));
        Vector3 d = p1 - p0;
        float squared = d.LengthSquared();
        mDirection = squared < kTinySquaredLength ? Vector3::Zero : d * (1.0f / std::sqrt(squared));
        mAbsDirection = Vector3(std::fabs(mDirection.x), std::fabs(mDirection.y), std::fabs(mDirection.z));
        mDoubledStart = p0 + p0;
    }

    // The segment's box must overlap the record's; then the three cross-product axes of the direction and the box's
    // axes must not separate them (equality is a hit).
    bool Touches(const KdTreeObjectData& record) const
    {
        if (!OverlapsBox(record, mBox))
        {
            return false;
        }
        Vector3 e = record.mMax - record.mMin;
        Vector3 D = mDoubledStart - (record.mMin + record.mMax);
        const Vector3& d = mDirection;
        const Vector3& a = mAbsDirection;
        if (std::fabs(d.y * D.z - d.z * D.y) > e.y * a.z + e.z * a.y)
        {
            return false;
        }
        if (std::fabs(d.z * D.x - d.x * D.z) > e.x * a.z + e.z * a.x)
        {
            return false;
        }
        return !(std::fabs(d.x * D.y - d.y * D.x) > e.x * a.y + e.y * a.x);
    }

    Box mBox;
    Vector3 mDirection;
    Vector3 mAbsDirection;
    Vector3 mDoubledStart;
};

// The walk of the box-shaped queries: records that pass the test are handed to emit in tree order; children are
// entered where the query box reaches them. False from emit ends the whole walk.
template <typename Test, typename Emit>
bool WalkBox(const KdTreeNode* nodes, int index, const Box& query, const Test& test, const Emit& emit)
{
    const KdTreeNode& node = nodes[index];
    for (const KdTreeObjectData& record : node.mRecords)
    {
        if (test(record) && !emit(record.mObject))
        {
            return false;
        }
    }
    int axis = static_cast<int>(node.mAxis);
    if (node.mLower != KdTreeNode::kNoChild && query.mMin[axis] <= node.mSplit &&
        !WalkBox(nodes, node.mLower, query, test, emit))
    {
        return false;
    }
    if (node.mUpper != KdTreeNode::kNoChild && node.mSplit <= query.mMax[axis] &&
        !WalkBox(nodes, node.mUpper, query, test, emit))
    {
        return false;
    }
    return true;
}

// An emitter that collects into a result buffer with the clip state of a tested object.
struct Collect
{
    bool operator()(KdTreeObject* object) const
    {
        object->mClipState = KdTreeObject::kClipTested;
        buffer.Add(object);
        return true;
    }
    KdTreeResultBuffer& buffer;
};

struct Visit
{
    bool operator()(KdTreeObject* object) const { return callback(context, object); }
    KdTree::Visitor callback;
    void* context;
};

// The state of a volume walk: the volume (copied: its box test keeps a cache), the region of the node being walked,
// and the occluders still in play at the top of the list.
struct VolumeWalk
{
    VolumeWalk(KdTreeResultBuffer& resultBuffer, const KdTreeNode* treeNodes, const Array<ConvexVolume>* occluderList)
        : buffer(&resultBuffer), nodes(treeNodes)
    {
        if (occluderList != nullptr)
        {
            occluders.Reserve(occluderList->GetCount());
            for (const ConvexVolume& occluder : *occluderList)
            {
                occluders.Add(&occluder);
            }
        }
    }

    ConvexVolume volume;
    Box region = kWholeRegion;
    Array<const ConvexVolume*> occluders;
    KdTreeResultBuffer* buffer;
    const KdTreeNode* nodes;
};

void TakeRecords(const KdTreeNode& node, VolumeWalk& walk, int state)
{
    for (const KdTreeObjectData& record : node.mRecords)
    {
        if (state == VolumeInside)
        {
            record.mObject->mClipState = KdTreeObject::kClipNone;
            walk.buffer->Add(record.mObject);
        }
        else if (walk.volume.IntersectsBox(record.GetBox()))
        {
            record.mObject->mClipState = KdTreeObject::kClipTested;
            walk.buffer->Add(record.mObject);
        }
    }
}

// Visits the children of a node with the region narrowed to each, restoring it after.
template <typename Child>
void WalkChildren(const KdTreeNode& node, Box& region, const Child& child)
{
    int axis = static_cast<int>(node.mAxis);
    if (node.mLower != KdTreeNode::kNoChild)
    {
        float saved = region.mMax[axis];
        region.mMax[axis] = node.mSplit;
        child(node.mLower);
        region.mMax[axis] = saved;
    }
    if (node.mUpper != KdTreeNode::kNoChild)
    {
        float saved = region.mMin[axis];
        region.mMin[axis] = node.mSplit;
        child(node.mUpper);
        region.mMin[axis] = saved;
    }
}

void WalkVolume(VolumeWalk& walk, int index, int state)
{
    if (state != VolumeInside)
    {
        state = walk.volume.ClassifyBox(walk.region, kAllPlanes);
        if (state == VolumeOutside)
        {
            return;
        }
    }
    const KdTreeNode& node = walk.nodes[index];
    TakeRecords(node, walk, state);
    WalkChildren(node, walk.region, [&](int child) { WalkVolume(walk, child, state); });
}

// Drops the occluders [0, count) that miss the region, swapping each with the last one still in play. True when one of
// them holds the whole region, which hides the node and its subtree.
bool SortOccluders(VolumeWalk& walk, int& count)
{
    int i = 0;
    while (i < count)
    {
        int c = walk.occluders[i]->ClassifyBox(walk.region, kAllPlanes);
        if (c == VolumeOutside)
        {
            std::swap(walk.occluders[i], walk.occluders[count - 1]);
            --count;
        }
        else if (c == VolumeInside)
        {
            return true;
        }
        else
        {
            ++i;
        }
    }
    return false;
}

bool IsOccluded(const VolumeWalk& walk, int count, const Box& box)
{
    for (int i = 0; i < count; ++i)
    {
        if (walk.occluders[i]->ContainsBox(box, kAllPlanes))
        {
            return true;
        }
    }
    return false;
}

void WalkVolumeOccluded(VolumeWalk& walk, int index, int state, int count)
{
    if (count == 0)
    {
        WalkVolume(walk, index, state);
        return;
    }
    if (SortOccluders(walk, count))
    {
        return;
    }
    if (state != VolumeInside)
    {
        state = walk.volume.ClassifyBox(walk.region, kAllPlanes);
        if (state == VolumeOutside)
        {
            return;
        }
    }
    const KdTreeNode& node = walk.nodes[index];
    for (const KdTreeObjectData& record : node.mRecords)
    {
        bool inside = state == VolumeInside;
        if (!inside && !walk.volume.IntersectsBox(record.GetBox()))
        {
            continue;
        }
        if (IsOccluded(walk, count, record.GetBox()))
        {
            continue;
        }
        record.mObject->mClipState = inside ? KdTreeObject::kClipNone : KdTreeObject::kClipTested;
        walk.buffer->Add(record.mObject);
    }
    WalkChildren(node, walk.region, [&](int child) { WalkVolumeOccluded(walk, child, state, count); });
}

void WalkBoxOccluded(VolumeWalk& walk, int index, const Box& query, int count)
{
    const KdTreeNode* nodes = walk.nodes;
    if (count == 0)
    {
        WalkBox(
            nodes, index, query, [&](const KdTreeObjectData& r) { return OverlapsBox(r, query); },
            Collect{*walk.buffer});
        return;
    }
    if (SortOccluders(walk, count))
    {
        return;
    }
    const KdTreeNode& node = nodes[index];
    for (const KdTreeObjectData& record : node.mRecords)
    {
        if (OverlapsBox(record, query) && !IsOccluded(walk, count, record.GetBox()))
        {
            record.mObject->mClipState = KdTreeObject::kClipTested;
            walk.buffer->Add(record.mObject);
        }
    }
    int axis = static_cast<int>(node.mAxis);
    if (node.mLower != KdTreeNode::kNoChild && query.mMin[axis] <= node.mSplit)
    {
        float saved = walk.region.mMax[axis];
        walk.region.mMax[axis] = node.mSplit;
        WalkBoxOccluded(walk, node.mLower, query, count);
        walk.region.mMax[axis] = saved;
    }
    if (node.mUpper != KdTreeNode::kNoChild && node.mSplit <= query.mMax[axis])
    {
        float saved = walk.region.mMin[axis];
        walk.region.mMin[axis] = node.mSplit;
        WalkBoxOccluded(walk, node.mUpper, query, count);
        walk.region.mMin[axis] = saved;
    }
}

bool IsBelow(const KdTreeObjectData& record, int axis, float split)
{
    return record.mMax[axis] < split;
}

bool IsAbove(const KdTreeObjectData& record, int axis, float split)
{
    return split < record.mMin[axis];
}

} // namespace

// ---------------------------------------------------------------------------------------------------------------------
// Nodes

KdTreeNode& KdTreeNode::operator=(const KdTreeNode& source)
{
    mAxis = source.mAxis;
    mSplit = source.mSplit;
    mLower = source.mLower;
    mUpper = source.mUpper;
    if (this != &source)
    {
        mRecords.Clear(true);
        mRecords.SetCapacity(source.mRecords.GetCount());
        mRecords.Append(source.mRecords);
    }
    return *this;
}

// ---------------------------------------------------------------------------------------------------------------------
// Life cycle and maintenance

KdTree::KdTree()
{
    SetNodeCount(1);
}

KdTree::~KdTree()
{
    Clear();
    DestroyNodes();
}

void KdTree::DestroyNodes()
{
    for (int i = 0; i < mNodeCount; ++i)
    {
        mNodes[i].~KdTreeNode();
    }
    Heap::Free(mRawNodes);
    mRawNodes = nullptr;
    mNodes = nullptr;
    mNodeCount = 0;
}

void KdTree::SetNodeCount(int count)
{
    DROVMARK_ASSERT(count >= 1 && count <= kMaxNodes);
    // No object may keep a reference into the nodes about to go.
    Clear();
    DestroyNodes();
    mRawNodes = Heap::AllocateAligned(sizeof(KdTreeNode) * static_cast<size_t>(count), kNodeAlignment);
    mNodes = static_cast<KdTreeNode*>(mRawNodes);
    for (int i = 0; i < count; ++i)
    {
        new (&mNodes[i]) KdTreeNode();
    }
    mNodeCount = count;
}

KdTreeNode* KdTree::FindNode(const Box& box)
{
    int index = 0;
    for (;;)
    {
        const KdTreeNode& node = mNodes[index];
        int axis = static_cast<int>(node.mAxis);
        if (node.mLower != KdTreeNode::kNoChild && box.mMax[axis] < node.mSplit)
        {
            index = node.mLower;
        }
        else if (node.mUpper != KdTreeNode::kNoChild && node.mSplit < box.mMin[axis])
        {
            index = node.mUpper;
        }
        else
        {
            return &mNodes[index];
        }
    }
}

void KdTree::Insert(KdTreeObject* object, const Box& box)
{
    KdTreeNode* node = FindNode(box);
    KdTreeObjectData record;
    record.mMin = box.mMin;
    record.mMax = box.mMax;
    record.mObject = object;
    object->mNode = node;
    node->mRecords.Add(record);
}

void KdTree::Remove(KdTreeObject* object)
{
    KdTreeNode* node = object->GetNode();
    if (node == nullptr)
    {
        return;
    }
    object->mNode = nullptr;
    Array<KdTreeObjectData>& records = node->mRecords;
    for (int i = 0; i < records.GetCount(); ++i)
    {
        if (records[i].mObject == object)
        {
            int last = records.GetCount() - 1;
            if (i != last)
            {
                records[i] = records[last];
            }
            records.SetCount(last);
            if (last == 0)
            {
                records.Clear(false);
            }
            return;
        }
    }
}

void KdTree::RemoveIfPresent(KdTreeObject* object)
{
    if (Contains(object))
    {
        Remove(object);
    }
}

bool KdTree::IsReachable(int index, const KdTreeNode* target) const
{
    const KdTreeNode& node = mNodes[index];
    if (&node == target)
    {
        return true;
    }
    return (node.mLower != KdTreeNode::kNoChild && IsReachable(node.mLower, target)) ||
           (node.mUpper != KdTreeNode::kNoChild && IsReachable(node.mUpper, target));
}

bool KdTree::Contains(const KdTreeObject* object) const
{
    const KdTreeNode* node = object->GetNode();
    return node != nullptr && IsReachable(0, node);
}

void KdTree::Update(KdTreeObject* object, const Box& box)
{
    KdTreeNode* node = object->GetNode();
    if (node == nullptr)
    {
        return;
    }
    KdTreeNode* target = FindNode(box);
    if (target != node)
    {
        Remove(object);
        Insert(object, box);
        return;
    }
    object->mNode = node;
    for (KdTreeObjectData& record : node->mRecords)
    {
        if (record.mObject == object)
        {
            record.mMin = box.mMin;
            record.mMax = box.mMax;
            return;
        }
    }
}

void KdTree::ClearNode(int index)
{
    KdTreeNode& node = mNodes[index];
    for (KdTreeObjectData& record : node.mRecords)
    {
        record.mObject->mNode = nullptr;
    }
    node.mRecords.Clear(false);
    if (node.mLower != KdTreeNode::kNoChild)
    {
        ClearNode(node.mLower);
        node.mLower = KdTreeNode::kNoChild;
    }
    if (node.mUpper != KdTreeNode::kNoChild)
    {
        ClearNode(node.mUpper);
        node.mUpper = KdTreeNode::kNoChild;
    }
}

void KdTree::Clear()
{
    if (mNodeCount > 0)
    {
        ClearNode(0);
    }
}

int KdTree::CountNode(int index) const
{
    const KdTreeNode& node = mNodes[index];
    int count = node.mRecords.GetCount();
    if (node.mLower != KdTreeNode::kNoChild)
    {
        count += CountNode(node.mLower);
    }
    if (node.mUpper != KdTreeNode::kNoChild)
    {
        count += CountNode(node.mUpper);
    }
    return count;
}

int KdTree::CountObjects() const
{
    return CountNode(0);
}

void KdTree::CollectNode(int index, Array<KdTreeObject*>& out) const
{
    const KdTreeNode& node = mNodes[index];
    for (const KdTreeObjectData& record : node.mRecords)
    {
        out.Add(record.mObject);
    }
    if (node.mLower != KdTreeNode::kNoChild)
    {
        CollectNode(node.mLower, out);
    }
    if (node.mUpper != KdTreeNode::kNoChild)
    {
        CollectNode(node.mUpper, out);
    }
}

void KdTree::GatherRecords(int index, Array<KdTreeObjectData>& out) const
{
    const KdTreeNode& node = mNodes[index];
    out.Append(node.mRecords);
    if (node.mLower != KdTreeNode::kNoChild)
    {
        GatherRecords(node.mLower, out);
    }
    if (node.mUpper != KdTreeNode::kNoChild)
    {
        GatherRecords(node.mUpper, out);
    }
}

void KdTree::CollectObjects(Array<KdTreeObject*>& out) const
{
    out.Clear(false);
    out.Reserve(CountObjects());
    CollectNode(0, out);
}

// ---------------------------------------------------------------------------------------------------------------------
// Building

float KdTree::SplitCost(const KdTreeObjectData* records, int first, int end, int axis, float value)
{
    int below = 0;
    int above = 0;
    int straddling = 0;
    for (int i = first; i < end; ++i)
    {
        if (IsBelow(records[i], axis, value))
        {
            ++below;
        }
        else if (IsAbove(records[i], axis, value))
        {
            ++above;
        }
        else
        {
            ++straddling;
        }
    }
    if (below == 0 || above == 0)
    {
        return FLT_MAX;
    }
    float n = static_cast<float>(end - first);
    float imbalance = static_cast<float>(std::abs(below - above)) / n;
    float straddleCost = kStraddleWeight * static_cast<float>(straddling) / n;
    if (imbalance < kImbalanceKnee)
    {
        return straddleCost + imbalance;
    }
    float over = imbalance - kImbalanceKnee;
    return straddleCost + over * over + kImbalanceKnee;
}

void KdTree::BuildNode(int node, KdTreeObjectData* records, int first, int end, Array<KdTreeNode>& nodes, int nodeLimit)
{
    if (end - first <= kLeafRecords)
    {
        return;
    }
    nodes[node].mAxis = 0;
    nodes[node].mSplit = 0.0f;

    Box bounds = Box::Empty;
    Vector3 centreSum = Vector3::Zero;
    for (int i = first; i < end; ++i)
    {
        Box box = records[i].GetBox();
        if (box.IsValid())
        {
            bounds.Extend(box);
            centreSum += (box.mMin + box.mMax) * 0.5f;
        }
    }
    Vector3 meanCentre = centreSum * (1.0f / static_cast<float>(end - first));

    float best = FLT_MAX;
    for (int axis = 0; axis < 3; ++axis)
    {
        float candidates[2] = {(bounds.mMin[axis] + bounds.mMax[axis]) * 0.5f, meanCentre[axis]};
        for (float value : candidates)
        {
            float cost = SplitCost(records, first, end, axis, value);
            if (cost < best)
            {
                best = cost;
                nodes[node].mAxis = static_cast<uint32_t>(axis);
                nodes[node].mSplit = value;
            }
        }
    }

    // Below, straddling, above. An above record swapped in from the end is examined next.
    int axis = static_cast<int>(nodes[node].mAxis);
    float split = nodes[node].mSplit;
    int lo = first;
    int hi = end;
    int i = first;
    while (i < hi)
    {
        if (IsAbove(records[i], axis, split))
        {
            std::swap(records[i], records[hi - 1]);
            --hi;
            i = std::max(i, lo);
        }
        else
        {
            if (IsBelow(records[i], axis, split))
            {
                std::swap(records[i], records[lo]);
                ++lo;
            }
            i = std::max(i + 1, lo);
        }
    }
    if (lo == first || hi == end)
    {
        return;
    }
    // Child indices are 16 bits wide: past the limit the node stays a leaf holding all its records.
    if (nodes.GetCount() + 2 > nodeLimit)
    {
        return;
    }

    int lower = nodes.GetCount();
    nodes.Add(KdTreeNode());
    nodes[node].mLower = static_cast<uint16_t>(lower);
    // The lower subtree leaves room for the upper child.
    BuildNode(lower, records, first, lo, nodes, nodeLimit - 1);
    int upper = nodes.GetCount();
    nodes.Add(KdTreeNode());
    nodes[node].mUpper = static_cast<uint16_t>(upper);
    BuildNode(upper, records, hi, end, nodes, nodeLimit);
}

void KdTree::Rebuild()
{
    int count = CountObjects();
    if (count == 0)
    {
        return;
    }
    Array<KdTreeObjectData> records;
    records.Reserve(count);
    GatherRecords(0, records);
    Clear();

    Array<KdTreeNode> built;
    built.Reserve(count);
    built.Add(KdTreeNode());
    BuildNode(0, records.GetData(), 0, count, built);

    SetNodeCount(built.GetCount());
    for (int i = 0; i < built.GetCount(); ++i)
    {
        mNodes[i].mAxis = built[i].mAxis;
        mNodes[i].mSplit = built[i].mSplit;
        mNodes[i].mLower = built[i].mLower;
        mNodes[i].mUpper = built[i].mUpper;
    }
    for (const KdTreeObjectData& record : records)
    {
        Insert(record.mObject, record.GetBox());
    }
}

// ---------------------------------------------------------------------------------------------------------------------
// Queries

void KdTree::QueryBox(const Box& box, Array<KdTreeObject*>& out)
{
    out.Clear(true);
    KdTreeResultBuffer buffer(&out);
    WalkBox(
        mNodes, 0, box, [&](const KdTreeObjectData& r) { return OverlapsBox(r, box); }, Collect{buffer});
}

void KdTree::QueryVisitor(const Box& box, KdTreeQuery& query)
{
    WalkBox(
        mNodes, 0, box, [&](const KdTreeObjectData& r) { return OverlapsBox(r, box); }, Collect{query});
}

void KdTree::QueryBoxFiltered(const Box& box, Visitor callback, void* context)
{
    WalkBox(
        mNodes, 0, box, [&](const KdTreeObjectData& r) { return OverlapsBox(r, box); }, Visit{callback, context});
}

void KdTree::VisitPoint(const Vector3& point, Visitor callback, void* context)
{
    WalkBox(
        mNodes, 0, Box(point, point), [&](const KdTreeObjectData& r) { return ContainsPoint(r, point); },
        Visit{callback, context});
}

void KdTree::QuerySphere(const Sphere& sphere, Array<KdTreeObject*>& out)
{
    out.Clear(true);
    KdTreeResultBuffer buffer(&out);
    WalkBox(
        mNodes, 0, EnclosingBox(sphere), [&](const KdTreeObjectData& r) { return TouchesSphere(r, sphere); },
        Collect{buffer});
}

void KdTree::VisitSphere(const Sphere& sphere, Visitor callback, void* context)
{
    WalkBox(
        mNodes, 0, EnclosingBox(sphere), [&](const KdTreeObjectData& r) { return TouchesSphere(r, sphere); },
        Visit{callback, context});
}

void KdTree::QuerySegment(const Segment& segment, KdTreeSegmentQuery& query)
{
    SegmentShape shape(segment);
    WalkBox(
        mNodes, 0, shape.mBox, [&](const KdTreeObjectData& r) { return shape.Touches(r); }, Collect{query});
}

void KdTree::QueryVolume(const ConvexVolume& volume, Array<KdTreeObject*>& out)
{
    out.Clear(true);
    KdTreeResultBuffer buffer(&out);
    VolumeWalk walk(buffer, mNodes, nullptr);
    walk.volume = volume;
    WalkVolume(walk, 0, VolumeIntersecting);
}

void KdTree::QueryVolumeOccluded(const ConvexVolume& volume, const Array<ConvexVolume>& occluders,
                                 Array<KdTreeObject*>& out)
{
    if (occluders.IsEmpty())
    {
        QueryVolume(volume, out);
        return;
    }
    out.Clear(true);
    KdTreeResultBuffer buffer(&out);
    VolumeWalk walk(buffer, mNodes, &occluders);
    walk.volume = volume;
    WalkVolumeOccluded(walk, 0, VolumeIntersecting, walk.occluders.GetCount());
}

void KdTree::QueryBoxOccluded(const Box& box, const Array<ConvexVolume>& occluders, Array<KdTreeObject*>& out)
{
    if (occluders.IsEmpty())
    {
        QueryBox(box, out);
        return;
    }
    out.Clear(true);
    KdTreeResultBuffer buffer(&out);
    VolumeWalk walk(buffer, mNodes, &occluders);
    WalkBoxOccluded(walk, 0, box, walk.occluders.GetCount());
}

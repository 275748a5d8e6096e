/*
 * Draws a field of mesh copies by culling a stored tree of instances against the eye distance and
 * the clip volume. Loading fills the nodes and instances, and OnPostLoad has ValidateTree check
 * their indices and depth, which the recursive walk relies on. Draw refreshes the mesh bounds,
 * then Collect starts CollectNode at node 0 with the field's box and halves that box on the way
 * down. Surviving instances become matrices and clip flags in a fixed array, which Draw turns into
 * draw records for the mesh resource.
 */
#include "effects/grass/Grass.h"

#include "base/math/Polygon2D.h"
#include "base/system/Report.h"
#include "core/object/AttributeTypes.h"
#include "core/object/ListAttributes.h"
#include "core/object/MsgBase.h"
#include "core/objectfile/CoreStreamReader.h"
#include "mesh/drawable/MeshResource.h"
#include "mesh/drawable/RenderView.h"
#include "render/core/HwRenderer.h"
#include "render/core/VuConstantBlock.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace
{
// 255 steps make one whole turn, so heading bytes 0 and 255 face the same way.
constexpr float kHeadingStep = 6.2831855f / 255.0f;
constexpr float kNormalScale = 1.0f / 127.0f;
// A scale byte of 64 is the mesh's own size, 32 is half of it, and 255 gives just under 4.
constexpr float kScaleStep = 1.0f / 64.0f;
constexpr int32_t kDefaultSortOrder = 11;

// The two halves of a box cut at its middle on x or y.
void SplitBox(const Box& box, bool onX, Box& lower, Box& upper)
{
    // Both halves keep the full extent on the other axes, z included, and share the middle plane,
    // so no gap opens between them.
    lower = box;
    upper = box;
    if (onX)
    {
        const float middle = (box.mMin.x + box.mMax.x) * 0.5f;
        lower.mMax.x = middle;
        upper.mMin.x = middle;
    }
    else
    {
        const float middle = (box.mMin.y + box.mMax.y) * 0.5f;
        lower.mMax.y = middle;
        upper.mMin.y = middle;
    }
}

Vector3 BoxCentre(const Box& box)
{
    return (box.mMin + box.mMax) * 0.5f;
}

int32_t Classify(const Box& box, const Matrix4x4& toClip)
{
    return HwRenderer::ClassifyBoxThrough(box.mMin, box.mMax, toClip);
}
} // namespace

DROVMARK_DEFINE_TYPE_RECORD(GrassNode, false)
{
    DROVMARK_TYPE_RECORD_BASE(CoreStruct);
}

void GrassNode::ReadBinary(CoreStreamReader& reader)
{
    reader.ReadWord(mA);
    reader.ReadWord(mB);
}

DROVMARK_DEFINE_TYPE_RECORD(GrassInstance, false)
{
    DROVMARK_TYPE_RECORD_BASE(CoreStruct);
}

void GrassInstance::ReadBinary(CoreStreamReader& reader)
{
    // The record is read whole before a member changes, so a failed read leaves the instance as it
    // was. The offsets below are the stored layout and must add up to kFileWidth.
    uint8_t bytes[kFileWidth] = {};
    if (!reader.ReadBytes(bytes, kFileWidth))
    {
        return;
    }
    std::memcpy(&mX, bytes + 0, 2);
    std::memcpy(&mY, bytes + 2, 2);
    std::memcpy(&mZ, bytes + 4, 2);
    mScale = bytes[6];
    mHeading = bytes[7];
    std::memcpy(mNormal, bytes + 8, 3);
    mUnused1 = bytes[11];
    std::memcpy(mColour, bytes + 12, 3);
    mUnused2 = bytes[15];
}

DROVMARK_DEFINE_CLASS(Grass, GeometryObject)
{
    DROVMARK_CLASS_FLAGS(kClassFlags);
    DROVMARK_ATTRIBUTE_CATEGORY("General");
    DROVMARK_RESOURCE_REFERENCE_ATTRIBUTE("Resource", MeshResource, DROVMARK_ACCESSORS(GetResource, SetResource));
    DROVMARK_ATTRIBUTE(FloatAttribute, "Object Density", DROVMARK_MEMBER(mObjectDensity), 1.0f);
    DROVMARK_ATTRIBUTE(IntAttribute, "Density Cut Off", DROVMARK_MEMBER(mDensityCutOff), 16);
    DROVMARK_ATTRIBUTE(FloatAttribute, "Max View Distance", DROVMARK_MEMBER(mMaxViewDistance), 20.0f);
    DROVMARK_ATTRIBUTE(FloatAttribute, "Max Animate Distance", DROVMARK_MEMBER(mMaxAnimateDistance), 20.0f);
    DROVMARK_ATTRIBUTE(FloatAttribute, "Align With Normal", DROVMARK_MEMBER(mAlignWithNormal), 1.0f);
    DROVMARK_ATTRIBUTE(FloatAttribute, "Normal Jitter", DROVMARK_MEMBER(mNormalJitter), 10.0f);
    DROVMARK_ATTRIBUTE(FloatAttribute, "Minimum Scaling", DROVMARK_MEMBER(mMinimumScaling), 0.9f);
    DROVMARK_ATTRIBUTE(FloatAttribute, "Maximum Scaling", DROVMARK_MEMBER(mMaximumScaling), 1.1f);
    DROVMARK_ATTRIBUTE(FloatAttribute, "Maximum Wind Angle", DROVMARK_MEMBER(mMaximumWindAngle), 10.0f);
    DROVMARK_ATTRIBUTE_CATEGORY("Sorting");
    DROVMARK_ATTRIBUTE(SortOrderAttribute, "Sort Order",
                       DROVMARK_ACCESSORS(GetSortOrderAttribute, SetSortOrderAttribute), kDefaultSortOrder);
    DROVMARK_ENUM_ATTRIBUTE("Sort Mode", DROVMARK_ACCESSORS(GetSortModeAttribute, SetSortModeAttribute), "SRTM",
                            DrawableRenderState::kSortBackToFront, SortModeFromText, SortModeToText);
    // These values belong together: leaves index into the instances, and the nodes hold no boxes,
    // so each node's box is worked out from AABB. Replacing one without the others makes the walk
    // cull the wrong instances.
    DROVMARK_ATTRIBUTE_CATEGORY("Generated");
    DROVMARK_RECORD_ARRAY_ATTRIBUTE("Nodes", GrassNode, GrassNode::kFileWidth, DROVMARK_MEMBER(mNodes));
    DROVMARK_RECORD_ARRAY_ATTRIBUTE("GrassInstances", GrassInstance, GrassInstance::kFileWidth,
                                    DROVMARK_MEMBER(mInstances));
    DROVMARK_ATTRIBUTE(BoxAttribute, "AABB", DROVMARK_MEMBER(mAABB),
                       Box(Vector3(-1.0f, -1.0f, -1.0f), Vector3(1.0f, 1.0f, 1.0f)));
    DROVMARK_ATTRIBUTE(BoxAttribute, "DrawBounds", DROVMARK_MEMBER(mDrawBounds),
                       Box(Vector3(-1.0f, -1.0f, -1.0f), Vector3(1.0f, 1.0f, 1.0f)));
    DROVMARK_MESSAGE_HANDLER(MsgPostLoad, OnPostLoad);
}

Grass::Grass()
{
    // Matches the defaults of the Sort Order and Sort Mode attributes; change both places
    // together.
    mRenderState.SetSortOrder(kDefaultSortOrder);
    mRenderState.SetSortMode(DrawableRenderState::kSortBackToFront);
}

Grass::~Grass() = default;

bool Grass::SetName(const String& name)
{
    mName = name;
    return true;
}

void Grass::SetResource(MeshResource* const& resource, int)
{
    mResource.Reset(resource);
}

bool Grass::SetRenderState(const DrawableRenderState& state)
{
    mRenderState = state;
    return true;
}

void Grass::SetMeshBounds(const Box& bounds)
{
    mMeshBounds = bounds;
    // The farthest reach of the mesh from its own origin, enlarged by the greatest scaling. Being
    // a radius it holds for any heading or tilt: a reach of 0.5 with a scaling of 1.1 gives 0.55.
    // It covers an instance only while that instance's scale stays within mMaximumScaling.
    mInstanceRadius = std::sqrt(mMeshBounds.MaxDistanceSquared(Vector3(0.0f, 0.0f, 0.0f))) * mMaximumScaling;
}

String Grass::ValidateTree(const Array<GrassNode>& nodes, int32_t instanceCount)
{
    const int32_t count = nodes.GetCount();
    // An empty tree counts as sound, so Collect has to test the node count itself before it visits
    // node 0.
    if (count == 0)
    {
        return String();
    }
    // A sound tree of n nodes is no deeper than log2(n) + 1; a path that goes deeper has a cycle or is not the tree
    // the packer makes, and walking it could take for ever.
    int32_t maxDepth = 1;
    // For 7 nodes the loop stops at 3, as 4 <= 7 but 8 > 7, and 3 is the depth of a full tree of
    // 7. The 64-bit shift keeps the comparison from overflowing for large counts.
    while ((int64_t(1) << maxDepth) <= int64_t(count))
    {
        ++maxDepth;
    }
    char text[160];
    // This pass covers every node, reachable or not, so the depth walk below can follow children
    // without testing their indices again.
    for (int32_t i = 0; i < count; ++i)
    {
        const GrassNode& node = nodes[i];
        if (node.IsLeaf())
        {
            // The sum is one past the leaf's last instance, so being equal to the count is
            // allowed. A leaf of 10 instances starting at 90 fits a field of 100.
            if (int64_t(node.GetFirst()) + int64_t(node.GetCount()) > int64_t(instanceCount))
            {
                std::snprintf(text, sizeof(text), "leaf %d covers instances %u to %u of %d", i, node.GetFirst(),
                              node.GetFirst() + node.GetCount(), instanceCount);
                return String(text);
            }
            continue;
        }
        const uint32_t children[2] = {node.mA & GrassNode::kIndexMask, node.mB & GrassNode::kIndexMask};
        const bool present[2] = {(node.mA & GrassNode::kHasChild1) != 0, (node.mA & GrassNode::kHasChild2) != 0};
        for (int c = 0; c < 2; ++c)
        {
            // An index counts only when its child bit is set; the index bits of an absent child
            // may hold anything.
            if (present[c] && children[c] >= uint32_t(count))
            {
                std::snprintf(text, sizeof(text), "node %d names child %u of %d nodes", i, children[c], count);
                return String(text);
            }
        }
    }
    // Depth-first with an explicit stack: every path from the root within the limit.
    struct Pending
    {
        uint32_t mNode;
        int32_t mDepth;
    };
    Array<Pending> stack;
    // The root is always node 0 and has depth 1, the same counting that maxDepth uses.
    stack.Add(Pending{0, 1});
    int64_t visits = 0;
    while (stack.GetCount() > 0)
    {
        const Pending top = stack[stack.GetCount() - 1];
        stack.SetCount(stack.GetCount() - 1);
        // A cycle adds a level each time round, so it ends here instead of looping.
        if (top.mDepth > maxDepth)
        {
            std::snprintf(text, sizeof(text), "a path reaches node %u at depth %d, deeper than %d", top.mNode,
                          top.mDepth, maxDepth);
            return String(text);
        }
        // Shared subtrees within the depth limit are walked each time they are reached; the limit bounds that.
        if (++visits > int64_t(4) * count + 4)
        {
            return String("the tree reaches more nodes than it has");
        }
        const GrassNode& node = nodes[int32_t(top.mNode)];
        if (node.IsLeaf())
        {
            continue;
        }
        if ((node.mA & GrassNode::kHasChild1) != 0)
        {
            stack.Add(Pending{node.mA & GrassNode::kIndexMask, top.mDepth + 1});
        }
        if ((node.mA & GrassNode::kHasChild2) != 0)
        {
            stack.Add(Pending{node.mB & GrassNode::kIndexMask, top.mDepth + 1});
        }
    }
    return String();
}

// Builds the world matrix with the side, forward and up axes in rows 0 to 2 and the position in
// row 3. Up follows the ground normal, and the heading picks a direction in the xy plane, 0 being
// +y and a quarter turn +x. For normal (0, 0, 127), scale 64 and heading 0, side is +x, forward +y
// and up +z, so the copy is unturned.
void Grass::BuildInstanceMatrix(const GrassInstance& instance, Matrix4x4& out)
{
    const float k = float(instance.mScale) * kScaleStep;
    const Vector3 n =
        Vector3(float(instance.mNormal[0]), float(instance.mNormal[1]), float(instance.mNormal[2])) * kNormalScale;
    const Vector3 up = n * k;
    float sine = 0.0f;
    float cosine = 1.0f;
    FastSinCos(sine, cosine, float(instance.mHeading) * kHeadingStep);
    const Vector3 h(sine, cosine, 0.0f);
    Vector3 side = Vector3::Cross(h, up);
    const float sideLength = side.Length();
    // A heading parallel to the normal gives a zero cross product; it is then left at zero, since
    // dividing by its length would put invalid numbers in the matrix.
    side = sideLength > 0.0f ? side * (k / sideLength) : side;
    const Vector3 forward = Vector3::Cross(up, side);
    out = Matrix4x4::Identity;
    out.SetRow(0, Vector4(side.x, side.y, side.z, 0.0f));
    out.SetRow(1, Vector4(forward.x, forward.y, forward.z, 0.0f));
    out.SetRow(2, Vector4(up.x, up.y, up.z, 0.0f));
    const Vector3 p = instance.GetPosition();
    out.SetRow(3, Vector4(p.x, p.y, p.z, 1.0f));
}

void Grass::OnPostLoad(MsgPostLoad&)
{
    // Set before the result is known, so a refused tree is reported once and not again on each
    // draw. Nodes or instances changed later are not checked until this handler runs again.
    mTreeChecked = true;
    const String why = ValidateTree(mNodes, mInstances.GetCount());
    mTreeValid = why.GetLength() == 0;
    if (!mTreeValid)
    {
        ReportUnder("Grass", "%s: the grass tree is refused (%s); nothing is drawn", mName.GetText(), why.GetText());
    }
}

// Needs the mEye, mMaxDistance, mEntries and mCapacity of the walk filled in, and SetMeshBounds
// called before, because the culling margin and the per-instance boxes come from there. Entries
// past the returned count are not meaningful.
int32_t Grass::Collect(Walk& walk)
{
    walk.mCount = 0;
    // Covers an object whose tree was filled without a MsgPostLoad; the first walk then makes the
    // check itself.
    if (!mTreeChecked)
    {
        MsgPostLoad check;
        OnPostLoad(check);
    }
    if (mTreeValid && mNodes.GetCount() > 0)
    {
        // A clip value of 0 means that no clip test is needed. Without a matrix it starts at 0 and
        // stays so down the whole tree, which is why mToClip is never dereferenced then.
        CollectNode(walk, 0, mAABB, walk.mToClip != nullptr ? int32_t(DrawRecord::kAllClipPlanes) : 0);
    }
    return walk.mCount;
}

// Visits one node whose box the caller has worked out, and recurses into its halves. The recursion
// depth and all indices are bounded only by the earlier ValidateTree, so this must not run on an
// unchecked tree.
void Grass::CollectNode(Walk& walk, uint32_t index, const Box& box, int32_t clip)
{
    // As farther halves come first, a full array drops the nearer instances that are still to be
    // visited.
    if (walk.mCount >= walk.mCapacity)
    {
        return;
    }
    const Vector3 grow(mInstanceRadius, mInstanceRadius, mInstanceRadius);
    // The boxes bound instance positions, not meshes. Growing by the radius keeps a copy whose
    // origin lies outside the view while its blades reach in.
    const Box test(box.mMin - grow, box.mMax + grow);
    if (std::sqrt(test.DistanceSquared(walk.mEye)) > walk.mMaxDistance)
    {
        return;
    }
    if (clip != 0)
    {
        const int32_t result = Classify(test, *walk.mToClip);
        if (result == kVuClipWordCulled)
        {
            return;
        }
        // Children inherit this result. Once a box gives 0, everything below it skips the clip
        // tests, since it lies within that box.
        clip = result;
    }
    const GrassNode& node = mNodes[int32_t(index)];
    if (!node.IsLeaf())
    {
        Box lower;
        Box upper;
        // Splits the box as it was passed in, not the grown one; otherwise the margin would pile
        // up at each level and the halves would no longer match the stored tree.
        SplitBox(box, node.SplitsOnX(), lower, upper);
        // Squared distances are enough for comparing. With a box from x 0 to 8 and the eye at x 1,
        // the centres lie at 2 and 6, so the upper half is walked first.
        const float d1 = (BoxCentre(lower) - walk.mEye).LengthSquared();
        const float d2 = (BoxCentre(upper) - walk.mEye).LengthSquared();
        const bool has1 = (node.mA & GrassNode::kHasChild1) != 0;
        const bool has2 = (node.mA & GrassNode::kHasChild2) != 0;
        const uint32_t child1 = node.mA & GrassNode::kIndexMask;
        const uint32_t child2 = node.mB & GrassNode::kIndexMask;
        // Farther first, so that the mesh draws back to front; on a tie child 2 goes first.
        if (d1 > d2)
        {
            if (has1)
            {
                CollectNode(walk, child1, lower, clip);
            }
            if (has2)
            {
                CollectNode(walk, child2, upper, clip);
            }
        }
        else
        {
            if (has2)
            {
                CollectNode(walk, child2, upper, clip);
            }
            if (has1)
            {
                CollectNode(walk, child1, lower, clip);
            }
        }
        return;
    }
    // Here the limit applies to the instance's origin without the radius, so it is stricter than
    // the node test above. Instances within a leaf keep their stored order; only the halves are
    // ordered by distance.
    const float limitSquared = walk.mMaxDistance * walk.mMaxDistance;
    const uint32_t end = node.GetFirst() + node.GetCount();
    for (uint32_t i = node.GetFirst(); i < end && walk.mCount < walk.mCapacity; ++i)
    {
        const GrassInstance& instance = mInstances[int32_t(i)];
        if ((instance.GetPosition() - walk.mEye).LengthSquared() > limitSquared)
        {
            continue;
        }
        // The slot is filled before the clip test but counted only at the end of the loop body, so
        // a culled instance's slot is reused by the next one.
        Entry& entry = walk.mEntries[walk.mCount];
        BuildInstanceMatrix(instance, entry.mMatrix);
        int32_t flags = 0;
        if (clip != 0)
        {
            // The node's box crosses the edge of the view, so this copy is tested by itself, with
            // the mesh bounds moved to its place. In a leaf known to be inside, the flags stay 0.
            Box placed = mMeshBounds;
            placed.Transform(entry.mMatrix);
            flags = Classify(placed, *walk.mToClip);
            if (flags == kVuClipWordCulled)
            {
                continue;
            }
        }
        // Packs the first stored component into bits 16-23, the third into the lowest byte, and
        // sets the top byte full: 0x11, 0x22, 0x33 become 0xFF112233.
        entry.mColour = uint32_t(instance.mColour[2]) | uint32_t(instance.mColour[1]) << 8 |
                        uint32_t(instance.mColour[0]) << 16 | 0xFF000000u;
        entry.mClipFlags = flags;
        ++walk.mCount;
    }
}

void Grass::Draw(RenderView* view)
{
    GeometryObject::Draw(view);
    if (mNodes.GetCount() == 0 || mResource == nullptr)
    {
        return;
    }
    // Must come before Collect, which reads the bounds and radius set here. Doing it on each draw
    // also picks up a changed resource or mMaximumScaling.
    SetMeshBounds(*mResource->GetLocalBounds());
    HwRenderer* renderer = HwRenderer::Get();
    // This array and the records below live on the stack, so raising kMaxEntries raises the stack
    // use of every draw.
    Entry entries[kMaxEntries];
    Walk walk;
    walk.mEye = view->mEyePosition;
    walk.mMaxDistance = mMaxViewDistance * renderer->GetDistanceScale();
    walk.mToClip = &renderer->GetViewProjection();
    walk.mEntries = entries;
    walk.mCapacity = mInstances.GetCount() < kMaxEntries ? mInstances.GetCount() : kMaxEntries;
    mVisibleCount = Collect(walk);
    if (mVisibleCount == 0)
    {
        return;
    }
    // The mesh draws each gathered placement as one of its own records, in the gathered order.
    DrawRecord records[kMaxEntries];
    uint32_t indices[kMaxEntries];
    for (int32_t i = 0; i < mVisibleCount; ++i)
    {
        records[i].mResource = mResource.Get();
        records[i].mWorldMatrix = entries[i].mMatrix;
        records[i].mBounds = mMeshBounds;
        // The mesh bounds are copied and then transformed, so each record has its own world box
        // and mMeshBounds stays in mesh space for the next one.
        records[i].mBounds.Transform(entries[i].mMatrix);
        records[i].mLightInfo = &GetLightInfo();
        records[i].mClipFlags = uint32_t(entries[i].mClipFlags);
        // The indices simply count up, which keeps the far-to-near order of the walk.
        indices[i] = uint32_t(i);
    }
    // The records and indices exist only until Draw returns.
    mResource->DrawRecords(view, records, indices, mVisibleCount);
}

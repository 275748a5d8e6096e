/*
 * Sorts occluder polygons into a BSP tree and, for one view at a time, turns those in sight into
 * convex volumes covering what lies behind them. Build cuts the polygons by one chosen plane after
 * another; the pieces only decide which nodes list an occluder, as volumes come from whole
 * polygons. UpdateVolumes raises the frame stamp, has the tree walked into mTaken with near nodes
 * first, and goes through that list in order, so a volume already made can hide a later occluder.
 * Build also sizes the stamp arrays, which are indexed by position in its occluder list.
 */
#include "lighting/zones/OccluderBsp.h"

#include "base/math/SimplePolygon.h"
#include "lighting/zones/Occluder.h"

#include <climits>
#include <cmath>
#include <cstdlib>

namespace
{

// A polygon, or a piece of one, on its way into the tree.
struct BuildRecord
{
    Occluder* mOccluder = nullptr;
    SimplePolygon mPolygon;
    // Position in the list given to Build; the two pieces of a split polygon share it, which is
    // how they are later known for one occluder.
    int mIndex = 0;
};

// A list of records waiting to become the node stored at `mSlot`.
struct PendingNode
{
    OccluderBspNode** mSlot = nullptr;
    Array<BuildRecord> mRecords;
};

// Every test of a volume uses all of its planes.
constexpr uint32_t kAllPlanes = 0xffffffffu;
// Side edges are cross products of side normals; shorter ones come from parallel planes.
constexpr float kMinimumEdgeSquared = 1e-12f;
// An edge direction counts as on the volume when no other side plane puts it farther out than this.
constexpr float kEdgeSlack = 1e-4f;

float Distance(const Vector4& plane, const Vector3& p)
{
    return plane.x * p.x + plane.y * p.y + plane.z * p.z + plane.w;
}

// Fewest spanning polygons first, then the best balance, then the fewest coplanar ones; earlier candidates win ties.
int ChooseSplitter(Array<BuildRecord>& records)
{
    int best = 0;
    int bestScore = INT_MAX;
    for (int i = 0; i < records.GetCount(); ++i)
    {
        const Vector4& plane = records[i].mOccluder->GetPlane();
        int coplanar = 0;
        int front = 0;
        int back = 0;
        int spanning = 0;
        for (int j = 0; j < records.GetCount(); ++j)
        {
            if (j == i)
            {
                continue;
            }
            switch (records[j].mPolygon.Classify(plane, OccluderBspTree::kTolerance))
            {
                case PolygonOnPlane:
                    ++coplanar;
                    break;
                case PolygonInFront:
                    ++front;
                    break;
                case PolygonBehind:
                    ++back;
                    break;
                default:
                    ++spanning;
                    break;
            }
        }
        // The counts are added into one sum in which a spanning polygon weighs double: 4 in front,
        // 1 behind, 1 spanning and 2 coplanar give 3 + 2 + 2 = 7.
        const int score = std::abs(front - back) + 2 * spanning + coplanar;
        if (score < bestScore)
        {
            bestScore = score;
            best = i;
        }
    }
    return best;
}

} // namespace

OccluderBspTree::~OccluderBspTree()
{
    Free();
}

void OccluderBspTree::Free()
{
    Array<OccluderBspNode*> stack;
    if (mRoot != nullptr)
    {
        stack.Add(mRoot);
    }
    while (!stack.IsEmpty())
    {
        OccluderBspNode* node = stack.GetLast();
        stack.SetCount(stack.GetCount() - 1);
        if (node->mFront != nullptr)
        {
            stack.Add(node->mFront);
        }
        if (node->mBack != nullptr)
        {
            stack.Add(node->mBack);
        }
        delete node;
    }
    mRoot = nullptr;
    // The list of the last walk points at nodes just deleted.
    mTaken.Clear(false);
}

void OccluderBspTree::Build(const Array<Occluder*>& occluders)
{
    Free();
    // The first UpdateVolumes raises the stamp to 0, so entries of -1 count as unseen. The arrays
    // cover null entries too, because records keep their original positions.
    mFrameStamp = -1;
    mNodeStamps = Array<int>(occluders.GetCount(), -1);
    mOccluderStamps = Array<int>(occluders.GetCount(), -1);

    Array<PendingNode> pending;
    PendingNode first;
    first.mSlot = &mRoot;
    for (int i = 0; i < occluders.GetCount(); ++i)
    {
        if (occluders[i] == nullptr)
        {
            continue;
        }
        BuildRecord record;
        record.mOccluder = occluders[i];
        record.mPolygon = occluders[i]->mPolygon;
        record.mIndex = i;
        first.mRecords.Add(record);
    }
    if (first.mRecords.IsEmpty())
    {
        return;
    }
    pending.Add(first);
    while (!pending.IsEmpty())
    {
        PendingNode work = pending.GetLast();
        pending.SetCount(pending.GetCount() - 1);

        const int splitter = ChooseSplitter(work.mRecords);
        OccluderBspNode* node = new OccluderBspNode;
        *work.mSlot = node;
        const BuildRecord& chosen = work.mRecords[splitter];
        node->mOccluders.Add(chosen.mOccluder);
        node->mIndices.Add(chosen.mIndex);
        node->mSplitterIndex = chosen.mIndex;
        const Vector4 plane = chosen.mOccluder->GetPlane();

        PendingNode front;
        PendingNode back;
        front.mSlot = &node->mFront;
        back.mSlot = &node->mBack;
        for (int i = 0; i < work.mRecords.GetCount(); ++i)
        {
            if (i == splitter)
            {
                continue;
            }
            BuildRecord& record = work.mRecords[i];
            if (record.mPolygon.mPlaneValid == 0)
            {
                record.mPolygon.UpdatePlane();
            }
            BuildRecord frontPiece;
            BuildRecord backPiece;
            frontPiece.mOccluder = backPiece.mOccluder = record.mOccluder;
            frontPiece.mIndex = backPiece.mIndex = record.mIndex;
            // A record adds at most one entry to each side and the splitter adds none, so a child
            // list is shorter than its parent's and the loop ends: 5 records leave at most 4 in
            // front and 4 behind.
            switch (record.mPolygon.Split(plane, frontPiece.mPolygon, backPiece.mPolygon, kTolerance))
            {
                case PolygonOnPlane:
                    node->mOccluders.Add(record.mOccluder);
                    node->mIndices.Add(record.mIndex);
                    break;
                case PolygonInFront:
                    front.mRecords.Add(record);
                    break;
                case PolygonBehind:
                    back.mRecords.Add(record);
                    break;
                default:
                    front.mRecords.Add(frontPiece);
                    back.mRecords.Add(backPiece);
                    break;
            }
        }
        // An empty side leaves the child pointer null and is not queued, since a splitter can only
        // be chosen from at least one record.
        if (!back.mRecords.IsEmpty())
        {
            pending.Add(back);
        }
        if (!front.mRecords.IsEmpty())
        {
            pending.Add(front);
        }
    }
}

void OccluderBspTree::Take(OccluderBspNode* node)
{
    int& stamp = mNodeStamps[node->mSplitterIndex];
    if (stamp == mFrameStamp)
    {
        return;
    }
    stamp = mFrameStamp;
    mTaken.Add(node);
}

void OccluderBspTree::WalkFrontToBack(const Vector3& eye, const Vector3& direction, float threshold)
{
    // Entries either visit a node (mTake false) or take it (mTake true); pushed in reverse of their order.
    struct Step
    {
        OccluderBspNode* mNode;
        bool mTake;
    };
    Array<Step> stack;
    stack.Add(Step{mRoot, false});
    while (!stack.IsEmpty())
    {
        const Step step = stack.GetLast();
        stack.SetCount(stack.GetCount() - 1);
        if (step.mNode == nullptr)
        {
            continue;
        }
        if (step.mTake)
        {
            Take(step.mNode);
            continue;
        }
        const Vector4& plane = step.mNode->mOccluders[0]->GetPlane();
        const float dist = Distance(plane, eye);
        const float facing = Vector3::Dot(plane.GetVector3(), direction);
        OccluderBspNode* nearSide = dist >= 0.0f ? step.mNode->mFront : step.mNode->mBack;
        OccluderBspNode* farSide = dist >= 0.0f ? step.mNode->mBack : step.mNode->mFront;
        // Positive when the gaze leads away from the plane, whichever side the eye is on; an eye
        // in the plane counts as in front.
        const float away = dist >= 0.0f ? facing : -facing;
        // With unit vectors, a cone of half-angle 30 degrees has threshold 0.5. At away = 0.6 the
        // gaze rises about 37 degrees from the plane, so the whole cone misses it and the node and
        // far side are dropped; at 0.4, about 24 degrees, part of the cone dips towards the plane
        // and both are kept.
        if (away < threshold)
        {
            stack.Add(Step{farSide, false});
            stack.Add(Step{step.mNode, true});
        }
        stack.Add(Step{nearSide, false});
    }
}

void OccluderBspTree::UpdateVolumes(const Vector3& eye, const Vector3& direction, float threshold,
                                    const ConvexVolume& view, Array<ConvexVolume>& volumes)
{
    ++mFrameStamp;
    mTaken.Clear(true);
    if (mRoot != nullptr)
    {
        WalkFrontToBack(eye, direction, threshold);
    }
    volumes.Clear(true);
    volumes.Reserve(mTaken.GetCount());
    for (OccluderBspNode* node : mTaken)
    {
        for (int k = 0; k < node->mOccluders.GetCount(); ++k)
        {
            int& built = mOccluderStamps[node->mIndices[k]];
            if (built == mFrameStamp)
            {
                continue;
            }
            Occluder* occluder = node->mOccluders[k];
            const Array<Vector3>& points = occluder->mPolygon.mPoints;
            if (!view.IntersectsPolygon(points, kAllPlanes, true))
            {
                continue;
            }
            bool hidden = false;
            for (const ConvexVolume& nearer : volumes)
            {
                // One volume has to hold the whole polygon; an occluder covered only by two
                // volumes together is kept.
                if (nearer.ContainsPoints(points, kAllPlanes))
                {
                    hidden = true;
                    break;
                }
            }
            if (hidden)
            {
                continue;
            }
            // Marked only once a volume is made, so pieces in other nodes add no second one. A
            // rejected occluder may be tested again there, with the same result, as the list of
            // volumes only grows.
            built = mFrameStamp;
            const Vector4 plane = occluder->GetPlane();
            ConvexVolume volume;
            // The near plane is turned to put the eye on its negative side: for (0, 0, 1, -5) and
            // an eye at z = 8 it becomes (0, 0, -1, 5), which gives the eye -3 and the origin,
            // behind the polygon, 5. The last argument of BuildFromPolygon switches with the side
            // as well.
            if (Distance(plane, eye) >= 0.0f)
            {
                volume.BuildFromPolygon(eye, points.GetData(), points.GetCount(), 1);
                volume.SetNearPlane(Vector4(-plane.x, -plane.y, -plane.z, -plane.w));
            }
            else
            {
                volume.BuildFromPolygon(eye, points.GetData(), points.GetCount(), 0);
                volume.SetNearPlane(plane);
            }
            volumes.Add(volume);
        }
    }
}

float OccluderBspTree::ComputeViewThreshold(const ConvexVolume& view, const Vector3& direction)
{
    float threshold = -1.0f;
    const int count = view.mPlanes.GetCount();
    // Planes 0 and 1 are not taken as sides. A symmetric frustum with four sides gives six pairs:
    // two opposite sides meet in a direction that another side rejects, which leaves the four
    // corner edges. With 90 degrees across and down, a corner runs along (1, 1, 1), so its cosine
    // is 0.577 and its sine 0.816.
    for (int i = 2; i < count; ++i)
    {
        for (int j = i + 1; j < count; ++j)
        {
            Vector3 edge = Vector3::Cross(view.mPlanes[i].GetVector3(), view.mPlanes[j].GetVector3());
            if (edge.LengthSquared() < kMinimumEdgeSquared)
            {
                continue;
            }
            edge.Normalise();
            // The sign of a cross product depends on the order of the pair. Turned along the gaze,
            // the edge is at most 90 degrees off it, where a larger sine means a wider angle.
            if (Vector3::Dot(edge, direction) < 0.0f)
            {
                edge *= -1.0f;
            }
            bool onVolume = true;
            for (int k = 2; k < count && onVolume; ++k)
            {
                onVolume = Vector3::Dot(view.mPlanes[k].GetVector3(), edge) >= -kEdgeSlack;
            }
            if (!onVolume)
            {
                continue;
            }
            const float cosine = Vector3::Dot(edge, direction);
            // Rounding can push the cosine just past 1, which would make the root's argument
            // negative.
            const float sine = std::sqrt(std::fmax(0.0f, 1.0f - cosine * cosine));
            threshold = std::fmax(threshold, sine);
        }
    }
    return threshold < 0.0f ? 1.0f : threshold;
}

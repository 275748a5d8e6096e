#pragma once

#include "base/containers/Array.h"
#include "base/math/ConvexVolume.h"
#include "base/math/Vector.h"

#include <cstdint>

class Occluder;

// One plane of the occluder BSP tree: the occluders whose polygon (or a piece of it) lies in the plane of the
// splitter, the splitter first, with their positions in the level's occluder list alongside.
struct OccluderBspNode
{
    Array<Occluder*> mOccluders;
    Array<int> mIndices;
    OccluderBspNode* mFront = nullptr;
    OccluderBspNode* mBack = nullptr;
    // Position of the splitter in the level's occluder list.
    int mSplitterIndex = 0;
};

// The level's occluders in a BSP tree, built once per level, and the per-view selection of the occluder volumes: the
// tree is walked front to back from the eye, skipping subtrees on the far side of a plane the view cone cannot reach,
// and every occluder that overlaps the view volume and is not already hidden behind a nearer one gives the convex
// region behind it as seen from the eye. The tree does not own its occluders: the zone manager holds them for as
// long as the tree lives. Walks and teardown use explicit stacks, so a degenerate tree as deep as the occluder list
// cannot exhaust the call stack.
class OccluderBspTree
{
public:
    // Classification and splitting tolerance.
    static constexpr float kTolerance = 0.000125f;

    OccluderBspTree() = default;
    OccluderBspTree(const OccluderBspTree&) = delete;
    OccluderBspTree& operator=(const OccluderBspTree&) = delete;
    ~OccluderBspTree();

    // Replaces the tree by one over the occluders (null entries are left out).
    void Build(const Array<Occluder*>& occluders);
    // Fills `volumes` with the volumes of the occluders seen from `eye` looking along `direction`; `threshold` is
    // the sine of the half-angle of the cone around the direction that holds the view. Each occluder gives at most
    // one volume per call, built from its whole polygon.
    void UpdateVolumes(const Vector3& eye, const Vector3& direction, float threshold, const ConvexVolume& view,
                       Array<ConvexVolume>& volumes);

    // The sine of the half-angle of the smallest cone around `direction` that holds the view volume's side edges;
    // 1 (every side reachable) when the volume has no such edges.
    static float ComputeViewThreshold(const ConvexVolume& view, const Vector3& direction);

    const OccluderBspNode* GetRoot() const { return mRoot; }
    int GetFrameStamp() const { return mFrameStamp; }
    // The nodes taken by the last UpdateVolumes, front to back.
    const Array<OccluderBspNode*>& GetTakenNodes() const { return mTaken; }

private:
    void Free();
    void WalkFrontToBack(const Vector3& eye, const Vector3& direction, float threshold);
    void Take(OccluderBspNode* node);

    OccluderBspNode* mRoot = nullptr;
    Array<int> mNodeStamps;
    Array<int> mOccluderStamps;
    int mFrameStamp = -1;
    Array<OccluderBspNode*> mTaken;
};

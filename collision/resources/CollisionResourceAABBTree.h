#pragma once

#include "base/containers/Counted.h"
#include "collision/trees/AABBTree.h"
#include "collision/world/CollisionResource.h"
#include "core/object/ClassRegistration.h"

// Level geometry as an AABB tree: the resource owns one AABBTree, made with it and destroyed with it, whose image
// follows the resource's own record in the object file. Every query, the gathered ones included, goes to the tree in
// the resource's local space, without the filter (the transform object has tested it); materials are the tree's, per
// polygon. It answers no object queries (-1). Its memory use includes the tree's. The poly-soup kind is the same
// resource under another class name. Main thread only.
class CollisionResourceAABBTree : public CollisionResource
{
    DROVMARK_DECLARE_CLASS(CollisionResourceAABBTree)

public:
    static constexpr uint32_t kClassFlags = 0x1008;

    CollisionResourceAABBTree();
    ~CollisionResourceAABBTree() override;

    void ReadBinary(CoreStreamReader& reader) override;
    void CollectReferences(Array<CoreObject*>& objects) override;
    uint32_t GetMemorySize() override;
    void CountMaterialUse(uint32_t* counters, int count) override;
    // The tree streams: the request is submitted for it.
    void SubmitStreaming(StreamingRequest& request, const Matrix4x4& world) override;

    int QueryLine(const Segment& segment, HitResultLine* hits, int maxHits, const CollisionFilter& filter) override;
    bool TestLine(CollisionBlockerCache& cache, const Segment& segment, const CollisionFilter& filter) override;
    int QuerySphere(const Sphere& sphere, HitResultObject* hits, int maxHits, const CollisionFilter& filter) override;
    bool SweepSphere(const Vector3& start, const Vector3& end, HitResultSweptObject* hit, const CollisionFilter& filter,
                     float radius) override;
    int QueryEllipsoid(const Matrix4x3& ellipsoid, HitResultObject* hits, int maxHits,
                       const CollisionFilter& filter) override;
    bool SweepEllipsoid(const Vector3& start, const Vector3& end, const Matrix3x3& axes, HitResultSweptObject* hit,
                        const CollisionFilter& filter) override;
    int QueryOrientedBox(const OrientedBox& box, HitResultObject* hits, int maxHits,
                         const CollisionFilter& filter) override;
    int QueryPolygons(const Box& box, PolygonHitResult* polygons, int maxPolygons,
                      const CollisionFilter& filter) override;
    bool GatherCandidates(const Box& box, CollisionCandidateStream& stream, const CollisionFilter& filter) override;
    int QueryGatheredSphere(CollisionCandidateStream& stream, const Sphere& sphere, HitResultObject* hits, int maxHits,
                            const CollisionFilter& filter) override;
    bool SweepGatheredSphere(CollisionCandidateStream& stream, const Vector3& start, const Vector3& end,
                             HitResultSweptObject* hit, const CollisionFilter& filter, float radius) override;

    AABBTree& GetTree() { return *mTree; }

private:
    Counted<AABBTree> mTree;
};

class CollisionResourcePolySoup : public CollisionResourceAABBTree
{
    DROVMARK_DECLARE_CLASS(CollisionResourcePolySoup)

public:
    static constexpr uint32_t kClassFlags = 0x8;

    CollisionResourcePolySoup() = default;
    ~CollisionResourcePolySoup() override;
};

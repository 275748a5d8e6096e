#pragma once

#include "collision/resources/CollisionTreeResource.h"
#include "collision/trees/AABBTree.h"
#include "core/object/ClassRegistration.h"

// Level geometry as an AABB tree, a tree resource (CollisionTreeResource). The gathered queries and the polygon query
// go to the tree as well; materials are the tree's, per polygon. Its memory use includes the tree's. The poly-soup kind
// is the same resource under another class name. Main thread only.
class CollisionResourceAABBTree : public CollisionTreeResource<AABBTree>
{
    DROVMARK_DECLARE_CLASS(CollisionResourceAABBTree)

public:
    static constexpr uint32_t kClassFlags = 0x1008;

    CollisionResourceAABBTree() = default;
    ~CollisionResourceAABBTree() override;

    void CollectReferences(Array<CoreObject*>& objects) override;
    uint32_t GetMemorySize() override;
    // The tree streams: the request is submitted for it.
    void SubmitStreaming(StreamingRequest& request, const Matrix4x4& world) override;

    int QueryPolygons(const Box& box, PolygonHitResult* polygons, int maxPolygons,
                      const CollisionFilter& filter) override;
    bool GatherCandidates(const Box& box, CollisionCandidateStream& stream, const CollisionFilter& filter) override;
    int QueryGatheredSphere(CollisionCandidateStream& stream, const Sphere& sphere, HitResultObject* hits, int maxHits,
                            const CollisionFilter& filter) override;
    bool SweepGatheredSphere(CollisionCandidateStream& stream, const Vector3& start, const Vector3& end,
                             HitResultSweptObject* hit, const CollisionFilter& filter, float radius) override;

protected:
    bool TestTreeSegment(CollisionBlockerCache& record, const Segment& segment) override;
};

class CollisionResourcePolySoup : public CollisionResourceAABBTree
{
    DROVMARK_DECLARE_CLASS(CollisionResourcePolySoup)

public:
    static constexpr uint32_t kClassFlags = 0x8;

    CollisionResourcePolySoup() = default;
    ~CollisionResourcePolySoup() override;
};

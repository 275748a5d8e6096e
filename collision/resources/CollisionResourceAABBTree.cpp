/*
 * Answers collision queries by handing them to the tree in mTree, which does the geometric work
 * and holds the polygons. The tree must be set before any of the queries, the memory count or the
 * segment test is used, as they go straight through the pointer. GatherCandidates writes the
 * tree's polygons for a box into a stream, and the two gathered queries later read them from it.
 */
#include "collision/resources/CollisionResourceAABBTree.h"

#include "core/streaming/StreamingRequest.h"

DROVMARK_DEFINE_CLASS(CollisionResourceAABBTree, CollisionResource)
{
    DROVMARK_CLASS_FLAGS(kClassFlags);
}

DROVMARK_DEFINE_CLASS(CollisionResourcePolySoup, CollisionResourceAABBTree)
{
    DROVMARK_CLASS_FLAGS(kClassFlags);
}

CollisionResourceAABBTree::~CollisionResourceAABBTree() = default;

CollisionResourcePolySoup::~CollisionResourcePolySoup() = default;

void CollisionResourceAABBTree::CollectReferences(Array<CoreObject*>& objects)
{
    CollisionResource::CollectReferences(objects);
    // Added after the base class's own references, so that a walk over the objects reaches the
    // tree too.
    objects.Add(mTree.Get());
}

uint32_t CollisionResourceAABBTree::GetMemorySize()
{
    // The tree is counted in full, so each resource using the same tree would include it.
    return mTree->GetMemorySize() + uint32_t(sizeof(CollisionResourceAABBTree));
}

void CollisionResourceAABBTree::SubmitStreaming(StreamingRequest& request, const Matrix4x4&)
{
    // The request is made for the tree, not for this resource.
    request.Submit(mTree.Get());
}

bool CollisionResourceAABBTree::TestTreeSegment(CollisionBlockerCache& record, const Segment& segment)
{
    return mTree->TestSegmentCached(record, segment);
}

int CollisionResourceAABBTree::QueryPolygons(const Box& box, PolygonHitResult* polygons, int maxPolygons,
                                             const CollisionFilter&)
{
    // The filter goes unused here: the tree's polygons are not filtered one by one.
    return mTree->QueryPolygonsInBox(box, polygons, maxPolygons);
}

bool CollisionResourceAABBTree::GatherCandidates(const Box& box, CollisionCandidateStream& stream,
                                                 const CollisionFilter&)
{
    return mTree->GatherPolygons(box, stream);
}

int CollisionResourceAABBTree::QueryGatheredSphere(CollisionCandidateStream& stream, const Sphere& sphere,
                                                   HitResultObject* hits, int maxHits, const CollisionFilter&)
{
    return mTree->QuerySphereGathered(stream, sphere, hits, maxHits);
}

bool CollisionResourceAABBTree::SweepGatheredSphere(CollisionCandidateStream& stream, const Vector3& start,
                                                    const Vector3& end, HitResultSweptObject* hit,
                                                    const CollisionFilter&, float radius)
{
    return mTree->SweepSphereGathered(stream, start, end, hit, radius);
}

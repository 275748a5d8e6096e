#include "collision/resources/CollisionResourceAABBTree.h"

#include "collision/resources/TreeResourceSupport.h"
#include "core/streaming/StreamingRequest.h"

DROVMARK_DEFINE_CLASS(CollisionResourceAABBTree, CollisionResource)
{
    DROVMARK_CLASS_FLAGS(kClassFlags);
}

DROVMARK_DEFINE_CLASS(CollisionResourcePolySoup, CollisionResourceAABBTree)
{
    DROVMARK_CLASS_FLAGS(kClassFlags);
}

CollisionResourceAABBTree::CollisionResourceAABBTree() : mTree(new AABBTree()) {}

CollisionResourceAABBTree::~CollisionResourceAABBTree() = default;

CollisionResourcePolySoup::~CollisionResourcePolySoup() = default;

void CollisionResourceAABBTree::ReadBinary(CoreStreamReader& reader)
{
    CollisionResource::ReadBinary(reader);
    mTree->ReadBinary(reader);
}

void CollisionResourceAABBTree::CollectReferences(Array<CoreObject*>& objects)
{
    CollisionResource::CollectReferences(objects);
    objects.Add(mTree.Get());
}

uint32_t CollisionResourceAABBTree::GetMemorySize()
{
    return mTree->GetMemorySize() + uint32_t(sizeof(CollisionResourceAABBTree));
}

void CollisionResourceAABBTree::CountMaterialUse(uint32_t* counters, int count)
{
    mTree->CountMaterials(counters, count);
}

void CollisionResourceAABBTree::SubmitStreaming(StreamingRequest& request, const Matrix4x4&)
{
    request.Submit(mTree.Get());
}

int CollisionResourceAABBTree::QueryLine(const Segment& segment, HitResultLine* hits, int maxHits,
                                         const CollisionFilter&)
{
    return mTree->QuerySegment(segment, hits, maxHits);
}

bool CollisionResourceAABBTree::TestLine(CollisionBlockerCache& cache, const Segment& segment, const CollisionFilter&)
{
    return TestLineWithBlockerRecord(
        this, cache, [&](CollisionBlockerCache& record) { return mTree->TestSegmentCached(record, segment); });
}

int CollisionResourceAABBTree::QuerySphere(const Sphere& sphere, HitResultObject* hits, int maxHits,
                                           const CollisionFilter&)
{
    return mTree->QuerySphere(sphere, hits, maxHits);
}

bool CollisionResourceAABBTree::SweepSphere(const Vector3& start, const Vector3& end, HitResultSweptObject* hit,
                                            const CollisionFilter&, float radius)
{
    return mTree->SweepSphere(start, end, hit, radius);
}

int CollisionResourceAABBTree::QueryEllipsoid(const Matrix4x3& ellipsoid, HitResultObject* hits, int maxHits,
                                              const CollisionFilter&)
{
    return mTree->QueryEllipsoid(ellipsoid, hits, maxHits);
}

bool CollisionResourceAABBTree::SweepEllipsoid(const Vector3& start, const Vector3& end, const Matrix3x3& axes,
                                               HitResultSweptObject* hit, const CollisionFilter&)
{
    return mTree->SweepEllipsoid(start, end, axes, hit);
}

int CollisionResourceAABBTree::QueryOrientedBox(const OrientedBox& box, HitResultObject* hits, int maxHits,
                                                const CollisionFilter&)
{
    return mTree->QueryOrientedBox(box, hits, maxHits);
}

int CollisionResourceAABBTree::QueryPolygons(const Box& box, PolygonHitResult* polygons, int maxPolygons,
                                             const CollisionFilter&)
{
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

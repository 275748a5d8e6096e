#include "collision/resources/CollisionResourceMeshBSP.h"

#include "collision/resources/TreeResourceSupport.h"

DROVMARK_DEFINE_CLASS(CollisionResourceMeshBSP, CollisionResource) {}

CollisionResourceMeshBSP::CollisionResourceMeshBSP() : mTree(new MeshBSP()) {}

CollisionResourceMeshBSP::~CollisionResourceMeshBSP() = default;

void CollisionResourceMeshBSP::ReadBinary(CoreStreamReader& reader)
{
    CollisionResource::ReadBinary(reader);
    mTree->ReadBinary(reader);
}

void CollisionResourceMeshBSP::CountMaterialUse(uint32_t* counters, int count)
{
    mTree->CountMaterials(counters, count);
}

void CollisionResourceMeshBSP::SubmitStreaming(StreamingRequest&, const Matrix4x4&) {}

int CollisionResourceMeshBSP::QueryLine(const Segment& segment, HitResultLine* hits, int maxHits,
                                        const CollisionFilter&)
{
    return mTree->QuerySegment(segment, hits, maxHits);
}

bool CollisionResourceMeshBSP::TestLine(CollisionBlockerCache& cache, const Segment& segment, const CollisionFilter&)
{
    return TestLineWithBlockerRecord(
        this, cache, [&](CollisionBlockerCache& record) { return mTree->TestSegment(record, segment); });
}

int CollisionResourceMeshBSP::QuerySphere(const Sphere& sphere, HitResultObject* hits, int maxHits,
                                          const CollisionFilter&)
{
    return mTree->QuerySphere(sphere, hits, maxHits);
}

bool CollisionResourceMeshBSP::SweepSphere(const Vector3& start, const Vector3& end, HitResultSweptObject* hit,
                                           const CollisionFilter&, float radius)
{
    return mTree->SweepSphere(start, end, hit, radius);
}

int CollisionResourceMeshBSP::QueryEllipsoid(const Matrix4x3& ellipsoid, HitResultObject* hits, int maxHits,
                                             const CollisionFilter&)
{
    return mTree->QueryEllipsoid(ellipsoid, hits, maxHits);
}

bool CollisionResourceMeshBSP::SweepEllipsoid(const Vector3& start, const Vector3& end, const Matrix3x3& axes,
                                              HitResultSweptObject* hit, const CollisionFilter&)
{
    return mTree->SweepEllipsoid(start, end, axes, hit);
}

int CollisionResourceMeshBSP::QueryOrientedBox(const OrientedBox& box, HitResultObject* hits, int maxHits,
                                               const CollisionFilter&)
{
    return mTree->QueryOrientedBox(box, hits, maxHits);
}

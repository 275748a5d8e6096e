#include "collision/world/CollisionTransformObject.h"

#include "base/math/Box.h"
#include "collision/spatial/OrientedBox.h"
#include "collision/world/CollisionResource.h"

DROVMARK_DEFINE_TYPE_RECORD(CollisionTransformObject, true)
{
    DROVMARK_TYPE_RECORD_BASE(CollidableObject);
}

CollisionTransformObject::~CollisionTransformObject() = default;

CollisionResource* CollisionTransformObject::GetAcceptedResource(const CollisionFilter& filter)
{
    CollisionResource* resource = GetCollisionResource();
    if (resource == nullptr || !filter.Accept(resource))
    {
        return nullptr;
    }
    return resource;
}

float CollisionTransformObject::RadiusScale(const Matrix4x4& inverse)
{
    return inverse.GetRow3(2).Length();
}

template <typename Hit>
void CollisionTransformObject::ToWorld(Hit* hits, int count, const Matrix4x4& world, const Matrix4x4& inverse)
{
    for (int i = 0; i < count; ++i)
    {
        hits[i].mCollidable = this;
        hits[i].Transform(world, inverse);
    }
}

int CollisionTransformObject::QueryLine(const Segment& segment, HitResultLine* hits, int maxHits,
                                        const CollisionFilter& filter)
{
    CollisionResource* resource = GetAcceptedResource(filter);
    if (resource == nullptr)
    {
        return 0;
    }
    Matrix4x4 world = GetWorldTransform();
    Matrix4x4 inverse = GetInverseWorldTransform();
    Segment local(inverse.TransformPoint(segment.mStart), inverse.TransformPoint(segment.mEnd));
    int count = resource->QueryLine(local, hits, maxHits, filter);
    if (hits != nullptr && maxHits >= 1 && count > 0)
    {
        ToWorld(hits, count, world, inverse);
    }
    return count;
}

bool CollisionTransformObject::TestLine(CollisionBlockerCache& cache, const Segment& segment,
                                        const CollisionFilter& filter)
{
    CollisionResource* resource = GetAcceptedResource(filter);
    if (resource == nullptr)
    {
        return false;
    }
    Matrix4x4 inverse = GetInverseWorldTransform();
    Segment local(inverse.TransformPoint(segment.mStart), inverse.TransformPoint(segment.mEnd));
    if (!resource->TestLine(cache, local, filter))
    {
        return false;
    }
    cache.SetResource(resource);
    return true;
}

int CollisionTransformObject::QuerySphere(const Sphere& sphere, HitResultObject* hits, int maxHits,
                                          const CollisionFilter& filter)
{
    CollisionResource* resource = GetAcceptedResource(filter);
    if (resource == nullptr)
    {
        return 0;
    }
    Matrix4x4 world = GetWorldTransform();
    Matrix4x4 inverse = GetInverseWorldTransform();
    Sphere local(inverse.TransformPoint(sphere.mCentre), sphere.mRadius * RadiusScale(inverse));
    int count = resource->QuerySphere(local, hits, maxHits, filter);
    if (hits != nullptr && maxHits >= 1 && count > 0)
    {
        ToWorld(hits, count, world, inverse);
    }
    return count;
}

bool CollisionTransformObject::SweepSphere(const Vector3& start, const Vector3& end, HitResultSweptObject* hit,
                                           const CollisionFilter& filter, float radius)
{
    CollisionResource* resource = GetAcceptedResource(filter);
    if (resource == nullptr)
    {
        return false;
    }
    Matrix4x4 world = GetWorldTransform();
    Matrix4x4 inverse = GetInverseWorldTransform();
    bool found = resource->SweepSphere(inverse.TransformPoint(start), inverse.TransformPoint(end), hit, filter,
                                       radius * RadiusScale(inverse));
    if (hit != nullptr && found)
    {
        ToWorld(hit, 1, world, inverse);
    }
    return found;
}

int CollisionTransformObject::QueryEllipsoid(const Matrix4x3& ellipsoid, HitResultObject* hits, int maxHits,
                                             const CollisionFilter& filter)
{
    CollisionResource* resource = GetAcceptedResource(filter);
    if (resource == nullptr)
    {
        return 0;
    }
    Matrix4x4 world = GetWorldTransform();
    Matrix4x4 inverse = GetInverseWorldTransform();
    Matrix4x4 shape;
    shape.FromMatrix4x3(ellipsoid);
    Matrix4x3 local;
    local.FromMatrix4x4(shape * inverse);
    int count = resource->QueryEllipsoid(local, hits, maxHits, filter);
    if (hits != nullptr && maxHits >= 1 && count > 0)
    {
        ToWorld(hits, count, world, inverse);
    }
    return count;
}

bool CollisionTransformObject::SweepEllipsoid(const Vector3& start, const Vector3& end, const Matrix3x3& axes,
                                              HitResultSweptObject* hit, const CollisionFilter& filter)
{
    CollisionResource* resource = GetAcceptedResource(filter);
    if (resource == nullptr)
    {
        return false;
    }
    Matrix4x4 world = GetWorldTransform();
    Matrix4x4 inverse = GetInverseWorldTransform();
    Matrix3x3 rotation;
    rotation.FromMatrix4x4(inverse);
    bool found = resource->SweepEllipsoid(inverse.TransformPoint(start), inverse.TransformPoint(end), axes * rotation,
                                          hit, filter);
    if (hit != nullptr && found)
    {
        ToWorld(hit, 1, world, inverse);
    }
    return found;
}

int CollisionTransformObject::QueryOrientedBox(const OrientedBox& box, HitResultObject* hits, int maxHits,
                                               const CollisionFilter& filter)
{
    CollisionResource* resource = GetAcceptedResource(filter);
    if (resource == nullptr)
    {
        return 0;
    }
    Matrix4x4 world = GetWorldTransform();
    Matrix4x4 inverse = GetInverseWorldTransform();
    Matrix4x3 toLocal;
    toLocal.FromMatrix4x4(inverse);
    OrientedBox local;
    OrientedBox::Transform(local, box, toLocal);
    int count = resource->QueryOrientedBox(local, hits, maxHits, filter);
    if (hits != nullptr && maxHits >= 1 && count > 0)
    {
        ToWorld(hits, count, world, inverse);
    }
    return count;
}

int CollisionTransformObject::QueryObject(const Matrix4x4& placement, CollisionInterface& other, HitResultObject* hits,
                                          int maxHits, const CollisionFilter& filter)
{
    CollisionResource* resource = GetAcceptedResource(filter);
    if (resource == nullptr)
    {
        return -1;
    }
    return resource->QueryObject(placement * GetWorldTransform(), other, hits, maxHits, filter);
}

int CollisionTransformObject::QueryPolygons(const Box& box, PolygonHitResult* polygons, int maxPolygons,
                                            const CollisionFilter& filter)
{
    CollisionResource* resource = GetAcceptedResource(filter);
    if (resource == nullptr)
    {
        return 0;
    }
    Matrix4x4 world = GetWorldTransform();
    Matrix4x4 inverse = GetInverseWorldTransform();
    Box local = box;
    local.Transform(inverse);
    int count = resource->QueryPolygons(local, polygons, maxPolygons, filter);
    if (polygons != nullptr && maxPolygons >= 1 && count > 0)
    {
        ToWorld(polygons, count, world, inverse);
    }
    return count;
}

bool CollisionTransformObject::GatherCandidates(const Box& box, CollisionCandidateStream& stream,
                                                const CollisionFilter& filter)
{
    CollisionResource* resource = GetAcceptedResource(filter);
    if (resource == nullptr)
    {
        return false;
    }
    Box local = box;
    local.Transform(GetInverseWorldTransform());
    int block = stream.OpenBlock();
    if (!resource->GatherCandidates(local, stream, filter))
    {
        stream.CutBack(block);
        return false;
    }
    stream.CloseBlock(block);
    return true;
}

int CollisionTransformObject::QueryGatheredSphere(CollisionCandidateStream& stream, const Sphere& sphere,
                                                  HitResultObject* hits, int maxHits, const CollisionFilter& filter)
{
    CollisionResource* resource = GetAcceptedResource(filter);
    if (resource == nullptr)
    {
        stream.SkipBlock();
        return 0;
    }
    stream.EnterBlock();
    Matrix4x4 world = GetWorldTransform();
    Matrix4x4 inverse = GetInverseWorldTransform();
    Sphere local(inverse.TransformPoint(sphere.mCentre), sphere.mRadius * RadiusScale(inverse));
    int count = resource->QueryGatheredSphere(stream, local, hits, maxHits, filter);
    if (hits != nullptr && maxHits >= 1 && count > 0)
    {
        ToWorld(hits, count, world, inverse);
    }
    return count;
}

bool CollisionTransformObject::SweepGatheredSphere(CollisionCandidateStream& stream, const Vector3& start,
                                                   const Vector3& end, HitResultSweptObject* hit,
                                                   const CollisionFilter& filter, float radius)
{
    CollisionResource* resource = GetAcceptedResource(filter);
    if (resource == nullptr)
    {
        stream.SkipBlock();
        return false;
    }
    stream.EnterBlock();
    Matrix4x4 world = GetWorldTransform();
    Matrix4x4 inverse = GetInverseWorldTransform();
    bool found = resource->SweepGatheredSphere(stream, inverse.TransformPoint(start), inverse.TransformPoint(end), hit,
                                               filter, radius * RadiusScale(inverse));
    if (hit != nullptr && found)
    {
        ToWorld(hit, 1, world, inverse);
    }
    return found;
}

/*
 * Answers world-space queries by asking the placed resource in its own space. Most queries run
 * through Forward, which picks the accepted resource, fetches the inverse, lets a lambda convert
 * the shape and ask, then stamps and transforms the records. TestLine, QueryObject and
 * GatherCandidates take these steps themselves, because they have no records to carry back. The
 * gathered queries read the nested block that GatherCandidates wrote, so writer and readers must
 * agree on one such block per object.
 */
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
    // The null test comes first, so the filter is only asked about a resource that exists.
    if (resource == nullptr || !filter.Accept(resource))
    {
        return nullptr;
    }
    return resource;
}

float CollisionTransformObject::RadiusScale(const Matrix4x4& inverse)
{
    // One row stands for the whole scale, which fits a uniform scale: an instance enlarged by 2
    // has inverse rows of length 0.5, so a world radius of 3 becomes 1.5.
    return inverse.GetRow3(2).Length();
}

Sphere CollisionTransformObject::ToLocal(const Sphere& sphere, const Matrix4x4& inverse)
{
    return Sphere(inverse.TransformPoint(sphere.mCentre), sphere.mRadius * RadiusScale(inverse));
}

// Records are changed in place, so the lambda must write to the same array that is passed here. A
// count above zero is taken as the number of records written; without an array or room it is only
// an answer, and no record is touched.
template <typename Hit, typename Ask>
int CollisionTransformObject::Forward(Hit* hits, int maxHits, const CollisionFilter& filter, Ask ask)
{
    CollisionResource* resource = GetAcceptedResource(filter);
    if (resource == nullptr)
    {
        return 0;
    }
    Matrix4x4 inverse = GetInverseWorldTransform();
    int count = ask(*resource, inverse);
    if (hits != nullptr && maxHits >= 1 && count > 0)
    {
        // Fetched only when there are records to carry back, so a miss needs the inverse alone.
        Matrix4x4 world = GetWorldTransform();
        for (int i = 0; i < count; ++i)
        {
            hits[i].mCollidable = this;
            hits[i].Transform(world, inverse);
        }
    }
    return count;
}

int CollisionTransformObject::QueryLine(const Segment& segment, HitResultLine* hits, int maxHits,
                                        const CollisionFilter& filter)
{
    return Forward(hits, maxHits, filter,
                   [&](CollisionResource& resource, const Matrix4x4& inverse)
                   {
                       Segment local(inverse.TransformPoint(segment.mStart), inverse.TransformPoint(segment.mEnd));
                       return resource.QueryLine(local, hits, maxHits, filter);
                   });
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
    // Set only after a block, so on a miss this method does not name a resource. The collidable is
    // named by CollisionWorld::TestLine.
    cache.SetResource(resource);
    return true;
}

int CollisionTransformObject::QuerySphere(const Sphere& sphere, HitResultObject* hits, int maxHits,
                                          const CollisionFilter& filter)
{
    return Forward(hits, maxHits, filter,
                   [&](CollisionResource& resource, const Matrix4x4& inverse)
                   { return resource.QuerySphere(ToLocal(sphere, inverse), hits, maxHits, filter); });
}

bool CollisionTransformObject::SweepSphere(const Vector3& start, const Vector3& end, HitResultSweptObject* hit,
                                           const CollisionFilter& filter, float radius)
{
    // A sweep has one record and a yes or no answer, so it passes as a count of 1 or 0 with room
    // for 1. A null hit makes Forward skip the transform.
    return Forward(hit, 1, filter,
                   [&](CollisionResource& resource, const Matrix4x4& inverse)
                   {
                       // The radius is a length, not a point, so it is scaled separately while
                       // both ends of the path get the full transform.
                       return resource.SweepSphere(inverse.TransformPoint(start), inverse.TransformPoint(end), hit,
                                                   filter, radius * RadiusScale(inverse))
                                  ? 1
                                  : 0;
                   }) != 0;
}

int CollisionTransformObject::QueryEllipsoid(const Matrix4x3& ellipsoid, HitResultObject* hits, int maxHits,
                                             const CollisionFilter& filter)
{
    return Forward(hits, maxHits, filter,
                   [&](CollisionResource& resource, const Matrix4x4& inverse)
                   {
                       // The rows hold the axes and the centre. Widened to 4x4, they are carried
                       // over by one product, with the shape on the left and the inverse on the
                       // right as row vectors need.
                       Matrix4x4 shape;
                       shape.FromMatrix4x3(ellipsoid);
                       Matrix4x3 local;
                       local.FromMatrix4x4(shape * inverse);
                       return resource.QueryEllipsoid(local, hits, maxHits, filter);
                   });
}

bool CollisionTransformObject::SweepEllipsoid(const Vector3& start, const Vector3& end, const Matrix3x3& axes,
                                              HitResultSweptObject* hit, const CollisionFilter& filter)
{
    return Forward(hit, 1, filter,
                   [&](CollisionResource& resource, const Matrix4x4& inverse)
                   {
                       // The axes are directions and must not pick up the translation, so they are
                       // multiplied by the 3x3 part of the inverse alone.
                       Matrix3x3 rotation;
                       rotation.FromMatrix4x4(inverse);
                       return resource.SweepEllipsoid(inverse.TransformPoint(start), inverse.TransformPoint(end),
                                                      axes * rotation, hit, filter)
                                  ? 1
                                  : 0;
                   }) != 0;
}

int CollisionTransformObject::QueryOrientedBox(const OrientedBox& box, HitResultObject* hits, int maxHits,
                                               const CollisionFilter& filter)
{
    return Forward(hits, maxHits, filter,
                   [&](CollisionResource& resource, const Matrix4x4& inverse)
                   {
                       Matrix4x3 toLocal;
                       toLocal.FromMatrix4x4(inverse);
                       OrientedBox local;
                       OrientedBox::Transform(local, box, toLocal);
                       return resource.QueryOrientedBox(local, hits, maxHits, filter);
                   });
}

int CollisionTransformObject::QueryObject(const Matrix4x4& placement, CollisionInterface& other, HitResultObject* hits,
                                          int maxHits, const CollisionFilter& filter)
{
    CollisionResource* resource = GetAcceptedResource(filter);
    if (resource == nullptr)
    {
        // A negative value, not 0: CollisionWorld::QueryObject ends its whole search on it, while
        // 0 would only mean that this object was not hit.
        return kNoObjectAnswer;
    }
    return resource->QueryObject(placement * GetWorldTransform(), other, hits, maxHits, filter);
}

int CollisionTransformObject::QueryPolygons(const Box& box, PolygonHitResult* polygons, int maxPolygons,
                                            const CollisionFilter& filter)
{
    return Forward(polygons, maxPolygons, filter,
                   [&](CollisionResource& resource, const Matrix4x4& inverse)
                   {
                       // The box is carried over as a copy, since Transform works in place. The
                       // result is axis-aligned again, so under a rotation it can cover more space
                       // than the caller's box.
                       Box local = box;
                       local.Transform(inverse);
                       return resource.QueryPolygons(local, polygons, maxPolygons, filter);
                   });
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
    // The returned mark is needed to finish the block. Every path from here either closes it or
    // cuts it back, or a reader would meet an open block.
    int block = stream.OpenBlock();
    if (!resource->GatherCandidates(local, stream, filter))
    {
        // Also drops whatever the resource wrote before it answered false.
        stream.CutBack(block);
        return false;
    }
    stream.CloseBlock(block);
    return true;
}

bool CollisionTransformObject::EnterResourceBlock(CollisionCandidateStream& stream, const CollisionFilter& filter)
{
    // The filter may differ from the one used for gathering, so a block can belong to a resource
    // that is now refused. It has to be stepped over, or the next object would start reading
    // inside this payload.
    if (GetAcceptedResource(filter) == nullptr)
    {
        stream.SkipBlock();
        return false;
    }
    stream.EnterBlock();
    return true;
}

int CollisionTransformObject::QueryGatheredSphere(CollisionCandidateStream& stream, const Sphere& sphere,
                                                  HitResultObject* hits, int maxHits, const CollisionFilter& filter)
{
    // Must come before Forward, because it moves the cursor to the payload that the resource is
    // about to read.
    if (!EnterResourceBlock(stream, filter))
    {
        return 0;
    }
    return Forward(hits, maxHits, filter,
                   [&](CollisionResource& resource, const Matrix4x4& inverse)
                   { return resource.QueryGatheredSphere(stream, ToLocal(sphere, inverse), hits, maxHits, filter); });
}

bool CollisionTransformObject::SweepGatheredSphere(CollisionCandidateStream& stream, const Vector3& start,
                                                   const Vector3& end, HitResultSweptObject* hit,
                                                   const CollisionFilter& filter, float radius)
{
    // A refused block has been stepped over by now, so the stream is ready for the next object.
    if (!EnterResourceBlock(stream, filter))
    {
        return false;
    }
    return Forward(hit, 1, filter,
                   [&](CollisionResource& resource, const Matrix4x4& inverse)
                   {
                       // Only the path and the radius are converted. The payload in the stream was
                       // already gathered with a local box.
                       return resource.SweepGatheredSphere(stream, inverse.TransformPoint(start),
                                                           inverse.TransformPoint(end), hit, filter,
                                                           radius * RadiusScale(inverse))
                                  ? 1
                                  : 0;
                   }) != 0;
}

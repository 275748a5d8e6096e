#pragma once

#include "base/math/Matrix.h"
#include "core/world/CollisionInterface.h"

class CollisionResource;

// The collidable part of everything that places a collision resource in the world (collision instances, physics
// instances). It answers every query by carrying the query's shape into the resource's local space with the inverse
// world transform, asking the resource, and carrying the answers back with the world transform; every record it hands
// back names this collidable as its object. Without a resource, or when the caller's filter refuses the resource's
// group, it answers nothing (QueryObject: -1, no answer).
//
// The owner supplies the bounds, the world transform, its inverse and the resource. Main thread only.
class CollisionTransformObject : public CollidableObject
{
    DROVMARK_DECLARE_DERIVED_TYPE_RECORD(CollisionTransformObject)

public:
    CollisionTransformObject() = default;
    ~CollisionTransformObject() override;

    // The same signatures as the world node's, so that a world node with this part answers both with one function.
    virtual Matrix4x4 GetWorldTransform() = 0;
    virtual Matrix4x4 GetInverseWorldTransform() = 0;
    virtual CollisionResource* GetCollisionResource() = 0;

    int QueryLine(const Segment& segment, HitResultLine* hits, int maxHits, const CollisionFilter& filter) override;
    // A block also names the resource in the cache.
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
    // The resource is asked with placement . world; its answers are the other object's and pass unchanged.
    int QueryObject(const Matrix4x4& placement, CollisionInterface& other, HitResultObject* hits, int maxHits,
                    const CollisionFilter& filter) override;
    int QueryPolygons(const Box& box, PolygonHitResult* polygons, int maxPolygons,
                      const CollisionFilter& filter) override;
    // The resource's payload goes into one nested block; the stream is left as it was when the resource adds nothing.
    bool GatherCandidates(const Box& box, CollisionCandidateStream& stream, const CollisionFilter& filter) override;
    int QueryGatheredSphere(CollisionCandidateStream& stream, const Sphere& sphere, HitResultObject* hits, int maxHits,
                            const CollisionFilter& filter) override;
    bool SweepGatheredSphere(CollisionCandidateStream& stream, const Vector3& start, const Vector3& end,
                             HitResultSweptObject* hit, const CollisionFilter& filter, float radius) override;

private:
    // The resource when it takes part in a query under the filter, else null.
    CollisionResource* GetAcceptedResource(const CollisionFilter& filter);
    // The factor that carries a world-space radius into local space: the length of the inverse's third row.
    static float RadiusScale(const Matrix4x4& inverse);
    // A sphere in world space carried into local space.
    static Sphere ToLocal(const Sphere& sphere, const Matrix4x4& inverse);
    // The common steps of a query: ask(resource, inverse world transform) puts the query to the accepted resource in
    // its local space (0 without one); the records it wrote then name this collidable and are carried into world
    // space.
    template <typename Hit, typename Ask>
    int Forward(Hit* hits, int maxHits, const CollisionFilter& filter, Ask ask);
    // With the cursor on the nested block of the resource's payload: steps into it when the resource takes part,
    // otherwise over it.
    bool EnterResourceBlock(CollisionCandidateStream& stream, const CollisionFilter& filter);
};

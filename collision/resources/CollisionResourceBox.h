#pragma once

#include "collision/world/CollisionResource.h"
#include "core/object/ClassRegistration.h"

#include <cstdint>

// The simplest solid shape: the resource's LocalBounds box, with one material type for all its surfaces. It answers
// every query but the polygon query in its own space: where a segment enters and leaves it, sphere, oriented-box and
// ellipsoid contacts, and the first contact of a moving sphere or ellipsoid. Every record it writes gets the material
// type, no part (0xFFFF) and no pose; the object field is its owner's to fill. The filter is only passed on
// (QueryObject); degenerate input (a segment of no length, a flat ellipsoid, a sweep that does not move) finds nothing.
class CollisionResourceBox : public CollisionResource
{
    DROVMARK_DECLARE_CLASS(CollisionResourceBox)

public:
    CollisionResourceBox() = default;
    ~CollisionResourceBox() override;

    uint32_t GetMemorySize() override { return sizeof(CollisionResourceBox); }
    void CountMaterialUse(uint32_t* counters, int count) override;

    // Up to two hits: entry, then exit, each only where the segment itself crosses the surface.
    int QueryLine(const Segment& segment, HitResultLine* hits, int maxHits, const CollisionFilter& filter) override;
    // Whether the segment touches the box; the cache is not used.
    bool TestLine(CollisionBlockerCache& cache, const Segment& segment, const CollisionFilter& filter) override;
    // The normal points out of the box, towards the sphere's centre.
    int QuerySphere(const Sphere& sphere, HitResultObject* hits, int maxHits, const CollisionFilter& filter) override;
    // The first face reached, else the earliest edge or corner; a sphere that does not move reports nothing.
    bool SweepSphere(const Vector3& start, const Vector3& end, HitResultSweptObject* hit, const CollisionFilter& filter,
                     float radius) override;
    // The hit's point is the ellipsoid's centre, its normal the push-out direction.
    int QueryEllipsoid(const Matrix4x3& ellipsoid, HitResultObject* hits, int maxHits,
                       const CollisionFilter& filter) override;
    bool SweepEllipsoid(const Vector3& start, const Vector3& end, const Matrix3x3& axes, HitResultSweptObject* hit,
                        const CollisionFilter& filter) override;
    // The normal points from this box towards the query box.
    int QueryOrientedBox(const OrientedBox& box, HitResultObject* hits, int maxHits,
                         const CollisionFilter& filter) override;
    // This box placed by the matrix, asked of the other object as an oriented box.
    int QueryObject(const Matrix4x4& placement, CollisionInterface& other, HitResultObject* hits, int maxHits,
                    const CollisionFilter& filter) override;

    uint16_t GetMaterialType() const { return mMaterialType; }
    void SetMaterialType(uint16_t type) { mMaterialType = type; }

private:
    // The box as an oriented box with identity axes.
    OrientedBox GetOrientedBox() const;
    // Material, no part, no pose.
    void Label(BaseHitResult& hit) const;

    uint16_t mMaterialType = 0;
};

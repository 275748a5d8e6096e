#pragma once

#include "collision/world/CollisionResource.h"
#include "core/object/ClassRegistration.h"

#include <cstdint>

// A sphere of the given radius around the origin of the resource's own space, with one material type. It answers the
// segment, sphere, swept-sphere and oriented-box queries and presents itself to other objects as a sphere; it takes no
// part in the ellipsoid and polygon queries (always 0). Records get the material type; those of the segment, sphere
// and swept-sphere queries also no part (0xFFFF) and no pose. The object field is the owner's to fill.
class CollisionResourceSphere : public CollisionResource
{
    DROVMARK_DECLARE_CLASS(CollisionResourceSphere)

public:
    CollisionResourceSphere() = default;
    ~CollisionResourceSphere() override;

    uint32_t GetMemorySize() override { return sizeof(CollisionResourceSphere); }
    void CountMaterialUse(uint32_t* counters, int count) override;

    // Entry and exit; a segment starting (ending) inside reports its start (end) as the entry (exit).
    int QueryLine(const Segment& segment, HitResultLine* hits, int maxHits, const CollisionFilter& filter) override;
    bool TestLine(CollisionBlockerCache& cache, const Segment& segment, const CollisionFilter& filter) override;
    // Touching counts as a hit.
    int QuerySphere(const Sphere& sphere, HitResultObject* hits, int maxHits, const CollisionFilter& filter) override;
    bool SweepSphere(const Vector3& start, const Vector3& end, HitResultSweptObject* hit, const CollisionFilter& filter,
                     float radius) override;
    int QueryEllipsoid(const Matrix4x3& ellipsoid, HitResultObject* hits, int maxHits,
                       const CollisionFilter& filter) override;
    bool SweepEllipsoid(const Vector3& start, const Vector3& end, const Matrix3x3& axes, HitResultSweptObject* hit,
                        const CollisionFilter& filter) override;
    // The normal points from this sphere's centre into the query box.
    int QueryOrientedBox(const OrientedBox& box, HitResultObject* hits, int maxHits,
                         const CollisionFilter& filter) override;
    // This sphere placed by the matrix (its radius scaled by the length of the matrix's z row), asked of the other
    // object.
    int QueryObject(const Matrix4x4& placement, CollisionInterface& other, HitResultObject* hits, int maxHits,
                    const CollisionFilter& filter) override;

    float GetRadius() const { return mRadius; }
    // The "Radius" setter: a live change (reason 2) also makes LocalBounds the cube around the new sphere; otherwise
    // LocalBounds keeps the value loaded with the resource.
    void SetRadius(const float& radius, int reason);
    uint16_t GetMaterialType() const { return mMaterialType; }
    void SetMaterialType(uint16_t type) { mMaterialType = type; }

private:
    void Label(BaseHitResult& hit) const;

    float mRadius = 1.0f;
    uint16_t mMaterialType = 0;
};

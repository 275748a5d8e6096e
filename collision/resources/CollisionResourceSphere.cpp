/*
 * Answers collision queries against a sphere centred on the origin, so a query centre is itself
 * the offset from the sphere, and its length the distance. Queries first settle hit or miss, then
 * fill the caller's records if there are any to fill. The filter plays no part in the answers and
 * is only handed on when the sphere is placed in another object's space and asked of that object.
 */
#include "collision/resources/CollisionResourceSphere.h"

#include "base/math/Matrix.h"
#include "base/math/Plane.h"
#include "collision/spatial/OrientedBox.h"
#include "core/object/AttributeTypes.h"

DROVMARK_DEFINE_CLASS(CollisionResourceSphere, CollisionResource)
{
    DROVMARK_ATTRIBUTE_CATEGORY("General");
    // Set through SetRadius, since a live change of the radius must resize the bounds too; the
    // material type has nothing that depends on it.
    DROVMARK_ATTRIBUTE(FloatAttribute, "Radius", DROVMARK_MEMBER_SETTER(mRadius, SetRadius), 1.0f);
    DROVMARK_ATTRIBUTE(UInt16Attribute, "MaterialType", DROVMARK_MEMBER(mMaterialType), 0);
}

namespace
{
// A query centre (or contact centre) closer than this (squared, by its float exponent) to the origin has no direction
// from it: the normal is taken as up.
constexpr int kCentredExponent = -8;
} // namespace

CollisionResourceSphere::~CollisionResourceSphere() = default;

void CollisionResourceSphere::CountMaterialUse(uint32_t* counters, int count)
{
    CountOneMaterial(mMaterialType, counters, count);
}

void CollisionResourceSphere::SetRadius(const float& radius, int reason)
{
    mRadius = radius;
    if (reason == kAttributeReasonChange)
    {
        mLocalBounds = Box(Vector3(-radius, -radius, -radius), Vector3(radius, radius, radius));
    }
}

// Overwrites all three fields, so a record reused from an earlier query keeps no stale part or
// pose.
void CollisionResourceSphere::Label(BaseHitResult& hit) const
{
    hit.mMaterial = mMaterialType;
    hit.mPartIndex = BaseHitResult::kNoPart;
    hit.mPose = nullptr;
}

int CollisionResourceSphere::QueryLine(const Segment& segment, HitResultLine* hits, int maxHits, const CollisionFilter&)
{
    Sphere own(Vector3::Zero, mRadius);
    // Without room for a record the answer is only 1 or 0, even where the segment crosses the
    // surface twice, so it cannot serve to size a buffer.
    if (hits == nullptr || maxHits < 1)
    {
        return Sphere::IntersectSegment(own, segment, nullptr, nullptr) ? 1 : 0;
    }
    SegmentHit entry;
    SegmentHit exit;
    if (!Sphere::IntersectSegment(own, segment, &entry, &exit))
    {
        return 0;
    }
    hits[0].mPoint = entry.mPoint;
    hits[0].mNormal = entry.mNormal;
    Label(hits[0]);
    if (maxHits == 1 || (exit.mFlags & HitPoint) == 0)
    {
        return 1;
    }
    hits[1].mPoint = exit.mPoint;
    hits[1].mNormal = exit.mNormal;
    Label(hits[1]);
    return 2;
}

bool CollisionResourceSphere::TestLine(CollisionBlockerCache&, const Segment& segment, const CollisionFilter&)
{
    return Sphere::IntersectSegment(Sphere(Vector3::Zero, mRadius), segment, nullptr, nullptr);
}

int CollisionResourceSphere::QuerySphere(const Sphere& sphere, HitResultObject* hits, int maxHits,
                                         const CollisionFilter&)
{
    const Vector3& c = sphere.mCentre;
    float reach = mRadius + sphere.mRadius;
    float d2 = Vector3::Dot(c, c);
    // Compares squares, so a miss costs no square root.
    if (reach * reach < d2)
    {
        return 0;
    }
    if (hits == nullptr || maxHits < 1)
    {
        return 1;
    }
    HitResultObject& hit = hits[0];
    // Dividing by a distance near zero would give no usable normal; the depth is then the full
    // reach.
    if (IsNearlyZero(d2, kCentredExponent))
    {
        hit.mPoint = c;
        hit.mNormal = Vector3::UnitZ;
        hit.mDepth = reach;
    }
    else
    {
        // With radius 2 and a query sphere of radius 1 at (2.5, 0, 0), reach is 3 and d 2.5: point
        // (2, 0, 0), normal +X, depth 0.5.
        float d = std::sqrt(d2);
        hit.mPoint = c * (mRadius / d);
        hit.mNormal = Vector3(c.x / d, c.y / d, c.z / d);
        hit.mDepth = reach - d;
    }
    Label(hit);
    return 1;
}

bool CollisionResourceSphere::SweepSphere(const Vector3& start, const Vector3& end, HitResultSweptObject* hit,
                                          const CollisionFilter&, float radius)
{
    Vector3 move = end - start;
    float t = 0.0f;
    if (!Sphere::SweepSphere(Sphere(start, radius), move, Sphere(Vector3::Zero, mRadius), t))
    {
        return false;
    }
    if (hit == nullptr)
    {
        return true;
    }
    Vector3 centre = start + move * t;
    hit->mPosition = centre;
    float c2 = Vector3::Dot(centre, centre);
    if (IsNearlyZero(c2, kCentredExponent))
    {
        hit->mPoint = Vector3::Zero;
        hit->mNormal = Vector3::UnitZ;
    }
    else
    {
        float c = std::sqrt(c2);
        // The contact lies on this sphere's surface, towards the moving centre, while mPosition
        // holds that centre itself.
        hit->mPoint = centre * (mRadius / c);
        hit->mNormal = Vector3(centre.x / c, centre.y / c, centre.z / c);
    }
    Label(*hit);
    return true;
}

int CollisionResourceSphere::QueryEllipsoid(const Matrix4x3&, HitResultObject*, int, const CollisionFilter&)
{
    return 0;
}

bool CollisionResourceSphere::SweepEllipsoid(const Vector3&, const Vector3&, const Matrix3x3&, HitResultSweptObject*,
                                             const CollisionFilter&)
{
    return false;
}

int CollisionResourceSphere::QueryOrientedBox(const OrientedBox& box, HitResultObject* hits, int maxHits,
                                              const CollisionFilter&)
{
    Sphere own(Vector3::Zero, mRadius);
    if (hits == nullptr || maxHits < 1)
    {
        return OrientedBox::OverlapsSphere(box, own) ? 1 : 0;
    }
    Vector3 point;
    Vector3 normal;
    float depth = 0.0f;
    // The normal found runs from the sphere into the box; as the sphere is this resource, it is
    // stored without negation.
    if (!OrientedBox::FindSphereContact(box, own, point, normal, depth))
    {
        return 0;
    }
    hits[0].mPoint = point;
    hits[0].mNormal = normal;
    hits[0].mDepth = depth;
    hits[0].mMaterial = mMaterialType;
    return 1;
}

int CollisionResourceSphere::QueryObject(const Matrix4x4& placement, CollisionInterface& other, HitResultObject* hits,
                                         int maxHits, const CollisionFilter& filter)
{
    // Rotation leaves the row's length at 1, so only scale changes the radius: 1.5 with a z row of
    // length 2 becomes 3. The x and y rows have no effect on it.
    Sphere placed(placement.GetTranslation(), mRadius * placement.GetRow3(2).Length());
    return other.QuerySphere(placed, hits, maxHits, filter);
}

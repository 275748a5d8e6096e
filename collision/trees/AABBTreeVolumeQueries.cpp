// The tree's volume and moving-shape queries: ellipsoid, convex volume and oriented box (contact points with depths),
// swept sphere and swept ellipsoid (the earliest contact).

#include "base/math/Matrix.h"
#include "base/math/Plane.h"
#include "base/math/Polygon2D.h"
#include "collision/spatial/OrientedBox.h"
#include "collision/trees/AABBTree.h"
#include "collision/trees/AABBTreeTraversal.h"
#include "collision/trees/CarriedPlane.h"

#include <bit>
#include <cfloat>
#include <cmath>
#include <span>

namespace
{
// A sweep's best fraction starts just past 1, so that a contact exactly at the end still counts.
constexpr float kBestStart = std::bit_cast<float>(0x3f800347u);
// The skin is this part of the movement's length (of at least kMinimumSkinLength): polygons the shape moves away
// from faster than that are passed over.
constexpr float kSkinFraction = 0.01f;
constexpr float kMinimumSkinLength = 0.001f;
// Volume planes more nearly parallel to a polygon's normal than this do not bound its depth.
constexpr float kFacingLimit = -0.0001f;

Vector3 Smaller(const Vector3& a, const Vector3& b)
{
    return Vector3(a.x < b.x ? a.x : b.x, a.y < b.y ? a.y : b.y, a.z < b.z ? a.z : b.z);
}

Vector3 Larger(const Vector3& a, const Vector3& b)
{
    return Vector3(a.x > b.x ? a.x : b.x, a.y > b.y ? a.y : b.y, a.z > b.z ? a.z : b.z);
}

// The box of an ellipsoid whose semi-axes are the rows 0 to 2: per world axis, the length of that column.
Vector3 EllipsoidExtents(const Matrix4x4& m)
{
    Vector3 e;
    for (int c = 0; c < 3; ++c)
    {
        // The unit sphere's point u lands at u.M, so its coordinate c is u dotted with column c,
        // and that is largest, at the column's length, when u points along the column. The box is
        // therefore tight even for a rotated ellipsoid.
        e[c] = std::sqrt(m(0, c) * m(0, c) + m(1, c) * m(1, c) + m(2, c) * m(2, c));
    }
    return e;
}

// A polygon carried into the space of the unit sphere that the matrix maps onto an ellipsoid, with its outline in the
// carried plane's coordinates.
class CarriedPolygon : public treegeometry::CarriedPlane
{
public:
    // False when the base class cannot carry the plane; the outline is then still that of an
    // earlier polygon, so callers must skip this one. The view has to be prepared first: Load
    // alone leaves its outline pointing at older vertices.
    bool Carry(const aabbtree::PolygonView& polygon, const Matrix4x4& m, const Matrix4x4& inverse)
    {
        if (!CarriedPlane::Carry(polygon.GetPlane(), m, inverse))
        {
            return false;
        }
        TransformPoints2D(polygon.begin(), polygon.end(), mLinear, mOutline);
        return true;
    }

    // Kept between polygons, so one object serves a whole query.
    Array<Vector2> mOutline;
};

// The accept test handed to Traverse. Touching counts as overlap, so a shape that just reaches a
// flat leaf box still gets to its polygons.
class BoxTest
{
public:
    explicit BoxTest(const Box& box) : mBox(box) {}
    bool operator()(const Box& node) const { return aabbtree::BoxesOverlap(node, mBox); }

private:
    // A copy, so the test may be built from a temporary box.
    Box mBox;
};
} // namespace

// A moving sphere in the space the polygons are tested in: the world for a sphere, the unit sphere's space for an
// ellipsoid (whose matrices then carry each polygon there and contacts back).
struct AABBTree::SweepQuery
{
    // Start and movement in the testing space. The carry between the spaces is affine, so a
    // fraction t of the movement means the same instant here and in the world.
    Vector3 mFrom;
    Vector3 mDelta;
    float mRadius = 0.0f;
    float mSkin = 0.0f;
    // The earliest contact fraction so far. It caps the range searched in each later polygon, so
    // it can only fall.
    float mBest = kBestStart;
    // World space: the leaf test and the contact centre.
    Vector3 mWorldFrom;
    Vector3 mWorldDelta;
    // Leaf boxes are widened by this much, so that the path of the shape's centre can be tested as
    // a bare segment.
    float mLeafGrowth = 0.0f;
    Box mSweptBox;
    HitResultSweptObject* mHit = nullptr;
    bool mFound = false;
    bool mEllipsoid = false;
    // The matrices and mCarried are filled only for an ellipsoid; a sphere leaves them alone.
    Matrix4x4 mAxes;
    Matrix4x4 mAxesInverse;
    aabbtree::PolygonView mPolygon;
    CarriedPolygon mCarried;
};

int AABBTree::QueryEllipsoid(const Matrix4x3& ellipsoid, HitResultObject* hits, int capacity)
{
    if (!IsLoaded())
    {
        return 0;
    }
    Matrix4x4 m;
    m.FromMatrix4x3(ellipsoid);
    // A flattened ellipsoid has no usable inverse to carry polygons with, so it must be turned
    // away before InverseAffine.
    if (treegeometry::IsFlatEllipsoid(m))
    {
        return 0;
    }
    Matrix4x4 inverse;
    inverse.InverseAffine(m);
    Vector3 extents = EllipsoidExtents(m);
    Vector3 centre = m.GetTranslation();
    bool listing = hits != nullptr && capacity >= 1;
    int count = 0;
    bool found = false;
    aabbtree::PolygonView polygon;
    CarriedPolygon carried;
    auto visit = [&](const uint32_t* record, const Box&)
    {
        polygon.LoadPrepared(record);
        if (!carried.Carry(polygon, m, inverse))
        {
            return false;
        }
        // In this space the sphere has radius 1 and its centre at the origin, so the plane's w is
        // its distance from the centre and the cut is a circle of squared radius 1 - w^2. With w =
        // 0.6 that is 0.64, a circle of radius 0.8; with w = 1.2 it is negative and the plane
        // misses. A tangent plane gives 0 and goes on.
        float rho2 = 1.0f - carried.mPlane.w * carried.mPlane.w;
        if (rho2 < 0.0f)
        {
            return false;
        }
        // The sphere's centre, the origin, in the coordinates of the carried outline: the inverse
        // frame's translation row, less the outline's offset.
        Vector2 centre2 = Vector2(carried.mFrameInverse(3, 0), carried.mFrameInverse(3, 1)) - carried.mOffset;
        const Vector2* begin = carried.mOutline.begin();
        const Vector2* end = carried.mOutline.end();
        if (!listing)
        {
            found = ConvexPolygon2DOverlapsCircle(begin, end, centre2, rho2);
            return found;
        }
        Vector2 q;
        if (!ConvexPolygon2DClosestPoint(begin, end, centre2, q, rho2))
        {
            return false;
        }
        HitResultObject& hit = hits[count++];
        // The point was found in the sphere's space and has to go back through m. The normal is
        // taken from the uncarried polygon, since a non-uniform carry does not keep normals.
        hit.mPoint = m.TransformPoint(carried.Unproject(q));
        hit.mNormal = polygon.mNormal;
        hit.mMaterial = polygon.mMaterial;
        hit.mDepth = 0.0f;
        // Stopping the walk on the record that fills the buffer is what keeps the next
        // hits[count++] inside it.
        return count == capacity;
    };
    Traverse(BoxTest(Box(centre - extents, centre + extents)), visit);
    return listing ? count : (found ? 1 : 0);
}

int AABBTree::QueryOrientedBox(const OrientedBox& box, HitResultObject* hits, int capacity)
{
    Vector4 planes[6];
    for (int i = 0; i < 3; ++i)
    {
        // Two opposite faces per axis, normals outwards, for unit axes. With the x axis, centre 5
        // and half extent 2, the planes are (1, 0, 0, -7) and (-1, 0, 0, 3), which hold x <= 7 and
        // x >= 3.
        const Vector3& a = box.mAxes[i];
        float e = box.mHalfExtents[i];
        planes[2 * i] = Vector4(a, -Vector3::Dot(a, box.mCentre + a * e));
        planes[2 * i + 1] = Vector4(-a, Vector3::Dot(a, box.mCentre - a * e));
    }
    Vector3 corners[8];
    OrientedBox::GetCorners(box, corners);
    Box bounds;
    BoundingBox::FromOrientedBox(bounds, box);
    return QueryConvexVolume(planes, 6, corners, 8, bounds, hits, capacity);
}

int AABBTree::QueryConvexVolume(const Vector4* planes, int planeCount, const Vector3* points, int pointCount,
                                const Box& bounds, HitResultObject* hits, int capacity)
{
    if (!IsLoaded())
    {
        return 0;
    }
    bool listing = hits != nullptr && capacity >= 1;
    int count = 0;
    bool found = false;
    aabbtree::PolygonView polygon;
    // The outline as clipped so far and the clip's output take turns in these after each plane; both keep their
    // buffers over the whole query, each with room for the two points per point a clip may emit.
    Array<Vector2> buffers[2];
    auto visit = [&](const uint32_t* record, const Box&)
    {
        polygon.LoadPrepared(record);
        Vector4 plane = polygon.GetPlane();
        int clippedIn = 0;
        // Only the reserved storage is used, with the live length in clippedCount. The pointer
        // must be fetched after Reserve, which may move the buffer.
        buffers[clippedIn].Reserve(2 * polygon.GetCount());
        Vector2* clipped = buffers[clippedIn].GetData();
        int clippedCount = polygon.GetCount();
        for (int i = 0; i < clippedCount; ++i)
        {
            clipped[i] = polygon.begin()[i];
        }
        for (int p = 0; p < planeCount; ++p)
        {
            Vector3 m = planes[p].GetVector3();
            Vector3 x;
            Vector3 direction;
            // Without a line of intersection the planes are parallel, so the polygon lies wholly
            // on one side and one point of its plane, -d n, decides. For a polygon at z = 3 and a
            // volume plane z <= 2 the value is 3 - 2 = 1, outside; otherwise this plane cuts
            // nothing away.
            if (!IntersectPlanes(plane, planes[p], x, direction))
            {
                if (Vector3::Dot(m, polygon.mNormal * -polygon.mDistance) + planes[p].w > 0.0f)
                {
                    return false;
                }
                continue;
            }
            // The part of m that lies in the polygon's plane, pointing out of the volume. It is
            // shorter than 1 unless the planes are perpendicular, so it is normalised to make the
            // line equation a true distance. Parallel planes, where it would vanish, have already
            // left.
            Vector2 normal = polygon.Project(m);
            normal *= 1.0f / std::sqrt(normal.LengthSquared());
            Array<Vector2>& spareBuffer = buffers[1 - clippedIn];
            spareBuffer.Reserve(2 * clippedCount);
            Vector2* spare = spareBuffer.GetData();
            clippedCount = ClipPolygon2DByLine(clipped, clipped + clippedCount, normal, spare,
                                               -Vector2::Dot(normal, polygon.Project(x)));
            if (clippedCount == 0)
            {
                return false;
            }
            // The output becomes the input for the next plane, and the other buffer is free to be
            // overwritten, so a clip never writes over the outline it reads.
            clippedIn = 1 - clippedIn;
            clipped = spare;
        }
        // An outline that survives every plane has a point inside the volume, which is all a yes
        // or no answer needs.
        if (!listing)
        {
            found = true;
            return true;
        }
        const Vector3& n = polygon.mNormal;
        float depth = 0.0f;
        for (int i = 0; i < pointCount; ++i)
        {
            // First measure of depth: how far a volume corner lies behind the polygon, counted
            // only if it projects into the clipped outline. With the polygon at z = 0 facing up, a
            // corner at z = -0.5 gives 0.5.
            float below = -(Vector3::Dot(n, points[i]) + polygon.mDistance);
            if (below > depth && PointInConvexPolygon2D(clipped, clipped + clippedCount, polygon.Project(points[i])))
            {
                depth = below;
            }
        }
        for (const Vector2& q : std::span<const Vector2>(clipped, size_t(clippedCount)))
        {
            Vector3 corner = polygon.Unproject(q);
            // Second measure: from each clipped corner, the distance against the normal to the
            // nearest volume plane. It catches volumes whose own corners project outside the
            // outline. The planes must close the volume behind the polygon, or exit keeps FLT_MAX.
            float exit = FLT_MAX;
            for (int p = 0; p < planeCount; ++p)
            {
                Vector3 m = planes[p].GetVector3();
                float facing = Vector3::Dot(m, n);
                if (facing < kFacingLimit)
                {
                    // Solves m.(corner - s n) + e = 0 for s. Both numerator and facing are
                    // negative for a corner inside, so s is positive: with m = (0, 0, -1), e =
                    // -0.5, n = (0, 0, 1) and a corner at z = 0, s = -0.5 / -1 = 0.5.
                    float along = (Vector3::Dot(m, corner) + planes[p].w) / facing;
                    exit = along < exit ? along : exit;
                }
            }
            depth = exit > depth ? exit : depth;
        }
        for (const Vector2& q : std::span<const Vector2>(clipped, size_t(clippedCount)))
        {
            HitResultObject& hit = hits[count++];
            hit.mPoint = polygon.Unproject(q);
            hit.mNormal = n;
            hit.mMaterial = polygon.mMaterial;
            hit.mDepth = depth;
            // The buffer may fill partway through a polygon, whose remaining corners are then left
            // out.
            if (count == capacity)
            {
                return true;
            }
        }
        return false;
    };
    Traverse(BoxTest(bounds), visit);
    return listing ? count : (found ? 1 : 0);
}

// One polygon against the moving sphere; true when the query is done.
bool AABBTree::SweepPolygon(SweepQuery& query, const uint32_t* record, const Box& leafBox)
{
    // Tests run from cheap to costly: direction, time near the plane, leaf box, then the outline.
    // A sphere can put off copying the outline until the first three pass; an ellipsoid needs it
    // at once, because carrying the plane carries the outline too.
    aabbtree::PolygonView& polygon = query.mPolygon;
    polygon.Load(record);
    Vector4 plane = polygon.GetPlane();
    const Vector2* begin = nullptr;
    const Vector2* end = nullptr;
    if (query.mEllipsoid)
    {
        polygon.Prepare();
        if (!query.mCarried.Carry(polygon, query.mAxes, query.mAxesInverse))
        {
            return false;
        }
        plane = query.mCarried.mPlane;
        begin = query.mCarried.mOutline.begin();
        end = query.mCarried.mOutline.end();
    }
    Vector3 n = plane.GetVector3();
    // Movement along the normal over the whole sweep; negative means approaching the front.
    // Sliding along the plane, or leaving it by no more than the skin, is still tested.
    float nd = Vector3::Dot(n, query.mDelta);
    if (nd > query.mSkin)
    {
        return false;
    }
    float t0;
    float t1;
    // Narrows the movement to t0..t1, the part within 0..mBest during which the centre is no
    // further than the radius from the plane.
    if (!ClipRangeToSlab(plane, query.mFrom, query.mDelta, t0, t1, query.mRadius, 0.0f, query.mBest))
    {
        return false;
    }
    Box grown(leafBox.mMin - Vector3(query.mLeafGrowth, query.mLeafGrowth, query.mLeafGrowth),
              leafBox.mMax + Vector3(query.mLeafGrowth, query.mLeafGrowth, query.mLeafGrowth));
    // The leaf box is in world space, so the world path is used, up to t1 only, as nothing later
    // can touch this polygon.
    if (!Box::OverlapsSegment(grown, Segment(query.mWorldFrom, query.mWorldFrom + query.mWorldDelta * t1)))
    {
        return false;
    }
    if (!query.mEllipsoid)
    {
        polygon.Prepare();
        begin = polygon.begin();
        end = polygon.end();
    }
    // The cross-section circle: its centre moves in the plane's coordinates, its squared radius is
    // r^2 - (dist0 + t nd)^2 = ka t^2 + kb t + kc.
    float dist0 = Vector3::Dot(n, query.mFrom) + plane.w;
    Vector2 origin;
    Vector2 direction;
    if (query.mEllipsoid)
    {
        origin = query.mCarried.Project(query.mFrom);
        direction = query.mCarried.ProjectDirection(query.mDelta);
    }
    else
    {
        origin = polygon.Project(query.mFrom);
        direction = polygon.Project(query.mDelta);
    }
    // For radius 1, dist0 = 3 and nd = -4 the terms are -16, 24 and -8. At t = 0.5 they sum to -4
    // + 12 - 8 = 0: the centre is 1 from the plane and the circle is just appearing.
    float ka = -nd * nd;
    float kb = -2.0f * dist0 * nd;
    float kc = query.mRadius * query.mRadius - dist0 * dist0;
    float h0 = dist0 + t0 * nd;
    // A squared radius, like rho2 in QueryEllipsoid: the section at t0, when the sphere first
    // comes within reach of the plane.
    float radius0 = query.mRadius * query.mRadius - h0 * h0;
    Vector2 centre0 = origin + direction * t0;
    if (query.mHit == nullptr)
    {
        // Either the circle already meets the outline as it appears, or it runs into it later in
        // the movement.
        query.mFound = ConvexPolygon2DOverlapsCircle(begin, end, centre0, radius0) ||
                       MovingCircleTouchesPolygon2D(begin, end, origin, direction, 0.0f, 1.0f, ka, kb, kc);
        return query.mFound;
    }
    Vector2 contact;
    // A hit at t0 is the earliest this polygon can give, so it is tried first. Failing that, the
    // moving circle must reach the outline before the current best, and the search stores the new
    // fraction in mBest.
    if (ConvexPolygon2DClosestPoint(begin, end, centre0, contact, radius0))
    {
        query.mBest = t0;
    }
    else if (!MovingCircleFirstContact2D(begin, end, origin, direction, contact, query.mBest, 0.0f, query.mBest, ka, kb,
                                         kc))
    {
        return false;
    }
    HitResultSweptObject& hit = *query.mHit;
    // The ellipsoid's axes have no translation, and the start was carried by their inverse, so
    // this transform alone brings the contact back to world space.
    hit.mPoint =
        query.mEllipsoid ? query.mAxes.TransformPoint(query.mCarried.Unproject(contact)) : polygon.Unproject(contact);
    hit.mNormal = polygon.mNormal;
    hit.mMaterial = polygon.mMaterial;
    query.mFound = true;
    // Nothing can come before a contact at the very start, so the walk ends there; any other
    // contact leaves room for an earlier one.
    return query.mBest == 0.0f;
}

// Closes a sweep once all polygons have been offered. With a record, the answer rests on mBest,
// not mFound, because the search starts slightly past the end. The record's other fields are
// written during the walk, so they mean something only when the answer is true.
bool AABBTree::FinishSweep(SweepQuery& query)
{
    if (query.mHit == nullptr)
    {
        return query.mFound;
    }
    if (query.mBest <= 1.0f)
    {
        query.mHit->mPosition = query.mWorldFrom + query.mWorldDelta * query.mBest;
        return true;
    }
    return false;
}

namespace
{
// The query type is a private member of AABBTree, which a free function cannot name, hence the
// deduced parameter.
void StartSphereSweep(auto& query, const Vector3& start, const Vector3& end, HitResultSweptObject* hit, float radius)
{
    query.mFrom = start;
    query.mDelta = end - start;
    query.mWorldFrom = start;
    query.mWorldDelta = query.mDelta;
    query.mRadius = radius;
    query.mLeafGrowth = radius;
    float length = query.mDelta.Length();
    // A movement of length 2 gets a skin of 0.02. One of length 0 still gets 0.00001, so a resting
    // sphere, whose nd is 0, is tested against the polygons around it.
    query.mSkin = (length > kMinimumSkinLength ? length : kMinimumSkinLength) * kSkinFraction;
    query.mHit = hit;
    Vector3 r(radius, radius, radius);
    query.mSweptBox = Box(Smaller(start, end) - r, Larger(start, end) + r);
}
} // namespace

bool AABBTree::SweepSphere(const Vector3& start, const Vector3& end, HitResultSweptObject* hit, float radius)
{
    if (!IsLoaded())
    {
        return false;
    }
    SweepQuery query;
    StartSphereSweep(query, start, end, hit, radius);
    auto visit = [&](const uint32_t* record, const Box& leafBox) { return SweepPolygon(query, record, leafBox); };
    Traverse(BoxTest(query.mSweptBox), visit);
    return FinishSweep(query);
}

bool AABBTree::SweepSphereGathered(CollisionCandidateStream& stream, const Vector3& start, const Vector3& end,
                                   HitResultSweptObject* hit, float radius)
{
    uintptr_t marker = stream.Read();
    // The tree marker stands alone in its block, so the cursor is already past it and the ordinary
    // sweep can take over.
    if ((marker & kMarkerByte) == kMarkerUseTree)
    {
        return SweepSphere(start, end, hit, radius);
    }
    SweepQuery query;
    StartSphereSweep(query, start, end, hit, radius);
    bool done = false;
    // The list is read to its 0 word even after the sweep is done, since the next reader of the
    // stream expects the cursor behind this block.
    for (uintptr_t word = stream.Read(); word != 0; word = stream.Read())
    {
        const uint32_t* record = GatheredRecord(word);
        if (!done && record != nullptr)
        {
            // The leaf a gathered polygon came from is not kept: the tree's box stands in for it.
            done = SweepPolygon(query, record, mBounds);
        }
    }
    // The loaded test waits until the list has been consumed, so that an emptied tree still steps
    // over its block.
    return IsLoaded() && FinishSweep(query);
}

bool AABBTree::SweepEllipsoid(const Vector3& start, const Vector3& end, const Matrix3x3& axes,
                              HitResultSweptObject* hit)
{
    if (!IsLoaded())
    {
        return false;
    }
    SweepQuery query;
    query.mEllipsoid = true;
    query.mAxes.FromMatrix3x3(axes);
    // Checked before the inverse is taken, as in QueryEllipsoid.
    if (treegeometry::IsFlatEllipsoid(query.mAxes))
    {
        return false;
    }
    query.mAxesInverse.InverseAffine(query.mAxes);
    query.mWorldFrom = start;
    query.mWorldDelta = end - start;
    // Both ends are carried by the axes alone, so the space is the world rescaled until the
    // ellipsoid is a unit sphere, not one centred on the shape.
    query.mFrom = query.mAxesInverse.TransformPoint(start);
    query.mDelta = query.mAxesInverse.TransformPoint(end) - query.mFrom;
    query.mRadius = 1.0f;
    // The longest semi-axis: leaf boxes stay in world space, and growing them by it covers the
    // ellipsoid in every direction.
    query.mLeafGrowth = treegeometry::LargestRowLength(query.mAxes);
    float length = query.mDelta.Length();
    // Measured on the carried movement, because SweepPolygon compares it with a speed in the unit
    // sphere's space.
    query.mSkin = (length > kMinimumSkinLength ? length : kMinimumSkinLength) * kSkinFraction;
    query.mHit = hit;
    Vector3 extents = EllipsoidExtents(query.mAxes);
    query.mSweptBox = Box(Smaller(start, end) - extents, Larger(start, end) + extents);
    auto visit = [&](const uint32_t* record, const Box& leafBox) { return SweepPolygon(query, record, leafBox); };
    Traverse(BoxTest(query.mSweptBox), visit);
    return FinishSweep(query);
}

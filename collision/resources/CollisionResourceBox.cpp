#include "collision/resources/CollisionResourceBox.h"

#include "base/math/Matrix.h"
#include "base/math/Plane.h"
#include "collision/spatial/OrientedBox.h"
#include "core/object/AttributeTypes.h"

#include <cmath>

DROVMARK_DEFINE_CLASS(CollisionResourceBox, CollisionResource)
{
    DROVMARK_ATTRIBUTE_CATEGORY("General");
    DROVMARK_ATTRIBUTE(UInt16Attribute, "MaterialType", DROVMARK_MEMBER(mMaterialType), 0);
}

namespace
{
Vector3 AxisVector(int axis, float value)
{
    Vector3 v;
    v[axis] = value;
    return v;
}

// v / |v|; the zero vector for a vector of no length.
Vector3 UnitDirection(const Vector3& v)
{
    float length = v.Length();
    if (!(length > 0.0f))
    {
        return Vector3::Zero;
    }
    return Vector3(v.x / length, v.y / length, v.z / length);
}

bool IsFinite(const float* elements, int count)
{
    for (int i = 0; i < count; ++i)
    {
        if (!std::isfinite(elements[i]))
        {
            return false;
        }
    }
    return true;
}
bool IsFinite(const Matrix3x3& m)
{
    return IsFinite(m.mElements, 9);
}
bool IsFinite(const Matrix4x3& m)
{
    return IsFinite(m.mElements, 12);
}

// The feature tests of the swept shapes treat a float whose exponent is this or lower as zero.
constexpr int kTinyExponent = -80;
// Outside every valid contact time: the moving shape's features start with no contact.
constexpr float kNoContactTime = 2.0f;

// The first root in [0, 1] of a t^2 + b t + c = 0 that the swept features use: the smaller root, or the larger one when
// the smaller is negative (the shape starts inside the feature's reach and leaves it then). False without a root.
bool FeatureRoot(float a, float b, float c, float& t)
{
    if (IsNearlyZero(a, kTinyExponent))
    {
        if (IsNearlyZero(b, kTinyExponent))
        {
            return false;
        }
        t = -c / b;
        return true;
    }
    float disc = b * b - 4.0f * a * c;
    if (disc < 0.0f)
    {
        return false;
    }
    float root = std::sqrt(disc);
    float q = b < 0.0f ? -0.5f * (b - root) : -0.5f * (b + root);
    float t0 = q / a;
    // q is 0 only for a double root at 0 (b = 0, c = 0), where c / q would be 0 / 0.
    float t1 = q == 0.0f ? t0 : c / q;
    float first = t0 < t1 ? t0 : t1;
    float second = t0 < t1 ? t1 : t0;
    t = first < 0.0f ? second : first;
    return true;
}

// The best contact so far of a moving sphere (centre S, movement d, radius r) with the edges and corners of a solid.
struct FeatureSweep
{
    FeatureSweep(const Vector3& start, const Vector3& move, float radius) : mStart(start), mMove(move), mRadius(radius)
    {
    }

    Vector3 mStart;
    Vector3 mMove;
    float mRadius;
    float mBest = kNoContactTime;
    Vector3 mCentre;
    Vector3 mPoint;

    // The edge from origin along the unit direction for length; ties keep the earlier feature.
    void Edge(const Vector3& origin, const Vector3& direction, float length)
    {
        Vector3 w = mStart - origin;
        float du = Vector3::Dot(mMove, direction);
        float wu = Vector3::Dot(w, direction);
        float a = Vector3::Dot(mMove, mMove) - du * du;
        float b = 2.0f * (Vector3::Dot(mMove, w) - du * wu);
        float c = Vector3::Dot(w, w) - wu * wu - mRadius * mRadius;
        float t;
        if (!FeatureRoot(a, b, c, t) || !(0.0f <= t && t <= 1.0f && t < mBest))
        {
            return;
        }
        Vector3 centre = mStart + mMove * t;
        float h = Vector3::Dot(centre - origin, direction);
        if (!(0.0f <= h && h <= length))
        {
            return;
        }
        mBest = t;
        mCentre = centre;
        mPoint = origin + direction * h;
    }

    void Corner(const Vector3& corner)
    {
        Vector3 w = mStart - corner;
        float t;
        if (!FeatureRoot(Vector3::Dot(mMove, mMove), 2.0f * Vector3::Dot(mMove, w),
                         Vector3::Dot(w, w) - mRadius * mRadius, t) ||
            !(0.0f <= t && t <= 1.0f && t < mBest))
        {
            return;
        }
        mBest = t;
        mCentre = mStart + mMove * t;
        mPoint = corner;
    }

    bool Found() const { return mBest < kNoContactTime; }
};

Vector3 Corner(const Box& box, bool maxX, bool maxY, bool maxZ)
{
    return Vector3(maxX ? box.mMax.x : box.mMin.x, maxY ? box.mMax.y : box.mMin.y, maxZ ? box.mMax.z : box.mMin.z);
}

// A moving sphere against the box: the first face whose plane it reaches with the contact point on the face, else the
// earliest edge or corner.
bool SweepSphereAgainstBox(const Box& box, const Vector3& start, const Vector3& end, float radius, Vector3& centre,
                           Vector3& point, Vector3& normal)
{
    Vector3 size = box.mMax - box.mMin;
    Vector3 half = size * 0.5f;
    Vector3 middle = (box.mMin + box.mMax) * 0.5f;
    Vector3 move = end - start;
    float t;
    if (!Sphere::SweepSphere(Sphere(start, radius), move, Sphere(middle, half.Length()), t))
    {
        return false;
    }

    // -X, +X, -Y, +Y, -Z, +Z.
    for (int face = 0; face < 6; ++face)
    {
        int axis = face / 2;
        float sign = (face & 1) != 0 ? 1.0f : -1.0f;
        float plane = (face & 1) != 0 ? box.mMax[axis] : box.mMin[axis];
        float towards = move[axis] * sign;
        if (!(towards < 0.0f))
        {
            continue;
        }
        float gap = start[axis] * sign - plane * sign - radius;
        if (!(gap >= 0.0f))
        {
            continue;
        }
        float when = -gap / towards;
        if (!(0.0f <= when && when <= 1.0f))
        {
            continue;
        }
        Vector3 faceNormal = AxisVector(axis, sign);
        Vector3 at = start + move * when;
        Vector3 contact = at - faceNormal * radius;
        int a1 = (axis + 1) % 3;
        int a2 = (axis + 2) % 3;
        float u1 = contact[a1] - box.mMin[a1];
        float u2 = contact[a2] - box.mMin[a2];
        if (0.0f <= u1 && u1 <= size[a1] && 0.0f <= u2 && u2 <= size[a2])
        {
            centre = at;
            point = contact;
            normal = faceNormal;
            return true;
        }
    }

    FeatureSweep sweep(start, move, radius);
    sweep.Edge(Corner(box, false, false, false), Vector3::UnitX, size.x);
    sweep.Edge(Corner(box, false, true, false), Vector3::UnitX, size.x);
    sweep.Edge(Corner(box, false, true, true), Vector3::UnitX, size.x);
    sweep.Edge(Corner(box, false, false, true), Vector3::UnitX, size.x);
    sweep.Edge(Corner(box, false, false, false), Vector3::UnitY, size.y);
    sweep.Edge(Corner(box, true, false, false), Vector3::UnitY, size.y);
    sweep.Edge(Corner(box, true, false, true), Vector3::UnitY, size.y);
    sweep.Edge(Corner(box, false, false, true), Vector3::UnitY, size.y);
    sweep.Edge(Corner(box, false, false, false), Vector3::UnitZ, size.z);
    sweep.Edge(Corner(box, true, false, false), Vector3::UnitZ, size.z);
    sweep.Edge(Corner(box, true, true, false), Vector3::UnitZ, size.z);
    sweep.Edge(Corner(box, false, true, false), Vector3::UnitZ, size.z);
    sweep.Corner(Corner(box, false, false, false));
    sweep.Corner(Corner(box, true, false, false));
    sweep.Corner(Corner(box, true, true, false));
    sweep.Corner(Corner(box, false, true, false));
    sweep.Corner(Corner(box, false, true, true));
    sweep.Corner(Corner(box, false, false, true));
    sweep.Corner(Corner(box, true, false, true));
    sweep.Corner(Corner(box, true, true, true));
    if (!sweep.Found())
    {
        return false;
    }
    centre = sweep.mCentre;
    point = sweep.mPoint;
    normal = UnitDirection(centre - point);
    return true;
}

// A moving ellipsoid (the unit sphere carried by the rows of axes, its centre moving from start to end) against the
// box, as a moving unit sphere against the box carried into the ellipsoid's unit space.
bool SweepEllipsoidAgainstBox(const Box& box, const Vector3& start, const Vector3& end, const Matrix3x3& axes,
                              Vector3& centre, Vector3& point, Vector3& normal)
{
    Matrix3x3 inverse;
    inverse.Inverse(axes);
    // A flat ellipsoid has no unit space; it touches nothing.
    if (!IsFinite(inverse))
    {
        return false;
    }
    Vector3 c[8];
    for (int i = 0; i < 8; ++i)
    {
        // c0 .. c3 go round the bottom from the minimum, c4 .. c7 round the top.
        static constexpr bool kMaxX[8] = {false, true, true, false, false, true, true, false};
        static constexpr bool kMaxY[8] = {false, false, true, true, false, false, true, true};
        c[i] = inverse.Transform(Corner(box, kMaxX[i], kMaxY[i], i >= 4) - start);
    }
    Vector3 move = inverse.Transform(end - start);

    // Each face by its first corner and the far ends of its two edges; their cross product points out of the box.
    static constexpr int kFaces[6][3] = {{0, 1, 4}, {1, 2, 5}, {2, 3, 6}, {3, 0, 7}, {5, 6, 4}, {0, 3, 1}};
    bool found = false;
    Vector3 centreUnit;
    Vector3 pointUnit;
    for (const auto& face : kFaces)
    {
        const Vector3& origin = c[face[0]];
        Vector3 e1 = c[face[1]] - origin;
        Vector3 e2 = c[face[2]] - origin;
        Vector3 n = UnitDirection(Vector3::Cross(e1, e2));
        float towards = Vector3::Dot(move, n);
        if (!(towards < 0.0f))
        {
            continue;
        }
        float delta = Vector3::Dot(origin, n);
        if (!(delta < -1.0f))
        {
            continue;
        }
        float t = (delta + 1.0f) / towards;
        if (t > 1.0f)
        {
            // The sphere stops short of this face's plane, and so of the whole box.
            return false;
        }
        Vector3 contact = move * t - n;
        float l1 = e1.Length();
        float l2 = e2.Length();
        Vector3 u1 = e1 * (1.0f / l1);
        Vector3 u2 = e2 * (1.0f / l2);
        // The contact's coordinates along the two (not necessarily perpendicular) edges.
        Vector3 v = contact - origin;
        float k = Vector3::Dot(u1, u2);
        float v1 = Vector3::Dot(v, u1);
        float v2 = Vector3::Dot(v, u2);
        float det = 1.0f - k * k;
        float s1 = (v1 - k * v2) / det;
        float s2 = (v2 - k * v1) / det;
        if (0.0f <= s1 && s1 <= l1 && 0.0f <= s2 && s2 <= l2)
        {
            centreUnit = move * t;
            pointUnit = contact;
            found = true;
            break;
        }
    }
    if (!found)
    {
        static constexpr int kEdges[12][2] = {{0, 1}, {1, 2}, {2, 3}, {3, 0}, {4, 5}, {5, 6},
                                              {6, 7}, {7, 4}, {0, 4}, {1, 5}, {2, 6}, {3, 7}};
        FeatureSweep sweep(Vector3::Zero, move, 1.0f);
        for (const auto& edge : kEdges)
        {
            Vector3 along = c[edge[1]] - c[edge[0]];
            float length = along.Length();
            sweep.Edge(c[edge[0]], along * (1.0f / length), length);
        }
        for (const Vector3& corner : c)
        {
            sweep.Corner(corner);
        }
        if (!sweep.Found())
        {
            return false;
        }
        centreUnit = sweep.mCentre;
        pointUnit = sweep.mPoint;
    }
    centre = start + axes.Transform(centreUnit);
    point = start + axes.Transform(pointUnit);
    normal = UnitDirection(centre - point);
    return true;
}

// The ellipsoid (the unit sphere carried by the matrix) against the box, in the ellipsoid's unit space where the box
// is a parallelepiped. False when they are apart; otherwise the push-out direction (along the box's axes) and its
// length.
bool EllipsoidAgainstBox(const Box& box, const Matrix4x3& ellipsoid, Vector3& normal, float& depth)
{
    Matrix4x3 inverse;
    inverse.InverseAffine(ellipsoid);
    Vector3 size = box.mMax - box.mMin;
    Vector3 corner = inverse.TransformPoint(box.mMin);
    Vector3 g[3];
    Matrix3x3 edges;
    for (int k = 0; k < 3; ++k)
    {
        g[k] = inverse.GetRow(k) * size[k];
        edges.SetRow(k, g[k]);
    }
    Matrix3x3 toParameters;
    toParameters.Inverse(edges);
    // A flat ellipsoid or a flat box has no parametric form.
    if (!IsFinite(inverse) || !IsFinite(toParameters))
    {
        return false;
    }
    // The origin (the ellipsoid's centre) as parameters of the box: 0 on a minimum face, 1 on a maximum face.
    Vector3 u = -toParameters.Transform(corner);
    // The same point as a unit-space offset from the minimum corner: its distances from the face planes.
    Vector3 offset = -corner;
    float sum = 0.0f;
    Vector3 w;
    for (int k = 0; k < 3; ++k)
    {
        Vector3 n = UnitDirection(Vector3::Cross(g[(k + 1) % 3], g[(k + 2) % 3]));
        if (u[k] < 0.0f)
        {
            float distance = Vector3::Dot(offset, n);
            sum += distance * distance;
            w[k] = u[k];
        }
        else if (u[k] > 1.0f)
        {
            float distance = Vector3::Dot(offset - g[k], n);
            sum += distance * distance;
            w[k] = u[k] - 1.0f;
        }
        else
        {
            w[k] = u[k] < 0.5f ? -u[k] : 1.0f - u[k];
        }
    }
    if (sum > 1.0f)
    {
        return false;
    }
    Vector3 v(w.x * g[0].Length(), w.y * g[1].Length(), w.z * g[2].Length());
    Vector3 kept = v;
    for (int k = 0; k < 3; ++k)
    {
        if (std::fabs(kept[k]) >= 1.0f)
        {
            kept[k] = 0.0f;
        }
    }
    if (kept == Vector3::Zero)
    {
        kept.x = v.x;
    }
    depth = kept.Length();
    normal = UnitDirection(kept);
    return true;
}
} // namespace

CollisionResourceBox::~CollisionResourceBox() = default;

void CollisionResourceBox::CountMaterialUse(uint32_t* counters, int count)
{
    CountOneMaterial(mMaterialType, counters, count);
}

OrientedBox CollisionResourceBox::GetOrientedBox() const
{
    OrientedBox box;
    box.mAxes[0] = Vector3::UnitX;
    box.mAxes[1] = Vector3::UnitY;
    box.mAxes[2] = Vector3::UnitZ;
    box.mCentre = (mLocalBounds.mMin + mLocalBounds.mMax) * 0.5f;
    box.mHalfExtents = (mLocalBounds.mMax - mLocalBounds.mMin) * 0.5f;
    return box;
}

void CollisionResourceBox::Label(BaseHitResult& hit) const
{
    hit.mMaterial = mMaterialType;
    hit.mPartIndex = BaseHitResult::kNoPart;
    hit.mPose = nullptr;
}

int CollisionResourceBox::QueryLine(const Segment& segment, HitResultLine* hits, int maxHits, const CollisionFilter&)
{
    Vector3 along = segment.mEnd - segment.mStart;
    float length = along.Length();
    // A segment of no length has no direction to meet a surface with.
    if (!(length > 0.0f))
    {
        return 0;
    }
    if (hits == nullptr || maxHits < 1)
    {
        return Box::OverlapsSegment(mLocalBounds, segment) ? 1 : 0;
    }
    Ray line(segment.mStart, Vector3(along.x / length, along.y / length, along.z / length));
    SegmentHit crossings[2];
    if (!Box::IntersectLine(mLocalBounds, line, &crossings[0], &crossings[1]))
    {
        return 0;
    }
    int count = 0;
    for (const SegmentHit& crossing : crossings)
    {
        if (count >= maxHits)
        {
            break;
        }
        if ((crossing.mFlags & HitPoint) == 0 || !(0.0f <= crossing.mDistance && crossing.mDistance <= length))
        {
            continue;
        }
        HitResultLine& hit = hits[count++];
        hit.mPoint = crossing.mPoint;
        hit.mNormal = crossing.mNormal;
        Label(hit);
    }
    return count;
}

bool CollisionResourceBox::TestLine(CollisionBlockerCache&, const Segment& segment, const CollisionFilter&)
{
    return !(segment.mStart == segment.mEnd) && Box::OverlapsSegment(mLocalBounds, segment);
}

int CollisionResourceBox::QuerySphere(const Sphere& sphere, HitResultObject* hits, int maxHits, const CollisionFilter&)
{
    OrientedBox box = GetOrientedBox();
    if (hits == nullptr || maxHits < 1)
    {
        return OrientedBox::OverlapsSphere(box, sphere) ? 1 : 0;
    }
    Vector3 point;
    Vector3 normal;
    float depth = 0.0f;
    if (!OrientedBox::FindSphereContact(box, sphere, point, normal, depth))
    {
        return 0;
    }
    hits[0].mPoint = point;
    hits[0].mNormal = -normal;
    hits[0].mDepth = depth;
    Label(hits[0]);
    return 1;
}

bool CollisionResourceBox::SweepSphere(const Vector3& start, const Vector3& end, HitResultSweptObject* hit,
                                       const CollisionFilter&, float radius)
{
    HitResultSweptObject scratch;
    HitResultSweptObject& record = hit != nullptr ? *hit : scratch;
    Vector3 centre;
    Vector3 point;
    Vector3 normal;
    if (!SweepSphereAgainstBox(mLocalBounds, start, end, radius, centre, point, normal))
    {
        return false;
    }
    record.mPosition = centre;
    record.mPoint = point;
    record.mNormal = normal;
    Label(record);
    return true;
}

int CollisionResourceBox::QueryEllipsoid(const Matrix4x3& ellipsoid, HitResultObject* hits, int maxHits,
                                         const CollisionFilter&)
{
    Vector3 normal;
    float depth = 0.0f;
    if (!EllipsoidAgainstBox(mLocalBounds, ellipsoid, normal, depth))
    {
        return 0;
    }
    if (hits == nullptr || maxHits < 1)
    {
        return 1;
    }
    hits[0].mPoint = ellipsoid.GetTranslation();
    hits[0].mNormal = normal;
    hits[0].mDepth = depth;
    Label(hits[0]);
    return 1;
}

bool CollisionResourceBox::SweepEllipsoid(const Vector3& start, const Vector3& end, const Matrix3x3& axes,
                                          HitResultSweptObject* hit, const CollisionFilter&)
{
    Vector3 centre;
    Vector3 point;
    Vector3 normal;
    if (!SweepEllipsoidAgainstBox(mLocalBounds, start, end, axes, centre, point, normal))
    {
        return false;
    }
    if (hit != nullptr)
    {
        hit->mPosition = centre;
        hit->mPoint = point;
        hit->mNormal = normal;
        Label(*hit);
    }
    return true;
}

int CollisionResourceBox::QueryOrientedBox(const OrientedBox& box, HitResultObject* hits, int maxHits,
                                           const CollisionFilter&)
{
    OrientedBox own = GetOrientedBox();
    if (hits == nullptr || maxHits < 1)
    {
        return OrientedBox::Overlaps(own, box) ? 1 : 0;
    }
    Vector3 point;
    Vector3 normal;
    float depth = 0.0f;
    if (!OrientedBox::FindContact(own, box, point, normal, depth))
    {
        return 0;
    }
    hits[0].mPoint = point;
    hits[0].mNormal = normal;
    hits[0].mDepth = depth;
    Label(hits[0]);
    return 1;
}

int CollisionResourceBox::QueryObject(const Matrix4x4& placement, CollisionInterface& other, HitResultObject* hits,
                                      int maxHits, const CollisionFilter& filter)
{
    // Scale in the placement goes into the half extents (the axes stay unit vectors), so that a scaled owner presents
    // the box at its placed size.
    Matrix4x3 carry;
    carry.FromMatrix4x4(placement);
    OrientedBox placed;
    OrientedBox::Transform(placed, GetOrientedBox(), carry);
    return other.QueryOrientedBox(placed, hits, maxHits, filter);
}

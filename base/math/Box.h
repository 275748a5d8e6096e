#pragma once

#include "base/containers/Array.h"
#include "base/math/Vector.h"

#include <cfloat>
#include <cstdint>

struct Matrix4x3;
struct Matrix4x4;
class SimplePolygon;
class Stream;
class String;

// Bits of SegmentHit::mFlags: which fields a test has filled.
enum SegmentHitFlags : uint32_t
{
    HitDistance = 1,
    HitPoint = 2,
    HitNormal = 4,
};

// A segment from start to end; laid out like a Box.
struct Segment
{
    Vector3 mStart;
    Vector3 mEnd;

    constexpr Segment() = default;
    constexpr Segment(const Vector3& start, const Vector3& end) : mStart(start), mEnd(end) {}
};

// A half line (or, for the line tests, a whole line). The direction need not be of unit length.
struct Ray
{
    Vector3 mOrigin;
    Vector3 mDirection;

    constexpr Ray() = default;
    constexpr Ray(const Vector3& origin, const Vector3& direction) : mOrigin(origin), mDirection(direction) {}
};

// What a segment or ray test found. Tests only ever set bits in mFlags; callers that read the flags clear them
// before the call.
struct SegmentHit
{
    Vector3 mPoint;
    Vector3 mNormal;
    float mDistance = 0.0f;
    uint32_t mFlags = 0;
};

struct Box;

struct Sphere
{
    Vector3 mCentre;
    float mRadius = 0.0f;

    constexpr Sphere() = default;
    constexpr Sphere(const Vector3& centre, float radius) : mCentre(centre), mRadius(radius) {}

    static const Sphere Zero;

    static Sphere FromTwoPoints(const Vector3& a, const Vector3& b);
    // Circumscribed spheres, with a centroid fallback for degenerate (flat or collinear) input.
    static Sphere FromThreePoints(const Vector3& a, const Vector3& b, const Vector3& c);
    static Sphere FromFourPoints(const Vector3& a, const Vector3& b, const Vector3& c, const Vector3& d);
    // Smallest sphere around points[0 .. count - 1]; reorders the pointer array. The `support` points of the current
    // level sit just before the array (points[-1] down to points[-support]); the top-level call passes 0.
    static Sphere MinimumEnclosing(const Vector3** points, int count, int support);

    // Grows the sphere minimally to take in p; false (and unchanged) when p was already inside or on it.
    bool Extend(const Vector3& p);
    // 0 inside, never negative.
    float DistanceToPoint(const Vector3& p) const;

    // Shape tests (ShapeTests.cpp).
    static bool IntersectsPlane(const Sphere& sphere, const Vector4& plane);
    static bool IntersectsBox(const Sphere& sphere, const Box& box);
    static bool Contact(const Sphere& a, const Sphere& b, Vector3& point, Vector3& normal, float& depth);
    // Distances are lengths along the segment from its start.
    static bool IntersectSegment(const Sphere& sphere, const Segment& segment, SegmentHit* entry, SegmentHit* exit);
    // First t in [0, 1] at which a, moved by t * displacement, touches b.
    static bool SweepSphere(const Sphere& a, const Vector3& displacement, const Sphere& b, float& t);
    // dirLengthSquared must be dir . dir.
    static bool TouchesSegment(const Sphere& sphere, const Vector3& origin, const Vector3& dir, float dirLengthSquared,
                               float tEnd, float extraRadius);
};

inline constexpr Sphere Sphere::Zero{Vector3(0.0f, 0.0f, 0.0f), 0.0f};

// Axis-aligned box. A box is valid when min <= max on every axis; an invalid box (Box::Empty above all) is the normal
// state of a box that holds nothing yet. The six floats are also addressed by index 0 to 5: min.x, min.y, min.z,
// max.x, max.y, max.z.
struct Box
{
    Vector3 mMin;
    Vector3 mMax;

    constexpr Box() = default;
    constexpr Box(const Vector3& min, const Vector3& max) : mMin(min), mMax(max) {}

    static const Box Empty;
    static const Box Unit;
    static const Box Infinite;

    float Get(int index) const { return index < 3 ? mMin[index] : mMax[index - 3]; }

    bool IsValid() const { return mMin.x <= mMax.x && mMin.y <= mMax.y && mMin.z <= mMax.z; }
    // Ignores an invalid other box; this box's own validity is not tested.
    void Extend(const Box& other);
    void SetFromPoints(const Array<Vector3>& points);
    void ExtendBySphere(const Sphere& sphere);
    // Corner i takes max.x when bit 0 of i is set, max.y for bit 1, max.z for bit 2.
    void GetCorners(Vector3 corners[8]) const;
    float DistanceSquared(const Vector3& p) const;
    Vector3 NearestCorner(const Vector3& p) const;
    float MaxDistanceSquared(const Vector3& p) const;
    // The smallest axis-aligned box around the transformed box; an invalid box stays as it is.
    void Transform(const Matrix4x3& m);
    void Transform(const Matrix4x4& m);
    void TransformByMatrix4x3(const Matrix4x3& m) { Transform(m); }
    void ExtendByTransformed(const Box& other, const Matrix4x4& m);

    // "(min.x, min.y, min.z) - (max.x, max.y, max.z)", each number with six decimals. FromText is true only when all
    // six numbers were read; those read before a failure are kept.
    bool ToText(String& out) const;
    bool FromText(const String& text);
    // Six floats, min first.
    Stream& Read(Stream& s);

    // Shape tests (ShapeTests.cpp). An invalid box is never hit.
    static bool OverlapsSegment(const Box& box, const Segment& segment);
    // Hit distances are the parameter t of origin + t * direction.
    static bool IntersectLine(const Box& box, const Ray& line, SegmentHit* entry, SegmentHit* exit);
    static bool IntersectRay(const Box& box, const Ray& ray, SegmentHit* entry, SegmentHit* exit);
    // Hit distances are lengths along the segment from its start.
    static bool IntersectSegment(const Box& box, const Segment& segment, SegmentHit* entry, SegmentHit* exit);
    // SimplePolygon.cpp.
    static bool OverlapsPolygon(const Box& box, SimplePolygon& polygon);
};

inline constexpr Box Box::Empty{Vector3(FLT_MAX, FLT_MAX, FLT_MAX), Vector3(-FLT_MAX, -FLT_MAX, -FLT_MAX)};
inline constexpr Box Box::Unit{Vector3(-1.0f, -1.0f, -1.0f), Vector3(1.0f, 1.0f, 1.0f)};
inline constexpr Box Box::Infinite{Vector3(-FLT_MAX, -FLT_MAX, -FLT_MAX), Vector3(FLT_MAX, FLT_MAX, FLT_MAX)};

/*
 * Tests spheres, boxes, planes, segments, rays and a triangle against each other and reports where
 * they meet. Line and ray queries on a box share one slab routine, and the segment query
 * normalises its direction and goes through the ray query. Entry and exit hits are optional: a
 * null pointer means the caller does not want that one. Hit distances are multiples of the ray's
 * direction, which become lengths for segments because their direction is made unit length. The
 * box tests reject an invalid box before any arithmetic.
 */
#include "base/math/ShapeTests.h"

#include "base/math/Plane.h"

#include <cfloat>
#include <cmath>

namespace
{

// The normal at a hit point on a sphere; left unnormalised when it is too short to normalise.
Vector3 SphereNormal(const Vector3& point, const Vector3& centre)
{
    Vector3 normal = point - centre;
    if (!(Vector3::Dot(normal, normal) < 1e-12f))
    {
        normal.Normalise();
    }
    return normal;
}

Vector3 AxisNormal(int axis, float value)
{
    Vector3 normal(0.0f, 0.0f, 0.0f);
    normal[axis] = value;
    return normal;
}

void FillHit(SegmentHit* hit, const Ray& ray, float t, int axis, float sign)
{
    hit->mDistance = t;
    hit->mPoint = ray.mOrigin + ray.mDirection * t;
    hit->mNormal = AxisNormal(axis, sign);
    // Flags are added, so bits already set in the caller's record stay.
    hit->mFlags |= HitDistance | HitPoint | HitNormal;
}

// Slab test of the line origin + t * direction for t from tNear: the whole line when tNear is -FLT_MAX, the half line
// when it is 0.
bool IntersectSlabs(const Box& box, const Ray& ray, bool halfLine, SegmentHit* entry, SegmentHit* exit)
{
    if (!box.IsValid())
    {
        return false;
    }
    const Vector3& o = ray.mOrigin;
    const Vector3& dir = ray.mDirection;
    float tNear = halfLine ? 0.0f : -FLT_MAX;
    float tFar = FLT_MAX;
    int entryAxis = 0;
    int exitAxis = 0;
    for (int i = 0; i < 3; ++i)
    {
        // A zero component would make inv infinite and could give 0 times infinity, a NaN, below.
        // Such an axis can only reject the ray, not narrow the interval.
        if (dir[i] == 0.0f)
        {
            // Running in the slab's face plane counts as inside.
            if (o[i] < box.mMin[i] || box.mMax[i] < o[i])
            {
                return false;
            }
            continue;
        }
        float inv = 1.0f / dir[i];
        float t1 = (box.mMax[i] - o[i]) * inv;
        float t2 = (box.mMin[i] - o[i]) * inv;
        // A negative direction meets the mMax face first, so the two values are ordered before
        // use.
        float smaller = t1 < t2 ? t1 : t2;
        float larger = t1 < t2 ? t2 : t1;
        // For a ray starting inside the box no face lies ahead of tNear = 0, so the entry hit is
        // the origin itself at distance 0.
        if (smaller > tNear)
        {
            tNear = smaller;
            entryAxis = i;
        }
        if (larger < tFar)
        {
            tFar = larger;
            exitAxis = i;
        }
        // An empty or single-point overlap is a miss.
        if (tFar - tNear <= 0.0f)
        {
            return false;
        }
        if (halfLine && tFar <= 0.0f)
        {
            return false;
        }
    }
    if (entry)
    {
        // The entry normal faces against the direction, the exit normal along it. From x = 5 with
        // direction -1 into a box spanning 0 to 1 in x, entry is at t = 4 with normal +1 and exit
        // at t = 5 with normal -1.
        FillHit(entry, ray, tNear, entryAxis, dir[entryAxis] < 0.0f ? 1.0f : -1.0f);
    }
    if (exit)
    {
        FillHit(exit, ray, tFar, exitAxis, dir[exitAxis] < 0.0f ? -1.0f : 1.0f);
    }
    return true;
}

} // namespace

bool Sphere::IntersectsPlane(const Sphere& sphere, const Vector4& plane)
{
    // Comparing d with the radius needs a plane normal of unit length. A sphere that just touches
    // the plane does not count, whereas touching a box does.
    float d = Vector3::Dot(plane.GetVector3(), sphere.mCentre) + plane.w;
    return std::fabs(d) < sphere.mRadius;
}

bool Sphere::IntersectsBox(const Sphere& sphere, const Box& box)
{
    if (!box.IsValid())
    {
        return false;
    }
    return box.DistanceSquared(sphere.mCentre) <= sphere.mRadius * sphere.mRadius;
}

bool Sphere::Contact(const Sphere& a, const Sphere& b, Vector3& point, Vector3& normal, float& depth)
{
    float rsum = a.mRadius + b.mRadius;
    Vector3 d = b.mCentre - a.mCentre;
    float dd = Vector3::Dot(d, d);
    if (rsum * rsum < dd)
    {
        return false;
    }
    // Centres this close give no usable direction, so the normal is fixed to +z and the depth is
    // the full sum of radii.
    if (IsNearlyZero(dd, -8))
    {
        point = b.mCentre;
        normal = Vector3(0.0f, 0.0f, 1.0f);
        depth = rsum;
        return true;
    }
    float dist = std::sqrt(dd);
    // The point lies on the surface of a towards b, and the normal runs from a to b. With radii 2
    // and 1 and centres 2.5 apart, the point is 2 from the centre of a and the depth is 0.5.
    point = a.mCentre + d * (a.mRadius / dist);
    normal = Vector3(d.x / dist, d.y / dist, d.z / dist);
    depth = rsum - dist;
    return true;
}

bool Sphere::IntersectSegment(const Sphere& sphere, const Segment& segment, SegmentHit* entry, SegmentHit* exit)
{
    const Vector3& c = sphere.mCentre;
    float r2 = sphere.mRadius * sphere.mRadius;
    Vector3 dir = segment.mEnd - segment.mStart;
    float len = dir.Length();
    // A segment without length has no direction to walk; it meets no surface.
    if (!(len > 0.0f))
    {
        return false;
    }
    Vector3 u(dir.x / len, dir.y / len, dir.z / len);
    Vector3 w = c - segment.mStart;
    float ww = Vector3::Dot(w, w);
    // Distance along the segment to the point of its line nearest the centre; zero or negative
    // when the centre is not ahead of the start.
    float proj = Vector3::Dot(w, u);
    if (proj <= 0.0f)
    {
        // The sphere lies behind a start point outside it.
        if (r2 < ww)
        {
            return false;
        }
    }
    else if (len * len + r2 - ww <= 0.0f)
    {
        return false;
    }
    // The squared half chord: the squared radius less the squared distance of the centre from the
    // line. Radius 5 and distance 3 give 16, so the surface is crossed 4 either side of proj. A
    // line that only grazes the sphere is a miss.
    float disc = proj * proj + r2 - ww;
    if (disc <= 0.0f)
    {
        return false;
    }
    if (!entry && !exit)
    {
        return true;
    }
    float t = std::sqrt(disc);
    if (entry)
    {
        float distance = proj - t;
        // The start lies inside the sphere, so entry moves to the start and the normal points from
        // the centre through it.
        if (distance < 0.0f)
        {
            distance = 0.0f;
        }
        entry->mDistance = distance;
        entry->mPoint = segment.mStart + u * distance;
        entry->mNormal = SphereNormal(entry->mPoint, c);
        entry->mFlags |= HitDistance | HitPoint | HitNormal;
    }
    if (exit)
    {
        float distance = proj + t;
        // The segment ends inside the sphere, so its end stands in for the exit.
        if (len < distance)
        {
            distance = len;
        }
        exit->mDistance = distance;
        exit->mPoint = segment.mStart + u * distance;
        exit->mNormal = SphereNormal(exit->mPoint, c);
        exit->mFlags |= HitDistance | HitPoint | HitNormal;
    }
    return true;
}

bool Sphere::SweepSphere(const Sphere& a, const Vector3& displacement, const Sphere& b, float& t)
{
    float rsum = a.mRadius + b.mRadius;
    Vector3 d = a.mCentre - b.mCentre;
    // Solves |d + t displacement| = rsum as qa t^2 + qb t + c = 0, with t the fraction of the
    // displacement. A negative c means overlap at the start. t is written only when the result is
    // true.
    float c = Vector3::Dot(d, d) - rsum * rsum;
    if (c < 0.0f)
    {
        t = 0.0f;
        return true;
    }
    float qa = Vector3::Dot(displacement, displacement);
    float qb = 2.0f * Vector3::Dot(d, displacement);
    float t1;
    float t2;
    if (IsNearlyZero(qa))
    {
        if (IsNearlyZero(qb))
        {
            return false;
        }
        t1 = -c / qb;
        t2 = t1;
    }
    else
    {
        float disc = qb * qb - 4.0f * qa * c;
        if (disc < 0.0f)
        {
            return false;
        }
        // Adds two values of the same sign, so no digits cancel; the other root follows from the
        // product of the roots, c / qa. With a sum of radii of 2, a gap of 10 between centres and
        // a displacement of 16 straight towards b, q is 192 and the roots are 0.75 and 0.5.
        float q = qb < 0.0f ? -0.5f * (qb - std::sqrt(disc)) : -0.5f * (qb + std::sqrt(disc));
        t1 = q / qa;
        // q is 0 only for c = 0 and qb = 0: spheres touching at the start and sliding past each other, a double root
        // at t = 0, where c / q would be 0 / 0.
        t2 = q == 0.0f ? t1 : c / q;
    }
    if (t2 < t1)
    {
        float swap = t1;
        t1 = t2;
        t2 = swap;
    }
    if (t2 < 0.0f || 1.0f < t1)
    {
        return false;
    }
    t = t1 > 0.0f ? t1 : t2;
    return true;
}

// dir need not be unit length, but dirLengthSquared must be its squared length, since p is
// compared with it. Touching counts as a hit.
bool Sphere::TouchesSegment(const Sphere& sphere, const Vector3& origin, const Vector3& dir, float dirLengthSquared,
                            float tEnd, float extraRadius)
{
    float r = sphere.mRadius + extraRadius;
    float r2 = r * r;
    Vector3 w = sphere.mCentre - origin;
    float p = Vector3::Dot(w, dir);
    // The nearest point is the origin; a zero dir also ends here, as p is then 0.
    if (p <= 0.0f)
    {
        return Vector3::Dot(w, w) <= r2;
    }
    if (dirLengthSquared * tEnd <= p)
    {
        Vector3 toEnd = sphere.mCentre - (origin + dir * tEnd);
        return Vector3::Dot(toEnd, toEnd) <= r2;
    }
    // The squared distance to the line is w.w - p^2 / dirLengthSquared; multiplying through avoids
    // the division. For dir (2, 0, 0), w (3, 1, 0) and r = 1, both sides are 36, a touch.
    return dirLengthSquared * (Vector3::Dot(w, w) - r2) <= p * p;
}

bool Box::OverlapsSegment(const Box& box, const Segment& segment)
{
    if (!box.IsValid())
    {
        return false;
    }
    // A separating-axis test on half sizes: h of the box, e of the segment, with d between their
    // centres. A segment without length is accepted here and becomes a point-in-box test.
    Vector3 h = (box.mMax - box.mMin) * 0.5f;
    Vector3 c = (box.mMin + box.mMax) * 0.5f;
    Vector3 e = (segment.mEnd - segment.mStart) * 0.5f;
    Vector3 m = segment.mStart + e;
    Vector3 d = m - c;
    Vector3 a(std::fabs(e.x), std::fabs(e.y), std::fabs(e.z));
    if (std::fabs(d.x) > h.x + a.x || std::fabs(d.y) > h.y + a.y || std::fabs(d.z) > h.z + a.z)
    {
        return false;
    }
    // The remaining axes are the cross products of the segment with the box axes. They catch
    // segments passing a corner: for a box of half size 1 at the origin and a segment from (3, 0,
    // 0) to (0, 3, 0), the face axes overlap but the z test finds 4.5 > 3.
    if (std::fabs(e.y * d.z - e.z * d.y) > h.y * a.z + h.z * a.y)
    {
        return false;
    }
    if (std::fabs(e.z * d.x - e.x * d.z) > h.x * a.z + h.z * a.x)
    {
        return false;
    }
    if (std::fabs(e.x * d.y - e.y * d.x) > h.x * a.y + h.y * a.x)
    {
        return false;
    }
    return true;
}

bool Box::IntersectLine(const Box& box, const Ray& line, SegmentHit* entry, SegmentHit* exit)
{
    return IntersectSlabs(box, line, false, entry, exit);
}

bool Box::IntersectRay(const Box& box, const Ray& ray, SegmentHit* entry, SegmentHit* exit)
{
    return IntersectSlabs(box, ray, true, entry, exit);
}

bool Box::IntersectSegment(const Box& box, const Segment& segment, SegmentHit* entry, SegmentHit* exit)
{
    if (!box.IsValid())
    {
        return false;
    }
    Vector3 dir = segment.mEnd - segment.mStart;
    float len = dir.Length();
    // A segment without length has no direction to walk; it meets no surface.
    if (!(len > 0.0f))
    {
        return false;
    }
    Ray ray(segment.mStart, Vector3(dir.x / len, dir.y / len, dir.z / len));
    // Local hits are needed even when the caller passes null, because the entry distance must
    // still be compared with the length.
    SegmentHit scratchEntry;
    SegmentHit scratchExit;
    if (!IntersectRay(box, ray, &scratchEntry, &scratchExit))
    {
        return false;
    }
    if (scratchEntry.mDistance > len)
    {
        return false;
    }
    if (entry)
    {
        *entry = scratchEntry;
    }
    if (exit)
    {
        if (len < scratchExit.mDistance)
        {
            // The segment ends inside the box.
            exit->mDistance = len;
            exit->mPoint = segment.mEnd;
            // The normal is that of the face the segment would leave through if it were longer.
            exit->mNormal = scratchExit.mNormal;
            exit->mFlags |= HitDistance | HitPoint | HitNormal;
        }
        else
        {
            *exit = scratchExit;
        }
    }
    return true;
}

bool IntersectRayTriangle(const Ray& ray, const Vector3& v0, const Vector3& v1, const Vector3& v2, float& t, float& u,
                          float& v)
{
    Vector3 e1 = v1 - v0;
    Vector3 e2 = v2 - v0;
    Vector3 p = Vector3::Cross(ray.mDirection, e2);
    float det = Vector3::Dot(e1, p);
    // det is near 0 when the ray runs parallel to the triangle or the triangle has almost no area.
    // The limit is absolute, so it scales with the edges and the direction. Either sign passes, so
    // both faces can be hit.
    if (-1e-6f < det && det < 1e-6f)
    {
        return false;
    }
    float inv = 1.0f / det;
    Vector3 s = ray.mOrigin - v0;
    // u and v are the weights of v1 and v2, with 1 - u - v left for v0. They may be written even
    // when the result is false.
    u = Vector3::Dot(s, p) * inv;
    if (u < 0.0f || u > 1.0f)
    {
        return false;
    }
    Vector3 q = Vector3::Cross(s, e1);
    v = Vector3::Dot(ray.mDirection, q) * inv;
    if (v < 0.0f || u + v > 1.0f)
    {
        return false;
    }
    // t is not tested, so a triangle behind the origin returns true with a negative t, which the
    // caller must check.
    t = Vector3::Dot(e2, q) * inv;
    return true;
}

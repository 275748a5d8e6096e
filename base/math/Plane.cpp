/*
 * Builds planes, moves them between spaces, and measures or clips points, spheres, lines and
 * polygons against them. Signed distance is the shared measure: the sphere, polygon and point-set
 * functions go through one helper, while the matrix overloads pass their rows to one template. No
 * state is kept between calls. Distances are true lengths only for a unit normal, which
 * PlaneFromPoints produces and PlaneToLocal restores after a scaled matrix.
 */
#include "base/math/Plane.h"

#include "base/math/Box.h"
#include "base/math/Matrix.h"

#include <cmath>
#include <cstdint>
#include <cstring>

namespace
{

float SignedDistance(const Vector4& plane, const Vector3& p)
{
    return plane.x * p.x + plane.y * p.y + plane.z * p.z + plane.w;
}

// Rows 0 to 2 are the images of the axes, `translation` the translation; `hasTranslation` is false for a 3x3.
template <typename Row>
void PlaneToLocal(const Vector4& plane, Row row, const Vector3& translation, bool hasTranslation, Vector4& out)
{
    // A local point p lies at p.M + T outside, so n . (p.M + T) + w regroups into a local normal
    // of n . row i and a distance of w + n . T. Dividing all four by the length undoes scale: with
    // a scale of 2, (1, 0, 0, -4) becomes (2, 0, 0, -4), then (1, 0, 0, -2).
    Vector3 n = plane.GetVector3();
    Vector3 local(Vector3::Dot(n, row(0)), Vector3::Dot(n, row(1)), Vector3::Dot(n, row(2)));
    float w = hasTranslation ? plane.w + Vector3::Dot(n, translation) : plane.w;
    float length = local.Length();
    out = Vector4(local.x / length, local.y / length, local.z / length, w / length);
}

} // namespace

bool IsNearlyZero(float x, int limit)
{
    uint32_t bits;
    std::memcpy(&bits, &x, sizeof bits);
    int exponent = static_cast<int>((bits >> 23) & 0xFF) - 127;
    return exponent <= limit;
}

float SafeDivide(float num, float den)
{
    // This test comes first so that 0 / 0 gives 1; the test on den alone would answer -1.
    if (IsNearlyZero(num - den, -50))
    {
        return 1.0f;
    }
    if (IsNearlyZero(den, -20))
    {
        return -1.0f;
    }
    return num / den;
}

bool PlaneFromPoints(Vector4& plane, const Vector3& a, const Vector3& b, const Vector3& c)
{
    Vector3 n = Vector3::Cross(b - a, c - a);
    plane.x = n.x;
    plane.y = n.y;
    plane.z = n.z;
    // The length of n is twice the triangle's area, so this catches coincident and collinear
    // points before the normalisation.
    if (IsNearlyZero(Vector3::Dot(n, n), -40))
    {
        return false;
    }
    n.Normalise();
    // The distance puts a on the plane: (0, 0, 2), (1, 0, 2), (0, 1, 2) give n = (0, 0, 1) and w =
    // -2.
    plane = Vector4(n, -Vector3::Dot(n, a));
    return true;
}

float PlaneDistanceToSphere(const Vector4& plane, const Sphere& sphere)
{
    return SignedDistance(plane, sphere.mCentre) - sphere.mRadius;
}

void MakeTangentBasis(const Vector3& n, Vector3& t1, Vector3& t2)
{
    // Both candidates are perpendicular to n. Keeping the larger of n.y and n.z means u vanishes
    // only when n does, so the division below holds for every nonzero n.
    Vector3 u = std::fabs(n.y) < std::fabs(n.z) ? Vector3(-n.z, 0.0f, n.x) : Vector3(-n.y, n.x, 0.0f);
    float length = u.Length();
    u = Vector3(u.x / length, u.y / length, u.z / length);
    t1 = Vector3::Cross(n, u);
    t2 = Vector3::Cross(n, t1);
}

bool IntersectPlanes(const Vector4& a, const Vector4& b, Vector3& point, Vector3& direction)
{
    Vector3 dir = Vector3::Cross(a.GetVector3(), b.GetVector3());
    direction = dir;
    if (Vector3::Dot(dir, dir) < 1e-12f)
    {
        return false;
    }
    // The coordinate along the largest component of dir is set to 0 and the other two are solved
    // from the plane equations, which keeps the divisor as far from zero as possible. Planes x = 1
    // and y = 2 give dir = (0, 0, 1) and the point (1, 2, 0).
    float ax = std::fabs(dir.x);
    float ay = std::fabs(dir.y);
    float az = std::fabs(dir.z);
    if (ay <= ax && az <= ax)
    {
        point = Vector3(0.0f, (a.z * b.w - b.z * a.w) / dir.x, (b.y * a.w - a.y * b.w) / dir.x);
    }
    else if (ax <= ay && az <= ay)
    {
        point = Vector3((b.z * a.w - a.z * b.w) / dir.y, 0.0f, (a.x * b.w - b.x * a.w) / dir.y);
    }
    else
    {
        point = Vector3((a.y * b.w - b.y * a.w) / dir.z, (b.x * a.w - a.x * b.w) / dir.z, 0.0f);
    }
    return true;
}

bool ClipPolygonByPlane(const Vector4& plane, const Array<Vector3>& in, Array<Vector3>& out)
{
    // The output is cleared before the input is read, so clipping in place needs a copy.
    if (&in == &out)
    {
        Array<Vector3> copy(in);
        return ClipPolygonByPlane(plane, copy, out);
    }
    out.Clear(false);
    int count = in.GetCount();
    // Two points are an open segment; the closed loop below would cross the plane going out and
    // coming back and add the same crossing twice.
    if (count == 2)
    {
        const Vector3& a = in[0];
        const Vector3& b = in[1];
        float da = SignedDistance(plane, a);
        float db = SignedDistance(plane, b);
        bool aIn = da >= 0.0f;
        bool bIn = db >= 0.0f;
        if (aIn && bIn)
        {
            out = in;
            return true;
        }
        if (!aIn && !bIn)
        {
            return false;
        }
        const Vector3& inside = aIn ? a : b;
        const Vector3& outside = aIn ? b : a;
        float dIn = aIn ? da : db;
        float dOut = aIn ? db : da;
        // The kept end goes first, so the segment is reversed when only b is in front. Distances 1
        // and -3 give t = 0.25. An inside end exactly on the plane gives t = 0, leaving one point
        // and a false result.
        out.Add(inside);
        float t = dIn / (dIn - dOut);
        if (0.0f < t && t < 1.0f)
        {
            out.Add(inside + (outside - inside) * t);
        }
        return out.GetCount() == 2;
    }
    if (count == 0)
    {
        return false;
    }
    Vector3 prev = in[count - 1];
    float dPrev = SignedDistance(plane, prev);
    bool prevIn = dPrev >= 0.0f;
    for (int i = 0; i < count; ++i)
    {
        const Vector3& cur = in[i];
        float d = SignedDistance(plane, cur);
        bool curIn = d >= 0.0f;
        if (prevIn)
        {
            // Each step emits the previous point and then any crossing after it, so the output
            // keeps the winding but starts from the last input point.
            out.Add(prev);
        }
        // A point exactly on the plane is kept as it is and never makes a crossing point.
        if (prevIn != curIn && dPrev != 0.0f && d != 0.0f)
        {
            float t = dPrev / (dPrev - d);
            if (0.0f < t && t < 1.0f)
            {
                out.Add(prev + (cur - prev) * t);
            }
        }
        prev = cur;
        dPrev = d;
        prevIn = curIn;
    }
    return out.GetCount() >= 2;
}

bool AllPointsBehindPlane(const Vector4& plane, const Array<Vector3>& points)
{
    for (const Vector3& p : points)
    {
        if (SignedDistance(plane, p) >= 0.0f)
        {
            return false;
        }
    }
    return true;
}

void TransformPlaneToLocal(const Vector4& plane, const Matrix4x3& m, Vector4& out)
{
    PlaneToLocal(
        plane, [&m](int r) { return m.GetRow(r); }, m.GetTranslation(), true, out);
}

void TransformPlaneToLocal(const Vector4& plane, const Matrix4x4& m, Vector4& out)
{
    PlaneToLocal(
        plane, [&m](int r) { return m.GetRow3(r); }, m.GetTranslation(), true, out);
}

void TransformPlaneToLocal(const Vector4& plane, const Matrix3x3& m, Vector4& out)
{
    // The translation argument is only a placeholder here, since the false flag keeps w free of
    // it.
    PlaneToLocal(
        plane, [&m](int r) { return m.GetRow(r); }, Vector3(), false, out);
}

void PlaneToMatrix(const Vector4& plane, Matrix4x4& out)
{
    Vector3 n = plane.GetVector3();
    Vector3 t1;
    Vector3 t2;
    MakeTangentBasis(n, t1, t2);
    out.SetRow(0, Vector4(t1, 0.0f));
    out.SetRow(1, Vector4(t2, 0.0f));
    out.SetRow(2, Vector4(n, 0.0f));
    // For a unit n this point satisfies n . p + w = 0, so the matrix carries local z = 0 onto the
    // plane.
    out.SetRow(3, Vector4(n * -plane.w, 1.0f));
}

void PlaneToMatrix(const Vector4& plane, Matrix4x3& out)
{
    Vector3 n = plane.GetVector3();
    Vector3 t1;
    Vector3 t2;
    MakeTangentBasis(n, t1, t2);
    out.SetRow(0, t1);
    out.SetRow(1, t2);
    out.SetRow(2, n);
    out.SetRow(3, n * -plane.w);
}

bool ClipRangeToSlab(const Vector4& plane, const Vector3& origin, const Vector3& direction, float& tMin, float& tMax,
                     float half, float t0, float t1)
{
    Vector3 n = plane.GetVector3();
    float den = Vector3::Dot(n, direction);
    float dist = Vector3::Dot(n, origin) + plane.w;
    // A line parallel to the plane keeps one distance throughout, so it takes the whole range or
    // none of it.
    if (IsNearlyZero(den))
    {
        if (half < std::fabs(dist))
        {
            return false;
        }
        tMin = t0;
        tMax = t1;
        return true;
    }
    // These are the crossings of the two faces, in either order depending on the sign of den. With
    // half = 1, dist = 5 and den = -2 they are 2 and 3; a range of [0, 2.5] then leaves [2, 2.5].
    float a = (half - dist) / den;
    float b = (-half - dist) / den;
    tMin = a < b ? a : b;
    tMax = a < b ? b : a;
    if (t1 < tMin || tMax < t0)
    {
        return false;
    }
    if (tMin < t0)
    {
        tMin = t0;
    }
    if (t1 < tMax)
    {
        tMax = t1;
    }
    return true;
}

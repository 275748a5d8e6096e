/*
 * Tests and cuts planar convex polygons, and reads or writes them as binary data or text.
 * Distances to a plane or an edge are reduced to -1, 0 or 1 by Side, and the mask of those signs
 * tells Split whether it must walk the edges. The plane and the bounds are caches: changes to the
 * points clear their flags, and the queries that need them refill them first, so those queries are
 * not const. Split is const and copies the plane as it stands.
 */
#include "base/math/SimplePolygon.h"

#include "base/containers/String.h"
#include "base/containers/TextUtilities.h"
#include "base/files/Stream.h"
#include "base/math/Plane.h"
#include "base/math/ShapeTests.h"

#include <cfloat>
#include <cmath>

namespace
{

// A true distance only for a normal of unit length; otherwise the result is scaled by that length,
// and a tolerance compared with it is scaled too.
float SignedDistance(const Vector4& plane, const Vector3& p)
{
    return plane.x * p.x + plane.y * p.y + plane.z * p.z + plane.w;
}

// 0 within the tolerance (or for a zero of either sign), else the sign of d.
int Side(float d, float tol)
{
    if (std::fabs(d) <= tol || d == 0.0f)
    {
        return 0;
    }
    return d > 0.0f ? 1 : -1;
}

// Sets one bit for each side that occurs: 1 behind, 2 on the plane, 4 in front. Points on both
// sides and none on the plane give 5; no points give 0. `sides` is appended to, so it must come in
// empty for its indices to match the points.
int SideMask(const Vector4& plane, const Array<Vector3>& points, float tol, Array<int>* sides)
{
    int mask = 0;
    for (const Vector3& p : points)
    {
        int side = Side(SignedDistance(plane, p), tol);
        mask |= 1 << (side + 1);
        if (sides)
        {
            sides->Add(side);
        }
    }
    return mask;
}

// The first non-zero component decides: (0, -2, 5) is negative. An edge and its reverse therefore
// get opposite answers, and a zero vector counts as non-negative.
bool IsLexicographicallyNonNegative(const Vector3& v)
{
    for (int i = 0; i < 3; ++i)
    {
        if (v[i] != 0.0f)
        {
            return v[i] > 0.0f;
        }
    }
    return true;
}

// Where the edge a-b crosses the plane. The edge is always taken in the same direction, so it gives the same point
// whichever way it is walked. Returns the edge parameter t; the point is written whatever t is.
float EdgeCrossing(const Vector3& a, const Vector3& b, const Vector4& plane, Vector3& point)
{
    Vector3 n = plane.GetVector3();
    Vector3 dir = b - a;
    if (IsLexicographicallyNonNegative(dir))
    {
        float t = SafeDivide(-Vector3::Dot(n, a) - plane.w, Vector3::Dot(n, dir));
        point = a + dir * t;
        return t;
    }
    // Here t runs from b towards a. Callers only test it against 0 to 1, which means the same in
    // both directions.
    Vector3 reverse = a - b;
    float t = SafeDivide(-Vector3::Dot(n, b) - plane.w, Vector3::Dot(n, reverse));
    point = b + reverse * t;
    return t;
}

// Points on a face count as inside.
bool IsInside(const Box& box, const Vector3& p)
{
    return box.mMin.x <= p.x && p.x <= box.mMax.x && box.mMin.y <= p.y && p.y <= box.mMax.y && box.mMin.z <= p.z &&
           p.z <= box.mMax.z;
}

// Only a mask with a single bit gives a pure answer. A polygon that touches the plane and lies
// behind it otherwise has mask 3 and is classified as spanning.
int ClassifyMask(int mask)
{
    switch (mask)
    {
        case 1:
            return PolygonBehind;
        case 2:
            return PolygonOnPlane;
        case 4:
            return PolygonInFront;
        default:
            return PolygonSpanning;
    }
}

} // namespace

constinit const SimplePolygon SimplePolygon::Default;
// constinit guarantees initialisation before any dynamic initialiser runs, so start-up code
// elsewhere can use both objects.
constinit RttiNode SimplePolygon::StaticRttiNode("SimplePolygon", sizeof(SimplePolygon), false,
                                                 RttiNode::EmptyLazyInit);

Stream& ReadVector3Array(Stream& s, Array<Vector3>& out)
{
    uint32_t count = 0;
    s.ReadU32(count);
    out.Clear(false);
    if (s.HasError() || count == 0)
    {
        return s;
    }
    // The count comes from the data: never allocate more points than the bytes that are really there.
    uint64_t position = s.GetPos();
    uint64_t length = s.GetLength();
    uint64_t remaining = length > position ? length - position : 0;
    // A point takes 12 bytes: with 30 bytes left, a count of 2 passes and 3 is refused. The second
    // limit keeps the total byte size within a signed 32-bit int.
    if (s.HasError() || count > remaining / 12 || count > 0x7fffffffu / 12)
    {
        s.SetError();
        return s;
    }
    out.Resize(static_cast<int>(count));
    for (Vector3& p : out)
    {
        s.ReadFloat(p.x).ReadFloat(p.y).ReadFloat(p.z);
    }
    return s;
}

Vector3 PolygonAreaVector(const Array<Vector3>& points)
{
    Vector3 sum(0.0f, 0.0f, 0.0f);
    if (points.IsEmpty())
    {
        return sum;
    }
    // Starting from the last point includes the closing edge. Without it the sum would depend on
    // where the origin lies.
    Vector3 prev = points.GetLast();
    for (const Vector3& cur : points)
    {
        sum += Vector3::Cross(prev, cur);
        prev = cur;
    }
    return sum * 0.5f;
}

void SimplePolygon::Reset()
{
    mPlaneValid = 0;
    mBoundsValid = 0;
    mPoints.Clear(false);
}

// The distance is averaged over all points, so slight deviations from the plane are spread instead
// of favouring one point. A counter-clockwise square at z = 3 gives normal (0, 0, 1), sum 12 and w
// = -12 / 4 = -3.
void SimplePolygon::UpdatePlane()
{
    Vector3 normal = PolygonAreaVector(mPoints);
    normal.Normalise();
    float sum = 0.0f;
    for (const Vector3& p : mPoints)
    {
        sum += Vector3::Dot(normal, p);
    }
    int count = mPoints.GetCount();
    mPlane = Vector4(normal, count > 0 ? -sum / static_cast<float>(count) : 0.0f);
    mPlaneValid = 1;
}

void SimplePolygon::UpdateBounds()
{
    mBounds = Box::Empty;
    for (const Vector3& p : mPoints)
    {
        for (int i = 0; i < 3; ++i)
        {
            // Two separate tests, not an else: a single point may set both the minimum and the
            // maximum.
            if (p[i] < mBounds.mMin[i])
            {
                mBounds.mMin[i] = p[i];
            }
            if (p[i] > mBounds.mMax[i])
            {
                mBounds.mMax[i] = p[i];
            }
        }
    }
    mBoundsValid = 1;
}

// The count is tested before the append, so adding the third point still drops the plane and
// adding the fourth does not.
void SimplePolygon::AddPoint(const Vector3& p)
{
    // From three points on, a further (coplanar) point cannot change the plane.
    if (mPoints.GetCount() < 3)
    {
        mPlaneValid = 0;
    }
    mBoundsValid = 0;
    mPoints.Add(p);
}

int SimplePolygon::Classify(const Vector4& plane, float tol) const
{
    return ClassifyMask(SideMask(plane, mPoints, tol, nullptr));
}

// Walks the edges once, handing each point to its side and each crossing to both. For the square
// (0,0), (2,0), (2,2), (0,2) cut at x = 1 with the normal along +x, the sides are -1, 1, 1, -1.
// Front becomes (1,0), (2,0), (2,2), (1,2) and back (0,0), (1,0), (1,2), (0,2).
int SimplePolygon::Split(const Vector4& plane, SimplePolygon& front, SimplePolygon& back, float tol) const
{
    if (&front == this || &back == this)
    {
        // The pieces are cleared before the walk: work from a copy so the source survives.
        SimplePolygon source(*this);
        return source.Split(plane, front, back, tol);
    }
    Array<int> sides;
    int mask = SideMask(plane, mPoints, tol, &sides);
    if (mask == 1 || mask == 2 || mask == 4)
    {
        // With all points on one side, or all on the plane, front and back are not touched and
        // keep their earlier contents.
        return ClassifyMask(mask);
    }
    int count = mPoints.GetCount();
    front.Reset();
    back.Reset();
    front.mPoints.Reserve(count);
    back.mPoints.Reserve(count);
    if (count > 0)
    {
        Vector3 prev = mPoints[count - 1];
        int prevSide = sides[count - 1];
        for (int i = 0; i < count; ++i)
        {
            const Vector3& cur = mPoints[i];
            int side = sides[i];
            // A step through a point on the plane is no crossing.
            if ((prevSide == -1 && side == 1) || (prevSide == 1 && side == -1))
            {
                Vector3 crossing;
                float t = EdgeCrossing(prev, cur, plane, crossing);
                if (0.0f <= t && t <= 1.0f)
                {
                    front.AddPoint(crossing);
                    back.AddPoint(crossing);
                }
            }
            // A point on the plane has side 0 and passes both this test and the next, so it goes
            // to both pieces.
            if (side != 1)
            {
                back.AddPoint(cur);
            }
            if (side != -1)
            {
                front.AddPoint(cur);
            }
            prev = cur;
            prevSide = side;
        }
    }
    // A crossing can fall within tol of a corner. Merging such points first lets the count below
    // tell a real piece from a sliver. A polygon that only touches the plane along an edge leaves
    // two points on the far side and is not reported as spanning.
    front.RemoveNearDuplicates(tol);
    back.RemoveNearDuplicates(tol);
    bool frontKept = front.mPoints.GetCount() >= 3;
    bool backKept = back.mPoints.GetCount() >= 3;
    if (frontKept && backKept)
    {
        // Both pieces inherit the same plane values, so cutting adds no rounding drift to them.
        // When only one piece survives, its plane flag stays 0 and the plane is computed on
        // demand.
        front.mPlane = mPlane;
        front.mPlaneValid = 1;
        back.mPlane = mPlane;
        back.mPlaneValid = 1;
        return PolygonSpanning;
    }
    if (frontKept)
    {
        back.Reset();
        return PolygonInFront;
    }
    front.Reset();
    return PolygonBehind;
}

// Drops a point that lies within tol of its successor, the last being compared with the first. The
// index stays put after a removal because the next point has moved into its place. A lone point is
// its own successor and is removed too.
void SimplePolygon::RemoveNearDuplicates(float tol)
{
    float limit = tol * tol;
    int i = 0;
    while (i < mPoints.GetCount())
    {
        int next = i + 1 < mPoints.GetCount() ? i + 1 : 0;
        Vector3 d = mPoints[next] - mPoints[i];
        if (Vector3::Dot(d, d) <= limit)
        {
            mPoints.RemoveAt(i);
            mBoundsValid = 0;
        }
        else
        {
            ++i;
        }
    }
}

bool SimplePolygon::ContainsProjectedPoint(const Vector3& p, const Vector3* normal, float tol)
{
    Vector3 n;
    if (normal)
    {
        n = *normal;
    }
    else
    {
        if (!mPlaneValid)
        {
            UpdatePlane();
        }
        n = mPlane.GetVector3();
    }
    // Project along the dominant axis of the normal; ties keep the earlier axis.
    int axis = std::fabs(n.x) < std::fabs(n.y) ? 1 : 0;
    if (std::fabs(n[axis]) < std::fabs(n.z))
    {
        axis = 2;
    }
    // The two remaining axes: (1, 2) for x, (0, 2) for y, (0, 1) for z. Dropping the dominant axis
    // keeps the projection from collapsing to a line.
    int u = axis == 0 ? 1 : 0;
    int v = axis == 2 ? 1 : 2;
    if (mPoints.IsEmpty())
    {
        return true;
    }
    int firstSide = 0;
    Vector3 prev = mPoints.GetLast();
    for (const Vector3& cur : mPoints)
    {
        float edgeV = prev[v] - cur[v];
        float edgeU = cur[u] - prev[u];
        // The 2D cross product of the edge and the offset of p from its start, which is the
        // distance from the edge line times the edge length. Hence the tolerance is multiplied by
        // that length below.
        float c = (p[u] - prev[u]) * edgeV + (p[v] - prev[v]) * edgeU;
        float length = std::sqrt(edgeV * edgeV + edgeU * edgeU);
        int side = Side(c, tol * length);
        if (side != 0)
        {
            // The first edge with a clear sign sets the expected side, which is why either winding
            // works. Edges within the tolerance have no say.
            if (firstSide == 0)
            {
                firstSide = side;
            }
            else if (side != firstSide)
            {
                return false;
            }
        }
        prev = cur;
    }
    return true;
}

bool SimplePolygon::ContainsPoint(const Vector3& p, float tol)
{
    if (!mBoundsValid)
    {
        UpdateBounds();
    }
    // Bounds that are flat on some axis (an axis-aligned polygon) would reject points within the tolerance.
    if (mBounds.mMin.x != mBounds.mMax.x && mBounds.mMin.y != mBounds.mMax.y && mBounds.mMin.z != mBounds.mMax.z &&
        !IsInside(mBounds, p))
    {
        return false;
    }
    if (!mPlaneValid)
    {
        UpdatePlane();
    }
    if (Side(SignedDistance(mPlane, p), tol) != 0)
    {
        return false;
    }
    return ContainsProjectedPoint(p, nullptr, tol);
}

// Tests the plane first, then a fan of triangles from point 0: five points give three triangles.
// `point` is written only on a hit.
bool SimplePolygon::IntersectRay(const Ray& ray, Vector3& point, int limit)
{
    if (!mPlaneValid)
    {
        UpdatePlane();
    }
    Vector3 n = mPlane.GetVector3();
    float den = Vector3::Dot(n, ray.mDirection);
    if (IsNearlyZero(den, limit))
    {
        return false;
    }
    float t = -(mPlane.w + Vector3::Dot(n, ray.mOrigin)) / den;
    // IntersectRayTriangle accepts hits behind the origin, so they must be ruled out here. An
    // origin on the plane is no hit either.
    if (t <= 0.0f)
    {
        return false;
    }
    int count = mPoints.GetCount();
    for (int k = 0; k + 2 < count; ++k)
    {
        float hit;
        float u;
        float v;
        if (IntersectRayTriangle(ray, mPoints[0], mPoints[k + 1], mPoints[k + 2], hit, u, v))
        {
            point = ray.mOrigin + ray.mDirection * hit;
            return true;
        }
    }
    return false;
}

// A refused count leaves the polygon empty, since the empty array replaces the old points.
Stream& SimplePolygon::Read(Stream& s, SimplePolygon& polygon)
{
    Array<Vector3> points;
    ReadVector3Array(s, points);
    polygon.mPlaneValid = 0;
    polygon.mBoundsValid = 0;
    polygon.mPoints = points;
    return s;
}

// The old points are gone even when nothing can be read.
bool SimplePolygon::FromText(const String& text)
{
    mPlaneValid = 0;
    mBoundsValid = 0;
    mPoints.Clear(false);
    Array<String> pieces;
    ::Split(text, pieces, ";", false, false, true);
    for (const String& piece : pieces)
    {
        Vector3 p;
        if (p.FromString(piece))
        {
            AddPoint(p);
        }
    }
    return !mPoints.IsEmpty();
}

bool SimplePolygon::ToText(String& out) const
{
    out.Clear();
    out.Reserve(12 * mPoints.GetCount());
    String point;
    for (const Vector3& p : mPoints)
    {
        p.ToString(point);
        out += point;
        out += ";";
    }
    return true;
}

// Runs from cheap to costly: a corner in the box, all points beyond one face, an edge through the
// box, and last the box piercing the polygon's interior. The polygon is not const because its
// caches may be filled.
bool Box::OverlapsPolygon(const Box& box, SimplePolygon& polygon)
{
    if (!box.IsValid())
    {
        return false;
    }
    const Array<Vector3>& points = polygon.mPoints;
    for (const Vector3& p : points)
    {
        if (IsInside(box, p))
        {
            return true;
        }
    }
    // All points beyond one face: no overlap.
    bool beyond[6] = {true, true, true, true, true, true};
    for (const Vector3& p : points)
    {
        for (int i = 0; i < 3; ++i)
        {
            beyond[2 * i] = beyond[2 * i] && p[i] < box.mMin[i];
            beyond[2 * i + 1] = beyond[2 * i + 1] && p[i] > box.mMax[i];
        }
    }
    // With no points all six flags are still true, so an empty polygon ends here.
    for (bool b : beyond)
    {
        if (b)
        {
            return false;
        }
    }
    int count = points.GetCount();
    for (int i = 0; i < count; ++i)
    {
        if (OverlapsSegment(box, Segment(points[i], points[i + 1 < count ? i + 1 : 0])))
        {
            return true;
        }
    }
    if (!polygon.mPlaneValid)
    {
        polygon.UpdatePlane();
    }
    // The box diagonal from the corner least along the normal to the one most along it.
    Vector3 a;
    Vector3 b;
    for (int i = 0; i < 3; ++i)
    {
        // For the normal (1, -1, 0) the diagonal runs from (min x, max y, min z) to (max x, min y,
        // max z). If this diagonal misses the plane, so does the whole box.
        bool positive = polygon.mPlane[i] >= 0.0f;
        a[i] = positive ? box.mMin[i] : box.mMax[i];
        b[i] = positive ? box.mMax[i] : box.mMin[i];
    }
    Vector3 crossing;
    float t = EdgeCrossing(a, b, polygon.mPlane, crossing);
    // Written as a negation so that a NaN is rejected as well.
    if (!(0.0f <= t && t <= 1.0f))
    {
        return false;
    }
    return polygon.ContainsPoint(crossing, 0.0125f);
}

/*
 * Tests convex 2D polygons against points and circles, still or moving, and clips polygons by a
 * line. Polygons are closed loops: the walks start with the last vertex as previous, and edges run
 * from current back to previous. The moving-circle queries reduce vertex and edge contacts to
 * quadratics in time that one solver handles, then filter by time and position. Both clipping
 * forms share a template that hands over kept points one by one. A table-free sine and cosine
 * approximation stands apart from these.
 */
#include "base/math/Polygon2D.h"

#include <bit>
#include <cmath>
#include <cstdint>

namespace
{
bool IsNegligible(float d)
{
    // The cut is at 2^-79 in magnitude; zero and denormals have exponent field 0 and fall below
    // it, while infinities and NaN do not.
    uint32_t biasedExponent = (std::bit_cast<uint32_t>(d) >> 23) & 0xFF;
    return biasedExponent < 127 - 79;
}

// The contact time a quadratic A t^2 + B t + C = 0 offers: the smaller root when it is not before tMin, else the
// larger one.
bool SolveContact(float a, float b, float c, float tMin, float& t)
{
    // Without a quadratic term there is a single root. It may lie before tMin, so callers still
    // have to check the range.
    if (IsNegligible(a))
    {
        if (IsNegligible(b))
        {
            return false;
        }
        t = -c / b;
        return true;
    }
    float d = b * b - 4.0f * a * c;
    if (d < 0.0f)
    {
        return false;
    }
    // Giving the root the sign of b makes the two terms add, which avoids cancellation; the other
    // root then follows from c / q. For 1, -3, 2 this gives q = 2 and the roots 2 and 1, swapped
    // to 1 and 2; with tMin = 1.5 the answer is 2.
    float q = b < 0.0f ? -0.5f * (b - std::sqrt(d)) : -0.5f * (b + std::sqrt(d));
    float t0 = q / a;
    // When b and c are both 0 this is 0 / 0. The NaN fails the swap test, so t0 = 0 stays first,
    // and if NaN is chosen the callers' range tests refuse it.
    float t1 = c / q;
    if (t1 < t0)
    {
        float swap = t0;
        t0 = t1;
        t1 = swap;
    }
    t = t0 >= tMin ? t0 : t1;
    return true;
}

// Contact of the moving circle with a vertex.
bool VertexContact(const Vector2& vertex, const Vector2& origin, const Vector2& direction, float tMin, float ka,
                   float kb, float kc, float& t)
{
    // The squared radius is ka t^2 + kb t + kc, and contact is where it equals the squared
    // distance from centre to vertex. A fixed radius r is ka = kb = 0, kc = r^2: moving by (1, 0)
    // from the origin towards (5, 0) with r = 1 gives roots 4 and 6.
    Vector2 w = vertex - origin;
    float a = ka - direction.LengthSquared();
    float b = kb + 2.0f * Vector2::Dot(direction, w);
    float c = kc - w.LengthSquared();
    return SolveContact(a, b, c, tMin, t);
}

// Contact of the moving circle with the line of the edge from current to previous; s is the contact's position along
// the edge, in [0, |e|^2] when it lies on the segment.
bool EdgeContact(const Vector2& previous, const Vector2& current, const Vector2& origin, const Vector2& direction,
                 float tMin, float ka, float kb, float kc, float& t, float& s, Vector2& e, float& ee)
{
    e = previous - current;
    Vector2 w = current - origin;
    ee = e.LengthSquared();
    float ed = Vector2::Dot(e, direction);
    float ew = Vector2::Dot(e, w);
    // Squared distance to the line is |p|^2 - (p . e)^2 / |e|^2, with p the centre relative to
    // current; multiplying through by ee avoids the division. A zero-length edge makes all three
    // coefficients 0 and so reports no contact, leaving its ends to the vertex test.
    float a = ee * (ka - direction.LengthSquared()) + ed * ed;
    float b = ee * (kb + 2.0f * Vector2::Dot(direction, w)) - 2.0f * ew * ed;
    float c = ee * (kc - w.LengthSquared()) + ew * ew;
    if (!SolveContact(a, b, c, tMin, t))
    {
        return false;
    }
    s = t * ed - ew;
    return true;
}
} // namespace

bool PointInConvexPolygon2D(const Vector2* begin, const Vector2* end, const Vector2& point)
{
    // An empty polygon contains every point, and end - 1 must not be formed for it.
    if (begin == end)
    {
        return true;
    }
    const Vector2* previous = end - 1;
    for (const Vector2* current = begin; current != end; previous = current++)
    {
        // Vertices must be wound so that this cross product is not positive for interior points;
        // the opposite winding would reject them. A point on an edge gives 0 and counts as inside.
        if (Vector2::Cross(*previous - *current, point - *current) > 0.0f)
        {
            return false;
        }
    }
    return true;
}

bool ConvexPolygon2DOverlapsCircle(const Vector2* begin, const Vector2* end, const Vector2& centre, float radiusSquared)
{
    if (PointInConvexPolygon2D(begin, end, centre))
    {
        return true;
    }
    const Vector2* previous = begin == end ? end : end - 1;
    for (const Vector2* current = begin; current != end; previous = current++)
    {
        Vector2 d = *previous - *current;
        Vector2 w = centre - *current;
        float t = Vector2::Dot(w, d);
        // t is the projection scaled by |d|^2. Below 0 the nearest point is the current vertex;
        // beyond dd it is the previous one, which is left to the edge where that vertex is
        // current.
        if (t < 0.0f)
        {
            if (w.LengthSquared() <= radiusSquared)
            {
                return true;
            }
        }
        else
        {
            float dd = d.LengthSquared();
            if (t <= dd && (centre - (*current + d * (t / dd))).LengthSquared() <= radiusSquared)
            {
                return true;
            }
        }
    }
    return false;
}

bool ConvexPolygon2DClosestPoint(const Vector2* begin, const Vector2* end, const Vector2& point, Vector2& closest,
                                 float limitSquared)
{
    if (PointInConvexPolygon2D(begin, end, point))
    {
        closest = point;
        return true;
    }
    // The search starts slightly above the limit but the result is judged against the limit
    // itself, so closest may be written even when the answer is false.
    float best = limitSquared + 1e-5f;
    const Vector2* previous = begin == end ? end : end - 1;
    for (const Vector2* current = begin; current != end; previous = current++)
    {
        Vector2 d = *previous - *current;
        Vector2 w = point - *current;
        float t = Vector2::Dot(w, d);
        Vector2 candidate;
        if (t < 0.0f)
        {
            candidate = *current;
        }
        else
        {
            float dd = d.LengthSquared();
            if (t > dd)
            {
                continue;
            }
            candidate = *current + d * (t / dd);
        }
        // A zero-length edge divides 0 by 0 above; the resulting NaN fails the comparison and the
        // edge is passed over.
        float distanceSquared = (point - candidate).LengthSquared();
        if (distanceSquared <= best)
        {
            closest = candidate;
            best = distanceSquared;
        }
    }
    return best <= limitSquared;
}

void TransformPoints2D(const Vector2* begin, const Vector2* end, const float matrix[4], Array<Vector2>& destination)
{
    int count = int(end - begin);
    destination.Resize(count);
    for (int i = 0; i < count; ++i)
    {
        Vector2 p = begin[i];
        // The matrix is applied to a column vector, unlike the row-vector convention of the matrix
        // types: {0, -1, 1, 0} takes (1, 0) to (0, 1).
        destination[i] = Vector2(matrix[0] * p.x + matrix[1] * p.y, matrix[2] * p.x + matrix[3] * p.y);
    }
}

bool MovingCircleTouchesPolygon2D(const Vector2* begin, const Vector2* end, const Vector2& origin,
                                  const Vector2& direction, float tMin, float tMax, float ka, float kb, float kc)
{
    // An empty polygon skips the loop and reports no contact. Only the outline is tested, so a
    // circle that stays inside without reaching an edge reports none either.
    const Vector2* previous = begin == end ? end : end - 1;
    for (const Vector2* current = begin; current != end; previous = current++)
    {
        float t;
        if (VertexContact(*current, origin, direction, tMin, ka, kb, kc, t) && t >= tMin && t <= tMax)
        {
            return true;
        }
        float s, ee;
        Vector2 e;
        if (EdgeContact(*previous, *current, origin, direction, tMin, ka, kb, kc, t, s, e, ee) && t >= tMin &&
            t <= tMax && s >= 0.0f && s <= ee)
        {
            return true;
        }
    }
    return false;
}

bool MovingCircleFirstContact2D(const Vector2* begin, const Vector2* end, const Vector2& origin,
                                const Vector2& direction, Vector2& contactPoint, float& contactTime, float tMin,
                                float tMax, float ka, float kb, float kc)
{
    // The upper time bound shrinks with each contact found, so later vertices and edges must match
    // or beat it.
    float best = tMax;
    const Vector2* previous = begin == end ? end : end - 1;
    for (const Vector2* current = begin; current != end; previous = current++)
    {
        float t;
        if (VertexContact(*current, origin, direction, tMin, ka, kb, kc, t) && t >= tMin && t <= best)
        {
            best = t;
            contactPoint = *current;
        }
        float s, ee;
        Vector2 e;
        if (EdgeContact(*previous, *current, origin, direction, tMin, ka, kb, kc, t, s, e, ee) && t >= tMin &&
            t <= best && s >= 0.0f && s <= ee)
        {
            best = t;
            // ee is not 0 here, because EdgeContact has already refused zero-length edges.
            contactPoint = *current + e * (s / ee);
        }
    }
    // The comparison is strict: a contact exactly at tMax returns false, though contactPoint may
    // already be overwritten. MovingCircleTouchesPolygon2D accepts that same time.
    if (best < tMax)
    {
        contactTime = best;
        return true;
    }
    return false;
}

// The classes are separate bits, 1 for negative, 2 for positive and 4 for on the line, so the clip
// can OR two of them and read 3 as a change of side.
int ClassifyDistance(float d)
{
    if (IsNegligible(d))
    {
        return 4;
    }
    return d <= 0.0f ? 1 : 2;
}

namespace
{
// The clip both forms share: emit(point) for each point kept, in order; true when a point lies strictly on the kept
// side.
template <typename Emit>
bool ClipPoints2DByLine(const Vector2* points, int count, const Vector2& normal, float offset, Emit emit)
{
    bool someInside = false;
    Vector2 previous = points[count - 1];
    float previousDistance = Vector2::Dot(normal, previous) + offset;
    int previousClass = ClassifyDistance(previousDistance);
    for (int i = 0; i < count; ++i)
    {
        Vector2 p = points[i];
        float distance = Vector2::Dot(normal, p) + offset;
        int pointClass = ClassifyDistance(distance);
        // Both ends are strictly off the line on opposite sides, so the divisor cannot be 0.
        // Distances -1 and 3 place the crossing a quarter of the way along. It is emitted before p
        // to keep the order.
        if (pointClass != 4 && (previousClass | pointClass) == 3)
        {
            emit(previous + (p - previous) * (previousDistance / (previousDistance - distance)));
        }
        // The kept side is the negative one, the reverse of ClipPolygonByPlane.
        if (pointClass == 1 || pointClass == 4)
        {
            emit(p);
            someInside = someInside || pointClass == 1;
        }
        previous = p;
        previousDistance = distance;
        previousClass = pointClass;
    }
    return someInside;
}
} // namespace

void ClipPolygon2DByLine(const Array<Vector2>& polygon, const Vector2& normal, Array<Vector2>& destination,
                         float offset)
{
    // This happens before the input is read, so polygon and destination must be different arrays.
    destination.Clear(false);
    int count = polygon.GetCount();
    if (count == 0)
    {
        return;
    }
    destination.Reserve(count);
    const bool someInside =
        ClipPoints2DByLine(polygon.GetData(), count, normal, offset, [&](const Vector2& p) { destination.Add(p); });
    // A polygon that only touches the line has no point strictly inside and comes out empty.
    if (!someInside || destination.GetCount() < 3)
    {
        destination.Clear(false);
    }
}

int ClipPolygon2DByLine(const Vector2* begin, const Vector2* end, const Vector2& normal, Vector2* destination,
                        float offset)
{
    const int count = int(end - begin);
    if (count <= 0)
    {
        return 0;
    }
    int kept = 0;
    // Points are written as they are found, so destination must not overlap the input, and a
    // convex polygon needs room for count + 1: two crossings may replace one dropped vertex. A
    // result of 0 can still leave points in the buffer.
    const bool someInside =
        ClipPoints2DByLine(begin, count, normal, offset, [&](const Vector2& p) { destination[kept++] = p; });
    return someInside && kept >= 3 ? kept : 0;
}

void FastSinCos(float& sine, float& cosine, float angle)
{
    // Only the step within the turn counts, so the steps are taken modulo a whole number of turns before the
    // conversion, which would be undefined for a value outside the integers; the remainder keeps the truncated step's
    // low bits. A value that is not a number, or infinite, stands for angle 0.
    float steps = std::fmod(angle * 162.97466f, 1024.0f);
    if (!std::isfinite(steps))
    {
        steps = 0.0f;
    }
    int32_t v = int32_t(steps);
    // A turn is 1024 steps, 256 to a quarter. The shift and masks also wrap negative steps: -1
    // becomes step 255 of quarter 3.
    int quarter = (v >> 8) & 3;
    // f runs from -0.5 to just under 0.5 across the quarter, and the parabola c is 0.5 at its
    // start. Angle 0 thus gives exactly sine 0 and cosine 1.
    float f = float(v & 255) / 256.0f - 0.5f;
    float c = 0.71256757f - 0.8502703f * (f * f);
    // Each further quarter takes the previous cosine as its sine and the previous sine, negated,
    // as its cosine.
    switch (quarter)
    {
        case 0:
            sine = c + f;
            cosine = c - f;
            break;
        case 1:
            sine = c - f;
            cosine = -c - f;
            break;
        case 2:
            sine = -c - f;
            cosine = f - c;
            break;
        default:
            sine = f - c;
            cosine = c + f;
            break;
    }
}

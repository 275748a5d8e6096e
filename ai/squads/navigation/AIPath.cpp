/*
 * Keeps a path as points with a half width each and answers geometric questions about it. A cursor
 * is a place on the centre line: ProjectPoint sets it from a position, AdvanceCursor moves it on
 * and GetRemainingLength measures what is left. Around the line lies a corridor whose borders join
 * the points' left and right ends along GetPointNormal. GetCorridorDistance finds the segment a
 * position belongs to, and GetSteeringPoint and GetRayExitDistance begin from that segment.
 * Corridor distances are horizontal, positive inside and negative outside.
 */
#include "ai/squads/navigation/AIPath.h"

#include "base/math/Polygon2D.h"

#include <algorithm>
#include <cmath>

namespace
{

// A radius byte counts 64ths of a unit: 64 is 1.0 and 255, the largest, just under 4.
constexpr float kRadiusByteScale = 1.0f / 64.0f;
// Squared horizontal lengths below this give a segment no direction of its own.
constexpr float kShortestSquared = 1e-12f;
// A segment's corridor holds positions within this of its height.
constexpr float kHeightTolerance = 1.5f;

Vector2 Horizontal(const Vector3& v)
{
    return Vector2(v.x, v.y);
}

Vector2 LeftNormal(const Vector2& v)
{
    return Vector2(-v.y, v.x);
}

Vector2 Unit(const Vector2& v)
{
    const float length = v.Length();
    return length > 0.0f ? v * (1.0f / length) : Vector2();
}

Vector3 Unit(const Vector3& v)
{
    const float length = v.Length();
    return length > 0.0f ? v * (1.0f / length) : Vector3();
}

} // namespace

// Solves p1 + d1 * t = p2 + d2 * s with cross products. From (0, 0) along (1, 0) and from (3, -2)
// along (0, 1), k is -1, t is 3 and s is 2. Nearly parallel lines or a zero direction give false
// and leave t and s as they were.
bool IntersectLines2D(const Vector2& p1, const Vector2& d1, const Vector2& p2, const Vector2& d2, float& t, float& s)
{
    const float k = d2.x * d1.y - d2.y * d1.x;
    if (!(k * k > 1e-6f * d1.LengthSquared() * d2.LengthSquared()))
    {
        return false;
    }
    const Vector2 delta = p2 - p1;
    t = (d2.x * delta.y - d2.y * delta.x) / k;
    s = (d1.x * delta.y - d1.y * delta.x) / k;
    return true;
}

AIPath::AIPath(int32_t count, const Vector3* positions, const uint8_t* radiusBytes)
{
    SetFromWaypoints(count, positions, radiusBytes);
}

void AIPath::SetFromWaypoints(int32_t count, const Vector3* positions, const uint8_t* radiusBytes)
{
    Free();
    for (int32_t i = 0; i < count; ++i)
    {
        AddPoint(positions[i], static_cast<float>(radiusBytes[i]) * kRadiusByteScale);
    }
}

void AIPath::AddPoint(const Vector3& position, float halfWidth)
{
    const int32_t n = mPoints.GetCount() + 1;
    if (n > mPoints.GetCapacity())
    {
        // Asks for some spare room, so that adding points one by one does not reserve each time: a
        // tenth point that does not fit asks for 13.
        mPoints.Reserve(n + n / 8 + 2);
    }
    mPoints.Add(AIPathPoint{position, halfWidth, AIPathPoint::kFurtherValue});
}

void AIPath::Free()
{
    mPoints.Clear(false);
}

float AIPath::GetLength() const
{
    float length = 0.0f;
    for (int32_t i = 1; i < mPoints.GetCount(); ++i)
    {
        length += (mPoints[i].mPosition - mPoints[i - 1].mPosition).Length();
    }
    return length;
}

// The result is not normalized. An index at or past the last point gives the last segment's
// direction, which lets callers ask at the end point; with fewer than two points it is +x.
Vector3 AIPath::GetSegmentDirection(int32_t index) const
{
    const int32_t count = mPoints.GetCount();
    if (count < 2)
    {
        return Vector3(1.0f, 0.0f, 0.0f);
    }
    if (index >= count - 1)
    {
        return mPoints[count - 1].mPosition - mPoints[count - 2].mPosition;
    }
    return mPoints[index + 1].mPosition - mPoints[index].mPosition;
}

Vector3 AIPath::GetPointNormal(int32_t index) const
{
    const int32_t count = mPoints.GetCount();
    if (count < 2)
    {
        return Vector3(0.0f, 1.0f, 0.0f);
    }
    // The unit normals of the two segments are added, so both count alike whatever their lengths:
    // a path going +x and then +y has (0, 1) and (-1, 0) at the corner, which gives (-0.71, 0.71).
    Vector2 sum;
    Vector2 incoming;
    if (index > 0)
    {
        const Vector2 d = Horizontal(mPoints[index].mPosition - mPoints[index - 1].mPosition);
        if (d.LengthSquared() >= kShortestSquared)
        {
            incoming = LeftNormal(Unit(d));
            sum += incoming;
        }
    }
    if (index < count - 1)
    {
        const Vector2 d = Horizontal(mPoints[index + 1].mPosition - mPoints[index].mPosition);
        if (d.LengthSquared() >= kShortestSquared)
        {
            sum += LeftNormal(Unit(d));
        }
    }
    if (sum.LengthSquared() < kShortestSquared)
    {
        // The segments turn straight back (their normals cancel) or have no horizontal length: the incoming one's
        // normal where it has one.
        sum = incoming.LengthSquared() > 0.0f ? incoming : Vector2(0.0f, 1.0f);
    }
    const Vector2 unit = Unit(sum);
    return Vector3(unit.x, unit.y, 0.0f);
}

float AIPath::ProjectPoint(const Vector3& position, AIPathCursor& cursor) const
{
    cursor.mPath = this;
    const int32_t count = mPoints.GetCount();
    if (count == 1)
    {
        cursor.mSegment = 0;
        cursor.mFraction = 0.0f;
        cursor.mPosition = mPoints[0].mPosition;
        return (position - mPoints[0].mPosition).Length();
    }
    float best = kLargest;
    for (int32_t j = 0; j + 1 < count; ++j)
    {
        const Vector3& a = mPoints[j].mPosition;
        const Vector3 e = mPoints[j + 1].mPosition - a;
        // k is compared with the segment's squared length: for a segment of 4 and an offset of 1
        // along it, k is 4 of 16 and t is 0.25. A segment of no length has k = 0 and stays at its
        // start, so the division below does not meet a zero.
        const float k = Vector3::Dot(e, position - a);
        float t = 0.0f;
        Vector3 closest = a;
        if (k <= 0.0f)
        {
        }
        else if (e.LengthSquared() <= k)
        {
            t = 1.0f;
            closest = mPoints[j + 1].mPosition;
        }
        else
        {
            t = k / e.LengthSquared();
            closest = a + e * t;
        }
        const float squared = (position - closest).LengthSquared();
        // Strictly less, so at a point shared by two segments the earlier one is kept, with
        // fraction 1.
        if (squared < best)
        {
            cursor.mSegment = j;
            cursor.mFraction = t;
            cursor.mPosition = closest;
            best = squared;
        }
    }
    return std::sqrt(best);
}

// Walks on from the start of the cursor's segment, going by mPosition rather than mFraction. With
// points at x = 0, 4 and 10 and the cursor at 1, a distance of 5 makes rest 6; the first segment
// takes 4, and the cursor lands in segment 1 at x = 6. False means that the end was reached, with
// the cursor on the last point, or that there was nothing to walk.
bool AIPath::AdvanceCursor(AIPathCursor& cursor, float distance) const
{
    const int32_t count = mPoints.GetCount();
    if (count == 0 || cursor.mSegment < 0)
    {
        return false;
    }
    const int32_t s = std::min(cursor.mSegment, count - 1);
    float rest = distance + (cursor.mPosition - mPoints[s].mPosition).Length();
    for (int32_t k = s + 1; k < count; ++k)
    {
        const Vector3 step = mPoints[k].mPosition - mPoints[k - 1].mPosition;
        const float length = step.Length();
        if (rest < length)
        {
            cursor.mSegment = k - 1;
            cursor.mFraction = rest / length;
            cursor.mPosition = mPoints[k - 1].mPosition + step * (rest / length);
            return true;
        }
        rest -= length;
    }
    cursor.mSegment = count - 1;
    cursor.mFraction = 0.0f;
    cursor.mPosition = mPoints[count - 1].mPosition;
    return false;
}

float AIPath::GetRemainingLength(const AIPathCursor& cursor) const
{
    const int32_t count = mPoints.GetCount();
    const int32_t s = cursor.mSegment;
    // AdvanceCursor leaves a finished cursor in segment count - 1, which has nothing left.
    if (s < 0 || s >= count - 1)
    {
        return 0.0f;
    }
    float length = 0.0f;
    for (int32_t j = s; j + 1 < count; ++j)
    {
        length += (mPoints[j + 1].mPosition - mPoints[j].mPosition).Length();
    }
    return length - (cursor.mPosition - mPoints[s].mPosition).Length();
}

float AIPath::GetPointCorridorDistance(int32_t index, const Vector3& position, Vector2& boundaryPoint) const
{
    const AIPathPoint& point = mPoints[index];
    const Vector2 offset = Horizontal(position - point.mPosition);
    const float h = offset.Length();
    // A position on the point itself measures towards +x.
    const Vector2 u = ClassifyDistance(h) == 4 ? Vector2(1.0f, 0.0f) : offset * (1.0f / h);
    boundaryPoint = Horizontal(point.mPosition) + u * point.mHalfWidth;
    // Positive inside the point's disc: a half width of 2 gives 1.5 at distance 0.5 and -1 at
    // distance 3.
    return point.mHalfWidth - h;
}

float AIPath::GetSegmentCorridorDistance(int32_t segment, const Vector3& position, Vector2& boundaryPoint,
                                         bool& between, bool& height) const
{
    const int32_t count = mPoints.GetCount();
    const AIPathPoint& pointA = mPoints[segment];
    const AIPathPoint& pointB = mPoints[segment + 1];
    const Vector3& a = pointA.mPosition;
    const Vector3& b = pointB.mPosition;

    const Vector3 e = b - a;
    const float k = Vector3::Dot(e, position - a);
    Vector3 closest = a;
    if (k > 0.0f)
    {
        closest = e.LengthSquared() <= k ? b : a + e * (k / e.LengthSquared());
    }
    height = std::fabs(closest.z - position.z) < kHeightTolerance;

    const Vector3 normalA3 = GetPointNormal(segment);
    const Vector3 normalB3 = GetPointNormal(segment + 1);
    const Vector2 normalA(normalA3.x, normalA3.y);
    const Vector2 normalB(normalB3.x, normalB3.y);
    const Vector2 p = Horizontal(position);
    // The normal turned a quarter back points forwards along the path, so this asks on which side
    // of the line across the point the position lies.
    const bool afterA = Vector2::Dot(p - Horizontal(a), Vector2(normalA.y, -normalA.x)) >= 0.0f;
    const bool beforeB = Vector2::Dot(p - Horizontal(b), Vector2(normalB.y, -normalB.x)) <= 0.0f;
    // Beyond either end of the path the end point's disc closes the corridor; between is set so
    // that GetCorridorDistance can accept the position.
    if (segment == 0 && !afterA)
    {
        between = true;
        return GetPointCorridorDistance(0, position, boundaryPoint);
    }
    if (segment == count - 2 && !beforeB)
    {
        between = true;
        return GetPointCorridorDistance(count - 1, position, boundaryPoint);
    }
    between = afterA && beforeB;

    struct Edge
    {
        Vector2 mStart;
        Vector2 mUnit;
        float mAlong = 0.0f;
        float mDistance = 0.0f;
    };
    auto measure = [&p](const Vector2& start, const Vector2& end)
    {
        Edge edge;
        edge.mStart = start;
        const Vector2 span = end - start;
        const float length = span.Length();
        edge.mUnit = Unit(span);
        // Clamped to the edge, so past its ends the distance is to the corner.
        edge.mAlong = std::clamp(Vector2::Dot(edge.mUnit, p - start), 0.0f, length);
        edge.mDistance = ((p - start) - edge.mUnit * edge.mAlong).Length();
        return edge;
    };
    const Vector2 ha = Horizontal(a);
    const Vector2 hb = Horizontal(b);
    const Edge left = measure(ha + normalA * pointA.mHalfWidth, hb + normalB * pointB.mHalfWidth);
    const Edge right = measure(ha - normalA * pointA.mHalfWidth, hb - normalB * pointB.mHalfWidth);
    // With half width 2 and a position 0.5 left of the centre, the left border is 1.5 away and the
    // right 2.5, so the result is 1.5; at 3 to the left it is -1. On a tie the right border is
    // taken.
    if (left.mDistance < right.mDistance)
    {
        boundaryPoint = left.mStart + left.mUnit * left.mAlong;
        return Vector2::Cross(left.mUnit, p - left.mStart) > 0.0f ? -left.mDistance : left.mDistance;
    }
    boundaryPoint = right.mStart + right.mUnit * right.mAlong;
    return Vector2::Cross(right.mUnit, p - right.mStart) < 0.0f ? -right.mDistance : right.mDistance;
}

float AIPath::GetCorridorDistance(const Vector3& position, Vector2& boundaryPoint, int32_t& segment) const
{
    const int32_t count = mPoints.GetCount();
    if (count == 1)
    {
        segment = 0;
        return GetPointCorridorDistance(0, position, boundaryPoint);
    }
    segment = -1;
    float best = -kLargest;
    bool bestHeight = false;
    // Goes from the end to the start and stops at the first segment that holds the position, so
    // where the path crosses itself the later segment wins.
    for (int32_t j = count - 2; j >= 0; --j)
    {
        Vector2 point;
        bool between = false;
        bool height = false;
        const float d = GetSegmentCorridorDistance(j, position, point, between, height);
        if (d >= 0.0f && between && height)
        {
            segment = j;
            boundaryPoint = point;
            return d;
        }
        // This segment does not hold the position. It becomes the candidate when there is none
        // yet, when it alone is at the right height, or when its border is nearer. The result can
        // thus be positive although between or height failed.
        if (segment < 0 || (height && !bestHeight) || std::fabs(d) < std::fabs(best))
        {
            segment = j;
            boundaryPoint = point;
            best = d;
            bestHeight = height;
        }
    }
    return best;
}

// Narrows a view from the start through the line across each point up to the target's segment.
// True means that the point is the target itself, because it is in view or in no later segment;
// false gives a point on the centre line, or the start when none is found.
bool AIPath::GetSteeringPoint(const Vector3& from, const Vector3& to, Vector3& point, float margin) const
{
    Vector2 boundary;
    int32_t segmentFrom = -1;
    int32_t segmentTo = -1;
    (void)GetCorridorDistance(from, boundary, segmentFrom);
    (void)GetCorridorDistance(to, boundary, segmentTo);
    if (segmentTo <= segmentFrom)
    {
        point = to;
        return true;
    }
    const Vector2 apex = Horizontal(from);
    Vector2 normalLeft;
    Vector2 normalRight;
    int32_t closedAt = segmentTo;
    bool closed = false;
    for (int32_t i = segmentFrom + 1; i <= segmentTo; ++i)
    {
        // The margin keeps the steering off the borders, and kNarrowest keeps a gap open where the
        // margin would use it up.
        const float width = std::max(kNarrowest, mPoints[i].mHalfWidth - margin);
        const Vector3 normal3 = GetPointNormal(i);
        const Vector2 normal(normal3.x, normal3.y);
        const Vector2 centre = Horizontal(mPoints[i].mPosition);
        const Vector2 toLeft = Unit(centre + normal * width - apex);
        const Vector2 toRight = Unit(centre - normal * width - apex);
        if (i == segmentFrom + 1)
        {
            normalLeft = LeftNormal(toLeft);
            normalRight = LeftNormal(toRight);
            continue;
        }
        // The new opening lies wholly right of the right limit or left of the left one, so the
        // view ends at the point before.
        if (Vector2::Dot(normalRight, toLeft) < 0.0f || Vector2::Dot(normalLeft, toRight) > 0.0f)
        {
            closedAt = i - 1;
            closed = true;
            break;
        }
        // The limits move only inwards: a new left end counts when it lies right of the left
        // limit, a new right end when it lies left of the right one.
        if (Vector2::Dot(normalLeft, toLeft) < 0.0f)
        {
            normalLeft = LeftNormal(toLeft);
        }
        if (Vector2::Dot(normalRight, toRight) > 0.0f)
        {
            normalRight = LeftNormal(toRight);
        }
    }
    if (!closed)
    {
        const Vector2 v = Horizontal(to - from);
        if (Vector2::Dot(normalLeft, v) < 0.0f && Vector2::Dot(normalRight, v) > 0.0f)
        {
            point = to;
            return true;
        }
    }
    // Undoes LeftNormal to get back the directions of the two limits.
    const Vector2 edges[2] = {Vector2(normalLeft.y, -normalLeft.x), Vector2(normalRight.y, -normalRight.x)};
    // Starts at the farthest point still in view. s is the distance along the centre line from
    // point j, and the farther of the two limits' crossings is taken; a crossing at 7 on a segment
    // of 5 is cut back to the next point.
    for (int32_t j = closedAt; j > segmentFrom; --j)
    {
        const Vector3 direction = Unit(GetSegmentDirection(j));
        const Vector2 along = Unit(Horizontal(direction));
        const Vector2 start = Horizontal(mPoints[j].mPosition);
        float best = -1.0f;
        for (const Vector2& edge : edges)
        {
            float t = 0.0f;
            float s = 0.0f;
            if (IntersectLines2D(apex, edge, start, along, t, s))
            {
                best = std::max(best, s);
            }
        }
        if (best >= 0.0f)
        {
            const float span = Horizontal(mPoints[j + 1].mPosition - mPoints[j].mPosition).Length();
            point = mPoints[j].mPosition + direction * std::min(span, best);
            return false;
        }
    }
    point = from;
    return false;
}

// Returns the horizontal distance at which a ray leaves the corridor through a side or through the
// end it heads for. 0 stands for an origin outside as well as for no crossing, such as with a
// purely vertical direction.
float AIPath::GetRayExitDistance(const Vector3& origin, const Vector3& direction) const
{
    Vector2 boundary;
    int32_t segment = -1;
    if (GetCorridorDistance(origin, boundary, segment) < 0.0f)
    {
        return 0.0f;
    }
    const int32_t count = mPoints.GetCount();
    const bool forward = Vector3::Dot(GetSegmentDirection(segment), direction) >= 0.0f;
    const Vector2 o = Horizontal(origin);
    const Vector2 u = Unit(Horizontal(direction));
    float best = kLargest;

    auto boundaryPoint = [this](int32_t i, float side)
    {
        const Vector3 normal = GetPointNormal(i);
        return Horizontal(mPoints[i].mPosition) + Vector2(normal.x, normal.y) * (side * mPoints[i].mHalfWidth);
    };
    // An edge from a to b that the ray may cross when it heads out of the corridor's side: the left edge towards its
    // left (side 1), the right edge towards its right (side -1).
    auto testEdge = [&](const Vector2& a, const Vector2& b, float side)
    {
        const Vector2 span = b - a;
        const float length = span.Length();
        const Vector2 unit = Unit(span);
        const Vector2 m = LeftNormal(unit);
        const float outside = Vector2::Dot(m, o - a) * side;
        const float heading = Vector2::Dot(m, u) * side;
        float t = 0.0f;
        float s = 0.0f;
        // Counts only a border that has the origin on its inner side and the ray heading out, so
        // one crossed inwards is ignored.
        if (outside <= 0.0f && heading > 0.0f && IntersectLines2D(o, u, a, unit, t, s) && s >= 0.0f && s < length)
        {
            best = std::min(best, t);
        }
    };

    // Going backwards starts at the segment's far point, so that the first pair tested is the
    // origin's own segment either way.
    const int32_t first = forward ? segment : segment + 1;
    const int32_t step = forward ? 1 : -1;
    int32_t previous = -1;
    for (int32_t i = first; i >= 0 && i < count; i += step)
    {
        if (previous >= 0)
        {
            // The borders are passed from the lower point to the higher in both directions, since
            // their left and right sides depend on it.
            const int32_t low = std::min(previous, i);
            const int32_t high = std::max(previous, i);
            testEdge(boundaryPoint(low, 1.0f), boundaryPoint(high, 1.0f), 1.0f);
            testEdge(boundaryPoint(low, -1.0f), boundaryPoint(high, -1.0f), -1.0f);
        }
        previous = i;
    }

    Vector2 capDirection;
    Vector2 capStart;
    Vector2 capAlong;
    float radius = 0.0f;
    if (forward)
    {
        capDirection = Unit(Horizontal(GetSegmentDirection(count - 1)));
        radius = mPoints[count - 1].mHalfWidth;
        // The end is closed by a straight line across the last point, not by its disc. With that
        // point at (10, 0), half width 2 and a ray from (4, 1) along +x, the line starts at (10,
        // 2), s is 1 and t is 6.
        capStart = Horizontal(mPoints[count - 1].mPosition) + LeftNormal(capDirection) * radius;
        capAlong = -LeftNormal(capDirection);
    }
    else
    {
        const Vector2 g = Unit(Horizontal(GetSegmentDirection(0)));
        capDirection = -g;
        radius = mPoints[0].mHalfWidth;
        capStart = Horizontal(mPoints[0].mPosition) - LeftNormal(g) * radius;
        capAlong = LeftNormal(g);
    }
    float t = 0.0f;
    float s = 0.0f;
    if (Vector2::Dot(capDirection, o - capStart) <= 0.0f && Vector2::Dot(capDirection, u) > 0.0f &&
        IntersectLines2D(o, u, capStart, capAlong, t, s) && s >= 0.0f && s < 2.0f * radius)
    {
        best = std::min(best, t);
    }
    return best == kLargest ? 0.0f : best;
}

AIPathCursor::AIPathCursor(const AIPath* path, const Vector3& position) : mPath(path)
{
    (void)path->ProjectPoint(position, *this);
}

AIPathCursor::AIPathCursor(const AIPath* path, float distance) : mPath(path), mSegment(0)
{
    // AdvanceCursor measures from mPosition, so the cursor has to stand on the first point before
    // it is moved. A negative distance counts as 0, as it would otherwise put the cursor ahead of
    // the path's start.
    mPosition = path->GetFirstPoint().mPosition;
    (void)path->AdvanceCursor(*this, std::max(distance, 0.0f));
}

/*
 * Cuts a polygon, together with the coordinates that belong to its points, down to the part inside
 * a clip polygon. ClipDecalPolygon goes round the clip's edges and has ClipPolygonByLine cut by
 * the line of one edge at a time, each result being the subject of the next cut. Points and
 * coordinates stay parallel: whatever is added to one output has its partner added to the other.
 */
#include "mesh/decal/DecalClipping.h"

#include <cmath>

namespace
{
constexpr int kMinimumPolygon = 3;
// Below this a line value is taken as exactly on the line (binary exponent below -79).
constexpr float kOnLineLimit = 0x1p-79f;

enum class Side
{
    On,
    Inside,
    Outside,
};

Side Classify(float value)
{
    if (std::fabs(value) < kOnLineLimit)
    {
        return Side::On;
    }
    // Zero was already taken as On, so only the sign decides here; a NaN fails both comparisons
    // and counts as Outside.
    return value <= 0.0f ? Side::Inside : Side::Outside;
}

Vector2 Lerp(const Vector2& a, const Vector2& b, float t)
{
    return Vector2(a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t);
}
} // namespace

void ClipPolygonByLine(const Vector2& m, const Array<Vector2>& subject, const Array<Vector2>& coordinates,
                       Array<Vector2>& subjectOut, Array<Vector2>& coordinatesOut, float offset)
{
    // The outputs are emptied before the subject is read, so they must not be the input arrays.
    subjectOut.Clear(true);
    coordinatesOut.Clear(true);
    int count = subject.GetCount();
    if (count == 0)
    {
        return;
    }
    subjectOut.Reserve(count);
    coordinatesOut.Reserve(count);
    bool anyInside = false;
    // Starting from the last point lets the first pass handle the closing edge.
    Vector2 previous = subject[count - 1];
    Vector2 previousCoordinates = coordinates[count - 1];
    float previousValue = Vector2::Dot(m, previous) + offset;
    Side previousSide = Classify(previousValue);
    for (int i = 0; i < count; ++i)
    {
        const Vector2& current = subject[i];
        float value = Vector2::Dot(m, current) + offset;
        Side side = Classify(value);
        if (side == Side::On)
        {
            subjectOut.Add(current);
            coordinatesOut.Add(coordinates[i]);
        }
        else
        {
            if ((previousSide == Side::Inside && side == Side::Outside) ||
                (previousSide == Side::Outside && side == Side::Inside))
            {
                // The two values have opposite signs, so the divisor cannot be zero. From -1 to 3,
                // t is -1 / -4 = 0.25, a quarter of the way along.
                float t = previousValue / (previousValue - value);
                subjectOut.Add(Lerp(previous, current, t));
                coordinatesOut.Add(Lerp(previousCoordinates, coordinates[i], t));
            }
            if (side == Side::Inside)
            {
                subjectOut.Add(current);
                coordinatesOut.Add(coordinates[i]);
                anyInside = true;
            }
        }
        previous = current;
        previousCoordinates = coordinates[i];
        previousValue = value;
        previousSide = side;
    }
    // A polygon that merely touches the line from outside yields On points but no inside one, and
    // is dropped as empty.
    if (!anyInside || subjectOut.GetCount() < kMinimumPolygon)
    {
        subjectOut.Clear(true);
        coordinatesOut.Clear(true);
    }
}

bool ClipDecalPolygon(Array<Vector2>& subject, Array<Vector2>& coordinates, const Array<Vector2>& clip)
{
    if (subject.GetCount() < kMinimumPolygon || clip.GetCount() < kMinimumPolygon ||
        coordinates.GetCount() != subject.GetCount())
    {
        return false;
    }
    // The work is done on copies, so the caller's arrays are unchanged when false is returned.
    Array<Vector2> current = subject;
    Array<Vector2> currentCoordinates = coordinates;
    Array<Vector2> other;
    Array<Vector2> otherCoordinates;
    int count = clip.GetCount();
    for (int i = 0; i < count; ++i)
    {
        const Vector2& from = clip[i];
        const Vector2& to = clip[(i + 1) % count];
        Vector2 edge(to.x - from.x, to.y - from.y);
        float length = edge.Length();
        // A repeated clip point gives an edge without direction, which would divide by zero below.
        if (!(length > 0.0f))
        {
            continue;
        }
        edge = Vector2(edge.x / length, edge.y / length);
        // The inside is to the left of the edge with y up: from (0,0) to (2,0), m is (0,-1) and
        // the point (1,3) gives -3, inside. The clip polygon must therefore run counter-clockwise
        // in such axes, and be convex, since everything beyond any edge's line is cut off.
        Vector2 m(edge.y, -edge.x);
        ClipPolygonByLine(m, current, currentCoordinates, other, otherCoordinates, -Vector2::Dot(m, from));
        if (other.GetCount() < kMinimumPolygon)
        {
            return false;
        }
        current.Assign(other);
        currentCoordinates.Assign(otherCoordinates);
    }
    subject = current;
    coordinates = currentCoordinates;
    return true;
}

/*
 * Holds the vector maths for aiming: the horizontal fan that a group of points covers, and the
 * throwing angles that reach a target. The fan is kept as the left normals of its two edges, so
 * that a dot product tells on which side of an edge a point lies. The two calculations share no
 * state.
 */
#include "ai/squads/AIAimingGeometry.h"

#include "base/math/Polygon2D.h"

#include <cmath>

namespace
{

bool IsEffectivelyZero(float value)
{
    return ClassifyDistance(value) == 4;
}

// The left normal (-y, x) of the horizontal part, normalised.
Vector2 LeftNormal(const Vector2& w)
{
    const float length = w.Length();
    const Vector2 unit = length > 0.0f ? w * (1.0f / length) : Vector2();
    return Vector2(-unit.y, unit.x);
}

} // namespace

void ComputePointSpread(const Vector3& origin, Array<Vector3>& points, Vector3& direction, float& distance,
                        float& halfAngle)
{
    if (points.GetCount() == 0)
    {
        points.Clear(false);
        direction = Vector3(0.0f, 1.0f, 0.0f);
        distance = 0.0f;
        halfAngle = 0.0f;
        return;
    }
    // Both edges start on the first point, which the loop then leaves unchanged: its dot products
    // are about 0 and its height averages with itself.
    const Vector3 first = points[0] - origin;
    Vector2 left = LeftNormal(Vector2(first.x, first.y));
    Vector2 right = left;
    float height = first.z;
    float largestSquared = 0.0f;
    for (const Vector3& point : points)
    {
        const Vector3 v = point - origin;
        const Vector2 w(v.x, v.y);
        const float onLeft = Vector2::Dot(left, w);
        const float onRight = Vector2::Dot(right, w);
        // A point to the left of both edges becomes the new left edge, one to the right of both
        // the new right edge. A point between them has different signs and changes nothing.
        if (onLeft > 0.0f && onRight > 0.0f)
        {
            left = LeftNormal(w);
        }
        else if (onLeft < 0.0f && onRight < 0.0f)
        {
            right = LeftNormal(w);
        }
        // A running halving mean, as the aim has always taken it.
        height = (height + v.z) * 0.5f;
        if (v.LengthSquared() > largestSquared)
        {
            largestSquared = v.LengthSquared();
        }
    }
    points.Clear(false);
    distance = std::sqrt(largestSquared);
    // An edge normal (p, q) has the direction (q, -p).
    const Vector2 bisector = (Vector2(left.y, -left.x) + Vector2(right.y, -right.x)) * 0.5f;
    // The bisector is halved once more against the height's slope, as the aim has always weighed the two.
    Vector3 tilted(bisector.x * 0.5f, bisector.y * 0.5f, distance > 0.0f ? height / distance : 0.0f);
    const float length = tilted.Length();
    direction = length > 0.0f ? tilted * (1.0f / length) : Vector3(0.0f, 1.0f, 0.0f);
    // The normals enclose the same angle as the edges: edges 45 degrees apart give 22.5, in
    // radians.
    halfAngle = 0.5f * std::atan2(std::fabs(Vector2::Cross(left, right)), Vector2::Dot(left, right));
}

bool SolveLaunchAngles(const Vector3& from, const Vector3& to, float& angle1, float& angle2, float speed, float gravity)
{
    if (speed <= 0.0f)
    {
        return false;
    }
    const Vector3 d = to - from;
    const float h = std::sqrt(d.x * d.x + d.y * d.y);
    // With t as the tangent of the elevation, the flight equation is a*t*t + b*t + c = 0.
    const float a = -gravity * h * h / (2.0f * speed * speed);
    const float b = -h;
    const float c = a + d.z;
    float t1 = 0.0f;
    float t2 = 0.0f;
    if (IsEffectivelyZero(a))
    {
        // No horizontal distance means no elevation to solve for, so a target straight above or
        // below fails here.
        if (IsEffectivelyZero(b))
        {
            return false;
        }
        t1 = -c / b;
        t2 = t1;
    }
    else
    {
        const float disc = b * b - 4.0f * a * c;
        if (disc < 0.0f)
        {
            return false;
        }
        // Adding terms of equal sign avoids losing digits. For speed 10, gravity -10 and a level
        // target 8 away, a and c are 3.2 and q is 6.4, giving tangents 2 and 0.5.
        const float q = b < 0.0f ? -0.5f * (b - std::sqrt(disc)) : -0.5f * (b + std::sqrt(disc));
        t1 = q / a;
        t2 = c / q;
    }
    angle1 = std::atan(t1);
    angle2 = std::atan(t2);
    return true;
}

/*
 * Tests points against the tapered zone and finds the way out of it, working from the point's
 * offset along and beside the axis.
 */
#include "ai/squads/AICapsule.h"

#include "base/math/Polygon2D.h"

#include <cmath>

namespace
{

// A float whose binary exponent is below -79 counts as zero.
bool IsEffectivelyZero(float value)
{
    return ClassifyDistance(value) == 4;
}

Vector3 Unit(const Vector3& v)
{
    const float length = v.Length();
    return length > 0.0f ? v * (1.0f / length) : Vector3();
}

} // namespace

bool AICapsule::Contains(const Vector3& point) const
{
    const Vector3 axis = mEnd - mStart;
    const Vector3 offset = point - mStart;
    const float t = Vector3::Dot(axis, offset);
    // The projection is not divided by the axis length yet. A capsule of zero length gives 0 and
    // ends here, so the division below never meets a zero.
    if (t <= 0.0f)
    {
        return offset.LengthSquared() <= mStartRadius * mStartRadius;
    }
    const float axisSquared = axis.LengthSquared();
    if (t >= axisSquared)
    {
        return (point - mEnd).LengthSquared() <= mEndRadius * mEndRadius;
    }
    const float f = t / axisSquared;
    const float radius = mStartRadius + f * (mEndRadius - mStartRadius);
    return (offset - axis * f).LengthSquared() <= radius * radius;
}

Vector3 AICapsule::GetExitDirection(const Vector3& point) const
{
    const Vector3 u = Unit(point - mStart);
    const Vector3 a = Unit(mEnd - mStart);
    const float c = Vector3::Dot(a, u);
    if (IsEffectivelyZero(c - 1.0f))
    {
        return -a;
    }
    if (c > 0.0f)
    {
        // The double cross product leaves the part of u that is perpendicular to the axis.
        return Unit(Vector3::Cross(Vector3::Cross(a, u), a));
    }
    return u;
}

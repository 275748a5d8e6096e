#include "level/use/Heading.h"

#include <cmath>

float HeadingOfDirection(const Vector3& direction)
{
    if (direction.x == 0.0f && direction.y == 0.0f)
    {
        return 0.0f;
    }
    float heading = std::atan2(-direction.x, direction.y);
    if (heading < 0.0f)
    {
        heading += kFullTurn;
    }
    // A float just below 0 wraps to exactly 2pi, which is outside the range.
    if (heading >= kFullTurn)
    {
        heading -= kFullTurn;
    }
    return heading;
}

float HeadingGap(float a, float b)
{
    float difference = std::fmod(std::fabs(a - b), kFullTurn);
    if (difference > kHalfTurn)
    {
        difference = kFullTurn - difference;
    }
    return difference;
}

float WrapHeading(float heading)
{
    heading = std::fmod(heading, kFullTurn);
    if (heading < 0.0f)
    {
        heading += kFullTurn;
    }
    // A float just below 0 wraps to exactly 2pi, which is outside the range.
    return heading >= kFullTurn ? heading - kFullTurn : heading;
}

Quaternion RotationAboutVertical(float heading)
{
    return Quaternion(0.0f, 0.0f, std::sin(heading * 0.5f), std::cos(heading * 0.5f));
}

#include "ai/bodies/AIAngles.h"

#include <algorithm>
#include <cmath>

namespace AIAngles
{

float WrapHeading(float angle)
{
    float wrapped = std::fmod(angle, kTwoPi);
    if (wrapped < 0.0f)
    {
        wrapped += kTwoPi;
    }
    // A tiny negative remainder rounds up to 2pi itself.
    return wrapped >= kTwoPi ? 0.0f : wrapped;
}

float WrapDifference(float angle)
{
    float wrapped = std::fmod(angle, kTwoPi);
    if (wrapped > kPi)
    {
        wrapped -= kTwoPi;
    }
    else if (wrapped < -kPi)
    {
        wrapped += kTwoPi;
    }
    return wrapped;
}

float HeadingOf(const Vector3& direction)
{
    float heading = std::atan2(-direction.x, direction.y);
    if (heading < 0.0f)
    {
        heading += kTwoPi;
    }
    return heading;
}

float PitchOf(const Vector3& direction)
{
    // A direction normalised in floats may be a hair longer than 1.
    return std::asin(std::clamp(direction.z, -1.0f, 1.0f));
}

Vector3 DirectionOf(float heading, float pitch)
{
    const float c = std::cos(pitch);
    return Vector3(-std::sin(heading) * c, std::cos(heading) * c, std::sin(pitch));
}

} // namespace AIAngles

#pragma once

#include "base/math/Vector.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <numbers>

// The two conventions every part of the AI shares.
//
// Headings: radians in [0, 2 pi) from +y towards -x; the threat knowledge divides them into 16 sectors of pi / 8
// centred on s x pi / 8. The navigation data's direction sectors count from +x towards +y instead
// (squads/navigation/AIDirectionSectors.h); neither is ever turned into the other.
//
// Effectively zero: a float whose binary exponent is below -79 (zero, denormals and magnitudes below 2^-79) counts as
// zero in the AI's vector tests and divisions.

inline bool IsEffectivelyZero(float value)
{
    const uint32_t exponent = (std::bit_cast<uint32_t>(value) >> 23) & 0xFFu;
    return exponent < 127u - 79u;
}

// The heading of a horizontal direction, in [0, 2 pi).
inline float HeadingOf(float x, float y)
{
    float heading = std::atan2(-x, y);
    if (heading < 0.0f)
    {
        heading += 2.0f * std::numbers::pi_v<float>;
    }
    return heading >= 2.0f * std::numbers::pi_v<float> ? 0.0f : heading;
}

inline Vector3 HeadingDirection(float heading)
{
    return Vector3(-std::sin(heading), std::cos(heading), 0.0f);
}

// The threat knowledge's heading sector 0 to 15: sector s is centred on s x pi / 8.
inline int HeadingSector(float heading)
{
    const float step = std::numbers::pi_v<float> / 8.0f;
    const int sector = static_cast<int>(std::floor(heading / step + 0.5f));
    return sector & 15;
}

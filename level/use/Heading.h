#pragma once

#include "base/math/Quaternion.h"
#include "base/math/Vector.h"

// The heading conventions of the use areas and their actions, in radians. A heading is the angle in [0, 2pi) by which
// +Y must be turned counterclockwise about +Z (seen from above) to point along a horizontal direction: +Y is 0, -X is
// pi/2, -Y is pi, +X is 3pi/2. Actor headings use the same convention.

// Half and whole turns in radians.
inline constexpr float kHalfTurn = 3.14159265358979f;
inline constexpr float kFullTurn = 6.28318530717959f;

// The heading of the horizontal part of a direction; 0 for a vertical or zero one.
float HeadingOfDirection(const Vector3& direction);
// The absolute difference of two headings taken the short way round, in [0, pi].
float HeadingGap(float a, float b);
// The heading brought into [0, 2pi).
float WrapHeading(float heading);
// The rotation about +Z by the heading.
Quaternion RotationAboutVertical(float heading);

#pragma once

#include "base/math/Vector.h"

// The one angle convention of the AI's bodies, goals and skills: z is up, a heading of 0 looks along +y and grows
// towards -x, headings live in [0, 2pi), and a difference of two angles is brought into [-pi, pi] after a floating
// remainder by 2pi (a value above pi loses 2pi, one below -pi gains it).
namespace AIAngles
{

constexpr float kPi = 3.14159265358979f;
constexpr float kTwoPi = 6.28318530717959f;

// Into [0, 2pi).
float WrapHeading(float angle);
// Into [-pi, pi].
float WrapDifference(float angle);
// Of a unit direction.
float HeadingOf(const Vector3& direction);
float PitchOf(const Vector3& direction);
Vector3 DirectionOf(float heading, float pitch);

} // namespace AIAngles

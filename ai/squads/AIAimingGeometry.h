#pragma once

#include "base/containers/Array.h"
#include "base/math/Vector.h"

// The horizontal spread of points seen from the origin, for aiming suppressive fire over several threats: the unit
// direction of the spread's bisector (tilted by a running mean of the points' heights over the largest distance), the
// largest distance and half the angle the points span. With no points: (0, 1, 0), 0 and 0. The list is consumed: its
// storage is freed.
void ComputePointSpread(const Vector3& origin, Array<Vector3>& points, Vector3& direction, float& distance,
                        float& halfAngle);

// The two elevations (radians) at which a projectile thrown at the speed reaches the target under the gravity (the
// vertical acceleration, negative downwards): the flat and the lobbed one. False without a positive speed, for a
// target out of reach, and where the equation has no solution.
bool SolveLaunchAngles(const Vector3& from, const Vector3& to, float& angle1, float& angle2, float speed,
                       float gravity);

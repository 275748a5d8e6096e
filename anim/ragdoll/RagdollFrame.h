#pragma once

#include "base/math/Matrix.h"
#include "base/math/Vector.h"

// Frame helpers of the ragdoll's body parts: orthonormal bases built from a forward direction and a hint, and the
// swing and twist limits of a joint rotation. Matrices are row-vector frames (rows X, Y, Z, origin). Every helper falls
// back to a fixed axis instead of dividing by a length near zero, so no input of finite numbers gives a NaN. Pure
// functions; any thread.

// pi when x <= -1, 0 when x >= 1, otherwise the arc cosine of x.
float AcosClamped(float x);

// Z along the forward direction, X = hint x Z, Y = Z x X; origin 0. Falls back to Z = (0, 0, 1) for a forward
// shorter than 0.001, to the hint (0, 1, 0) for a hint of squared length below 0.000001, and to X = (1, 0, 0) when
// hint x Z is shorter than 0.001.
Matrix4x4 BasisFromForwardUp(const Vector3& hint, const Vector3& forward);
// Z along the forward direction, Y = Z x hint, X = Y x Z, so that X leans toward the hint; origin 0. Falls back as
// BasisFromForwardUp, with the hint (1, 0, 0) and Y = (0, 1, 0).
Matrix4x4 BasisFromForwardSide(const Vector3& hint, const Vector3& forward);
// BasisFromForwardSide with the origin row set.
Matrix4x4 FrameFromForwardSide(const Vector3& hint, const Vector3& forward, const Vector3& origin);

// The rotation by the angle about the axis (made from a quaternion); the identity for an axis of no length.
Matrix4x4 RotationAboutAxis(const Vector3& axis, float angle);

// The swing of a rotation (rows X, Y, Z) is the angle between its Z row and (0, 0, 1). Brings the swing down to the
// limit when it is above it, turning about the axis (0, 0, 1) x Z, and answers the rotation with its swing taken
// out entirely (a twist about Z only). A rotation turned by exactly pi swings about the X axis.
Matrix4x4 LimitSwing(Matrix4x4& rotation, float swingLimit);
// The twist of the swing-free rotation (the angle of its X row about Z) brought within plus or minus the limit by
// turning the rotation about its own Z axis.
void LimitTwist(Matrix4x4& rotation, const Matrix4x4& twist, float twistLimit);

// Every entry is a finite number.
bool IsFinite(const Vector3& v);
bool IsFinite(const Matrix4x4& m);

#pragma once

#include "base/math/Matrix.h"
#include "base/math/Vector.h"

#include <cstdint>

// The general routines of the console's vector-unit-0 microprogram, computed in ordinary single-precision code.
// Matrix4x4::Multiply, Matrix4x4::Transform and Quaternion::Multiply are inline in their headers;
// Matrix4x3::MultiplyPacked, Matrix4x4::InverseAffineInto, Quaternion::SlerpFast (with QuaternionArc, its split form)
// and Quaternion::SlerpQuantised are defined with these.

// x, y and z of each vector multiplied by the reciprocal square root of x^2 + y^2 + z^2; w is kept.
void NormaliseRows3(Vector4& a, Vector4& b, Vector4& c);

// Clip outcodes of a box's eight corners carried by the matrix to clip space (bit 0 x > |w|, bit 1 x < -|w|, bit 2
// y > |w|, bit 3 y < -|w|, bit 4 z > |w|, bit 5 z < -|w|). allOutside is the AND of the eight codes (the box lies
// beyond one plane), anyOutside their OR (it crosses the view volume), anyOutsideGuard the OR after x and y are
// scaled by the guard-band factors (drawing it needs real clipping).
void BoxClipCodes(const Vector3& minimum, const Vector3& maximum, const Matrix4x4& toClip, float guardX, float guardY,
                  int& allOutside, int& anyOutside, int& anyOutsideGuard);
// The same for integer corners, converted to floats first.
void BoxClipCodes(const int32_t minimum[3], const int32_t maximum[3], const Matrix4x4& toClip, float guardX,
                  float guardY, int& allOutside, int& anyOutside, int& anyOutsideGuard);

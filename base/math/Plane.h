#pragma once

#include "base/containers/Array.h"
#include "base/math/Vector.h"

struct Matrix3x3;
struct Matrix4x3;
struct Matrix4x4;
struct Sphere;

// A plane is a Vector4: normal (x, y, z) and distance w. The signed distance of a point p is n . p + w; p is in front
// of (or on) the plane when that is >= 0. A polygon is an Array of Vector3, closed from the last point to the first.

// True when the unbiased base-2 exponent of x is at most `limit`: abs(x) < 2^(limit + 1) for normal numbers. Zero
// and denormals are nearly zero; infinities and NaN never are.
bool IsNearlyZero(float x, int limit = -80);

// For the parameter of a segment crossing a plane, used only when it lies in [0, 1]: a numerator equal to the
// denominator gives exactly 1, a vanishing denominator -1 (no crossing).
float SafeDivide(float num, float den);

// n = (b - a) x (c - a). False when n is nearly zero: the plane then holds that unnormalised n and keeps its old
// distance.
bool PlaneFromPoints(Vector4& plane, const Vector3& a, const Vector3& b, const Vector3& c);

float PlaneDistanceToSphere(const Vector4& plane, const Sphere& sphere);

// Two vectors perpendicular to n and to each other (unit vectors for a unit n).
void MakeTangentBasis(const Vector3& n, Vector3& t1, Vector3& t2);

// The line common to both planes: a point on it and its (unnormalised) direction. False for parallel planes.
bool IntersectPlanes(const Vector4& a, const Vector4& b, Vector3& point, Vector3& direction);

// The part of `in` in front of the plane; true when `out` holds at least two points.
bool ClipPolygonByPlane(const Vector4& plane, const Array<Vector3>& in, Array<Vector3>& out);

// True when every point is strictly behind the plane (also for no points).
bool AllPointsBehindPlane(const Vector4& plane, const Array<Vector3>& points);

// The plane, given in the matrix's outer space, in its local space.
void TransformPlaneToLocal(const Vector4& plane, const Matrix4x3& m, Vector4& out);
void TransformPlaneToLocal(const Vector4& plane, const Matrix4x4& m, Vector4& out);
void TransformPlaneToLocal(const Vector4& plane, const Matrix3x3& m, Vector4& out);

// The frame of the plane: two tangents, the normal, and the point of the plane nearest the origin.
void PlaneToMatrix(const Vector4& plane, Matrix4x4& out);
void PlaneToMatrix(const Vector4& plane, Matrix4x3& out);

// The part of [t0, t1] over which origin + t * direction lies within `half` of the plane.
bool ClipRangeToSlab(const Vector4& plane, const Vector3& origin, const Vector3& direction, float& tMin, float& tMax,
                     float half, float t0, float t1);

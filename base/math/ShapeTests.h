#pragma once

#include "base/math/Box.h"
#include "base/math/Vector.h"

// The sphere and box tests are members of Sphere and Box (Box.h); their code lives in ShapeTests.cpp.

// The ray (origin, direction) against the triangle v0, v1, v2. u and v are the barycentric coordinates of the hit
// along v1 - v0 and v2 - v0, t the ray parameter. The sign of t is not tested: a triangle behind the origin is
// reported with a negative t.
bool IntersectRayTriangle(const Ray& ray, const Vector3& v0, const Vector3& v1, const Vector3& v2, float& t, float& u,
                          float& v);

/*
 * Carries a plane into the space where an ellipsoid is the unit sphere and composes the frames of
 * both planes into one 2D map; the free functions test and measure the axis rows.
 */
#include "collision/trees/CarriedPlane.h"

#include "base/math/Plane.h"

#include <cmath>

namespace treegeometry
{
namespace
{
// An ellipsoid whose axes span less than this part of the box of their lengths is flat.
constexpr float kFlatEllipsoid = 1e-6f;
} // namespace

bool IsFlatEllipsoid(const Matrix4x4& m)
{
    Vector3 a = m.GetRow3(0);
    Vector3 b = m.GetRow3(1);
    Vector3 c = m.GetRow3(2);
    float det = Vector3::Dot(a, Vector3::Cross(b, c));
    float scale = a.Length() * b.Length() * c.Length();
    // Perpendicular axes pass however thin the ellipsoid is, as the two sides differ only by the
    // constant; nearly coplanar or zero axes fail. The negated test also counts NaN as flat.
    return !(std::fabs(det) > kFlatEllipsoid * scale);
}

float LargestRowLength(const Matrix4x4& m)
{
    float largest = 0.0f;
    for (int r = 0; r < 3; ++r)
    {
        float length = m.GetRow3(r).Length();
        largest = length > largest ? length : largest;
    }
    return largest;
}

bool CarriedPlane::Carry(const Vector4& plane, const Matrix4x4& m, const Matrix4x4& inverse)
{
    Vector3 n = plane.GetVector3();
    Vector3 carried(Vector3::Dot(n, m.GetRow3(0)), Vector3::Dot(n, m.GetRow3(1)), Vector3::Dot(n, m.GetRow3(2)));
    float length = carried.Length();
    if (!(length > 0.0f))
    {
        return false;
    }
    float scale = 1.0f / length;
    mPlane = Vector4(carried * scale, (Vector3::Dot(n, m.GetRow3(3)) + plane.w) * scale);
    Matrix4x4 frame;
    PlaneToMatrix(plane, frame);
    PlaneToMatrix(mPlane, mFrame);
    mFrameInverse.InverseAffine(mFrame);
    // Row vectors pass from left to right: source frame to world, world to unit sphere, unit
    // sphere to the new frame.
    Matrix4x4 map = Matrix4x4::Multiply(Matrix4x4::Multiply(frame, inverse), mFrameInverse);
    mOffset = Vector2(map(3, 0), map(3, 1));
    mLinear[0] = map(0, 0);
    mLinear[1] = map(1, 0);
    mLinear[2] = map(0, 1);
    mLinear[3] = map(1, 1);
    return true;
}
} // namespace treegeometry

// The conventions every entity, mover and view computation rests on, pinned in one place so that an inverted product
// or a transposed matrix shows here first: row vectors multiplied as p . M, the rows of a transform are its axes with
// the translation in elements 12 to 14, and the quaternion product is Hamilton's with the left operand first (so
// M(a (x) b) = M(b) . M(a): the right operand turns first).
#include "base/math/Matrix.h"
#include "base/math/Quaternion.h"
#include "base/math/Vector.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{

constexpr float kHalfPi = 1.5707964f;
constexpr float kTolerance = 1e-6f;

void ExpectNear(const Vector3& actual, const Vector3& expected)
{
    EXPECT_NEAR(actual.x, expected.x, kTolerance);
    EXPECT_NEAR(actual.y, expected.y, kTolerance);
    EXPECT_NEAR(actual.z, expected.z, kTolerance);
}

Quaternion AboutZ(float angle)
{
    Quaternion q;
    q.FromAxisAngle(Vector3(0.0f, 0.0f, 1.0f), angle);
    return q;
}

Quaternion AboutX(float angle)
{
    Quaternion q;
    q.FromAxisAngle(Vector3(1.0f, 0.0f, 0.0f), angle);
    return q;
}

TEST(MatrixConventions, TheTranslationLivesInElementsTwelveToFourteen)
{
    Matrix4x4 m = Matrix4x4::Identity;
    m.SetTranslation(Vector3(5.0f, 6.0f, 7.0f));
    EXPECT_EQ(m[12], 5.0f);
    EXPECT_EQ(m[13], 6.0f);
    EXPECT_EQ(m[14], 7.0f);
    EXPECT_EQ(m[3], 0.0f);
    EXPECT_EQ(m[7], 0.0f);
    EXPECT_EQ(m[11], 0.0f);
    EXPECT_EQ(m.GetTranslation(), Vector3(5.0f, 6.0f, 7.0f));
    ExpectNear(m.TransformPoint(Vector3(1.0f, 1.0f, 1.0f)), Vector3(6.0f, 7.0f, 8.0f));
    ExpectNear(m.TransformDirection(Vector3(1.0f, 1.0f, 1.0f)), Vector3(1.0f, 1.0f, 1.0f));
}

TEST(MatrixConventions, RowsAreTheAxesAndPointsMultiplyFromTheLeft)
{
    // A quarter turn about +Z: the local +X axis (row 0) points along world +Y, local +Y (row 1) along world -X.
    // FromQuaternion writes the rotation rows only.
    Matrix4x4 m = Matrix4x4::Identity;
    m.FromQuaternion(AboutZ(kHalfPi));
    ExpectNear(m.GetRow3(0), Vector3(0.0f, 1.0f, 0.0f));
    ExpectNear(m.GetRow3(1), Vector3(-1.0f, 0.0f, 0.0f));
    ExpectNear(m.GetRow3(2), Vector3(0.0f, 0.0f, 1.0f));
    // p . M is the sum of the rows weighted by p's components.
    ExpectNear(m.TransformDirection(Vector3(1.0f, 0.0f, 0.0f)), m.GetRow3(0));
    ExpectNear(m.TransformDirection(Vector3(0.0f, 1.0f, 0.0f)), m.GetRow3(1));
    Vector3 rotated;
    Quaternion::Rotate(rotated, AboutZ(kHalfPi), Vector3(1.0f, 0.0f, 0.0f));
    ExpectNear(rotated, Vector3(0.0f, 1.0f, 0.0f));
}

TEST(MatrixConventions, YawTurnsForwardFromPlusYTowardsMinusX)
{
    // The direction of yaw h and pitch p is (-sin h cos p, cos h cos p, sin p): forward is local +Y.
    const float yaw = 0.4f;
    Vector3 forward;
    Quaternion::Rotate(forward, AboutZ(yaw), Vector3(0.0f, 1.0f, 0.0f));
    ExpectNear(forward, Vector3(-std::sin(yaw), std::cos(yaw), 0.0f));
}

TEST(MatrixConventions, AProductOfTransformsAppliesTheLeftOneFirst)
{
    // p . (A . B) = (p . A) . B: the left matrix acts first, so a local transform goes on the left of its parent's.
    Matrix4x4 local = Matrix4x4::Identity;
    local.FromQuaternion(AboutZ(kHalfPi));
    Matrix4x4 parent = Matrix4x4::Identity;
    parent.SetTranslation(Vector3(10.0f, 0.0f, 0.0f));
    const Matrix4x4 world = Matrix4x4::Multiply(local, parent);
    ExpectNear(world.TransformPoint(Vector3(1.0f, 0.0f, 0.0f)), Vector3(10.0f, 1.0f, 0.0f));
    ExpectNear(world.TransformPoint(Vector3(1.0f, 0.0f, 0.0f)),
               parent.TransformPoint(local.TransformPoint(Vector3(1.0f, 0.0f, 0.0f))));
}

TEST(MatrixConventions, TheHamiltonProductTurnsByItsRightOperandFirst)
{
    const Quaternion a = AboutZ(kHalfPi);
    const Quaternion b = AboutX(kHalfPi);
    // i (x) j = k with the left operand first.
    const Quaternion k = Quaternion::Multiply(Quaternion(1.0f, 0.0f, 0.0f, 0.0f), Quaternion(0.0f, 1.0f, 0.0f, 0.0f));
    EXPECT_EQ(k, Quaternion(0.0f, 0.0f, 1.0f, 0.0f));
    // (a (x) b) turns v as a turns (b turns v).
    const Vector3 v(0.0f, 1.0f, 0.0f);
    Vector3 byB;
    Quaternion::Rotate(byB, b, v);
    Vector3 thenA;
    Quaternion::Rotate(thenA, a, byB);
    Vector3 byProduct;
    Quaternion::Rotate(byProduct, Quaternion::Multiply(a, b), v);
    ExpectNear(byProduct, thenA);
    ExpectNear(byProduct, Vector3(0.0f, 0.0f, 1.0f));
    // And in matrices: M(a (x) b) = M(b) . M(a).
    Matrix4x4 ma = Matrix4x4::Identity;
    Matrix4x4 mb = Matrix4x4::Identity;
    Matrix4x4 mab = Matrix4x4::Identity;
    ma.FromQuaternion(a);
    mb.FromQuaternion(b);
    mab.FromQuaternion(Quaternion::Multiply(a, b));
    const Matrix4x4 composed = Matrix4x4::Multiply(mb, ma);
    for (int i = 0; i < 16; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_NEAR(mab[i], composed[i], kTolerance);
    }
}

} // namespace

/*
 * Checks the quaternion and matrix conversions against each other, by round trips through
 * matrices, axis-angle and Euler angles or against a result worked out by hand. Exact comparison
 * is used where the result should match to the bit, and the ExpectNear overloads with a tolerance
 * where rounding enters. AboutZ supplies the closed-form reference for rotations about one axis.
 * Matrices follow the row-vector convention, with translation in row 3, which decides the order of
 * factors in the product test. The last two tests cover the scalar helpers for wrapping angles and
 * rounding up to powers of two. No state passes between the tests, so they can run in any order.
 */
#include "base/math/Quaternion.h"

#include <cmath>
#include <cstring>
#include <gtest/gtest.h>

namespace
{
const float kPi = 3.14159265f;
const float kTwoPi = 6.2831855f;

// Compares component by component, so q and -q count as different although they are the same
// rotation. A conversion checked with this must also produce the expected sign.
void ExpectNear(const Quaternion& a, const Quaternion& b, float tolerance)
{
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
    EXPECT_NEAR(a.w, b.w, tolerance);
}

void ExpectNear(const Vector3& a, const Vector3& b, float tolerance)
{
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

void ExpectNear(const Matrix3x3& a, const Matrix3x3& b, float tolerance)
{
    for (int i = 0; i < 9; ++i)
    {
        EXPECT_NEAR(a[i], b[i], tolerance) << "element " << i;
    }
}

// Uses the half angle: a quarter turn, AboutZ(pi / 2), is about (0, 0, 0.7071, 0.7071).
Quaternion AboutZ(float angle)
{
    return Quaternion(0, 0, std::sin(angle / 2), std::cos(angle / 2));
}
} // namespace

TEST(Quaternion, FromMatrixPicksTheLargestCandidate)
{
    struct Case
    {
        Matrix3x3 m;
        Quaternion expected;
    };
    // The identity has trace 3, which makes w the largest component. The three half turns have
    // trace -1 and so w = 0, where a formula dividing by w breaks down; they make x, y and z the
    // largest in turn.
    const Case cases[] = {
        {Matrix3x3::Identity, Quaternion(0, 0, 0, 1)},
        {Matrix3x3(1, 0, 0, 0, -1, 0, 0, 0, -1), Quaternion(1, 0, 0, 0)}, // pi about x
        {Matrix3x3(-1, 0, 0, 0, 1, 0, 0, 0, -1), Quaternion(0, 1, 0, 0)}, // pi about y
        {Matrix3x3(-1, 0, 0, 0, -1, 0, 0, 0, 1), Quaternion(0, 0, 1, 0)}, // pi about z
    };
    for (const Case& c : cases)
    {
        Quaternion q;
        q.FromMatrix3x3(c.m);
        EXPECT_EQ(q, c.expected);
    }
    Matrix4x4 m;
    m.SetRotationZ(1.0f);
    // A translation is present to show that the conversion reads just the rotation part.
    m.SetRow3(3, Vector3(5, 6, 7));
    Quaternion q;
    q.FromMatrix4x4(m);
    ExpectNear(q, AboutZ(1.0f), 1e-6f);
    Matrix4x3 packed;
    packed.FromMatrix4x4(m);
    Quaternion fromPacked;
    fromPacked.FromMatrix4x3(packed);
    // Exact equality: packing to 4x3 has to keep the rotation elements unchanged, and both paths
    // have to do the same arithmetic on them.
    EXPECT_EQ(fromPacked, q);
}

TEST(Quaternion, ToMatrixDividesOutTheLength)
{
    Matrix3x3 m;
    // A zero quaternion has no length to divide by; the result must be the exact identity and not
    // NaN.
    Quaternion(0, 0, 0, 0).ToMatrix3x3(m);
    EXPECT_EQ(0, std::memcmp(m.mElements, Matrix3x3::Identity.mElements, sizeof(m.mElements)));
    // Length 2, the same half turn about z as (0, 0, 1, 0). Without dividing by the squared length
    // 4 the first diagonal element would be 1 - 2 * 4 = -7.
    Quaternion(0, 0, 2, 0).ToMatrix3x3(m);
    Matrix3x3 expected(-1, 0, 0, 0, -1, 0, 0, 0, 1);
    EXPECT_EQ(0, std::memcmp(m.mElements, expected.mElements, sizeof(m.mElements)));

    // Round trip through a general rotation, and agreement with the matrix builders.
    Quaternion q;
    q.FromEuler(0.3f, -0.7f, 1.2f);
    q.ToMatrix3x3(m);
    Quaternion back;
    back.FromMatrix3x3(m);
    ExpectNear(back, q, 1e-6f);
    Matrix3x3 built;
    // Order 5 is the Euler order that matches Quaternion::FromEuler; this comparison ties the two
    // together.
    built.FromEulerOrder(5, 0.3f, -0.7f, 1.2f);
    ExpectNear(m, built, 1e-6f);
}

TEST(Quaternion, MatrixOfTheProductAppliesTheRightFactorFirst)
{
    Quaternion a, b;
    a.FromEuler(0.4f, 0.1f, -0.9f);
    b.FromAxisAngle(Vector3(1, 2, 3), 0.8f);
    Matrix3x3 ma, mb, mab;
    a.ToMatrix3x3(ma);
    b.ToMatrix3x3(mb);
    (a * b).ToMatrix3x3(mab);
    // With row vectors, v * mb * ma applies b first, so the factors stand in the opposite order to
    // a * b.
    ExpectNear(mab, mb * ma, 1e-6f);

    // Rotate agrees with the matrix.
    Vector3 v(0.5f, -2, 3), rotated;
    Quaternion::Rotate(rotated, a, v);
    ExpectNear(rotated, ma.Transform(v), 1e-5f);
    // Input and output are the same vector, so Rotate must not read a component after overwriting
    // it. A quarter turn maps (x, y) to (-y, x), here (0.5, -2) to (2, 0.5).
    Quaternion::Rotate(v, AboutZ(kPi / 2), v);
    ExpectNear(v, Vector3(2, 0.5f, 3), 1e-6f);

    Matrix4x4 m = Matrix4x4::Zero;
    // A marker outside the 3x3 part: FromQuaternion must keep it, while SetRotationFromQuaternion
    // must clear it and set row 3 to (0, 0, 0, 1).
    m(0, 3) = 9.0f;
    m.FromQuaternion(a);
    EXPECT_EQ(m(0, 3), 9.0f);
    EXPECT_EQ(m.GetRow(3), Vector4::Zero);
    m.SetRotationFromQuaternion(a);
    EXPECT_EQ(m.GetRow(3), Vector4(0, 0, 0, 1));
    EXPECT_EQ(m(0, 3), 0.0f);
    EXPECT_EQ(m(1, 2), ma(1, 2));
}

TEST(Quaternion, ComposeScalesRowsAndSetsTranslation)
{
    Quaternion q = AboutZ(0.6f);
    Matrix4x4 m = Matrix4x4::Zero;
    // A marker in the fourth column, which Compose must leave alone.
    m(2, 3) = 4.0f;
    Matrix4x4::Compose(q, m, Vector3(2, 3, 4), Vector3(7, 8, 9));
    Matrix3x3 r;
    q.ToMatrix3x3(r);
    // The scale multiplies whole rows, which for row vectors means scaling before rotating.
    EXPECT_EQ(m.GetRow3(0), r.GetRow(0) * 2.0f);
    EXPECT_EQ(m.GetRow3(2), r.GetRow(2) * 4.0f);
    EXPECT_EQ(m.GetRow3(3), Vector3(7, 8, 9));
    EXPECT_EQ(m(2, 3), 4.0f);
}

TEST(Quaternion, AxisAngle)
{
    Quaternion q(1, 2, 3, 4);
    // A zero axis cannot be normalised; the result is the identity, whatever the angle, and
    // replaces the old components.
    q.FromAxisAngle(Vector3::Zero, 1.0f);
    EXPECT_EQ(q, Quaternion::Identity);
    q.FromAxisAngle(Vector3(0, 0, 2), 3.14159274f);
    // The axis of length 2 is normalised to z = 1. The float nearest pi lies slightly above it, so
    // the cosine of its half is a tiny negative number, and w must keep that instead of being
    // rounded to zero.
    EXPECT_EQ(q, Quaternion(0, 0, 1, std::cos(3.14159274f / 2)));
    EXPECT_NE(q.w, 0.0f);

    Vector3 axis(9, 9, 9);
    float angle = 9;
    // The identity has no axis. The starting nines prove that both outputs are written, with
    // zeros.
    Quaternion::Identity.ToAxisAngle(axis, angle);
    EXPECT_EQ(angle, 0.0f);
    EXPECT_EQ(axis, Vector3::Zero);

    q.FromAxisAngle(Vector3(0, 3, 4), 1.5f);
    q.ToAxisAngle(axis, angle);
    EXPECT_NEAR(angle, 1.5f, 1e-6f);
    ExpectNear(axis, Vector3(0, 0.6f, 0.8f), 1e-6f);
}

TEST(Quaternion, SlerpAndLerp)
{
    Quaternion q = AboutZ(0.8f);
    Quaternion minus(-q.x, -q.y, -q.z, -q.w);
    Quaternion r;
    for (float t : {0.0f, 0.3f, 0.5f, 1.0f})
    {
        r.Slerp(q, minus, t, 0.0f);
        // q up to scale: the shorter arc between q and -q is no arc at all.
        EXPECT_NEAR(r.x * q.w - r.w * q.x + r.z * q.w - r.w * q.z, 0.0f, 1e-6f) << t;
    }
    // Equal inputs have no angle between them, where the spherical weights would be 0 / 0. The
    // expected value is the plain linear blend, exact to the bit.
    r.Slerp(q, q, 0.25f, 0.0f);
    EXPECT_EQ(r, Quaternion(0.75f * q.x + 0.25f * q.x, 0.75f * q.y + 0.25f * q.y, 0.75f * q.z + 0.25f * q.z,
                            0.75f * q.w + 0.25f * q.w));

    r.Slerp(Quaternion::Identity, AboutZ(kPi / 2), 0.5f, 0.0f);
    ExpectNear(r, AboutZ(kPi / 4), 1e-6f);
    // Above the threshold the blend is linear and not renormalised.
    r.Slerp(Quaternion::Identity, AboutZ(kPi / 2), 0.5f, 0.5f);
    // Gives about (0, 0, 0.354, 0.854), whose length is about 0.92, so a renormalised result would
    // fail here.
    ExpectNear(r, Quaternion(0, 0, 0.5f * std::sin(kPi / 4), 0.5f + 0.5f * std::cos(kPi / 4)), 1e-6f);
    // The destination is also the first input, so it must not be overwritten before it has been
    // read.
    Quaternion alias = Quaternion::Identity;
    alias.Slerp(alias, AboutZ(kPi / 2), 0.5f, 0.0f);
    ExpectNear(alias, AboutZ(kPi / 4), 1e-6f);

    // The inputs have dot product -1, so the second weight changes sign: 0.75 * 1 + (-0.25) * (-1)
    // = 1. Without that, w would be 0.5.
    r.Lerp(Quaternion::Identity, Quaternion(0, 0, 0, -1), 0.25f);
    EXPECT_EQ(r, Quaternion(0, 0, 0, 1));
    r.Lerp(Quaternion(1, 0, 0, 0), Quaternion(0, 1, 0, 0), 0.25f); // d = 0 flips the weight
    EXPECT_EQ(r, Quaternion(0.75f, -0.25f, 0, 0));

    r.Conjugate(Quaternion(1, 2, 3, 4));
    EXPECT_EQ(r, Quaternion(-1, -2, -3, 4));
}

TEST(Quaternion, EulerRoundTrips)
{
    // The fixed convention returns x and z in (-pi, pi] and y in (-pi/2, pi/2).
    const Vector3 angles[] = {
        {0, 0, 0}, {0.3f, -0.7f, 1.2f}, {-2.5f, 1.4f, 3.0f}, {3.1f, -1.5f, -3.1f}, {1.0f, 0.2f, 0.0f},
    };
    for (const Vector3& a : angles)
    {
        Quaternion q;
        q.FromEuler(a.x, a.y, a.z);
        Vector3 back;
        q.ToEuler(back.x, back.y, back.z);
        // The tolerance is wider than for matrices because close to y = pi/2, as with -1.5, small
        // matrix errors grow in the recovered angles.
        ExpectNear(back, a, 2e-5f);
    }

    // Each order returns its middle angle in (-pi/2, pi/2).
    const int middleAxis[6] = {1, 2, 0, 2, 0, 1};
    // x and y hold the two outer angles and z the middle one. They are dealt out by order: for
    // order 0, with middle axis 1, (-2.5, 3.0, 1.4) becomes the angles (-2.5, 1.4, 3.0).
    const Vector3 outerAndMiddle[] = {{0.3f, -0.7f, 0.0f}, {-2.5f, 3.0f, 1.4f}, {3.1f, -3.1f, -1.5f}};
    for (int order = 0; order < 6; ++order)
    {
        for (const Vector3& v : outerAndMiddle)
        {
            Vector3 a;
            int outer = 0;
            for (int axis = 0; axis < 3; ++axis)
            {
                a[axis] = axis == middleAxis[order] ? v.z : v[outer++];
            }
            Matrix3x3 m;
            m.FromEulerOrder(order, a.x, a.y, a.z);
            Vector3 back;
            m.ToEulerOrder(back.x, back.y, back.z, order);
            ExpectNear(back, a, 2e-5f);
        }
    }
    Matrix3x3 fixed, ordered;
    fixed.FromEulerOrder(5, 0.3f, -0.7f, 1.2f);
    Vector3 viaFixed, viaOrder;
    fixed.ToEuler(viaFixed.x, viaFixed.y, viaFixed.z);
    fixed.ToEulerOrder(viaOrder.x, viaOrder.y, viaOrder.z, 5);
    ExpectNear(viaFixed, viaOrder, 1e-6f);
}

TEST(Quaternion, EulerEdgeCases)
{
    Matrix3x3 m;
    m.FromEulerOrder(2, 0.1f, 0.2f, 0.3f);
    // The orders just outside 0 to 5 must change neither the output angles nor the matrix.
    for (int order : {6, -1})
    {
        float x = 7, y = 8, z = 9;
        m.ToEulerOrder(x, y, z, order);
        EXPECT_EQ(Vector3(x, y, z), Vector3(7, 8, 9));
        Matrix3x3 unchanged = m;
        unchanged.FromEulerOrder(order, 1, 2, 3);
        EXPECT_EQ(0, std::memcmp(unchanged.mElements, m.mElements, sizeof(m.mElements)));
    }

    // Gimbal lock in the fixed convention: y = pi/2 leaves x at 0 and puts the whole turn in z.
    Matrix3x3 locked(0, 0, -1, -std::sin(0.4f), std::cos(0.4f), 0, std::cos(0.4f), std::sin(0.4f), 0);
    float x = 9, y = 9, z = 9;
    locked.ToEuler(x, y, z);
    EXPECT_EQ(y, 1.5707964f);
    EXPECT_EQ(x, 0.0f);
    EXPECT_NEAR(z, 0.4f, 1e-6f);

    // A middle angle of +-1.5707964 has a negative float cosine; the angles found still rebuild the matrix.
    const int middleAxis[6] = {1, 2, 0, 2, 0, 1};
    for (int order = 0; order < 6; ++order)
    {
        for (float middle : {1.5707964f, -1.5707964f})
        {
            Vector3 a(0.3f, -0.6f, 1.1f);
            a[middleAxis[order]] = middle;
            Matrix3x3 built, rebuilt;
            built.FromEulerOrder(order, a.x, a.y, a.z);
            Vector3 back;
            built.ToEulerOrder(back.x, back.y, back.z, order);
            rebuilt.FromEulerOrder(order, back.x, back.y, back.z);
            // At gimbal lock different angle triples give the same rotation, so the matrices are
            // compared and not the angles.
            ExpectNear(rebuilt, built, 1e-6f);
        }
    }
}

TEST(Quaternion, WrapAngle)
{
    struct Case
    {
        float angle, expected;
    };
    // Results lie in [0, 2 pi): -0.5 becomes about 5.78, and -20 about 5.13. For -1e-9 the sum
    // with 2 pi rounds to 2 pi itself, which must come out as 0 to keep the upper bound exclusive.
    const Case cases[] = {
        {-0.5f, kTwoPi - 0.5f}, {-kTwoPi, 0.0f}, {7.0f, 7.0f - kTwoPi}, {0.0f, 0.0f},
        {kTwoPi, 0.0f},         {1.0f, 1.0f},    {-1e-9f, 0.0f},        {-20.0f, kTwoPi - std::fmod(20.0f, kTwoPi)},
    };
    for (const Case& c : cases)
    {
        float wrapped = WrapAngle(c.angle);
        EXPECT_EQ(wrapped, c.expected) << c.angle;
        EXPECT_GE(wrapped, 0.0f);
        EXPECT_LT(wrapped, kTwoPi);
    }
}

TEST(Quaternion, NextPowerOfTwo)
{
    struct Case
    {
        uint32_t n, expected;
    };
    // Exact powers stay as they are and 5 rounds up to 8. Zero gives zero, and above 0x80000000
    // the next power does not fit in 32 bits, so the result is 0.
    const Case cases[] = {{1, 1}, {5, 8}, {8, 8}, {0, 0}, {2, 2}, {3, 4}, {0x80000000u, 0x80000000u}, {0x80000001u, 0}};
    for (const Case& c : cases)
    {
        EXPECT_EQ(NextPowerOfTwo(c.n), c.expected) << c.n;
    }
}

/*
 * Checks the maths that builds joint frames and limits their swing and twist. Matrices keep their
 * axes in rows, with Z as the forward and twist axis and the translation in the fourth row.
 * Results are compared with rotations put together from known angles, or tested for properties
 * such as orthogonality where the input is random. Degenerate input, such as missing directions,
 * half turns and non-finite entries, has its own cases.
 */
#include "anim/ragdoll/RagdollFrame.h"

#include "tests/anim/ragdoll/RagdollTestSupport.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <random>

namespace
{

void ExpectOrthonormalRightHanded(const Matrix4x4& m)
{
    Vector3 x = m.GetRow3(0), y = m.GetRow3(1), z = m.GetRow3(2);
    EXPECT_NEAR(x.Length(), 1.0f, 1e-5f);
    EXPECT_NEAR(y.Length(), 1.0f, 1e-5f);
    EXPECT_NEAR(z.Length(), 1.0f, 1e-5f);
    EXPECT_NEAR(Vector3::Dot(x, y), 0.0f, 1e-5f);
    EXPECT_NEAR(Vector3::Dot(y, z), 0.0f, 1e-5f);
    EXPECT_NEAR(Vector3::Dot(x, z), 0.0f, 1e-5f);
    // A mirrored basis would give -Z here, which the length and dot product checks cannot detect.
    ExpectNear(Vector3::Cross(x, y), z);
}

float SwingOf(const Matrix4x4& m)
{
    // Entry (2, 2) is the Z row's share along (0, 0, 1), which is the cosine of the swing.
    // Rounding can push it just past 1, where acos gives NaN, hence the clamp. The result has no
    // sign: a swing of -50 degrees reads as 50.
    return std::acos(std::clamp(m(2, 2), -1.0f, 1.0f));
}
} // namespace

TEST(RagdollFrame, AcosClampedStaysDefinedOutsideMinusOneToOne)
{
    struct Case
    {
        float x;
        float expected;
    };
    const Case cases[] = {{-2.0f, kPi}, {-1.0f, kPi}, {1.0f, 0.0f}, {1.5f, 0.0f}, {0.0f, kPi / 2}, {0.5f, kPi / 3}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.x);
        EXPECT_NEAR(AcosClamped(c.x), c.expected, 1e-6f);
    }
    // Slightly above 1, as rounding in a dot product of unit vectors may give.
    EXPECT_FALSE(std::isnan(AcosClamped(1.0000001f)));
}

TEST(RagdollFrame, BasesAreOrthonormalWithZForwardAndTheHintOnTheirSide)
{
    // The fixed seed repeats the same sequence, so an index reported by SCOPED_TRACE can be
    // reproduced.
    std::mt19937 random(7);
    std::uniform_real_distribution<float> value(-2.0f, 2.0f);
    for (int i = 0; i < 200; ++i)
    {
        Vector3 hint(value(random), value(random), value(random));
        Vector3 forward(value(random), value(random), value(random));
        // Short or nearly parallel input is left out because the properties below need a
        // well-defined plane; the fallback axes have their own test.
        if (forward.Length() < 0.01f || Vector3::Cross(hint, forward).Length() < 0.01f)
        {
            continue;
        }
        SCOPED_TRACE(i);
        Vector3 unitForward = forward * (1.0f / forward.Length());
        Matrix4x4 up = BasisFromForwardUp(hint, forward);
        ExpectOrthonormalRightHanded(up);
        ExpectNear(up.GetRow3(2), unitForward);
        // The hint lies in the Y-Z plane, on the +Y side.
        EXPECT_NEAR(Vector3::Dot(up.GetRow3(0), hint), 0.0f, 1e-4f);
        EXPECT_GT(Vector3::Dot(up.GetRow3(1), hint), 0.0f);
        // The side form swaps the roles: the hint lies in the X-Z plane on the +X side.
        Matrix4x4 side = BasisFromForwardSide(hint, forward);
        ExpectOrthonormalRightHanded(side);
        ExpectNear(side.GetRow3(2), unitForward);
        EXPECT_NEAR(Vector3::Dot(side.GetRow3(1), hint), 0.0f, 1e-4f);
        EXPECT_GT(Vector3::Dot(side.GetRow3(0), hint), 0.0f);
    }
}

TEST(RagdollFrame, BasesFallBackToFixedAxesForDegenerateInput)
{
    struct Case
    {
        const char* name;
        Vector3 hint;
        Vector3 forward;
        Matrix4x4 up;
        Matrix4x4 side;
    };
    const Matrix4x4 identity = Matrix4x4::Identity;
    // A forward vector of length 0.0005 counts as none. In the first case Y then takes the hint
    // (1, 0, 0) and X = Y x Z = (0, -1, 0); in the side form X takes the hint, which gives the
    // identity.
    const Case cases[] = {
        // No forward: Z = (0, 0, 1), and the hint decides the rest.
        {"no forward", Vector3(1, 0, 0), Vector3(0, 0, 0.0005f),
         Matrix4x4(0, -1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1), identity},
        // No hint: (0, 1, 0) for the up form, (1, 0, 0) for the side form.
        {"no hint", Vector3(0, 0, 0.0001f), Vector3(0, 0, 3), identity, identity},
        // A hint along the forward direction: X = (1, 0, 0), respectively Y = (0, 1, 0).
        {"parallel hint", Vector3(0, 0, 2), Vector3(0, 0, 1), identity, identity},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Matrix4x4 up = BasisFromForwardUp(c.hint, c.forward);
        Matrix4x4 side = BasisFromForwardSide(c.hint, c.forward);
        for (int i = 0; i < 16; ++i)
        {
            EXPECT_NEAR(up[i], c.up[i], 1e-6f) << i;
            EXPECT_NEAR(side[i], c.side[i], 1e-6f) << i;
        }
    }
    Matrix4x4 frame = FrameFromForwardSide(Vector3(1, 0, 0), Vector3(0, 0, 1), Vector3(1, 2, 3));
    ExpectNear(frame.GetTranslation(), Vector3(1, 2, 3));
}

TEST(RagdollFrame, SwingAboveTheLimitComesBackToItAboutTheSameAxis)
{
    struct Case
    {
        float swingDegrees;
        float limitDegrees;
        float expectedDegrees;
    };
    const Case cases[] = {{40, 30, 30}, {20, 30, 20}, {-50, 45, 45}, {170, 80, 80}};
    // Perpendicular to Z, so a rotation about it is pure swing and adds no twist of its own.
    const Vector3 axis = Vector3(1.0f, 2.0f, 0.0f) * (1.0f / std::sqrt(5.0f));
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.swingDegrees);
        // A twist about Z first, then the swing: the swing-free part must be that twist.
        Matrix4x4 twist;
        twist.SetRotationZ(Radians(25));
        Matrix4x4 rotation = twist * RotationAboutAxis(axis, Radians(c.swingDegrees));
        // Copied now, because LimitSwing changes the rotation in place.
        Vector3 swungZ = rotation.GetRow3(2);
        Matrix4x4 swingFree = LimitSwing(rotation, Radians(c.limitDegrees));
        EXPECT_NEAR(SwingOf(rotation), Radians(c.expectedDegrees), 1e-4f);
        // Twelve entries cover the three axis rows; the translation row is not compared.
        for (int i = 0; i < 12; ++i)
        {
            EXPECT_NEAR(swingFree[i], twist[i], 1e-5f) << i;
        }
        // The clamped Z stays in the plane of (0, 0, 1) and the original Z.
        Vector3 normal = Vector3::Cross(Vector3(0, 0, 1), swungZ);
        // Clamping about another axis could reach the right angle and still leave this plane.
        EXPECT_NEAR(Vector3::Dot(rotation.GetRow3(2), normal), 0.0f, 1e-5f);
    }
}

TEST(RagdollFrame, SwingOfHalfATurnStaysFinite)
{
    Matrix4x4 rotation;
    // Z ends up pointing almost exactly along -Z, so its cross product with (0, 0, 1) nearly
    // vanishes and hardly defines a swing axis. The angle must still come back to 30 degrees,
    // though with a wider tolerance.
    rotation.SetRotationX(kPi);
    LimitSwing(rotation, Radians(30));
    EXPECT_TRUE(IsFinite(rotation));
    EXPECT_NEAR(SwingOf(rotation), Radians(30), 1e-3f);
}

TEST(RagdollFrame, TwistIsKeptWithinPlusOrMinusTheLimit)
{
    struct Case
    {
        float twistDegrees;
        float expectedDegrees;
    };
    const Case cases[] = {{50, 30}, {-50, -30}, {20, 20}, {-30, -30}, {170, 30}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.twistDegrees);
        Matrix4x4 rotation;
        rotation.SetRotationZ(Radians(c.twistDegrees));
        // The same matrix is passed twice, so the function must cope with its arguments being one
        // object. Without any swing, the rotation is also its own swing-free part.
        LimitTwist(rotation, rotation, Radians(30));
        Matrix4x4 expected;
        expected.SetRotationZ(Radians(c.expectedDegrees));
        for (int i = 0; i < 16; ++i)
        {
            EXPECT_NEAR(rotation[i], expected[i], 1e-5f) << i;
        }
    }
}

TEST(RagdollFrame, FinitenessLooksAtEveryEntry)
{
    Matrix4x4 m = Matrix4x4::Identity;
    EXPECT_TRUE(IsFinite(m));
    // An entry of the translation row, which a check of the axes alone would miss.
    m(3, 2) = std::nanf("");
    EXPECT_FALSE(IsFinite(m));
    EXPECT_FALSE(IsFinite(Vector3(0, INFINITY, 0)));
    EXPECT_TRUE(IsFinite(Vector3(1, 2, 3)));
}

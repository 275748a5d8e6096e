/*
 * Checks the matrix classes, which treat vectors as rows: a point is multiplied from the left, the
 * left factor of a product acts first, and translation sits in row 3. The same operation is often
 * run on the 4x4, packed 4x3 and 3x3 forms, with a bytewise comparison where they must agree to
 * the last bit. Projections and the camera use y as depth and z as the vertical. Unusual values
 * are planted in column 3 or row 3 in several tests to show which elements an operation reads,
 * keeps or overwrites.
 */
#include "base/math/Matrix.h"

#include "base/containers/String.h"
#include "base/math/Quaternion.h"

#include <cfloat>
#include <cmath>
#include <cstring>
#include <gtest/gtest.h>

namespace
{
const float kPi = 3.14159265f;

void ExpectNear(const Matrix4x4& a, const Matrix4x4& b, float tolerance)
{
    for (int i = 0; i < 16; ++i)
    {
        EXPECT_NEAR(a[i], b[i], tolerance) << "element " << i;
    }
}

void ExpectNear(const Vector3& a, const Vector3& b, float tolerance)
{
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

// Rotates about the origin first and then moves by t, because t goes into row 3 unrotated.
Matrix4x4 RotationZWithTranslation(float angle, const Vector3& t)
{
    Matrix4x4 m;
    m.SetRotationZ(angle);
    m.SetRow3(3, t);
    return m;
}
} // namespace

TEST(Matrix, MultiplyByIdentityAndAxes)
{
    Matrix4x4 a(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16);
    EXPECT_EQ(Matrix4x4::Multiply(a, Matrix4x4::Identity), a);
    EXPECT_EQ(Matrix4x4::Multiply(Matrix4x4::Identity, a), a);
    Matrix4x4 b(2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4, 0, 1, 1, 1, 1);
    Matrix4x4 c = a * b;
    // Row 0 of a is (1, 2, 3, 4). Its last element multiplies row 3 of b, which adds 4 to each
    // column: 1 * 2 + 4 = 6 in the first.
    EXPECT_EQ(c.GetRow(0), Vector4(2 + 4, 6 + 4, 12 + 4, 4));
    EXPECT_EQ(b.Transform(Vector4(1, 1, 1, 1)), Vector4(3, 4, 5, 1));
    // A point is taken with w = 1 and picks up the translation (1, 1, 1) from row 3; a direction
    // ignores it.
    EXPECT_EQ(b.TransformPoint(Vector3(1, 1, 1)), Vector3(3, 4, 5));
    EXPECT_EQ(b.TransformDirection(Vector3(1, 1, 1)), Vector3(2, 3, 4));
}

TEST(Matrix, LayoutAndAlignment)
{
    // Checked at compile time. The 4x3 form is twelve packed floats with no padding, and 48 is
    // itself a multiple of the alignment 16.
    static_assert(sizeof(Matrix4x4) == 64 && alignof(Matrix4x4) == 16);
    static_assert(sizeof(Matrix4x3) == 48 && alignof(Matrix4x3) == 16);
    static_assert(sizeof(Matrix3x3) == 36 && sizeof(Matrix3x2) == 24);
    Matrix4x3 m = Matrix4x3::Identity;
    m(3, 1) = 7.0f;
    // Packed rows are three floats long, so row 3, column 1 is element 3 * 3 + 1 = 10.
    EXPECT_EQ(m[10], 7.0f);
    EXPECT_EQ(m.GetTranslation(), Vector3(0, 7, 0));
    EXPECT_EQ(reinterpret_cast<uintptr_t>(&Matrix4x4::Identity) % 16, 0u);
}

TEST(Matrix, EqualsComparesBytes)
{
    Matrix4x4 a = Matrix4x4::Identity;
    EXPECT_TRUE(Matrix4x4::Equals(a, Matrix4x4::Identity));
    // -0 equals 0 as a float but differs in the sign bit, so the bytewise test sees a change. For
    // the same reason a matrix with a NaN equals itself below, which a float comparison would
    // deny.
    a(2, 1) = -0.0f;
    EXPECT_TRUE(Matrix4x4::NotEquals(a, Matrix4x4::Identity));
    Matrix4x4 nan = Matrix4x4::Identity;
    nan(0, 0) = NAN;
    EXPECT_TRUE(Matrix4x4::Equals(nan, nan));
}

TEST(Matrix, RotationBuildersTurnTheAxesAnticlockwise)
{
    struct Case
    {
        // Member function pointers let one loop run the 4x4 and 3x3 builder of each axis on the
        // same case.
        void (Matrix4x4::*build)(float);
        void (Matrix3x3::*build3)(float);
        Vector3 from, to;
    };
    const Case cases[] = {
        {&Matrix4x4::SetRotationX, &Matrix3x3::SetRotationX, Vector3::UnitY, Vector3::UnitZ},
        {&Matrix4x4::SetRotationY, &Matrix3x3::SetRotationY, Vector3::UnitZ, Vector3::UnitX},
        {&Matrix4x4::SetRotationZ, &Matrix3x3::SetRotationZ, Vector3::UnitX, Vector3::UnitY},
    };
    for (const Case& c : cases)
    {
        // Starts from Zero so that the check on row 3 proves the builder writes the whole matrix,
        // the final 1 included.
        Matrix4x4 m = Matrix4x4::Zero;
        (m.*c.build)(kPi / 2);
        ExpectNear(m.TransformPoint(c.from), c.to, 1e-6f);
        EXPECT_EQ(m.GetRow(3), Vector4(0, 0, 0, 1));
        Matrix3x3 m3;
        (m3.*c.build3)(kPi / 2);
        Matrix3x3 upper;
        upper.FromMatrix4x4(m);
        // Compares bits without a tolerance: both sizes have to use the same arithmetic, down to
        // the sign of zeros.
        EXPECT_EQ(0, std::memcmp(m3.mElements, upper.mElements, sizeof(upper.mElements)));
    }
    Matrix3x2 r;
    r.SetRotation(kPi / 2);
    // The float nearest pi / 2 is not exact, so its cosine is about 4e-8 away from 0, whereas the
    // sine rounds to exactly 1.
    EXPECT_NEAR(r[0], 0.0f, 1e-7f);
    EXPECT_EQ(r[1], 1.0f);
    EXPECT_EQ(r[2], -1.0f);
    EXPECT_EQ(r[4], 0.0f);
}

TEST(Matrix, AffineInverseOfARotationWithTranslation)
{
    Matrix4x4 m = RotationZWithTranslation(kPi / 2, Vector3(1, 2, 3));
    m(0, 3) = 5.0f; // column 3 plays no part
    Matrix4x4 inverse;
    inverse.InverseAffine(m);
    // The inverse ignored this element, but the full product below would not, so it is cleared
    // before the multiplication.
    m(0, 3) = 0.0f;
    ExpectNear(m * inverse, Matrix4x4::Identity, 1e-6f);
    // The inverse translation is -(1, 2, 3) turned back by a quarter: (x, y) becomes (y, -x),
    // which takes (-1, -2) to (-2, 1) and leaves z at -3.
    ExpectNear(inverse, RotationZWithTranslation(-kPi / 2, Vector3(-2, 1, -3)), 1e-6f);

    Matrix4x4 inPlace = m;
    // Source and destination are the same object, so each element must be read before it is
    // overwritten.
    inPlace.InverseAffine(inPlace);
    EXPECT_EQ(inPlace, inverse);
    Matrix4x4 into;
    m.InverseAffineInto(into);
    EXPECT_EQ(into, inverse);

    Matrix4x3 packed, packedInverse;
    packed.FromMatrix4x4(m);
    packedInverse.InverseAffine(packed);
    Matrix4x3 expected;
    expected.FromMatrix4x4(inverse);
    EXPECT_EQ(0, std::memcmp(packedInverse.mElements, expected.mElements, sizeof(expected.mElements)));
}

TEST(Matrix, GeneralInverse)
{
    // Column 3 is (0, 0, 1, 2), so this matrix is not affine and InverseAffine could not handle
    // it.
    Matrix4x4 m(2, 0, 1, 0, 1, 3, 0, 0, 0, 1, 4, 1, 1, 2, 3, 2);
    Matrix4x4 inverse;
    inverse.Inverse(m);
    ExpectNear(m * inverse, Matrix4x4::Identity, 1e-6f);
    ExpectNear(inverse * m, Matrix4x4::Identity, 1e-6f);
    m.Inverse(m);
    EXPECT_EQ(m, inverse);

    // Nearly singular sources give exactly the identity.
    Matrix4x4 flat = Matrix4x4::Identity;
    // The determinant is 1e-11, small enough to be treated as singular. The result gives no other
    // sign of it: a caller sees an ordinary identity.
    flat(0, 0) = 1e-11f;
    Matrix4x4 result = Matrix4x4::Zero;
    result.Inverse(flat);
    EXPECT_EQ(result, Matrix4x4::Identity);
}

TEST(Matrix, Matrix3x3Inverse)
{
    Matrix3x3 m(2, 0, 1, 1, 3, 0, 0, 1, 4);
    Matrix3x3 inverse;
    inverse.Inverse(m);
    Matrix3x3 product = m * inverse;
    for (int i = 0; i < 9; ++i)
    {
        EXPECT_NEAR(product[i], Matrix3x3::Identity[i], 1e-6f);
    }
}

TEST(Matrix, WideningAndNarrowing)
{
    Matrix3x3 r(1, 2, 3, 4, 5, 6, 7, 8, 9);
    // The nines in column 3 and the 5, 6, 7 in row 3 show what each conversion touches.
    // SetRotationPart leaves both alone, FromMatrix3x3 overwrites both, and going through the
    // packed form keeps row 3 but brings column 3 back as 0, 0, 0, 1.
    Matrix4x4 m(0, 0, 0, 9, 0, 0, 0, 9, 0, 0, 0, 9, 5, 6, 7, 9);
    m.SetRotationPart(r);
    EXPECT_EQ(m, Matrix4x4(1, 2, 3, 9, 4, 5, 6, 9, 7, 8, 9, 9, 5, 6, 7, 9));
    Matrix4x4 w = m;
    w.FromMatrix3x3(r);
    EXPECT_EQ(w, Matrix4x4(1, 2, 3, 0, 4, 5, 6, 0, 7, 8, 9, 0, 0, 0, 0, 1));
    Matrix4x3 packed;
    packed.FromMatrix4x4(m);
    EXPECT_EQ(packed.GetTranslation(), Vector3(5, 6, 7));
    w.FromMatrix4x3(packed);
    EXPECT_EQ(w, Matrix4x4(1, 2, 3, 0, 4, 5, 6, 0, 7, 8, 9, 0, 5, 6, 7, 1));
    packed.FromMatrix3x3(r);
    EXPECT_EQ(packed.GetTranslation(), Vector3::Zero);
    EXPECT_EQ(packed.GetRow(1), Vector3(4, 5, 6));

    Matrix4x4 s;
    s.SetScale(Vector3(2, 3, 4));
    EXPECT_EQ(s, Matrix4x4(2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4, 0, 0, 0, 0, 1));
    // The setters replace the whole matrix and do not combine: the scale set before is gone and
    // the diagonal is 1 again.
    s.SetTranslation(Vector3(2, 3, 4));
    EXPECT_EQ(s, Matrix4x4(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 2, 3, 4, 1));
    Matrix4x3 s3;
    s3.SetScale(Vector3(2, 3, 4));
    EXPECT_EQ(s3.TransformPoint(Vector3(1, 1, 1)), Vector3(2, 3, 4));
    s3.SetTranslation(Vector3(2, 3, 4));
    EXPECT_EQ(s3.TransformPoint(Vector3(1, 1, 1)), Vector3(3, 4, 5));
    Vector3 lengths;
    // The scale of an axis is the length of its row without column 3: (3, 4, 0) gives 5, and a
    // zero row gives 0. The sevens and nines must not leak in.
    Matrix4x4(3, 4, 0, 7, 0, 0, 2, 7, 0, 0, 0, 7, 9, 9, 9, 9).GetScale(lengths);
    EXPECT_EQ(lengths, Vector3(5, 2, 0));
}

TEST(Matrix, MultiplyPackedIsTheProductOfTheWidenedMatrices)
{
    Matrix4x4 a = RotationZWithTranslation(0.3f, Vector3(1, 2, 3));
    Matrix4x4 b;
    b.SetRotationX(1.1f);
    b.SetRow3(3, Vector3(-4, 5, 0.5f));
    Matrix4x3 pa, pb;
    pa.FromMatrix4x4(a);
    pb.FromMatrix4x4(b);
    // MultiplyPacked(A, B) applies B first.
    Matrix4x3 product = Matrix4x3::MultiplyPacked(pa, pb);
    Matrix4x4 wide;
    wide.FromMatrix4x3(product);
    EXPECT_EQ(wide, b * a);
    // The operator applies its left factor first, so its operands are in the opposite order to
    // those of MultiplyPacked.
    Matrix4x3 viaOperator = pb * pa;
    EXPECT_EQ(0, std::memcmp(viaOperator.mElements, product.mElements, sizeof(product.mElements)));
}

TEST(Matrix, BasisFromForward)
{
    Matrix4x4 m = Matrix4x4::Zero;
    // The basis builder writes just the upper 3x3 part, so this value has to survive.
    m(3, 3) = 7.0f;
    // Forward goes into row 1, and row 2 is the cross product of rows 0 and 1, which keeps the
    // basis right-handed. For forward (0, 0, 1) that is (-1, 0, 0) x (0, 0, 1) = (0, 1, 0).
    m.SetBasisFromForward(Vector3(0, 0, 1));
    EXPECT_EQ(m.GetRow3(0), Vector3(-1, 0, 0));
    EXPECT_EQ(m.GetRow3(1), Vector3(0, 0, 1));
    EXPECT_EQ(m.GetRow3(2), Vector3(0, 1, 0));
    EXPECT_EQ(m(3, 3), 7.0f);
    m.SetBasisFromForward(Vector3(0, 1, 0));
    EXPECT_EQ(m.GetRow3(0), Vector3(-1, 0, 0));
    EXPECT_EQ(m.GetRow3(1), Vector3(0, 1, 0));
    EXPECT_EQ(m.GetRow3(2), Vector3(0, 0, -1));
}

TEST(Matrix, PerspectiveNearFarRoundTrip)
{
    Matrix4x4 p;
    p.SetPerspective(-1, 1, -0.75f, 0.75f, 1, 1000);
    float n = 0, f = 0;
    p.GetNearFar(n, f);
    // Back to within the float rounding of the stored elements.
    EXPECT_NEAR(n, 1.0f, 1e-6f);
    EXPECT_NEAR(f, 1000.0f, 1e-3f);

    // A point on the near plane goes to depth -1, on the far plane to +1; w is the camera-space depth.
    Vector4 nearPoint = p.Transform(Vector4(1, 1, 0.75f, 1));
    // The point (1, 1, 0.75) is the right, upper corner of the window on the near plane, so it
    // must land on 1, -1 and 1 after division by w.
    EXPECT_FLOAT_EQ(nearPoint.x / nearPoint.w, 1.0f);
    EXPECT_FLOAT_EQ(nearPoint.y / nearPoint.w, -1.0f);
    EXPECT_FLOAT_EQ(nearPoint.z / nearPoint.w, 1.0f);
    Vector4 farPoint = p.Transform(Vector4(0, 1000, 0, 1));
    EXPECT_FLOAT_EQ(farPoint.y / farPoint.w, 1.0f);

    // With far at FLT_MAX, a product such as 2 * far * near overflows to infinity. The terms have
    // to be formed so that they reach their limits instead: 1, and -2 * near = -4.
    p.SetPerspective(-1, 1, -1, 1, 2, 3.4028235e38f);
    EXPECT_EQ(p(1, 1), 1.0f);
    EXPECT_EQ(p(3, 1), -4.0f);

    Matrix4x4 o;
    o.SetOrthographic(-2, 2, -1, 1, 1, 100);
    // The same call recovers the planes from either kind of projection.
    o.GetNearFar(n, f);
    EXPECT_NEAR(n, 1.0f, 1e-5f);
    EXPECT_NEAR(f, 100.0f, 1e-5f);
}

TEST(Matrix, ProjectionInverses)
{
    Matrix4x4 p, inverse;
    // The window is off centre, so the shear terms are not zero and the inverses have to undo them
    // too.
    p.SetPerspective(-2, 3, -1, 5, 1, 100);
    inverse.SetPerspectiveInverse(-2, 3, -1, 5, 1, 100);
    // The vertical middle of the window over the near distance: (-1 + 5) / 2 / 1 = 2.
    EXPECT_EQ(inverse(3, 2), 2.0f);
    ExpectNear(p * inverse, Matrix4x4::Identity, 1e-6f);
    ExpectNear(inverse * p, Matrix4x4::Identity, 1e-6f);

    Matrix4x4 o, oInverse;
    o.SetOrthographic(-2, 3, -1, 5, 1, 100);
    oInverse.SetOrthographicInverse(-2, 3, -1, 5, 1, 100);
    ExpectNear(o * oInverse, Matrix4x4::Identity, 1e-6f);
}

TEST(Matrix, PerspectiveFromFieldOfView)
{
    Matrix4x4 fromFov, direct;
    fromFov.SetPerspectiveFov(90, 4.0f / 3.0f, 1, 8192);
    // 90 * 0.5 * 0.017453294 is a hair above pi / 4.
    float t = std::tan(45.0f * 0.017453294f);
    // The angle is the full vertical one in degrees. Half of it gives the window's top at near
    // distance 1, and the aspect ratio widens that to the sides.
    direct.SetPerspective(-t * (4.0f / 3.0f), t * (4.0f / 3.0f), -t, t, 1, 8192);
    EXPECT_EQ(fromFov, direct);
    // t is slightly above 1, so the vertical scale 1 / t falls just short of 1.
    EXPECT_LT(fromFov(2, 2), 1.0f);
}

TEST(Matrix, ViewportMapsDeviceCornersToTheScreen)
{
    Matrix4x4 v;
    v.SetViewport(0, 0, 640, 448, 0, 1);
    // Device (x, depth, vertical).
    EXPECT_EQ(v.Transform(Vector4(-1, -1, 1, 1)), Vector4(0, 0, 0, 1));
    EXPECT_EQ(v.Transform(Vector4(1, 1, -1, 1)), Vector4(640, 448, 1, 1));
}

TEST(Matrix, PlanarShadowProjectsOntoThePlane)
{
    Vector3 light(1, 2, 10);
    Vector4 plane(0, 0, 1, -1); // z = 1
    Matrix4x4 m;
    m.SetPlanarShadow(light, plane);
    // Row 3 is (-d L, n . L), column 3 (-n, n . L).
    EXPECT_EQ(m.GetRow(3), Vector4(1, 2, 10, 10));
    EXPECT_EQ(m(0, 3), 0.0f);
    EXPECT_EQ(m(2, 3), -1.0f);
    for (const Vector3& p : {Vector3(0, 0, 5), Vector3(3, -2, 4), Vector3(-1, 1, 2)})
    {
        // For (0, 0, 5), w is 10 - 5 = 5 and the division gives (-0.8, -1.6, 1), which is on the
        // plane.
        Vector4 q = m.Transform(Vector4(p, 1));
        Vector3 shadow(q.x / q.w, q.y / q.w, q.z / q.w);
        EXPECT_NEAR(shadow.z, 1.0f, 1e-5f);
        // The light, the point and its shadow are on one line.
        ExpectNear(Vector3::Cross(p - light, shadow - light), Vector3::Zero, 1e-4f);
    }
}

TEST(Matrix, OrthonormaliseKeepsRowZeroDirection)
{
    // Row 0 is just normalised, row 1 loses its part along row 0, and row 2 its parts along both.
    // Column 3 and row 3 are left as they were.
    Matrix4x4 m(2, 0, 0, 5, 1, 3, 0, 6, 1, 1, 4, 7, 8, 9, 10, 11);
    m.Orthonormalise();
    ExpectNear(m.GetRow3(0), Vector3(1, 0, 0), 0);
    ExpectNear(m.GetRow3(1), Vector3(0, 1, 0), 1e-7f);
    ExpectNear(m.GetRow3(2), Vector3(0, 0, 1), 1e-7f);
    EXPECT_EQ(m.GetRow(3), Vector4(8, 9, 10, 11));
    EXPECT_EQ(m(1, 3), 6.0f);
}

TEST(Matrix, InterpolateBlendsRotationAndTranslation)
{
    Matrix4x4 a = RotationZWithTranslation(0, Vector3(0, 0, 0));
    Matrix4x4 b = RotationZWithTranslation(kPi / 2, Vector3(2, 4, 6));
    b(0, 3) = 3.0f; // not carried over
    Matrix4x4 m;
    m.Interpolate(a, b, 0.5f);
    // Half way must be a true 45 degree rotation with elements near 0.707. Averaging the elements
    // would give 0.5 and shrink the axes.
    ExpectNear(m, RotationZWithTranslation(kPi / 4, Vector3(1, 2, 3)), 1e-6f);
    // The destination is also a source here. With weight 1 the result is b, apart from the column
    // 3 element cleared on the next line.
    a.Interpolate(a, b, 1.0f);
    b(0, 3) = 0.0f;
    ExpectNear(a, b, 1e-6f);
}

TEST(Matrix, LookAtMapsWorldToCamera)
{
    Matrix4x3 m;
    Vector3 eye(1, 2, 3);
    m.SetLookAt(eye, Vector3(2, 0, 0), Vector3(0, 0, 1));
    // Looking along +x with z up: x right is -y in the world.
    ExpectNear(m.TransformPoint(eye + Vector3(5, 0, 0)), Vector3(0, 5, 0), 1e-6f);
    ExpectNear(m.TransformPoint(eye + Vector3(0, -1, 0)), Vector3(1, 0, 0), 1e-6f);
    ExpectNear(m.TransformPoint(eye + Vector3(0, 0, 2)), Vector3(0, 0, 2), 1e-6f);
    Matrix4x4 wide;
    wide.SetLookAt(eye, Vector3(2, 0, 0), Vector3(0, 0, 1));
    Matrix4x4 expected;
    expected.FromMatrix4x3(m);
    EXPECT_EQ(wide, expected);
}

TEST(Matrix, RotationFromTo)
{
    struct Case
    {
        Vector3 a, b;
    };
    // Keeps the diagonal inputs at unit length; without that, a pure rotation could not take a
    // exactly to b.
    const float h = 0.70710678f;
    const Case cases[] = {
        {Vector3::UnitX, Vector3::UnitY},       {Vector3(h, h, 0), Vector3(0, 0, 1)},
        {Vector3(0, 0, 1), Vector3(0, 0, -1)},                                        // opposite: the second branch
        {Vector3(h, 0, h), Vector3(-h, 0, -h)}, {Vector3(0, 1, 0), Vector3(0, 1, 0)}, // parallel
    };
    for (const Case& c : cases)
    {
        Matrix3x3 m;
        m.SetRotationFromTo(c.a, c.b);
        ExpectNear(m.Transform(c.a), c.b, 1e-6f);
        // A rotation: determinant 1.
        Vector3 r0 = m.GetRow(0), r1 = m.GetRow(1), r2 = m.GetRow(2);
        // A mirror could also take a to b, but its determinant would be -1.
        EXPECT_NEAR(Vector3::Dot(Vector3::Cross(r0, r1), r2), 1.0f, 1e-5f);
        // The renderer's name for the same builder gives the same bits.
        Matrix3x3 between;
        between.FromRotationBetween(c.a, c.b);
        for (int i = 0; i < 9; ++i)
        {
            EXPECT_EQ(between[i], m[i]) << i;
        }
    }
}

TEST(Matrix, DecomposeScaledRotationAndMirror)
{
    Matrix4x4 rotation;
    rotation.SetRotationZ(0.5f);
    Matrix4x3 r;
    r.FromMatrix4x4(rotation);

    Matrix4x3 scaled = r;
    for (int row = 0; row < 3; ++row)
    {
        // Multiplies the rows by 2, 3 and 4, so that a swapped axis would show in the recovered
        // scale.
        scaled.SetRow(row, r.GetRow(row) * float(row + 2));
    }
    scaled.SetRow(3, Vector3(1, 2, 3));
    Matrix3x3 outRotation;
    Vector3 translation, scale;
    scaled.Decompose(outRotation, translation, scale);
    EXPECT_EQ(translation, Vector3(1, 2, 3));
    ExpectNear(scale, Vector3(2, 3, 4), 1e-6f);
    for (int row = 0; row < 3; ++row)
    {
        ExpectNear(outRotation.GetRow(row), r.GetRow(row), 1e-6f);
    }

    Matrix4x3 mirror = r;
    mirror.SetRow(0, -r.GetRow(0));
    mirror.Decompose(outRotation, translation, scale);
    // A mirror cannot be assigned to one axis afterwards, so all three scales turn negative. Row 0
    // of the rotation then regains its original sign and rows 1 and 2 are negated; multiplied by
    // -1 they give the mirrored matrix again.
    EXPECT_EQ(scale, Vector3(-1, -1, -1));
    ExpectNear(outRotation.GetRow(0), r.GetRow(0), 1e-6f);
    ExpectNear(outRotation.GetRow(1), -r.GetRow(1), 1e-6f);
    ExpectNear(outRotation.GetRow(2), -r.GetRow(2), 1e-6f);

    Matrix4x3 flat = Matrix4x3::Identity;
    flat.SetRow(1, Vector3::Zero);
    flat.Decompose(outRotation, translation, scale);
    // A row of length 0 is not divided by its length: scale and row both stay 0, so the rotation
    // part is not a full rotation here.
    EXPECT_EQ(scale, Vector3(1, 0, 1));
    EXPECT_EQ(outRotation.GetRow(1), Vector3::Zero);

    Quaternion q;
    scaled.DecomposeQuaternion(q, translation, scale);
    // A quaternion stores half the angle, so the turn of 0.5 appears as the sine and cosine of
    // 0.25.
    EXPECT_NEAR(q.z, std::sin(0.25f), 1e-6f);
    EXPECT_NEAR(q.w, std::cos(0.25f), 1e-6f);
}

TEST(Matrix, TextForm)
{
    String text("old");
    // The old text is replaced, not added to.
    EXPECT_TRUE(Matrix4x4::Identity.ToString(text));
    EXPECT_EQ(text, "[1 0 0 0][0 1 0 0][0 0 1 0][0 0 0 1]");

    Matrix4x4 m = RotationZWithTranslation(0.3f, Vector3(0.1f, -2, 1e-7f));
    m(0, 3) = 5.0f;
    m.ToString(text);
    Matrix4x4 back;
    EXPECT_TRUE(back.FromString(text));
    // Exact equality needs enough digits in the text for each float to return to the same value,
    // 1e-7 included; a fixed six decimals would lose it.
    EXPECT_EQ(back, m);

    Matrix4x3 packed;
    packed.FromMatrix4x4(m);
    packed.ToString(text);
    Matrix4x3 packedBack;
    EXPECT_TRUE(packedBack.FromString(text));
    EXPECT_EQ(0, std::memcmp(packedBack.mElements, packed.mElements, sizeof(packed.mElements)));
    Matrix4x3::Identity.ToString(text);
    // Each bracket group is a column, so four rows of three give three groups of four numbers.
    EXPECT_EQ(text, "[1 0 0 0][0 1 0 0][0 0 1 0]");
}

TEST(Matrix, ReadsTextForms)
{
    struct Case
    {
        const char* text;
        bool ok;
        int row, column; // an element to check
        float value;
    };
    // Groups are columns: the 7 closing the third group is row 3, column 2. After a failure the
    // numbers read so far remain, such as the 4 in an unfinished group. The d exponent in 2.5d+1
    // is accepted but does not scale the value, while E-1 turns -1.5 into -0.15.
    const Case cases[] = {
        {"[1 0 0 5][0 1 0 6][0 0 1 7][0 0 0 1]", true, 3, 2, 7},
        {"[1 0 0 0][0 1 0 0][0 0 1 0][0 0 0 x]", false, 3, 3, 0},
        {"[1 0 0 0][0 1 0 0][0 0 1 0][0 0 4 ", false, 2, 3, 4}, // the text ends inside a group
        {"1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1", true, 0, 0, 1},
        {"[1,0,0,0][0 1 0 0][0 0 1 0][0 0 0 1]", false, 1, 0, 0},
        {"[2 0 0 0][0 1 0 0][0 0 1 0][0 0 0 1] x", false, 0, 0, 2},
        {"[1 0 0 0][0 1 0 0][0 0 1 0][0 0 0 -", false, 3, 3, 0},
        {"[1 0 0 0][0 1 0 0][0 0 1 0][0 0 - 1]", true, 2, 3, 0}, // a lone sign reads as 0
        {"[1 0 0 0][0 1 0 0][0 0 1 0][0 0 0 1e", false, 3, 3, 1},
        {"[1 0 0 0][0 1 0 0][0 0 1 0][0 0 0 1e+", false, 3, 3, 1},
        {"[1 0 0 0][0 1 0 0][0 0 1 0][0 0 0 2.5d+1]", true, 3, 3, 2.5f},
        {"[1 0 0 0][0 1 0 0][0 0 1 0][0 0 0 -1.5E-1]", true, 3, 3, -0.15f},
        {"", false, 1, 1, 1},
    };
    for (const Case& c : cases)
    {
        Matrix4x4 m = Matrix4x4::Zero;
        EXPECT_EQ(m.FromString(String(c.text)), c.ok) << c.text;
        EXPECT_EQ(m(c.row, c.column), c.value) << c.text;
    }

    Matrix4x4 translation;
    translation.FromString(String("[1 0 0 5][0 1 0 6][0 0 1 7][0 0 0 1]"));
    EXPECT_EQ(translation.GetTranslation(), Vector3(5, 6, 7));

    Matrix4x3 packed;
    EXPECT_FALSE(packed.FromString(String("[1 0 0 5][0 1 0 6]")));
    // Two of the three groups were present. The 5 and 6 are kept, and the elements of the missing
    // group have the values of the identity: 0 for the translation's z and 1 on the diagonal.
    EXPECT_EQ(packed.GetRow(3), Vector3(5, 6, 0));
    EXPECT_EQ(packed(2, 2), 1.0f);
}

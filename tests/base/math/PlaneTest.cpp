/*
 * Exercises the plane helpers with GoogleTest. A plane is a Vector4 whose xyz is the normal n and
 * whose w is an offset, so n·p + w is the signed distance of p when n has unit length, and 0 on
 * the plane. Tables of hand-computed cases drive many of the tests, with a few direct calls for
 * general positions. Output arguments are often filled with marker values such as 9 or 7 before a
 * call, so a check can tell what was written from what was left alone. The tests share no mutable
 * state and can run in any order.
 */
#include "base/math/Plane.h"

#include "base/math/Box.h"
#include "base/math/Matrix.h"
#include "tests/base/math/PolygonTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace
{

const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kInfinity = std::numeric_limits<float>::infinity();

// With the default tolerance of 0 the values must compare equal. -0 still matches 0, which matters
// because cross products and negations readily yield -0, while a NaN component fails.
void ExpectVector(const Vector3& actual, const Vector3& expected, float tolerance = 0.0f)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

void ExpectPlane(const Vector4& actual, const Vector4& expected, float tolerance = 0.0f)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
    EXPECT_NEAR(actual.w, expected.w, tolerance);
}

} // namespace

// The test is on the binary exponent alone. 0.75 is 1.5 * 2^-1, so it passes at limit -1, while
// 1.0 is 2^0 and fails there. Infinity and NaN fail even at 127, the largest exponent a finite
// float can have.
TEST(PlaneTest, IsNearlyZero)
{
    struct Case
    {
        float x;
        int limit;
        bool nearlyZero;
    };
    const Case cases[] = {
        {std::ldexp(1.0f, -80), -80, true},
        {std::ldexp(1.0f, -79), -80, false},
        {-std::ldexp(1.0f, -80), -80, true},
        {std::ldexp(1.9f, -80), -80, true}, // below 2^(limit + 1)
        {0.0f, -80, true},
        {-0.0f, -126, true},
        {0.0f, -127, true},
        {std::numeric_limits<float>::denorm_min(), -80, true},
        {0.75f, -1, true},
        {1.0f, -1, false},
        {1.0f, 0, true},
        {kInfinity, 127, false},
        {kNaN, 127, false},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(IsNearlyZero(c.x, c.limit), c.nearlyZero) << c.x << " limit " << c.limit;
    }
    // Without a limit the answers switch between 2^-80 and 2^-79, as they do in the table for a
    // limit of -80.
    EXPECT_TRUE(IsNearlyZero(std::ldexp(1.0f, -80)));
    EXPECT_FALSE(IsNearlyZero(std::ldexp(1.0f, -79)));
}

// A result of -1 stands for a denominator too close to zero to divide by. Equality is decided
// before that: 0 over 0 gives 1, whereas 1 over 0 gives -1.
TEST(PlaneTest, SafeDivide)
{
    struct Case
    {
        float num;
        float den;
        float result;
    };
    const Case cases[] = {
        {3, 3, 1},          {1, 1e-7f, -1}, {1, 2, 0.5f},      {0, 0, 1}, // equal, so exactly 1 rather than 0 / 0
        {-6, 3, -2},        {1, 0, -1},     {2e-5f, 1e-5f, 2},            // the denominator is small but not vanishing
        {2e-6f, 1e-6f, -1},                                               // below 2^-19
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(SafeDivide(c.num, c.den), c.result) << c.num << " / " << c.den;
    }
}

TEST(PlaneTest, PlaneFromPoints)
{
    Vector4 plane;
    // The normal follows (second - first) x (third - first), so the winding picks the side it
    // faces: here x cross y gives +z.
    EXPECT_TRUE(PlaneFromPoints(plane, Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(0, 1, 0)));
    ExpectPlane(plane, Vector4(0, 0, 1, 0));

    // These points wind the other way, giving -z. The offset is -(n·p) = -(-1 * 2) = 2 for any of
    // the three points.
    EXPECT_TRUE(PlaneFromPoints(plane, Vector3(0, 0, 2), Vector3(0, 1, 2), Vector3(1, 0, 2)));
    ExpectPlane(plane, Vector4(0, 0, -1, 2));

    // Collinear: the (zero) cross product is stored and the distance kept.
    plane = Vector4(9, 9, 9, 7);
    EXPECT_FALSE(PlaneFromPoints(plane, Vector3(0, 0, 0), Vector3(1, 1, 1), Vector3(2, 2, 2)));
    ExpectPlane(plane, Vector4(0, 0, 0, 7));
}

TEST(PlaneTest, PlaneDistanceToSphere)
{
    // The result is the signed distance of the centre minus the radius: 4 - 1 - 0.5 = 2.5. Behind
    // the plane the radius is still subtracted, giving -4 - 1 - 0.5 = -5.5, so a negative result
    // alone does not mean that the sphere is wholly behind.
    EXPECT_EQ(PlaneDistanceToSphere(Vector4(0, 0, 1, -1), Sphere(Vector3(5, 5, 4), 0.5f)), 2.5f);
    EXPECT_EQ(PlaneDistanceToSphere(Vector4(0, 0, 1, -1), Sphere(Vector3(5, 5, -4), 0.5f)), -5.5f);
}

TEST(PlaneTest, MakeTangentBasis)
{
    Vector3 t1;
    Vector3 t2;
    // In both axis cases t1 x t2 equals the normal, here (0, -1, 0) x (1, 0, 0) = (0, 0, 1).
    // Swapping the two outputs would flip that handedness.
    MakeTangentBasis(Vector3(0, 0, 1), t1, t2);
    ExpectVector(t1, Vector3(0, -1, 0));
    ExpectVector(t2, Vector3(1, 0, 0));
    MakeTangentBasis(Vector3(1, 0, 0), t1, t2);
    ExpectVector(t1, Vector3(0, 0, 1));
    ExpectVector(t2, Vector3(0, -1, 0));

    // A normal with no zero component has no tidy expected tangents, so the checks below ask for
    // unit length and mutual right angles instead. Its squared length starts at 0.98, hence the
    // normalising.
    Vector3 n(0.3f, -0.5f, 0.8f);
    n.Normalise();
    MakeTangentBasis(n, t1, t2);
    EXPECT_NEAR(Vector3::Dot(t1, t1), 1.0f, 1e-6f);
    EXPECT_NEAR(Vector3::Dot(t2, t2), 1.0f, 1e-6f);
    EXPECT_NEAR(Vector3::Dot(t1, n), 0.0f, 1e-6f);
    EXPECT_NEAR(Vector3::Dot(t2, n), 0.0f, 1e-6f);
    EXPECT_NEAR(Vector3::Dot(t1, t2), 0.0f, 1e-6f);
}

TEST(PlaneTest, IntersectPlanes)
{
    struct Case
    {
        Vector4 a;
        Vector4 b;
        Vector3 direction;
        Vector3 point;
    };
    // The direction is a x b, so swapping the planes would reverse it. The point has 0 in the
    // coordinate named beside each case, the one along which the line runs; the other two follow
    // from the planes, as in x = 1 and y = 2 for the first case.
    const Case cases[] = {
        {Vector4(1, 0, 0, -1), Vector4(0, 1, 0, -2), Vector3(0, 0, 1), Vector3(1, 2, 0)}, // z chosen
        {Vector4(0, 1, 0, -3), Vector4(0, 0, 1, -4), Vector3(1, 0, 0), Vector3(0, 3, 4)}, // x chosen
        {Vector4(0, 0, 1, -4), Vector4(1, 0, 0, -1), Vector3(0, 1, 0), Vector3(1, 0, 4)}, // y chosen
    };
    for (const Case& c : cases)
    {
        Vector3 point;
        Vector3 direction;
        ASSERT_TRUE(IntersectPlanes(c.a, c.b, point, direction));
        ExpectVector(direction, c.direction);
        ExpectVector(point, c.point);
    }

    // A slanted pair: the point lies on both planes.
    Vector4 a(0.6f, 0.8f, 0, -2);
    Vector4 b(0, 0.6f, 0.8f, 1);
    Vector3 point;
    Vector3 direction;
    ASSERT_TRUE(IntersectPlanes(a, b, point, direction));
    EXPECT_NEAR(Vector3::Dot(a.GetVector3(), point) + a.w, 0.0f, 1e-6f);
    EXPECT_NEAR(Vector3::Dot(b.GetVector3(), point) + b.w, 0.0f, 1e-6f);

    // Opposite normals make the planes parallel and their cross product zero. The 7s show that
    // this zero really is stored by the failing call.
    direction = Vector3(7, 7, 7);
    EXPECT_FALSE(IntersectPlanes(Vector4(0, 0, 1, 0), Vector4(0, 0, -1, 5), point, direction));
    ExpectVector(direction, Vector3(0, 0, 0)); // written even on failure
}

TEST(PlaneTest, ClipPolygonByPlane)
{
    // Keeps points with x - 1 >= 0.
    const Vector4 xAtLeast1(1, 0, 0, -1);
    struct Case
    {
        const char* name;
        Array<Vector3> in;
        std::vector<Vector3> out;
        bool result;
    };
    // In these cases the result is true exactly when at least two points remain. Two input points
    // are treated as an open segment, not as a closed loop: a crossing adds one point, placed
    // after the kept end, and a segment wholly in front keeps its order.
    const Case cases[] = {
        {"square",
         Polygon({Vector3(0, 0, 0), Vector3(2, 0, 0), Vector3(2, 2, 0), Vector3(0, 2, 0)}),
         {Vector3(1, 0, 0), Vector3(2, 0, 0), Vector3(2, 2, 0), Vector3(1, 2, 0)},
         true},
        // Output starts with the last input point when that one is in front.
        {"last point in front",
         Polygon({Vector3(0, 0, 0), Vector3(2, 0, 0), Vector3(2, 2, 0)}),
         {Vector3(2, 2, 0), Vector3(1, 1, 0), Vector3(1, 0, 0), Vector3(2, 0, 0)},
         true},
        {"wholly behind", Polygon({Vector3(0, 0, 0), Vector3(0.5f, 0, 0), Vector3(0, 1, 0)}), {}, false},
        {"single point in front", Polygon({Vector3(3, 0, 0)}), {Vector3(3, 0, 0)}, false},
        {"no points", Polygon({}), {}, false},
        // A point on the plane is kept and makes no crossing point.
        {"vertex on the plane",
         Polygon({Vector3(0, 0, 0), Vector3(1, 1, 0), Vector3(0, 2, 0)}),
         {Vector3(1, 1, 0)},
         false},
        {"segment crossing", Polygon({Vector3(0, 0, 0), Vector3(2, 0, 0)}), {Vector3(2, 0, 0), Vector3(1, 0, 0)}, true},
        {"segment crossing the other way",
         Polygon({Vector3(3, 1, 0), Vector3(-1, 1, 0)}),
         {Vector3(3, 1, 0), Vector3(1, 1, 0)},
         true},
        {"segment in front", Polygon({Vector3(1, 0, 0), Vector3(2, 5, 0)}), {Vector3(1, 0, 0), Vector3(2, 5, 0)}, true},
        {"segment behind", Polygon({Vector3(0, 0, 0), Vector3(-2, 5, 0)}), {}, false},
        {"segment touching", Polygon({Vector3(0, 0, 0), Vector3(1, 0, 0)}), {Vector3(1, 0, 0)}, false},
    };
    for (const Case& c : cases)
    {
        // The stale point must be gone afterwards, so the call has to replace the contents of its
        // output rather than append to them.
        Array<Vector3> out = Polygon({Vector3(9, 9, 9)});
        EXPECT_EQ(ClipPolygonByPlane(xAtLeast1, c.in, out), c.result) << c.name;
        EXPECT_EQ(Points(out), c.out) << c.name;
    }

    // The same array as input and output.
    Array<Vector3> square = Polygon({Vector3(0, 0, 0), Vector3(2, 0, 0), Vector3(2, 2, 0), Vector3(0, 2, 0)});
    // Clipping in place must not overwrite points that are still to be read. Two corners survive
    // and two crossings join them, making 4.
    EXPECT_TRUE(ClipPolygonByPlane(xAtLeast1, square, square));
    EXPECT_EQ(square.GetCount(), 4);
}

TEST(PlaneTest, AllPointsBehindPlane)
{
    // Behind means strictly negative: a point at y = 0 lies on the plane and makes the answer
    // false. With no points the answer is true, so callers that need at least one point must check
    // for that themselves.
    const Vector4 plane(0, 1, 0, 0);
    EXPECT_TRUE(AllPointsBehindPlane(plane, Polygon({})));
    EXPECT_TRUE(AllPointsBehindPlane(plane, Polygon({Vector3(0, -1, 0), Vector3(5, -0.001f, 0)})));
    EXPECT_FALSE(AllPointsBehindPlane(plane, Polygon({Vector3(0, -1, 0), Vector3(5, 0, 0)})));
}

TEST(PlaneTest, TransformPlaneToLocal)
{
    const Vector4 xIs5(1, 0, 0, -5);
    Vector4 out;

    Matrix4x4 translated;
    translated.SetTranslation(Vector3(2, 0, 0));
    // With a frame moved by t, the local offset is w + n·t = -5 + 2 = -3: world x = 5 is local x =
    // 3.
    TransformPlaneToLocal(xIs5, translated, out);
    ExpectPlane(out, Vector4(1, 0, 0, -3));

    Matrix4x3 translated3;
    translated3.FromMatrix4x4(translated);
    TransformPlaneToLocal(xIs5, translated3, out);
    ExpectPlane(out, Vector4(1, 0, 0, -3));

    Matrix3x3 rotated;
    rotated.SetRotationZ(1.5707964f);
    // The local normal holds n dotted with each matrix row. Row 0 is (0, 1, 0) and row 1 is (-1,
    // 0, 0) after a quarter turn, which gives (0, -1, 0). The tolerance absorbs a cosine that is
    // not exactly 0.
    TransformPlaneToLocal(xIs5, rotated, out);
    ExpectPlane(out, Vector4(0, -1, 0, -5), 1e-6f);

    Matrix4x4 scaled;
    scaled.SetScale(Vector3(2, 2, 2));
    // Row 3 holds the translation. A local x maps to 2x + 1, so world 5 is local 2; the output is
    // rescaled to a unit normal, (2, 0, 0, -4) becoming (1, 0, 0, -2).
    scaled(3, 0) = 1;
    TransformPlaneToLocal(xIs5, scaled, out);
    ExpectPlane(out, Vector4(1, 0, 0, -2), 1e-6f);

    // A local point and its image agree on the side and, up to the scale, on the distance.
    Matrix4x4 m;
    // Rotation plus translation has no scale, so both distances must match directly. The local
    // origin isolates the offset, since its local distance is just out.w.
    m.SetRotationX(0.4f);
    m(3, 0) = 1;
    m(3, 1) = -2;
    m(3, 2) = 0.5f;
    Vector4 plane(0.48f, 0.6f, 0.64f, 1.5f);
    TransformPlaneToLocal(plane, m, out);
    const Vector3 locals[] = {Vector3(0, 0, 0), Vector3(3, -1, 2), Vector3(-4, 0.5f, -6)};
    for (const Vector3& p : locals)
    {
        float world = Vector3::Dot(plane.GetVector3(), m.TransformPoint(p)) + plane.w;
        float local = Vector3::Dot(out.GetVector3(), p) + out.w;
        EXPECT_NEAR(local, world, 1e-5f);
    }
}

TEST(PlaneTest, PlaneToMatrix)
{
    const Vector4 zIs3(0, 0, 1, -3);
    Matrix4x4 m;
    PlaneToMatrix(zIs3, m);
    // Rows 0 and 1 are the tangents expected from MakeTangentBasis for this normal, row 2 is the
    // normal, and row 3 is -w * n = (0, 0, 3), the point of the plane nearest the origin.
    const Matrix4x4 expected(0, -1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 3, 1);
    for (int i = 0; i < 16; ++i)
    {
        EXPECT_EQ(m[i], expected[i]) << i;
    }
    Matrix4x3 m3;
    // The 4x3 form must hold the same rows without the constant last column.
    PlaneToMatrix(zIs3, m3);
    for (int r = 0; r < 4; ++r)
    {
        for (int c = 0; c < 3; ++c)
        {
            EXPECT_EQ(m3(r, c), expected(r, c));
        }
    }
}

TEST(PlaneTest, ClipRangeToSlab)
{
    struct Case
    {
        Vector3 origin;
        Vector3 direction;
        float t0;
        float t1;
        bool result;
        float tMin;
        float tMax;
    };
    const Vector4 xIs0(1, 0, 0, 0);
    // The slab reaches 1 to either side of x = 0. The entry and exit times solve x = -1 and x = 1,
    // and are ordered even for a negative direction: -2 gives -0.5 to 0.5. They are then cut to
    // [t0, t1], so 0.5 to 10 against -1 to 1 leaves 0.5 to 1.
    const Case cases[] = {
        {Vector3(0, 0, 0), Vector3(1, 0, 0), -10, 10, true, -1, 1},
        {Vector3(0, 0, 0), Vector3(1, 0, 0), 2, 10, false, -1, 1}, // outputs hold the unclipped interval
        {Vector3(0, 0, 0), Vector3(1, 0, 0), 0.5f, 10, true, 0.5f, 1},
        {Vector3(0, 0, 0), Vector3(-2, 0, 0), -10, 10, true, -0.5f, 0.5f},
        {Vector3(0.5f, 0, 0), Vector3(0, 1, 0), 3, 4, true, 3, 4}, // parallel, inside
        {Vector3(-1, 7, 0), Vector3(0, 1, 0), 3, 4, true, 3, 4},   // parallel, on the slab's face
        {Vector3(2, 0, 0), Vector3(0, 1, 0), 3, 4, false, 9, 9},   // parallel, outside: outputs untouched
    };
    for (const Case& c : cases)
    {
        // The 9s reveal the parallel miss, where neither output is written.
        float tMin = 9;
        float tMax = 9;
        EXPECT_EQ(ClipRangeToSlab(xIs0, c.origin, c.direction, tMin, tMax, 1, c.t0, c.t1), c.result);
        EXPECT_EQ(tMin, c.tMin);
        EXPECT_EQ(tMax, c.tMax);
    }
}

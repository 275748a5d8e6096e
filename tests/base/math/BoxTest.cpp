/*
 * Exercises bounding boxes and bounding spheres by comparing their results with bounds worked out
 * by hand. A box is two corners, mMin and mMax, and is valid when mMin does not exceed mMax on any
 * axis; growing, moving and measuring each have a defined answer for invalid boxes too.
 * ExpectVector and ExpectBox do the comparing, exactly unless a tolerance is passed. Exact
 * comparison works because many inputs are small integers or binary fractions, which floats hold
 * without rounding. The tests share no mutable state, so their order does not matter.
 */
#include "base/math/Box.h"

#include "base/containers/String.h"
#include "base/files/MemoryBufferStream.h"
#include "base/math/Matrix.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>

namespace
{

const float kNaN = std::numeric_limits<float>::quiet_NaN();

// Tolerance 0 selects EXPECT_EQ, under which -0 equals 0 and a NaN never matches, not even another
// NaN. The checks are non-fatal, so one failure still reports the remaining components.
void ExpectVector(const Vector3& actual, const Vector3& expected, float tolerance = 0.0f)
{
    if (tolerance == 0.0f)
    {
        EXPECT_EQ(actual.x, expected.x);
        EXPECT_EQ(actual.y, expected.y);
        EXPECT_EQ(actual.z, expected.z);
    }
    else
    {
        EXPECT_NEAR(actual.x, expected.x, tolerance);
        EXPECT_NEAR(actual.y, expected.y, tolerance);
        EXPECT_NEAR(actual.z, expected.z, tolerance);
    }
}

// Compares the raw corners without asking IsValid, so inverted boxes such as Box::Empty can be
// expected results as well.
void ExpectBox(const Box& actual, const Box& expected, float tolerance = 0.0f)
{
    ExpectVector(actual.mMin, expected.mMin, tolerance);
    ExpectVector(actual.mMax, expected.mMax, tolerance);
}

} // namespace

TEST(BoxTest, Constants)
{
    // Empty is inverted as far as floats allow: the first real point is below its minimum and
    // above its maximum, so a plain min/max merge replaces both corners.
    ExpectBox(Box::Empty, Box(Vector3(FLT_MAX, FLT_MAX, FLT_MAX), Vector3(-FLT_MAX, -FLT_MAX, -FLT_MAX)));
    EXPECT_FALSE(Box::Empty.IsValid());
    ExpectBox(Box::Unit, Box(Vector3(-1, -1, -1), Vector3(1, 1, 1)));
    EXPECT_TRUE(Box::Infinite.IsValid());
    // The literal rounds to FLT_MAX, so the bound of Infinite is the largest finite float and not
    // an IEEE infinity.
    EXPECT_EQ(Box::Infinite.mMax.z, 3.4028235e38f);
    EXPECT_EQ(Sphere::Zero.mRadius, 0.0f);
}

TEST(BoxTest, Validity)
{
    struct Case
    {
        Box box;
        bool valid;
    };
    // One inverted axis is enough to make a box invalid, and so is a NaN in either corner.
    // Validity therefore has to be phrased as min <= max, which is false for NaN; a test for min >
    // max would let the NaN boxes through.
    const Case cases[] = {
        {Box::Unit, true},
        {Box(Vector3(1, 2, 3), Vector3(1, 2, 3)), true}, // flat on every axis
        {Box(Vector3(0, 0, 2), Vector3(1, 1, 1)), false},
        {Box(Vector3(0, kNaN, 0), Vector3(1, 1, 1)), false},
        {Box(Vector3(0, 0, 0), Vector3(1, 1, kNaN)), false},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(c.box.IsValid(), c.valid);
    }
}

TEST(BoxTest, ExtendIgnoresInvalidBoxes)
{
    Box box = Box::Empty;
    Box unitCube(Vector3(0, 0, 0), Vector3(1, 1, 1));
    box.Extend(unitCube);
    ExpectBox(box, unitCube);

    // The second box is inverted on x alone (5 > 4), and the third has a single NaN. A merge axis
    // by axis would still pick up 6 or 9 from their other bounds, so the whole box has to be
    // rejected before anything is merged.
    const Box invalid[] = {Box::Empty, Box(Vector3(5, 5, 5), Vector3(4, 6, 6)),
                           Box(Vector3(-9, -9, kNaN), Vector3(9, 9, 9))};
    for (const Box& other : invalid)
    {
        Box grown = unitCube;
        grown.Extend(other);
        ExpectBox(grown, unitCube);
    }

    // Only the bounds that reach further move: x minimum from 0 to -1 and y maximum from 1 to 3.
    // The z range 0.5 to 0.5 lies within 0 to 1 and changes nothing.
    box.Extend(Box(Vector3(-1, 0.5f, 0.5f), Vector3(0.5f, 3, 0.5f)));
    ExpectBox(box, Box(Vector3(-1, 0, 0), Vector3(1, 3, 1)));
}

TEST(BoxTest, SetFromPoints)
{
    Array<Vector3> points;
    // Starts from a valid box to show that the old contents are discarded: with no points the
    // result is Empty, not Unit.
    Box box = Box::Unit;
    box.SetFromPoints(points);
    ExpectBox(box, Box::Empty);

    points.Add(Vector3(1, 2, 3));
    box.SetFromPoints(points);
    ExpectBox(box, Box(Vector3(1, 2, 3), Vector3(1, 2, 3)));
    EXPECT_TRUE(box.IsValid());

    points.Add(Vector3(-1, 5, 0));
    points.Add(Vector3(0, 0, 4));
    box.SetFromPoints(points);
    // The bounds come from different points: x runs from -1 (second point) to 1 (first), y from 0
    // (third) to 5 (second), z from 0 (second) to 4 (third).
    ExpectBox(box, Box(Vector3(-1, 0, 0), Vector3(1, 5, 4)));
}

TEST(BoxTest, ExtendBySphere)
{
    Box box = Box::Empty;
    // The sphere adds centre minus radius and centre plus radius on each axis, here 1 - 0.5 and 1
    // + 0.5 on x. The unit sphere added next lowers the minimum to -1 but leaves the maximum, as 1
    // is below 1.5, 2.5 and 3.5.
    box.ExtendBySphere(Sphere(Vector3(1, 2, 3), 0.5f));
    ExpectBox(box, Box(Vector3(0.5f, 1.5f, 2.5f), Vector3(1.5f, 2.5f, 3.5f)));
    box.ExtendBySphere(Sphere(Vector3(0, 0, 0), 1));
    ExpectBox(box, Box(Vector3(-1, -1, -1), Vector3(1.5f, 2.5f, 3.5f)));
}

TEST(BoxTest, Corners)
{
    Box box(Vector3(1, 2, 3), Vector3(4, 5, 6));
    Vector3 corners[8];
    box.GetCorners(corners);
    // The corner index is a bit mask: bit 0 takes the maximum x, bit 1 the maximum y and bit 2 the
    // maximum z. Corner 6 is binary 110, so it has minimum x with maximum y and z: (1, 5, 6).
    ExpectVector(corners[0], box.mMin);
    ExpectVector(corners[1], Vector3(4, 2, 3));
    ExpectVector(corners[2], Vector3(1, 5, 3));
    ExpectVector(corners[4], Vector3(1, 2, 6));
    ExpectVector(corners[6], Vector3(1, 5, 6));
    ExpectVector(corners[7], box.mMax);
}

TEST(BoxTest, Distances)
{
    struct Case
    {
        Vector3 p;
        float distanceSquared;
        float maxDistanceSquared;
        Vector3 nearestCorner;
    };
    // The distance sums the squared overshoot of each axis, and the maximum distance goes to the
    // farthest corner. For (-2, 3, -1) the overshoots are 1, 2 and 0, giving 5; the farthest
    // corner (1, -1, 1) is 3, 4 and 2 away, giving 29. The nearest corner is chosen axis by axis,
    // even for points inside the box.
    const Case cases[] = {
        {Vector3(0, 0, 0), 0, 3, Vector3(1, 1, 1)}, // the centre takes max
        {Vector3(3, 0, 0), 4, 16 + 1 + 1, Vector3(1, 1, 1)},
        {Vector3(1, 1, 1), 0, 12, Vector3(1, 1, 1)}, // on the surface
        {Vector3(-2, 3, -1), 1 + 4 + 0, 9 + 16 + 4, Vector3(-1, 1, -1)},
        {Vector3(-0.5f, 0.5f, -3), 4, 2.25f + 2.25f + 16, Vector3(-1, 1, -1)},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(Box::Unit.DistanceSquared(c.p), c.distanceSquared);
        EXPECT_EQ(Box::Unit.MaxDistanceSquared(c.p), c.maxDistanceSquared);
        ExpectVector(Box::Unit.NearestCorner(c.p), c.nearestCorner);
    }
    // Invalid boxes report FLT_MAX. Without that case the NaN box could look as if it held the
    // origin, because no comparison with its bound succeeds.
    EXPECT_EQ(Box::Empty.DistanceSquared(Vector3(0, 0, 0)), FLT_MAX);
    EXPECT_EQ(Box(Vector3(0, 0, 0), Vector3(kNaN, 1, 1)).DistanceSquared(Vector3(0, 0, 0)), FLT_MAX);
}

TEST(BoxTest, TransformEnclosesTheMovedBox)
{
    Matrix4x4 rotation;
    rotation.SetRotationZ(0.78539816f);
    Matrix4x4 translation;
    translation.SetTranslation(Vector3(10, 0, 0));
    // The left factor is applied first: corners turn about the origin and then move by 10 along x.
    // The other order would swing the translation round as well.
    Matrix4x4 m = Matrix4x4::Multiply(rotation, translation);
    Matrix4x3 m3;
    m3.FromMatrix4x4(m);

    // An eighth of a turn puts the corners of the 2 by 2 square on the axes, sqrt(2) from the
    // centre, so the enclosing box grows from 1 to about 1.414 on x and y while z keeps its range.
    const float s = std::sqrt(2.0f);
    const Box expected(Vector3(10 - s, -s, -1), Vector3(10 + s, s, 1));
    Box a = Box::Unit;
    a.Transform(m);
    ExpectBox(a, expected, 1e-5f);
    Box b = Box::Unit;
    b.Transform(m3);
    ExpectBox(b, a); // the two matrix forms do the same arithmetic

    // The result holds every transformed corner, and each bound is reached by one of them.
    Box box(Vector3(-1, 2, 0.5f), Vector3(3, 2.5f, 4));
    Box moved = box;
    moved.Transform(m);
    Vector3 corners[8];
    box.GetCorners(corners);
    Box around = Box::Empty;
    for (const Vector3& corner : corners)
    {
        Vector3 p = m.TransformPoint(corner);
        // A box made of one point is flat but valid, so Extend accepts it and around becomes the
        // tight bound of the eight moved corners.
        around.Extend(Box(p, p));
    }
    ExpectBox(moved, around, 1e-5f);

    // Invalid boxes come back unchanged from both matrix forms. Transforming the corners of
    // Box::Empty would push values near FLT_MAX through the arithmetic.
    Box invalid(Vector3(1, 1, 1), Vector3(0, 0, 0));
    invalid.Transform(m);
    ExpectBox(invalid, Box(Vector3(1, 1, 1), Vector3(0, 0, 0)));
    invalid.Transform(m3);
    ExpectBox(invalid, Box(Vector3(1, 1, 1), Vector3(0, 0, 0)));
}

TEST(BoxTest, ExtendByTransformed)
{
    Matrix4x4 m;
    m.SetTranslation(Vector3(5, 0, 0));
    Box box = Box::Unit;
    // The moved unit box spans x from 4 to 6. The union with -1 to 1 is one box from -1 to 6, the
    // gap between them included.
    box.ExtendByTransformed(Box::Unit, m);
    ExpectBox(box, Box(Vector3(-1, -1, -1), Vector3(6, 1, 1)));
    box.ExtendByTransformed(Box::Empty, m);
    ExpectBox(box, Box(Vector3(-1, -1, -1), Vector3(6, 1, 1)));

    Box empty = Box::Empty;
    // Growing an empty box gives just the moved box, with no trace of the FLT_MAX bounds.
    empty.ExtendByTransformed(Box::Unit, m);
    ExpectBox(empty, Box(Vector3(4, -1, -1), Vector3(6, 1, 1)));
}

TEST(BoxTest, Text)
{
    String text;
    EXPECT_TRUE(Box::Unit.ToText(text));
    EXPECT_STREQ(text.GetText(), "(-1.000000, -1.000000, -1.000000) - (1.000000, 1.000000, 1.000000)");

    Box box = Box::Empty;
    EXPECT_TRUE(box.FromText(text));
    ExpectBox(box, Box::Unit);

    // The text has six decimals, so 1e-7 is written as 0.000000 and reads back as 0. The box is
    // also inverted on z (3 against 1e-7), which stops neither writing nor reading.
    Box odd(Vector3(0.25f, -1e6f, 3), Vector3(7.5f, 2, 1e-7f));
    odd.ToText(text);
    EXPECT_TRUE(box.FromText(text));
    ExpectBox(box, Box(Vector3(0.25f, -1e6f, 3), Vector3(7.5f, 2, 0)));

    // A single triple: the three numbers read are kept.
    box = Box::Empty;
    // A failed read is not rolled back: mMin is already overwritten while mMax keeps its old
    // value. Callers must not rely on the box after false.
    EXPECT_FALSE(box.FromText(String("(1, 2, 3)")));
    ExpectBox(box, Box(Vector3(1, 2, 3), Box::Empty.mMax));
    EXPECT_FALSE(box.FromText(String("")));
    // Six bare numbers are refused, so the parentheses are part of the format.
    EXPECT_FALSE(box.FromText(String("1 2 3 4 5 6")));
}

TEST(BoxTest, Read)
{
    // The seventh value is a sentinel. A box takes six floats, 24 bytes, and the stream position
    // checked below shows that 99 was left unread.
    const float values[7] = {1, 2, 3, 4, 5, 6, 99};
    uint8_t bytes[sizeof values];
    std::memcpy(bytes, values, sizeof values);
    MemoryBufferStream stream(false, bytes, sizeof bytes);
    Box box;
    EXPECT_EQ(&box.Read(stream), &stream);
    EXPECT_FALSE(stream.HasError());
    ExpectBox(box, Box(Vector3(1, 2, 3), Vector3(4, 5, 6)));
    EXPECT_EQ(stream.GetPos(), 24u);

    // 20 bytes hold five floats, so the sixth read runs past the end. The failure shows only in
    // the stream's error state, as Read returns the stream and not a result.
    MemoryBufferStream truncated(false, bytes, 20);
    box.Read(truncated);
    EXPECT_TRUE(truncated.HasError());
}

TEST(SphereTest, FromPoints)
{
    Sphere two = Sphere::FromTwoPoints(Vector3(0, 0, 0), Vector3(4, 0, 0));
    ExpectVector(two.mCentre, Vector3(2, 0, 0));
    EXPECT_EQ(two.mRadius, 2.0f);

    // In a right-angled triangle the circumcentre is the middle of the hypotenuse, here between
    // (2, 0, 0) and (0, 2, 0), at sqrt(2) from all three points.
    Sphere right = Sphere::FromThreePoints(Vector3(0, 0, 0), Vector3(2, 0, 0), Vector3(0, 2, 0));
    ExpectVector(right.mCentre, Vector3(1, 1, 0), 1e-6f);
    EXPECT_NEAR(right.mRadius, std::sqrt(2.0f), 1e-6f);

    // Collinear points fall back to the centroid (multiplied by the float nearest a third).
    Sphere line = Sphere::FromThreePoints(Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(5, 0, 0));
    ExpectVector(line.mCentre, Vector3(6 * 0.33333334f, 0, 0));
    // The centroid is at x = 2 and the farthest point at 5, so the radius is 3. The expected
    // values repeat the multiplication by a third to match exactly.
    EXPECT_EQ(line.mRadius, 5 - 6 * 0.33333334f);

    Sphere tetra = Sphere::FromFourPoints(Vector3(0, 0, 0), Vector3(2, 0, 0), Vector3(0, 2, 0), Vector3(0, 0, 2));
    ExpectVector(tetra.mCentre, Vector3(1, 1, 1), 1e-6f);
    EXPECT_NEAR(tetra.mRadius, std::sqrt(3.0f), 1e-6f);

    // Four coplanar points: centroid and the farthest point.
    Sphere flat = Sphere::FromFourPoints(Vector3(0, 0, 0), Vector3(2, 0, 0), Vector3(2, 2, 0), Vector3(0, 2, 0));
    ExpectVector(flat.mCentre, Vector3(1, 1, 0));
    EXPECT_EQ(flat.mRadius, std::sqrt(2.0f));

    // Coincident points must not divide by zero.
    Sphere point = Sphere::FromFourPoints(Vector3(1, 1, 1), Vector3(1, 1, 1), Vector3(1, 1, 1), Vector3(1, 1, 1));
    ExpectVector(point.mCentre, Vector3(1, 1, 1));
    EXPECT_EQ(point.mRadius, 0.0f);
}

TEST(SphereTest, MinimumEnclosing)
{
    // A count of 0 permits a null array and gives the zero sphere.
    Sphere none = Sphere::MinimumEnclosing(nullptr, 0, 0);
    ExpectVector(none.mCentre, Vector3(0, 0, 0));
    EXPECT_EQ(none.mRadius, 0.0f);

    Vector3 a(3, 4, 5);
    const Vector3* one[] = {&a};
    Sphere single = Sphere::MinimumEnclosing(one, 1, 0);
    ExpectVector(single.mCentre, a);
    EXPECT_EQ(single.mRadius, 0.0f);

    Vector3 p0(0, 0, 0);
    Vector3 p1(4, 0, 0);
    const Vector3* two[] = {&p0, &p1};
    Sphere pair = Sphere::MinimumEnclosing(two, 2, 0);
    ExpectVector(pair.mCentre, Vector3(2, 0, 0));
    EXPECT_EQ(pair.mRadius, 2.0f);

    // The corners of a cube, with the centre and points inside it: the recursion reaches four support points.
    Vector3 cloud[] = {Vector3(0.5f, 0.5f, 0.5f), Vector3(0, 0, 0), Vector3(1, 0, 0),         Vector3(0.2f, 0.7f, 0.1f),
                       Vector3(0, 1, 0),          Vector3(1, 1, 0), Vector3(0, 0, 1),         Vector3(1, 0, 1),
                       Vector3(0, 1, 1),          Vector3(1, 1, 1), Vector3(0.9f, 0.1f, 0.4f)};
    // MinimumEnclosing works on pointers, so it can reorder them without moving the points. The
    // array size, the loop limit and the count in the call must all equal the number of points in
    // cloud.
    const Vector3* pointers[11];
    for (int i = 0; i < 11; ++i)
    {
        pointers[i] = &cloud[i];
    }
    Sphere s = Sphere::MinimumEnclosing(pointers, 11, 0);
    // The extreme points are the corners of a unit cube, so the radius is half its diagonal,
    // sqrt(3) / 2 or about 0.866.
    ExpectVector(s.mCentre, Vector3(0.5f, 0.5f, 0.5f), 1e-5f);
    EXPECT_NEAR(s.mRadius, std::sqrt(3.0f) * 0.5f, 1e-5f);
    for (const Vector3& p : cloud)
    {
        EXPECT_LE(s.DistanceToPoint(p), 1e-5f);
    }
    // Only the order of the pointers changed.
    for (const Vector3& p : cloud)
    {
        int found = 0;
        for (const Vector3* q : pointers)
        {
            // Adds 1 for a match. Eleven slots in which each of the eleven addresses occurs once
            // can only be a permutation.
            found += q == &p;
        }
        EXPECT_EQ(found, 1);
    }
}

TEST(SphereTest, Extend)
{
    Sphere s(Vector3(0, 0, 0), 1);
    EXPECT_FALSE(s.Extend(Vector3(0.5f, 0, 0)));
    EXPECT_FALSE(s.Extend(Vector3(0, 1, 0))); // on the surface
    ExpectVector(s.mCentre, Vector3(0, 0, 0));
    EXPECT_EQ(s.mRadius, 1.0f);

    // The grown sphere still holds the old one: it spans x from the old far side at -1 to the new
    // point at 3, hence centre 1 and radius 2. The result tells whether the sphere changed.
    EXPECT_TRUE(s.Extend(Vector3(3, 0, 0)));
    ExpectVector(s.mCentre, Vector3(1, 0, 0));
    EXPECT_EQ(s.mRadius, 2.0f);

    EXPECT_FALSE(s.Extend(Vector3(kNaN, 0, 0)));
    EXPECT_EQ(s.mRadius, 2.0f);
}

TEST(SphereTest, DistanceToPoint)
{
    Sphere s(Vector3(1, 0, 0), 2);
    // The distance is to the surface and is clamped to 0 inside: (2, 1, 0) is about 1.41 from the
    // centre, within radius 2, while (1, 0, 7) is 7 away and gives 5.
    EXPECT_EQ(s.DistanceToPoint(Vector3(1, 0, 0)), 0.0f);
    EXPECT_EQ(s.DistanceToPoint(Vector3(2, 1, 0)), 0.0f);
    EXPECT_EQ(s.DistanceToPoint(Vector3(1, 0, 7)), 5.0f);
    EXPECT_GE(s.DistanceToPoint(Vector3(3, 0, 0)), 0.0f);
}

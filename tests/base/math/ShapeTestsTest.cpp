/*
 * Pins down the results of the sphere, box and triangle intersection tests, above all at their
 * edges: touching, parallel, zero-length, starting inside and empty. Whether touching counts
 * differs from function to function, so the expectations here are the reference for callers. Hit
 * records are optional outputs, and many cases pass null for them. Where outputs are given, the
 * tests preset them with marker values to show what a miss leaves unwritten. Most shapes are the
 * unit sphere or Box::Unit, which spans -1 to 1 on each axis, so distances can be checked by hand.
 */
#include "base/math/ShapeTests.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{

const float kNaN = std::numeric_limits<float>::quiet_NaN();
const uint32_t kAllHitFlags = HitDistance | HitPoint | HitNormal;

void ExpectVector(const Vector3& actual, const Vector3& expected, float tolerance = 1e-6f)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// Masks the flags, so bits a test set beforehand, such as 0x100, do not disturb the comparison.
void ExpectHit(const SegmentHit& hit, float distance, const Vector3& point, const Vector3& normal)
{
    EXPECT_NEAR(hit.mDistance, distance, 1e-6f);
    ExpectVector(hit.mPoint, point);
    ExpectVector(hit.mNormal, normal);
    EXPECT_EQ(hit.mFlags & kAllHitFlags, kAllHitFlags);
}

const Sphere kUnitSphere(Vector3(0, 0, 0), 1);

} // namespace

TEST(ShapeTestsTest, SphereAgainstPlaneAndBox)
{
    // The plane is a normal and an offset d, and the signed distance is dot(normal, centre) + d.
    // Here it is -1, equal in size to the radius, and the comparison is strict.
    EXPECT_FALSE(Sphere::IntersectsPlane(kUnitSphere, Vector4(0, 0, 1, -1))); // touching only
    EXPECT_TRUE(Sphere::IntersectsPlane(kUnitSphere, Vector4(0, 0, 1, -0.5f)));
    // The plane of the line before with its sign turned round; the side the normal faces must not
    // matter.
    EXPECT_TRUE(Sphere::IntersectsPlane(kUnitSphere, Vector4(0, 0, -1, 0.5f)));
    EXPECT_FALSE(Sphere::IntersectsPlane(kUnitSphere, Vector4(0, 0, 1, 3)));

    EXPECT_TRUE(Sphere::IntersectsBox(Sphere(Vector3(2, 0, 0), 1), Box::Unit)); // touching counts
    // The nearest box point is the edge point (1, 1, 0), at distance 1.41 and so beyond the
    // radius, although the extents touch on each axis taken alone.
    EXPECT_FALSE(Sphere::IntersectsBox(Sphere(Vector3(2, 2, 0), 1), Box::Unit));
    EXPECT_TRUE(Sphere::IntersectsBox(Sphere(Vector3(0, 0, 0), 0.1f), Box::Unit));
    // An empty box meets nothing, not even a sphere that covers the whole neighbourhood.
    EXPECT_FALSE(Sphere::IntersectsBox(Sphere(Vector3(0, 0, 0), 100), Box::Empty));
    // Comparisons with NaN are false, so this case fixes which way the test must fall when a bound
    // is NaN: no intersection.
    EXPECT_FALSE(Sphere::IntersectsBox(kUnitSphere, Box(Vector3(0, 0, 0), Vector3(1, kNaN, 1))));
}

TEST(ShapeTestsTest, SphereContact)
{
    Vector3 point;
    Vector3 normal;
    float depth = 0;
    // The normal points from the first sphere to the second, and the point lies on the first one's
    // surface. The depth is the sum of the radii less the distance of the centres: 2 - 1.5 = 0.5.
    ASSERT_TRUE(Sphere::Contact(kUnitSphere, Sphere(Vector3(1.5f, 0, 0), 1), point, normal, depth));
    ExpectVector(point, Vector3(1, 0, 0));
    ExpectVector(normal, Vector3(1, 0, 0));
    EXPECT_EQ(depth, 0.5f);

    // Equal centres give no direction to normalise. The normal falls back to +z, the point to the
    // shared centre, and the depth is the full sum of the radii.
    ASSERT_TRUE(Sphere::Contact(Sphere(Vector3(3, 3, 3), 1), Sphere(Vector3(3, 3, 3), 2), point, normal, depth));
    ExpectVector(point, Vector3(3, 3, 3));
    ExpectVector(normal, Vector3(0, 0, 1));
    EXPECT_EQ(depth, 3.0f);

    ASSERT_TRUE(Sphere::Contact(kUnitSphere, Sphere(Vector3(0, 2, 0), 1), point, normal, depth)); // just touching
    EXPECT_EQ(depth, 0.0f);

    // A miss must leave the caller's point as it was.
    point = Vector3(9, 9, 9);
    EXPECT_FALSE(Sphere::Contact(kUnitSphere, Sphere(Vector3(3, 0, 0), 1), point, normal, depth));
    ExpectVector(point, Vector3(9, 9, 9));
}

TEST(ShapeTestsTest, SphereAgainstSegment)
{
    SegmentHit entry;
    SegmentHit exit;
    // A bit outside the three hit flags, to show that existing flags survive the call.
    entry.mFlags = 0x100;
    ASSERT_TRUE(Sphere::IntersectSegment(kUnitSphere, Segment(Vector3(-2, 0, 0), Vector3(2, 0, 0)), &entry, &exit));
    // Distances are measured from the segment's start in world units, not as a fraction of its
    // length 4: the surface is met at 1 and left at 3.
    ExpectHit(entry, 1, Vector3(-1, 0, 0), Vector3(-1, 0, 0));
    ExpectHit(exit, 3, Vector3(1, 0, 0), Vector3(1, 0, 0));
    EXPECT_EQ(entry.mFlags, 0x100 | kAllHitFlags); // flags are only ever added

    // Starting and ending inside: entry at the start, exit at the end; the centre point keeps a zero normal.
    entry = SegmentHit();
    // Fresh records are needed because flags are added to, and old ones would satisfy the flag
    // check.
    exit = SegmentHit();
    ASSERT_TRUE(Sphere::IntersectSegment(kUnitSphere, Segment(Vector3(0, 0, 0), Vector3(0, 0.5f, 0)), &entry, &exit));
    ExpectHit(entry, 0, Vector3(0, 0, 0), Vector3(0, 0, 0));
    ExpectHit(exit, 0.5f, Vector3(0, 0.5f, 0), Vector3(0, 1, 0));

    struct Case
    {
        const char* name;
        Sphere sphere;
        Segment segment;
        bool hit;
    };
    // Grazing counts as a miss here, unlike the touching cases for boxes. A segment without length
    // misses even inside the sphere, as it has no direction.
    const Case cases[] = {
        {"through", kUnitSphere, Segment(Vector3(-2, 0.5f, 0), Vector3(2, 0.5f, 0)), true},
        {"grazing", kUnitSphere, Segment(Vector3(-2, 1, 0), Vector3(2, 1, 0)), false},
        {"missing", kUnitSphere, Segment(Vector3(-2, 2, 0), Vector3(2, 2, 0)), false},
        {"sphere behind the start", kUnitSphere, Segment(Vector3(2, 0, 0), Vector3(5, 0, 0)), false},
        {"short of the sphere", kUnitSphere, Segment(Vector3(-5, 0, 0), Vector3(-3, 0, 0)), false},
        // Rejected early although the end lies inside the sphere.
        {"end inside a sphere centred beyond", Sphere(Vector3(1.5f, 0, 0), 1),
         Segment(Vector3(0, 0, 0), Vector3(1, 0, 0)), false},
        {"zero length inside", kUnitSphere, Segment(Vector3(0, 0, 0), Vector3(0, 0, 0)), false},
        {"zero length outside", kUnitSphere, Segment(Vector3(5, 0, 0), Vector3(5, 0, 0)), false},
    };
    for (const Case& c : cases)
    {
        // Both records may be null; the answer must be the same with and without them.
        EXPECT_EQ(Sphere::IntersectSegment(c.sphere, c.segment, nullptr, nullptr), c.hit) << c.name;
        SegmentHit hit;
        EXPECT_EQ(Sphere::IntersectSegment(c.sphere, c.segment, &hit, nullptr), c.hit) << c.name;
        if (!c.hit)
        {
            // On a miss the record's flags stay clear, so a caller can tell from them that nothing
            // was filled in.
            EXPECT_EQ(hit.mFlags, 0u) << c.name;
        }
    }
}

TEST(ShapeTestsTest, SweepSphere)
{
    struct Case
    {
        Sphere a;
        Vector3 v;
        Sphere b;
        bool hit;
        float t;
    };
    // t is the fraction of v travelled at first contact: centres 5 apart with radii summing to 2
    // leave a gap of 3, and 3 / 10 = 0.3. Spheres that already overlap give 0.
    const Case cases[] = {
        {kUnitSphere, Vector3(10, 0, 0), Sphere(Vector3(5, 0, 0), 1), true, 0.3f},
        {kUnitSphere, Vector3(1, 0, 0), Sphere(Vector3(5, 0, 0), 1), false, -1},
        {kUnitSphere, Vector3(-10, 0, 0), Sphere(Vector3(5, 0, 0), 1), false, -1}, // moving away
        {kUnitSphere, Vector3(0, 10, 0), Sphere(Vector3(5, 0, 0), 1), false, -1},  // passing by
        {kUnitSphere, Vector3(0, 0, 0), Sphere(Vector3(1.5f, 0, 0), 1), true, 0},  // overlapping
        {kUnitSphere, Vector3(0, 0, 0), Sphere(Vector3(5, 0, 0), 1), false, -1},   // not moving
        {kUnitSphere, Vector3(3, 0, 0), Sphere(Vector3(5, 0, 0), 1), true, 1},     // touching at the end
        {kUnitSphere, Vector3(0, 4, 0), Sphere(Vector3(2, 0, 0), 1), true, 0},     // touching, sliding past
    };
    for (const Case& c : cases)
    {
        // The marker that the missing cases expect back, as t must not be written without a hit.
        float t = -1;
        EXPECT_EQ(Sphere::SweepSphere(c.a, c.v, c.b, t), c.hit);
        EXPECT_NEAR(t, c.t, 1e-6f);
    }
}

TEST(ShapeTestsTest, TouchesSegment)
{
    struct Case
    {
        Sphere sphere;
        float extra;
        bool touches;
    };
    const Vector3 origin(0, 0, 0);
    const Vector3 dir(1, 0, 0);
    const Case cases[] = {
        {Sphere(Vector3(5, 1, 0), 0.5f), 0.5f, true}, // distance 1 = 0.5 + 0.5
        {Sphere(Vector3(5, 1, 0), 0.5f), 0.4f, false},
        {Sphere(Vector3(-1, 0, 0), 0.5f), 0.5f, true},  // nearest point is the origin
        {Sphere(Vector3(-1, 0, 0), 0.5f), 0.4f, false}, //
        {Sphere(Vector3(11, 0, 0), 0.5f), 0.5f, true},  // nearest point is the end
        {Sphere(Vector3(11, 0.1f, 0), 0.5f), 0.5f, false},
    };
    for (const Case& c : cases)
    {
        // The argument after dir is its squared length and the next one the largest multiple of
        // dir, so here the segment runs from 0 to 10 along x. The extra radius is added to the
        // sphere's own, and touching counts.
        EXPECT_EQ(Sphere::TouchesSegment(c.sphere, origin, dir, 1, 10, c.extra), c.touches);
    }
    // dir need not be of unit length.
    EXPECT_TRUE(Sphere::TouchesSegment(Sphere(Vector3(19, 1, 0), 1), origin, Vector3(2, 0, 0), 4, 10, 0));
    // With dir of length 2 the multiple 10 ends the segment at x = 20. The sphere at 23 is 3 away
    // from it, more than its radius 1, while the one at 19 is level with the segment and touches
    // it.
    EXPECT_FALSE(Sphere::TouchesSegment(Sphere(Vector3(23, 0, 0), 1), origin, Vector3(2, 0, 0), 4, 10, 0));
}

TEST(ShapeTestsTest, BoxOverlapsSegment)
{
    struct Case
    {
        Segment segment;
        bool overlaps;
    };
    // For the two segments across the edge at (1, 1), compare x + y: the edge has 2, so 1.5 passes
    // inside and 2.5 outside. In both cases the extents overlap on all three axes, which alone
    // would report a hit.
    const Case cases[] = {
        {Segment(Vector3(2, 2, 0), Vector3(3, 3, 0)), false},
        {Segment(Vector3(0, 0, -5), Vector3(0, 0, 5)), true},
        {Segment(Vector3(1, 0, 3), Vector3(1, 0, 2)), false},
        {Segment(Vector3(2, 0, 0), Vector3(1, 0, 0)), true},        // touching a face from outside
        {Segment(Vector3(1.5f, 0, 0), Vector3(0, 1.5f, 0)), true},  // cuts the edge's corner
        {Segment(Vector3(2.5f, 0, 0), Vector3(0, 2.5f, 0)), false}, // passes the edge: only the cross axis tells
        {Segment(Vector3(0.5f, 0.5f, 0.5f), Vector3(0.5f, 0.5f, 0.5f)), true}, // a point inside
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(Box::OverlapsSegment(Box::Unit, c.segment), c.overlaps);
    }
    EXPECT_FALSE(Box::OverlapsSegment(Box::Empty, Segment(Vector3(-5, 0, 0), Vector3(5, 0, 0))));
}

TEST(ShapeTestsTest, BoxAgainstLineAndRay)
{
    SegmentHit entry;
    SegmentHit exit;
    const Ray behind(Vector3(0, 0, 5), Vector3(0, 0, 1));
    // A line extends both ways, so hits behind the origin count and have negative distances: from
    // z = 5 the faces lie at -6 and -4.
    ASSERT_TRUE(Box::IntersectLine(Box::Unit, behind, &entry, &exit));
    ExpectHit(entry, -6, Vector3(0, 0, -1), Vector3(0, 0, -1));
    ExpectHit(exit, -4, Vector3(0, 0, 1), Vector3(0, 0, 1));
    // The same line taken as a ray misses, because the whole box is behind the origin.
    EXPECT_FALSE(Box::IntersectRay(Box::Unit, behind, nullptr, nullptr));

    // The line is parallel to the x faces and lies outside them. No distance along it can tell
    // that, so the origin's position must decide.
    EXPECT_FALSE(Box::IntersectLine(Box::Unit, Ray(Vector3(5, 0, 0), Vector3(0, 1, 0)), nullptr, nullptr));
    entry = SegmentHit();
    exit = SegmentHit();
    // Lying in a face plane counts as inside that pair of faces. Dividing the zero gap to the face
    // by the zero x direction would give NaN.
    ASSERT_TRUE(Box::IntersectLine(Box::Unit, Ray(Vector3(1, 0, 0), Vector3(0, 1, 0)), &entry, &exit)); // face plane
    ExpectHit(entry, -1, Vector3(1, -1, 0), Vector3(0, -1, 0));
    ExpectHit(exit, 1, Vector3(1, 1, 0), Vector3(0, 1, 0));

    // From inside: entry at the origin with its normal along x.
    entry = SegmentHit();
    exit = SegmentHit();
    ASSERT_TRUE(Box::IntersectRay(Box::Unit, Ray(Vector3(0, 0, 0), Vector3(1, 0, 0)), &entry, &exit));
    // The entry distance is raised from -1 to 0, the ray's start, but the normal is still that of
    // the face behind it.
    ExpectHit(entry, 0, Vector3(0, 0, 0), Vector3(-1, 0, 0));
    ExpectHit(exit, 1, Vector3(1, 0, 0), Vector3(1, 0, 0));

    // A negative direction flips the normals; a direction of length 2 halves the distances.
    entry = SegmentHit();
    exit = SegmentHit();
    ASSERT_TRUE(Box::IntersectRay(Box::Unit, Ray(Vector3(0.5f, 5, 0), Vector3(0, -2, 0)), &entry, &exit));
    // From y = 5 to the face at y = 1 is 4 units, which a direction of length 2 covers at
    // parameter 2.
    ExpectHit(entry, 2, Vector3(0.5f, 1, 0), Vector3(0, 1, 0));
    ExpectHit(exit, 3, Vector3(0.5f, -1, 0), Vector3(0, -1, 0));

    struct Case
    {
        Ray ray;
        bool line;
        bool ray_;
    };
    // A line must spend a stretch inside the box, not a single point. From (-3, -1) along (1, 1)
    // the x range is 2 to 4 and the y range 0 to 2; they share just 2, so it misses. Running along
    // an edge shares a whole stretch and hits.
    const Case cases[] = {
        {Ray(Vector3(-5, 0.5f, 0.5f), Vector3(1, 0, 0)), true, true},
        {Ray(Vector3(-5, 1, 1), Vector3(1, 0, 0)), true, true},    // along an edge of the box
        {Ray(Vector3(-5, -5, 0), Vector3(1, 1, 0)), true, true},   // through the diagonal
        {Ray(Vector3(-3, -1, 0), Vector3(1, 1, 0)), false, false}, // touches a single corner only
        {Ray(Vector3(5, 0, 0), Vector3(0, 0, 0)), false, false},   // no direction, outside
        {Ray(Vector3(0, 0, 0), Vector3(0, 0, 0)), true, true},     // no direction, inside
        {Ray(Vector3(-5, 5, 0), Vector3(1, 0, 0)), false, false},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(Box::IntersectLine(Box::Unit, c.ray, nullptr, nullptr), c.line);
        EXPECT_EQ(Box::IntersectRay(Box::Unit, c.ray, nullptr, nullptr), c.ray_);
    }
    // The empty box is missed even by a line through the origin, where a box with any extent
    // around it would be hit.
    EXPECT_FALSE(Box::IntersectLine(Box::Empty, Ray(Vector3(0, 0, 0), Vector3(1, 0, 0)), nullptr, nullptr));
    EXPECT_FALSE(Box::IntersectRay(Box::Empty, Ray(Vector3(0, 0, 0), Vector3(1, 0, 0)), nullptr, nullptr));
}

TEST(ShapeTestsTest, BoxAgainstSegment)
{
    SegmentHit entry;
    SegmentHit exit;
    entry.mFlags = 0x100;
    exit.mFlags = 0x100;
    // The segment ends at the centre, so the exit is placed at its end, distance 3, with the
    // normal of the face it would have left through.
    ASSERT_TRUE(Box::IntersectSegment(Box::Unit, Segment(Vector3(-3, 0, 0), Vector3(0, 0, 0)), &entry, &exit));
    ExpectHit(entry, 2, Vector3(-1, 0, 0), Vector3(-1, 0, 0));
    ExpectHit(exit, 3, Vector3(0, 0, 0), Vector3(1, 0, 0));
    EXPECT_EQ(entry.mFlags, kAllHitFlags);        // the whole record is copied
    EXPECT_EQ(exit.mFlags, 0x100 | kAllHitFlags); // ended inside: flags added

    // Clears the flags left by the first call, so that the checks below prove this call set them.
    entry = SegmentHit();
    exit = SegmentHit();
    ASSERT_TRUE(Box::IntersectSegment(Box::Unit, Segment(Vector3(0, 4, 0), Vector3(0, -4, 0)), &entry, &exit));
    // The distances are world units along a segment of length 8, and the entry is on the side the
    // segment comes from.
    ExpectHit(entry, 3, Vector3(0, 1, 0), Vector3(0, 1, 0));
    ExpectHit(exit, 5, Vector3(0, -1, 0), Vector3(0, -1, 0));

    // Stops one unit short of the box; the next case starts beyond it and points away.
    EXPECT_FALSE(Box::IntersectSegment(Box::Unit, Segment(Vector3(-3, 0, 0), Vector3(-2, 0, 0)), &entry, &exit));
    EXPECT_FALSE(Box::IntersectSegment(Box::Unit, Segment(Vector3(3, 0, 0), Vector3(5, 0, 0)), nullptr, nullptr));
    EXPECT_FALSE(Box::IntersectSegment(Box::Empty, Segment(Vector3(-3, 0, 0), Vector3(3, 0, 0)), nullptr, nullptr));
    // A segment without length (inside or outside) meets no surface, and no NaN comes out.
    SegmentHit untouched;
    // Differs from a line or ray without direction, which does report a hit when its origin is
    // inside the box.
    EXPECT_FALSE(Box::IntersectSegment(Box::Unit, Segment(Vector3(0, 0, 0), Vector3(0, 0, 0)), &untouched, nullptr));
    EXPECT_FALSE(Box::IntersectSegment(Box::Unit, Segment(Vector3(5, 5, 5), Vector3(5, 5, 5)), &untouched, nullptr));
    EXPECT_EQ(untouched.mFlags, 0u);
}

TEST(ShapeTestsTest, IntersectRayTriangle)
{
    const Vector3 v0(0, 0, 0);
    const Vector3 v1(1, 0, 0);
    const Vector3 v2(0, 1, 0);
    struct Case
    {
        const char* name;
        Ray ray;
        bool hit;
        float t;
        float u;
        float v;
    };
    // u and v are the weights of v1 and v2, and t is a multiple of the ray's direction: length 2
    // over distance 1 gives 0.5. Both faces are hit, and so is a triangle behind the origin, with
    // negative t, so a caller that wants hits ahead must check t itself.
    const Case cases[] = {
        {"hit", Ray(Vector3(0.25f, 0.5f, 2), Vector3(0, 0, -1)), true, 2, 0.25f, 0.5f},
        {"hit from below", Ray(Vector3(0.25f, 0.25f, -1), Vector3(0, 0, 2)), true, 0.5f, 0.25f, 0.25f},
        {"behind the origin", Ray(Vector3(0.25f, 0.25f, -1), Vector3(0, 0, -1)), true, -1, 0.25f, 0.25f},
        {"on a corner", Ray(Vector3(1, 0, 1), Vector3(0, 0, -1)), true, 1, 1, 0},
        {"parallel", Ray(Vector3(0.25f, 0.25f, 1), Vector3(1, 0, 0)), false, 9, 9, 9},
        {"u below 0", Ray(Vector3(-0.1f, 0.5f, 1), Vector3(0, 0, -1)), false, 9, -0.1f, 9},
        {"v below 0", Ray(Vector3(0.5f, -0.1f, 1), Vector3(0, 0, -1)), false, 9, 0.5f, -0.1f},
        {"u + v above 1", Ray(Vector3(0.6f, 0.6f, 1), Vector3(0, 0, -1)), false, 9, 0.6f, 0.6f},
    };
    for (const Case& c : cases)
    {
        float t = 9;
        float u = 9;
        float v = 9;
        EXPECT_EQ(IntersectRayTriangle(c.ray, v0, v1, v2, t, u, v), c.hit) << c.name;
        // The nines in the missing cases show how far the test got: a parallel ray writes nothing,
        // a bad u leaves v alone, a bad v or a sum above 1 leaves both written, and t is written
        // on a hit.
        EXPECT_NEAR(t, c.t, 1e-6f) << c.name;
        EXPECT_NEAR(u, c.u, 1e-6f) << c.name;
        EXPECT_NEAR(v, c.v, 1e-6f) << c.name;
    }
}

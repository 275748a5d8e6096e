/*
 * Builds small polygons from literal points, runs the operations on them and compares points,
 * planes, bounds and return codes with values worked out by hand. A polygon carries its points
 * plus a cached plane and cached bounds, each with its own valid flag. UpdatePlane and
 * UpdateBounds fill these caches, AddPoint, FromText and Read can invalidate them, and
 * ContainsPoint fills what it needs. Most comparisons are exact, which works because coordinates
 * such as 0.5 and 1 have exact binary forms.
 */
#include "base/math/SimplePolygon.h"

#include "base/containers/String.h"
#include "base/files/MemoryBufferStream.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <vector>

namespace
{

SimplePolygon Make(std::initializer_list<Vector3> points)
{
    SimplePolygon polygon;
    for (const Vector3& p : points)
    {
        polygon.AddPoint(p);
    }
    return polygon;
}

// Copied into a std::vector because its == compares the count and then the elements in order, so
// one EXPECT_EQ covers number, order and values.
std::vector<Vector3> Points(const SimplePolygon& polygon)
{
    return std::vector<Vector3>(polygon.mPoints.begin(), polygon.mPoints.end());
}

// Unit square at z = 0, listed counter-clockwise as seen from +z. The order matters: it gives the
// normal (0, 0, 1), while the reversed list gives (0, 0, -1).
SimplePolygon Square()
{
    return Make({Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(1, 1, 0), Vector3(0, 1, 0)});
}

} // namespace

TEST(SimplePolygonTest, NewAndDefault)
{
    const SimplePolygon& polygon = SimplePolygon::Default;
    EXPECT_EQ(polygon.mPlaneValid, 0);
    EXPECT_EQ(polygon.mBoundsValid, 0);
    EXPECT_EQ(polygon.mPoints.GetCount(), 0);
    EXPECT_EQ(polygon.mBounds.mMin, Box::Empty.mMin);
    EXPECT_EQ(polygon.mBounds.mMax, Box::Empty.mMax);

    SimplePolygon square = Square();
    square.UpdatePlane();
    SimplePolygon copy = square;
    EXPECT_EQ(Points(copy), Points(square));
    EXPECT_EQ(copy.mPlaneValid, 1);
    EXPECT_EQ(copy.mPlane, square.mPlane);
}

TEST(SimplePolygonTest, PlaneAndBounds)
{
    SimplePolygon square = Square();
    // The area vector points along the normal and its length is the area: 1 for this square, and 2
    // * 2 / 2 = 2 for the right triangle further down.
    EXPECT_EQ(PolygonAreaVector(square.mPoints), Vector3(0, 0, 1));
    square.UpdatePlane();
    EXPECT_EQ(square.mPlaneValid, 1);
    EXPECT_EQ(square.mPlane.GetVector3(), Vector3(0, 0, 1));
    EXPECT_EQ(square.mPlane.w, 0.0f);

    SimplePolygon reversed = Make({Vector3(0, 1, 0), Vector3(1, 1, 0), Vector3(1, 0, 0), Vector3(0, 0, 0)});
    reversed.UpdatePlane();
    EXPECT_EQ(reversed.mPlane.GetVector3(), Vector3(0, 0, -1));

    SimplePolygon raised = Make({Vector3(0, 0, 3), Vector3(2, 0, 3), Vector3(0, 2, 3)});
    EXPECT_EQ(PolygonAreaVector(raised.mPoints), Vector3(0, 0, 2));
    raised.UpdatePlane();
    // Points on a plane satisfy dot(normal, p) + w = 0, so the plane z = 3 with normal (0, 0, 1)
    // has w = -3.
    EXPECT_EQ(raised.mPlane, Vector4(0, 0, 1, -3));
    raised.UpdateBounds();
    EXPECT_EQ(raised.mBoundsValid, 1);
    EXPECT_EQ(raised.mBounds.mMin, Vector3(0, 0, 3));
    EXPECT_EQ(raised.mBounds.mMax, Vector3(2, 2, 3));

    EXPECT_EQ(PolygonAreaVector(Array<Vector3>()), Vector3(0, 0, 0));
    SimplePolygon empty; // the plane of no points is left undefined, but must not be garbage
    empty.UpdatePlane();
    EXPECT_EQ(empty.mPlane, Vector4(0, 0, 0, 0));
}

TEST(SimplePolygonTest, CacheRules)
{
    // Two points do not fix a plane, so the result cached for them must be dropped when the third
    // arrives. After that the plane is settled and a fourth point keeps it, but the bounds are
    // dropped both times because a new point may lie outside them.
    SimplePolygon polygon = Make({Vector3(0, 0, 0), Vector3(1, 0, 0)});
    polygon.UpdatePlane();
    polygon.UpdateBounds();
    polygon.AddPoint(Vector3(1, 1, 0)); // the third point
    EXPECT_EQ(polygon.mPlaneValid, 0);
    EXPECT_EQ(polygon.mBoundsValid, 0);
    polygon.UpdatePlane();
    polygon.UpdateBounds();
    polygon.AddPoint(Vector3(0, 1, 0)); // the fourth point keeps the plane
    EXPECT_EQ(polygon.mPlaneValid, 1);
    EXPECT_EQ(polygon.mBoundsValid, 0);
}

TEST(SimplePolygonTest, Classify)
{
    struct Case
    {
        const char* name;
        Vector4 plane;
        int result;
    };
    // The signed distance dot(normal, p) + w is held against the tolerance 0.01. With w = -0.005
    // all corners are at -0.005, on the plane; with w = 1 they are at +1, in front. For x = 0.5
    // they are at -0.5 and +0.5, which spans. A mix of on-plane and front points, as in the last
    // row, also counts as spanning.
    const Case cases[] = {
        {"z = 0", Vector4(0, 0, 1, 0), PolygonOnPlane},
        {"z = 0.005, within the tolerance", Vector4(0, 0, 1, -0.005f), PolygonOnPlane},
        {"z = -1", Vector4(0, 0, 1, 1), PolygonInFront},
        {"z = 1", Vector4(0, 0, 1, -1), PolygonBehind},
        {"x = 0.5", Vector4(1, 0, 0, -0.5f), PolygonSpanning},
        {"x = 0: on the plane and in front", Vector4(1, 0, 0, 0), PolygonSpanning},
    };
    const SimplePolygon square = Square();
    for (const Case& c : cases)
    {
        EXPECT_EQ(square.Classify(c.plane, 0.01f), c.result) << c.name;
    }
    // A polygon without points is reported as spanning here, whereas Split answers PolygonBehind
    // for it.
    EXPECT_EQ(SimplePolygon().Classify(Vector4(0, 0, 1, 0), 0.01f), PolygonSpanning);
}

TEST(SimplePolygonTest, Split)
{
    SimplePolygon square = Square();
    square.UpdatePlane();
    SimplePolygon front;
    SimplePolygon back;
    ASSERT_EQ(square.Split(Vector4(1, 0, 0, -0.5f), front, back, 0.001f), PolygonSpanning);
    EXPECT_EQ(Points(front),
              (std::vector<Vector3>{Vector3(0.5f, 0, 0), Vector3(1, 0, 0), Vector3(1, 1, 0), Vector3(0.5f, 1, 0)}));
    EXPECT_EQ(Points(back),
              (std::vector<Vector3>{Vector3(0, 0, 0), Vector3(0.5f, 0, 0), Vector3(0.5f, 1, 0), Vector3(0, 1, 0)}));
    for (const SimplePolygon* piece : {&front, &back})
    {
        EXPECT_EQ(piece->mPlaneValid, 1);
        // Both pieces lie in the plane of the square and take over its cached plane. Their extents
        // differ from the square's, so the bounds stay invalid.
        EXPECT_EQ(piece->mPlane, square.mPlane);
        EXPECT_EQ(piece->mBoundsValid, 0);
    }

    // The points at x = 1 lie on the plane within the tolerance: the front receives only those two.
    ASSERT_EQ(square.Split(Vector4(1, 0, 0, -0.9999f), front, back, 0.001f), PolygonBehind);
    // The corners at x = 1 are at distance 0.0001, within 0.001, and the others at -0.9999. Two
    // points make no polygon, so the back gets the whole square and the front, still filled by the
    // previous split, ends up empty without capacity.
    EXPECT_EQ(Points(back), Points(square));
    EXPECT_TRUE(front.mPoints.IsEmpty());
    EXPECT_EQ(front.mPoints.GetCapacity(), 0);

    ASSERT_EQ(square.Split(Vector4(1, 0, 0, -0.0001f), front, back, 0.001f), PolygonInFront);
    EXPECT_EQ(Points(front), Points(square));
    EXPECT_TRUE(back.mPoints.IsEmpty());

    // Decided by the sides alone: the pieces are not touched.
    SimplePolygon keep = Make({Vector3(7, 7, 7)});
    // Marker points reveal whether Split wrote to its outputs. The return code does not tell:
    // PolygonInFront and PolygonBehind also came back above with the pieces filled. A caller that
    // wants the polygon after such a result should take it from the source.
    SimplePolygon keepToo = Make({Vector3(8, 8, 8)});
    EXPECT_EQ(square.Split(Vector4(0, 0, 1, 1), keep, keepToo, 0.001f), PolygonInFront);
    EXPECT_EQ(square.Split(Vector4(0, 0, 1, -1), keep, keepToo, 0.001f), PolygonBehind);
    EXPECT_EQ(square.Split(Vector4(0, 0, 1, 0), keep, keepToo, 0.001f), PolygonOnPlane);
    EXPECT_EQ(Points(keep), std::vector<Vector3>{Vector3(7, 7, 7)});
    EXPECT_EQ(Points(keepToo), std::vector<Vector3>{Vector3(8, 8, 8)});

    // No points: both pieces end up empty.
    EXPECT_EQ(SimplePolygon().Split(Vector4(1, 0, 0, 0), keep, keepToo, 0.001f), PolygonBehind);
    EXPECT_TRUE(keep.mPoints.IsEmpty());
    EXPECT_TRUE(keepToo.mPoints.IsEmpty());
}

TEST(SimplePolygonTest, SplitCrossingPointsAndDuplicates)
{
    SimplePolygon triangle = Make({Vector3(0, 0, 0), Vector3(2, 0, 0), Vector3(0, 2, 0)});
    triangle.UpdatePlane();
    SimplePolygon front;
    SimplePolygon back;
    ASSERT_EQ(triangle.Split(Vector4(1, 0, 0, -1), front, back, 0.001f), PolygonSpanning);
    EXPECT_EQ(Points(front), (std::vector<Vector3>{Vector3(1, 0, 0), Vector3(2, 0, 0), Vector3(1, 1, 0)}));
    EXPECT_EQ(Points(back),
              (std::vector<Vector3>{Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(1, 1, 0), Vector3(0, 2, 0)}));

    // An edge gives the same crossing point, to the bit, whichever way it is walked.
    Vector4 plane(0.3f, 0.7f, 0.1f, -0.77f);
    // Only the normal is scaled to length 1; w stays -0.77. These coordinates have no exact binary
    // form, so interpolating from the other end of an edge could round differently, which is what
    // the reversed point list of the second polygon would expose.
    Vector3 n = plane.GetVector3();
    n.Normalise();
    plane = Vector4(n, plane.w);
    SimplePolygon a = Make({Vector3(0.1f, 0.3f, 0.7f), Vector3(2.3f, 0.1f, 0.2f), Vector3(0.2f, 1.9f, 0.3f)});
    SimplePolygon b = Make({Vector3(0.2f, 1.9f, 0.3f), Vector3(2.3f, 0.1f, 0.2f), Vector3(0.1f, 0.3f, 0.7f)});
    a.UpdatePlane();
    b.UpdatePlane();
    SimplePolygon frontA;
    SimplePolygon backA;
    SimplePolygon frontB;
    SimplePolygon backB;
    ASSERT_EQ(a.Split(plane, frontA, backA, 0.001f), PolygonSpanning);
    ASSERT_EQ(b.Split(plane, frontB, backB, 0.001f), PolygonSpanning);
    for (const Vector3& p : frontA.mPoints)
    {
        EXPECT_GE(frontB.mPoints.Find(p), 0) << p.x << " " << p.y << " " << p.z;
    }

    // A point within the tolerance of the next one is dropped.
    SimplePolygon pentagon =
        Make({Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(1, 0.0001f, 0), Vector3(1, 1, 0), Vector3(0, 1, 0)});
    pentagon.UpdatePlane();
    // The points (1, 0, 0) and (1, 0.0001, 0) are 0.0001 apart, less than the tolerance 0.001. The
    // earlier one goes and the later one stays.
    ASSERT_EQ(pentagon.Split(Vector4(1, 0, 0, -0.5f), front, back, 0.001f), PolygonSpanning);
    EXPECT_EQ(Points(front), (std::vector<Vector3>{Vector3(0.5f, 0, 0), Vector3(1, 0.0001f, 0), Vector3(1, 1, 0),
                                                   Vector3(0.5f, 1, 0)}));

    // Splitting a polygon into itself works from a copy.
    SimplePolygon self = Square();
    self.UpdatePlane();
    // Here the source is also the front output. Without the copy, writing the front would
    // overwrite corners that the walk along the outline still has to read.
    ASSERT_EQ(self.Split(Vector4(1, 0, 0, -0.5f), self, back, 0.001f), PolygonSpanning);
    EXPECT_EQ(self.mPoints.GetCount(), 4);
    EXPECT_EQ(self.mPoints[0], Vector3(0.5f, 0, 0));
}

TEST(SimplePolygonTest, ContainsPoint)
{
    struct Case
    {
        Vector3 p;
        float tol;
        bool inside;
    };
    const Case cases[] = {
        {Vector3(0.5f, 0.5f, 0), 0.001f, true},
        {Vector3(0.5f, 0.5f, 0.01f), 0.0125f, true},
        {Vector3(0.5f, 0.5f, 0.01f), 0.001f, false},
        {Vector3(1.005f, 0.5f, 0), 0.01f, true}, // flat bounds skip the box test
        {Vector3(1.5f, 0.5f, 0), 0.01f, false},
        {Vector3(0, 0, 0), 0.001f, true},
        {Vector3(-0.5f, -0.5f, 0), 0.001f, false},
    };
    for (const Case& c : cases)
    {
        // A fresh square has no valid plane or bounds, so the flags checked below were set by this
        // one call, also when the point is outside.
        SimplePolygon square = Square();
        EXPECT_EQ(square.ContainsPoint(c.p, c.tol), c.inside) << c.p.x << " " << c.p.y << " " << c.p.z;
        EXPECT_EQ(square.mPlaneValid, 1);
        EXPECT_EQ(square.mBoundsValid, 1);
    }

    // A slanted triangle has bounds on all three axes, and the box test applies without tolerance.
    SimplePolygon slanted = Make({Vector3(0, 0, 0), Vector3(2, 0, 2), Vector3(0, 2, 2)});
    EXPECT_TRUE(slanted.ContainsPoint(Vector3(0.5f, 0.5f, 1), 0.01f));
    // The plane is z = x + y, and this point lies in it, just beyond the corner and well within
    // 0.01. It still fails because the bounds begin at 0, while the flat square accepts an
    // overshoot of 0.005.
    EXPECT_FALSE(slanted.ContainsPoint(Vector3(-0.001f, 0, -0.001f), 0.01f));
}

TEST(SimplePolygonTest, ContainsProjectedPoint)
{
    const Vector3 up(0, 0, 1);
    SimplePolygon empty;
    // Without edges there is nothing that could exclude the point.
    EXPECT_TRUE(empty.ContainsProjectedPoint(Vector3(5, 5, 5), &up, 0));

    SimplePolygon square = Square();
    EXPECT_TRUE(square.ContainsProjectedPoint(Vector3(0.5f, 0.5f, 7), &up, 0)); // any height
    EXPECT_FALSE(square.ContainsProjectedPoint(Vector3(1.5f, 0.5f, 0), &up, 0));
    EXPECT_EQ(square.mPlaneValid, 0); // a given normal needs no plane

    SimplePolygon reversed = Make({Vector3(0, 1, 0), Vector3(1, 1, 0), Vector3(1, 0, 0), Vector3(0, 0, 0)});
    // With nullptr the polygon's own plane supplies the normal. For this winding it is (0, 0, -1),
    // so the inside stays the inside although the points run the other way.
    EXPECT_TRUE(reversed.ContainsProjectedPoint(Vector3(0.5f, 0.5f, 0), nullptr, 0));
    EXPECT_FALSE(reversed.ContainsProjectedPoint(Vector3(0.5f, -0.5f, 0), nullptr, 0));

    // Projected along x: the y and z coordinates decide.
    const Vector3 alongX(1, 0, 0);
    SimplePolygon wall = Make({Vector3(0, 0, 0), Vector3(0, 1, 0), Vector3(0, 1, 1), Vector3(0, 0, 1)});
    EXPECT_TRUE(wall.ContainsProjectedPoint(Vector3(9, 0.5f, 0.5f), &alongX, 0));
    EXPECT_FALSE(wall.ContainsProjectedPoint(Vector3(0, 0.5f, 1.5f), &alongX, 0));
    EXPECT_TRUE(wall.ContainsProjectedPoint(Vector3(0, 0.5f, 1.005f), &alongX, 0.01f));
}

TEST(SimplePolygonTest, IntersectRay)
{
    struct Case
    {
        const char* name;
        Ray ray;
        bool hit;
        Vector3 point;
    };
    // The direction need not have unit length: from z = 5 with (0, 0, -2) the plane is met at 5 -
    // 2 * 2.5 = 0. The point (0.25, 0.75) lies across the diagonal from (0, 0) to (1, 1), so one
    // triangle alone would miss it. Hits count from both sides, and a miss leaves the output at
    // (9, 9, 9).
    const Case cases[] = {
        {"down", Ray(Vector3(0.5f, 0.5f, 5), Vector3(0, 0, -1)), true, Vector3(0.5f, 0.5f, 0)},
        {"second fan triangle", Ray(Vector3(0.25f, 0.75f, 5), Vector3(0, 0, -2)), true, Vector3(0.25f, 0.75f, 0)},
        {"plane behind", Ray(Vector3(0.5f, 0.5f, 5), Vector3(0, 0, 1)), false, Vector3(9, 9, 9)},
        {"parallel", Ray(Vector3(0.5f, 0.5f, 5), Vector3(1, 0, 0)), false, Vector3(9, 9, 9)},
        {"beside", Ray(Vector3(1.5f, 0.5f, 5), Vector3(0, 0, -1)), false, Vector3(9, 9, 9)},
        {"from below", Ray(Vector3(0.5f, 0.25f, -1), Vector3(0, 0, 1)), true, Vector3(0.5f, 0.25f, 0)},
    };
    for (const Case& c : cases)
    {
        SimplePolygon square = Square();
        Vector3 point(9, 9, 9);
        EXPECT_EQ(square.IntersectRay(c.ray, point, -80), c.hit) << c.name;
        EXPECT_EQ(point, c.point) << c.name;
    }

    SimplePolygon two = Make({Vector3(0, 0, 0), Vector3(1, 0, 0)});
    Vector3 point;
    EXPECT_FALSE(two.IntersectRay(Ray(Vector3(0.5f, 0, 5), Vector3(0, 0, -1)), point, -80));
}

TEST(SimplePolygonTest, BoxOverlapsPolygon)
{
    struct Case
    {
        const char* name;
        SimplePolygon polygon;
        bool overlaps;
    };
    // The first row needs more than corner or edge tests, as the corners and edges of the large
    // square pass outside the box. In the row with the plane beside the box, all three points
    // satisfy x + z = 3, so it is the slanted plane that separates them from the box.
    Case cases[] = {
        {"large square through the box",
         Make({Vector3(-5, -5, 0), Vector3(5, -5, 0), Vector3(5, 5, 0), Vector3(-5, 5, 0)}), true},
        {"large square above the box",
         Make({Vector3(-5, -5, 2), Vector3(5, -5, 2), Vector3(5, 5, 2), Vector3(-5, 5, 2)}), false},
        {"a point inside", Make({Vector3(0, 0, 0), Vector3(5, 0, 0), Vector3(5, 5, 0)}), true},
        {"an edge through the box", Make({Vector3(-5, 0, 0), Vector3(5, 0, 0), Vector3(0, 5, 5)}), true},
        // Its plane cuts the box, but beside the polygon.
        {"plane through the box, polygon beside", Make({Vector3(-3, 5.5f, 0), Vector3(5.5f, -3, 0), Vector3(5, 5, 0)}),
         false},
        // Not beyond any single face, but its plane passes the box.
        {"plane beside the box", Make({Vector3(4, -1, -1), Vector3(-1, 0, 4), Vector3(4, 1, -1)}), false},
        {"no points", SimplePolygon(), false},
    };
    for (Case& c : cases)
    {
        EXPECT_EQ(Box::OverlapsPolygon(Box::Unit, c.polygon), c.overlaps) << c.name;
    }
    SimplePolygon square = Square();
    EXPECT_FALSE(Box::OverlapsPolygon(Box::Empty, square));
}

TEST(SimplePolygonTest, Text)
{
    SimplePolygon polygon = Make({Vector3(1, 2, 3)});
    polygon.UpdatePlane();
    polygon.UpdateBounds();
    EXPECT_TRUE(polygon.FromText(String(";;(1 2 3);;(4 5 6)")));
    EXPECT_EQ(Points(polygon), (std::vector<Vector3>{Vector3(1, 2, 3), Vector3(4, 5, 6)}));
    EXPECT_EQ(polygon.mPlaneValid, 0);
    EXPECT_EQ(polygon.mBoundsValid, 0);

    // A piece counts only when all of it reads as a vector, so "junk" and "(7 8 9) trailing" are
    // skipped without failing the call. The result is true if at least one point was read;
    // otherwise it is false and the polygon is empty.
    EXPECT_TRUE(polygon.FromText(String("junk;(7 8 9) trailing;(0.5 0 0)")));
    EXPECT_EQ(Points(polygon), std::vector<Vector3>{Vector3(0.5f, 0, 0)});
    EXPECT_FALSE(polygon.FromText(String("")));
    EXPECT_TRUE(polygon.mPoints.IsEmpty());
    EXPECT_FALSE(polygon.FromText(String(";;;")));
    EXPECT_FALSE(polygon.FromText(String("nothing here")));

    String text("stale");
    EXPECT_TRUE(SimplePolygon().ToText(text));
    EXPECT_EQ(text.GetLength(), 0);

    SimplePolygon triangle = Make({Vector3(0.1f, 0, -2), Vector3(1, 0.5f, 3), Vector3(-7, 8, 1e-3f)});
    EXPECT_TRUE(triangle.ToText(text));
    // Each point ends with a semicolon, the last one too. The digits spell out the exact binary
    // value of each float, so reading the text back gives equal points.
    EXPECT_STREQ(text.GetText(),
                 "(0.100000001490116119384765625 0 -2);(1 0.5 3);(-7 8 0.001000000047497451305389404296875);");
    SimplePolygon back;
    EXPECT_TRUE(back.FromText(text));
    EXPECT_EQ(Points(back), Points(triangle));
}

TEST(SimplePolygonTest, Read)
{
    struct Record
    {
        uint32_t count;
        float values[6];
    };
    // The stream holds a 32-bit count and then x, y, z per point, here 4 + 2 * 12 = 28 bytes. The
    // members are all 4 bytes wide, so the struct has no padding.
    Record record = {2, {1, 2, 3, 4, 5, 6}};
    uint8_t bytes[sizeof record];
    std::memcpy(bytes, &record, sizeof record);

    SimplePolygon polygon = Square();
    polygon.UpdatePlane();
    MemoryBufferStream stream(false, bytes, sizeof bytes);
    EXPECT_EQ(&SimplePolygon::Read(stream, polygon), &stream);
    EXPECT_FALSE(stream.HasError());
    EXPECT_EQ(Points(polygon), (std::vector<Vector3>{Vector3(1, 2, 3), Vector3(4, 5, 6)}));
    EXPECT_EQ(polygon.mPlaneValid, 0);

    // Counts larger than the data are refused without allocating for them.
    for (uint32_t count : {3u, 0x10000000u, 0xFFFFFFFFu})
    {
        // The 24 bytes after the count hold two points, so even 3 is too many. The largest count
        // times 12 does not fit in 32 bits, which a size check has to allow for.
        std::memcpy(bytes, &count, sizeof count);
        MemoryBufferStream bad(false, bytes, sizeof bytes);
        Array<Vector3> points;
        points.Add(Vector3(9, 9, 9));
        ReadVector3Array(bad, points);
        EXPECT_TRUE(bad.HasError()) << count;
        EXPECT_TRUE(points.IsEmpty()) << count;
    }

    MemoryBufferStream empty(false, bytes, 2);
    SimplePolygon::Read(empty, polygon);
    EXPECT_TRUE(empty.HasError());
    EXPECT_TRUE(polygon.mPoints.IsEmpty());
}

// Degenerate and non-finite polygons give answers, never a crash or a read outside the points.
TEST(SimplePolygonTest, DegeneratePolygons)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    SimplePolygon polygons[] = {
        SimplePolygon(),
        Make({Vector3(1, 1, 1)}),
        Make({Vector3(0, 0, 0), Vector3(1, 0, 0)}),
        Make({Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(2, 0, 0)}), // collinear
        Make({Vector3(0, 0, 0), Vector3(0, 0, 0), Vector3(0, 0, 0)}), // one point three times
        Make({Vector3(0, 0, 0), Vector3(nan, 0, 0), Vector3(0, 1, 0)}),
    };
    for (SimplePolygon& polygon : polygons)
    {
        polygon.UpdatePlane();
        SimplePolygon front;
        SimplePolygon back;
        // The side is not fixed for such shapes, so the code merely has to lie in the valid range.
        // The calls below that ignore their result are there to show that they return.
        int result = polygon.Split(Vector4(1, 0, 0, -0.5f), front, back, 0.001f);
        EXPECT_GE(result, PolygonOnPlane);
        EXPECT_LE(result, PolygonSpanning);
        polygon.ContainsPoint(Vector3(0.5f, 0, 0), 0.01f);
        Vector3 point;
        bool finite = polygon.mPoints.Find(Vector3(nan, 0, 0)) < 0;
        // NaN coordinates make NaN hits; only the finite degenerate ones must miss.
        EXPECT_TRUE(!polygon.IntersectRay(Ray(Vector3(0.5f, 0.5f, 5), Vector3(0, 0, -1)), point, -80) || !finite);
        Box::OverlapsPolygon(Box::Unit, polygon);
        String text;
        polygon.ToText(text);
    }
}

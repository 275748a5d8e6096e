/*
 * Exercises an AABB tree's volume queries against small floors and walls whose answers can be
 * worked out by hand: swept spheres and ellipsoids, resting ellipsoids, boxes, and a convex volume
 * given by planes. The fixture supplies a ten by ten floor, and tests that need other geometry
 * build their own tree. Where a query is asked again with a null output, it must still agree on
 * whether there is a contact. The last test compares a sweep over gathered polygons with a sweep
 * of the tree itself.
 */
#include "collision/trees/AABBTree.h"

#include "collision/spatial/OrientedBox.h"
#include "tests/collision/CollisionTestSupport.h"
#include "tests/collision/trees/TreeFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace
{
class AABBTreeVolumeQueriesTest : public ::testing::Test
{
protected:
    // Declared before the tree, so it is constructed first and destroyed after mFloor has gone.
    CollisionWorldStateGuard mGuard;
    // Spans -5 to 5 in x and y at height 0 and carries material 3, which the sweep tests expect
    // back in each hit.
    Held<AABBTree> mFloor = MakeTree({FloorQuad(-5, -5, 5, 5, 0, 3)});
};

// Each row is where one local unit axis lands: its direction gives the axis and its length the
// half-size along it. The matrix maps the unit sphere onto the ellipsoid, so the reach along a
// world axis is the length of that column.
Matrix3x3 Axes(const Vector3& a, const Vector3& b, const Vector3& c)
{
    Matrix3x3 m;
    m.SetRow(0, a);
    m.SetRow(1, b);
    m.SetRow(2, c);
    return m;
}

// Rows 0 to 2 hold the scaled axes and row 3 the centre, the form QueryEllipsoid takes.
// SweepEllipsoid gets the bare axes, because its path supplies the centre.
Matrix4x3 Ellipsoid(const Matrix3x3& axes, const Vector3& centre)
{
    Matrix4x3 m;
    m.FromMatrix3x3(axes);
    m.SetRow(3, centre);
    return m;
}

// Sets no orientation: the box keeps the one a default OrientedBox has, and the depths and counts
// expected below are those of sides parallel to the world axes.
OrientedBox MakeBox(const Vector3& centre, const Vector3& halfExtents)
{
    OrientedBox box;
    box.mCentre = centre;
    box.mHalfExtents = halfExtents;
    return box;
}
} // namespace

TEST_F(AABBTreeVolumeQueriesTest, SphereSweptOntoTheFloorStopsWhereItTouches)
{
    struct Case
    {
        const char* name;
        Vector3 from;
        Vector3 to;
        bool hit;
        // Share of the way from start to end at which the sphere touches; read only when a hit is
        // expected.
        float fraction;
    };
    // The radius is 0.5, so a falling centre stops at height 0.5: from 2 to -2 that is 1.5 of 4,
    // or 0.375. In the edge case the centre is 0.3 below the floor, which leaves sqrt(0.25 - 0.09)
    // = 0.4 sideways; it stops at x = -5.4, after 1.6 of 4, or 0.4.
    const Case cases[] = {
        {"falling", Vector3(0, 0, 2), Vector3(0, 0, -2), true, 0.375f},
        {"starting in contact", Vector3(1, 1, 0.25f), Vector3(1, 1, -2), true, 0.0f},
        {"touching exactly at the end", Vector3(0, 0, 2), Vector3(0, 0, 0.5f), true, 1.0f},
        {"stopping short", Vector3(0, 0, 2), Vector3(0, 0, 0.6f), false, 0.0f},
        {"moving away while inside", Vector3(0, 0, 0.25f), Vector3(0, 0, 2), false, 0.0f},
        {"gliding over at its radius", Vector3(-2, 0, 0.5001f), Vector3(2, 0, 0.5001f), false, 0.0f},
        {"onto the edge from the side", Vector3(-7, 0, -0.3f), Vector3(-3, 0, -0.3f), true, 0.4f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        HitResultSweptObject hit;
        // A mismatch ends the test here, since the checks further down would read a record that no
        // hit has filled.
        ASSERT_EQ(mFloor->SweepSphere(c.from, c.to, &hit, 0.5f), c.hit);
        EXPECT_EQ(mFloor->SweepSphere(c.from, c.to, nullptr, 0.5f), c.hit);
        if (!c.hit)
        {
            continue;
        }
        Vector3 centre = c.from + (c.to - c.from) * c.fraction;
        ExpectVectorNear(hit.mPosition, centre, 1e-4f);
        EXPECT_EQ(hit.mMaterial, 3);
        // The edge case expects the floor's own normal too, not the direction from the contact to
        // the centre.
        ExpectVectorNear(hit.mNormal, Vector3(0, 0, 1));
        // The contact lies on the floor, on the sphere (or inside it when the sweep starts in contact).
        EXPECT_NEAR(hit.mPoint.z, 0.0f, 1e-5f);
        if (c.fraction > 0.0f)
        {
            EXPECT_NEAR((hit.mPoint - centre).Length(), 0.5f, 1e-3f);
        }
        else
        {
            // The start is 0.25 above the floor, nearer than the radius, so the contact is the
            // centre dropped straight onto the floor.
            ExpectVectorNear(hit.mPoint, Vector3(c.from.x, c.from.y, 0));
        }
    }
}

TEST_F(AABBTreeVolumeQueriesTest, EllipsoidSweepsMatchSphereSweepsScaledIntoPlace)
{
    struct Case
    {
        const char* name;
        Matrix3x3 axes;
        Vector3 from;
        Vector3 to;
        Vector3 centre;
    };
    const float s = std::sqrt(0.5f);
    // The centre stops at the ellipsoid's half-height, which is the length of the z column of its
    // axes. The tall one gives 2; the tilted disc gives sqrt(s * s + 0.01 * s * s) = sqrt(0.5 +
    // 0.005), about 0.711.
    const Case cases[] = {
        {"round", Axes(Vector3(0.5f, 0, 0), Vector3(0, 0.5f, 0), Vector3(0, 0, 0.5f)), Vector3(0, 0, 2),
         Vector3(0, 0, -2), Vector3(0, 0, 0.5f)},
        {"tall", Axes(Vector3(0.5f, 0, 0), Vector3(0, 0.5f, 0), Vector3(0, 0, 2)), Vector3(1, 0, 5), Vector3(1, 0, -3),
         Vector3(1, 0, 2)},
        {"tilted disc", Axes(Vector3(s, 0, s), Vector3(0, 1, 0), Vector3(-0.1f * s, 0, 0.1f * s)), Vector3(0, 0, 3),
         Vector3(0, 0, -1), Vector3(0, 0, std::sqrt(0.5f + 0.005f))},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        HitResultSweptObject hit;
        ASSERT_TRUE(mFloor->SweepEllipsoid(c.from, c.to, c.axes, &hit));
        EXPECT_TRUE(mFloor->SweepEllipsoid(c.from, c.to, c.axes, nullptr));
        ExpectVectorNear(hit.mPosition, c.centre, 1e-3f);
        EXPECT_NEAR(hit.mPoint.z, 0.0f, 1e-4f);
        ExpectVectorNear(hit.mNormal, Vector3(0, 0, 1));
        EXPECT_EQ(hit.mMaterial, 3);
    }
    // A flat ellipsoid has no inside: it is answered with no contact, not with numbers from a singular inverse.
    Matrix3x3 flat = Axes(Vector3(1, 0, 0), Vector3(0, 1, 0), Vector3(0, 0, 0));
    EXPECT_FALSE(mFloor->SweepEllipsoid(Vector3(0, 0, 2), Vector3(0, 0, -2), flat, nullptr));
    HitResultObject hits[4];
    EXPECT_EQ(mFloor->QueryEllipsoid(Ellipsoid(flat, Vector3(0, 0, 0)), hits, 4), 0);
}

TEST_F(AABBTreeVolumeQueriesTest, EllipsoidQueryFindsTheClosestPointOfEachPolygon)
{
    // Far floor squares give the wall a leaf of its own under a node box that must be entered.
    std::vector<collpack::MeshPolygon> polygons = {
        collpack::MakeQuad(P(0, -5, -5), P(0, 5, -5), P(0, 5, 5), P(0, -5, 5), 2)};
    for (int i = 0; i < 4; ++i)
    {
        polygons.push_back(FloorQuad(20.0f + float(i), 0, 21.0f + float(i), 1, 0));
    }
    Held<AABBTree> wall = MakeTree(polygons);
    // Without an inner node there would be no node box to test the ellipsoid against, and the
    // check of its bounds would prove nothing.
    ASSERT_GT(wall->GetNodeCount(), 0);
    // A long ellipsoid lying along y, its centre 1.5 from the wall (x = 0) and turned so that its 2-long axis
    // points at the wall: it reaches 0.5 into it. Bounded by the lengths of its rows instead of its columns, its box
    // would stop short of the wall.
    Matrix3x3 towards = Axes(Vector3(0, 0.5f, 0), Vector3(-2, 0, 0), Vector3(0, 0, 0.5f));
    HitResultObject hits[4];
    ASSERT_EQ(wall->QueryEllipsoid(Ellipsoid(towards, Vector3(1.5f, 0, 0)), hits, 4), 1);
    EXPECT_NEAR(hits[0].mPoint.x, 0.0f, 1e-4f);
    EXPECT_NEAR(hits[0].mPoint.y, 0.0f, 1e-4f);
    EXPECT_NEAR(hits[0].mPoint.z, 0.0f, 1e-4f);
    // The ellipsoid reaches 0.5 past the wall, yet its record carries a depth of zero.
    EXPECT_EQ(hits[0].mDepth, 0.0f);
    EXPECT_EQ(hits[0].mMaterial, 2);
    EXPECT_EQ(wall->QueryEllipsoid(Ellipsoid(towards, Vector3(1.5f, 0, 0)), nullptr, 0), 1);
    // From 2.5 away the reach of 2 leaves a gap of 0.5.
    EXPECT_EQ(wall->QueryEllipsoid(Ellipsoid(towards, Vector3(2.5f, 0, 0)), nullptr, 0), 0);
    // Turned the other way it is only 0.5 thick towards the wall.
    Matrix3x3 across = Axes(Vector3(0.5f, 0, 0), Vector3(0, 2, 0), Vector3(0, 0, 0.5f));
    EXPECT_EQ(wall->QueryEllipsoid(Ellipsoid(across, Vector3(1.5f, 0, 0)), nullptr, 0), 0);
    // At 0.25 from the wall the half-thickness of 0.5 reaches it, and the closest point keeps the
    // centre's y of 1.
    ASSERT_EQ(wall->QueryEllipsoid(Ellipsoid(across, Vector3(0.25f, 1, 0)), hits, 4), 1);
    ExpectVectorNear(hits[0].mPoint, Vector3(0, 1, 0), 1e-4f);
}

TEST_F(AABBTreeVolumeQueriesTest, BoxRestingOnAQuadGivesOneRecordPerClippedCorner)
{
    Held<AABBTree> quad = MakeTree({FloorQuad(-1, -1, 1, 1, 0, 5)});
    struct Case
    {
        const char* name;
        OrientedBox box;
        int count;
        float depth;
    };
    // The depth is how far the underside lies below the floor: 0.5 - 0.4 = 0.1 and 0.5 - 0.45 =
    // 0.05. The overhanging box covers x from 0.5 to 1.5, cut at the quad's edge to 0.5 to 1,
    // which is still a rectangle of four corners. The last box begins at x = 1.5, beyond the edge
    // at 1.
    const Case cases[] = {
        {"resting, sunk 0.1", MakeBox(Vector3(0, 0, 0.4f), Vector3(0.5f, 0.5f, 0.5f)), 4, 0.1f},
        {"hanging over an edge", MakeBox(Vector3(1, 0, 0.45f), Vector3(0.5f, 0.5f, 0.5f)), 4, 0.05f},
        {"above", MakeBox(Vector3(0, 0, 0.6f), Vector3(0.5f, 0.5f, 0.5f)), 0, 0},
        {"beside", MakeBox(Vector3(2, 0, 0.4f), Vector3(0.5f, 0.5f, 0.5f)), 0, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        HitResultObject hits[8];
        ASSERT_EQ(quad->QueryOrientedBox(c.box, hits, 8), c.count);
        // Without an output array the answer is one for a contact, not the number of corners.
        EXPECT_EQ(quad->QueryOrientedBox(c.box, nullptr, 0), c.count > 0 ? 1 : 0);
        for (int i = 0; i < c.count; ++i)
        {
            EXPECT_NEAR(hits[i].mDepth, c.depth, 1e-5f);
            EXPECT_NEAR(hits[i].mPoint.z, 0.0f, 1e-6f);
            ExpectVectorNear(hits[i].mNormal, Vector3(0, 0, 1));
            EXPECT_EQ(hits[i].mMaterial, 5);
        }
    }
    // A capacity below the corner count stops the query there.
    HitResultObject hits[2];
    EXPECT_EQ(quad->QueryOrientedBox(MakeBox(Vector3(0, 0, 0.4f), Vector3(0.5f, 0.5f, 0.5f)), hits, 2), 2);
}

TEST_F(AABBTreeVolumeQueriesTest, ConvexVolumeWithoutFacingPlanesGivesTheLargestDepth)
{
    Held<AABBTree> quad = MakeTree({FloorQuad(-1, -1, 1, 1, 0)});
    // A slab |x| <= 0.5 of no height: no plane faces against the floor's normal.
    const Vector4 planes[] = {Vector4(1, 0, 0, -0.5f), Vector4(-1, 0, 0, -0.5f)};
    const Vector3 points[] = {Vector3(0, 0, 1)};
    HitResultObject hits[8];
    // The planes cut the quad to x from -0.5 to 0.5 while y keeps its full -1 to 1, so four
    // corners remain.
    ASSERT_EQ(quad->QueryConvexVolume(planes, 2, points, 1, Box(Vector3(-0.5f, -2, -1), Vector3(0.5f, 2, 1)), hits, 8),
              4);
    // With no facing plane to measure from, the depth is the largest finite float and cannot be
    // read as a distance.
    EXPECT_EQ(hits[0].mDepth, 3.40282347e38f);
}

TEST_F(AABBTreeVolumeQueriesTest, GatheredSweepAnswersAsTheTree)
{
    Held<AABBTree> row = MakeTree(FloorRow(8), 2);
    std::mt19937 random(3);
    std::uniform_real_distribution<float> place(-1.0f, 9.0f);
    std::uniform_real_distribution<float> height(-1.0f, 2.0f);
    for (int i = 0; i < 200; ++i)
    {
        SCOPED_TRACE(i);
        Vector3 from(place(random), 0.5f, height(random));
        Vector3 to(place(random), 0.5f, height(random));
        CollisionCandidateStream stream;
        // Holds each path with its radius: x runs from -1 to 9, z from -1 to 2, and the sphere
        // adds 0.3. A smaller box could leave out a polygon that the direct sweep hits.
        Box swept(Vector3(-10, -10, -10), Vector3(20, 20, 20));
        ASSERT_TRUE(row->GatherPolygons(swept, stream));
        // Rewound between filling and reading, so that the sweep starts at the first gathered
        // polygon.
        stream.Rewind();
        HitResultSweptObject direct;
        HitResultSweptObject gathered;
        bool expected = row->SweepSphere(from, to, &direct, 0.3f);
        ASSERT_EQ(row->SweepSphereGathered(stream, from, to, &gathered, 0.3f), expected);
        if (expected)
        {
            ExpectVectorNear(gathered.mPosition, direct.mPosition);
        }
    }
}

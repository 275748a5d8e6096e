/*
 * Checks the box resource against hand-computed contacts for lines, spheres, ellipsoids, oriented
 * boxes and sweeps. Most tests share one box from -1 to 1 on each axis with material 9, so a
 * face's distance and its normal can be read off directly, and ExpectLabelled confirms the fields
 * common to the hit kinds. Tables of cases hold the overlap queries, which are asked once with
 * records and once without. A ShapeRecorder, whose oriented box query is defined here, stands in
 * as the other shape to capture how a placed box is handed on.
 */
#include "collision/resources/CollisionResourceBox.h"

#include "collision/spatial/OrientedBox.h"
#include "tests/collision/CollisionTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

// Flattens the box into 15 floats: the axes row by row at 0 to 8, the centre at 9 to 11, the half
// extents at 12 to 14. Component 2 of axis 1, for example, goes to 3 * 1 + 2 = 5.
int ShapeRecorder::QueryOrientedBox(const OrientedBox& box, HitResultObject*, int, const CollisionFilter&)
{
    for (int i = 0; i < 3; ++i)
    {
        for (int k = 0; k < 3; ++k)
        {
            mBox[3 * i + k] = box.mAxes[i][k];
        }
        mBox[9 + i] = box.mCentre[i];
        mBox[12 + i] = box.mHalfExtents[i];
    }
    // A fixed yes, which the caller's QueryObject is expected to pass back as its own answer.
    return 1;
}

namespace
{
class CollisionResourceBoxTest : public ::testing::Test
{
protected:
    CollisionWorldStateGuard mGuard;
    // Declared after the guard, so the box is created later and destroyed earlier than the guard.
    Held<CollisionResourceBox> mBox = MakeBoxResource(Box::Unit, 9);
    const CollisionFilter& mFilter = gDefaultCollisionFilter;
};

// Works just for boxes made with material 9, the shared one and the wide one below.
void ExpectLabelled(const BaseHitResult& hit)
{
    EXPECT_EQ(hit.mMaterial, 9);
    EXPECT_EQ(hit.mPartIndex, BaseHitResult::kNoPart);
    EXPECT_EQ(hit.mPose, nullptr);
    EXPECT_EQ(hit.mCollidable, nullptr) << "the owner names itself, not the resource";
}
} // namespace

TEST_F(CollisionResourceBoxTest, SegmentsHitWhereTheyThemselvesCrossTheSurface)
{
    // The expected count is the size of `points`; `any` is kept apart because the two forms can
    // disagree.
    struct Case
    {
        const char* name;
        Segment segment;
        int maxHits;
        int any; // the yes/no answer
        std::vector<Vector3> points;
        std::vector<Vector3> normals;
    };
    // For this box the middle of an x face and that face's normal have the same coordinates, so
    // each vector serves as both.
    const Vector3 left(-1.0f, 0.0f, 0.0f);
    const Vector3 right(1.0f, 0.0f, 0.0f);
    // A segment wholly inside crosses no face and yields no records, yet the yes/no form answers
    // 1. A segment without length gets 0 from both, even at the centre of the box.
    const Case cases[] = {
        {"through", {Vector3(-5, 0, 0), Vector3(5, 0, 0)}, 2, 1, {left, right}, {left, right}},
        {"through, max 1", {Vector3(-5, 0, 0), Vector3(5, 0, 0)}, 1, 1, {left}, {left}},
        {"backwards", {Vector3(5, 0, 0), Vector3(-5, 0, 0)}, 2, 1, {right, left}, {right, left}},
        {"starts inside", {Vector3(0, 0, 0), Vector3(5, 0, 0)}, 2, 1, {right}, {right}},
        {"ends inside", {Vector3(-5, 0, 0), Vector3(0, 0, 0)}, 2, 1, {left}, {left}},
        {"wholly inside", {Vector3(-0.5f, 0, 0), Vector3(0.5f, 0, 0)}, 2, 1, {}, {}},
        {"stops short", {Vector3(-5, 0, 0), Vector3(-2, 0, 0)}, 2, 0, {}, {}},
        {"passes beside", {Vector3(-5, 2, 0), Vector3(5, 2, 0)}, 2, 0, {}, {}},
        {"no length", {Vector3(0, 0, 0), Vector3(0, 0, 0)}, 2, 0, {}, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Two records are enough: a line enters and leaves a convex box at most once.
        HitResultLine hits[2];
        int count = mBox->QueryLine(c.segment, hits, c.maxHits, mFilter);
        ASSERT_EQ(count, static_cast<int>(c.points.size()));
        for (int i = 0; i < count; ++i)
        {
            ExpectVectorNear(hits[i].mPoint, c.points[i]);
            EXPECT_EQ(hits[i].mNormal, c.normals[i]);
            ExpectLabelled(hits[i]);
        }
        // The null buffer selects the yes/no form here even though the capacity is 1.
        EXPECT_EQ(mBox->QueryLine(c.segment, nullptr, 1, mFilter), c.any);
        CollisionBlockerCache cache;
        EXPECT_EQ(mBox->TestLine(cache, c.segment, mFilter), c.any != 0);
    }
}

TEST_F(CollisionResourceBoxTest, SphereContactsPointOutOfTheBox)
{
    struct Case
    {
        const char* name;
        Sphere sphere;
        int count;
        Vector3 point;
        Vector3 normal;
        float depth;
    };
    // Touching counts, with depth 0. From outside, depth is radius minus distance to the face, as
    // in 1 - 0.5 = 0.5. With the centre inside, the contact point is the centre itself and the
    // depth is the radius, 0.1, without the 0.25 left to the face.
    const Case cases[] = {
        {"touching a face", Sphere(Vector3(2, 0, 0), 1.0f), 1, Vector3(1, 0, 0), Vector3(1, 0, 0), 0.0f},
        {"overlapping a face", Sphere(Vector3(0, -1.5f, 0), 1.0f), 1, Vector3(0, -1, 0), Vector3(0, -1, 0), 0.5f},
        {"centre inside", Sphere(Vector3(0, 0, 0.75f), 0.1f), 1, Vector3(0, 0, 0.75f), Vector3(0, 0, 1), 0.1f},
        {"apart", Sphere(Vector3(3, 0, 0), 1.0f), 0, Vector3(), Vector3(), 0.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        HitResultObject hits[1];
        ASSERT_EQ(mBox->QuerySphere(c.sphere, hits, 1, mFilter), c.count);
        EXPECT_EQ(mBox->QuerySphere(c.sphere, nullptr, 0, mFilter), c.count);
        if (c.count == 1)
        {
            ExpectVectorNear(hits[0].mPoint, c.point);
            ExpectVectorNear(hits[0].mNormal, c.normal);
            EXPECT_FLOAT_EQ(hits[0].mDepth, c.depth);
            ExpectLabelled(hits[0]);
        }
    }
}

TEST_F(CollisionResourceBoxTest, ASphereSweptAtAFaceStopsItsRadiusInFrontOfIt)
{
    // Near the top edge, whose cylinder the sphere reaches later; the face ends the search.
    HitResultSweptObject hit;
    ASSERT_TRUE(mBox->SweepSphere(Vector3(-5.0f, 0.0f, 0.9f), Vector3(5.0f, 0.0f, 0.9f), &hit, mFilter, 0.5f));
    // The face is at x = -1 and the radius 0.5, so the centre stops at -1.5 and touches straight
    // ahead, at its own height of 0.9.
    EXPECT_EQ(hit.mPosition, Vector3(-1.5f, 0.0f, 0.9f));
    EXPECT_EQ(hit.mPoint, Vector3(-1.0f, 0.0f, 0.9f));
    EXPECT_EQ(hit.mNormal, Vector3(-1.0f, 0.0f, 0.0f));
    ExpectLabelled(hit);
    // A sweep without a hit record still answers whether the box was reached.
    EXPECT_TRUE(mBox->SweepSphere(Vector3(-5.0f, 0.0f, 0.9f), Vector3(5.0f, 0.0f, 0.9f), nullptr, mFilter, 0.5f));
}

TEST_F(CollisionResourceBoxTest, ASphereGrazingACornerTouchesTheCornerOnly)
{
    // Diagonally in the plane 0.3 above the top face, passing the corner (1, 1, 1) 0.3 out: no face or edge is
    // reached where it lies, only the corner's sphere.
    const float root = std::sqrt(0.5f);
    const float offset = 0.3f;
    // A point of the path at signed distance s from its closest approach to the corner. At s = 0
    // the centre is 0.3 out and 0.3 up, sqrt(0.18) = 0.42 from the corner and so within the radius
    // of 0.5.
    auto along = [&](float s)
    { return Vector3(1.0f + (offset + s) * root, 1.0f + (offset - s) * root, 1.0f + offset); };
    HitResultSweptObject hit;
    ASSERT_TRUE(mBox->SweepSphere(along(-5.0f), along(5.0f), &hit, mFilter, 0.5f));
    EXPECT_EQ(hit.mPoint, Vector3(1.0f, 1.0f, 1.0f));
    // At contact the centre lies one radius from the corner, and the normal points from the corner
    // to the centre.
    Vector3 away = hit.mPosition - hit.mPoint;
    EXPECT_NEAR(away.Length(), 0.5f, 1e-5f);
    ExpectVectorNear(hit.mNormal, UnitLength(away));
    // Passing farther out it misses.
    EXPECT_FALSE(
        mBox->SweepSphere(along(-5.0f) + Vector3(0, 0, 0.3f), along(5.0f) + Vector3(0, 0, 0.3f), &hit, mFilter, 0.5f));
}

TEST_F(CollisionResourceBoxTest, ASphereStartingInsideAnEdgeReportsWhenItLeavesIt)
{
    // Centre 0.14 from the top edge along x, moving straight away: no face is reached, and the edge's cylinder is
    // left at the later root of its quadratic.
    HitResultSweptObject hit;
    Vector3 start(0.0f, 1.1f, 1.1f);
    Vector3 end(0.0f, 3.0f, 3.0f);
    ASSERT_TRUE(mBox->SweepSphere(start, end, &hit, mFilter, 0.5f));
    EXPECT_EQ(hit.mPoint, Vector3(0.0f, 1.0f, 1.0f));
    // The edge is left when the centre is 0.5 from it. Moving diagonally, that is 0.5 * sqrt(0.5)
    // = 0.354 on y and on z, so both end at 1.354.
    ExpectVectorNear(hit.mPosition, Vector3(0.0f, 1.0f + 0.5f * std::sqrt(0.5f), 1.0f + 0.5f * std::sqrt(0.5f)));
    ExpectVectorNear(hit.mNormal, Vector3(0.0f, std::sqrt(0.5f), std::sqrt(0.5f)));

    // Overlapping a face and moving away from it reports nothing; a sphere that does not move never does.
    EXPECT_FALSE(mBox->SweepSphere(Vector3(0, 0, 1.2f), Vector3(0, 0, 3), &hit, mFilter, 0.5f));
    EXPECT_FALSE(mBox->SweepSphere(Vector3(0, 0, 0), Vector3(0, 0, 0), &hit, mFilter, 0.5f));
}

TEST_F(CollisionResourceBoxTest, ASweptEllipsoidMeetsTheBoxInItsUnitSpace)
{
    Matrix3x3 axes = Matrix3x3::Identity;
    // The rows are the semi-axes: 0.5 along the motion, so the centre stops at -1 - 0.5 = -1.5.
    // Position, point and normal come back in the box's space, not in the unit space.
    axes.SetScale(Vector3(0.5f, 2.0f, 2.0f));
    HitResultSweptObject hit;
    ASSERT_TRUE(mBox->SweepEllipsoid(Vector3(-5, 0, 0), Vector3(5, 0, 0), axes, &hit, mFilter));
    ExpectVectorNear(hit.mPosition, Vector3(-1.5f, 0, 0));
    ExpectVectorNear(hit.mPoint, Vector3(-1.0f, 0, 0));
    ExpectVectorNear(hit.mNormal, Vector3(-1.0f, 0, 0));
    ExpectLabelled(hit);

    // Its long axis reaches over the top: the top edge along x is met first, where a sphere would pass.
    ASSERT_TRUE(mBox->SweepEllipsoid(Vector3(0, 5, 2.5f), Vector3(0, -5, 2.5f), axes, &hit, mFilter));
    // The centre travels at z = 2.5 with a semi-axis of 2 downwards, so it reaches z = 0.5, below
    // the top at 1. Coming from +y it meets the edge at y = 1, z = 1.
    EXPECT_FLOAT_EQ(hit.mPoint.z, 1.0f);
    EXPECT_NEAR(hit.mPoint.y, 1.0f, 1e-5f);

    struct Case
    {
        const char* name;
        Vector3 start;
        Vector3 end;
        Matrix3x3 axes;
    };
    // The first stops with its front at -2 + 0.5 = -1.5, short of the face at -1. The flat one has
    // a zero axis, so its matrix has no inverse and there is no unit space to sweep in.
    const Case misses[] = {
        {"stops short of the face", Vector3(-5, 0, 0), Vector3(-2, 0, 0), axes},
        {"does not move", Vector3(0, 0, 0), Vector3(0, 0, 0), axes},
        {"flat", Vector3(-5, 0, 0), Vector3(5, 0, 0), Matrix3x3(1, 0, 0, 0, 1, 0, 0, 0, 0)},
    };
    for (const Case& c : misses)
    {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(mBox->SweepEllipsoid(c.start, c.end, c.axes, &hit, mFilter));
    }
}

TEST_F(CollisionResourceBoxTest, AnEllipsoidOverlapsByItsTrueDistanceFromTheFaces)
{
    // A box ten units wide and unit spheres beside it: the overlap is measured in the ellipsoid's space, not in the
    // box's parameters (where a sphere four units off would seem to touch).
    Held<CollisionResourceBox> wide = MakeBoxResource(Box(Vector3(0, 0, 0), Vector3(10, 10, 10)), 9);
    struct Case
    {
        const char* name;
        Vector3 centre;
        int count;
        Vector3 normal;
    };
    // The edge cases differ by distance: 0.8 on two axes is 1.13 away, more than the radius of 1,
    // while 0.6 on two axes is 0.85. Testing each axis separately would accept both. For a centre
    // inside, the normal is that of the nearest face, here y = 10 at half a unit.
    const Case cases[] = {
        {"four units off", Vector3(-5, 5, 5), 0, Vector3()},
        {"overlapping the -x face", Vector3(-0.5f, 5, 5), 1, Vector3(-1, 0, 0)},
        {"inside near the +y face", Vector3(5, 9.5f, 5), 1, Vector3(0, 1, 0)},
        {"beyond an edge", Vector3(-0.8f, -0.8f, 5), 0, Vector3()},
        {"touching an edge", Vector3(-0.6f, -0.6f, 5), 1, Vector3(-std::sqrt(0.5f), -std::sqrt(0.5f), 0)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Matrix4x3 ellipsoid = Matrix4x3::Identity;
        // The identity rows give semi-axes of 1, a unit sphere; row 3 is its centre.
        ellipsoid.SetRow(3, c.centre);
        HitResultObject hits[1];
        ASSERT_EQ(wide->QueryEllipsoid(ellipsoid, hits, 1, mFilter), c.count);
        EXPECT_EQ(wide->QueryEllipsoid(ellipsoid, nullptr, 0, mFilter), c.count);
        if (c.count == 1)
        {
            // An ellipsoid contact reports the ellipsoid's centre as its point, not a place on the
            // box's surface.
            EXPECT_EQ(hits[0].mPoint, c.centre);
            ExpectVectorNear(hits[0].mNormal, c.normal);
            ExpectLabelled(hits[0]);
        }
    }
    // The y axis is zero. Even at the very centre of the box, such an ellipsoid reports no
    // overlap.
    Matrix4x3 flat(1, 0, 0, 0, 0, 0, 0, 0, 1, 5, 5, 5);
    EXPECT_EQ(wide->QueryEllipsoid(flat, nullptr, 0, mFilter), 0);
}

TEST_F(CollisionResourceBoxTest, ThePlacedBoxKeepsItsSizeUnderAScaledPlacement)
{
    Held<CollisionResourceBox> box = MakeBoxResource(Box(Vector3(0, 0, 0), Vector3(2, 4, 6)));
    Matrix4x4 scale = Matrix4x4::Identity;
    scale.SetScale(Vector3(2.0f, 2.0f, 2.0f));
    // Scale is applied first, then the move. The centre (1, 2, 3) becomes (2, 4, 6) and then (12,
    // 4, 6); in the other order x would be 22.
    Matrix4x4 placement = scale * Translation(10.0f, 0.0f, 0.0f);
    ShapeRecorder other;
    EXPECT_EQ(box->QueryObject(placement, other, nullptr, 0, mFilter), 1);
    // The scale ends up in the half extents, (1, 2, 3) doubled to (2, 4, 6), and the axes stay at
    // unit length. Scaled axes as well would count the factor twice.
    const float expected[15] = {1, 0, 0, 0, 1, 0, 0, 0, 1, 12, 4, 6, 2, 4, 6};
    for (int i = 0; i < 15; ++i)
    {
        EXPECT_FLOAT_EQ(other.mBox[i], expected[i]) << i;
    }
}

TEST_F(CollisionResourceBoxTest, MaterialUseCountsOncePerBoxWithinTheTable)
{
    uint32_t counters[10] = {};
    mBox->CountMaterialUse(counters, 10);
    EXPECT_EQ(counters[9], 1u);
    // With a table of 9 entries material 9 is out of range, so nothing is written and the counter
    // keeps the 1 from the first call.
    mBox->CountMaterialUse(counters, 9);
    EXPECT_EQ(counters[9], 1u);
    // The box has no polygons to offer, so this query finds none even for a region that matches
    // it.
    EXPECT_EQ(mBox->QueryPolygons(Box::Unit, nullptr, 0, mFilter), 0);
}

TEST_F(CollisionResourceBoxTest, AnOrientedBoxContactPointsTowardsTheQueryBox)
{
    OrientedBox probe;
    // Spans z -2.5 to -0.5 and overlaps the bottom face at -1 by 0.5, the expected depth. The axes
    // are left as constructed.
    probe.mCentre = Vector3(0.0f, 0.0f, -1.5f);
    probe.mHalfExtents = Vector3(0.5f, 0.5f, 1.0f);
    HitResultObject hits[1];
    ASSERT_EQ(mBox->QueryOrientedBox(probe, hits, 1, mFilter), 1);
    ExpectVectorNear(hits[0].mNormal, Vector3(0.0f, 0.0f, -1.0f));
    EXPECT_FLOAT_EQ(hits[0].mDepth, 0.5f);
    ExpectLabelled(hits[0]);
    EXPECT_EQ(mBox->QueryOrientedBox(probe, nullptr, 0, mFilter), 1);
    // Now spans z -3.5 to -1.5, half a unit below the box, so both forms answer 0.
    probe.mCentre = Vector3(0.0f, 0.0f, -2.5f);
    EXPECT_EQ(mBox->QueryOrientedBox(probe, hits, 1, mFilter), 0);
    EXPECT_EQ(mBox->QueryOrientedBox(probe, nullptr, 0, mFilter), 0);
}

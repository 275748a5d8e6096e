/*
 * Checks a sphere resource of radius 1 at the origin against the queries it answers: overlaps with
 * spheres and oriented boxes, segments, swept spheres, and being placed and passed to another
 * object. The fixture builds a fresh resource for each test and marks it with a material number
 * that the hits must carry back. Expected contacts are worked out by hand from that radius.
 * Several queries are repeated with a null buffer and no room for hits, where the return value
 * alone is the answer.
 */
#include "collision/resources/CollisionResourceSphere.h"

#include "collision/spatial/OrientedBox.h"
#include "tests/collision/CollisionTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
class CollisionResourceSphereTest : public ::testing::Test
{
protected:
    CollisionResourceSphereTest() { mBall->SetMaterialType(4); }

    // Declared before mBall, so it is constructed first and destroyed last, and the resource lives
    // wholly within its lifetime.
    CollisionWorldStateGuard mGuard;
    Held<CollisionResourceSphere> mBall = MakeSphereResource(1.0f);
    const CollisionFilter& mFilter = gDefaultCollisionFilter;
};
} // namespace

TEST_F(CollisionResourceSphereTest, SpheresTouchingOrOverlappingGiveOneContact)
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
    // Depth is the sum of the radii less the distance: "overlapping" gives 1 + 1.5 - 2 = 0.5. At a
    // distance of only 0.01 the direction is not used: the normal becomes +z, the depth is the
    // full 1 + 0.5, and the point is the other sphere's centre.
    const Case cases[] = {
        {"touching", Sphere(Vector3(0, 3, 0), 2.0f), 1, Vector3(0, 1, 0), Vector3(0, 1, 0), 0.0f},
        {"overlapping", Sphere(Vector3(-2, 0, 0), 1.5f), 1, Vector3(-1, 0, 0), Vector3(-1, 0, 0), 0.5f},
        {"centred", Sphere(Vector3(0.01f, 0, 0), 0.5f), 1, Vector3(0.01f, 0, 0), Vector3(0, 0, 1), 1.5f},
        {"apart", Sphere(Vector3(3, 0, 0), 1.5f), 0, Vector3(), Vector3(), 0.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        HitResultObject hits[1];
        ASSERT_EQ(mBall->QuerySphere(c.sphere, hits, 1, mFilter), c.count);
        EXPECT_EQ(mBall->QuerySphere(c.sphere, nullptr, 0, mFilter), c.count);
        if (c.count == 1)
        {
            ExpectVectorNear(hits[0].mPoint, c.point);
            ExpectVectorNear(hits[0].mNormal, c.normal);
            EXPECT_FLOAT_EQ(hits[0].mDepth, c.depth);
            EXPECT_EQ(hits[0].mMaterial, 4);
            EXPECT_EQ(hits[0].mPartIndex, BaseHitResult::kNoPart);
        }
    }
}

TEST_F(CollisionResourceSphereTest, SegmentsGiveEntryAndExit)
{
    struct Case
    {
        const char* name;
        Segment segment;
        int maxHits;
        std::vector<Vector3> points;
    };
    // An end that lies inside the ball is reported as a hit at that end, so a crossing segment
    // still gives two hits. A segment without length gives none, even at the centre.
    const Case cases[] = {
        {"through the centre", {Vector3(0, 0, -5), Vector3(0, 0, 5)}, 2, {Vector3(0, 0, -1), Vector3(0, 0, 1)}},
        {"through, max 1", {Vector3(0, 0, -5), Vector3(0, 0, 5)}, 1, {Vector3(0, 0, -1)}},
        {"starting inside", {Vector3(0, 0, 0.5f), Vector3(0, 0, 5)}, 2, {Vector3(0, 0, 0.5f), Vector3(0, 0, 1)}},
        {"ending inside", {Vector3(0, 0, -5), Vector3(0, 0, 0.5f)}, 2, {Vector3(0, 0, -1), Vector3(0, 0, 0.5f)}},
        {"beside", {Vector3(2, 0, -5), Vector3(2, 0, 5)}, 2, {}},
        {"no length", {Vector3(0, 0, 0), Vector3(0, 0, 0)}, 2, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        HitResultLine hits[2];
        int count = mBall->QueryLine(c.segment, hits, c.maxHits, mFilter);
        ASSERT_EQ(count, static_cast<int>(c.points.size()));
        for (int i = 0; i < count; ++i)
        {
            ExpectVectorNear(hits[i].mPoint, c.points[i]);
            // With the ball at the origin, the direction of the point itself is the outward
            // normal; this holds for segment ends inside the ball too.
            ExpectVectorNear(hits[i].mNormal, UnitLength(c.points[i]));
            EXPECT_EQ(hits[i].mMaterial, 4);
        }
        // Without a buffer the count stops at 1, so "through the centre" gives 1 here and 2 above.
        int any = c.points.empty() ? 0 : 1;
        EXPECT_EQ(mBall->QueryLine(c.segment, nullptr, 0, mFilter), any);
        // A new cache for each case, so nothing remembered from an earlier segment can decide this
        // one.
        CollisionBlockerCache cache;
        EXPECT_EQ(mBall->TestLine(cache, c.segment, mFilter), any != 0);
    }
}

TEST_F(CollisionResourceSphereTest, ASweptSphereStopsAtContact)
{
    HitResultSweptObject hit;
    ASSERT_TRUE(mBall->SweepSphere(Vector3(-5, 0, 0), Vector3(5, 0, 0), &hit, mFilter, 0.5f));
    // The centre stops where its distance equals the sum of the radii, 1 + 0.5 = 1.5, while the
    // contact point lies on the ball's own surface at 1.
    ExpectVectorNear(hit.mPosition, Vector3(-1.5f, 0, 0));
    ExpectVectorNear(hit.mPoint, Vector3(-1, 0, 0));
    ExpectVectorNear(hit.mNormal, Vector3(-1, 0, 0));
    EXPECT_EQ(hit.mMaterial, 4);
    // Overlapping at the start: contact at once, at the start.
    ASSERT_TRUE(mBall->SweepSphere(Vector3(0, 1.2f, 0), Vector3(0, 5, 0), &hit, mFilter, 0.5f));
    // Compared exactly: the start is handed back unchanged, although the motion leads away from
    // the ball. The next sweep passes at distance 3, beyond 1.5.
    EXPECT_EQ(hit.mPosition, Vector3(0, 1.2f, 0));
    EXPECT_FALSE(mBall->SweepSphere(Vector3(-5, 3, 0), Vector3(5, 3, 0), &hit, mFilter, 0.5f));
}

TEST_F(CollisionResourceSphereTest, EllipsoidsAreNeverAnswered)
{
    // Both shapes would meet the ball, this one by enclosing it and the sweep by crossing its
    // centre, so a miss cannot come from the geometry.
    Matrix4x3 enclosing = Matrix4x3::Identity;
    enclosing.SetScale(Vector3(5, 5, 5));
    HitResultObject hits[1];
    HitResultSweptObject hit;
    EXPECT_EQ(mBall->QueryEllipsoid(enclosing, hits, 1, mFilter), 0);
    EXPECT_FALSE(mBall->SweepEllipsoid(Vector3(-5, 0, 0), Vector3(5, 0, 0), Matrix3x3::Identity, &hit, mFilter));
}

TEST_F(CollisionResourceSphereTest, TheOtherObjectIsAskedAboutTheSphereAtItsPlacedSize)
{
    Matrix4x4 placement = Translation(1, 2, 3);
    // Only one diagonal entry is scaled, yet the radius doubles from 1 to 2, so the placed size
    // does not come from the x axis alone.
    placement(2, 2) = 2.0f;
    ShapeRecorder other;
    EXPECT_EQ(mBall->QueryObject(placement, other, nullptr, 0, mFilter), 1);
    EXPECT_EQ(other.mSphere.mCentre, Vector3(1, 2, 3));
    EXPECT_FLOAT_EQ(other.mSphere.mRadius, 2.0f);
}

TEST_F(CollisionResourceSphereTest, OnlyALiveRadiusChangeResizesTheLocalBounds)
{
    Held<CollisionResourceSphere> ball(new CollisionResourceSphere());
    EXPECT_EQ(ball->GetLocalBounds().mMax.x, Box::Infinite.mMax.x);
    ball->SetRadius(2.0f, kAttributeReasonReapply);
    EXPECT_FLOAT_EQ(ball->GetRadius(), 2.0f);
    EXPECT_EQ(ball->GetLocalBounds().mMax.x, Box::Infinite.mMax.x) << "the loaded bounds stay";
    // The radius is already 2, so the reason alone, not a changed value, makes the bounds follow.
    ball->SetRadius(2.0f, kAttributeReasonChange);
    EXPECT_EQ(ball->GetLocalBounds().mMin, Vector3(-2, -2, -2));
    EXPECT_EQ(ball->GetLocalBounds().mMax, Vector3(2, 2, 2));
}

TEST_F(CollisionResourceSphereTest, AnOrientedBoxIsMetFromTheSpheresCentre)
{
    // The box spans x from 0.5 to 3.5. Its nearest point to the ball's centre is at 0.5, which
    // gives the depth 1 - 0.5, and the normal points from the ball towards the box.
    OrientedBox box;
    box.mCentre = Vector3(2, 0, 0);
    box.mHalfExtents = Vector3(1.5f, 1, 1);
    HitResultObject hits[1];
    hits[0].mPartIndex = 7;
    ASSERT_EQ(mBall->QueryOrientedBox(box, hits, 1, mFilter), 1);
    ExpectVectorNear(hits[0].mPoint, Vector3(0.5f, 0, 0));
    ExpectVectorNear(hits[0].mNormal, Vector3(1, 0, 0));
    EXPECT_FLOAT_EQ(hits[0].mDepth, 0.5f);
    EXPECT_EQ(hits[0].mMaterial, 4);
    EXPECT_EQ(hits[0].mPartIndex, 7) << "left as the caller set it";
    // The near face is now at x = 1.5, outside the radius of 1.
    box.mCentre = Vector3(3, 0, 0);
    EXPECT_EQ(mBall->QueryOrientedBox(box, nullptr, 0, mFilter), 0);
}

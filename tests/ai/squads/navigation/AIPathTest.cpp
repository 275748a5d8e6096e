#include "ai/squads/navigation/AIPath.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{

// The two-point path of the corridor rows: (0, 0, 0) to (10, 0, 0), both of half-width 1.
AIPath TwoPoints()
{
    AIPath path;
    path.AddPoint(Vector3(0, 0, 0), 1.0f);
    path.AddPoint(Vector3(10, 0, 0), 1.0f);
    return path;
}

// An L: along x to (10, 0), then along y to (10, 10), half-width 2.
AIPath Elbow()
{
    AIPath path;
    path.AddPoint(Vector3(0, 0, 0), 2.0f);
    path.AddPoint(Vector3(10, 0, 0), 2.0f);
    path.AddPoint(Vector3(10, 10, 0), 2.0f);
    return path;
}

} // namespace

TEST(AIPath, CorridorDistancesOfTheTwoPointPath)
{
    const AIPath path = TwoPoints();
    struct Case
    {
        Vector3 position;
        float distance;
        int32_t segment;
        Vector2 boundary;
    };
    const Case cases[] = {
        {Vector3(5, 0.5f, 0), 0.5f, 0, Vector2(5, 1)},
        {Vector3(5, 3, 0), -2.0f, 0, Vector2(5, 1)},
        {Vector3(5, -1.5f, 0), -0.5f, 0, Vector2(5, -1)},
        // Beyond the last point and behind the first: measured against their discs.
        {Vector3(12, 0, 0), -1.0f, 0, Vector2(11, 0)},
        {Vector3(-0.5f, 0, 0), 0.5f, 0, Vector2(-1, 0)},
        // On the first point itself: as far from either edge, the right one is measured.
        {Vector3(0, 0, 0), 1.0f, 0, Vector2(0, -1)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.position.x << " " << c.position.y);
        Vector2 boundary;
        int32_t segment = -7;
        EXPECT_FLOAT_EQ(path.GetCorridorDistance(c.position, boundary, segment), c.distance);
        EXPECT_EQ(segment, c.segment);
        EXPECT_FLOAT_EQ(boundary.x, c.boundary.x);
        EXPECT_FLOAT_EQ(boundary.y, c.boundary.y);
    }
    // A segment far below or above the position is no match for one at its height.
    Vector2 boundary;
    bool between = false;
    bool height = true;
    EXPECT_FLOAT_EQ(path.GetSegmentCorridorDistance(0, Vector3(5, 0, 2), boundary, between, height), 1.0f);
    EXPECT_TRUE(between);
    EXPECT_FALSE(height);
}

TEST(AIPath, CursorsMeasureAndWalkAlongThePath)
{
    const AIPath path = TwoPoints();
    EXPECT_FLOAT_EQ(path.GetLength(), 10.0f);
    AIPathCursor cursor(&path, 4.0f);
    EXPECT_EQ(cursor.GetSegment(), 0);
    EXPECT_FLOAT_EQ(cursor.GetFraction(), 0.4f);
    EXPECT_FLOAT_EQ(cursor.GetPosition().x, 4.0f);
    EXPECT_FLOAT_EQ(cursor.GetRemainingLength(), 6.0f);
    EXPECT_FALSE(cursor.Advance(7.0f));
    EXPECT_EQ(cursor.GetSegment(), 1);
    EXPECT_EQ(cursor.GetFraction(), 0.0f);
    EXPECT_FLOAT_EQ(cursor.GetPosition().x, 10.0f);
    EXPECT_EQ(cursor.GetRemainingLength(), 0.0f);

    // A negative distance is clamped when a cursor is made, not when it advances.
    AIPathCursor start(&path, -3.0f);
    EXPECT_EQ(start.GetFraction(), 0.0f);

    // Projection onto the elbow: the closest point, an earlier segment winning a tie.
    const AIPath elbow = Elbow();
    EXPECT_FLOAT_EQ(elbow.GetLength(), 20.0f);
    AIPathCursor projected(&elbow, Vector3(11, 4, 3));
    EXPECT_EQ(projected.GetSegment(), 1);
    EXPECT_FLOAT_EQ(projected.GetFraction(), 0.4f);
    EXPECT_FLOAT_EQ(projected.GetRemainingLength(), 6.0f);
    float distance = path.ProjectPoint(Vector3(10, 0, 0), projected);
    EXPECT_EQ(distance, 0.0f);
    EXPECT_EQ(projected.GetSegment(), 0);
    EXPECT_EQ(projected.GetFraction(), 1.0f);
    EXPECT_EQ(projected.GetPath(), &path);
    AIPathCursor tie(&elbow, Vector3(12, -2, 0));
    EXPECT_EQ(tie.GetSegment(), 0);
    EXPECT_TRUE(tie.Advance(5.0f));
    EXPECT_EQ(tie.GetSegment(), 1);
    EXPECT_FLOAT_EQ(tie.GetFraction(), 0.5f);
}

TEST(AIPath, PointsNormalsAndDirections)
{
    const uint8_t radii[] = {96, 64};
    const Vector3 positions[] = {Vector3(0, 0, 0), Vector3(0, 5, 0)};
    const AIPath fromWaypoints(2, positions, radii);
    EXPECT_EQ(fromWaypoints.GetFirstPoint().mHalfWidth, 1.5f);
    EXPECT_EQ(fromWaypoints.GetLastPoint().mHalfWidth, 1.0f);
    EXPECT_EQ(fromWaypoints.GetFirstPoint().mFurther, 3.0f);

    const AIPath elbow = Elbow();
    const float s = std::sqrt(0.5f);
    const Vector3 normals[] = {Vector3(0, 1, 0), Vector3(-s, s, 0), Vector3(-1, 0, 0)};
    for (int32_t i = 0; i < 3; ++i)
    {
        SCOPED_TRACE(i);
        const Vector3 n = elbow.GetPointNormal(i);
        EXPECT_NEAR(n.x, normals[i].x, 1e-6f);
        EXPECT_NEAR(n.y, normals[i].y, 1e-6f);
        EXPECT_EQ(n.z, 0.0f);
    }
    EXPECT_EQ(elbow.GetSegmentDirection(2).y, 10.0f);

    AIPath one;
    one.AddPoint(Vector3(3, 3, 0), 2.0f);
    EXPECT_EQ(one.GetSegmentDirection(0).x, 1.0f);
    EXPECT_EQ(one.GetPointNormal(0).y, 1.0f);
    EXPECT_EQ(one.GetLength(), 0.0f);
    Vector2 boundary;
    int32_t segment = -1;
    EXPECT_FLOAT_EQ(one.GetCorridorDistance(Vector3(4, 3, 0), boundary, segment), 1.0f);
    EXPECT_EQ(segment, 0);
    Vector3 point;
    EXPECT_TRUE(one.GetSteeringPoint(Vector3(3, 3, 0), Vector3(9, 9, 0), point, 0.5f));
    EXPECT_EQ(point.x, 9.0f);

    AIPath empty;
    EXPECT_EQ(empty.GetCorridorDistance(Vector3(), boundary, segment), -AIPath::kLargest);
    EXPECT_EQ(segment, -1);
    EXPECT_TRUE(empty.GetSteeringPoint(Vector3(), Vector3(1, 2, 3), point, 0.0f));
    EXPECT_EQ(point.z, 3.0f);
    EXPECT_EQ(empty.GetRayExitDistance(Vector3(), Vector3(1, 0, 0)), 0.0f);
}

TEST(AIPath, RayExitDistances)
{
    const AIPath path = TwoPoints();
    struct Case
    {
        Vector3 origin;
        Vector3 direction;
        float distance;
    };
    const float s = std::sqrt(0.5f);
    const Case cases[] = {
        {Vector3(4, 0, 0), Vector3(1, 0, 0), 6.0f},            // through the end cap
        {Vector3(4, 0, 0), Vector3(-1, 0, 0), 4.0f},           // backwards through the start cap
        {Vector3(4, 0, 0), Vector3(s, s, 0), std::sqrt(2.0f)}, // through the left edge
        {Vector3(4, 0.5f, 0), Vector3(0, -1, 0), 1.5f},        // through the right edge
        {Vector3(5, 3, 0), Vector3(1, 0, 0), 0.0f},            // from outside the corridor
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.direction.x << " " << c.direction.y);
        EXPECT_NEAR(path.GetRayExitDistance(c.origin, c.direction), c.distance, 1e-5f);
    }
}

TEST(AIPath, SteeringThroughTheFunnel)
{
    // A straight corridor of constant width with the target inside: the funnel stays open.
    AIPath straight;
    for (float x : {0.0f, 10.0f, 20.0f, 30.0f})
    {
        straight.AddPoint(Vector3(x, 0, 0), 2.0f);
    }
    Vector3 point;
    EXPECT_TRUE(straight.GetSteeringPoint(Vector3(1, 0, 0), Vector3(25, 0.5f, 0), point, 0.5f));
    EXPECT_EQ(point.x, 25.0f);
    // A target in the start's own segment, or behind it, is steered to directly.
    EXPECT_TRUE(straight.GetSteeringPoint(Vector3(5, 0, 0), Vector3(2, 0, 0), point, 0.5f));
    EXPECT_EQ(point.x, 2.0f);

    // Round the elbow the target lies outside the funnel: the point is where the funnel's left edge crosses the
    // second segment's line, a little past the corner.
    const AIPath elbow = Elbow();
    EXPECT_FALSE(elbow.GetSteeringPoint(Vector3(1, 0, 0), Vector3(10, 9, 0), point, 0.5f));
    EXPECT_NEAR(point.x, 10.0f, 1e-5f);
    const float cornerLeft = 1.5f * std::sqrt(0.5f);
    EXPECT_NEAR(point.y, cornerLeft * 9.0f / (9.0f - cornerLeft), 1e-4f);

    // A margin at or above the half-width narrows the funnel to 0.1, not to nothing: the far point of a straight
    // corridor stays in reach along the centre line.
    EXPECT_TRUE(straight.GetSteeringPoint(Vector3(1, 0, 0), Vector3(25, 0, 0), point, 2.0f));
    EXPECT_TRUE(straight.GetSteeringPoint(Vector3(1, 0, 0), Vector3(25, 0.05f, 0), point, 5.0f));
    EXPECT_FALSE(straight.GetSteeringPoint(Vector3(1, 0, 0), Vector3(25, 0.5f, 0), point, 5.0f));
}

TEST(AIPath, IntersectLines)
{
    float t = 0.0f;
    float s = 0.0f;
    EXPECT_TRUE(IntersectLines2D(Vector2(4, 0), Vector2(1, 0), Vector2(10, 1), Vector2(0, -1), t, s));
    EXPECT_FLOAT_EQ(t, 6.0f);
    EXPECT_FLOAT_EQ(s, 1.0f);
    EXPECT_FALSE(IntersectLines2D(Vector2(0, 0), Vector2(1, 0), Vector2(0, 1), Vector2(1, 0.0005f), t, s));
    EXPECT_TRUE(IntersectLines2D(Vector2(0, 0), Vector2(1, 0), Vector2(0, 1), Vector2(1, 0.01f), t, s));
}

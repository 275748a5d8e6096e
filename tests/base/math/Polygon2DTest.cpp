#include "base/math/Polygon2D.h"

#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <limits>

namespace
{
// The unit square, counter-clockwise with y up.
const Vector2 kSquare[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
const Vector2* const kSquareEnd = kSquare + 4;

Array<Vector2> MakeArray(std::initializer_list<Vector2> points)
{
    Array<Vector2> a;
    for (const Vector2& p : points)
    {
        a.Add(p);
    }
    return a;
}
} // namespace

TEST(Polygon2D, PointInConvexPolygon)
{
    struct Case
    {
        Vector2 point;
        bool inside;
    };
    const Case cases[] = {
        {{0.5f, 0.5f}, true},   {{0.5f, 0.0f}, true},   {{1, 1}, true},           {{1.5f, 0.5f}, false},
        {{0.5f, -0.1f}, false}, {{-0.1f, 0.5f}, false}, {{0.999f, 0.001f}, true},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(PointInConvexPolygon2D(kSquare, kSquareEnd, c.point), c.inside) << c.point.x << "," << c.point.y;
    }
    EXPECT_TRUE(PointInConvexPolygon2D(kSquare, kSquare, Vector2(9, 9)));
}

TEST(Polygon2D, OverlapsCircle)
{
    struct Case
    {
        Vector2 centre;
        float radiusSquared;
        bool overlaps;
    };
    const Case cases[] = {
        {{0.5f, 0.5f}, 0.0f, true},                          // centre inside
        {{0.5f, -0.5f}, 0.25f, true},                        // touches the bottom edge
        {{0.5f, -0.5f}, 0.24f, false}, {{2, 2}, 2.0f, true}, // reaches the corner (1, 1)
        {{2, 2}, 1.9f, false},         {{1.5f, 0.5f}, 0.3f, true},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(ConvexPolygon2DOverlapsCircle(kSquare, kSquareEnd, c.centre, c.radiusSquared), c.overlaps)
            << c.centre.x << "," << c.centre.y << " " << c.radiusSquared;
    }
    EXPECT_FALSE(ConvexPolygon2DOverlapsCircle(kSquare, kSquare, Vector2(0, 0), 1.0f) &&
                 !PointInConvexPolygon2D(kSquare, kSquare, Vector2(0, 0)));
}

TEST(Polygon2D, ClosestPoint)
{
    Vector2 closest(9, 9);
    EXPECT_TRUE(ConvexPolygon2DClosestPoint(kSquare, kSquareEnd, Vector2(0.5f, -2), closest, 4.0f));
    EXPECT_EQ(closest, Vector2(0.5f, 0));
    closest = Vector2(9, 9);
    EXPECT_FALSE(ConvexPolygon2DClosestPoint(kSquare, kSquareEnd, Vector2(0.5f, -2), closest, 3.9f));
    EXPECT_EQ(closest, Vector2(9, 9));
    EXPECT_TRUE(ConvexPolygon2DClosestPoint(kSquare, kSquareEnd, Vector2(0.25f, 0.75f), closest, 0.0f));
    EXPECT_EQ(closest, Vector2(0.25f, 0.75f));
    EXPECT_TRUE(ConvexPolygon2DClosestPoint(kSquare, kSquareEnd, Vector2(2, 3), closest, 5.0f));
    EXPECT_EQ(closest, Vector2(1, 1));
    EXPECT_TRUE(ConvexPolygon2DClosestPoint(kSquare, kSquareEnd, Vector2(-1, 0.5f), closest, 100.0f));
    EXPECT_EQ(closest, Vector2(0, 0.5f));
}

TEST(Polygon2D, TransformPoints)
{
    const float quarterTurn[4] = {0, -1, 1, 0};
    Array<Vector2> out = MakeArray({{7, 7}, {7, 7}, {7, 7}, {7, 7}, {7, 7}});
    TransformPoints2D(kSquare, kSquareEnd, quarterTurn, out);
    ASSERT_EQ(out.GetCount(), 4);
    EXPECT_EQ(out[1], Vector2(0, 1));
    EXPECT_EQ(out[2], Vector2(-1, 1));
    TransformPoints2D(kSquare, kSquare, quarterTurn, out);
    EXPECT_EQ(out.GetCount(), 0);
}

TEST(Polygon2D, MovingCircle)
{
    // A square from x = 2 to 3 and y = -1 to 1.
    const Vector2 box[4] = {{2, -1}, {3, -1}, {3, 1}, {2, 1}};
    struct Case
    {
        Vector2 origin, direction;
        float tMax, ka, kb, kc;
        bool touches;
        float time;
        Vector2 point;
    };
    const Case cases[] = {
        // Radius 0.5 moving along x reaches the near edge at t = 0.5.
        {{0, 0}, {3, 0}, 1.0f, 0, 0, 0.25f, true, 0.5f, {2, 0}},
        {{0, 0}, {3, 0}, 0.4f, 0, 0, 0.25f, false, 0, {}},
        // Passing above the box.
        {{0, 2}, {5, 0}, 1.0f, 0, 0, 0.25f, false, 0, {}},
        // Grazing the corner (2, 1) from above.
        {{0, 1.5f}, {4, 0}, 1.0f, 0, 0, 0.25f, true, 0.5f, {2, 1}},
        // Standing still and growing: radius t reaches the near edge at t = 2.
        {{0, 0}, {0, 0}, 3.0f, 1, 0, 0, true, 2.0f, {2, 0}},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(MovingCircleTouchesPolygon2D(box, box + 4, c.origin, c.direction, 0, c.tMax, c.ka, c.kb, c.kc),
                  c.touches);
        Vector2 point(-9, -9);
        float time = -9;
        bool hit =
            MovingCircleFirstContact2D(box, box + 4, c.origin, c.direction, point, time, 0, c.tMax, c.ka, c.kb, c.kc);
        EXPECT_EQ(hit, c.touches);
        if (c.touches)
        {
            EXPECT_NEAR(time, c.time, 1e-5f);
            EXPECT_NEAR(point.x, c.point.x, 1e-5f);
            EXPECT_NEAR(point.y, c.point.y, 1e-5f);
        }
        else
        {
            EXPECT_EQ(time, -9.0f);
        }
    }
    EXPECT_FALSE(MovingCircleTouchesPolygon2D(box, box, Vector2(2.5f, 0), Vector2(1, 0), 0, 1, 0, 0, 1));
}

TEST(Polygon2D, ClassifyDistance)
{
    struct Case
    {
        float d;
        int expected;
    };
    const Case cases[] = {
        {0.0f, 4},     {-0.0f, 4},     {1e-30f, 4},          {-1e-30f, 4}, {1e-45f, 4},
        {0x1p-79f, 2}, {-0x1p-79f, 1}, {0x1.fffffep-80f, 4}, {-1.0f, 1},   {1.0f, 2},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(ClassifyDistance(c.d), c.expected) << c.d;
    }
}

TEST(Polygon2D, ClipByLine)
{
    struct Case
    {
        std::initializer_list<Vector2> polygon;
        Vector2 normal;
        float offset;
        std::initializer_list<Vector2> expected;
    };
    const Case cases[] = {
        // Keep x <= 1 of the square 0..2.
        {{{0, 0}, {2, 0}, {2, 2}, {0, 2}}, {1, 0}, -1, {{0, 0}, {1, 0}, {1, 2}, {0, 2}}},
        // Wholly on the kept side: the same points in the same order.
        {{{0, 0}, {1, 0}, {1, 1}, {0, 1}}, {1, 0}, -5, {{0, 0}, {1, 0}, {1, 1}, {0, 1}}},
        // Wholly on the other side.
        {{{0, 0}, {1, 0}, {1, 1}, {0, 1}}, {1, 0}, 5, {}},
        // Touching the line along one edge only.
        {{{1, 0}, {3, 0}, {3, 2}, {1, 2}}, {1, 0}, -1, {}},
        // A corner cut off leaves a triangle.
        {{{0, 0}, {2, 0}, {2, 2}, {0, 2}}, {1, 1}, -1, {{0, 1}, {0, 0}, {1, 0}}},
        {{}, {1, 0}, 0, {}},
    };
    for (const Case& c : cases)
    {
        Array<Vector2> polygon = MakeArray(c.polygon);
        Array<Vector2> out = MakeArray({{9, 9}});
        ClipPolygon2DByLine(polygon, c.normal, out, c.offset);
        ASSERT_EQ(out.GetCount(), int(c.expected.size()));
        int i = 0;
        for (const Vector2& p : c.expected)
        {
            EXPECT_EQ(out[i++], p);
        }
        if (out.GetCount() == 0)
        {
            EXPECT_EQ(out.GetCapacity(), 0);
        }
    }
}

// The buffer form the tree's box queries use keeps exactly the points of the array form, whose destination is
// emptied in the same cases; it writes nothing past the points it counts.
TEST(Polygon2D, ClipByLineIntoABufferKeepsThePointsOfTheArrayForm)
{
    struct Case
    {
        std::initializer_list<Vector2> polygon;
        Vector2 normal;
        float offset;
    };
    const Case cases[] = {
        {{{0, 0}, {2, 0}, {2, 2}, {0, 2}}, {1, 0}, -1},
        {{{0, 0}, {1, 0}, {1, 1}, {0, 1}}, {1, 0}, -5},
        {{{0, 0}, {1, 0}, {1, 1}, {0, 1}}, {1, 0}, 5},
        {{{1, 0}, {3, 0}, {3, 2}, {1, 2}}, {1, 0}, -1},
        {{{0, 0}, {2, 0}, {2, 2}, {0, 2}}, {1, 1}, -1},
        {{{0, 0}, {2, 0}, {2, 2}, {0, 2}}, {0.6f, 0.8f}, -1.3f},
        // Points on the line are kept beside the crossings.
        {{{1, -1}, {2, 0}, {1, 1}, {0, 0}}, {1, 0}, -1},
        {{}, {1, 0}, 0},
    };
    const Vector2 kUnwritten(99, 99);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "case " << (&c - cases));
        Array<Vector2> polygon = MakeArray(c.polygon);
        Array<Vector2> expected;
        ClipPolygon2DByLine(polygon, c.normal, expected, c.offset);
        Vector2 buffer[2 * 4 + 1];
        for (Vector2& p : buffer)
        {
            p = kUnwritten;
        }
        const int kept = ClipPolygon2DByLine(polygon.begin(), polygon.end(), c.normal, buffer, c.offset);
        ASSERT_EQ(kept, expected.GetCount());
        for (int i = 0; i < kept; ++i)
        {
            EXPECT_EQ(std::memcmp(&buffer[i], &expected[i], sizeof(Vector2)), 0) << i;
        }
        EXPECT_EQ(buffer[2 * polygon.GetCount()], kUnwritten);
    }
}

TEST(Polygon2D, FastSinCos)
{
    float s = 9, c = 9;
    FastSinCos(s, c, 0.0f);
    EXPECT_EQ(s, 0.0f);
    EXPECT_EQ(c, 1.0f);
    for (int i = -8192; i < 8192; ++i)
    {
        // The angle is truncated to one of 1024 steps per turn; at the step the error is below 0.028, and the step
        // adds below 0.0062 more.
        float angle = float(i) * 0.0031f;
        FastSinCos(s, c, angle);
        double step = double(int32_t(angle * 162.97466f)) / 162.97466;
        EXPECT_NEAR(s, std::sin(step), 0.028) << angle;
        EXPECT_NEAR(c, std::cos(step), 0.028) << angle;
        EXPECT_NEAR(s, std::sin(angle), 0.034) << angle;
        EXPECT_NEAR(c, std::cos(angle), 0.034) << angle;
    }
}

TEST(Polygon2D, FastSinCosTakesAnyFloat)
{
    // Beyond about 1.3e7 the steps no longer fit the integer conversion; not-a-number and the infinities stand for 0.
    struct Case
    {
        float mAngle;
        bool mLikeZero;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const Case cases[] = {{nan, true},      {-nan, true},   {inf, true},    {-inf, true},
                          {1.4e7f, false},  {-3e9f, false}, {1e30f, false}, {-3.4e38f, false},
                          {3.4e38f, false}, {1e-40f, true}, {-1e-40f, true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mAngle);
        float s = 9, co = 9;
        FastSinCos(s, co, c.mAngle);
        EXPECT_TRUE(std::isfinite(s) && std::isfinite(co));
        EXPECT_LE(std::fabs(s), 1.04f);
        EXPECT_LE(std::fabs(co), 1.04f);
        if (c.mLikeZero)
        {
            EXPECT_EQ(s, 0.0f);
            EXPECT_EQ(co, 1.0f);
        }
    }
    // Within the integers the answer is the one of the same step a whole number of turns nearer 0.
    float s1 = 0, c1 = 0, s2 = 0, c2 = 0;
    FastSinCos(s1, c1, 1024.0f * 3000.0f / 162.97466f + 1.0f);
    FastSinCos(s2, c2, 1.0f);
    EXPECT_NEAR(s1, s2, 0.03f);
    EXPECT_NEAR(c1, c2, 0.03f);
}

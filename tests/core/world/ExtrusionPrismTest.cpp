/*
 * Checks a prism raised from a 2D outline to a height, by its containment test and its distance
 * from an inside point to the nearest face. One shape is given new points and then a world matrix,
 * so the later checks keep the height of 2 set at the start.
 */
#include "core/world/ExtrusionPrism.h"

#include <gtest/gtest.h>

namespace
{
// The corners run counter-clockwise, the winding that makes the interior count as inside.
Array<Vector2> Square(float x0, float y0, float x1, float y1)
{
    Array<Vector2> points;
    points.Add(Vector2(x0, y0));
    points.Add(Vector2(x1, y0));
    points.Add(Vector2(x1, y1));
    points.Add(Vector2(x0, y1));
    return points;
}

TEST(ExtrusionPrism, UnitSquareContainsAndMeasuresItsInside)
{
    ExtrusionPrism shape;
    shape.SetPoints(Square(0, 0, 1, 1));
    shape.SetHeight(2.0f);
    struct Case
    {
        Vector3 mPoint;
        bool mInside;
        float mDistance;
    };
    // The distance is the smallest over all faces: at z = 1.8 the top is 0.2 away and the sides
    // 0.5. Points on a face are inside at distance 0, and -1 marks the outside.
    const Case cases[] = {
        {{0.5f, 0.5f, 1.0f}, true, 0.5f},    {{0.5f, 0.5f, 1.8f}, true, 0.2f},     {{0.5f, 0.5f, 0.1f}, true, 0.1f},
        {{1.0f, 0.5f, 1.0f}, true, 0.0f},    {{1.2f, 0.5f, 1.0f}, false, -1.0f},   {{0.5f, 0.5f, 2.0f}, true, 0.0f},
        {{0.5f, 0.5f, 2.01f}, false, -1.0f}, {{0.5f, 0.5f, -0.01f}, false, -1.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.mPoint.x << ", " << c.mPoint.y << ", " << c.mPoint.z);
        EXPECT_EQ(shape.Contains(c.mPoint), c.mInside);
        EXPECT_NEAR(shape.GetInsideDistance(c.mPoint), c.mDistance, 1e-5f);
    }

    // Clockwise points reject the interior; no points contain every height inside the prism.
    Array<Vector2> clockwise;
    for (int i = 3; i >= 0; --i)
    {
        clockwise.Add(Square(0, 0, 1, 1)[i]);
    }
    shape.SetPoints(clockwise);
    EXPECT_FALSE(shape.Contains(Vector3(0.5f, 0.5f, 1.0f)));
    EXPECT_EQ(shape.GetInsideDistance(Vector3(0.5f, 0.5f, 1.0f)), -1.0f);
    shape.SetPoints(Array<Vector2>());
    EXPECT_TRUE(shape.Contains(Vector3(100.0f, -40.0f, 0.5f)));
    // Without sides just the bottom and top count: min(0.5, 2 - 0.5) = 0.5.
    EXPECT_NEAR(shape.GetInsideDistance(Vector3(100.0f, -40.0f, 0.5f)), 0.5f, 1e-6f);

    // A placed and scaled prism measures in world units.
    shape.SetPoints(Square(0, 0, 1, 1));
    Matrix4x4 world = Matrix4x4::Identity;
    world.mElements[0] = 10.0f;
    world.mElements[5] = 10.0f;
    world.mElements[12] = 100.0f;
    shape.SetWorldMatrix(world);
    EXPECT_TRUE(shape.Contains(Vector3(102.0f, 5.0f, 1.0f)));
    // The x sides lie at 100 and 110, so the nearest is 2 away and the bottom and top 1. Measured
    // in local units the side would be 0.2 away.
    EXPECT_NEAR(shape.GetInsideDistance(Vector3(102.0f, 5.0f, 1.0f)), 1.0f, 1e-4f);
    EXPECT_FALSE(shape.Contains(Vector3(0.5f, 0.5f, 1.0f)));
}
} // namespace

/*
 * Checks that ComputePointCloudBounds boxes a cloud's positions and pads the box on every side, by
 * a margin or by more when velocities count and a point is fast. One test runs a table of clouds,
 * the other the counts of zero and below. Corners are compared for equality, with no tolerance.
 */
#include "collision/bounds/PointCloudBounds.h"

#include <gtest/gtest.h>

#include <vector>

// With margin 0.5, a fastest speed of 3 grows the box by 1.5 a side: x = 1 becomes -0.5 to 2.5. A
// speed of about 0.71 leaves the growth at 0.5.
TEST(PointCloudBounds, TheBoxOfThePointsGrowsByTheMarginOrTheFastestSpeed)
{
    struct Case
    {
        const char* what;
        std::vector<Vector3> positions;
        std::vector<Vector3> velocities;
        bool useVelocities;
        Box expected;
    };
    std::vector<Vector3> one = {Vector3(1, 2, 3)};
    std::vector<Vector3> three = {Vector3(1, 2, 3), Vector3(-1, 5, 0), Vector3(0, 0, 4)};
    for (const Case& c : {
             Case{"one point", one, {}, false, Box(Vector3(0.5f, 1.5f, 2.5f), Vector3(1.5f, 2.5f, 3.5f))},
             Case{"three points", three, {}, false, Box(Vector3(-1.5f, -0.5f, -0.5f), Vector3(1.5f, 5.5f, 4.5f))},
             Case{"fastest speed 3",
                  one,
                  {Vector3(0, 3, 0)},
                  true,
                  Box(Vector3(-0.5f, 0.5f, 1.5f), Vector3(2.5f, 3.5f, 4.5f))},
             Case{"fastest of several",
                  three,
                  {Vector3(0.1f, 0, 0), Vector3(0, 0, -3), Vector3(1, 1, 0)},
                  true,
                  Box(Vector3(-2.5f, -1.5f, -1.5f), Vector3(2.5f, 6.5f, 5.5f))},
             Case{"slow points keep the margin",
                  one,
                  {Vector3(0.5f, 0.5f, 0)},
                  true,
                  Box(Vector3(0.5f, 1.5f, 2.5f), Vector3(1.5f, 2.5f, 3.5f))},
             Case{"velocities not used",
                  one,
                  {Vector3(0, 30, 0)},
                  false,
                  Box(Vector3(0.5f, 1.5f, 2.5f), Vector3(1.5f, 2.5f, 3.5f))},
         })
    {
        SCOPED_TRACE(c.what);
        PointCloud cloud;
        cloud.mCount = int(c.positions.size());
        cloud.mPositions = c.positions.data();
        // The cloud only points into the case's vectors, which live until the loop ends. Rows
        // without velocities pass a plain null.
        cloud.mVelocities = c.velocities.empty() ? nullptr : c.velocities.data();
        Box out;
        EXPECT_EQ(&ComputePointCloudBounds(out, cloud, c.useVelocities, 0.5f), &out);
        EXPECT_EQ(out.mMin, c.expected.mMin);
        EXPECT_EQ(out.mMax, c.expected.mMax);
    }
}

TEST(PointCloudBounds, NoPointsGiveTheEmptyBox)
{
    // A speed of 5 and a margin of 7 are on offer, and neither may pad the empty box.
    Vector3 velocity(5, 0, 0);
    for (int count : {0, -3})
    {
        PointCloud cloud;
        cloud.mCount = count;
        cloud.mVelocities = &velocity;
        // Starts as a real box, so a call that returned without writing would be noticed.
        Box out(Vector3::Zero, Vector3::One);
        ComputePointCloudBounds(out, cloud, true, 7.0f);
        EXPECT_EQ(out.mMin, Box::Empty.mMin);
        EXPECT_EQ(out.mMax, Box::Empty.mMax);
    }
}

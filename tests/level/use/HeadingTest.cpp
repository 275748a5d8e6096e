/*
 * Checks the heading helpers by tables of cases: a direction's heading lies from 0 up to but not
 * including a full turn, and the gap between two headings is the shorter way round.
 */
#include "level/use/Heading.h"

#include <gtest/gtest.h>

namespace
{
TEST(HeadingTest, DirectionsMapToTheHeadingConvention)
{
    struct Case
    {
        Vector3 direction;
        float heading;
    };
    // Headings grow from +Y through -X. Height is ignored, so (0, 2, 5) gives 0, as does straight
    // up.
    const Case cases[] = {
        {Vector3(0.0f, 1.0f, 0.0f), 0.0f},       {Vector3(-1.0f, 0.0f, 0.0f), 0.5f * kHalfTurn},
        {Vector3(0.0f, -1.0f, 0.0f), kHalfTurn}, {Vector3(1.0f, 0.0f, 0.0f), 1.5f * kHalfTurn},
        {Vector3(0.0f, 2.0f, 5.0f), 0.0f},       {Vector3(0.0f, 0.0f, 1.0f), 0.0f},
        {Vector3(1e-8f, 1.0f, 0.0f), 0.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.direction.x << " " << c.direction.y);
        const float heading = HeadingOfDirection(c.direction);
        EXPECT_GE(heading, 0.0f);
        EXPECT_LT(heading, kFullTurn);
        // Compared as a gap, since a tiny x may give a heading just under a full turn, which is as
        // good as 0.
        EXPECT_NEAR(HeadingGap(heading, c.heading), 0.0f, 1e-5f);
    }
}

TEST(HeadingTest, GapIsTakenTheShortWayRound)
{
    struct Case
    {
        float a, b, gap;
    };
    const Case cases[] = {
        {0.1f, 6.2f, 0.1f + kFullTurn - 6.2f},
        {6.2f, 0.1f, 0.1f + kFullTurn - 6.2f},
        {0.0f, kHalfTurn, kHalfTurn},
        {1.0f, 1.0f, 0.0f},
        {0.0f, 1.5f * kHalfTurn, 0.5f * kHalfTurn},
        {0.25f, 0.25f + 3.0f * kHalfTurn, kHalfTurn},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.a << " " << c.b);
        EXPECT_NEAR(HeadingGap(c.a, c.b), c.gap, 1e-5f);
    }
}
} // namespace

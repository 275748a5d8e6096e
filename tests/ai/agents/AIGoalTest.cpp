/*
 * Checks the priority AIGoal::GetPriorityBand computes for a band and position against a table.
 */
#include "ai/agents/AIGoal.h"

#include <gtest/gtest.h>

// The bands as the goals compare them, f32 as computed.
TEST(AIGoal, PriorityBands)
{
    struct Case
    {
        int band;
        float position;
        float expected;
    };
    // Band numbers do not rank priorities: at position 1, band 6 gives 0.725 but band 5 only
    // 0.645. Band 12 goes below zero, while 13, 99 and -1 give 0.
    const Case cases[] = {
        {0, 0.5f, 1.0f},   {1, 0.4f, 0.968f}, {2, 0.99f, 0.94455f}, {4, 0.0f, 0.7f},  {4, 1.0f, 0.79f},
        {6, 1.0f, 0.725f}, {5, 1.0f, 0.645f}, {8, 0.5f, 0.29f},     {11, 0.0f, 0.0f}, {12, 0.7f, -1.0f},
        {13, 0.5f, 0.0f},  {99, 1.0f, 0.0f},  {-1, 1.0f, 0.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "band " << c.band << " at " << c.position);
        EXPECT_NEAR(AIGoal::GetPriorityBand(c.band, c.position), c.expected, 1e-6f);
    }
}

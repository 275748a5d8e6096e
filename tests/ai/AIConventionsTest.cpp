#include "ai/AIConventions.h"

#include "ai/squads/navigation/AIDirectionSectors.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <numbers>

namespace
{

constexpr float kPi = std::numbers::pi_v<float>;

// The two compasses of the AI side by side: a heading counts from +y towards -x (threat knowledge), a navigation
// sector from +x towards +y. The same direction falls in different numbers, and nothing turns one into the other.
TEST(AIConventions, TheTwoCompassesCountFromDifferentAxesInOppositeSenses)
{
    struct Case
    {
        float x, y;
        float heading;
        int headingSector;
        int navigationSector;
    };
    const Case cases[] = {
        {0.0f, 1.0f, 0.0f, 0, 4},        {-1.0f, 0.0f, kPi / 2.0f, 4, 8},
        {0.0f, -1.0f, kPi, 8, 12},       {1.0f, 0.0f, 3.0f * kPi / 2.0f, 12, 0},
        {-1.0f, 1.0f, kPi / 4.0f, 2, 6}, {1.0f, 1.0f, 7.0f * kPi / 4.0f, 14, 2},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "(" << c.x << ", " << c.y << ")");
        EXPECT_NEAR(HeadingOf(c.x, c.y), c.heading, 1e-5f);
        EXPECT_EQ(HeadingSector(HeadingOf(c.x, c.y)), c.headingSector);
        EXPECT_EQ(GetDirectionSector(c.x, c.y), c.navigationSector);
        const Vector3 back = HeadingDirection(c.heading);
        const float length = std::sqrt(c.x * c.x + c.y * c.y);
        EXPECT_NEAR(back.x, c.x / length, 1e-5f);
        EXPECT_NEAR(back.y, c.y / length, 1e-5f);
    }
}

TEST(AIConventions, HeadingSectorsArePiOverEightWideCentredOnTheirMultiples)
{
    const float step = kPi / 8.0f;
    EXPECT_EQ(HeadingSector(step * 0.49f), 0);
    EXPECT_EQ(HeadingSector(step * 0.51f), 1);
    EXPECT_EQ(HeadingSector(2.0f * kPi - step * 0.49f), 0);
    EXPECT_EQ(HeadingSector(2.0f * kPi - step * 0.51f), 15);
}

TEST(AIConventions, EffectivelyZeroIsABinaryExponentBelowMinus79)
{
    struct Case
    {
        float value;
        bool zero;
    };
    const Case cases[] = {
        {0.0f, true},
        {-0.0f, true},
        {std::bit_cast<float>(1u), true}, // the smallest denormal
        {std::ldexp(1.0f, -80), true},    // exponent -80
        {std::ldexp(1.9f, -80), true},    // still exponent -80
        {-std::ldexp(1.0f, -80), true},
        {std::ldexp(1.0f, -79), false}, // exponent -79 is not below -79
        {1e-20f, false},
        {1.0f, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(IsEffectivelyZero(c.value), c.zero);
    }
}

} // namespace

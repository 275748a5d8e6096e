/*
 * Checks the float-to-integer conversions, division, clip flags and point transform that the
 * module routines use as VU arithmetic. The tests share no state, and the comparisons are exact,
 * so a change in truncation or saturation fails them.
 */
#include "render/core/Vu1ModuleMath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

// Out-of-range conversions saturate as on the unit instead of being undefined.
TEST(Vu1ModuleMath, ConversionsTruncateAndSaturate)
{
    struct Case
    {
        float value;
        int32_t integer;
        // Four fraction bits, truncated toward zero: 1.99 x 16 = 31.84 gives 31, and -1.99 gives
        // -31 rather than -32.
        int32_t fixed4;
    } cases[] = {
        {1.99f, 1, 31},
        {-1.99f, -1, -31},
        {3.0e9f, std::numeric_limits<int32_t>::max(), std::numeric_limits<int32_t>::max()},
        {-3.0e9f, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::min()},
        {std::numeric_limits<float>::quiet_NaN(), 0, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(VuFtoi0(c.value), c.integer);
        EXPECT_EQ(VuFtoi4(c.value), c.fixed4);
    }
}

TEST(Vu1ModuleMath, DivisionByZeroGivesTheLargestFloat)
{
    EXPECT_EQ(VuDivide(1.0f, 0.0f), std::numeric_limits<float>::max());
    EXPECT_EQ(VuDivide(-1.0f, 0.0f), -std::numeric_limits<float>::max());
    // The sign comes from both operands, so the sign of a zero divisor counts.
    EXPECT_EQ(VuDivide(1.0f, -0.0f), -std::numeric_limits<float>::max());
    // The quotient, 3e41, overflows a float and must come back as the largest one, not as
    // infinity.
    EXPECT_EQ(VuDivide(3.0e38f, 1.0e-3f), std::numeric_limits<float>::max());
    EXPECT_EQ(VuDivide(1.0f, 4.0f), 0.25f);
}

TEST(Vu1ModuleMath, ClipFlagsAgainstTheAbsoluteW)
{
    struct Case
    {
        VuVector point;
        // One bit per side, in the order +x, -x, +y, -y, +z, -z. A coordinate equal to |w| is
        // inside, and {2, 2, 2, -1} sets 0x01 + 0x04 + 0x10 = 0x15.
        uint32_t flags;
    } cases[] = {
        {{0, 0, 0, 1}, 0x00},  {{2, 0, 0, 1}, 0x01},  {{-2, 0, 0, 1}, 0x02}, {{0, 2, 0, 1}, 0x04},
        {{0, -2, 0, 1}, 0x08}, {{0, 0, 2, 1}, 0x10},  {{0, 0, -2, 1}, 0x20}, {{0.5f, 0, 0, -1}, 0x00},
        {{2, 2, 2, -1}, 0x15}, {{1, -1, 1, 1}, 0x00},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.point.x << "," << c.point.y << "," << c.point.z << "," << c.point.w);
        EXPECT_EQ(VuClipFlags(c.point), c.flags);
    }
}

TEST(Vu1ModuleMath, TransformIsRowVectorTimesMatrix)
{
    // Row 3 is the translation, added once: x = 1 x 1 + 10 = 11, y = 1 x 2 + 2 x 1 + 20 = 24.
    const VuVector rows[4] = {{1, 2, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {10, 20, 30, 1}};
    VuVector p = VuTransformPoint(1, 2, 3, rows);
    EXPECT_EQ(p.x, 11.0f);
    EXPECT_EQ(p.y, 24.0f);
    EXPECT_EQ(p.z, 33.0f);
    EXPECT_EQ(p.w, 1.0f);
}

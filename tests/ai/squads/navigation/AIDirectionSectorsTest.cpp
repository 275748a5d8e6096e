/*
 * Checks how a direction is sorted into sixteen sectors or eight octants, how distances are packed
 * into range codes from 0 to 7, and how a mask with one bit per sector is turned. Sector 0 and
 * octant 0 are centred on +x, and both count up towards +y.
 */
#include "ai/squads/navigation/AIDirectionSectors.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{

TEST(AIDirectionSectors, SectorsAndOctantsOfDirections)
{
    struct Case
    {
        float x, y;
        int sector;
        int octant;
    };
    const Case cases[] = {
        {1, 0, 0, 0},
        {0, 1, 4, 2},
        {-1, 0, 8, 4},
        {0, -1, 12, 6},
        {1, 1, 2, 1},
        {1, -1, 14, 7},
        {-1, 1, 6, 3},
        {-1, -1, 10, 5},
        // The zero vector: x counts as negative (sector 4 turned to 8 - 4), y too (16 - 4).
        {0, 0, 12, 6},
        // Negative zero is the negative side.
        {-0.0f, 1, 4, 2},
        // Just either side of the boundary between sectors 0 and 1 (tan(pi/16) = 0.198912).
        {1, 0.1988f, 0, 0},
        {1, 0.1990f, 1, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "(" << c.x << ", " << c.y << ")");
        // An octant is not half its sector: the last case lies just past 11.25 degrees, in sector
        // 1, yet octant 0 runs on to 22.5 degrees.
        EXPECT_EQ(GetDirectionSector(c.x, c.y), c.sector);
        EXPECT_EQ(GetDirectionOctant(c.x, c.y), c.octant);
    }
    EXPECT_EQ(GetOppositeSector(3), 11);
    EXPECT_EQ(GetOppositeSector(12), 4);
    EXPECT_STREQ(GetSectorName(0), "Nnnn");
    EXPECT_STREQ(GetSectorName(15), "NnnW");
    EXPECT_STREQ(GetOctantName(7), "NW");
}

TEST(AIDirectionSectors, RangeCodesAndTheirDistances)
{
    const int distances[][2] = {{0, 0}, {1, 0}, {2, 1}, {7, 1}, {8, 2}, {15, 2}, {47, 6}, {48, 7}, {500, 7}};
    for (const auto& d : distances)
    {
        SCOPED_TRACE(d[0]);
        EXPECT_EQ(RangeToCode(d[0]), d[1]);
    }
    // Codes above 0 stand for 8 * code - 4, so the way back is coarse: 500 becomes code 7 and
    // returns as 52.
    EXPECT_EQ(CodeToRange(0), 0);
    EXPECT_EQ(CodeToRange(1), 4);
    EXPECT_EQ(CodeToRange(7), 52);
}

TEST(AIDirectionSectors, RotatingAMaskWrapsAroundSixteenSectors)
{
    EXPECT_EQ(RotateSectorMask(0x0001, 3), 0x0008u);
    EXPECT_EQ(RotateSectorMask(0x8000, 1), 0x0001u);
    // Bits 14 and 15 wrap round to 0 and 1, while 0 and 1 move up to 2 and 3, which gives 0x000F.
    EXPECT_EQ(RotateSectorMask(0xC003, 2), 0x000Fu);
    EXPECT_EQ(RotateSectorMask(0x1234, 0), 0x1234u);
    EXPECT_EQ(RotateSectorMask(0x1234, 16), 0x1234u);
}

} // namespace

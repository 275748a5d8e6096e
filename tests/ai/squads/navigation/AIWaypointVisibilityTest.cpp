/*
 * Checks how two waypoints' visibility bytes and the distance between them turn into a grade, and
 * how cover and range queries read single sectors. Pair builds a small grid and a visibility table
 * from parallel lists, where byte i belongs to waypoint i, so that a test can state its points and
 * bytes and ask straight for a grade. Tests that need sectors to differ, or another maximum
 * distance, assign a second table over the first.
 */
#include "ai/squads/navigation/AIWaypointVisibility.h"

#include "ai/squads/navigation/AIDirectionSectors.h"
#include "ai/squads/navigation/AIWaypointGrid.h"

#include <gtest/gtest.h>

namespace
{

// Packs A into bits 0 to 2, B into bits 3 to 5 and C into bits 6 and 7. A and B must stay within 0
// to 7 and C within 0 to 3, or they spill into the next field or are cut off by the cast. Byte(3,
// 2, 0) is 3 + 16 = 19. A is the standing range code, B the crouching one, and C is what the lying
// code loses against B.
uint8_t Byte(int a, int b, int c)
{
    return static_cast<uint8_t>(a | b << 3 | c << 6);
}

// Waypoints at the given points, every sector of each carrying the byte given for it.
struct Pair
{
    Pair(const std::vector<Vector3>& points, const std::vector<uint8_t>& bytes)
    {
        for (const Vector3& p : points)
        {
            AIWaypoint waypoint;
            waypoint.x = p.x;
            waypoint.y = p.y;
            waypoint.z = p.z;
            mGrid.EditWaypoints().Add(waypoint);
        }
        Array<AIVisibilityRow> rows;
        for (uint8_t byte : bytes)
        {
            AIVisibilityRow row;
            // Taken by reference so that the assignment reaches the row. With one value in all
            // sectors, the direction between two points cannot influence a grade.
            for (uint8_t& sector : row.mSectors)
            {
                sector = byte;
            }
            rows.Add(row);
        }
        mVisibility.Assign(rows, 70.0f);
    }
    int Grade(int from, int to, bool strict) const { return mVisibility.IsVisible(mGrid, from, to, strict); }

    AIWaypointGrid mGrid;
    AIWaypointVisibility mVisibility;
};

TEST(AIWaypointVisibility, GradesByTheThreeEyeHeights)
{
    // 20 apart: range code 3.
    struct Case
    {
        const char* name;
        uint8_t from, to;
        bool strict;
        int grade;
    };
    // Code 3 has to be reached. Byte(3, 3, 1) has the lying code 3 - 1 = 2, which falls short, but
    // its crouching code 3 suffices: grade 1. Byte(3, 2, 0) reaches standing only: grade 2. The
    // target's byte must reach back as well, by A normally and by B when strict.
    const Case cases[] = {
        {"seen lying", Byte(3, 3, 0), Byte(3, 3, 0), false, 0},
        {"seen crouching only", Byte(3, 3, 1), Byte(3, 3, 0), false, 1},
        {"seen standing only", Byte(3, 2, 0), Byte(3, 3, 0), false, 2},
        {"not seen", Byte(2, 2, 0), Byte(3, 3, 0), false, 3},
        {"C above B never reaches lying", Byte(7, 1, 3), Byte(7, 7, 0), false, 2},
        {"the target sees back standing only", Byte(3, 3, 0), Byte(3, 2, 0), false, 0},
        {"strict wants the target crouching", Byte(3, 3, 0), Byte(3, 2, 0), true, 3},
        {"the target sees back not at all", Byte(3, 3, 0), Byte(2, 2, 0), false, 3},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Pair pair({{0, 0, 0}, {20, 0, 0}}, {c.from, c.to});
        EXPECT_EQ(pair.Grade(0, 1, c.strict), c.grade);
    }
}

TEST(AIWaypointVisibility, DistanceDecidesBeforeTheBytes)
{
    // The widest codes at both ends, so a grade of 3 in this test has to come from the distance
    // and not from the bytes.
    const uint8_t open = Byte(7, 7, 0);
    Pair far({{0, 0, 0}, {80, 0, 0}}, {open, open});
    EXPECT_EQ(far.Grade(0, 1, false), 3) << "beyond the 70 of the maximum distance";
    Pair same({{5, 5, 0}, {5, 5, 0}}, {open, open});
    EXPECT_EQ(same.Grade(0, 0, true), 0) << "a waypoint with itself";
    EXPECT_EQ(same.Grade(0, 1, false), 3) << "two distinct waypoints at one place";
}

TEST(AIWaypointVisibility, CoverAndRanges)
{
    Pair pair({{0, 0, 0}}, {Byte(5, 4, 2)});
    Array<AIVisibilityRow> rows;
    AIVisibilityRow row;
    for (uint8_t& sector : row.mSectors)
    {
        sector = Byte(5, 4, 2);
    }
    // Bit n of a sector mask stands for sector n, so 0x0020 asks about sector 5 and 0x0200 about
    // sector 9. Sector 5 has standing code 0 and counts as cover. Sector 9 has lying code 2 - 2 =
    // 0 and counts as low cover, though not as full cover.
    row.mSectors[5] = Byte(0, 4, 0);
    row.mSectors[9] = Byte(3, 2, 2);
    rows.Add(row);
    pair.mVisibility.Assign(rows, 70.0f);
    EXPECT_TRUE(pair.mVisibility.HasCoverInSectors(0, 0x0020));
    EXPECT_FALSE(pair.mVisibility.HasCoverInSectors(0, 0x0010 | 0x0200));
    EXPECT_TRUE(pair.mVisibility.HasLowCoverInSectors(0, 0x0200)) << "B equals C";
    EXPECT_FALSE(pair.mVisibility.HasLowCoverInSectors(0, 0x0001));
    EXPECT_EQ(pair.mVisibility.GetRange(AIWaypointVisibility::kRangeStanding, 0, 0), CodeToRange(5));
    EXPECT_EQ(pair.mVisibility.GetRange(AIWaypointVisibility::kRangeCrouching, 0, 0), CodeToRange(4));
    EXPECT_EQ(pair.mVisibility.GetRange(AIWaypointVisibility::kRangeLying, 0, 0), CodeToRange(2));
    EXPECT_EQ(pair.mVisibility.GetRange(AIWaypointVisibility::kRangeLying, 0, 9), 0);
    EXPECT_EQ(pair.mVisibility.GetRange(3, 0, 0), 0) << "no such kind";
    // Sector 5 has standing code 0, so its greatest range comes from the crouching code 4.
    EXPECT_EQ(pair.mVisibility.GetMaxRange(0, 5), CodeToRange(4));
    // The bound is inclusive: the crouching code 4 reaches 4 but not 5.
    EXPECT_TRUE(pair.mVisibility.ReachesCode(AIWaypointVisibility::kRangeCrouching, 0, 0, 4));
    EXPECT_FALSE(pair.mVisibility.ReachesCode(AIWaypointVisibility::kRangeCrouching, 0, 0, 5));
}

} // namespace

namespace
{

// Data may set any finite distance and place waypoints anywhere: a pair beyond any range code reads code 7.
TEST(AIWaypointVisibility, FarApartWaypointsWithinAHugeMaximumReadTheLastCode)
{
    Pair pair({{-5e16f, 0, 0}, {5e16f, 0, 0}}, {Byte(7, 7, 0), Byte(7, 7, 0)});
    Array<AIVisibilityRow> rows;
    AIVisibilityRow row;
    for (uint8_t& sector : row.mSectors)
    {
        sector = Byte(7, 7, 0);
    }
    rows.Add(row);
    rows.Add(row);
    // The points are 1e17 apart, inside this new maximum of 1e18, so the distance does not refuse
    // the pair and the bytes decide.
    pair.mVisibility.Assign(rows, 1e18f);
    EXPECT_EQ(pair.Grade(0, 1, true), 0);
}

} // namespace

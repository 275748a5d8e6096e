#include "ai/squads/navigation/AINearestWaypoint.h"

#include "ai/squads/navigation/AITerrainManager.h"
#include "ai/squads/navigation/AIWaypointGrid.h"
#include "base/math/Box.h"
#include "base/math/Matrix.h"
#include "tests/ai/squads/navigation/NavigationTestLevel.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{

struct Lookup
{
    explicit Lookup(const std::vector<Vector3>& points, const std::string& areas = std::string())
    {
        EXPECT_TRUE(mLevel.LoadText(PointsNavText(points, areas)));
        EXPECT_TRUE(mLevel.Terrain().HasNavigation()) << mLevel.Terrain().GetFault().GetText();
    }
    AINearestWaypoint& Nearest() { return *mLevel.Terrain().GetNearestWaypoints(); }

    NavigationTestLevel mLevel;
};

TEST(AINearestWaypoint, TheTableIsSortedByXThenYWithTruncatedKeys)
{
    Lookup lookup({{3.0f, 0.0f, 0.0f}, {-1.3f, 5.0f, 0.0f}, {-1.3f, 2.0f, 0.0f}, {0.6f, 0.0f, 0.0f}});
    const AINearestWaypoint& nearest = lookup.Nearest();
    const uint16_t order[] = {2, 1, 3, 0};
    const int32_t keys[] = {-5, -5, 2, 12};
    for (int i = 0; i < 4; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(nearest.GetEntry(i).mId, order[i]);
        EXPECT_EQ(nearest.GetKey(i), keys[i]) << "truncated towards zero";
    }
}

TEST(AINearestWaypoint, APositionWithinHalfAUnitTakesTheFirstCandidateAtOnce)
{
    // The scan starts after the binary search's entry: waypoint 1 comes first, although 0 is nearer.
    Lookup lookup({{0.0f, 0.0f, 0.0f}, {0.45f, 0.0f, 0.0f}});
    EXPECT_EQ(lookup.Nearest().FindNearestWaypoint(Vector3(0.1f, 0.0f, 0.0f)), 1);
    // Far enough from both for a full comparison, the nearer wins.
    Lookup far({{0.0f, 0.0f, 0.0f}, {2.0f, 0.0f, 0.0f}});
    EXPECT_EQ(far.Nearest().FindNearestWaypoint(Vector3(0.7f, 0.0f, 0.0f)), 0);
}

TEST(AINearestWaypoint, AWaypointTwoAboveIsFoundOnlyByTheAreaScan)
{
    Lookup lookup({{0.0f, 0.0f, 2.0f}}, "a");
    AINearestWaypoint& nearest = lookup.Nearest();
    const Vector3 below(0.0f, 0.0f, 0.0f);
    EXPECT_EQ(nearest.ScanSorted(below, nearest.GetStartIndex(below), 6.25f), kNoWaypoint);
    EXPECT_EQ(nearest.ScanAreas(below), 0);
    EXPECT_EQ(nearest.FindNearestWaypoint(below), 0);
}

TEST(AINearestWaypoint, TheCacheServesWithinHalfAUnitAndItsSeventeenthEntryOverwritesTheFirst)
{
    std::vector<Vector3> points;
    for (int i = 0; i < 20; ++i)
    {
        points.emplace_back(static_cast<float>(i) * 10.0f, 0.0f, 0.0f);
    }
    Lookup lookup(points);
    AINearestWaypoint& nearest = lookup.Nearest();
    EXPECT_EQ(nearest.FindNearestWaypoint(Vector3(0.6f, 0.0f, 0.0f)), 0);
    // 0.4 from the cached position and nearer waypoint 1 would not matter: the cache answers.
    EXPECT_EQ(nearest.GetCachedId(0), 0);
    EXPECT_EQ(nearest.FindNearestWaypoint(Vector3(0.9f, 0.0f, 0.0f)), 0);
    EXPECT_EQ(nearest.GetCachedId(1), kNoWaypoint) << "a cache hit stores nothing";
    for (int i = 1; i < 17; ++i)
    {
        (void)nearest.FindNearestWaypoint(Vector3(static_cast<float>(i) * 10.0f + 0.6f, 0.0f, 0.0f));
    }
    // The 17th distinct lookup went to slot 0.
    EXPECT_EQ(nearest.GetCachedId(0), 16);
    EXPECT_EQ(nearest.GetCachedId(1), 1);
}

TEST(AINearestWaypoint, ALookupThatFindsNothingIsCachedAsNoneAndSearchedAgain)
{
    Lookup lookup({{0.0f, 0.0f, 5.0f}});
    AINearestWaypoint& nearest = lookup.Nearest();
    // No area holds the waypoint and it is too high for the sorted scan: the no-area list still finds it.
    EXPECT_EQ(nearest.FindNearestWaypoint(Vector3(0.0f, 0.0f, 0.0f)), 0);
    Lookup empty({});
    EXPECT_EQ(empty.Nearest().FindNearestWaypoint(Vector3(0.0f, 0.0f, 0.0f)), kNoWaypoint);
    EXPECT_EQ(empty.Nearest().GetCachedId(0), kNoWaypoint);
    EXPECT_EQ(empty.Nearest().FindNearestWaypoint(Vector3(0.0f, 0.0f, 0.0f)), kNoWaypoint);
}

TEST(AINearestWaypoint, FromThePreviousWaypointKeepsItWhileThePositionIsOnItsDisc)
{
    Lookup lookup({{0.0f, 0.0f, 0.0f}, {1.5f, 0.0f, 0.0f}});
    AINearestWaypoint& nearest = lookup.Nearest();
    EXPECT_EQ(nearest.FindNearestWaypointFrom(Vector3(0.9f, 0.0f, 0.0f), 0), 0) << "inside the radius";
    // 1.4 from waypoint 0 (0.4 beyond its disc), 0.1 from waypoint 1: clearly better.
    EXPECT_EQ(nearest.FindNearestWaypointFrom(Vector3(1.4f, 0.0f, 0.0f), 0), 1);
    EXPECT_EQ(nearest.FindNearestWaypointFrom(Vector3(0.0f, 0.0f, 0.0f), 7), kNoWaypoint) << "no such waypoint";
}

// Keys of 32 bits order positions far beyond the 8192 units where 16-bit keys wrapped.
TEST(AINearestWaypoint, FarPositionsKeepTheirOrder)
{
    Lookup lookup({{-9000.0f, 0.0f, 0.0f}, {9000.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}});
    AINearestWaypoint& nearest = lookup.Nearest();
    EXPECT_EQ(nearest.GetKey(0), -36000);
    EXPECT_EQ(nearest.GetKey(2), 36000);
    EXPECT_EQ(nearest.FindNearestWaypoint(Vector3(9000.4f, 1.0f, 0.0f)), 1);
    EXPECT_EQ(nearest.FindNearestWaypoint(Vector3(-9000.4f, 1.0f, 0.0f)), 0);
}

TEST(AINearestWaypoint, TheBoxQueryFindsDiscsThatReachIntoTheBox)
{
    // Waypoint 0 lies 0.8 outside the box (radius 1), 1 is 1.5 outside, 2 inside; 3 is in an area far away.
    Lookup lookup({{2.8f, 0.0f, 0.0f}, {0.0f, 3.5f, 0.0f}, {0.5f, 0.5f, 0.0f}, {50.0f, 50.0f, 0.0f}}, "aa b");
    AINearestWaypoint& nearest = lookup.Nearest();
    Array<uint16_t> found;
    found.Add(77);
    const Box box(Vector3(-2.0f, -2.0f, -1.0f), Vector3(2.0f, 2.0f, 1.0f));
    EXPECT_EQ(nearest.FindWaypointsInBox(box, Matrix4x4::Identity, found), 2);
    ASSERT_EQ(found.GetCount(), 2);
    EXPECT_EQ(found[0], 0);
    EXPECT_EQ(found[1], 2);
    // The same box turned a quarter and moved: world to local takes world (10, 0) to the origin.
    const Matrix4x4 worldToLocal(0, -1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 10, 0, 1);
    Lookup moved({{10.0f, 2.8f, 0.0f}, {13.5f, 0.0f, 0.0f}}, "a");
    EXPECT_EQ(moved.Nearest().FindWaypointsInBox(box, worldToLocal, found), 1);
    EXPECT_EQ(found[0], 0);
}

} // namespace

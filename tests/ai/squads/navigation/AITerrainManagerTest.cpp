/*
 * Loads small navigation levels and checks which data the terrain manager takes, what it refuses
 * with a report, and what its lookups answer in either case. The helpers begin with a good 3 x 3
 * grid: GridText changes the built data before it becomes text, while WithoutLine and Replaced
 * edit the finished text. The text or a fixture then goes into a NavigationTestLevel, and the
 * tests read that level's terrain. Where a test looks for reports, the capture is created before
 * the load that makes them. The last test needs the grid just for its buffers, which it takes
 * until none are left.
 */
#include "ai/squads/navigation/AITerrainManager.h"

#include "ai/squads/navigation/AIAreaGraph.h"
#include "ai/squads/navigation/AINearestWaypoint.h"
#include "ai/squads/navigation/AIWaypointBufferManager.h"
#include "ai/squads/navigation/AIWaypointClaims.h"
#include "ai/squads/navigation/AIWaypointGrid.h"
#include "ai/squads/navigation/AIWaypointNeighbors.h"
#include "ai/squads/navigation/AIWaypointTacticalValues.h"
#include "ai/squads/navigation/AIWaypointVisibility.h"
#include "tests/ai/squads/navigation/NavigationTestLevel.h"
#include "tests/support/SystemReportCapture.h"
#include "tools/navbuild/NavBuilder.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace
{

// The 3 x 3 grid's data as the builder makes it, for a test to spoil before it is written.
navbuild::NavData GridData(navbuild::NavMap& map)
{
    // Three rows of three cells give nine waypoints, ids 0 to 8, which the counts and ids in the
    // tests below rely on. The checks are EXPECT because GoogleTest's ASSERT macros return without
    // a value and so cannot stand in a function that returns one.
    std::string error;
    EXPECT_TRUE(navbuild::ParseNavMap("name Grid3\nmap\naaa\naaa\naaa\nend\n", map, error)) << error;
    navbuild::NavData data;
    EXPECT_TRUE(navbuild::BuildNavData(map, data, error)) << error;
    return data;
}

// The change runs after BuildNavData and before WriteNavText, so the builder does not get to see
// it. WriteNavText needs the map as well, which GridData fills through its reference. A lambda
// that does nothing gives the good text.
std::string GridText(const std::function<void(navbuild::NavData&)>& spoil)
{
    navbuild::NavMap map;
    navbuild::NavData data = GridData(map);
    spoil(data);
    return navbuild::WriteNavText(map, data);
}

// Removes from the first match up to and including the end of that line: a match at 10 with the
// newline at 25 erases 25 - 10 + 1 = 16 characters. The given start has to be the beginning of the
// line, or the part before it stays behind and joins the next line.
std::string WithoutLine(std::string text, const std::string& start)
{
    const size_t at = text.find(start);
    EXPECT_NE(at, std::string::npos) << start;
    text.erase(at, text.find('\n', at) - at + 1);
    return text;
}

// Changes the first match alone, so the pattern must be long enough to pick the right place. The
// callers below search for the count together with the start of the next line, since a bare count
// of 9 could match another block.
std::string Replaced(std::string text, const std::string& from, const std::string& to)
{
    const size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    text.replace(at, from.size(), to);
    return text;
}

TEST(AITerrainManager, TheBuiltGridLoadsWithEveryBlockAndAgreesOnItsCount)
{
    NavigationTestLevel level;
    ASSERT_TRUE(level.LoadFixture("grid3x3"));
    ASSERT_NE(level.GetTerrain(), nullptr);
    AITerrainManager& terrain = level.Terrain();
    EXPECT_TRUE(terrain.HasNavigation()) << terrain.GetFault().GetText();
    EXPECT_EQ(AITerrainManager::GetCurrent(), &terrain);
    EXPECT_EQ(terrain.GetWaypointCount(), 9);
    ASSERT_NE(terrain.GetGrid(), nullptr);
    ASSERT_NE(terrain.GetClaims(), nullptr);
    EXPECT_EQ(terrain.GetClaims()->GetWaypointCount(), 9);
    EXPECT_EQ(terrain.GetNearestWaypoints()->GetCount(), 9);
    // Nine waypoints rounded up to a multiple of 8 make 16.
    EXPECT_EQ(terrain.GetBufferManager()->GetLength(), 16);
    EXPECT_EQ(AIAreaGraph::GetCurrent(), terrain.GetAreaGraph());
    // The radius byte 64 reads 1.0 exactly.
    EXPECT_EQ(terrain.GetGrid()->Get(4).mRadius64, 64);
    EXPECT_EQ(terrain.GetGrid()->Get(4).GetRadius(), 1.0f);
    // Claim group 0 reads the first faction's table, every other group (-1 too) the second's.
    ASSERT_NE(terrain.GetTacticalValues(0), nullptr);
    EXPECT_EQ(terrain.GetTacticalValues(0)->GetName(), String("Grid3_Tactical1"));
    EXPECT_EQ(terrain.GetTacticalValues(-1)->GetName(), String("Grid3_Tactical2"));
    // Compares the pointers, so groups 3 and -1 share one object and not just equal tables.
    EXPECT_EQ(terrain.GetTacticalValues(3), terrain.GetTacticalValues(-1));
}

// A neighbour list of c ids starts at the next 4-aligned byte: 4 bytes for one, 6 and 2 of padding for two; the
// cost rows follow the lists, each aligned too.
TEST(AITerrainManager, NeighbourListsAndCostRowsAreAlignedToFourFromTheBlockStart)
{
    // Offsets from the block start: the count takes 0 to 3, the list of waypoint 0 starts at 4,
    // that of waypoint 1 starts at 8 and ends at 14, so waypoint 2 starts at 16. Its lone zero
    // count ends at 18, which puts the cost rows at 20 and 24. A reader that ignored the padding
    // would take waypoint 2's count from offset 14.
    const std::string text = "record \"AIWaypointNeighbors\"\nobject 1\n"
                             "own u32 3\n"
                             "own u16 1 u16 1\n"               // waypoint 0: 4 bytes
                             "own u16 2 u16 0 u16 2 align 4\n" // waypoint 1: 6 bytes, then 2 of padding
                             "own u16 0 align 4\n"             // waypoint 2: none
                             "own u8 7 align 4\n"              // costs of 0
                             "own u8 9 u8 255 align 4\n"       // costs of 1
                             "\n";
    NavigationTestLevel level;
    SystemReportCapture reports;
    ASSERT_TRUE(level.LoadText(text));
    ASSERT_EQ(level.GetLoaded().GetCount(), 1);
    auto* neighbours = RttiCast<AIWaypointNeighbors>(level.GetLoaded()[0]);
    ASSERT_NE(neighbours, nullptr);
    EXPECT_FALSE(neighbours->GetFault().IsSet()) << neighbours->GetFault().GetText().GetText();
    ASSERT_EQ(neighbours->GetCount(), 3);
    const uint16_t* ids = nullptr;
    EXPECT_EQ(neighbours->GetNeighbors(1, ids), 2);
    EXPECT_EQ(ids[0], 0);
    EXPECT_EQ(ids[1], 2);
    EXPECT_EQ(ids[2], 65535) << "slots past the count hold none";
    // A cost is found by the neighbour's place in the list: waypoint 1 lists 0 first and 2 second,
    // so its costs 9 and 255 belong to them in that order. Costs have a direction, 7 from 0 to 1
    // but 9 back.
    EXPECT_EQ(neighbours->GetLinkCost(0, 1), 7);
    EXPECT_EQ(neighbours->GetLinkCost(1, 0), 9);
    EXPECT_EQ(neighbours->GetLinkCost(1, 2), 32767) << "a cost byte of 255";
    EXPECT_TRUE(neighbours->HasNeighbor(1, 2));
    EXPECT_FALSE(neighbours->HasNeighbor(1, 1));
    EXPECT_EQ(neighbours->GetNeighbors(2, ids), 0);
    // Waypoint 2 has no neighbours and no cost bytes in the text, yet its row can be read: the
    // unused slot holds 255.
    EXPECT_EQ(neighbours->GetCostRow(2).mCosts[0], 255);
}

// Data that would overrun the stores or read past a block is refused whole with a report naming the level and the
// block; the level then runs without navigation, every lookup answering none.
TEST(AITerrainManager, BadNavigationDataIsRefusedAndTheLevelRunsWithoutIt)
{
    // One spoilt level: the name labels a failure, the text is what gets loaded, and the block is
    // the class name the report has to give.
    struct Case
    {
        const char* name;
        std::string text;
        const char* block;
    };
    const std::string good = GridText([](navbuild::NavData&) {});
    // Ids run from 0 to 8, so 9 is the first one out of range. A grid count of 10 over nine
    // records asks for more than the block has, and 4000000000 is above 2147483647, so it would
    // turn negative in a signed 32-bit int. In the last three cases the block itself stays in the
    // text and just the line that sets the reference to it goes.
    const Case cases[] = {
        {"a count of 16",
         GridText(
             [](navbuild::NavData& d)
             {
                 d.mLinks[0].assign(16, 1);
                 // The costs grow with the links, so the two lists still agree in length.
                 d.mCosts[0].assign(16, 20);
             }),
         "AIWaypointNeighbors"},
        {"a neighbour id at N", GridText([](navbuild::NavData& d) { d.mLinks[8].back() = 9; }), "AIWaypointNeighbors"},
        {"neighbours out of order", GridText([](navbuild::NavData& d) { std::swap(d.mLinks[4][0], d.mLinks[4][1]); }),
         "AIWaypointNeighbors"},
        {"a short grid block", Replaced(good, "own u32 9\nown f32", "own u32 10\nown f32"), "AIWaypointGrid"},
        {"a huge count", Replaced(good, "own u32 9\nown f32", "own u32 4000000000\nown f32"), "AIWaypointGrid"},
        {"visibility for fewer waypoints", GridText([](navbuild::NavData& d) { d.mVisibility.pop_back(); }),
         "AIWaypointVisibility"},
        {"tactical values for more waypoints",
         GridText([](navbuild::NavData& d) { d.mTactical[1].push_back(d.mTactical[1][0]); }),
         "AIWaypointTacticalValuesGeneral"},
        {"no visibility", WithoutLine(good, "set \"Terrain.Visibility\""), "AIWaypointVisibility"},
        {"no grid", WithoutLine(good, "set \"Terrain.Grid\""), "AIWaypointGrid"},
        {"no area graph", WithoutLine(good, "set \"Areas.Area Graph\""), "AIAreaGraph"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A fresh capture for each case keeps an earlier case's report from satisfying the checks
        // below.
        SystemReportCapture reports;
        NavigationTestLevel level;
        // Refused navigation does not fail the load, so LoadText still returns true. The name
        // given here comes back in the report as spoilt.core.
        ASSERT_TRUE(level.LoadText(c.text, "spoilt")) << "the rest of the level still loads";
        ASSERT_NE(level.GetTerrain(), nullptr);
        AITerrainManager& terrain = level.Terrain();
        EXPECT_FALSE(terrain.HasNavigation());
        EXPECT_TRUE(SystemReportCapture::Contains(std::string("navigation block ") + c.block))
            << (reports.Reports().empty() ? std::string("no report") : reports.Reports().back());
        EXPECT_TRUE(SystemReportCapture::Contains("spoilt.core"));
        EXPECT_TRUE(SystemReportCapture::Contains("the level runs without navigation"));
        EXPECT_EQ(terrain.GetGrid(), nullptr);
        EXPECT_EQ(terrain.GetNearestWaypoints(), nullptr);
        EXPECT_EQ(terrain.GetTacticalValues(0), nullptr);
        EXPECT_EQ(terrain.GetWaypointCount(), 0);
        // Unlike the grid and the nearest-waypoint lookup, the claims object exists without
        // navigation, covering 0 waypoints.
        ASSERT_NE(terrain.GetClaims(), nullptr);
        EXPECT_EQ(terrain.GetClaims()->GetWaypointCount(), 0);
    }
}

// The area graph's faults do not cost the level its navigation: what is wrong counts as no area.
TEST(AITerrainManager, AnAreaMapShorterThanTheGridCountsTheRestAsNoArea)
{
    SystemReportCapture reports;
    NavigationTestLevel level;
    ASSERT_TRUE(level.LoadText(GridText(
        [](navbuild::NavData& d)
        {
            // The map keeps its entries for waypoints 0 to 5, so 6, 7 and 8 have none. The 12
            // added next is past the last id, 8.
            d.mAreaMap.resize(6);
            d.mAreas[0].mWaypoints.push_back(12);
        })));
    AITerrainManager& terrain = level.Terrain();
    // A graph with bad contents is reported and kept, while a level with no graph at all loses its
    // navigation, as the test above shows.
    EXPECT_TRUE(terrain.HasNavigation());
    EXPECT_TRUE(SystemReportCapture::Contains("navigation block AIAreaGraph"));
    const AIAreaGraph* graph = terrain.GetAreaGraph();
    ASSERT_NE(graph, nullptr);
    EXPECT_EQ(graph->GetAreaIndex(5), 0);
    EXPECT_EQ(graph->GetAreaIndex(6), AIAreaGraph::kNoArea);
    EXPECT_EQ(graph->GetAreaIndex(8), AIAreaGraph::kNoArea);
    // The list had ten ids and lost one. Waypoints 6 to 8 are still in it: cutting the map short
    // does not trim the area's own list.
    EXPECT_EQ(graph->GetAreaAt(0)->mWaypoints.GetCount(), 9) << "waypoint 12 left the area";
}

} // namespace

namespace
{

// Buffers are slices of one block: with every one taken the next would overlap one in use, which stops the program.
TEST(AIWaypointBufferManagerDeathTest, TakingOneBufferMoreThanThereAreIsFatal)
{
    NavigationTestLevel level;
    ASSERT_TRUE(level.LoadFixture("grid3x3"));
    AIWaypointBufferManager& buffers = *level.Terrain().GetBufferManager();
    // Stops here if the number differs, because the array and the loops below are sized for four.
    ASSERT_EQ(buffers.GetBufferCount(), 4);
    uint16_t* slices[4];
    // The loop variable is a reference to the pointer, so each Acquire lands in the array.
    for (uint16_t*& slice : slices)
    {
        slice = buffers.Acquire();
    }
    EXPECT_EQ(slices[1] - slices[0], 16) << "adjacent slices of the waypoint count rounded up to 8";
    EXPECT_EQ(slices[3] - slices[2], 16);
    // EXPECT_DEATH runs its statement in a child process, so this process still has just its four
    // buffers taken, and four releases bring it back to 0.
    EXPECT_DEATH((void)buffers.Acquire(), "all 4 waypoint buffers are in use");
    for (int i = 0; i < 4; ++i)
    {
        // ReleaseBuffer is not told which slice comes back, so what counts is one release for each
        // Acquire.
        buffers.ReleaseBuffer();
    }
    EXPECT_EQ(buffers.GetInUse(), 0);
}

} // namespace

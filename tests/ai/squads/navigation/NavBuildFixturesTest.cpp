/*
 * Loads built navigation fixtures through NavigationTestLevel and checks counts, links, costs,
 * sight grades and flags against values that follow from the maps. One fixture is also compared
 * with a stored hex dump, so a change in the builder's output shows up even where the other checks
 * would still pass. The last tests call the map parser and the builder directly, without a level.
 * Cases are tables run in a loop, with a fresh level for each row that needs one.
 */
#include "ai/squads/navigation/AIAreaGraph.h"
#include "ai/squads/navigation/AITerrainManager.h"
#include "ai/squads/navigation/AIWaypointGrid.h"
#include "ai/squads/navigation/AIWaypointNeighbors.h"
#include "ai/squads/navigation/AIWaypointVisibility.h"
#include "tests/ai/squads/navigation/NavigationTestLevel.h"
#include "tools/navbuild/NavBuilder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

namespace
{

TEST(NavBuildFixtures, EachFixtureLoadsWithItsWaypointsAndAreas)
{
    struct Case
    {
        const char* name;
        int waypoints;
        int areas;
    };
    // A fixture with 0 areas must still have an area graph: the graph is required to exist before
    // its count is read.
    const Case cases[] = {{"grid3x3", 9, 1},    {"corridor_l", 8, 0},       {"two_rooms", 19, 2},
                          {"pillars", 23, 0},   {"ledge", 15, 0},           {"bridge", 13, 0},
                          {"field40", 1575, 4}, {"generated2000", 2000, 0}, {"Sample", 32, 3}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Declared inside the loop so that its destructor unmounts the device and restores the
        // global context before the next fixture mounts its own.
        NavigationTestLevel level;
        // An ASSERT returns from the whole test, so after a fixture that fails to load the later
        // rows are not run.
        ASSERT_TRUE(level.LoadFixture(c.name));
        ASSERT_NE(level.GetTerrain(), nullptr);
        EXPECT_TRUE(level.Terrain().HasNavigation()) << level.Terrain().GetFault().GetText();
        EXPECT_EQ(level.Terrain().GetWaypointCount(), c.waypoints);
        ASSERT_NE(level.Terrain().GetAreaGraph(), nullptr);
        EXPECT_EQ(level.Terrain().GetAreaGraph()->GetAreaCount(), c.areas);
    }
}

TEST(NavBuildFixtures, LinksFollowTheCellsWithTheirCosts)
{
    struct Link
    {
        const char* fixture;
        float fromX, fromY, toX, toY;
        bool listed;
        uint16_t cost;
    };
    // Costs come to ten times the length with the fraction dropped: a straight step of 2 costs 20,
    // and a diagonal of about 2.83 costs 28. Links are directed, so the two ledge rows between (4,
    // 2) and (4, 0) expect different answers. The pair (0, 0) to (4, 4) is two cells apart and
    // therefore not linked.
    const Link links[] = {
        {"grid3x3", 2, 2, 4, 2, true, 20},
        {"grid3x3", 2, 2, 4, 4, true, 28},
        {"grid3x3", 0, 0, 4, 4, false, 0},
        {"corridor_l", 2, 8, 2, 6, true, 20},
        // Round the corner no diagonal cuts through the wall.
        {"corridor_l", 4, 8, 2, 6, false, 0},
        {"ledge", 4, 2, 4, 0, true, 20},
        // One way: the cell below the arrow does not link back.
        {"ledge", 4, 0, 4, 2, false, 0},
        {"ledge", 2, 0, 4, 2, true, 28},
        // Onto and along the bridge every link costs 255, which reads 32767.
        {"bridge", 2, 2, 4, 2, true, 32767},
        {"bridge", 4, 2, 6, 2, true, 32767},
        {"bridge", 0, 2, 2, 2, true, 20},
    };
    for (const Link& l : links)
    {
        SCOPED_TRACE(testing::Message() << l.fixture << " (" << l.fromX << ", " << l.fromY << ") to (" << l.toX << ", "
                                        << l.toY << ")");
        NavigationTestLevel level;
        ASSERT_TRUE(level.LoadFixture(l.fixture));
        const AIWaypointNeighbors& neighbours = *level.Terrain().GetNeighbors();
        // The coordinates must match a waypoint exactly. A mistyped pair adds a test failure and
        // yields id 0, so read that failure first when a row goes wrong.
        const uint16_t from = level.WaypointAt(l.fromX, l.fromY);
        const uint16_t to = level.WaypointAt(l.toX, l.toY);
        EXPECT_EQ(neighbours.HasNeighbor(from, to), l.listed);
        // The cost is asked for only where a link is expected; the 0 in the unlisted rows is a
        // filler that nothing compares.
        if (l.listed)
        {
            EXPECT_EQ(neighbours.GetLinkCost(from, to), l.cost);
        }
    }
}

TEST(NavBuildFixtures, VisibilityComesFromTheMapsWallsAtEachEyeHeight)
{
    struct Sight
    {
        const char* fixture;
        float fromX, fromY, toX, toY;
        int grade;
    };
    // Grades run from 0, seen even when lying, to 3, not seen. The field40 pair is about 78.03
    // apart, since 78 * 78 + 2 * 2 = 6088, so it is refused by distance whatever stands between.
    const Sight sights[] = {
        {"pillars", 0, 4, 0, 0, 0},                                  // between the rows, past no pillar
        {"pillars", 2, 4, 2, 0, 3},                                  // a pillar hides every height
        {"pillars", 14, 4, 14, 0, 2},                                // the half wall hides crouching and lying
        {"two_rooms", 2, 4, 6, 4, 0}, {"two_rooms", 4, 6, 12, 6, 3}, // the wall between the rooms
        {"field40", 0, 0, 78, 2, 3},                                 // beyond the 70 of the visibility's reach
    };
    for (const Sight& s : sights)
    {
        SCOPED_TRACE(testing::Message() << s.fixture << " (" << s.fromX << ", " << s.fromY << ") to (" << s.toX << ", "
                                        << s.toY << ")");
        NavigationTestLevel level;
        ASSERT_TRUE(level.LoadFixture(s.fixture));
        const AITerrainManager& terrain = level.Terrain();
        EXPECT_EQ(terrain.GetVisibility()->IsVisible(*terrain.GetGrid(), level.WaypointAt(s.fromX, s.fromY),
                                                     level.WaypointAt(s.toX, s.toY), false),
                  s.grade);
    }
    NavigationTestLevel level;
    ASSERT_TRUE(level.LoadFixture("pillars"));
    // A close suppression point is allowed beside the half wall.
    EXPECT_EQ(level.Terrain().GetGrid()->Get(level.WaypointAt(14, 4)).mFlags, AIWaypoint::kFlagCloseSuppression);
    EXPECT_EQ(level.Terrain().GetGrid()->Get(level.WaypointAt(2, 4)).mFlags, 0);
}

// The builder's whole output for the 3 x 3 grid, byte for byte (AI_UPDATE_GOLDEN=1 writes it again).
TEST(NavBuildFixtures, TheGridsObjectFileMatchesItsGoldenBytes)
{
    const std::string bytes = ReadNavFixtureBytes("grid3x3");
    std::string dump;
    // An entry takes two hex digits, a separator and the terminating zero, which fits in the 8
    // characters.
    char line[8];
    for (size_t i = 0; i < bytes.size(); ++i)
    {
        // The cast keeps bytes from 0x80 up at two digits; a signed char would be widened to a
        // negative int and print as ffffff80. Index 15 ends the first row of sixteen, index 31 the
        // second.
        std::snprintf(line, sizeof(line), "%02x%c", static_cast<uint8_t>(bytes[i]), i % 16 == 15 ? '\n' : ' ');
        dump += line;
    }
    dump += '\n';
    const std::string path = std::string(DROVMARK_TEST_DATA) + "/ai/navigation/grid3x3.Core.hex";
    const char* update = std::getenv("AI_UPDATE_GOLDEN");
    // The null test has to come first, because a std::string must not be built from a null
    // pointer.
    if (update != nullptr && std::string(update) == "1")
    {
        // The temporary stream is destroyed at the end of this statement, which flushes and closes
        // the file before it is opened again below. Binary mode keeps the line ends the same as in
        // the dump.
        std::ofstream(path, std::ios::binary) << dump;
    }
    std::ifstream in(path, std::ios::binary);
    ASSERT_TRUE(in.good()) << path << " is missing: AI_UPDATE_GOLDEN=1 writes it";
    // The extra parentheses around the first iterator keep this from being parsed as the
    // declaration of a function.
    const std::string golden((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(dump, golden);
}

TEST(NavBuild, BadSourcesAreRefusedNamingTheLine)
{
    struct Case
    {
        const char* source;
        const char* message;
    };
    const Case cases[] = {
        {"map\n.X.\nend\n", "line 2: the cell 'X' is unknown"},
        {"map\n...\n", "the map has no end line"},
        {"cell 0\nmap\n.\nend\n", "line 1: cell is out of range"},
        {"radius 4\nmap\n.\nend\n", "line 1: radius is out of range"},
        {"origin 1\nmap\n.\nend\n", "line 1: origin takes two numbers"},
        {"speed 3\nmap\n.\nend\n", "line 1: unknown setting or bad value: speed"},
        {"name A B\nmap\n.\nend\n", "line 1: more than name takes"},
        {"name A\n", "no map"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.source);
        navbuild::NavMap map;
        std::string error;
        EXPECT_FALSE(navbuild::ParseNavMap(c.source, map, error));
        // The message is compared in full, so a change of wording in the parser has to be made
        // here as well.
        EXPECT_EQ(error, c.message);
    }
}

TEST(NavBuild, TheGeneratedLevelHasExactlyTheCountAskedFor)
{
    const navbuild::NavMap map = navbuild::GenerateNavMap(2000, 7);
    navbuild::NavData data;
    std::string error;
    ASSERT_TRUE(navbuild::BuildNavData(map, data, error)) << error;
    EXPECT_EQ(data.mWaypoints.size(), 2000u);
    for (const auto& links : data.mLinks)
    {
        // A cell has at most eight neighbours, four along the sides and four on the diagonals.
        EXPECT_LE(links.size(), 8u);
    }
}

} // namespace

/*
 * Checks region references, which pair a centre waypoint with a list of area indices, and the area
 * graph they are resolved against. The fixture loads two rooms and picks one waypoint from each
 * room and one from the door; its tests then ask for containment, lookup by name and area bounds.
 * The remaining tests load no level: one takes the checkpoint record through a good and a bad
 * read, the other fills a graph past its limit.
 */
#include "ai/squads/navigation/AIWaypointRef.h"

#include "ai/squads/navigation/AIAreaGraph.h"
#include "ai/squads/navigation/AITerrainManager.h"
#include "ai/squads/navigation/AIWaypointGrid.h"
#include "base/containers/Counted.h"
#include "core/object/CheckpointStream.h"
#include "core/object/CountedLists.h"
#include "tests/ai/AITestAgents.h"
#include "tests/ai/squads/navigation/NavigationTestLevel.h"
#include "tests/support/SystemReportCapture.h"

#include <gtest/gtest.h>

namespace
{

// Keeps the given order and any repeats, which the equality check on {4, 2, 9} and {2, 4, 9}
// depends on.
Array<uint8_t> Areas(std::initializer_list<uint8_t> indices)
{
    Array<uint8_t> list;
    for (uint8_t index : indices)
    {
        list.Add(index);
    }
    return list;
}

// Two rooms of the builder's fixture: area 0 ("Rooms_a") and 1 ("Rooms_b"), and the door cell between them in none.
class Regions : public testing::Test
{
protected:
    Regions()
    {
        EXPECT_TRUE(mLevel.LoadFixture("two_rooms"));
        mGraph = mLevel.Terrain().GetAreaGraph();
        for (int id = 0; id < mLevel.Terrain().GetWaypointCount(); ++id)
        {
            // The conditional yields the member itself, so the id is stored in whichever one fits.
            // Later ids overwrite earlier ones, as any waypoint of the right area will do.
            const uint8_t area = mGraph->GetAreaIndex(id);
            (area == 0 ? mInA : area == 1 ? mInB : mDoor) = static_cast<uint16_t>(id);
        }
    }

    NavigationTestLevel mLevel;
    AIAreaGraph* mGraph = nullptr;
    uint16_t mInA = kNoWaypoint;
    uint16_t mInB = kNoWaypoint;
    uint16_t mDoor = kNoWaypoint;
};

TEST_F(Regions, ContainmentByAreaList)
{
    ASSERT_NE(mDoor, kNoWaypoint);
    struct Case
    {
        const char* name;
        Array<uint8_t> areas;
        bool a, b, door;
    };
    // An index without an area in the graph stands for "no area", and that matches the waypoints
    // outside both rooms. So {7} holds the door and neither room, and {255, 1} holds room b and
    // the door.
    const Case cases[] = {
        {"an empty list holds every waypoint, area-255 ones too", Areas({}), true, true, true},
        {"area 0", Areas({0}), true, false, false},
        {"both areas", Areas({1, 0}), true, true, false},
        {"an index past the graph is no area", Areas({7}), false, false, true},
        {"255 is no area", Areas({255, 1}), false, true, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The centre lies in room a in each case, yet {7} and {255, 1} leave it out: the list
        // alone decides.
        AIWaypointRef region(mInA, 100);
        region.SetAreas(c.areas);
        EXPECT_EQ(region.ContainsWaypoint(mInA), c.a);
        EXPECT_EQ(region.ContainsWaypoint(mInB), c.b);
        EXPECT_EQ(region.ContainsWaypoint(mDoor), c.door);
    }
    // A null area means "no area", which a real waypoint such as the door can be in, but
    // kNoWaypoint is in nothing.
    EXPECT_FALSE(AIAreaGraph::IsInArea(nullptr, kNoWaypoint));
    EXPECT_FALSE(AIAreaGraph::IsInArea(mGraph->GetAreaAt(0), kNoWaypoint));
    EXPECT_TRUE(AIAreaGraph::IsInArea(nullptr, mDoor));
}

TEST_F(Regions, AreasAreAddedByNameOnce)
{
    AIWaypointRef region;
    region.AddArea(String("Rooms_b"));
    region.AddArea(String("Rooms_b"));
    region.AddArea(String("Nowhere"));
    region.AddArea(String("rooms_a"));
    ASSERT_EQ(region.GetAreas().GetCount(), 1) << "names compare exactly";
    EXPECT_EQ(region.GetAreas()[0], 1);
    EXPECT_EQ(mGraph->IndexOfArea(mGraph->FindArea(String("Rooms_a"))), 0);
    // Null also gives 0, the index of Rooms_a, so the index alone does not tell a missing area
    // from the first one.
    EXPECT_EQ(mGraph->IndexOfArea(nullptr), 0);
    // Having an area in the list does not make a region set.
    EXPECT_FALSE(region.IsSet());
    EXPECT_EQ(region.GetWaypoint().x, 0.0f) << "an unset centre reads the zero vector";
    region.SetId(mInB);
    EXPECT_EQ(region.GetWaypoint().x, mLevel.Terrain().GetGrid()->Get(mInB).x);
    EXPECT_EQ(region.GetWaypoint().y, mLevel.Terrain().GetGrid()->Get(mInB).y);
}

TEST_F(Regions, AreaBoundsTakeTheWaypointsDiscs)
{
    const AIArea* area = mGraph->GetAreaAt(0);
    ASSERT_NE(area, nullptr);
    // Room a: x 2 to 6, y 2 to 6 on 2 m cells, each waypoint a disc of radius 1.
    EXPECT_EQ(area->GetBounds().mMin.x, 1.0f);
    // The outermost centres are widened by the radius: 2 - 1 = 1 and 6 + 1 = 7.
    EXPECT_EQ(area->GetBounds().mMax.x, 7.0f);
    EXPECT_EQ(area->GetBounds().mMin.z, -1.0f);
    EXPECT_EQ(area->GetLargestRadius(), 1.0f);
    EXPECT_EQ(mGraph->GetArea(mDoor), nullptr);
}

TEST(AIWaypointRef, TheCheckpointRecordRoundTripsAndACountPastTheStreamIsRefused)
{
    AIWaypointRef region;
    region.Set(12, 340, Areas({4, 2, 9}));
    CheckpointStream stream;
    region.Save(stream);
    // Two bytes of id, four for the second number, four for the list's count, then one for each of
    // the three areas: 13.
    EXPECT_EQ(stream.GetSize(), 2 + 4 + 4 + 3);
    stream.StartReading();
    AIWaypointRef loaded;
    ASSERT_TRUE(loaded.Load(stream));
    EXPECT_TRUE(loaded == region);

    // The same id and number (84 + 1 * 256 = 340), then a count of 0x7fffffff with a single byte
    // behind it. The first two fields read well before the count fails, so Load must not store
    // them early, or kept would no longer equal (3, 30).
    const uint8_t spoilt[] = {12, 0, 84, 1, 0, 0, 0xff, 0xff, 0xff, 0x7f, 1};
    std::unique_ptr<CheckpointStream> bad = stream.CopyWithBytes(spoilt, sizeof(spoilt));
    SystemReportCapture reports;
    AIWaypointRef kept(3, 30);
    EXPECT_FALSE(kept.Load(*bad));
    EXPECT_TRUE(bad->HasReadFailed());
    EXPECT_TRUE(kept == AIWaypointRef(3, 30)) << "a refused record changes nothing";
    // Equality takes the list's bytes in order.
    AIWaypointRef other;
    other.Set(12, 340, Areas({2, 4, 9}));
    EXPECT_FALSE(other == region);
}

} // namespace

namespace
{

// An 8-bit map names 255 areas at most: the rest are dropped with the report's reason.
TEST(AIAreaGraph, AreasPastTheMapsReachAreDropped)
{
    AILevelDatabase level;
    Counted<AIAreaGraph> graph(new AIAreaGraph());
    // Index 255 already means "no area", which leaves 0 to 254 for real ones. Of the 257 areas,
    // Area255 and Area256 are therefore dropped.
    for (int i = 0; i < 257; ++i)
    {
        AddCounted(graph->mAreas, level.Make<AIArea>(("Area" + std::to_string(i)).c_str()));
    }
    const String fault = graph->Validate(0);
    EXPECT_EQ(graph->GetAreaCount(), 255);
    // The report gives the number found, 257, and not the 255 that remain.
    EXPECT_NE(std::string(fault.GetText()).find("257 areas"), std::string::npos) << fault.GetText();
    EXPECT_EQ(graph->FindArea(String("Area255")), nullptr);
    EXPECT_NE(graph->FindArea(String("Area254")), nullptr);
}

} // namespace

#include "lighting/zones/ZoneDistanceTable.h"

#include "tests/lighting/zones/ZoneTestSupport.h"
#include "tests/support/SystemReportCapture.h"

#include <gtest/gtest.h>

namespace
{

// Zones with ids 0, 1, ... and one mesh each, the box of the room given.
Zone* AddRoom(ZoneLevel& level, int id, const Box& room)
{
    return level.AddZone(id, {level.AddMesh("room", room)});
}

struct Layout
{
    const char* mName;
    // Builds the level; zone ids are the table indices in creation order.
    void (*mBuild)(ZoneLevel& level);
    int mFrom;
    int mTo;
    int mDepth;
    float mDistance;
};

void TwoRooms(ZoneLevel& level)
{
    AddRoom(level, 0, Box(Vector3(-5, 0, 0), Vector3(5, 10, 5)));
    AddRoom(level, 1, Box(Vector3(-5, 10, 0), Vector3(5, 20, 5)));
    level.AddPortal(0, 1, DoorAtY(10, -1, 1, 0, 3));
}

void StraightRow(ZoneLevel& level)
{
    TwoRooms(level);
    AddRoom(level, 2, Box(Vector3(-5, 20, 0), Vector3(5, 30, 5)));
    level.AddPortal(1, 2, DoorAtY(20, -1, 1, 0, 3));
}

void FourInARow(ZoneLevel& level)
{
    StraightRow(level);
    AddRoom(level, 3, Box(Vector3(-5, 30, 0), Vector3(5, 40, 5)));
    level.AddPortal(2, 3, DoorAtY(30, -1, 1, 0, 3));
}

// From the first room the fourth lies around a corner of the third: the lines of sight through the first two doors
// miss the third.
void AroundACorner(ZoneLevel& level)
{
    StraightRow(level);
    AddRoom(level, 3, Box(Vector3(5, 20, 0), Vector3(15, 30, 5)));
    level.AddPortal(2, 3, DoorAtX(5, 27, 29, 0, 3));
}

// A wall piece in the third room hides the last door from every line of sight through the first two.
void RowWithAnOccluder(ZoneLevel& level)
{
    FourInARow(level);
    level.AddOccluder(DoorAtY(25, -3, 3, -1, 4));
}

void RowWithAnIsolatedRoom(ZoneLevel& level)
{
    StraightRow(level);
    AddRoom(level, 3, Box(Vector3(50, 0, 0), Vector3(60, 10, 5)));
}

// A level built by one of the layouts, its manager rebuilt and its table made.
struct Measured
{
    explicit Measured(void (*build)(ZoneLevel& level))
    {
        build(mLevel);
        mManager.Rebuild(mLevel.mDatabase);
        mTable.Init(&mManager);
    }

    ZoneLevel mLevel;
    ZoneManager mManager;
    ZoneDistanceTable mTable;
};

int IndexOfId(const ZoneManager& manager, int id)
{
    for (const Counted<Zone>& zone : manager.GetZones())
    {
        if (zone->mZoneId == id)
        {
            return zone->mIndex;
        }
    }
    return -1;
}

} // namespace

TEST(ZoneDistanceTable, DepthAndDistanceFollowTheLinesOfSightThroughThePortals)
{
    const Layout layouts[] = {
        {"neighbours", &TwoRooms, 0, 1, 0, 0.0f},
        {"a straight row sees through both doors", &StraightRow, 0, 2, 0, 10.0f},
        {"a row of four sees through three doors", &FourInARow, 0, 3, 0, 20.0f},
        // 10 from the first door to the second, sqrt(5 * 5 + 8 * 8) on to the third.
        {"around a corner the line of sight restarts once", &AroundACorner, 0, 3, 1, 19.0f},
        {"an occluder between the doors blocks every line of sight", &RowWithAnOccluder, 0, 3, 1, 20.0f},
        {"a room without portals is unreachable", &RowWithAnIsolatedRoom, 0, 3, 255, 65535.0f},
    };
    for (const Layout& layout : layouts)
    {
        SCOPED_TRACE(layout.mName);
        Measured measured(layout.mBuild);
        const ZoneManager& manager = measured.mManager;
        ZoneDistanceTable& table = measured.mTable;
        const int from = IndexOfId(manager, layout.mFrom);
        const int to = IndexOfId(manager, layout.mTo);
        ASSERT_GE(from, 0);
        ASSERT_GE(to, 0);
        EXPECT_EQ(table.GetDepth(from, to), layout.mDepth);
        EXPECT_EQ(table.GetDepth(to, from), layout.mDepth);
        EXPECT_EQ(table.GetDistance(from, to), layout.mDistance);
        EXPECT_EQ(table.GetDepth(from, from), 0);
        EXPECT_EQ(table.GetDistance(to, to), 0.0f);
        EXPECT_FALSE(table.WasCut());
    }
}

TEST(ZoneDistanceTable, ZoneDistanceAnswersMinusOneForZonesOutsideTheTable)
{
    Measured measured(&StraightRow);
    ZoneDistanceTable& table = measured.mTable;
    Zone* first = measured.mManager.GetZones()[0].Get();
    Zone stranger;
    EXPECT_EQ(table.ZoneDistance(first, nullptr), -1.0f);
    EXPECT_EQ(table.ZoneDistance(nullptr, first), -1.0f);
    EXPECT_EQ(table.ZoneDistance(first, &stranger), -1.0f);
    EXPECT_EQ(table.ZoneDistance(first, first), 0.0f);

    Array<Zone*> zones;
    table.FindZones(Sphere(Vector3(0, 5, 1), 0.01f), zones);
    ASSERT_EQ(zones.GetCount(), 1);
    EXPECT_EQ(zones[0]->mZoneId, 0);

    table.Clear();
    EXPECT_EQ(first->mIndex, -1);
    table.FindZones(Sphere(Vector3(0, 5, 1), 0.01f), zones);
    EXPECT_EQ(zones.GetCount(), 1);
}

TEST(ZoneDistanceTable, SettersClampAndWriteBothCells)
{
    Measured measured(&StraightRow);
    ZoneDistanceTable& table = measured.mTable;
    const struct
    {
        float mIn;
        float mStored;
    } cases[] = {{12.9f, 12.0f}, {-4.0f, 0.0f}, {1e9f, 65535.0f}, {std::nanf(""), 0.0f}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.mIn);
        table.SetDistance(0, 2, c.mIn);
        EXPECT_EQ(table.GetDistance(0, 2), c.mStored);
        EXPECT_EQ(table.GetDistance(2, 0), c.mStored);
    }
    table.SetDepth(1, 2, 7);
    EXPECT_EQ(table.GetDepth(2, 1), 7);
}

TEST(ZoneDistanceTable, ADenseGraphOfPortalsIsWalkedWithinTheBudget)
{
    // Every pair of nine zones is joined by a portal: the simple paths number in the hundreds of thousands per zone.
    SystemReportCapture reports;
    ZoneLevel level;
    const int kZones = 9;
    for (int i = 0; i < kZones; ++i)
    {
        AddRoom(level, i, Box(Vector3(-5, 0, 0), Vector3(5, 10, 5)));
    }
    int door = 0;
    for (int i = 0; i < kZones; ++i)
    {
        for (int j = i + 1; j < kZones; ++j)
        {
            const float y = 0.25f * static_cast<float>(++door);
            level.AddPortal(i, j, DoorAtY(y, -1, 1, 0, 3));
        }
    }
    ZoneManager manager;
    manager.Rebuild(level.mDatabase);
    ZoneDistanceTable table;
    table.Init(&manager);
    for (int i = 0; i < kZones; ++i)
    {
        for (int j = 0; j < kZones; ++j)
        {
            EXPECT_LE(table.GetDepth(i, j), ZoneDistanceTable::kMaxDepth);
        }
    }
    EXPECT_EQ(table.WasCut(), !reports.Reports().empty());
}

// The step budget is a setting of the table: a walk that runs out of it stops, leaves the zones beyond unreached and
// is reported with the budget it hit, once per cut walk. In a row of four rooms every walk takes more than two steps.
TEST(ZoneDistanceTable, TheStepBudgetIsASettingAndAWalkThatHitsItIsReported)
{
    EXPECT_EQ(ZoneDistanceTable().GetStepBudget(), ZoneDistanceTable::kDefaultStepBudget);
    struct Case
    {
        int mBudget;
        int mStored;
        bool mCut;
        int mDepth;
    };
    const Case cases[] = {
        {100, 100, false, 0},
        {2, 2, true, ZoneDistanceTable::kUnreachableDepth},
        {-5, 0, true, ZoneDistanceTable::kUnreachableDepth},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mBudget);
        SystemReportCapture reports;
        ZoneLevel level;
        FourInARow(level);
        ZoneManager manager;
        manager.Rebuild(level.mDatabase);
        ZoneDistanceTable table;
        table.SetStepBudget(c.mBudget);
        EXPECT_EQ(table.GetStepBudget(), c.mStored);
        table.Init(&manager);
        EXPECT_EQ(table.WasCut(), c.mCut);
        EXPECT_EQ(table.GetDepth(IndexOfId(manager, 0), IndexOfId(manager, 3)), c.mDepth);
        const std::string phrase = "step budget of " + std::to_string(c.mStored) + " portal steps";
        int budgetReports = 0;
        for (const std::string& report : reports.Reports())
        {
            budgetReports += report.find(phrase) != std::string::npos ? 1 : 0;
        }
        EXPECT_EQ(budgetReports, c.mCut ? 4 : 0);
        EXPECT_EQ(int(reports.Reports().size()), budgetReports);
    }
}

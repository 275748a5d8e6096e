#include "lighting/zones/ZoneManager.h"

#include "lighting/queue/RenderQueue.h"
#include "lighting/zones/ZoneDistanceTable.h"
#include "tests/lighting/zones/ZoneTestSupport.h"
#include "tests/support/PlacedObjects.h"
#include "tests/support/SystemReportCapture.h"

#include <cmath>
#include <gtest/gtest.h>
#include <map>
#include <random>

namespace
{

using Labels = std::vector<std::string>;

const Vector3 kAlongY(0, 1, 0);

// A queue that keeps the labels and clip flags it is handed.
class LabelQueue : public RenderQueue
{
public:
    void Begin(const RenderView&) override { mCalls.push_back("begin"); }
    void End(const RenderView&) override { mCalls.push_back("end"); }
    void Add(DrawableObject* drawable, const IntRect*, uint32_t clipFlags) override
    {
        mFlags[static_cast<ZoneMesh*>(drawable)->mLabel] = clipFlags;
        mCalls.push_back("add");
        mOrder.push_back(static_cast<ZoneMesh*>(drawable)->mLabel);
    }

    std::vector<std::string> mCalls;
    std::map<std::string, uint32_t> mFlags;
    // The labels in the order they were added.
    Labels mOrder;
};

// Draws the view of an eye looking along +y.
void DrawAlongY(ZoneManager& manager, const Vector3& eye, int32_t stamp, RenderQueue& queue, ConvexVolume& volume)
{
    volume = ViewVolume(eye, kAlongY);
    RenderView view;
    view.mEyePosition = eye;
    view.mViewVolume = &volume;
    view.mDepthAxis = kAlongY;
    view.mDrawStamp = stamp;
    manager.Draw(view, queue);
}

// Three rooms in a row along y, 10 deep each: A (y 0..10), B (10..20), C (20..30), 10 wide and 5 high. The door from
// A to B is 2 wide in the middle of its wall; the door from B to C is 2 wide near the +x wall, so that it is seen
// from the left of room A but not from its middle.
class ThreeRooms : public testing::Test
{
protected:
    ThreeRooms()
    {
        mA = mLevel.AddZone(1, {mLevel.AddMesh("A", Box(Vector3(-5, 0, 0), Vector3(5, 10, 5)))});
        mB = mLevel.AddZone(2, {mLevel.AddMesh("B", Box(Vector3(-5, 10, 0), Vector3(5, 20, 5)))});
        mC = mLevel.AddZone(3, {mLevel.AddMesh("C", Box(Vector3(-5, 20, 0), Vector3(5, 30, 5)))});
        mDoorAB = mLevel.AddPortal(1, 2, DoorAtY(10, -1, 1, 0, 3));
        mDoorBC = mLevel.AddPortal(2, 3, DoorAtY(20, 3, 5, 0, 3));
    }

    void Rebuild()
    {
        mManager.BeginRebuild(mLevel.mDatabase);
        mManager.Rebuild(mLevel.mDatabase);
    }

    // Draws the view from the eye along +y and answers the labels seen.
    Labels DrawFrom(const Vector3& eye)
    {
        mQueue.mCalls.clear();
        mQueue.mFlags.clear();
        DrawAlongY(mManager, eye, ++mStamp, mQueue, mVolume);
        return VisibleLabels(mManager);
    }

    ZoneLevel mLevel;
    ZoneManager mManager;
    ConvexVolume mVolume;
    LabelQueue mQueue;
    int mStamp = 0;
    Zone* mA = nullptr;
    Zone* mB = nullptr;
    Zone* mC = nullptr;
    Portal* mDoorAB = nullptr;
    Portal* mDoorBC = nullptr;
};

} // namespace

TEST_F(ThreeRooms, AnEyeInTheFirstRoomSeesThroughTheDoorsThatTheNarrowedVolumeReaches)
{
    struct Case
    {
        const char* mName;
        Vector3 mEye;
        bool mDoorBCActive;
        Labels mSeen;
    };
    const Case cases[] = {
        {"middle of A: the second door is outside the view through the first", Vector3(0, 2, 1.5f), true, {"A", "B"}},
        {"left of A: the second door is seen through the first", Vector3(-3, 2, 1.5f), true, {"A", "B", "C"}},
        {"left of A, second door inactive", Vector3(-3, 2, 1.5f), false, {"A", "B"}},
        // A lies behind the near plane.
        {"standing in the first door: B is entered with the whole view", Vector3(0, 9.995f, 1.5f), true, {"B", "C"}},
        {"outside every zone", Vector3(0, -5, 1.5f), true, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mName);
        mDoorBC->mActive = c.mDoorBCActive;
        Rebuild();
        EXPECT_EQ(DrawFrom(c.mEye), c.mSeen);
        EXPECT_EQ(mQueue.mCalls.size(), c.mSeen.size() + 2);
        EXPECT_EQ(mDoorAB->mVisiting, 0);
        EXPECT_EQ(mDoorBC->mVisiting, 0);
    }
}

TEST_F(ThreeRooms, RebuildLinksThePortalsAndReplacesTheZoneBoxes)
{
    mA->mBounds = Box(Vector3(-100, -100, -100), Vector3(100, 100, 100));
    Rebuild();
    ASSERT_EQ(mManager.GetZones().GetCount(), 3);
    ASSERT_EQ(mManager.GetPortals().GetCount(), 2);
    EXPECT_EQ(mDoorAB->mFrontZone, mA);
    EXPECT_EQ(mDoorAB->mBackZone, mB);
    ASSERT_EQ(mA->mFrontPortals.GetCount(), 1);
    EXPECT_EQ(mB->mBackPortals[0], mDoorAB);
    EXPECT_EQ(mB->mFrontPortals[0], mDoorBC);
    // A's box is its mesh's, grown by the door's (which lies on its wall).
    EXPECT_EQ(mA->mBounds.mMin, Vector3(-5, 0, 0));
    EXPECT_EQ(mA->mBounds.mMax, Vector3(5, 10, 5));
}

TEST_F(ThreeRooms, UnusablePortalsAndOccludersAreLeftOutWithAReport)
{
    SystemReportCapture reports;
    SimplePolygon twoPoints;
    twoPoints.mPoints.Add(Vector3(0, 10, 0));
    twoPoints.mPoints.Add(Vector3(1, 10, 0));
    SimplePolygon collinear = twoPoints;
    collinear.mPoints.Add(Vector3(2, 10, 0));
    SimplePolygon bent = DoorAtY(10, -1, 1, 0, 3);
    bent.mPoints[2].y = 11;
    mLevel.AddPortal(1, 2, twoPoints);
    mLevel.AddPortal(1, 2, collinear);
    mLevel.AddPortal(1, 2, bent);
    mLevel.AddOccluder(collinear);
    // Names a zone that does not exist: dropped without a report.
    mLevel.AddPortal(1, 99, DoorAtY(10, -1, 1, 0, 3));
    Rebuild();
    EXPECT_EQ(mManager.GetPortals().GetCount(), 2);
    EXPECT_TRUE(mManager.GetOccluders().IsEmpty());
    EXPECT_TRUE(SystemReportCapture::Contains("fewer than three points"));
    EXPECT_TRUE(SystemReportCapture::Contains("no area"));
    EXPECT_TRUE(SystemReportCapture::Contains("points off its plane"));
    EXPECT_EQ(SystemReportCapture::Reports().size(), 4u);
    EXPECT_EQ(DrawFrom(Vector3(-3, 2, 1.5f)), (Labels{"A", "B", "C"}));
}

TEST_F(ThreeRooms, ADoorBehindAnOccluderIsNotCrossed)
{
    // A wall piece in A in front of the door to B, wider and higher than the door as seen from the eye.
    mLevel.AddOccluder(DoorAtY(8, -2, 2, -1, 4));
    Rebuild();
    EXPECT_EQ(DrawFrom(Vector3(0, 2, 1.5f)), (Labels{"A"}));
    EXPECT_EQ(mManager.GetOccluderVolumes().GetCount(), 1);
    // From the left the door shows past the wall piece.
    EXPECT_EQ(DrawFrom(Vector3(-4.5f, 5, 1.5f)), (Labels{"A", "B"}));
}

TEST_F(ThreeRooms, CyclesOfPortalsEndAndReachEachDrawableOnce)
{
    // A second door between A and B, and a portal whose two sides are A.
    mLevel.AddPortal(1, 2, DoorAtY(10, -4, -2, 0, 3));
    Portal* loop = mLevel.AddPortal(1, 1, DoorAtY(5, -5, 5, 0, 5));
    Rebuild();
    EXPECT_EQ(mA->mFrontPortals.Find(loop) >= 0, true);
    EXPECT_EQ(mA->mBackPortals.Find(loop) >= 0, true);
    EXPECT_EQ(DrawFrom(Vector3(0, 2, 1.5f)), (Labels{"A", "B"}));
    EXPECT_EQ(mQueue.mCalls.size(), 4u);
    // A, A again through the loop (which is not crossed a second time), then B.
    EXPECT_EQ(mManager.GetDeepestVisit(), 3);
}

TEST_F(ThreeRooms, ADrawableSeenCrossingOneVolumeAndInsideAnotherEndsWithoutClipping)
{
    // O lies in B, crossing the edge of the view through the door, and wholly inside the view of the eye itself. The
    // alcove zone around the eye lists it too, so it is reached through both.
    for (const bool alcove : {false, true})
    {
        SCOPED_TRACE(alcove ? "also in the alcove" : "only through the door");
        ZoneMesh* o = mLevel.AddMesh("O", Box(Vector3(-2, 14, 1), Vector3(-1, 15, 2)));
        Zone* b = mLevel.AddZone(2, {mLevel.AddMesh("B", Box(Vector3(-5, 10, 0), Vector3(5, 20, 5))), o});
        mB->mZoneId = -2;
        if (alcove)
        {
            mLevel.AddZone(4, {mLevel.AddMesh("alcove", Box(Vector3(-0.5f, 1.5f, 1), Vector3(0.5f, 2.5f, 2))), o});
        }
        Rebuild();
        DrawFrom(Vector3(0, 2, 1.5f));
        ASSERT_EQ(mQueue.mFlags.count("O"), 1u);
        EXPECT_EQ(mQueue.mFlags["O"], alcove ? ZoneManager::kInside : ZoneManager::kCrossing);
        // The room A around the eye crosses the view's near plane.
        EXPECT_EQ(mQueue.mFlags["A"], ZoneManager::kCrossing);
        b->mZoneId = -3;
    }
}

TEST(ZoneManager, AChainOfTwentyZonesIsCutAtDepthNineteen)
{
    ZoneLevel level;
    const int kZones = 20;
    std::vector<ZoneMesh*> meshes;
    for (int i = 0; i < kZones; ++i)
    {
        const float y = 10.0f * i;
        meshes.push_back(level.AddMesh(std::to_string(i), Box(Vector3(-5, y, 0), Vector3(5, y + 10, 5))));
        level.AddZone(i, {meshes.back()});
        if (i > 0)
        {
            level.AddPortal(i - 1, i, DoorAtY(y, -1, 1, 0, 3));
        }
    }
    ZoneManager manager;
    manager.Rebuild(level.mDatabase);
    ConvexVolume volume;
    LabelQueue queue;
    DrawAlongY(manager, Vector3(0, 2, 1.5f), 1, queue, volume);
    EXPECT_EQ(manager.GetDeepestVisit(), ZoneManager::kDepthBudget - 1);
    EXPECT_EQ(manager.GetVisibleSet().GetCount(), kZones - 1);
    EXPECT_NE(manager.GetVisibleSet().Find(meshes[18]), nullptr);
    EXPECT_EQ(manager.GetVisibleSet().Find(meshes[19]), nullptr);
}

TEST_F(ThreeRooms, FreeDrawablesAreGatheredPerZoneAndForgottenWhenRemoved)
{
    Rebuild();
    ZoneMesh* crate = mLevel.AddMesh("crate", Box(Vector3(-1, 4, 0), Vector3(1, 5, 1)));
    ZoneMesh* hidden = mLevel.AddMesh("hidden", Box(Vector3(3, 24, 0), Vector3(4, 25, 1)));
    mManager.Add(crate);
    mManager.Add(hidden);
    EXPECT_EQ(DrawFrom(Vector3(0, 2, 1.5f)), (Labels{"A", "B", "crate"}));
    EXPECT_EQ(mA->mObjects.GetCount(), 1);

    mManager.Remove(crate);
    EXPECT_TRUE(mA->mObjects.IsEmpty());
    // Outside a draw the volume query walks the zones with the lists of the last drawn view.
    Array<DrawableObject*> found;
    mManager.QueryVolume(mVolume, found);
    EXPECT_EQ(found.GetCount(), 2);
    EXPECT_FALSE(found.Contains(crate));
    mManager.Remove(hidden);
}

TEST_F(ThreeRooms, ShapeQueriesFindZoneMeshesAndFreeDrawables)
{
    Rebuild();
    ZoneMesh* crate = mLevel.AddMesh("crate", Box(Vector3(-1, 4, 0), Vector3(1, 5, 1)));
    mManager.Add(crate);
    struct Case
    {
        const char* mName;
        Box mBox;
        Labels mFound;
    };
    const Case cases[] = {
        {"around the crate", Box(Vector3(0, 4.5f, 0.5f), Vector3(0, 4.5f, 0.5f)), {"A", "crate"}},
        {"on the wall between B and C", Box(Vector3(4, 20, 1), Vector3(4, 20, 1)), {"B", "C"}},
        {"outside the level", Box(Vector3(50, 50, 50), Vector3(51, 51, 51)), {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mName);
        Array<DrawableObject*> found;
        mManager.QueryBox(c.mBox, found);
        Labels byBox;
        for (DrawableObject* d : found)
        {
            byBox.push_back(static_cast<ZoneMesh*>(d)->mLabel);
        }
        std::sort(byBox.begin(), byBox.end());
        EXPECT_EQ(byBox, c.mFound);

        Labels byCallback;
        mManager.QueryBoxCallback(
            c.mBox,
            [](void* context, DrawableObject* d)
            { static_cast<Labels*>(context)->push_back(static_cast<ZoneMesh*>(d)->mLabel); },
            &byCallback);
        std::sort(byCallback.begin(), byCallback.end());
        EXPECT_EQ(byCallback, c.mFound);

        mManager.QuerySphere(Sphere(c.mBox.mMin, 0.01f), found);
        EXPECT_EQ(found.GetCount(), static_cast<int>(c.mFound.size()));
    }
    mManager.Remove(crate);
}

TEST(ZoneManager, ALevelWithoutZonesDrawsTheBaseTreeWithOccluderCulling)
{
    ZoneLevel level;
    level.AddOccluder(DoorAtY(10, -3, 3, -3, 3));
    ZoneManager manager;
    manager.Rebuild(level.mDatabase);
    ZoneMesh* near = level.AddMesh("near", Box(Vector3(-1, 4, -1), Vector3(1, 5, 1)));
    ZoneMesh* behind = level.AddMesh("behind", Box(Vector3(-0.5f, 20, -0.5f), Vector3(0.5f, 21, 0.5f)));
    ZoneMesh* aside = level.AddMesh("aside", Box(Vector3(8, 20, -0.5f), Vector3(9, 21, 0.5f)));
    for (ZoneMesh* mesh : {near, behind, aside})
    {
        manager.Add(mesh);
    }
    ConvexVolume volume;
    LabelQueue queue;
    DrawAlongY(manager, Vector3(0, 0, 0), 1, queue, volume);
    EXPECT_EQ(VisibleLabels(manager), (Labels{"aside", "near"}));
    for (ZoneMesh* mesh : {near, behind, aside})
    {
        manager.Remove(mesh);
    }
}

// One room of a dozen meshes built twice, the meshes made in the same order both times but lying in memory in
// opposite orders the second time: the walk queues them, and a volume query answers them, in one order both times.
TEST(ZoneManager, TheSameLevelComesInOneOrderWhereverItsMeshesLie)
{
    constexpr int kMeshes = 12;
    Labels seen[2];
    for (bool highestFirst : {false, true})
    {
        PlacedObjects<ZoneMesh> blocks(kMeshes, highestFirst);
        ZoneLevel level;
        std::vector<ZoneMesh*> meshes;
        for (int i = 0; i < kMeshes; ++i)
        {
            const float x = float(i % 4) * 2.0f - 3.0f;
            const float y = 4.0f + float(i / 4) * 2.0f;
            const Box box(Vector3(x - 0.5f, y - 0.5f, 0), Vector3(x + 0.5f, y + 0.5f, 1));
            meshes.push_back(level.Hold(blocks.Make("m" + std::to_string(i), box)));
        }
        meshes.push_back(level.AddMesh("room", Box(Vector3(-5, 0, 0), Vector3(5, 10, 5))));
        level.AddZone(1, meshes);
        ZoneManager manager;
        manager.Rebuild(level.mDatabase);
        ConvexVolume volume;
        LabelQueue queue;
        DrawAlongY(manager, Vector3(0, 1, 1.5f), 1, queue, volume);
        Array<DrawableObject*> found;
        manager.QueryVolume(volume, found);
        seen[highestFirst] = queue.mOrder;
        for (DrawableObject* drawable : found)
        {
            seen[highestFirst].push_back(static_cast<ZoneMesh*>(drawable)->mLabel);
        }
        EXPECT_EQ(queue.mOrder.size(), size_t(kMeshes + 1));
    }
    EXPECT_EQ(seen[1], seen[0]);
}

TEST(ZoneManager, AViewWithoutAFarPlaneDrawsNothing)
{
    ZoneLevel level;
    ZoneManager manager;
    ZoneMesh* mesh = level.AddMesh("mesh", Box(Vector3(-1, 4, -1), Vector3(1, 5, 1)));
    manager.Add(mesh);
    ConvexVolume volume = ViewVolume(Vector3(0, 0, 0), kAlongY);
    volume.mUseFarPlane = 0;
    RenderView view;
    view.mViewVolume = &volume;
    LabelQueue queue;
    manager.Draw(view, queue);
    EXPECT_TRUE(queue.mCalls.empty());
    manager.Remove(mesh);
}

TEST(ZoneManager, PortalClippingKeepsTheInsideAndRefusesTooManyPoints)
{
    const Vector3 square[] = {Vector3(-1, 0, -1), Vector3(1, 0, -1), Vector3(1, 0, 1), Vector3(-1, 0, 1)};
    Vector3 out[ZoneManager::kMaxClippedPoints + 1];
    int count = 0;
    // Keep x >= 0: half the square, four points.
    ASSERT_TRUE(ZoneManager::ClipPolygonByPlane(Vector4(1, 0, 0, 0), square, 4, out, count));
    ASSERT_EQ(count, 4);
    for (int i = 0; i < count; ++i)
    {
        EXPECT_GE(out[i].x, 0.0f);
    }
    // Wholly outside.
    EXPECT_FALSE(ZoneManager::ClipPolygonByPlane(Vector4(1, 0, 0, -5), square, 4, out, count));
    // A circle of 31 points cut by a plane gains one point: more than the buffer keeps.
    Vector3 circle[ZoneManager::kMaxClippedPoints];
    for (int i = 0; i < ZoneManager::kMaxClippedPoints; ++i)
    {
        const float angle = 6.2831853f * i / ZoneManager::kMaxClippedPoints + 0.01f;
        circle[i] = Vector3(std::cos(angle), 0, std::sin(angle));
    }
    EXPECT_TRUE(
        ZoneManager::ClipPolygonByPlane(Vector4(1, 0, 0, 2), circle, ZoneManager::kMaxClippedPoints, out, count));
    EXPECT_FALSE(
        ZoneManager::ClipPolygonByPlane(Vector4(0, 0, 1, 0.999f), circle, ZoneManager::kMaxClippedPoints, out, count));
}

TEST(ZoneManager, RandomLevelsOfArbitraryPortalDataAreDrawnAndMeasuredWithinBounds)
{
    // Zone numbers, points (degenerate, bent, not a number) and portal graphs (cycles, self-loops) as a broken file
    // could give them: every walk ends, leaves no portal marked, and the table stays symmetric.
    std::mt19937 random(20241217u);
    std::uniform_real_distribution<float> coordinate(-20.0f, 20.0f);
    std::uniform_int_distribution<int> zoneId(-1, 6);
    std::uniform_int_distribution<int> pointCount(0, 8);
    std::uniform_int_distribution<int> oneIn(0, 15);
    const auto point = [&]
    {
        Vector3 p(coordinate(random), coordinate(random), coordinate(random));
        if (oneIn(random) == 0)
        {
            p.y = std::nanf("");
        }
        return p;
    };
    for (int round = 0; round < 50; ++round)
    {
        SCOPED_TRACE(round);
        SystemReportCapture reports;
        ZoneLevel level;
        for (int id = 0; id < 6; ++id)
        {
            const Vector3 corner = point();
            level.AddZone(id, {level.AddMesh("zone", Box(corner, corner + Vector3(15, 15, 15)))});
        }
        for (int i = 0; i < 14; ++i)
        {
            SimplePolygon polygon;
            const int count = pointCount(random);
            for (int k = 0; k < count; ++k)
            {
                polygon.mPoints.Add(point());
            }
            if (oneIn(random) < 8)
            {
                polygon = DoorAtY(coordinate(random), -5, 5, -5, 5);
            }
            level.AddPortal(zoneId(random), zoneId(random), polygon);
        }
        level.AddOccluder(DoorAtY(coordinate(random), -3, 3, -3, 3));
        ZoneManager manager;
        manager.Rebuild(level.mDatabase);
        for (int view = 0; view < 4; ++view)
        {
            const Vector3 eye(coordinate(random), coordinate(random), coordinate(random));
            ConvexVolume volume;
            LabelQueue queue;
            DrawAlongY(manager, eye, view, queue, volume);
            EXPECT_LT(manager.GetDeepestVisit(), ZoneManager::kDepthBudget);
        }
        for (const Counted<Portal>& portal : manager.GetPortals())
        {
            EXPECT_EQ(portal->mVisiting, 0);
        }
        ZoneDistanceTable table;
        table.Init(&manager);
        for (int i = 0; i < table.GetZoneCount(); ++i)
        {
            for (int j = 0; j < table.GetZoneCount(); ++j)
            {
                EXPECT_EQ(table.GetDepth(i, j), table.GetDepth(j, i));
                EXPECT_EQ(table.GetDistance(i, j), table.GetDistance(j, i));
            }
        }
    }
}

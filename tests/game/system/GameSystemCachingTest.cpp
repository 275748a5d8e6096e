#include "base/containers/Counted.h"
#include "core/object/ClassRegistration.h"
#include "core/object/ClassRegistry.h"
#include "core/object/GlobalContext.h"
#include "core/object/MsgBase.h"
#include "core/object/ObjectDatabase.h"
#include "core/streaming/StreamingRequest.h"
#include "entity/animated/EntityResource.h"
#include "game/script/ScriptInterface.h"
#include "lighting/zones/Portal.h"
#include "lighting/zones/Zone.h"
#include "lighting/zones/ZoneDistanceTable.h"
#include "lighting/zones/ZoneManager.h"
#include "mesh/drawable/DrawableObject.h"
#include "render/material/DrawableRenderState.h"
#include "tests/game/PlayersTestSupport.h"
#include "weapons/WeaponResource.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

// A drawable of fixed bounds that notes the importance it was asked for its data with.
class CachedMesh : public CoreObject, public DrawableObject
{
    DROVMARK_DECLARE_CLASS(CachedMesh)

public:
    CachedMesh() = default;
    CachedMesh(std::string name, const Box& bounds) : mLabel(std::move(name)), mBox(bounds) {}

    void Draw(RenderView*) override {}
    void GetBounds(Box& bounds) override { bounds.Extend(mBox); }
    const DrawableRenderState* GetRenderState() const override { return &mState; }
    bool SetRenderState(const DrawableRenderState& state) override
    {
        mState = state;
        return true;
    }
    void Prefetch(StreamingRequest* request) override { (*mAsked)[mLabel].push_back(request->mImportance); }

    std::string mLabel;
    Box mBox;
    DrawableRenderState mState;
    std::map<std::string, std::vector<uint32_t>>* mAsked = nullptr;
};

DROVMARK_DEFINE_CLASS(CachedMesh, CoreObject)
{
    DROVMARK_BASE(DrawableObject);
}

namespace
{

TEST(ResourceCaching, ZoneImportanceFallsByEighthsOfTheFarDistance)
{
    struct Case
    {
        float mDistance;
        float mFar;
        uint32_t mImportance;
    };
    const Case cases[] = {
        {0.0f, 16.0f, 0x8007},  {4.0f, 16.0f, 0x8005},   {15.9f, 16.0f, 0x8000},
        {16.0f, 16.0f, 0x4000}, {100.0f, 16.0f, 0x4000}, {4.0f, 0.0f, 0x4000},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.mDistance) + " of " + std::to_string(c.mFar));
        EXPECT_EQ(GameSystem::ZoneCacheImportance(c.mDistance, c.mFar), c.mImportance);
    }
}

// A name two spawn points in the camera's sphere list calls its "Cache" function once; a point outside counts not.
using CachingTest = PlayersTestSupport::PlayersTest;

TEST_F(CachingTest, ASpawnableActorOfTwoPointsIsCachedOnceAtTheNearer)
{
    StartGame("gCount = 0\n"
              "function CacheGrunt() gCount = gCount + 1; gGameInterface:SetResultText('Grunt ' .. gCount) end\n"
              "function CacheFar() gGameInterface:SetResultText('Far') end\n");
    ASSERT_EQ(mApplication->GetSpawnPoints().GetCount(), 2);
    for (SpawnPoint* point : mApplication->GetSpawnPoints())
    {
        point->mActors.Add(String("Grunt"));
    }
    SpawnPoint* far = AddSpawnPoint("Far", 500.0f);
    far->mActors.Add(String("Far"));

    Array<GameSystem::SpawnableActor> actors;
    Array<SpawnPoint*> points = mApplication->GetSpawnPoints();
    points.Add(far);
    GameSystem::CollectSpawnableActors(points, Vector3(19.0f, 0.0f, 0.0f), 150.0f, actors);
    ASSERT_EQ(actors.GetCount(), 1);
    EXPECT_EQ(actors[0].mPosition, Vector3(20.0f, 0.0f, 0.0f));

    if (gGlobalContext.mStreamingManager == nullptr)
    {
        GTEST_SKIP() << "the level has no streaming manager";
    }
    mGame->SetNrOfPlayers(1);
    GameSystem::PlayerView* view = mApplication->GetPlayerView(0);
    ASSERT_NE(view, nullptr);
    view->mHasCamera = true;
    MsgUpdate message;
    bool passed = false;
    for (int frame = 0; frame < 50 && !passed; ++frame)
    {
        passed = mApplication->CacheResources(message);
    }
    ASSERT_TRUE(passed);
    EXPECT_STREQ(mApplication->GetResultText().GetText(), "Grunt 1");
}

} // namespace

namespace
{

// Four rooms along +y, 10 deep: A, B and C joined by doors at y 10 and 20, D beyond C without a door; each room's one
// mesh is its box. A free drawable stands in A, and one mesh has empty bounds.
class ZoneCachingTest : public ::testing::Test
{
protected:
    ZoneCachingTest()
    {
        const char* names[] = {"A", "B", "C", "D"};
        for (int i = 0; i < 4; ++i)
        {
            Box room(Vector3(-5.0f, 10.0f * float(i), 0.0f), Vector3(5.0f, 10.0f * float(i + 1), 5.0f));
            CachedMesh* mesh = Hold(new CachedMesh(names[i], room));
            Array<CoreObject*> meshes;
            meshes.Add(mesh);
            if (i == 0)
            {
                meshes.Add(Hold(new CachedMesh("empty", Box::Empty)));
            }
            Zone* zone = Hold(new Zone());
            zone->mZoneId = i;
            zone->SetStaticMeshes(meshes, 1);
            mDatabase.AddObject(zone);
        }
        for (int i = 0; i < 2; ++i)
        {
            const float y = 10.0f * float(i + 1);
            Portal* portal = Hold(new Portal());
            portal->mFrontZoneId = i;
            portal->mBackZoneId = i + 1;
            SimplePolygon& door = portal->mPolygon.mPolygon;
            door.mPoints.Add(Vector3(-1.0f, y, 0.0f));
            door.mPoints.Add(Vector3(1.0f, y, 0.0f));
            door.mPoints.Add(Vector3(1.0f, y, 3.0f));
            door.mPoints.Add(Vector3(-1.0f, y, 3.0f));
            mDatabase.AddObject(portal);
        }
        mManager.Rebuild(mDatabase);
        mFree = Hold(new CachedMesh("free", Box(Vector3(0.0f, 6.0f, 0.0f), Vector3(1.0f, 7.0f, 1.0f))));
        mManager.Add(mFree);
        mTable.Init(&mManager);
        mRequest.mViewer = &mEye;
        mRequest.mFactor = 1000.0f;
    }
    ~ZoneCachingTest() override
    {
        mManager.Remove(mFree);
        mTable.Clear();
        mDatabase.RemoveAllObjects();
    }

    template <typename T>
    T* Hold(T* object)
    {
        mHeld.emplace_back(object);
        if (auto* mesh = RttiCast<CachedMesh>(object))
        {
            mesh->mAsked = &mAsked;
        }
        return object;
    }

    void Cache(const Vector3& eye, float radius, float farDistance, ZoneDistanceTable* table)
    {
        mEye = eye;
        mAsked.clear();
        GameSystem::CacheZones(mRequest, Sphere(eye, radius), farDistance, table, &mManager);
    }

    // Declared first, so let go of last, after the database, the manager and the table.
    std::vector<Counted<CoreObject>> mHeld;
    ObjectDatabase mDatabase;
    ZoneManager mManager;
    ZoneDistanceTable mTable;
    CachedMesh* mFree = nullptr;
    Vector3 mEye;
    StreamingRequest mRequest;
    std::map<std::string, std::vector<uint32_t>> mAsked;
};

TEST_F(ZoneCachingTest, ZoneMeshesRankByTheZoneGraphDistanceFromTheCamerasZone)
{
    // From A with a far distance of 16: B is A's neighbour (distance 0), C is 10 on through the doors (eighths: 5),
    // D is unreachable; the free drawable 1 m ahead ranks by its own distance (32775 - 1 x 8 / 16 = 32775).
    Cache(Vector3(0.0f, 5.0f, 1.0f), 66.0f, 16.0f, &mTable);
    const std::map<std::string, std::vector<uint32_t>> expected = {
        {"A", {0x8007}}, {"B", {0x8007}}, {"C", {0x8002}}, {"D", {0x4000}}, {"free", {32775}}};
    EXPECT_EQ(mAsked, expected) << "the mesh with empty bounds is never asked";
    EXPECT_EQ(mRequest.mSpareImportance, 0x4000u);
}

TEST_F(ZoneCachingTest, OnlyWhatTheSphereReachesIsAsked)
{
    // A sphere of 12 around the middle of A reaches A and B (and the free drawable) but not C or D.
    Cache(Vector3(0.0f, 5.0f, 1.0f), 12.0f, 16.0f, &mTable);
    const std::map<std::string, std::vector<uint32_t>> expected = {{"A", {0x8007}}, {"B", {0x8007}}, {"free", {32775}}};
    EXPECT_EQ(mAsked, expected);
}

TEST_F(ZoneCachingTest, OutsideEveryZoneOrWithoutTheZoneListDrawablesRankByTheirDistance)
{
    struct Case
    {
        const char* mName;
        Vector3 mEye;
        bool mWithTable;
    };
    const Case cases[] = {
        {"a camera outside every zone", Vector3(0.0f, -4.0f, 1.0f), true},
        {"a level without its zone list", Vector3(0.0f, -4.0f, 1.0f), false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mName);
        // 4 m short of A and 10 from the free drawable, with a far distance of 80: eighths of 10 at 0 and 1.
        Cache(c.mEye, 200.0f, 80.0f, c.mWithTable ? &mTable : nullptr);
        EXPECT_EQ(mAsked["free"], std::vector<uint32_t>{32775 - 1}) << "10 m of 80";
        EXPECT_EQ(mAsked.count("empty"), 0u);
    }
}

} // namespace

namespace
{

// The script's caching calls keep the world database's resource of the name and kind, each once; a name of the other
// kind, or of nothing, keeps nothing.
TEST_F(CachingTest, ActorsAndWeaponsAreCachedOnceByNameAndKind)
{
    StartGame("");
    ObjectDatabase* world = mApplication->GetWorldDatabase();
    ASSERT_NE(world, nullptr);
    AddToDatabaseCallback callback(world);
    auto* grunt =
        RttiCast<EntityResource>(ClassRegistry::CreateObject(&EntityResource::StaticClassDescriptor, callback));
    grunt->SetName(String("Grunt"));
    auto* rifle =
        RttiCast<WeaponResource>(ClassRegistry::CreateObject(&WeaponResource::StaticClassDescriptor, callback));
    rifle->SetName(String("Rifle"));
    struct Case
    {
        bool mWeapon;
        const char* mName;
        std::vector<CoreObject*> mCached;
    };
    const Case cases[] = {
        {false, "Grunt", {grunt}},         {false, "Grunt", {grunt}},       {true, "Rifle", {grunt, rifle}},
        {true, "Rifle", {grunt, rifle}},   {true, "Grunt", {grunt, rifle}}, {false, "Rifle", {grunt, rifle}},
        {true, "Missing", {grunt, rifle}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.mWeapon ? "weapon " : "actor ") + c.mName);
        if (c.mWeapon)
        {
            mApplication->CacheWeapon(String(c.mName));
        }
        else
        {
            mApplication->CacheActor(String(c.mName));
        }
        std::vector<CoreObject*> cached;
        for (const Counted<CoreObject>& resource : mApplication->GetCachedResources())
        {
            cached.push_back(resource.Get());
        }
        EXPECT_EQ(cached, c.mCached);
    }
}

} // namespace

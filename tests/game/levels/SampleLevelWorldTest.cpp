// The sample level's world played by the game system from the built sample disc, headless: the level "Sample" (its
// world, "Level.Sample.World.txt") started with the test level's game-mode and mission scripts, which take any level
// name, and a player of the disc's soldier made at a spawn point of the fixture's own where the level's start lies,
// (0, 2, 0) facing +y, driven by a scripted pad. The first frame from there is written as a PNG file to the test's
// temporary folder.

#include "ai/squads/navigation/AIAreaGraph.h"
#include "ai/squads/navigation/AINearestWaypoint.h"
#include "ai/squads/navigation/AITerrainManager.h"
#include "ai/squads/navigation/AIWaypointGrid.h"
#include "base/files/FileSystem.h"
#include "base/math/Random.h"
#include "base/system/ApplicationVersion.h"
#include "base/system/ScratchpadStack.h"
#include "collision/world/CollisionWorld.h"
#include "core/object/ClassRegistry.h"
#include "core/object/CountedLists.h"
#include "core/object/GlobalContext.h"
#include "core/object/MsgBase.h"
#include "core/object/ObjectDatabase.h"
#include "core/object/ObjectReferenceTracker.h"
#include "core/object/ResourceLocator.h"
#include "core/objectfile/BinaryObjectFile.h"
#include "core/world/CollisionInterface.h"
#include "core/world/RendererFrameCounter.h"
#include "effects/game/AmbientSoundZone.h"
#include "effects/particles/ParticleSystemInstance.h"
#include "effects/rain/Rain.h"
#include "effects/sky/SkyScene.h"
#include "entity/animated/ModelSetBinding.h"
#include "entity/core/DrawableEntity.h"
#include "entity/humanoid/ThirdPersonHumanoidActor.h"
#include "entity/services/BulletTrailsService.h"
#include "entity/services/ExplosionBlastService.h"
#include "entity/services/GameSystemService.h"
#include "entity/services/HitQueueService.h"
#include "entity/services/ImpactEffectsService.h"
#include "entity/services/LaserDesignatorService.h"
#include "entity/services/MaterialInfoService.h"
#include "entity/services/WeaponLookupService.h"
#include "entity/view/FirstPerson.h"
#include "game/GameLibrary.h"
#include "game/description/GamePlayInfo.h"
#include "game/script/ScriptInterface.h"
#include "game/system/NetworkGameManagerService.h"
#include "host/adapters/HostFolderDevice.h"
#include "host/gs/GraphicsPath.h"
#include "host/gs/GsOutput.h"
#include "lighting/FlickerLight.h"
#include "lighting/Light.h"
#include "lighting/zones/Portal.h"
#include "lighting/zones/Zone.h"
#include "lighting/zones/ZoneManager.h"
#include "render/RasterizerStartup.h"
#include "render/core/HwRenderer.h"
#include "render/core/MicroprogramCache.h"
#include "sound/InterleavedSoundStream.h"
#include "tests/support/GlobalStateGuards.h"
#include "tests/support/RecordingPadServices.h"
#include "tests/support/ServiceTranscript.h"
#include "tests/support/SystemReportCapture.h"
#include "weapons/SpawnPoint.h"
#include "weapons/WeaponLookup.h"
#include "weapons/WeaponModelSetResource.h"
#include "weapons/damage/BulletTrails.h"
#include "weapons/damage/ExplosionBlast.h"
#include "weapons/damage/HitQueue.h"
#include "weapons/damage/ImpactEffects.h"
#include "weapons/damage/MaterialInfoLookup.h"
#include "weapons/devices/LaserDesignator.h"
#include "weapons/projectiles/ProjectileLauncher.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

namespace
{

// The player's start in the level's first room, as the world's comment gives it.
const Vector3 kStart(0.0f, 2.0f, 0.0f);
constexpr const char* kStartName = "WorldTestStart";
constexpr const char* kTurnedName = "WorldTestSouth";

// The services the start-up installs for the layers beneath the game, put back afterwards.
void InstallServices(GameSystemService* game)
{
    GameSystemService::Install(game);
    HitQueueService::Install(&HitQueue::Instance());
    BulletTrailsService::Install(&BulletTrails::Service());
    ExplosionBlastService::Install(&GetExplosionBlastService());
    ImpactEffectsService::Install(&ImpactEffects::Instance());
    MaterialInfoService::Install(&MaterialInfoLookup::Instance());
    WeaponLookupService::Install(&WeaponLookup::Instance());
    SpeedMappingService::Install(&WeaponLookup::Instance());
    FireModeLaunchService::Install(&ProjectileLauncher::Instance());
    LaserDesignatorService::Install(&LaserDesignatorInstance::Service());
}

void RemoveServices()
{
    LaserDesignatorService::Install(nullptr);
    FireModeLaunchService::Install(nullptr);
    SpeedMappingService::Install(nullptr);
    WeaponLookupService::Install(nullptr);
    MaterialInfoService::Install(nullptr);
    ImpactEffectsService::Install(nullptr);
    ExplosionBlastService::Install(nullptr);
    BulletTrailsService::Install(nullptr);
    HitQueueService::Install(nullptr);
    GameSystemService::Install(nullptr);
}

// A game played alone, as the start-up installs it: this console decides and the game is being played.
class SoloNetworkGame : public NetworkGameManagerService
{
public:
    bool IsHost() override { return true; }
    int GetGameLoopState() override { return kLoopStatePlaying; }
};

SoloNetworkGame gSoloGame;

// The share of the region's pixels (fractions of the width and height) that are not the cleared black.
double LitShare(const GsPicture& picture, float x0, float y0, float x1, float y1)
{
    size_t lit = 0;
    size_t total = 0;
    for (int y = int(y0 * float(picture.mHeight)); y < int(y1 * float(picture.mHeight)); ++y)
    {
        for (int x = int(x0 * float(picture.mWidth)); x < int(x1 * float(picture.mWidth)); ++x)
        {
            const uint8_t* pixel = &picture.mRgba[(size_t(y) * size_t(picture.mWidth) + size_t(x)) * 4];
            lit += std::max({pixel[0], pixel[1], pixel[2]}) > 8 ? 1 : 0;
            ++total;
        }
    }
    return total != 0 ? double(lit) / double(total) : 0.0;
}

// The mean red, green and blue of the region's pixels (fractions of the width and height).
std::array<double, 3> MeanColour(const GsPicture& picture, float x0, float y0, float x1, float y1)
{
    std::array<double, 3> sum = {0.0, 0.0, 0.0};
    size_t total = 0;
    for (int y = int(y0 * float(picture.mHeight)); y < int(y1 * float(picture.mHeight)); ++y)
    {
        for (int x = int(x0 * float(picture.mWidth)); x < int(x1 * float(picture.mWidth)); ++x)
        {
            const uint8_t* pixel = &picture.mRgba[(size_t(y) * size_t(picture.mWidth) + size_t(x)) * 4];
            for (size_t c = 0; c < 3; ++c)
            {
                sum[c] += pixel[c];
            }
            ++total;
        }
    }
    for (double& channel : sum)
    {
        channel = total != 0 ? channel / double(total) : 0.0;
    }
    return sum;
}

class SampleLevelWorld : public testing::Test
{
protected:
    SampleLevelWorld() : mSavedContext(gGlobalContext), mSavedRoot(ResourceLocator::GetGlobal().GetCacheRoot())
    {
        mSavedFrameCounter = gRendererFrameCounter;
        SetRandomSeed(7);
        ScratchpadStack::Reset();
        MicroprogramCache::Reset();
        GraphicsPath::Get().Reset();
        HwRenderer::Create();
        ClassRegistry::Destroy();
        ObjectReferenceTracker::Reset();
        RegisterGameClasses();
    }

    ~SampleLevelWorld() override
    {
        if (mApplication.Get() != nullptr)
        {
            mApplication->EndLevel();
        }
        PadManagerService::Install(nullptr);
        NetworkGameManagerService::Install(nullptr);
        RemoveServices();
        SetApplication(nullptr);
        mApplication = nullptr;
        StopRasterizer();
        ObjectReferenceTracker::Destroy();
        ClassRegistry::Destroy();
        ResourceLocator::GetGlobal().SetCacheRoot(mSavedRoot);
        gGlobalContext.Assign(mSavedContext);
        ModelSetBinding::ClearBoneValueCache();
        SetRandomSeed(0);
        MicroprogramCache::Reset();
        GraphicsPath::Get().Reset();
        HwRenderer::Create();
        ScratchpadStack::Reset();
        gRendererFrameCounter = mSavedFrameCounter;
    }

    void SetUp() override
    {
        ASSERT_TRUE(FileSystem::Mount("cdrom0:", new HostFolderDevice(DROVMARK_DISC_DIR, "cdrom0:"), false));
        mApplication = Counted<ScriptInterface>(RttiCast<ScriptInterface>(CreateApplication()));
        ASSERT_NE(mApplication.Get(), nullptr);
        SetApplication(mApplication.Get());
        InstallServices(mApplication.Get());
        PadManagerService::Install(&mPads);
        NetworkGameManagerService::Install(&gSoloGame);
        ASSERT_TRUE(mApplication->ReadStartupConfig(String()));
        gApplicationVersion.ReadSystemConfig();
        ASSERT_TRUE(mApplication->InitRasterizer());
        mApplication->Start();
        ASSERT_TRUE(mApplication->ReadUserSettings());
        GamePlayInfo* game = mApplication->GetGamePlayInfo();
        ASSERT_NE(game, nullptr);
        ASSERT_TRUE(game->SetLevelFile(String("Sample")));
        ASSERT_TRUE(game->SetModeScript(String("Test")));
        ASSERT_TRUE(game->SetMissionScript(String("Test")));
        game->SetGameType(0);
        mApplication->InitTimer();
        SystemReportCapture::Clear();
        mApplication->StartLevel();
        mLevelReports = SystemReportCapture::Reports();
        ASSERT_NE(mApplication->GetMissionScript(), nullptr);
        mZones = static_cast<ZoneManager*>(gGlobalContext.mVisibilitySystem);
        ASSERT_NE(mZones, nullptr);
    }

    ObjectDatabase* World() { return mApplication->GetWorldDatabase(); }

    // A spawn point of the fixture's own at the start, facing along the heading (0 faces +y).
    void AddSpawnPoint(const char* name, float heading)
    {
        AddToDatabaseCallback addToWorld(World());
        auto* point = RttiCast<SpawnPoint>(ClassRegistry::CreateObject(&SpawnPoint::StaticClassDescriptor, addToWorld));
        ASSERT_NE(point, nullptr);
        (void)point->SetName(String(name));
        Matrix4x4 place;
        place.SetRotationZ(heading);
        place.SetRow3(3, kStart);
        point->SetLocalTransform(place);
        point->SetChanged();
    }

    // The disc's soldier with his first-person hands made at the spawn point, as a level script makes its player.
    void MakePlayer(const char* spawnPoint)
    {
        ObjectDatabase* world = World();
        // The hands name what they use from the archive's root, and stream it from there later.
        ResourceLocator::GetGlobal().SetCacheRoot("appdir:");
        Array<CoreObject*> loaded;
        for (const char* file : {"chars/hands/hands_entity", "weapons/weapons"})
        {
            ASSERT_TRUE(LoadBinaryFile(PathString(file), world, nullptr, &loaded, nullptr, nullptr)) << file;
        }
        for (CoreObject* object : loaded)
        {
            MsgInit init(nullptr, world);
            object->SendMessage(init);
        }
        ReleaseAll(loaded);
        LinkWeaponModelSets(world);
        mApplication->GetGamePlayInfo()->CreatePlayerProfile(0, String("Private"), String(), String(), String(), 0);
        CoreObject* made =
            mApplication->CreatePlayer(0, String("Private"), String("Soldier_3rd"), String("UCF"), String(spawnPoint));
        mPlayer = made != nullptr ? RttiCast<ThirdPersonHumanoidActor>(made) : nullptr;
        ASSERT_NE(mPlayer, nullptr);
        mView = RttiCast<FirstPerson>(mApplication->GetPlayerEntry(0).mView);
        ASSERT_NE(mView, nullptr);
        ASSERT_TRUE(mPlayer->AddWeapon(String("Rifle"), 60, 0));
        mPlayer->SelectWeapon(0);
        mView->SelectWeapon(0);
    }

    // Frames of one step of the fixed clock with the pad held as read; the last two drawn when asked, as the display
    // shows a frame once the next one is drawn.
    void Run(const PadReading& reading, int frames, bool drawLast)
    {
        ScriptedPad& pad = mPads.mPads[0];
        for (int i = 0; i < frames; ++i)
        {
            pad.mReadings.assign(1, reading);
            pad.mNext = 0;
            mApplication->BeginFrame();
            mApplication->GetClock().mStepsThisFrame = 1;
            (void)mApplication->Update(drawLast && i + 2 >= frames ? kUpdateEverything : kUpdateSimulate);
            mApplication->EndFrame();
        }
    }

    GsPicture WriteFrame(const char* name)
    {
        HwRenderer::Get()->WaitForFrameShown();
        GsPicture picture;
        EXPECT_TRUE(GraphicsPath::Get().GetOutput().Compose(picture));
        const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
        const std::string path = testing::TempDir() + test->name() + "_" + name + ".png";
        EXPECT_TRUE(GsWritePng(path.c_str(), picture.mWidth, picture.mHeight, picture.mRgba.data())) << path;
        return picture;
    }

    Zone* FindZone(int id) const
    {
        for (const Counted<Zone>& zone : mZones->GetZones())
        {
            if (zone->mZoneId == id)
            {
                return zone.Get();
            }
        }
        return nullptr;
    }

    // Whether the last drawn view reached the zone: one of its room's (or the yard's) meshes is in the visible set.
    bool Reached(int zoneId) const
    {
        const Zone* zone = FindZone(zoneId);
        for (int i = 0; zone != nullptr && i < zone->GetStaticMeshes().GetCount(); ++i)
        {
            DrawableObject* mesh = zone->GetMeshDrawable(i);
            if (mesh != nullptr && mZones->GetVisibleSet().Contains(mesh))
            {
                return true;
            }
        }
        return false;
    }

    TimeGuard mTime;
    HostSettingsGuard mSettings;
    MountTableGuard mMounts;
    SystemReportCapture mReports;
    GlobalContext mSavedContext;
    PathString mSavedRoot;
    uint32_t mSavedFrameCounter = 0;
    ServiceTranscript mTranscript;
    RecordingPadManager mPads{mTranscript};
    Counted<ScriptInterface> mApplication;
    std::vector<std::string> mLevelReports;
    ZoneManager* mZones = nullptr;
    ThirdPersonHumanoidActor* mPlayer = nullptr;
    FirstPerson* mView = nullptr;
};

std::string Joined(const std::vector<std::string>& reports)
{
    std::string text;
    for (const std::string& report : reports)
    {
        text += report + "\n";
    }
    return text;
}

} // namespace

TEST_F(SampleLevelWorld, TheLevelLoadsItsWholeWorldWithoutAMissingClassOrResource)
{
    for (const std::string& report : mLevelReports)
    {
        SCOPED_TRACE(report);
        EXPECT_EQ(report.find("(ObjectFile)"), std::string::npos);
        EXPECT_EQ(report.find("refused"), std::string::npos);
    }
    ObjectDatabase* world = World();
    EXPECT_EQ(mZones->GetZones().GetCount(), 3) << Joined(mLevelReports);
    EXPECT_EQ(mZones->GetPortals().GetCount(), 2);
    ASSERT_NE(FindZone(3), nullptr);
    // Each room's and the yard's mesh gives its zone its box.
    EXPECT_NEAR(FindZone(1)->mBounds.mMax.y, 8.2f, 1e-4f);
    EXPECT_NEAR(FindZone(3)->mBounds.mMin.y, 16.0f, 1e-4f) << "with the top of the wall it shares with the room";
    EXPECT_NEAR(FindZone(3)->mBounds.mMax.y, 26.0f, 1e-4f);
    Array<CoreObject*> found;
    world->FindAllObjectsOfClass(&Light::StaticClassDescriptor, found);
    EXPECT_EQ(found.GetCount(), 3) << "the two omnis and the spot";
    world->FindAllObjectsOfClass(&FlickerLight::StaticClassDescriptor, found);
    EXPECT_EQ(found.GetCount(), 1) << "the flickering light";
    world->FindAllObjectsOfClass(&ParticleSystemInstance::StaticClassDescriptor, found);
    EXPECT_EQ(found.GetCount(), 2) << "the fire and the smoke";
    world->FindAllObjectsOfClass(&AmbientSoundZone::StaticClassDescriptor, found);
    EXPECT_EQ(found.GetCount(), 2) << "the hum and the wind";
    world->FindAllObjectsOfClass(&Rain::StaticClassDescriptor, found);
    ASSERT_EQ(found.GetCount(), 1);
    EXPECT_NE(static_cast<Rain*>(found[0])->GetRaindrops(), nullptr) << "the rain's material";
    EXPECT_NE(world->FindFirstObjectOfClass(&SkyScene::StaticClassDescriptor), nullptr);
}

// The level's navigation (data/nav/Sample.nav) starts with it: its rooms and yard are its areas, and the player's
// start stands on a waypoint of the first room.
TEST_F(SampleLevelWorld, TheLevelsNavigationStartsWithItsRoomsAsAreas)
{
    for (const std::string& report : mLevelReports)
    {
        SCOPED_TRACE(report);
        EXPECT_EQ(report.find("navigation block"), std::string::npos);
    }
    AITerrainManager* terrain = AITerrainManager::GetCurrent();
    ASSERT_NE(terrain, nullptr);
    ASSERT_TRUE(terrain->HasNavigation());
    EXPECT_EQ(terrain->GetWaypointCount(), 32);
    const AIAreaGraph* areas = terrain->GetAreaGraph();
    ASSERT_EQ(areas->GetAreaCount(), 3);
    const uint16_t start = terrain->GetNearestWaypoints()->FindNearestWaypoint(Vector3(0.0f, 2.0f, 0.0f));
    ASSERT_NE(start, kNoWaypoint);
    EXPECT_EQ(terrain->GetGrid()->Get(start).y, 2.0f);
    EXPECT_EQ(areas->GetArea(start), areas->FindArea(String("Sample_a")));
}

TEST_F(SampleLevelWorld, ARayDownFromTheStartHitsTheFloorAndTheWallsStopAWalk)
{
    CollisionInterface* collision = gGlobalContext.mCollisionInterface;
    ASSERT_NE(collision, nullptr);
    struct Case
    {
        const char* mWhere;
        Vector3 mFrom;
        Vector3 mTo;
        Vector3 mHit;
    };
    const Case cases[] = {
        {"the first room's floor under the start", kStart + Vector3(0.0f, 0.0f, 1.0f),
         kStart - Vector3(0.0f, 0.0f, 1.0f), kStart},
        {"the doorway's lintel", Vector3(0.0f, 8.1f, 1.0f), Vector3(0.0f, 8.1f, 3.0f), Vector3(0.0f, 8.1f, 2.2f)},
        {"the wall beside the doorway", Vector3(-2.0f, 7.0f, 1.0f), Vector3(-2.0f, 9.0f, 1.0f),
         Vector3(-2.0f, 8.0f, 1.0f)},
        {"the second room's ceiling", Vector3(2.0f, 12.0f, 1.0f), Vector3(2.0f, 12.0f, 4.0f),
         Vector3(2.0f, 12.0f, 3.0f)},
        {"the yard's ground", Vector3(3.0f, 20.0f, 1.0f), Vector3(3.0f, 20.0f, -1.0f), Vector3(3.0f, 20.0f, 0.0f)},
        {"the yard's far wall", Vector3(0.0f, 24.0f, 1.0f), Vector3(0.0f, 28.0f, 1.0f), Vector3(0.0f, 26.0f, 1.0f)},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.mWhere);
        HitResultLine hits[4];
        const int count = collision->QueryLine(Segment(test.mFrom, test.mTo), hits, 4, gDefaultCollisionFilter);
        ASSERT_GE(count, 1);
        HitResultLine::SortAlongDirection(hits, hits + count, test.mTo - test.mFrom);
        EXPECT_NEAR((hits[0].mPoint - test.mHit).Length(), 0.0f, 0.01f);
    }
    // Through the doorway and the opening nothing is in the way.
    HitResultLine hit;
    EXPECT_EQ(collision->QueryLine(Segment(Vector3(0.0f, 7.0f, 1.0f), Vector3(0.0f, 20.0f, 1.0f)), &hit, 1,
                                   gDefaultCollisionFilter),
              0);

    // Facing the first room's south wall, 2 m ahead, the player walks into it for three seconds and stays inside.
    AddSpawnPoint(kTurnedName, 3.14159265f);
    ASSERT_FALSE(HasFatalFailure());
    MakePlayer(kTurnedName);
    ASSERT_FALSE(HasFatalFailure());
    Run(ScriptedPad::Make(0.0f, 0.0f, 0.0f, 0.0f), 10, false);
    EXPECT_NEAR(mPlayer->GetPosition().z, 0.0f, 0.05f) << "standing on the floor";
    Run(ScriptedPad::Make(0.0f, -1.0f, 0.0f, 0.0f), 90, false);
    const Vector3 at = mPlayer->GetPosition();
    EXPECT_LT(at.y, 1.0f) << "walked up to the wall";
    EXPECT_GT(at.y, 0.1f) << "stopped by the wall";
    EXPECT_NEAR(at.x, kStart.x, 0.2f);
    EXPECT_NEAR(at.z, 0.0f, 0.05f);
    // Facing the wall, the portals behind the player lead nowhere: only his room is drawn.
    Run(ScriptedPad::Make(0.0f, 0.0f, 0.0f, 0.0f), 1, true);
    EXPECT_EQ(mZones->GetDeepestVisit(), 1);
    EXPECT_TRUE(Reached(1));
    EXPECT_FALSE(Reached(2));
    EXPECT_FALSE(Reached(3));
}

TEST_F(SampleLevelWorld, ThePlayersViewFromTheStartReachesTheSecondRoomAndTheYardThroughThePortals)
{
    AddSpawnPoint(kStartName, 0.0f);
    ASSERT_FALSE(HasFatalFailure());
    MakePlayer(kStartName);
    ASSERT_FALSE(HasFatalFailure());
    Run(ScriptedPad::Make(0.0f, 0.0f, 0.0f, 0.0f), 10, true);
    EXPECT_EQ(mZones->GetDeepestVisit(), 3);
    EXPECT_TRUE(Reached(1));
    EXPECT_TRUE(Reached(2)) << "through the doorway";
    EXPECT_TRUE(Reached(3)) << "through the doorway and the opening";
    const GsPicture picture = WriteFrame("start");
    ASSERT_FALSE(picture.mRgba.empty());
}

// The player's own body stands around his eye; drawn in his view, its head's faces would cover the room.
TEST_F(SampleLevelWorld, TheRoomsWallsShowInThePlayersViewFromTheStart)
{
    AddSpawnPoint(kStartName, 0.0f);
    ASSERT_FALSE(HasFatalFailure());
    MakePlayer(kStartName);
    ASSERT_FALSE(HasFatalFailure());
    Run(ScriptedPad::Make(0.0f, 0.0f, 0.0f, 0.0f), 10, true);
    const GsPicture picture = WriteFrame("walls");
    ASSERT_FALSE(picture.mRgba.empty());
    // The walls, the floor and the ceiling fill the view: nothing of the cleared black is left above the hands. Below,
    // the lit floor's dark squares come close to black, so a few of its pixels read as unlit.
    EXPECT_GT(LitShare(picture, 0.0f, 0.0f, 1.0f, 0.5f), 0.98);
    EXPECT_GT(LitShare(picture, 0.0f, 0.5f, 0.5f, 1.0f), 0.95);
}

TEST_F(SampleLevelWorld, TheLevelsAmbienceReachesTheZonesManagerAtTheLevelsStart)
{
    ObjectDatabase* world = World();
    auto* zones = static_cast<AmbientSoundZoneManager*>(
        world->FindManagerOfClass(&AmbientSoundZoneManager::StaticClassDescriptor));
    ASSERT_NE(zones, nullptr);
    CoreObject* stream =
        world->FindObject(&InterleavedSoundStream::StaticClassDescriptor, String("Ambient"), String(), true);
    ASSERT_NE(stream, nullptr) << "the level's ambience";
    // Looked up once the level's lumps are loaded, not when the empty world was made before them.
    EXPECT_EQ(zones->GetStream(), stream);
    ASSERT_EQ(zones->GetStream()->mChannelNames.GetCount(), 2);
    EXPECT_STREQ(zones->GetStream()->mChannelNames[1].GetText(), "Hall");
}

// The rooms are lit by the level's lights: the warm omni hangs 4 m before the first room's north wall, which faces
// the start. Drawn in its texture's own colours the wall is a dull brick; lit, it glows in the light's orange.
TEST_F(SampleLevelWorld, TheWarmOmniLightsTheFirstRoomsNorthWallSeenFromTheStart)
{
    AddSpawnPoint(kStartName, 0.0f);
    ASSERT_FALSE(HasFatalFailure());
    MakePlayer(kStartName);
    ASSERT_FALSE(HasFatalFailure());
    Run(ScriptedPad::Make(0.0f, 0.0f, 0.0f, 0.0f), 10, true);
    const GsPicture picture = WriteFrame("lit");
    ASSERT_FALSE(picture.mRgba.empty());
    // The wall on either side of the doorway, between the ceiling's edge and the floor's.
    for (const float x0 : {0.0f, 0.7f})
    {
        const std::array<double, 3> wall = MeanColour(picture, x0, 0.32f, x0 + 0.3f, 0.7f);
        SCOPED_TRACE(testing::Message() << "from " << x0 << ": " << wall[0] << " " << wall[1] << " " << wall[2]);
        EXPECT_GT(wall[0], 100.0);
        EXPECT_GT(wall[0], 2.5 * wall[2]);
    }
}

// The hands and the weapon are drawn with the lighting record of the player's body, which his own view does not draw:
// the body still takes the view's lights, or the hands draw black. Facing the warm omni from the start, its record is
// orange.
TEST_F(SampleLevelWorld, ThePlayersBodyTakesTheLightsOfHisOwnViewForHisHands)
{
    AddSpawnPoint(kStartName, 0.0f);
    ASSERT_FALSE(HasFatalFailure());
    MakePlayer(kStartName);
    ASSERT_FALSE(HasFatalFailure());
    Run(ScriptedPad::Make(0.0f, 0.0f, 0.0f, 0.0f), 10, true);
    ASSERT_NE(mPlayer->GetDrawable(), nullptr);
    EXPECT_TRUE(mPlayer->IsVisible()) << "hidden only while his view draws the world";
    const LightingRecord& lights = mPlayer->GetDrawable()->GetLightInfo();
    int red = 0;
    int blue = 0;
    for (const uint32_t side : lights.mAmbient)
    {
        red = std::max(red, int(Colour(side).GetRed()));
        blue = std::max(blue, int(Colour(side).GetBlue()));
    }
    EXPECT_GT(red, 40);
    EXPECT_GT(red, blue);
}

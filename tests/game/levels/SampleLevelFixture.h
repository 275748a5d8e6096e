/*
 * The fixture takes a test from a cleared process to a running level and back again. The
 * constructor resets the global state and registers the game's classes, StartLevel runs
 * StartApplication and then loads the level, and Run plays frames with a scripted pad reading,
 * while the destructor undoes it all even if the set-up stopped halfway. The lookups and
 * PutPlayerAt work on the application and player that StartLevel fills in, so it has to be called
 * first. A failed ASSERT leaves only the function it stands in, which is why callers check
 * HasFatalFailure after each set-up call.
 */
#pragma once

// The sample disc's level "Sample" started as the start-up starts it, for the tests that play in it: the application
// on the disc with the services the start-up installs, the level begun with its story mode and mission, a floor of
// the fixture's own under the level's three spaces, and frames of the game system's fixed step with the pad held.

#include "ai/squads/perception/AIViewThreats.h"
#include "base/files/FileSystem.h"
#include "base/files/MemoryBufferStream.h"
#include "base/math/Random.h"
#include "base/system/ApplicationVersion.h"
#include "base/system/ScratchpadStack.h"
#include "collision/resources/CollisionResourceAABBTree.h"
#include "collision/world/CollisionInstance.h"
#include "collision/world/CollisionWorld.h"
#include "core/object/ClassRegistry.h"
#include "core/object/GlobalContext.h"
#include "core/object/ObjectDatabase.h"
#include "core/object/ObjectReferenceTracker.h"
#include "core/object/ResourceLocator.h"
#include "core/world/RendererFrameCounter.h"
#include "entity/animated/EntityResource.h"
#include "entity/animated/ModelSetBinding.h"
#include "entity/control/PadKeys.h"
#include "entity/core/EntityFlags.h"
#include "entity/humanoid/ThirdPersonHumanoidActor.h"
#include "entity/sentry/SentryBotActor.h"
#include "entity/services/BulletTrailsService.h"
#include "entity/services/ExplosionBlastService.h"
#include "entity/services/GameSystemService.h"
#include "entity/services/HitQueueService.h"
#include "entity/services/ImpactEffectsService.h"
#include "entity/services/LaserDesignatorService.h"
#include "entity/services/MaterialInfoService.h"
#include "entity/services/WeaponFunctionService.h"
#include "entity/services/WeaponInstanceService.h"
#include "entity/services/WeaponLookupService.h"
#include "entity/view/FirstPerson.h"
#include "game/GameLibrary.h"
#include "game/description/GamePlayInfo.h"
#include "game/script/ScriptInterface.h"
#include "game/system/NetworkGameManagerService.h"
#include "host/adapters/HostFolderDevice.h"
#include "host/gs/GraphicsPath.h"
#include "host/pad/HostPadScript.h"
#include "level/objects/CheckPoint.h"
#include "render/RasterizerStartup.h"
#include "render/core/HwRenderer.h"
#include "render/core/MicroprogramCache.h"
#include "tests/support/GlobalStateGuards.h"
#include "tests/support/RecordingPadServices.h"
#include "tests/support/ServiceTranscript.h"
#include "tests/support/SystemReportCapture.h"
#include "tools/collpack/CollisionPacker.h"
#include "weapons/SpawnPoint.h"
#include "weapons/WeaponLookup.h"
#include "weapons/damage/BulletTrails.h"
#include "weapons/damage/ExplosionBlast.h"
#include "weapons/damage/HitQueue.h"
#include "weapons/damage/ImpactEffects.h"
#include "weapons/damage/MaterialInfoLookup.h"
#include "weapons/devices/LaserDesignator.h"
#include "weapons/objects/BreakableObject.h"
#include "weapons/objects/DestructibleObject.h"
#include "weapons/pickups/Pickup.h"
#include "weapons/pickups/WeaponPickup.h"
#include "weapons/projectiles/ProjectileLauncher.h"
#include "weapons/triggers/AreaTrigger.h"
#include <algorithm>
#include <gtest/gtest.h>
#include <string>
#include <vector>

// Answers with two constants, so code asking the network manager finds this machine the host of a
// game already under way. It keeps no state, so the one object below can serve every test in turn.
class SampleLevelSoloGame : public NetworkGameManagerService
{
public:
    bool IsHost() override { return true; }
    int GetGameLoopState() override { return kLoopStatePlaying; }
};

inline SampleLevelSoloGame gSampleLevelSoloGame;

// The application started as the start-up starts it on the sample disc, the level "Sample" begun with the scripts
// named, and a floor under the level's three spaces and round them (its top at z = 0, from x -12 to 12 and y -12 to
// 30).
class SampleLevelFixture : public testing::Test
{
protected:
    // The context and the cache root are copied in the initialiser list, before the body resets
    // anything, so the destructor can put back what stood before the test.
    SampleLevelFixture() : mSavedContext(gGlobalContext), mSavedRoot(ResourceLocator::GetGlobal().GetCacheRoot())
    {
        mSavedFrameCounter = gRendererFrameCounter;
        // A fixed seed makes whatever draws from this generator repeat from one run to the next.
        SetRandomSeed(7);
        ScratchpadStack::Reset();
        MicroprogramCache::Reset();
        GraphicsPath::Get().Reset();
        HwRenderer::Create();
        // Classes left by an earlier test are dropped first, so the registration below starts
        // afresh.
        ClassRegistry::Destroy();
        ObjectReferenceTracker::Reset();
        RegisterGameClasses();
    }

    ~SampleLevelFixture() override
    {
        // The application is null when the set-up failed before making it, and then there is no
        // world or level to take down.
        if (mApplication.Get() != nullptr)
        {
            // The floor is the fixture's own and not the level's, so it is taken out while the
            // world still stands, before EndLevel.
            if (mFloor.Get() != nullptr && mApplication->GetCollisionWorld() != nullptr)
            {
                mApplication->GetCollisionWorld()->Remove(mFloor.Get());
            }
            if (mStarted)
            {
                mApplication->EndLevel();
            }
        }
        mFloor = nullptr;
        // The services are process-wide pointers, some of them to this fixture's members or to the
        // application. They are cleared before either goes, so none is left pointing at a dead
        // object.
        PadManagerService::Install(nullptr);
        NetworkGameManagerService::Install(nullptr);
        LaserDesignatorService::Install(nullptr);
        AIThreatService::Install(nullptr);
        FireModeLaunchService::Install(nullptr);
        SpeedMappingService::Install(nullptr);
        WeaponLookupService::Install(nullptr);
        MaterialInfoService::Install(nullptr);
        ImpactEffectsService::Install(nullptr);
        ExplosionBlastService::Install(nullptr);
        BulletTrailsService::Install(nullptr);
        HitQueueService::Install(nullptr);
        GameSystemService::Install(nullptr);
        SetApplication(nullptr);
        mApplication = nullptr;
        StopRasterizer();
        ObjectReferenceTracker::Destroy();
        ClassRegistry::Destroy();
        ResourceLocator::GetGlobal().SetCacheRoot(mSavedRoot);
        gGlobalContext.Assign(mSavedContext);
        ModelSetBinding::ClearBoneValueCache();
        // From here the constructor's resets are repeated for the next test in the process. The
        // seed is simply set to 0, as the earlier one was not kept; only the context, the cache
        // root and the frame counter get their old values back.
        SetRandomSeed(0);
        MicroprogramCache::Reset();
        GraphicsPath::Get().Reset();
        HwRenderer::Create();
        ScratchpadStack::Reset();
        gRendererFrameCounter = mSavedFrameCounter;
    }

    // Starts the application on the disc in the drive, with the services the start-up installs.
    void StartApplication()
    {
        ASSERT_TRUE(FileSystem::Mount("cdrom0:", new HostFolderDevice(DROVMARK_DISC_DIR, "cdrom0:"), false));
        // The cast gives null if the application made is not a ScriptInterface, and the assertion
        // below stops the start there.
        mApplication = Counted<ScriptInterface>(RttiCast<ScriptInterface>(CreateApplication()));
        ASSERT_NE(mApplication.Get(), nullptr);
        SetApplication(mApplication.Get());
        // All the services are in place before ReadStartupConfig, the first call that sets the
        // application to work.
        GameSystemService::Install(mApplication.Get());
        HitQueueService::Install(&HitQueue::Instance());
        BulletTrailsService::Install(&BulletTrails::Service());
        ExplosionBlastService::Install(&GetExplosionBlastService());
        ImpactEffectsService::Install(&ImpactEffects::Instance());
        MaterialInfoService::Install(&MaterialInfoLookup::Instance());
        WeaponLookupService::Install(&WeaponLookup::Instance());
        // The same WeaponLookup object stands behind two services, so both entries have to be
        // cleared at the end.
        SpeedMappingService::Install(&WeaponLookup::Instance());
        FireModeLaunchService::Install(&ProjectileLauncher::Instance());
        LaserDesignatorService::Install(&LaserDesignatorInstance::Service());
        AIThreatService::Install(&AIViewThreats::Instance());
        PadManagerService::Install(&mPads);
        NetworkGameManagerService::Install(&gSampleLevelSoloGame);
        ASSERT_TRUE(mApplication->ReadStartupConfig(String()));
        gApplicationVersion.ReadSystemConfig();
        ASSERT_TRUE(mApplication->InitRasterizer());
        mApplication->Start();
        ASSERT_TRUE(mApplication->ReadUserSettings());
    }

    // The level started with the scripts, single player, and the floor put into its world.
    void StartLevel(const char* mode = "Story", const char* mission = "Sample")
    {
        StartApplication();
        // An assertion that failed in StartApplication returned from that function only; without
        // this check the next line could use a null application.
        ASSERT_FALSE(HasFatalFailure());
        GamePlayInfo* game = mApplication->GetGamePlayInfo();
        ASSERT_NE(game, nullptr);
        ASSERT_TRUE(game->SetLevelFile(String("Sample")));
        // A mode without a script is expected to pass here as well: the test that names "Missing"
        // finds the lack later, in the captured reports.
        ASSERT_TRUE(game->SetModeScript(String(mode)));
        ASSERT_TRUE(game->SetMissionScript(String(mission)));
        game->SetGameType(0);
        mApplication->InitTimer();
        mApplication->StartLevel();
        // Set before the floor is built, so the destructor still ends the level when one of the
        // assertions below fails.
        mStarted = true;

        // Two triangles, packed as the collision tool packs a level's mesh.
        const collpack::Vec3 corners[] = {
            {-12.0f, -12.0f, 0.0f}, {12.0f, -12.0f, 0.0f}, {12.0f, 30.0f, 0.0f}, {-12.0f, 30.0f, 0.0f}};
        // The triangles share the diagonal from corner 0 to corner 2 and are both wound
        // counter-clockwise seen from above. For the first, the edges (24, 0) and (24, 42) give a
        // cross product of 24 * 42 = 1008 along +z, so its normal points up; a new polygon should
        // keep that winding.
        const std::vector<collpack::MeshPolygon> polygons = {
            collpack::MakeTriangle(corners[0], corners[1], corners[2]),
            collpack::MakeTriangle(corners[0], corners[2], corners[3])};
        std::vector<uint8_t> image = collpack::BuildAABBTreeImage(polygons, collpack::TreeOptions());
        MemoryBufferStream stream(false, image.data(), uint32_t(image.size()));
        mFloorShape.Reset(new CollisionResourceAABBTree());
        ASSERT_TRUE(mFloorShape->GetTree().Read(stream));
        mFloor.Reset(new CollisionInstance());
        // The instance gets its shape and place before the world receives it. With the identity
        // transform the corners above are world coordinates as they stand.
        mFloor->SetResource(mFloorShape.Get(), kAttributeReasonDefault);
        mFloor->SetLocalTransform(Matrix4x4::Identity);
        mFloor->SetChanged();
        ASSERT_NE(mApplication->GetCollisionWorld(), nullptr);
        mApplication->GetCollisionWorld()->Add(mFloor.Get());

        // These are plain pointers that hold no reference, good only while the level lives. Either
        // is null if the mode made no such object, so tests check them before use.
        mPlayer = RttiCast<ThirdPersonHumanoidActor>(mApplication->GetPlayerEntry(0).mActor);
        mView = RttiCast<FirstPerson>(mApplication->GetPlayerEntry(0).mView);
    }

    // Frames of one step of the fixed clock each, the pad held as read; false once the level has finished.
    bool Run(const PadReading& reading, int frames)
    {
        ScriptedPad& pad = mPads.mPads[0];
        for (int i = 0; i < frames; ++i)
        {
            // The list is cut to this one reading and rewound before the frame begins, so nothing
            // from an earlier frame is left to be read.
            pad.mReadings.assign(1, reading);
            pad.mNext = 0;
            mApplication->BeginFrame();
            // Written after BeginFrame, so it replaces any step count set there and real time has
            // no say. At the game's 25 frames a second, Run(Idle(), 50) is two seconds of play
            // however fast the test runs.
            mApplication->GetClock().mStepsThisFrame = 1;
            (void)mApplication->Update(mDrawEveryFrame ? kUpdateEverything : kUpdateSimulate);
            mApplication->EndFrame();
            // Checked once the frame is complete, so a level that finishes on the very last frame
            // asked for still gives false. With frames at 0 nothing is played or checked, and the
            // answer is true.
            if (mApplication->IsLevelFinished())
            {
                return false;
            }
        }
        return true;
    }

    static PadReading Idle() { return ScriptedPad::Make(0.0f, 0.0f, 0.0f, 0.0f); }

    // What the pad reads for a frame of a pad script: its sticks, and every button it holds fully down.
    static PadReading Reading(const HostPadInput& input)
    {
        // The pad script holds its buttons as bits of one word, while the scripted pad takes a
        // list of key numbers. The table pairs them by name, so the two numberings need not agree;
        // a button missing here would be dropped silently.
        static constexpr struct
        {
            uint16_t mBit;
            int mKey;
        } kKeys[] = {{HostPadRight, PadKeys::kRight},
                     {HostPadLeft, PadKeys::kLeft},
                     {HostPadUp, PadKeys::kUp},
                     {HostPadDown, PadKeys::kDown},
                     {HostPadTriangle, PadKeys::kTriangle},
                     {HostPadCircle, PadKeys::kCircle},
                     {HostPadCross, PadKeys::kCross},
                     {HostPadSquare, PadKeys::kSquare},
                     {HostPadL1, PadKeys::kL1},
                     {HostPadR1, PadKeys::kR1},
                     {HostPadL2, PadKeys::kL2},
                     {HostPadR2, PadKeys::kR2},
                     {HostPadSelect, PadKeys::kSelect},
                     {HostPadStart, PadKeys::kStart},
                     {HostPadL3, PadKeys::kL3},
                     {HostPadR3, PadKeys::kR3}};
        std::vector<int> keys;
        for (const auto& key : kKeys)
        {
            if ((input.mButtons & key.mBit) != 0)
            {
                keys.push_back(key.mKey);
            }
        }
        // Maps a stick byte to -1..1 with 128 as the centre: 128 gives 0, 255 gives 127 / 127 = 1,
        // and 0 gives -128 / 127, about -1.008, which the clamp brings back to -1. On the left
        // stick's y, -1 is forward.
        auto axis = [](uint8_t value) { return std::clamp((float(value) - 128.0f) / 127.0f, -1.0f, 1.0f); };
        return ScriptedPad::Make(axis(input.mLeftX), axis(input.mLeftY), axis(input.mRightX), axis(input.mRightY),
                                 keys);
    }

    // The player put down at the point of the level (x, y on the floor), facing +y.
    void PutPlayerAt(float x, float y)
    {
        ASSERT_NE(mPlayer, nullptr);
        Quaternion facing;
        // A turn of zero about the vertical leaves him unturned, which is facing +y.
        facing.FromAxisAngle(Vector3(0.0f, 0.0f, 1.0f), 0.0f);
        (void)mPlayer->Teleport(Vector3(x, y, 0.0f), facing, true);
    }

    // Searches the world by T's class as well as by name, so a wrong type finds nothing just as a
    // wrong name does. Callers check for null, and the pointer given back holds no reference.
    template <typename T>
    T* Find(const char* name)
    {
        ObjectDatabase* world = mApplication->GetWorldDatabase();
        return RttiCast<T>(world->FindObject(&T::StaticClassDescriptor, String(name), String(), true));
    }

    // Returns a copy, so a test can keep or cut the trace while later frames add to it.
    std::string ResultText() { return std::string(mApplication->GetResultText().GetText()); }

    // Members are built in this order before the constructor's body and destroyed in reverse after
    // the destructor's. The guards and the report capture therefore come first and go last, and
    // should stay at the top.
    TimeGuard mTime;
    HostSettingsGuard mSettings;
    MountTableGuard mMounts;
    SystemReportCapture mReports;
    GlobalContext mSavedContext;
    PathString mSavedRoot;
    uint32_t mSavedFrameCounter = 0;
    ServiceTranscript mTranscript;
    // Built on mTranscript, which has to be declared before it.
    RecordingPadManager mPads{mTranscript};
    Counted<ScriptInterface> mApplication;
    // Held until the members are destroyed, after the destructor's body has let go of the instance
    // that uses it.
    Counted<CollisionResourceAABBTree> mFloorShape;
    Counted<CollisionInstance> mFloor;
    ThirdPersonHumanoidActor* mPlayer = nullptr;
    FirstPerson* mView = nullptr;
    bool mStarted = false;
    // The frames drawn too, as the game draws each one.
    bool mDrawEveryFrame = false;
};

#include "tests/game/PlayerOnTestLevel.h"

#include "base/files/File.h"
#include "base/files/FileSystem.h"
#include "base/math/Random.h"
#include "base/system/ApplicationVersion.h"
#include "base/system/ScratchpadStack.h"
#include "collision/resources/CollisionResourceAABBTree.h"
#include "collision/world/CollisionInstance.h"
#include "collision/world/CollisionWorld.h"
#include "core/object/ClassRegistry.h"
#include "core/object/CountedLists.h"
#include "core/object/MsgBase.h"
#include "core/object/ObjectDatabase.h"
#include "core/object/ObjectReferenceTracker.h"
#include "core/object/ResourceLocator.h"
#include "core/objectfile/BinaryObjectFile.h"
#include "core/world/RendererFrameCounter.h"
#include "entity/animated/ModelSetBinding.h"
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
#include "game/system/GameSystem.h"
#include "game/system/NetworkGameManagerService.h"
#include "host/adapters/HostFolderDevice.h"
#include "host/gs/GraphicsPath.h"
#include "render/RasterizerStartup.h"
#include "render/core/HwRenderer.h"
#include "render/core/MicroprogramCache.h"
#include "weapons/WeaponLookup.h"
#include "weapons/WeaponModelSetResource.h"
#include "weapons/WeaponResource.h"
#include "weapons/damage/BulletTrails.h"
#include "weapons/damage/ExplosionBlast.h"
#include "weapons/damage/HitQueue.h"
#include "weapons/damage/ImpactEffects.h"
#include "weapons/damage/MaterialInfoLookup.h"
#include "weapons/devices/LaserDesignator.h"
#include "weapons/projectiles/ProjectileLauncher.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace
{

// The services the start-up installs for the layers beneath the game, put back afterwards.
struct InstalledServices
{
    void Install(GameSystemService* game)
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
    static void Remove()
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
};

// The online game as a game played alone sees it, as the start-up installs it: this console decides, and the game
// is being played (so the game-mode script does not end the level).
class SoloNetworkGame : public NetworkGameManagerService
{
public:
    bool IsHost() override { return true; }
    int GetGameLoopState() override { return kLoopStatePlaying; }
};

SoloNetworkGame gSoloNetworkGame;

// The disc's object file into the level's database, initialised as a level's start initialises what it loaded.
bool LoadIntoLevel(ObjectDatabase* world, const char* path)
{
    Array<CoreObject*> loaded;
    if (!LoadBinaryFile(PathString(path), world, nullptr, &loaded, nullptr, nullptr))
    {
        return false;
    }
    for (CoreObject* object : loaded)
    {
        MsgInit init(nullptr, world);
        object->SendMessage(init);
    }
    ReleaseAll(loaded);
    return true;
}

} // namespace

PlayerOnTestLevel::PlayerOnTestLevel()
    : mSavedContext(gGlobalContext), mSavedRoot(ResourceLocator::GetGlobal().GetCacheRoot())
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

void PlayerOnTestLevel::SetUp()
{
    // The drive holds the disc; the game mounts its archive and its cache itself.
    EXPECT_TRUE(FileSystem::Mount("cdrom0:", new HostFolderDevice(DROVMARK_DISC_DIR, "cdrom0:"), false));
    mApplication = Counted<ScriptInterface>(RttiCast<ScriptInterface>(CreateApplication()));
    ASSERT_NE(mApplication.Get(), nullptr);
    SetApplication(mApplication.Get());
    InstalledServices().Install(mApplication.Get());
    PadManagerService::Install(&mPads);
    NetworkGameManagerService::Install(&gSoloNetworkGame);
    ASSERT_TRUE(mApplication->ReadStartupConfig(String()));
    gApplicationVersion.ReadSystemConfig();
    ASSERT_TRUE(mApplication->InitRasterizer());
    mApplication->Start();
    ASSERT_TRUE(mApplication->ReadUserSettings());
    GamePlayInfo* game = mApplication->GetGamePlayInfo();
    ASSERT_NE(game, nullptr);
    ASSERT_TRUE(game->SetLevelFile(String(mLevel)));
    ASSERT_TRUE(game->SetModeScript(String("Test")));
    ASSERT_TRUE(game->SetMissionScript(String(mMission)));
    game->SetGameType(0);
    mApplication->InitTimer();
    mApplication->StartLevel();
    ASSERT_NE(mApplication->GetMissionScript(), nullptr);

    // The sample room, as the data build packed its collision, at the level's origin.
    File file;
    ASSERT_TRUE(file.Open(PathString("appdir:collision/room.aabb"), FileModeRead));
    Counted<CollisionResourceAABBTree> tree(new CollisionResourceAABBTree());
    ASSERT_TRUE(tree->GetTree().Read(file));
    mRoom.Reset(new CollisionInstance());
    mRoom->SetResource(tree.Get(), kAttributeReasonDefault);
    mRoom->SetLocalTransform(Matrix4x4::Identity);
    mRoom->SetChanged();
    ASSERT_NE(mApplication->GetCollisionWorld(), nullptr);
    mApplication->GetCollisionWorld()->Add(mRoom.Get());
}

PlayerOnTestLevel::~PlayerOnTestLevel()
{
    if (mApplication.Get() != nullptr)
    {
        if (mRoom.Get() != nullptr && mApplication->GetCollisionWorld() != nullptr)
        {
            mApplication->GetCollisionWorld()->Remove(mRoom.Get());
        }
        mApplication->EndLevel();
    }
    mRoom = nullptr;
    PadManagerService::Install(nullptr);
    NetworkGameManagerService::Install(nullptr);
    InstalledServices::Remove();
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

void PlayerOnTestLevel::MakePlayer(const std::vector<const char*>& weapons, bool grenades)
{
    ObjectDatabase* world = mApplication->GetWorldDatabase();
    ASSERT_NE(world, nullptr);
    // The soldier with his hands, the weapons and the hand grenades, from the disc's archive beside the level's cache
    // (what they name is found from the archive's root); each weapon takes its body's and hands' sets.
    // The archive's root stays the root for what streams in later (their meshes and textures lie there too).
    ResourceLocator::GetGlobal().SetCacheRoot("appdir:");
    for (const char* file : {"chars/hands/hands_entity", "weapons/weapons", "weapons/grenades"})
    {
        EXPECT_TRUE(LoadIntoLevel(world, file)) << file;
    }
    ASSERT_FALSE(HasFailure());
    LinkWeaponModelSets(world);
    // The player's profile: the default bindings and options.
    mApplication->GetGamePlayInfo()->CreatePlayerProfile(0, String("Private"), String(), String(), String(), 0);
    CoreObject* made =
        mApplication->CreatePlayer(0, String("Private"), String("Soldier_3rd"), String("UCF"), String("RoomStart"));
    mPlayer = made != nullptr ? RttiCast<ThirdPersonHumanoidActor>(made) : nullptr;
    ASSERT_NE(mPlayer, nullptr);
    // As a level script lets its player take up weapons.
    mPlayer->SetUseWeaponPickups(true);
    mView = RttiCast<FirstPerson>(mApplication->GetPlayerEntry(0).mView);
    ASSERT_NE(mView, nullptr);
    ASSERT_EQ(mView->GetOwner(), mPlayer);
    ASSERT_NE(mView->GetBinding(), nullptr) << "the soldier's hands";
    if (grenades)
    {
        ASSERT_TRUE(mPlayer->AddWeapon(String("HandGrenade"), 3, 0));
    }
    for (const char* weapon : weapons)
    {
        ASSERT_TRUE(mPlayer->AddWeapon(String(weapon), 60, 0)) << weapon;
    }
    const int held = grenades && !weapons.empty() ? 1 : 0;
    mPlayer->SelectWeapon(held);
    mView->SelectWeapon(held);
}

void PlayerOnTestLevel::Run(const PadReading& reading, int frames)
{
    ScriptedPad& pad = mPads.mPads[0];
    for (int i = 0; i < frames; ++i)
    {
        pad.mReadings.assign(1, reading);
        pad.mNext = 0;
        // One step of the fixed clock a frame; only the frames written are drawn.
        const bool drawn = i + 1 == frames && mDrawLast;
        mApplication->BeginFrame();
        mApplication->GetClock().mStepsThisFrame = 1;
        (void)mApplication->Update(drawn ? kUpdateEverything : kUpdateSimulate);
        mApplication->EndFrame();
        ++mFrames;
    }
}

GsPicture PlayerOnTestLevel::WriteFrame(const char* name)
{
    HwRenderer* renderer = HwRenderer::Get();
    renderer->WaitForFrameShown();
    GsPicture picture;
    EXPECT_TRUE(GraphicsPath::Get().GetOutput().Compose(picture));
    const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
    const std::string path = testing::TempDir() + test->name() + "_" + name + ".png";
    EXPECT_TRUE(GsWritePng(path.c_str(), picture.mWidth, picture.mHeight, picture.mRgba.data())) << path;
    return picture;
}

double PlayerOnTestLevel::DrawnShare(const GsPicture& picture, float x0, float y0, float x1, float y1)
{
    if (picture.mRgba.empty())
    {
        return 0.0;
    }
    const uint8_t* background = picture.mRgba.data();
    size_t drawn = 0;
    size_t total = 0;
    for (int y = int(y0 * float(picture.mHeight)); y < int(y1 * float(picture.mHeight)); ++y)
    {
        for (int x = int(x0 * float(picture.mWidth)); x < int(x1 * float(picture.mWidth)); ++x)
        {
            const uint8_t* pixel = &picture.mRgba[(size_t(y) * size_t(picture.mWidth) + size_t(x)) * 4];
            int largest = 0;
            for (int c = 0; c < 3; ++c)
            {
                largest = std::max(largest, std::abs(int(pixel[c]) - int(background[c])));
            }
            drawn += largest > 8 ? 1 : 0;
            ++total;
        }
    }
    return total != 0 ? double(drawn) / double(total) : 0.0;
}

namespace
{

// The hands' view reaches 22.5 degrees below the eye's forward axis (a vertical field of 45 degrees).
constexpr float kHandsViewBelow = 0.39269908f;

} // namespace

void PlayerOnTestLevel::ExpectMuzzleInView() const
{
    ModelSetBinding* hands = mView->GetBinding();
    ASSERT_NE(hands, nullptr);
    const int muzzle = hands->FindBone(String("Directional_Pointer_Bone"));
    ASSERT_GE(muzzle, 0);
    // In the hands' own space, where the camera bone stands.
    const Matrix4x4& camera = mView->GetCameraMatrix();
    const Vector3 offset = hands->GetBoneMatrix(muzzle).GetTranslation() - camera.GetTranslation();
    const float forward = Vector3::Dot(offset, camera.GetRow3(1));
    const float up = Vector3::Dot(offset, camera.GetRow3(2));
    ASSERT_GT(forward, 0.0f);
    EXPECT_LT(std::atan2(-up, forward), kHandsViewBelow) << "the muzzle below the view's lower edge";
}

void PlayerOnTestLevel::ExpectViewDrawn(const GsPicture& picture)
{
    ASSERT_FALSE(picture.mRgba.empty());
    EXPECT_GT(DrawnShare(picture, 0.0f, 0.0f, 1.0f, 1.0f), 0.002) << "the frame is all one colour";
    // The hands and the weapon alone (the player's own body is not drawn in his view), dark in the test level's light:
    // a few hundredths of the region at least, and a view that draws no hands leaves it empty.
    EXPECT_GT(DrawnShare(picture, 0.6f, 0.6f, 0.85f, 0.95f), 0.02) << "the hands and the weapon, lower right";
    EXPECT_LT(DrawnShare(picture, 0.0f, 0.0f, 1.0f, 0.5f), 0.02) << "the background above the eye line";
}

double PlayerOnTestLevel::ChangedShare(const GsPicture& a, const GsPicture& b)
{
    if (a.mRgba.size() != b.mRgba.size() || a.mRgba.empty())
    {
        return 0.0;
    }
    size_t changed = 0;
    for (size_t i = 0; i < a.mRgba.size(); i += 4)
    {
        int largest = 0;
        for (size_t c = 0; c < 3; ++c)
        {
            largest = std::max(largest, std::abs(int(a.mRgba[i + c]) - int(b.mRgba[i + c])));
        }
        changed += largest > 8 ? 1 : 0;
    }
    return double(changed) / double(a.mRgba.size() / 4);
}

#include "game/system/GameSystem.h"

#include "ai/bodies/game/AIManagerZor.h"
#include "base/system/ScratchpadStack.h"
#include "collision/physics/PhysicsWorld.h"
#include "collision/resources/CollisionResourceBox.h"
#include "core/object/ClassRegistry.h"
#include "core/object/GlobalContext.h"
#include "core/object/ObjectDatabase.h"
#include "core/object/ObjectReferenceTracker.h"
#include "core/world/RendererFrameCounter.h"
#include "core/world/WorldNode.h"
#include "entity/actor/Actor.h"
#include "entity/control/ControlState.h"
#include "entity/core/Entity.h"
#include "entity/core/EntityManager.h"
#include "entity/core/ObjectMover.h"
#include "entity/core/ObjectMoverManager.h"
#include "entity/services/WeaponFunctionService.h"
#include "entity/services/WeaponInstanceService.h"
#include "entity/view/FirstPerson.h"
#include "game/GameLibrary.h"
#include "game/system/GameFrameHooks.h"
#include "game/system/GameFrameTrace.h"
#include "host/gs/GraphicsPath.h"
#include "level/cameras/Camera.h"
#include "level/cameras/CameraManager.h"
#include "render/core/HwRenderer.h"
#include "render/core/MicroprogramCache.h"
#include "tests/game/GameTestEntity.h"
#include "tests/support/GlobalStateGuards.h"
#include "tests/support/RecordingPadServices.h"
#include "tests/support/SystemReportCapture.h"
#include "weapons/damage/BulletTrails.h"
#include "weapons/damage/ExplosionBlast.h"

#include "core/world/GameSoundPlayerService.h"
#include "effects/game/Fade.h"
#include "effects/game/FunctionResource.h"
#include "effects/game/GameEffect.h"
#include "effects/game/MuzzleFlash.h"
#include "effects/post/PostProcessPreset.h"
#include "effects/post/PostProcessState.h"
#include "entity/services/CameraManagerService.h"
#include "lighting/DynamicOmniLight.h"
#include "sound/SoundResource.h"
#include "weapons/WeaponFunctionInstance.h"
#include "weapons/WeaponFunctionResource.h"
#include "weapons/damage/ImpactEffects.h"
#include "weapons/damage/MaterialInfo.h"
#include "weapons/triggers/TriggerManager.h"
#include "weapons/triggers/TriggeredFunction.h"
#include <algorithm>
#include <gtest/gtest.h>
#include <limits>
#include <memory>

#include <string>
#include <vector>

namespace
{

// The level's AI manager, telling its world update.
class FrameAIManager : public AIManagerZor
{
public:
    void UpdateWorld(float time) override
    {
        GameFrameTrace::Record("manager UpdateWorld");
        AIManagerZor::UpdateWorld(time);
    }
};
// An entity that names each pass it is run by in the frame's transcript, between the frame's own steps.
class FrameEntity : public GameTestEntity
{
    DROVMARK_DECLARE_CLASS(FrameEntity)

public:
    void Update(float) override { GameFrameTrace::Record("entity Update"); }
    void UpdatePhase(int phase, float) override
    {
        GameFrameTrace::Record(phase == 0 ? "entity Phase 0" : phase == 1 ? "entity Phase 1" : "entity Phase 3");
    }
    void LateUpdate(float) override { GameFrameTrace::Record("entity LateUpdate"); }
    void PostUpdate(float) override { GameFrameTrace::Record("entity PostUpdate"); }
    void UpdateForView(const Vector3&, const Vector3&, bool firstView, float*) override
    {
        GameFrameTrace::Record(firstView ? "entity View first" : "entity View");
    }
};

DROVMARK_DEFINE_CLASS(FrameEntity, GameTestEntity) {}

// A mover that names its two calls in the frame's transcript.
class FrameMover : public ObjectMover
{
    DROVMARK_DECLARE_CLASS(FrameMover)

public:
    void AttachTo(Entity*) override {}
    void Update(float) override { GameFrameTrace::Record("mover Update"); }
    void UpdateWaypoint() override { GameFrameTrace::Record("mover UpdateWaypoint"); }
};

DROVMARK_DEFINE_CLASS(FrameMover, ObjectMover) {}

// A fire mode that marks its update before it runs it.
class FrameFireMode : public WeaponFunctionInstance
{
    DROVMARK_DECLARE_CLASS(FrameFireMode)

public:
    void OnFrameUpdate(MsgUpdate& message)
    {
        GameFrameTrace::Record("fire mode Update");
        OnUpdate(message);
    }
};

DROVMARK_DEFINE_CLASS(FrameFireMode, WeaponFunctionInstance)
{
    DROVMARK_MESSAGE_HANDLER(MsgUpdate, OnFrameUpdate);
}

// A player's weapon of one fire mode whose trigger, pulled by the view's post-update, notes itself in the frame's
// transcript.
class ViewTriggerFireMode : public WeaponFunctionService
{
    DROVMARK_DECLARE_CLASS(ViewTriggerFireMode)

public:
    int32_t GetType() override { return 4; }
    int32_t GetClipSize() override { return 30; }
    bool SharesPrimaryAmmo() override { return false; }
    int32_t GetSpareCapacity() override { return 0; }
    SoundResource* GetGrabSound() override { return nullptr; }
    SoundResource* GetStowSound() override { return nullptr; }
    SoundResource* GetCockGunSound() override { return nullptr; }
    bool IsPrimary() override { return true; }
    bool RequiresArming() override { return false; }
    int32_t GetClipCount() override { return 30; }
    void SetClipCount(int32_t) override {}
    int32_t GetSpareAmmo() override { return 0; }
    int32_t AddAmmo(int32_t) override { return 0; }
    int32_t AddSpareAmmo(int32_t) override { return 0; }
    bool IsReloading() override { return false; }
    bool IsFiring() override { return false; }
    bool IsArmed() override { return true; }
    bool IsBlocked() override { return false; }
    Vector3 GetMuzzlePoint() override { return Vector3(); }
    void SetTrigger(bool pressed, bool) override
    {
        GameFrameTrace::Record(pressed ? "view trigger pressed" : "view trigger");
    }
    void StartReload() override {}
    void QueueShot(uint8_t) override {}
    int32_t GetShotCount() override { return 0; }
    void Activate(bool) override {}
    void FinishReload() override {}
    void StopFiring() override {}
    void Reset() override {}
    void SetOwner(Entity*) override {}
};

class ViewTriggerWeapon : public WeaponInstanceService
{
    DROVMARK_DECLARE_CLASS(ViewTriggerWeapon)

public:
    void Setup(CoreObject*, Entity*, ObjectDatabase*) override {}
    void SetOwner(Entity*) override {}
    CoreObject* GetResource() override { return nullptr; }
    int32_t GetWeaponType() override { return 4; }
    int GetFireModeCount() override { return 1; }
    WeaponFunctionService* GetFireMode(int) override { return mMode.Get(); }
    const WeaponAnimationRecord* GetAnimationRecord(bool) override { return nullptr; }
    WeaponAimLimits& GetAimLimits() override { return mLimits; }
    float GetReloadTimer(int) override { return -1.0f; }
    void SetReloadTimer(int, float) override {}
    void SetVelocity(const Vector3&) override {}
    bool AttachToModel(Skeleton*, ModelSetBinding*) override { return false; }
    void UpdateFrames(const Matrix4x4&, const Vector3&, float, float, float) override {}

    Counted<ViewTriggerFireMode> mMode{new ViewTriggerFireMode()};
    WeaponAimLimits mLimits;
};

DROVMARK_DEFINE_CLASS(ViewTriggerFireMode, WeaponFunctionService) {}
DROVMARK_DEFINE_CLASS(ViewTriggerWeapon, WeaponInstanceService) {}

// A camera that counts the update messages it gets.
class CountingCamera : public Camera
{
    DROVMARK_DECLARE_CLASS(CountingCamera)

public:
    void OnUpdate(MsgUpdate&) { ++mUpdates; }

    int mUpdates = 0;
};

DROVMARK_DEFINE_CLASS(CountingCamera, Camera)
{
    DROVMARK_MESSAGE_HANDLER(MsgUpdate, OnUpdate);
}
// A triggered function that names its update in the frame's transcript.
class FrameTriggeredFunction : public TriggeredFunction
{
    DROVMARK_DECLARE_CLASS(FrameTriggeredFunction)

public:
    void Update(float) override { GameFrameTrace::Record("triggered function Update"); }
};

DROVMARK_DEFINE_CLASS(FrameTriggeredFunction, TriggeredFunction) {}

// A game sound player that names each sound started in the frame's transcript.
class FrameSoundPlayer : public GameSoundPlayerService
{
public:
    int CreateInstance(WorldNode*, const Matrix4x4&, SoundResource*, int, bool) override
    {
        GameFrameTrace::Record("game effect sound");
        return kNoHandle;
    }
    void DestroyInstance(int) override { GameFrameTrace::Record("sound destroyed"); }
    int GetInstanceGroup(int) override { return -1; }
    SoundResource* GetInstanceResource(int) override { return nullptr; }
    bool IsInstanceActive(int) override { return false; }
    void ReleaseInstance(int* handle) override { *handle = kNoHandle; }
    void RemoveOwner(CoreObject*) override {}
    void ReplaceOwner(CoreObject*, CoreObject*) override {}
};

// The application object with the world of the test: its player entries and its entity manager.
class FrameGameSystem : public GameSystem
{
public:
    PlayerProfileService* GetPlayerProfile(int index) override { return index == 0 ? mProfile : nullptr; }
    int GetPlayerCount() override { return mPlayers; }
    GamePlayerEntry GetPlayerEntry(int) override { return {nullptr, mView}; }
    EntityManager* GetEntityManager() override { return mEntities; }
    ObjectMoverManager* GetObjectMoverManager() override { return mMovers; }
    CameraManager* GetCameraManager() override { return mCameras; }

    int mPlayers = 0;
    CoreObject* mView = nullptr;
    PlayerProfileService* mProfile = nullptr;
    EntityManager* mEntities = nullptr;
    ObjectMoverManager* mMovers = nullptr;
    CameraManager* mCameras = nullptr;
};

// The display's field period at 60 Hz, and a step of it.
constexpr float kNtscFieldPeriod = 0.01668335f;
constexpr float kPalFieldPeriod = 0.02f;

// A world database with an entity manager (holding one recording entity) and a physics world, the renderer running
// headless on a small frame in virtual time, the game's classes registered and a transcript of the frame installed;
// everything is put back afterwards.
class GameSystemFrameTest : public testing::Test
{
protected:
    GameSystemFrameTest() : mSaved(gGlobalContext)
    {
        mSavedFrameCounter = gRendererFrameCounter;
        mSavedFieldCounter = HwRenderer::GetFrameState().mFieldCounter;
        mSavedFieldPeriod = HwRenderer::GetFrameState().mFieldPeriod;
        ClassRegistry::Destroy();
        ObjectReferenceTracker::Reset();
        RegisterGameClasses();
        ClassRegistry::RegisterClass(&GameTestEntity::StaticClassDescriptor);
        ClassRegistry::RegisterClass(&FrameEntity::StaticClassDescriptor);
        ClassRegistry::RegisterClass(&FrameMover::StaticClassDescriptor);
        ClassRegistry::RegisterClass(&FrameFireMode::StaticClassDescriptor);
        ClassRegistry::RegisterClass(&CountingCamera::StaticClassDescriptor);
        ClassRegistry::RegisterClass(&FrameTriggeredFunction::StaticClassDescriptor);
        mDatabase = ClassRegistry::CreateObjectDatabase();
        gGlobalContext.mDatabase = mDatabase;
        ScratchpadStack::Reset();
        MicroprogramCache::Reset();
        GraphicsPath::Get().Reset();
        HwRenderer::Create();
        mPreviousTranscript = GameFrameTrace::Install(&mTranscript);
        mSystem = std::make_unique<FrameGameSystem>();
    }
    ~GameSystemFrameTest() override
    {
        CameraManagerService::Install(mPreviousCameras);
        GameFrameTrace::Install(mPreviousTranscript);
        SetGameFrameHooks(GameFrameHooks());
        mSystem.reset();
        delete mDatabase;
        gGlobalContext.Assign(mSaved);
        if (HwRenderer::Get()->IsInitialised())
        {
            HwRenderer::Get()->Shutdown();
        }
        MicroprogramCache::Reset();
        GraphicsPath::Get().Reset();
        HwRenderer::Create();
        ScratchpadStack::Reset();
        gRendererFrameCounter = mSavedFrameCounter;
        HwRenderer::GetFrameState().mFieldCounter = mSavedFieldCounter;
        HwRenderer::GetFrameState().mFieldPeriod = mSavedFieldPeriod;
        ObjectReferenceTracker::Destroy();
        ClassRegistry::Destroy();
    }

    void StartRenderer()
    {
        DisplaySettings settings;
        settings.mWidth = 64;
        settings.mHeight = 64;
        settings.mColourBits = 32;
        settings.mDepthBits = 24;
        settings.mVideoMode = 0;
        settings.mRefreshRate = 50;
        settings.mDisplayListSize = 256 * 1024;
        settings.mMicroprogramBudget = 262144;
        ASSERT_EQ(HwRenderer::Get()->Init(settings), 1);
    }

    // The entity manager and an entity in its update list, the mover manager and a mover, and the physics world.
    void MakeWorld()
    {
        mSystem->mEntities =
            static_cast<EntityManager*>(mDatabase->FindManagerOfClass(&EntityManager::StaticClassDescriptor));
        ASSERT_NE(mSystem->mEntities, nullptr);
        mSystem->mMovers =
            static_cast<ObjectMoverManager*>(mDatabase->FindManagerOfClass(&ObjectMoverManager::StaticClassDescriptor));
        ASSERT_NE(mSystem->mMovers, nullptr);
        AddToDatabaseInitCallback callback(mDatabase);
        ASSERT_NE(ClassRegistry::CreateObject(&FrameEntity::StaticClassDescriptor, callback), nullptr);
        ASSERT_NE(ClassRegistry::CreateObject(&FrameMover::StaticClassDescriptor, callback), nullptr);
        ASSERT_NE(ClassRegistry::CreateObject(&PhysicsWorld::StaticClassDescriptor, callback), nullptr);
        ASSERT_NE(PhysicsWorld::Find(mDatabase), nullptr);
        mSystem->mCameras =
            static_cast<CameraManager*>(mDatabase->FindManagerOfClass(&CameraManager::StaticClassDescriptor));
        ASSERT_NE(mSystem->mCameras, nullptr);
    }

    // Two cameras in the camera manager's list, which the entities' view pass walks.
    void ListTwoCameras()
    {
        AddToDatabaseInitCallback callback(mDatabase);
        for (int i = 0; i < 2; ++i)
        {
            auto* camera = RttiCast<Camera>(ClassRegistry::CreateObject(&Camera::StaticClassDescriptor, callback));
            ASSERT_NE(camera, nullptr);
            mSystem->mCameras->AddCamera(camera);
        }
        mPreviousCameras = CameraManagerService::Install(mSystem->mCameras);
    }

    // Moves the field counter on by that many ticks (two fields each) and runs BeginFrame.
    void BeginFrameAfter(uint32_t ticks)
    {
        HwRenderer::GetFrameState().mFieldCounter = HwRenderer::GetFrameState().mFieldCounter + 2 * ticks;
        mSystem->BeginFrame();
    }

    // A frame that is not the first (the first one preloads).
    void SkipFirstFrame() { mSystem->GetClock().mFrameCount = 2; }

    std::vector<std::string> Lines() const
    {
        std::vector<std::string> lines;
        for (const String& line : mTranscript)
        {
            lines.emplace_back(line.GetText());
        }
        return lines;
    }
    int Count(const char* step) const
    {
        int count = 0;
        for (const std::string& line : Lines())
        {
            count += line == step ? 1 : 0;
        }
        return count;
    }

    TimeGuard mTime;
    HostSettingsGuard mSettings;
    SystemReportCapture mReports;
    GlobalContext mSaved;
    uint32_t mSavedFrameCounter = 0;
    uint32_t mSavedFieldCounter = 0;
    float mSavedFieldPeriod = 0.0f;
    ObjectDatabase* mDatabase = nullptr;
    Array<String> mTranscript;
    Array<String>* mPreviousTranscript = nullptr;
    std::unique_ptr<FrameGameSystem> mSystem;
    CameraManagerService* mPreviousCameras = CameraManagerService::Get();
};

// The frame's steps in their order, each pass of the entity manager running the entity between them: one frame of
// one step with the full mask, a player with a view and a camera (the view's steps not built yet are empty slots), the
// online and AI hooks installed. The view's weapon-ready delay of two phase updates is over after the frame: both of
// the view's phases ran.
TEST_F(GameSystemFrameTest, AFullFrameRunsItsStepsInTheirOrder)
{
    StartRenderer();
    MakeWorld();
    ListTwoCameras();
    mSystem->mPlayers = 1;
    AddToDatabaseCallback viewCallback(mDatabase);
    auto* firstPerson =
        RttiCast<FirstPerson>(ClassRegistry::CreateObject(&FirstPerson::StaticClassDescriptor, viewCallback));
    ASSERT_NE(firstPerson, nullptr);
    firstPerson->SetFiringAllowed(false, 2);
    mSystem->mView = firstPerson;
    mSystem->SetupPlayerViewports();
    GameSystem::PlayerView* view = mSystem->GetPlayerView(0);
    ASSERT_NE(view, nullptr);
    view->mHasCamera = true;
    EXPECT_EQ(view->mViewport.mX1, 64);
    EXPECT_EQ(view->mViewport.mY1, 64);
    GameFrameHooks hooks;
    hooks.mNotificationsUpdate = [](float) { GameFrameTrace::Record("hook notifications"); };
    hooks.mVoiceUpdate = [](float) { GameFrameTrace::Record("hook voice"); };
    hooks.mWriteLocalStates = []() { GameFrameTrace::Record("hook local states"); };
    SetGameFrameHooks(hooks);
    // The level's AI manager: the frame's last simulation step is its world update.
    Counted<FrameAIManager> ai(new FrameAIManager());
    AIManager::SetCurrent(ai.Get());
    // A game effect whose sound starts at once: it sounds in the game effects' step.
    Counted<GameEffectResource> effect(new GameEffectResource());
    Counted<SoundResource> sound(new SoundResource());
    GameEffectEntry entry;
    entry.mSound = sound;
    effect->mEffects.Add(entry);
    auto* instance = RttiCast<GameEffectInstance>(effect->CreateInstance(mDatabase, true));
    ASSERT_NE(instance, nullptr);
    instance->Trigger(true);
    // A muzzle flash fired before the frame: step 23 moves its light into the attack.
    Counted<MuzzleFlashResource> flashLook(new MuzzleFlashResource());
    AddToDatabaseInitCallback callback(mDatabase);
    auto* flash = RttiCast<MuzzleFlashInstance>(
        ClassRegistry::CreateObject(&MuzzleFlashInstance::StaticClassDescriptor, callback));
    ASSERT_NE(flash, nullptr);
    flash->SetResource(flashLook.Get());
    flash->Fire();
    // A fire mode with a shot queued by its holder's animation: step 13 fires it.
    Counted<WeaponFunctionResource> flame(new WeaponFunctionResource());
    flame->mAmmoType = 8;
    flame->mRateOfFire = 0.0f;
    auto* fireMode =
        RttiCast<FrameFireMode>(ClassRegistry::CreateObject(&FrameFireMode::StaticClassDescriptor, callback));
    ASSERT_NE(fireMode, nullptr);
    fireMode->SetResource(flame.Get());
    fireMode->SetOwner(RttiCast<Entity>(mDatabase->FindFirstObjectOfClass(&FrameEntity::StaticClassDescriptor)));
    ASSERT_NE(fireMode->GetHolder(), nullptr);
    (void)fireMode->AddAmmo(5);
    fireMode->Activate(true);
    fireMode->QueueShot(0);
    // Two bullets fired before the frame at nothing: the frame's trails step flies them by its time step, so the one
    // whose flight takes 0.02 s ends and the other has flown 0.04 s of its 0.1 s.
    BulletTrails::CreateForLevel();
    for (float range : {2.0f, 10.0f})
    {
        BulletLaunch launch;
        launch.mOrigin = Vector3(0.0f, 0.0f, 500.0f);
        launch.mDirection = Vector3(0.0f, 0.0f, 1.0f);
        launch.mRange = range;
        launch.mSpeed = 100.0f;
        launch.mEntityMask = 0;
        launch.mWorldTest = false;
        BulletTrails::AddBullet(launch);
    }
    // A triggered function of the level: the trigger manager updates it just before the hits are delivered.
    TriggerManager triggers;
    ASSERT_NE(ClassRegistry::CreateObject(&FrameTriggeredFunction::StaticClassDescriptor, callback), nullptr);
    ASSERT_EQ(triggers.GetFunctionCount(), 1);
    // A blast started before the frame far from everything: the frame's blast step takes its snapshot, finds
    // nothing and ends it.
    ExplosionBlastParams blast;
    blast.centre = Vector3(0.0f, 0.0f, 900.0f);
    StartExplosion(blast);
    FrameSoundPlayer player;
    GameSoundPlayerService* previousPlayer = GameSoundPlayerService::Install(&player);
    // An impact before the frame on the level's one material: its sound got no instance, so the impact effects'
    // update in its step drops it.
    auto* floor = RttiCast<CollisionResourceBox>(
        ClassRegistry::CreateObject(&CollisionResourceBox::StaticClassDescriptor, callback));
    ASSERT_NE(floor, nullptr);
    floor->SetMaterialType(1);
    auto* material = RttiCast<ZorMaterialInfoResource>(
        ClassRegistry::CreateObject(&ZorMaterialInfoResource::StaticClassDescriptor, callback));
    ASSERT_NE(material, nullptr);
    material->mMaterialType = 1;
    material->GetAmmo().AddEntry(1, nullptr, sound.Get(), nullptr);
    ImpactEffects::Instance().PrepareLevel(mDatabase);
    ImpactEffects::Instance().ApplyImpact(
        ImpactInfo(1, nullptr, Vector3(), Vector3(0.0f, 0.0f, 1.0f), Vector3(), Vector3(0.0f, 0.0f, 1.0f), false, true),
        1);
    mTranscript.Clear(false);
    mSystem->InitTimer();
    SkipFirstFrame();
    // One 50 Hz step: 0.04 s, four physics steps.
    BeginFrameAfter(1);
    EXPECT_FALSE(mSystem->Update(kUpdateEverything));
    mSystem->EndFrame();
    AIManager::SetCurrent(nullptr);
    ImpactEffects::Instance().Reset();
    GameSoundPlayerService::Install(previousPlayer);
    ASSERT_NE(flash->GetLight(), nullptr);
    EXPECT_NE(flash->GetLight()->mDiffuse.GetValue(), 0xFF000000u);
    EXPECT_EQ(fireMode->GetShotCount(), 1);
    ASSERT_NE(BulletTrails::GetList(), nullptr);
    ASSERT_EQ(BulletTrails::GetList()->mBullets.GetCount(), 1);
    EXPECT_FLOAT_EQ(BulletTrails::GetList()->mBullets[0].elapsed, 0.04f);
    EXPECT_EQ(GetExplosionBlastCount(), 0);
    // The game-state reset ends the level's bullets and its blasts.
    StartExplosion(blast);
    mSystem->Reset();
    EXPECT_EQ(BulletTrails::GetList(), nullptr);
    EXPECT_EQ(GetExplosionBlastCount(), 0);

    const std::vector<std::string> expected = {
        "BeginFrame",
        "HudState::Reset",
        "ActivateSpawnedObjects",
        "InGameNotifications::Update",
        "hook notifications",
        "VoiceChat::Update",
        "hook voice",
        "CutSceneInterface::Update",
        "CountdownTimer::UpdateAll",
        "UpdateLevelScripts",
        "MsgUpdate to ActorControllerImp",
        "EntityManager::UpdatePass",
        "entity Update",
        "FirstPerson::Update",
        "PhysicsWorld::Step",
        "PhysicsWorld::Step",
        "PhysicsWorld::Step",
        "PhysicsWorld::Step",
        "EntityManager::PhaseZeroPass",
        "entity Phase 0",
        "FirstPerson::UpdatePhase 0",
        "EntityManager::LatePass",
        "entity LateUpdate",
        "ObjectMoverManager::Update",
        "mover Update",
        "mover UpdateWaypoint",
        "NetworkActorTable::WriteLocalStates",
        "hook local states",
        "EntityManager::PostPass",
        "entity PostUpdate",
        "FirstPerson::PostUpdate",
        "MsgUpdate to WeaponFunctionInstance",
        "fire mode Update",
        "BulletTrails::UpdateAll",
        "ImpactEffects::Update",
        "sound destroyed",
        "UpdateExplosionBlasts",
        "TriggerManager::Update",
        "triggered function Update",
        "DeliverQueuedHits",
        "AIManager::UpdateWorld",
        "manager UpdateWorld",
        "GameEffects::Update",
        "game effect sound",
        "FirstPerson::UpdatePhase 3",
        "FirstPerson::UpdateView",
        "FirstPerson::UpdateHud",
        "FirstPerson::UpdateScreenEffects",
        "RumbleManager::Update",
        "EntityManager::ViewPass",
        "entity View first",
        "entity View",
        "entity Phase 1",
        "EntityManager::FinalPhasePass",
        "entity Phase 3",
        "MsgUpdate to MuzzleFlashInstance",
        "UsbKeyboard::Poll",
        "SkyScene::Update",
        "UpdateFading",
        "PostProcessState::Update",
        "UpdateSubtitles",
        "MsgUpdate to zones, cameras, textures, geometry",
        "Renderer::BeginFrame",
        "Renderer::Clear",
        "PrepareView",
        "CameraManager::SetActiveCamera",
        "RumbleManager::ApplyToPort",
        "DrawSky",
        "DrawWorld",
        "DrawFirstPersonView",
        "FirstPerson::DrawHands",
        "DrawExtraViews",
        "PostProcessState::Draw",
        "PlayerHud::Draw",
        "DrawSubtitles",
        "CacheResources",
        "SoundListener::Set",
        "GameSoundPlayer::Update",
        "AmbientSoundZoneManager::Update",
        "Renderer::EndFrame",
        "ApplyScreenOffsets",
        "Renderer::Present",
        "EndFrame",
    };
    EXPECT_EQ(Lines(), expected);
    EXPECT_FALSE(firstPerson->IsFiringAllowed());
    mSystem->mView = nullptr;
}

// A player's first-person view places its camera in the frame, and the view is drawn from it: its matrix, its field
// of view (the base 75 degrees over the 4:3 aspect) and its near plane.
TEST_F(GameSystemFrameTest, APlayersViewIsDrawnFromItsFirstPersonCamera)
{
    StartRenderer();
    MakeWorld();
    GameSystemService* previousGame = GameSystemService::Install(mSystem.get());
    AddToDatabaseCallback callback(mDatabase);
    auto* view = RttiCast<FirstPerson>(ClassRegistry::CreateObject(&FirstPerson::StaticClassDescriptor, callback));
    ASSERT_NE(view, nullptr);
    Counted<WorldNode> camera(new WorldNode());
    view->SetCamera(camera.Get(), 75.0f, 1.3333334f);
    mSystem->mPlayers = 1;
    mSystem->mView = view;
    mSystem->SetupPlayerViewports();
    mSystem->InitTimer();
    SkipFirstFrame();
    BeginFrameAfter(1);
    (void)mSystem->Update(kUpdateEverything);
    mSystem->EndFrame();
    GameSystem::PlayerView* drawn = mSystem->GetPlayerView(0);
    ASSERT_NE(drawn, nullptr);
    EXPECT_TRUE(drawn->mHasCamera);
    EXPECT_EQ(drawn->mFirstPerson, view);
    EXPECT_FLOAT_EQ(drawn->mCamera.mFieldOfView, 56.25f);
    EXPECT_FLOAT_EQ(drawn->mCamera.mNear, 0.01f);
    EXPECT_EQ(drawn->mCamera.mTransform, view->GetViewMatrix());
    EXPECT_EQ(camera->GetLocalTransform(), view->GetViewMatrix());
    EXPECT_EQ(Count("FirstPerson::DrawHands"), 1);
    mSystem->mView = nullptr;
    GameSystemService::Install(previousGame);
}

// Two local views in one frame: each player entry with a view gets its post-process state, updated once in the
// frame and drawn after its view; the second view starts with a depth clear (the first view's post-process used the
// depth memory as scratch), the first does not.
// The frame's update message reaches every camera of the world through the camera manager, and drawing a player's
// view makes that player's camera the active one (here the entry has none, so none is active while it is drawn).
TEST_F(GameSystemFrameTest, CamerasGetTheFramesUpdateAndADrawnViewChoosesTheActiveCamera)
{
    StartRenderer();
    MakeWorld();
    AddToDatabaseInitCallback callback(mDatabase);
    auto* camera =
        RttiCast<CountingCamera>(ClassRegistry::CreateObject(&CountingCamera::StaticClassDescriptor, callback));
    ASSERT_NE(camera, nullptr);
    mSystem->mCameras->SetActiveCamera(camera);
    mSystem->mPlayers = 1;
    mSystem->mView = PhysicsWorld::Find(mDatabase);
    mSystem->SetupPlayerViewports();
    mSystem->GetPlayerView(0)->mHasCamera = true;
    mSystem->InitTimer();
    SkipFirstFrame();
    BeginFrameAfter(1);
    EXPECT_FALSE(mSystem->Update(kUpdateEverything));
    mSystem->EndFrame();
    EXPECT_EQ(camera->mUpdates, 1);
    EXPECT_EQ(mSystem->mCameras->GetActiveCamera(), nullptr);

    // Without the simulation bit no update message goes out.
    BeginFrameAfter(1);
    mSystem->Update(kUpdateEverything & ~kUpdateSimulate);
    mSystem->EndFrame();
    EXPECT_EQ(camera->mUpdates, 1);
}

TEST_F(GameSystemFrameTest, ASecondViewStartsWithADepthClear)
{
    StartRenderer();
    MakeWorld();
    mSystem->mPlayers = 2;
    mSystem->mView = PhysicsWorld::Find(mDatabase);
    mSystem->SetupPlayerViewports();
    for (int i = 0; i < 2; ++i)
    {
        ASSERT_NE(mSystem->GetPlayerView(i), nullptr);
        mSystem->GetPlayerView(i)->mHasCamera = true;
    }
    mSystem->InitTimer();
    SkipFirstFrame();
    BeginFrameAfter(1);
    EXPECT_FALSE(mSystem->Update(kUpdateEverything));
    mSystem->EndFrame();

    std::vector<std::string> views;
    for (const std::string& line : Lines())
    {
        if (line == "PrepareView" || line == "ClearDepth" || line == "PostProcessState::Draw")
        {
            views.push_back(line);
        }
    }
    const std::vector<std::string> expected = {"PrepareView", "PostProcessState::Draw", "ClearDepth", "PrepareView",
                                               "PostProcessState::Draw"};
    EXPECT_EQ(views, expected);
    for (int i = 0; i < 2; ++i)
    {
        EXPECT_NE(mSystem->GetPlayerView(i)->mPostProcess, nullptr) << i;
    }
    EXPECT_EQ(GraphicsPath::Get().GetGs().GetErrorCount(), 0u);

    // Without a view an entry loses its state.
    mSystem->mView = nullptr;
    BeginFrameAfter(1);
    mSystem->Update(kUpdateEverything);
    mSystem->EndFrame();
    EXPECT_EQ(mSystem->GetPlayerView(0)->mPostProcess, nullptr);
}

// The fade's filter goes into the fade slot of every local player's post-process, blended in by the filter fader at
// the time the fade had reached; the blend reaches what the post-process draws. A fade without a filter switches the
// slot off, and so does clearing the fade (a fade to black would otherwise outlast its level).
TEST_F(GameSystemFrameTest, TheFadesFilterBlendsIntoEveryPlayersFadeSlot)
{
    MakeWorld();
    mSystem->mPlayers = 2;
    mSystem->mView = PhysicsWorld::Find(mDatabase);
    for (int i = 0; i < 2; ++i)
    {
        ASSERT_NE(mSystem->GetPlayerView(i), nullptr);
        mSystem->GetPlayerView(i)->mPostProcess = std::make_unique<PostProcessState>();
    }
    Counted<PostProcessPreset> black(new PostProcessPreset());
    black->mBrightness = 0.0f;
    // A smooth ramp over 4 s: 0, 0.15625 and 0.5 at 0, 1 and 2 s.
    Counted<FunctionResource> ramp(new FunctionResource());
    ramp->SetType(FunctionResource::kSmooth);
    ramp->mWaveLength = 4.0f;
    ramp->mTimeRange.mMaximum = 10.0f;
    Counted<FadeResource> fade(new FadeResource());
    fade->mDuration = 4.0f;
    fade->mFilterFader = ramp;
    fade->mFilter = black;
    Counted<FadeResource> plain(new FadeResource());
    plain->mFilterFader = ramp;

    mSystem->SetFading(fade.Get());
    for (float value : {0.0f, 0.15625f, 0.5f})
    {
        mSystem->UpdateFading(1.0f);
        for (int i = 0; i < 2; ++i)
        {
            const PostProcessSlot& slot = mSystem->GetPlayerView(i)->mPostProcess->GetSlot(PostProcessState::kSlotFade);
            EXPECT_EQ(slot.mKind, PostProcessState::kFadeKind) << i;
            EXPECT_EQ(slot.mPreset.Get(), black.Get()) << i;
            EXPECT_EQ(slot.mValue, value) << i;
        }
    }
    // Half way to black: the brightness drawn is the mean of the default 1.44 and the blend's 0.72.
    PostProcessState& state = *mSystem->GetPlayerView(0)->mPostProcess;
    MsgUpdate update;
    update.mDelta = 0.0f;
    state.Update(update);
    EXPECT_FLOAT_EQ(state.GetOutput().mBrightness, 1.08f);

    mSystem->SetFading(plain.Get());
    mSystem->UpdateFading(1.0f);
    const PostProcessSlot& slot = state.GetSlot(PostProcessState::kSlotFade);
    EXPECT_EQ(slot.mKind, 0u);
    EXPECT_EQ(slot.mPreset.Get(), nullptr);

    mSystem->SetFading(fade.Get());
    mSystem->UpdateFading(1.0f);
    EXPECT_EQ(slot.mKind, PostProcessState::kFadeKind);
    mSystem->SetFading(nullptr);
    EXPECT_EQ(slot.mKind, 0u);
    EXPECT_EQ(slot.mPreset.Get(), nullptr);
    EXPECT_EQ(mSystem->GetHudFade(), 0.0f);
}

// The clock: ticks since the last frame become steps, at most 15; the time advances by the steps times the step
// length times the time scale, and a time scale of 0 still runs the passes.
TEST_F(GameSystemFrameTest, TicksBecomeStepsOfTheScaledStepLength)
{
    MakeWorld();
    struct Case
    {
        uint32_t mTicks;
        float mTimeScale;
        int mSteps;
    };
    const Case cases[] = {{1, 1.0f, 1}, {3, 1.0f, 3}, {15, 1.0f, 15}, {20, 1.0f, 15}, {3, 0.0f, 3}, {2, 0.5f, 2}};
    HwRenderer::GetFrameState().mFieldPeriod = kPalFieldPeriod;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.mTicks << " ticks, time scale " << c.mTimeScale);
        HwRenderer::GetFrameState().mFieldCounter = 1000;
        mSystem->InitTimer();
        EXPECT_EQ(mSystem->GetClock().mStepLength, 2.0f * kPalFieldPeriod);
        SkipFirstFrame();
        mSystem->GetClock().mTimeScale = c.mTimeScale;
        BeginFrameAfter(c.mTicks);
        EXPECT_EQ(mSystem->GetClock().mStepsThisFrame, c.mSteps);
        mTranscript.Clear(false);
        (void)mSystem->Update(kUpdateSimulate);
        const float dt = float(c.mSteps) * 2.0f * kPalFieldPeriod * c.mTimeScale;
        EXPECT_EQ(mSystem->GetClock().mTime, dt);
        EXPECT_EQ(mSystem->GetClock().mStepCount, 1 + c.mSteps);
        EXPECT_EQ(mSystem->GetTime(), dt);
        EXPECT_EQ(gGlobalContext.mTime, dt);
        EXPECT_EQ(Count("entity Update"), 1);
        EXPECT_EQ(Count("entity Phase 3"), 1);
    }
}

// The frame's first step gives each view a fresh HUD state and leaves its control state alone: a button held on the
// pad over several frames shows its press in the first frame only.
TEST_F(GameSystemFrameTest, AViewsHudStateIsResetEachFrameAndAHeldButtonPressesOnce)
{
    MakeWorld();
    ServiceTranscript transcript;
    RecordingPadManager pads(transcript);
    RecordingPlayerProfile profile;
    PadManagerService* previousPads = PadManagerService::Install(&pads);
    GameSystemService* previousGame = GameSystemService::Install(mSystem.get());
    pads.mPads[0].mReadings = {ScriptedPad::Make(0.0f, 0.0f, 0.0f, 0.0f, {PadKeys::kR1})};
    AddToDatabaseCallback callback(mDatabase);
    auto* view = RttiCast<FirstPerson>(ClassRegistry::CreateObject(&FirstPerson::StaticClassDescriptor, callback));
    ASSERT_NE(view, nullptr);
    view->GetControllers().Init(view);
    (void)view->GetControllers().SetController(ActorControllerImp::kKindPad, 0, String());
    mSystem->mProfile = &profile;
    mSystem->mPlayers = 1;
    mSystem->mView = view;
    mSystem->InitTimer();
    SkipFirstFrame();
    int presses = 0;
    for (int frame = 0; frame < 4; ++frame)
    {
        view->GetHudState()->mActionPrompt = 2;
        BeginFrameAfter(1);
        (void)mSystem->Update(kUpdateSimulate);
        const ControlState& state = view->GetControlState();
        EXPECT_TRUE(state.mPrimaryFire.IsHeld()) << frame;
        presses += state.mPrimaryFire.IsPressed() ? 1 : 0;
        EXPECT_EQ(view->GetHudState()->mActionPrompt, HudState::kNoPrompt) << frame;
    }
    EXPECT_EQ(presses, 1);
    EXPECT_EQ(pads.mPads[0].mUpdates, 4);
    mSystem->mView = nullptr;
    GameSystemService::Install(previousGame);
    PadManagerService::Install(previousPads);
}

// Physics runs in whole steps of 1/120 s within the frame's time step; the rest is dropped, and a frame shorter than
// one step does not step it at all.
TEST_F(GameSystemFrameTest, PhysicsStepsInWholeStepsOfAHundredAndTwentiethOfASecond)
{
    struct Case
    {
        float mDt;
        int mSteps;
    };
    const Case cases[] = {{2.0f * kNtscFieldPeriod, 4},
                          {2.0f * kPalFieldPeriod, 4},
                          {0.02f, 2},
                          {0.008f, 0},
                          {PhysicsWorld::kSubStep, 1},
                          {0.0f, 0},
                          {-1.0f, 0},
                          {std::numeric_limits<float>::quiet_NaN(), 0},
                          {15 * 2.0f * kPalFieldPeriod, 72}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "dt " << c.mDt);
        EXPECT_EQ(GameSystem::CountPhysicsSteps(c.mDt), c.mSteps);
    }
    // Through the frame: one 60 Hz step, and a step whose time scale leaves less than a physics step.
    MakeWorld();
    HwRenderer::GetFrameState().mFieldPeriod = kNtscFieldPeriod;
    for (float scale : {1.0f, 0.2f})
    {
        SCOPED_TRACE(testing::Message() << "time scale " << scale);
        mSystem->InitTimer();
        SkipFirstFrame();
        mSystem->GetClock().mTimeScale = scale;
        BeginFrameAfter(1);
        mTranscript.Clear(false);
        (void)mSystem->Update(kUpdateSimulate);
        EXPECT_EQ(Count("PhysicsWorld::Step"), scale == 1.0f ? 4 : 0);
    }
}

// A time scale that asks for more physics steps than a frame can take is cut, and said so, instead of hanging the
// frame.
TEST_F(GameSystemFrameTest, AnEndlessTimeStepIsCutWithAReport)
{
    EXPECT_EQ(GameSystem::CountPhysicsSteps(std::numeric_limits<float>::infinity()), 1024);
    EXPECT_EQ(GameSystem::CountPhysicsSteps(1.0e30f), 1024);
    MakeWorld();
    HwRenderer::GetFrameState().mFieldPeriod = kPalFieldPeriod;
    mSystem->InitTimer();
    SkipFirstFrame();
    mSystem->GetClock().mTimeScale = 1.0e30f;
    BeginFrameAfter(1);
    (void)mSystem->Update(kUpdateSimulate);
    EXPECT_EQ(Count("PhysicsWorld::Step"), 1024);
    EXPECT_TRUE(SystemReportCapture::Contains("physics steps"));
}

// The update mask: 7 (after the game) simulates nothing and still clears the frame; 32 draws nothing; 63 clears,
// simulates, sends and presents. A frame left unsent stays open, and the next frame draws on into it rather than into
// a pass nested in it.
TEST_F(GameSystemFrameTest, TheMaskChoosesWhatTheFrameDoes)
{
    StartRenderer();
    MakeWorld();
    struct Case
    {
        UpdateMask mMask;
        bool mSimulates;
        bool mClears;
        bool mSends;
    };
    const Case cases[] = {{kUpdateAfterTheGame, false, true, false},
                          {kUpdateSimulate, true, false, false},
                          {kUpdateEverything, true, true, true},
                          {39, true, true, false},
                          {kUpdateEverything, true, true, true}};
    mSystem->InitTimer();
    SkipFirstFrame();
    bool open = false;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "mask " << c.mMask);
        mTranscript.Clear(false);
        BeginFrameAfter(1);
        (void)mSystem->Update(c.mMask);
        mSystem->EndFrame();
        EXPECT_EQ(Count("entity Update"), c.mSimulates ? 1 : 0);
        EXPECT_EQ(Count("Renderer::Clear"), c.mClears ? 1 : 0);
        EXPECT_EQ(Count("Renderer::EndFrame"), c.mSends ? 1 : 0);
        EXPECT_EQ(Count("Renderer::Present"), (c.mMask & kUpdatePresent) != 0 ? 1 : 0);
        EXPECT_FALSE(HwRenderer::Get()->IsInNestedPass());
        open = (open || (c.mMask & kUpdateDrawScene) != 0) && !c.mSends;
        EXPECT_EQ(HwRenderer::Get()->IsInFrame(), open);
    }
}

// The first frame after the clock's reset preloads: a frame of the simulation alone before the level's first drawn
// frame; later frames do not.
TEST_F(GameSystemFrameTest, OnlyTheFirstFramePreloads)
{
    MakeWorld();
    mSystem->InitTimer();
    BeginFrameAfter(1);
    EXPECT_EQ(Count("PreStream"), 1);
    EXPECT_EQ(Count("entity Update"), 1);
    EXPECT_EQ(mSystem->GetClock().mFrameCount, 2);
    BeginFrameAfter(1);
    EXPECT_EQ(Count("PreStream"), 1);
}

// Viewports: one player has the whole target, two the top and bottom halves, three or four the quarters in the order
// top left, top right, bottom left, bottom right.
TEST(GameSystemViewports, SplitTheTargetByThePlayersWithViews)
{
    const IntRect target = {0, 0, 512, 448};
    struct Case
    {
        int mViews;
        int mIndex;
        IntRect mViewport;
    };
    const Case cases[] = {
        {1, 0, {0, 0, 512, 448}},   {2, 0, {0, 0, 512, 224}},   {2, 1, {0, 224, 512, 448}},   {3, 0, {0, 0, 256, 224}},
        {3, 1, {256, 0, 512, 224}}, {3, 2, {0, 224, 256, 448}}, {4, 3, {256, 224, 512, 448}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.mViews << " views, entry " << c.mIndex);
        const IntRect viewport = GameSystem::ComputePlayerViewport(target, c.mViews, c.mIndex);
        EXPECT_EQ(viewport.mX0, c.mViewport.mX0);
        EXPECT_EQ(viewport.mY0, c.mViewport.mY0);
        EXPECT_EQ(viewport.mX1, c.mViewport.mX1);
        EXPECT_EQ(viewport.mY1, c.mViewport.mY1);
    }
}

// The view's HUD step comes after the camera: a view whose owner is gone (none here) loses its weapon icon, and the
// post-process state of its player entry, made for it by then, has its layers set for a dead owner before the
// post-process update of the same frame reads them.
TEST_F(GameSystemFrameTest, TheHudStepFillsTheHudStateAndThePostProcessLayersOfTheViewsEntry)
{
    MakeWorld();
    GameSystemService* previousGame = GameSystemService::Install(mSystem.get());
    AddToDatabaseCallback callback(mDatabase);
    auto* view = RttiCast<FirstPerson>(ClassRegistry::CreateObject(&FirstPerson::StaticClassDescriptor, callback));
    ASSERT_NE(view, nullptr);
    Counted<PostProcessPreset> icon(new PostProcessPreset());
    view->GetHudState()->mWeaponHud.Reset(icon.Get());
    mSystem->mPlayers = 1;
    mSystem->mView = view;
    ASSERT_EQ(mSystem->GetPostProcessState(nullptr), nullptr);
    mSystem->InitTimer();
    SkipFirstFrame();
    BeginFrameAfter(1);
    (void)mSystem->Update(kUpdateSimulate);
    EXPECT_EQ(view->GetHudState()->mWeaponHud.Get(), nullptr);
    GameSystem::PlayerView* entry = mSystem->GetPlayerView(0);
    ASSERT_NE(entry, nullptr);
    ASSERT_NE(entry->mPostProcess, nullptr);
    EXPECT_EQ(mSystem->GetPostProcessState(view), entry->mPostProcess.get());
    PostProcessState& state = *entry->mPostProcess;
    EXPECT_EQ(state.GetSlot(PostProcessState::kSlotOverride5).mKind, 6u);
    EXPECT_EQ(state.GetSlot(PostProcessState::kSlotOverride6).mKind, 7u);
    EXPECT_EQ(state.GetSlot(PostProcessState::kSlotOverride7).mKind, 8u);
    EXPECT_EQ(state.GetSlot(PostProcessState::kSlotOverlayBlur).mKind, 0u);
    EXPECT_EQ(state.GetSlot(PostProcessState::kSlotOverlayBlur).mValue, 1.0f);
    mSystem->mView = nullptr;
    GameSystemService::Install(previousGame);
}
} // namespace

// The view's post-update runs in step 13 after the entities' post pass: the trigger it pulls on the player's weapon is
// pulled before the fire modes get the frame's update, so a shot asked in a frame leaves in that frame.
TEST_F(GameSystemFrameTest, TheViewsPostUpdatePullsTheTriggerBeforeTheFireModesUpdate)
{
    MakeWorld();
    AddToDatabaseInitCallback callback(mDatabase);
    auto* actor = RttiCast<Actor>(ClassRegistry::CreateObject(&Actor::StaticClassDescriptor, callback));
    ASSERT_NE(actor, nullptr);
    Counted<ViewTriggerWeapon> weapon(new ViewTriggerWeapon());
    ASSERT_EQ(actor->InsertWeapon(weapon.Get(), -1), 0);
    actor->SelectWeapon(0);
    AddToDatabaseCallback viewCallback(mDatabase);
    auto* view = RttiCast<FirstPerson>(ClassRegistry::CreateObject(&FirstPerson::StaticClassDescriptor, viewCallback));
    ASSERT_NE(view, nullptr);
    view->SetOwner(actor);
    mSystem->mPlayers = 1;
    mSystem->mView = view;
    mSystem->InitTimer();
    SkipFirstFrame();
    BeginFrameAfter(1);
    (void)mSystem->Update(kUpdateSimulate);
    const std::vector<std::string> lines = Lines();
    auto at = [&](const char* step, long from)
    { return std::find(lines.begin() + from, lines.end(), step) - lines.begin(); };
    const long postPass = at("EntityManager::PostPass", 0);
    const long postUpdate = at("FirstPerson::PostUpdate", 0);
    const long fireModes = at("MsgUpdate to WeaponFunctionInstance", 0);
    ASSERT_LT(fireModes, long(lines.size()));
    EXPECT_LT(postPass, postUpdate);
    // The actor's own weapon use sets the trigger in the entities' passes as well; the view's comes after them.
    EXPECT_LT(at("view trigger", postUpdate), fireModes);
    mSystem->mView = nullptr;
}

#include "tools/sceneview/SceneRunner.h"

#include "base/math/Box.h"
#include "base/math/Random.h"
#include "base/system/Report.h"
#include "collision/physics/PhysicsLibrary.h"
#include "core/object/ClassRegistry.h"
#include "core/object/CoreObject.h"
#include "core/object/MsgBase.h"
#include "core/object/ObjectDatabase.h"
#include "core/objectfile/BinaryObjectFile.h"
#include "effects/corona/Corona.h"
#include "effects/game/AmbientSoundZone.h"
#include "effects/game/Fade.h"
#include "effects/grass/Grass.h"
#include "effects/rain/Rain.h"
#include "effects/sky/SkyScene.h"
#include "entity/EntityLibrary.h"
#include "lighting/DynamicOmniLight.h"
#include "lighting/Light.h"
#include "lighting/LightingLibrary.h"
#include "mesh/collision/MeshCollisionLibrary.h"
#include "mesh/linked/LinkedMeshLibrary.h"
#include "mesh/static/SkyBox.h"
#include "online/OnlineLibrary.h"
#include "render/RenderPass.h"
#include "sound/SoundLibrary.h"
#include "tools/sceneview/SceneCaption.h"
#include "tools/sceneview/SceneRoom.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr float kFieldOfView = 70.0f;
constexpr float kNearPlane = 0.1f;
constexpr float kFarPlane = 100.0f;
// The camera's path: it stands in the first room and looks from side to side towards the doorway, drifting forward.
constexpr float kEyeHeight = 1.6f;
constexpr float kPathStartY = 1.0f;
constexpr float kPathSpeed = 0.02f;
constexpr float kPathEndY = 6.0f;
constexpr float kSweepRate = 0.6f;
constexpr float kSweepAngle = 0.35f;
constexpr uint32_t kRandomSeed = 1;
// The scene's look and the fade it starts with.
constexpr const char* kLookPreset = "Default";
constexpr const char* kStartFade = "LevelStart";
// The figure's files and its loop on the first room's floor.
constexpr const char* kFigureFile = "chars/figure/figure";
constexpr const char* kFigureStatesFile = "figure_states";
constexpr float kFigureLoopX = 0.4f;
constexpr float kFigureLoopY = 5.0f;
constexpr float kFigureLoopRadius = 1.6f;
// Where the ragdoll stands when it is let go (its feet above the floor), and how it is turned and tipped.
constexpr float kRagdollX = -1.6f;
constexpr float kRagdollY = 7.0f;
constexpr float kRagdollDrop = 0.8f;
constexpr float kRagdollTurn = 2.8f;
constexpr float kRagdollTip = 0.35f;
} // namespace

void SceneRunner::RegisterClasses()
{
    // What the game's start-up table registers (main/StartupTable.cpp), in its order, then the scene's own classes.
    RegisterCollisionPhysics();
    RegisterMeshLinked();
    RegisterMeshCollision();
    RegisterLighting();
    RegisterSound();
    RegisterEntity();
    RegisterOnline();
    ClassRegistry::RegisterClass(&SceneRoom::StaticClassDescriptor);
    ClassRegistry::RegisterClass(&SceneCaption::StaticClassDescriptor);
}

SceneRunner::SceneRunner()
{
    // The scene's camera is the program's only camera: its field of view draws distances as they are.
    GameView::sDefaultFieldOfView = kFieldOfView;
    PlaceCameraOnPath();
}

SceneRunner::~SceneRunner()
{
    Unload();
}

bool SceneRunner::Load(const char* name, ObjectDatabase* database)
{
    Unload();
    SceneParticles::AddManager(database);
    // The zones' manager before the zones: a class stays with the first manager it is filed under.
    mAmbientZones = RttiCast<AmbientSoundZoneManager>(
        database->FindManagerOfClass(&AmbientSoundZoneManager::StaticClassDescriptor));
    if (mAmbientZones == nullptr)
    {
        mAmbientZones = RttiCast<AmbientSoundZoneManager>(
            database->AddManagerOfClass(&AmbientSoundZoneManager::StaticClassDescriptor));
    }
    if (!LoadBinaryFile(name, database, nullptr, &mLoaded, nullptr, nullptr))
    {
        ReportUnder("Scene", "The scene \"%s\" cannot be read", name);
        return false;
    }
    mDatabase = database;
    // The flicker light draws from the shared random sequence: a scene starts it afresh, so every run is the same.
    SetRandomSeed(kRandomSeed);
    mTick = 0;
    for (CoreObject* object : mLoaded)
    {
        if (RttiCast<Light>(object) != nullptr || RttiCast<DynamicOmniLight>(object) != nullptr)
        {
            mLighting.AddObject(object);
        }
        if (SceneCaption* caption = RttiCast<SceneCaption>(object))
        {
            mCaptions.Add(caption);
        }
        if (SkyBox* sky = RttiCast<SkyBox>(object))
        {
            mSky = sky;
        }
        if (SkyScene* skyScene = RttiCast<SkyScene>(object); skyScene != nullptr && mSkyScene == nullptr)
        {
            mSkyScene = skyScene;
        }
        // The game readies its level's objects with MsgInit; the scene readies its coronas so.
        if (Corona* corona = RttiCast<Corona>(object))
        {
            MsgInit init(nullptr, database);
            corona->OnInit(init);
        }
        if (Grass* grass = RttiCast<Grass>(object))
        {
            mGrass.Add(grass);
        }
        if (Rain* rain = RttiCast<Rain>(object))
        {
            mRain.Add(rain);
        }
    }
    if (mRain.GetCount() > 0)
    {
        // The rain's materials join the scene's objects, so that they leave the database with them; loading sends
        // MsgPostLoad only, and the rain finds its materials and makes its pool on MsgInit.
        if (!LoadBinaryFile(Rain::kMaterialFile, database, nullptr, &mLoaded, nullptr, nullptr))
        {
            ReportUnder("Scene", "The rain's materials \"%s\" cannot be read; the rain is not drawn",
                        Rain::kMaterialFile);
        }
        MsgInit init;
        init.mTargetDatabase = database;
        for (Rain* rain : mRain)
        {
            rain->OnInit(init);
        }
    }
    // The sky's nodes leave the scene's database for the sky scene's own before the zones are filed.
    if (mSkyScene != nullptr)
    {
        mSkyScene->Initialize();
    }
    if (mLooks)
    {
        mPostProcess = std::make_unique<PostProcessState>();
        mPostProcess->SetPreset(PostProcessState::FindPreset(String(kLookPreset)), 0.0f);
        if (auto* fade = RttiCast<FadeResource>(
                database->FindObject(&FadeResource::StaticClassDescriptor, String(kStartFade), String(), false)))
        {
            // Not added to the database: the runner's reference is the only one, as the game system's is.
            mFade = Counted<CoreObject>(fade->CreateInstance(database, false));
        }
    }
    mZones.Rebuild(*database);
    if (mZones.GetZones().GetCount() == 0)
    {
        ReportUnder("Scene", "The scene \"%s\" holds no zone", name);
        Unload();
        return false;
    }
    Box floors = Box::Empty;
    for (CoreObject* object : mLoaded)
    {
        if (SceneRoom* room = RttiCast<SceneRoom>(object))
        {
            room->GetBounds(floors);
        }
    }
    mCrates.Create(database, floors);
    if (!mFigure.Create(kFigureFile, kFigureStatesFile, database, Vector3(kFigureLoopX, kFigureLoopY, floors.mMin.z),
                        kFigureLoopRadius) ||
        !mRagdoll.Create(Vector3(kRagdollX, kRagdollY, floors.mMin.z + kRagdollDrop), kRagdollTurn, kRagdollTip))
    {
        Unload();
        return false;
    }
    mShadow.Create(mLoaded);
    mParticles.Create(database, mLoaded);
    // The columns only show the streaming off; a scene without them (reported by Create) still runs.
    (void)mColumns.Create(SceneColumns::kFile, database, SceneColumns::kPlaces, SceneColumns::kPlaceCount);
    return true;
}

void SceneRunner::Unload()
{
    mParticles.Destroy();
    mColumns.Destroy();
    mRagdoll.Destroy();
    mFigure.Destroy();
    mCrates.Destroy();
    mShadow.Destroy();
    mLighting.RemoveAllObjects();
    mCaptions.Clear(false);
    mFade = nullptr;
    mPostProcess.reset();
    // The stream is the sound's: the zones let it go with the scene.
    SetAmbience(nullptr);
    mAmbientZones = nullptr;
    // The sky scene's world goes, and the sky's nodes with it; the scene object itself leaves with the others.
    if (mSkyScene != nullptr)
    {
        mSkyScene->Clear();
    }
    mSkyScene = nullptr;
    mSky = nullptr;
    mGrass.Clear(false);
    mRain.Clear(false);
    if (mDatabase != nullptr)
    {
        mDatabase->RemoveObjects(mLoaded);
        mZones.Rebuild(*mDatabase);
    }
    for (CoreObject* object : mLoaded)
    {
        object->Release();
    }
    mLoaded.Clear(false);
    mDatabase = nullptr;
}

void SceneRunner::SetAmbience(InterleavedSoundStream* stream)
{
    if (mAmbientZones != nullptr)
    {
        mAmbientZones->Initialize(stream);
    }
}

FadeInstance* SceneRunner::GetFade() const
{
    return RttiCast<FadeInstance>(mFade.Get());
}

void SceneRunner::SetCamera(const Vector3& eye, float yaw, float pitch)
{
    mFreeCamera = true;
    mEye = eye;
    mYaw = yaw;
    mPitch = pitch;
}

void SceneRunner::PlaceCameraOnPath()
{
    const float t = float(mTick) * kStep;
    mEye = Vector3(0.0f, std::min(kPathStartY + kPathSpeed * float(mTick), kPathEndY), kEyeHeight);
    mYaw = kSweepAngle * std::sin(kSweepRate * t);
    mPitch = 0.0f;
}

void SceneRunner::Step()
{
    ++mTick;
    mCrates.Step(kStep);
    mFigure.Step(kStep);
    mRagdoll.Step(kStep);
    mParticles.Step(kStep);
    // The rain moves in the box of the view drawn last, at a fixed step per update.
    MsgUpdate update;
    update.mCounter = int32_t(mTick);
    update.mTime = float(mTick) * kStep;
    update.mDelta = kStep;
    update.mTargetDatabase = mDatabase;
    for (Rain* rain : mRain)
    {
        rain->OnUpdate(update);
    }
    if (mSkyScene != nullptr)
    {
        mSkyScene->Update(update);
    }
    if (mAmbientZones != nullptr)
    {
        Array<Vector3> listeners;
        listeners.Add(mEye);
        mAmbientZones->Update(listeners, kStep);
    }
    if (mPostProcess != nullptr)
    {
        // As the game's frame: the fade's values at the time it had reached, then its time moved on; then the looks.
        if (FadeInstance* fade = GetFade())
        {
            fade->ApplyFilter(*mPostProcess);
            (void)fade->Advance(kStep);
        }
        mPostProcess->Update(update);
    }
    if (!mFreeCamera)
    {
        PlaceCameraOnPath();
    }
    mColumns.Stream(mEye, uint32_t(kStep * 1000.0f));
}

void SceneRunner::Draw(int width, int height)
{
    const Vector3 forward(std::sin(mYaw) * std::cos(mPitch), std::cos(mYaw) * std::cos(mPitch), std::sin(mPitch));
    const Vector3 side(std::cos(mYaw), -std::sin(mYaw), 0.0f);
    const Vector3 up = Vector3::Cross(side, forward);
    GameViewCamera camera;
    camera.mTransform.SetRow3(0, side);
    camera.mTransform.SetRow3(1, forward);
    camera.mTransform.SetRow3(2, up);
    camera.mTransform.SetRow3(3, mEye);
    camera.mFieldOfView = kFieldOfView;
    camera.mNear = kNearPlane;
    camera.mFar = kFarPlane;
    // The frame's update message as the game system sends it: the step count and the time step.
    MsgUpdate message;
    message.mCounter = mTick;
    message.mDelta = kStep;
    GameViewWorld world;
    world.mDatabase = mDatabase;
    world.mLighting = &mLighting;
    world.mVisibility = &mZones;
    world.mQueue = &mQueue;
    world.mSky = mSkyScene != nullptr ? nullptr : mSky;
    world.mSkyScene = mSkyScene;
    const IntRect viewport = {0, 0, width, height};

    RenderPass::ResetRenderState();
    mView.Prepare(message, camera, viewport, world);
    mParticles.SetView(*mView.GetRenderView().mViewVolume);
    mView.SetCamera(viewport);
    mView.DrawSky(world);
    {
        // The spot's shadow is cast by the pillar, which the zones do not hold.
        SceneShadow::Casting casting(mShadow);
        mView.DrawWorld(world);
    }
    RenderView& view = mView.GetRenderView();
    mDrawn = mZones.GetVisibleSet().GetCount();
    mCrates.Draw(&mLighting);
    mFigure.Draw(view);
    mRagdoll.Draw(&mLighting);
    mShadow.Draw(view);
    mColumns.Draw(view);
    for (Grass* grass : mGrass)
    {
        grass->Draw(&view);
    }
    for (Rain* rain : mRain)
    {
        rain->Draw(&view);
    }
    // Last, as they do not write depth: what is drawn after them would cover them.
    mParticles.Draw(view, mLighting);
    if (mPostProcess != nullptr)
    {
        mPostProcess->Draw();
    }
    for (SceneCaption* caption : mCaptions)
    {
        caption->Draw();
    }
}

#pragma once

#include "base/containers/Array.h"
#include "base/containers/Counted.h"
#include "base/math/Vector.h"
#include "effects/post/PostProcessState.h"
#include "game/system/GameView.h"
#include "lighting/LightingManager.h"
#include "lighting/queue/RenderQueue.h"
#include "lighting/zones/ZoneManager.h"
#include "tools/sceneview/SceneColumns.h"
#include "tools/sceneview/SceneCrates.h"
#include "tools/sceneview/SceneFigure.h"
#include "tools/sceneview/SceneParticles.h"
#include "tools/sceneview/SceneRagdoll.h"
#include "tools/sceneview/SceneShadow.h"

#include <cstdint>
#include <memory>

class AmbientSoundZoneManager;
class CoreObject;
class FadeInstance;
class InterleavedSoundStream;
class ObjectDatabase;
class SceneCaption;
class Grass;
class Rain;
class SkyBox;
class SkyScene;
struct GsPicture;

// The sample scene as sceneview and bench/scene run it. Load reads the scene's object file (a resource name below the
// locator's root, without ".Core") into the database through LoadBinaryFile: its zones (whose static meshes are its
// rooms) and portal go to a zone manager, its lights to a lighting manager, its captions are drawn over the frame;
// its static mesh instances (the disc's crate and pillar meshes) stand in its zones; crates (SceneCrates) fall onto
// its rooms' floors; a figure (SceneFigure, its files beside the scene's) walks a loop
// in the first room, and a ragdoll (SceneRagdoll) falls limp onto its floor beside it; a pillar (SceneShadow) stands
// in the spot's light and casts its shadow on the second room's floor; columns (SceneColumns) stream their levels of
// detail (a scene without their file runs without them, reported); its particle systems (a fire and a smoke column,
// SceneParticles) stand in its first zone and are stepped by their manager, the scene's camera their camera. Each
// frame's view is drawn as the game draws a player's view (GameView): the scene's sky box (its faces the disc's sky
// mesh's materials) first, around the eye at the far plane, then the lights assigned and the zone manager's walk from
// the eye's zone through the portal into the render queue; what is the scene's own (crates, figure, ragdoll, pillar,
// columns, particles, captions) is drawn after it. A scene with a sky scene (SkyScene) hands its sky nodes to it at
// Load and draws its pass instead of the sky box. With the looks on (SetLooks), the view gets the post-process of the
// scene's preset "Default" after the scene and before the captions, and the scene's fade "LevelStart" blends its
// filter in from the first step, as a level's start fade does. The scene's ambient sound zones set the levels of the
// ambience stream handed to SetAmbience (SceneSound's) at every step, the camera their listener. The camera follows a
// fixed path unless the caller moves it. Needs the renderer initialised and the scene's classes registered. Main thread
// only.
class SceneRunner
{
public:
    // The fixed step of the simulation, in seconds.
    static constexpr float kStep = 1.0f / 60.0f;

    // Registers what the game registers at start-up, with the same libraries' functions in the same order, so that the
    // scene runs the engine as the game does; then the scene's own rooms and captions.
    static void RegisterClasses();

    SceneRunner();
    ~SceneRunner();
    SceneRunner(const SceneRunner&) = delete;
    SceneRunner& operator=(const SceneRunner&) = delete;

    // False, with a report, when the file cannot be read or holds no zone.
    [[nodiscard]] bool Load(const char* name, ObjectDatabase* database);
    // Releases what Load read.
    void Unload();

    // Advances the scene by one fixed step; the camera moves along its path unless it is free.
    void Step();
    // Draws the frame into the frame begun (after its clear).
    void Draw(int width, int height);

    // The post-process and the start fade, from the next Load on (off until asked: they grade every pixel drawn).
    void SetLooks(bool on) { mLooks = on; }

    // The stream whose channels the scene's ambient sound zones drive (null: none, letting the last one go); after
    // Load, and given back (null) before the stream's sound stops.
    void SetAmbience(InterleavedSoundStream* stream);
    AmbientSoundZoneManager* GetAmbientZones() const { return mAmbientZones; }

    // A free camera: the caller places it (Step then leaves it alone).
    void SetCamera(const Vector3& eye, float yaw, float pitch);
    const Vector3& GetEye() const { return mEye; }
    float GetYaw() const { return mYaw; }
    float GetPitch() const { return mPitch; }

    // The drawables the last Draw queued.
    int GetDrawnCount() const { return mDrawn; }
    ZoneManager& GetZoneManager() { return mZones; }
    const SceneCrates& GetCrates() const { return mCrates; }
    const SceneFigure& GetFigure() const { return mFigure; }
    const SceneRagdoll& GetRagdoll() const { return mRagdoll; }
    const SceneShadow& GetShadow() const { return mShadow; }
    SceneColumns& GetColumns() { return mColumns; }
    const SceneParticles& GetParticles() const { return mParticles; }
    LightingManager& GetLighting() { return mLighting; }
    // The scene's sky box (null when it has none) and the view the last Draw drew.
    SkyBox* GetSky() const { return mSky; }
    SkyScene* GetSkyScene() const { return mSkyScene; }
    // The view's post-process and the fade playing; null while the looks are off.
    PostProcessState* GetPostProcess() const { return mPostProcess.get(); }
    FadeInstance* GetFade() const;
    const Array<Grass*>& GetGrass() const { return mGrass; }
    const Array<Rain*>& GetRain() const { return mRain; }
    const RenderView& GetView() const { return mView.GetRenderView(); }

private:
    void PlaceCameraOnPath();

    ObjectDatabase* mDatabase = nullptr;
    // The object file loader's list of what it loaded: one reference per entry, handed out by the loader and given
    // back by hand when the objects leave the database.
    Array<CoreObject*> mLoaded;
    Array<SceneCaption*> mCaptions;
    SkyBox* mSky = nullptr;
    SkyScene* mSkyScene = nullptr;
    // The manager of the scene database's ambient sound zones.
    AmbientSoundZoneManager* mAmbientZones = nullptr;
    bool mLooks = false;
    std::unique_ptr<PostProcessState> mPostProcess;
    Counted<CoreObject> mFade;
    Array<Grass*> mGrass;
    Array<Rain*> mRain;
    ZoneManager mZones;
    LightingManager mLighting;
    SceneCrates mCrates;
    SceneFigure mFigure;
    SceneRagdoll mRagdoll;
    SceneShadow mShadow;
    SceneColumns mColumns;
    SceneParticles mParticles;
    BasicRenderQueue mQueue;
    GameView mView;
    int mTick = 0;
    bool mFreeCamera = false;
    Vector3 mEye;
    float mYaw = 0.0f;
    float mPitch = 0.0f;
    int mDrawn = 0;
};

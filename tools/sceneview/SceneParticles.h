#pragma once

#include "base/containers/Array.h"
#include "base/math/ConvexVolume.h"
#include "core/world/CameraViewService.h"

class CoreObject;
class ObjectDatabase;
class LightingManager;
class ParticleSystemManager;
struct RenderView;

// The scene's particle systems (its fire and smoke column): the instances the scene's file placed are handed to the
// database's particle manager, which steps them every fixed step with its throttling as in the game, and are drawn
// after everything else of the frame (the scene's queue draws in the order it is handed its drawables, and particles
// write no depth, so a wall drawn after them would cover them, differently from run to run). The scene's
// camera stands in for the level's cameras (the manager's camera rule reads its view volume), installed while a
// scene is loaded. Main thread only.
class SceneParticles : public CameraViewService
{
public:
    SceneParticles() = default;
    ~SceneParticles() override;
    SceneParticles(const SceneParticles&) = delete;
    SceneParticles& operator=(const SceneParticles&) = delete;

    // Gives the database a particle manager when it has none; before the scene's file is read, so that the manager
    // takes the instances.
    static void AddManager(ObjectDatabase* database);
    // Lists the loaded instances that are active with the database's manager and installs the camera.
    void Create(ObjectDatabase* database, const Array<CoreObject*>& loaded);
    void Destroy();
    // Steps the particle systems by dt seconds.
    void Step(float dt);
    // The camera's view volume for the next step.
    void SetView(const ConvexVolume& volume)
    {
        mVolume = volume;
        mHaveView = true;
    }
    // The particles alive in the scene's systems.
    int CountParticles() const;
    // Lights and draws the instances that have particles, in the manager's order.
    void Draw(RenderView& view, LightingManager& lighting);

    void GetViewVolumes(ObjectDatabase* database, Array<ConvexVolume>& volumes) override;

private:
    ParticleSystemManager* mManager = nullptr;
    ConvexVolume mVolume;
    bool mHaveView = false;
    CameraViewService* mPrevious = nullptr;
    bool mInstalled = false;
};

#pragma once

#include "base/containers/Array.h"
#include "base/containers/Counted.h"
#include "base/math/ConvexVolume.h"
#include "base/math/Matrix.h"
#include "core/object/ClassRegistration.h"
#include "core/object/CoreObject.h"
#include "core/object/GlobalContext.h"
#include "core/world/WorldNode.h"

#include <cstdint>
#include <memory>

class LightingManager;
class MsgUpdate;
class ObjectDatabase;
class RenderQueue;
class VisibilitySystem;
struct RenderView;

// The camera the sky is drawn from: the level camera's place, direction and field of view, clipped at the sky's own
// near and far planes. Transform rows: side, viewing axis, up, position.
struct SkyCamera
{
    Matrix4x4 mTransform = Matrix4x4::Identity;
    float mFieldOfView = 75.0f;
    float mAspect = 1.0f;
    float mNear = 1.0f;
    float mFar = 2000.0f;
};

// A second, small world for the level's sky objects, drawn before the level with a camera of its own so that the sky
// has its own near and far planes and never meets the level. Initialize moves the listed nodes out of the level's
// object database into one of the scene's own, with its own lighting manager, visibility system and render queue;
// the scene makes its world the current one (gGlobalContext) around each of its operations and puts the level's back
// afterwards. Nonmoving nodes without a parent are re-centred on the viewer at every Render, so they look infinitely
// far away; moving nodes keep their places. Render ends with a depth clear (colour untouched) so that the level is
// drawn over the sky, and draws at zoom 1.0 whatever the view's zoom.
//
// The sky lights its objects with the lighting manager of its own database, not the level's that the view carries:
// it is a separate world, so sky objects never receive level lights or level shadow casters.
//
// Main thread only; Render and its depth clear inside an open frame.
class SkyScene : public CoreObject
{
    DROVMARK_DECLARE_CLASS(SkyScene)

public:
    static constexpr uint32_t kClassFlags = 4097;
    static constexpr int32_t kFogOn = 0x101;

    SkyScene() = default;
    ~SkyScene() override;

    // At level start, the level's database current: the nodes move into the scene's world. Again after Clear only.
    void Initialize();
    // At level end: the scene's world and every node in it are destroyed.
    void Clear();
    // Once per simulated frame: the message goes to every object of the scene's world.
    void Update(const MsgUpdate& message);
    // The sky camera follows the level camera (transform, field of view, aspect) within the sky's planes.
    void SyncCamera(const Matrix4x4& transform, float fieldOfView, float aspect);
    // Draws the sky for the level view seen from the level camera, then clears depth to the far plane.
    void Render(const RenderView& view, const Matrix4x4& cameraTransform, float fieldOfView, float aspect);

    void SetNonmovingObjects(const Array<WorldNode*>& nodes, int reason);
    void SetMovingObjects(const Array<WorldNode*>& nodes, int reason);

    bool IsInitialized() const { return mDatabase != nullptr; }
    ObjectDatabase* GetDatabase() const { return mDatabase.get(); }
    LightingManager* GetLightingManager() const { return mLighting; }
    VisibilitySystem* GetVisibilitySystem() const { return mVisibility.get(); }
    const SkyCamera& GetCamera() const { return mCamera; }
    // The renderer's zoom while Render has replaced it; 0 otherwise.
    float GetSavedZoom() const { return mSavedZoom; }

    float mNearPlane = 1.0f;
    float mFarPlane = 2000.0f;

private:
    SkyCamera mCamera;
    GlobalContext mContext;
    std::unique_ptr<ObjectDatabase> mDatabase;
    std::unique_ptr<VisibilitySystem> mVisibility;
    std::unique_ptr<RenderQueue> mQueue;
    LightingManager* mLighting = nullptr;
    Array<WorldNode*> mNonmoving;
    Array<WorldNode*> mMoving;
    Array<Counted<WorldNode>> mHeld;
    ConvexVolume mVolume;
    float mSavedZoom = 0.0f;
};

#pragma once

#include "base/math/ConvexVolume.h"
#include "base/math/IntRect.h"
#include "base/math/Matrix.h"
#include "mesh/drawable/RenderView.h"

#include <cstdint>

class DrawableObject;
class LightingManager;
class MsgUpdate;
class ObjectDatabase;
class RenderQueue;
class RenderZoneManager;
class SkyScene;
class VisibilitySystem;

// The camera a view is drawn from: its world transform (rows: side, viewing axis, up, position, the row-vector
// convention of the camera nodes), its vertical field of view in degrees and its near and far distances.
struct GameViewCamera
{
    Matrix4x4 mTransform = Matrix4x4::Identity;
    float mFieldOfView = 75.0f;
    float mNear = 0.1f;
    float mFar = 100.0f;
};

// What a view draws: the level's object database, its lighting manager, the visibility system that walks its zones,
// the render queue that walks into, its render zones, its sky box and its sky scene. Any of them may be null: the step
// that needs it is skipped (a level without a lighting manager keeps the lighting its drawables had; a level without a
// sky scene draws no sky pass and no depth clear after it).
struct GameViewWorld
{
    ObjectDatabase* mDatabase = nullptr;
    LightingManager* mLighting = nullptr;
    VisibilitySystem* mVisibility = nullptr;
    RenderQueue* mQueue = nullptr;
    RenderZoneManager* mRenderZones = nullptr;
    DrawableObject* mSky = nullptr;
    SkyScene* mSkyScene = nullptr;
};

// The drawing of one view of the level into the open frame: the game system draws each local player's view (and
// each extra view) through one, and sceneview draws its free camera's view through one, so both draw the world the
// same way. A frame runs Prepare, SetCamera, DrawSky and DrawWorld in that order; what the view drew last stays
// readable (GetRenderView) for the drawables' tests.
//
// DrawWorld assigns the lights before it sets the camera for the zone walk: the shadow projectors draw their casters
// from their lights with cameras of their own, so a camera set before them would be lost. The frame's begin, clear,
// end and present belong to the caller (the game system's DrawScene and EndFrame). Main thread only, inside an open
// frame of the renderer.
class GameView
{
public:
    // Fog as DrawWorld switches it off where no render zone fogs the view.
    static constexpr int32_t kFogOn = 257;
    static constexpr uint32_t kNoFogColour = 0xFF000000u;

    // The field of view at which visible and level-of-detail distances are taken as they are; the camera code's
    // global, which a program with a camera of its own may set to that camera's.
    static float sDefaultFieldOfView;

    // The renderer's zoom factor for a field of view in degrees: tan(default / 2) / tan(fov / 2), 1 at the default.
    static float ComputeZoomFactor(float fieldOfView);
    // Hands the renderer the zoom factor of the field of view (its distance scale).
    static void SetZoomFactor(float fieldOfView);

    // Fills the render view for the frame of the message (once per frame: time step, database, lighting manager), its
    // eye, viewing axis and clip volume from the camera, whose far distance the render zone at its position replaces;
    // sets the zoom factor from the camera's field of view. The aspect is the viewport's width over its height.
    void Prepare(const MsgUpdate& message, GameViewCamera& camera, const IntRect& viewport, const GameViewWorld& world);
    // Makes the prepared view the renderer's camera (projection and view matrix) and sets the viewport.
    void SetCamera(const IntRect& viewport);
    // The sky scene's pass from the view's camera (ending with its depth clear), then the sky box around the eye at
    // the far plane; nothing of either that the world lacks.
    void DrawSky(const GameViewWorld& world);
    // The lights assigned for what the view sees, the camera set again, the world matrix the identity, the fog of the
    // render zone at the eye (or none), then the visibility system's walk of the visible zones into the render queue.
    void DrawWorld(const GameViewWorld& world);

    RenderView& GetRenderView() { return mView; }
    const RenderView& GetRenderView() const { return mView; }
    const Matrix4x4& GetProjection() const { return mProjection; }
    const Matrix4x4& GetViewMatrix() const { return mViewMatrix; }
    int32_t GetFrameStamp() const { return mFrameStamp; }

private:
    // Fog from the render zone at the eye; off where none applies or the zone has none.
    void SetFogAtEye(const GameViewWorld& world);
    void ApplyCamera();

    RenderView mView;
    ConvexVolume mVolume;
    Matrix4x4 mProjection = Matrix4x4::Identity;
    Matrix4x4 mViewMatrix = Matrix4x4::Identity;
    // The prepared camera, for the sky scene's own camera to follow.
    Matrix4x4 mCameraTransform = Matrix4x4::Identity;
    float mFieldOfView = 75.0f;
    float mAspect = 1.0f;
    // The step count of the frame the view was last filled for: one frame may draw a view more than once.
    int32_t mFrameStamp = -1;
};

#include "game/system/GameView.h"

#include "base/math/ViewFrustum.h"
#include "core/object/MsgBase.h"
#include "effects/sky/SkyScene.h"
#include "lighting/LightingManager.h"
#include "lighting/queue/RenderQueue.h"
#include "lighting/visibility/VisibilitySystem.h"
#include "mesh/drawable/DrawableObject.h"
#include "render/core/HwRenderer.h"
#include "render/material/RenderZone.h"

#include <cmath>

namespace
{
// Degrees to radians as the camera code converts them.
constexpr float kRadiansPerDegree = 0.017453294f;
} // namespace

float GameView::sDefaultFieldOfView = 75.0f;

float GameView::ComputeZoomFactor(float fieldOfView)
{
    return std::tan(sDefaultFieldOfView * 0.5f * kRadiansPerDegree) / std::tan(fieldOfView * 0.5f * kRadiansPerDegree);
}

void GameView::SetZoomFactor(float fieldOfView)
{
    const float zoom = ComputeZoomFactor(fieldOfView);
    // A field of view of 0 or 180 degrees (or not a number) has no zoom: distances stay as they are.
    HwRenderer::Get()->SetDistanceScale(std::isfinite(zoom) && zoom > 0.0f ? zoom : 1.0f);
}

void GameView::Prepare(const MsgUpdate& message, GameViewCamera& camera, const IntRect& viewport,
                       const GameViewWorld& world)
{
    if (mFrameStamp != message.mCounter)
    {
        mFrameStamp = message.mCounter;
        mView.mTimeStep = message.mDelta;
    }
    // Always the current world's: the frame counter starts again with each level, so a first frame can carry the
    // stamp of the last level's, whose database is gone.
    mView.mDatabase = world.mDatabase;
    mView.mLightingManager = world.mLighting;
    const Vector3 eye = camera.mTransform.GetRow3(3);
    RenderZoneSettings zone;
    if (world.mRenderZones != nullptr && world.mRenderZones->GetSettingsAt(eye, zone))
    {
        camera.mFar = zone.mFarPlane;
    }
    SetZoomFactor(camera.mFieldOfView);

    const Vector3 forward = camera.mTransform.GetRow3(1);
    const Vector3 up = camera.mTransform.GetRow3(2);
    const int width = viewport.mX1 - viewport.mX0;
    const int height = viewport.mY1 - viewport.mY0;
    const float aspect = height > 0 ? float(width) / float(height) : 1.0f;
    ViewFrustum frustum;
    frustum.Set(eye, forward, up, ViewPerspective, camera.mNear, camera.mFar, camera.mFieldOfView, aspect);
    ConvexVolume::Build(mVolume, frustum);
    mProjection.SetPerspectiveFov(camera.mFieldOfView, aspect, camera.mNear, camera.mFar);
    mViewMatrix.InverseAffine(camera.mTransform);
    mCameraTransform = camera.mTransform;
    mFieldOfView = camera.mFieldOfView;
    mAspect = aspect;

    mView.mEyePosition = eye;
    mView.mDepthAxis = forward;
    mView.mViewVolume = &mVolume;
    // Each drawing of a view is a new one to the drawables, also a second view in one frame.
    ++mView.mDrawStamp;
}

void GameView::ApplyCamera()
{
    HwRenderer* renderer = HwRenderer::Get();
    renderer->SetCamera(kCamera3D);
    renderer->SetProjectionMatrix(mProjection);
    renderer->SetViewMatrix(mViewMatrix);
}

void GameView::SetCamera(const IntRect& viewport)
{
    ApplyCamera();
    HwRenderer::Get()->SetViewport(viewport);
}

void GameView::DrawSky(const GameViewWorld& world)
{
    if (world.mSkyScene != nullptr)
    {
        world.mSkyScene->Render(mView, mCameraTransform, mFieldOfView, mAspect);
        ApplyCamera();
    }
    if (world.mSky != nullptr)
    {
        world.mSky->Draw(&mView);
    }
}

void GameView::SetFogAtEye(const GameViewWorld& world)
{
    RenderZoneSettings zone;
    HwRenderer* renderer = HwRenderer::Get();
    if (world.mRenderZones != nullptr && world.mRenderZones->GetSettingsAt(mView.mEyePosition, zone) &&
        zone.mFogEnabled != 0)
    {
        renderer->SetFog(kFogOn, zone.mFogColour.GetValue(), zone.mFogStart, zone.mFogEnd);
        return;
    }
    renderer->SetFog(0, kNoFogColour, 0.0f, 1.0f);
}

void GameView::DrawWorld(const GameViewWorld& world)
{
    if (world.mLighting != nullptr)
    {
        world.mLighting->AssignLights(&mView);
    }
    ApplyCamera();
    HwRenderer::Get()->ResetWorldMatrix();
    SetFogAtEye(world);
    if (world.mVisibility != nullptr && world.mQueue != nullptr)
    {
        world.mVisibility->Draw(mView, *world.mQueue);
    }
}

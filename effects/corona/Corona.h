#pragma once

#include "base/containers/Counted.h"
#include "base/image/Colour.h"
#include "base/math/Box.h"
#include "core/object/ClassRegistration.h"
#include "mesh/drawable/GeometryObject.h"
#include "render/material/DrawableRenderState.h"
#include "render/material/Material.h"

#include <cstdint>
#include <memory>

class MsgInit;
struct StreamingRequest;
class VertexArray;

// A glow placed in a level: a camera-facing textured square drawn with a material and a colour, faded in and out as
// its line of sight to the camera is blocked or cleared (collision rays, tested at most every 0.3333 s from a random
// phase) and faded out beyond its fade distance. A corona not drawn in the previous frame drops its target to 0.
// Inert until MsgInit, which sets its bounds, material (the default one when none is given), render state and square.
// Drawn once per view, like the lights; main thread only, Draw inside an open frame.
class Corona : public GeometryObject
{
    DROVMARK_DECLARE_CLASS(Corona)

public:
    static constexpr float kTestInterval = 0.3333f;
    static constexpr int kMaxRays = 4;
    // Visibility below this is hidden, and a difference below it settles.
    static constexpr float kVisibilityEpsilon = 0.0078125f;

    Corona();
    ~Corona() override;

    const Box* GetLocalBounds() override { return &mLocalBounds; }
    const DrawableRenderState* GetRenderState() const override { return &mRenderState; }
    bool SetRenderState(const DrawableRenderState& state) override;
    void Prefetch(StreamingRequest* request) override;
    void Draw(RenderView* view) override;

    void OnInit(MsgInit& message);
    // The fraction of the test rays that reach the camera; the last result between tests.
    float TestVisibility(RenderView& view, float now);
    void SetSize(const float& size, int reason);
    int32_t GetSortOrderAttribute() const { return int32_t(mRenderState.GetSortOrder()); }
    void SetSortOrderAttribute(const int32_t& order, int) { mRenderState.SetSortOrder(order); }
    int32_t GetSortModeAttribute() const { return int32_t(mRenderState.GetSortMode()); }
    void SetSortModeAttribute(const int32_t& mode, int) { mRenderState.SetSortMode(mode); }
    Material* GetMaterial() const { return mMaterial.Get(); }
    void SetMaterial(Material* const& material, int) { mMaterial.Reset(material); }

    float GetVisibility() const { return mVisibility; }
    float GetTargetVisibility() const { return mTargetVisibility; }
    float GetFadeRate() const { return mFadeRate; }
    uint8_t GetDrawnAlpha() const { return mDrawnAlpha; }

    bool mRotate = true;
    float mAngleFactor = 1.0f;
    float mSize = 0.5f;
    bool mCollision = true;
    float mNextTestTime = 0.0f;
    int32_t mCollisionRays = 1;
    float mCollisionSize = 0.2f;
    float mFadeInTime = 0.25f;
    float mFadeOutTime = 0.25f;
    float mFadeDistance = 20.0f;
    Colour mColour = Colour(0xFFFFFFFFu);

private:
    float mVisibility = 0.0f;
    float mTargetVisibility = 0.0f;
    float mFadeRate = 0.0f;
    uint32_t mLastDrawnFrame = 0;
    uint8_t mDrawnAlpha = 0;
    DrawableRenderState mRenderState;
    Counted<Material> mMaterial;
    Box mLocalBounds = Box::Empty;
    std::unique_ptr<VertexArray> mQuad;
};

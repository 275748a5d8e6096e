#pragma once

#include "base/containers/Array.h"
#include "base/containers/Counted.h"
#include "base/image/Colour.h"
#include "base/math/Matrix.h"
#include "base/math/Random.h"
#include "base/math/Vector.h"
#include "core/object/ClassRegistration.h"
#include "mesh/drawable/GeometryObject.h"
#include "render/material/DrawableRenderState.h"
#include "render/material/MaterialPrimitiveInfo.h"

#include <cstdint>

class Material;
class MsgInit;
class MsgUpdate;

// Falling streaks filling the space in front of the viewer: a fixed pool of drops kept in the box of the view that
// drew the rain last (clip space with its depth, y, cut to -0.3..0.3). The box is measured with that view's near plane
// kept at least at kBoxNearPlane: the first-person camera's near plane of a centimetre would squeeze the band into
// the two centimetres before the eye, where a walking player passes every drop within a frame. Each drop moves at a
// fixed step per update, whatever the frame time, with a velocity relaxing towards a slowly turning wind; one that
// leaves the box is at once placed again at a random spot inside it, so the rain always surrounds the camera. "Base
// particles" steady drops are kept; up to "Windgush particles" gust drops, blown along the wind mirrored in x and y,
// come and go with a sum of sines against the highest value of it seen so far by any rain. Counts below 0 count as 0,
// and no gust is allowed before that highest value is above 0. Drawn as line segments with the "Raindrops" material of
// "effects/Rain/Rain" ("DropsOnLens" is only held). Main thread only.
class Rain : public GeometryObject
{
    DROVMARK_DECLARE_CLASS(Rain)

public:
    static constexpr uint32_t kClassFlags = 256;
    static constexpr float kStep = 0.03f;
    static constexpr const char* kMaterialFile = "effects/Rain/Rain";
    static constexpr float kBoxNearPlane = 1.0f;
    // Drawn with the blended effects, after the world's meshes, which would otherwise cover it.
    static constexpr int32_t kSortOrder = 14;

    struct Drop
    {
        Vector3 mPosition;
        int8_t mKind; // 0 steady, 1 gust, -1 free
        Vector3 mVelocity;
        float mStreakTime;
    };

    Rain();
    ~Rain() override;

    // The highest gust wave seen by any rain, back to 0 (for a new program run of the tests).
    static void ResetGustMaximum();
    // The gust limit for a wave value against the running maximum (which it raises).
    static int32_t ComputeGustLimit(float wave, int32_t windgushParticles);

    void OnInit(MsgInit& message);
    void OnUpdate(MsgUpdate& message);
    // One update at game time t with the view-projection of the view drawn last.
    void Step(float t, const Matrix4x4& viewProjection);
    void Spawn(Drop& drop);
    // The projection the drop box is measured with: a perspective one with its near plane moved out to kBoxNearPlane
    // when it is nearer (same far plane and angles); an orthographic one as it is.
    static Matrix4x4 BoxProjection(const Matrix4x4& projection);

    const Box* GetLocalBounds() override { return &Box::Infinite; }
    void Draw(RenderView* view) override;
    const DrawableRenderState* GetRenderState() const override;
    bool SetRenderState(const DrawableRenderState& state) override;

    const Array<Drop>& GetDrops() const { return mDrops; }
    int32_t GetLiveCount(int kind) const { return mLive[kind]; }
    int32_t GetGustLimit() const { return mGustLimit; }
    const Vector3& GetWind(int which) const { return mWind[which]; }
    Material* GetRaindrops() const { return mRaindrops.Get(); }
    // The view-projection the next update keeps the drops in: that of the view which drew the rain last, taken while
    // it drew (later passes of a frame change the renderer's matrices); the renderer's own before the first drawing.
    Matrix4x4 GetBoxViewProjection() const;

    Vector3 mDirection = Vector3(1.0f, 1.0f, -1.0f);
    float mSpeed = 10.0f;
    float mTurbulence = 1.0f;
    float mErraticness = 1.0f;
    float mStabilization = 1.0f;
    float mWindgushFrequency = 1.0f;
    Colour mColour = Colour(200, 200, 200, 64);
    float mLength = 0.5f;
    int32_t mBaseParticles = 125;
    int32_t mWindgushParticles = 75;

private:
    Counted<Material> mDropsOnLens;
    Counted<Material> mRaindrops;
    MaterialPrimitiveInfo mPrimitive;
    Matrix4x4 mViewProjection = Matrix4x4::Identity;
    Matrix4x4 mInverse = Matrix4x4::Identity;
    Matrix4x4 mDrawnView = Matrix4x4::Identity;
    Matrix4x4 mDrawnProjection = Matrix4x4::Identity;
    bool mDrawn = false;
    DrawableRenderState mRenderState;
    Vector3 mMirrored;
    Array<Drop> mDrops;
    int32_t mSteadyLimit = 0;
    int32_t mGustLimit = 0;
    int32_t mLive[2] = {0, 0};
    Vector3 mAngles[2];
    Vector3 mWind[2];
    uint32_t mSeed = 0;
    Noise mNoise;
};

#pragma once

#include "base/math/Vector.h"
#include "lighting/projectors/Projector.h"
#include "mesh/drawable/RenderView.h"
#include "render/core/HwTexture.h"

#include <cstdint>

class DrawableObject;
class Light;
struct RenderTarget;

// A dynamic shadow as a projected texture. The lighting manager takes one of its pool of eight per (light, caster)
// pair, hands it the light, the caster and the view, marks it changed and asks it to prepare its layer. Preparing fits
// a texture projector to the caster as the light sees it (spot lights: the light's own cone; omni lights: a
// perspective frustum from the light through the caster's box; directional lights: a parallel box around the caster),
// draws the caster from the light into the projector's own 64 x 64 target (a pass nested in the frame being drawn) and
// projects that image with the shadow mode, which darkens receivers by the image's alpha. The projector's own volume
// gains the plane through the caster's side facing the light, so receivers between the light and the caster get no
// shadow; the layer's clip volume does not. After preparing, the projector marks itself changed so the next query fits
// afresh; the fitted state stays until then.
//
// On this host the shadow view is built from the fitted frustum directly: its zoom stands in for the shared shadow
// camera of the engine. Light and caster are plain pointers, valid for the frame that set them. Main thread only.
class ShadowProjector : public TextureProjector
{
    DROVMARK_DECLARE_CLASS(ShadowProjector)

public:
    static constexpr int32_t kTargetSize = 64;
    // RGBA8 with red in the low byte.
    static constexpr int32_t kTargetSurfaceFormat = 5;
    // The unnamed blend mode 10: destination times one minus the source alpha.
    static constexpr int32_t kShadowBlendMode = kBlendUnnamed10;
    static constexpr float kSpotNear = 0.01f;
    static constexpr float kSpotFar = 100.0f;
    static constexpr float kOmniMinimumDistance = 0.01f;
    static constexpr float kOmniNear = 0.1f;
    static constexpr float kOmniFarMargin = 20.0f;
    static constexpr float kMinimumFov = 0.1f;
    static constexpr float kMaximumFov = 176.0f;
    static constexpr float kDirectionalNear = 0.1f;
    static constexpr float kDirectionalFarMargin = 2.0f;
    static constexpr float kDirectionalBackOff = 1.1f;
    static constexpr float kDirectionalZoomScale = 1.01f;
    static constexpr float kDirectionalMinimumRadius = 0.001f;

    ShadowProjector();
    ~ShadowProjector() override;

    Matrix4x4 GetWorldTransform() override;
    void SetChanged() override;
    Box GetLocalBox() override;
    bool PrepareLayer(int index) override;

    // Fits the projector to the caster as the light sees it; false with no light or caster, an omni light at the
    // caster's centre, or a light of another kind.
    bool UpdateShadowProjection();
    // Draws the caster from the light into the target; false when the target cannot be made.
    bool RenderShadowTexture();

    // What the lighting manager hands over before preparing.
    void Assign(Light* light, DrawableObject* caster, const RenderView& view);
    void ClearAssignment();

    Light* GetLight() const { return mLight; }
    DrawableObject* GetCaster() const { return mCaster; }
    const Vector4& GetShadowPlane() const { return mShadowPlane; }
    float GetCameraZoom() const { return mCameraZoom; }
    RenderTarget* GetRenderTarget() const { return mRenderTarget; }
    bool IsShadowValid() const { return mShadowValid != 0; }

private:
    // The light's frame as the projector's transform.
    void TakeLightTransform(const Light& light);
    bool FitOmni(Light& light, const Box& casterBox);
    void FitDirectional(const Light& light, const Box& casterBox);
    // The view the caster is drawn with: the fitted frustum at the projector's transform, zoomed.
    void BuildShadowView(Matrix4x4& projection, Matrix4x4& view);

    Light* mLight = nullptr;
    DrawableObject* mCaster = nullptr;
    RenderView mShadowView;
    RenderTarget* mRenderTarget = nullptr;
    // The target as a texture the projected pass samples.
    HwTexture mTargetTexture;
    uint8_t mShadowValid = 0;
    Vector4 mShadowPlane;
    float mCameraZoom = 1.0f;
};

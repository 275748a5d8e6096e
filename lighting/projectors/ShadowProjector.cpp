/*
 * Fits a texture projector to one caster as one light sees it and draws that caster into the
 * texture being projected. PrepareLayer drives the sequence: fit if stale, let the base prepare
 * its layer, add the shadow plane, mark the fit stale, then render. mShadowValid carries that
 * state, and GetWorldTransform and GetLocalBox also fit on demand while it is zero. The render
 * reads the fitted fields rather than the light, so it must follow a fit, and it works only inside
 * an open frame.
 */
#include "lighting/projectors/ShadowProjector.h"

#include "base/math/ViewFrustum.h"
#include "core/object/AttributeRecord.h"
#include "lighting/Light.h"
#include "mesh/drawable/DrawableObject.h"
#include "render/DrawList.h"
#include "render/RenderPass.h"

#include <algorithm>
#include <cmath>

namespace
{

constexpr float kDegreesPerRadian = 57.295776f;
constexpr int kAxes = 3;
constexpr int kBoxCorners = 8;

// The box of the points (an invalid box for none).
Box BoxOfPoints(const Vector3* points, int count)
{
    Box box = Box::Empty;
    for (int i = 0; i < count; ++i)
    {
        for (int axis = 0; axis < kAxes; ++axis)
        {
            box.mMin[axis] = std::min(box.mMin[axis], points[i][axis]);
            box.mMax[axis] = std::max(box.mMax[axis], points[i][axis]);
        }
    }
    return box;
}

Vector3 Centre(const Box& box)
{
    return (box.mMin + box.mMax) * 0.5f;
}

// Half the box's diagonal, the radius of the sphere around it: a flat box of 2 by 2 by 0 gives
// about 1.414.
float HalfExtentLength(const Box& box)
{
    return ((box.mMax - box.mMin) * 0.5f).Length();
}

} // namespace

DROVMARK_DEFINE_CLASS(ShadowProjector, TextureProjector) {}

ShadowProjector::ShadowProjector() = default;

ShadowProjector::~ShadowProjector()
{
    // This class's members are destroyed before the base destructor runs, so the inherited layer
    // must drop its pointer to mTargetTexture first.
    mLayer.mTexture = nullptr;
    mLayer.mTextured = 0;
    RenderPass::DestroyRenderTarget(mRenderTarget, 1);
    mRenderTarget = nullptr;
    ClearAssignment();
}

// Does not mark the fit stale: a caller handing over a new pair while a fit is still valid must
// also call SetChanged.
void ShadowProjector::Assign(Light* light, DrawableObject* caster, const RenderView& view)
{
    mLight = light;
    mCaster = caster;
    mShadowView = view;
}

void ShadowProjector::ClearAssignment()
{
    mLight = nullptr;
    mCaster = nullptr;
}

Matrix4x4 ShadowProjector::GetWorldTransform()
{
    if (mShadowValid == 0)
    {
        UpdateShadowProjection();
    }
    return TextureProjector::GetWorldTransform();
}

// Also makes the fit stale, so UpdateShadowProjection has to set mShadowValid again after each
// call.
void ShadowProjector::SetChanged()
{
    mShadowValid = 0;
    TextureProjector::SetChanged();
}

Box ShadowProjector::GetLocalBox()
{
    if (mShadowValid == 0)
    {
        UpdateShadowProjection();
    }
    return TextureProjector::GetLocalBox();
}

void ShadowProjector::TakeLightTransform(const Light& light)
{
    SetLocalTransform(light.GetLocalTransform());
}

// With no light or caster the flag stays as it was, so the next query tries again. An omni light
// that is too close, or a light of another kind, leaves the flag set, and no new attempt is made
// until SetChanged.
bool ShadowProjector::UpdateShadowProjection()
{
    if (mCaster == nullptr || mLight == nullptr)
    {
        return false;
    }
    // Set before the fitting, so a GetWorldTransform or GetLocalBox call reached from the steps
    // below does not start a second fit.
    mShadowValid = 1;
    mScale = 1.0f;
    mCameraZoom = 1.0f;
    Light& light = *mLight;
    if (SpotLight* spot = RttiCast<SpotLight>(&light))
    {
        TakeLightTransform(light);
        SetChanged();
        mShadowValid = 1;
        mFov = spot->GetConeAngle();
        mNearDistance = kSpotNear;
        mFarDistance = kSpotFar;
        mPerspective = true;
        const Vector3 forward = light.GetLocalTransform().GetRow3(1);
        const Vector3 position = light.GetLocalTransform().GetRow3(3);
        // The plane passes through the light itself, and points ahead of the light give positive
        // values.
        mShadowPlane = Vector4(forward, -Vector3::Dot(forward, position));
    }
    else
    {
        Box casterBox = Box::Empty;
        mCaster->GetBounds(casterBox);
        if (RttiCast<OmniLight>(&light) != nullptr)
        {
            if (!FitOmni(light, casterBox))
            {
                return false;
            }
        }
        else if (RttiCast<DirectionalLight>(&light) != nullptr)
        {
            FitDirectional(light, casterBox);
        }
        else
        {
            return false;
        }
    }
    mAlphaModulate = kDefaultAlpha;
    // Rebuilds the projection from the fitted attributes.
    SetChanged();
    mShadowValid = 1;
    return true;
}

bool ShadowProjector::FitOmni(Light& light, const Box& casterBox)
{
    const Vector3 centre = Centre(casterBox);
    const Vector3 position = light.GetWorldPosition();
    Vector3 d = centre - position;
    if (d.Length() < kOmniMinimumDistance)
    {
        return false;
    }
    d.Normalise();
    // At right angles to d, and never zero, because the branch uses the larger of y and z: d = (1,
    // 0, 0) fails the test and gives (0, 1, 0).
    Vector3 right = std::fabs(d.y) < std::fabs(d.z) ? Vector3(-d.z, 0.0f, d.x) : Vector3(-d.y, d.x, 0.0f);
    right.Normalise();
    const Vector3 up = Vector3::Cross(d, right);
    Matrix4x4 transform = Matrix4x4::Identity;
    transform.SetRow3(0, right);
    transform.SetRow3(1, d);
    transform.SetRow3(2, up);
    transform.SetRow3(3, position);
    SetLocalTransform(transform);

    // The caster's corner nearest the light.
    Vector3 nearest;
    for (int axis = 0; axis < kAxes; ++axis)
    {
        nearest[axis] = position[axis] < centre[axis] ? casterBox.mMin[axis] : casterBox.mMax[axis];
    }
    mShadowPlane = Vector4(d, -Vector3::Dot(d, nearest));
    const Vector3 normal(mShadowPlane.x, mShadowPlane.y, mShadowPlane.z);
    // Signed distance of the light from the plane. As d points away from the light, it is negative
    // while the light is in front of the caster.
    const float lightSide = Vector3::Dot(normal, position) + mShadowPlane.w;

    // The corners seen from the light, on the plane.
    Vector3 corners[kBoxCorners];
    casterBox.GetCorners(corners);
    Vector3 projected[kBoxCorners];
    int count = 0;
    for (const Vector3& corner : corners)
    {
        const Vector3 ray = corner - position;
        const float along = Vector3::Dot(normal, ray);
        // A ray parallel to the plane never meets it, so that corner is left out instead of
        // dividing by zero.
        if (along != 0.0f)
        {
            // With the light at the origin and a box from (-1, 4, -1) to (1, 6, 1), the plane is y
            // = 4 and lightSide is -4. Corner (1, 6, 1) has along = 6, is scaled by 4/6 and lands
            // at (0.67, 4, 0.67).
            projected[count++] = position + ray * (-lightSide / along);
        }
    }
    const float r2 = count > 0 ? HalfExtentLength(BoxOfPoints(projected, count)) : 0.0f;
    const float distance = std::fabs(lightSide);
    // In degrees. The same example has r2 = 1.414 and distance = 4, which gives about 38.9. The
    // clamp keeps the angle above zero when the points coincide and below 180 when they spread
    // wide at a short distance.
    mFov = std::clamp(2.0f * std::atan2(r2, distance) * kDegreesPerRadian, kMinimumFov, kMaximumFov);
    mNearDistance = kOmniNear;
    mFarDistance = distance + kOmniFarMargin;
    mPerspective = true;
    return true;
}

void ShadowProjector::FitDirectional(const Light& light, const Box& casterBox)
{
    Matrix4x4 transform = light.GetLocalTransform();
    const Vector3 forward = transform.GetRow3(1);
    Vector3 farCorner;
    for (int axis = 0; axis < kAxes; ++axis)
    {
        // Picks the corner lowest along forward, the first one the light reaches: forward (0, 0,
        // -1) takes the maximum z.
        farCorner[axis] = forward[axis] < 0.0f ? casterBox.mMax[axis] : casterBox.mMin[axis];
    }
    mShadowPlane = Vector4(forward, -Vector3::Dot(forward, farCorner));
    const Vector3 centre = Centre(casterBox);
    const float r1 = HalfExtentLength(casterBox);
    // Backing off by 1.1 radii puts the near side of the box's sphere 0.1 radius ahead of the view
    // position, given a forward of unit length.
    transform.SetRow3(3, centre - forward * (r1 * kDirectionalBackOff));
    SetLocalTransform(transform);

    Vector3 corners[kBoxCorners];
    casterBox.GetCorners(corners);
    for (Vector3& corner : corners)
    {
        // Slides the corner along forward onto the shadow plane, so the caster's depth along the
        // light does not widen the fit.
        corner = corner - forward * (Vector3::Dot(forward, corner) + mShadowPlane.w);
    }
    const float r = HalfExtentLength(BoxOfPoints(corners, kBoxCorners));
    mNearDistance = kDirectionalNear;
    mFarDistance = r + kDirectionalFarMargin;
    mPerspective = false;
    mWidth = 2.0f * r;
    mHeight = 2.0f * r;
    // BuildShadowView passes the frustum no width, so the size of the parallel view enters through
    // this zoom: r = 2 gives 0.505. A radius near zero falls back to 1 rather than dividing by it.
    mCameraZoom = r > kDirectionalMinimumRadius ? kDirectionalZoomScale / r : 1.0f;
}

bool ShadowProjector::PrepareLayer(int index)
{
    if (mShadowValid == 0)
    {
        // Without a fit the previous projection is prepared and drawn.
        (void)UpdateShadowProjection();
    }
    // The image does not come from the texture attribute: RenderShadowTexture points the layer
    // straight at the rendered target.
    SetTexture(nullptr, kAttributeReasonDefault);
    mTestBackFaces = false;
    mClipFrustum = true;
    mBlendMode = kShadowBlendMode;
    TextureProjector::PrepareLayer(index);
    mVolume.mPlanes.Add(mShadowPlane);
    mVolume.mCornerTests.Clear(false);
    // The next query fits and projects afresh; what was prepared stays until then.
    SetChanged();
    return RenderShadowTexture();
}

// Reads the fitted fields and GetLocalTransform, not the overrides that fit again, so it still
// sees the fit PrepareLayer has just marked stale. It also overwrites the eye and depth axis in
// the stored view, which the caster is then drawn with.
void ShadowProjector::BuildShadowView(Matrix4x4& projection, Matrix4x4& view)
{
    const Matrix4x4& transform = GetLocalTransform();
    ViewFrustum frustum;
    frustum.Set(transform.GetRow3(3), transform.GetRow3(1), transform.GetRow3(2),
                mPerspective ? ViewPerspective : ViewOrthographic, mNearDistance, mFarDistance, mFov, 1.0f);
    frustum.Zoom(mCameraZoom);
    frustum.GetMatrix(projection, ViewProjection);
    frustum.GetMatrix(view, ViewOrientation | ViewPosition);
    mShadowView.mEyePosition = frustum.mPosition;
    mShadowView.mDepthAxis = frustum.mForward;
}

bool ShadowProjector::RenderShadowTexture()
{
    if (!RenderPass::IsInFrame())
    {
        // Outside a frame the pass would open and show a frame of its own.
        return false;
    }
    // Target and texture are made on first use and kept. If the texture fails the target is
    // destroyed too, so a target that is not null means both exist, and the next call retries
    // both.
    if (mRenderTarget == nullptr)
    {
        mRenderTarget = RenderPass::CreateRenderTarget({kTargetSize, kTargetSize, kTargetSurfaceFormat, {}});
        if (mRenderTarget == nullptr)
        {
            return false;
        }
        if (!mTargetTexture.Create({kTargetSize, kTargetSize, kTargetSurfaceFormat, 0}, 0,
                                   int(mRenderTarget->GetPage()), kGsHeapTargets))
        {
            RenderPass::DestroyRenderTarget(mRenderTarget, 1);
            mRenderTarget = nullptr;
            return false;
        }
    }
    mLayer.mTexture = &mTargetTexture;
    mLayer.mTextured = 1;

    Matrix4x4 projection;
    Matrix4x4 view;
    BuildShadowView(projection, view);
    RenderPass::SetRenderTarget(mRenderTarget);
    RenderPass::BeginFrame();
    RenderPass::SetViewportBounds(0, 0, kTargetSize, kTargetSize);
    RenderPass::Clear(1, 0, 0, 1.0f);
    RenderPass::SetCamera(kCamera3D);
    DrawList::ResetWorldMatrix();
    RenderPass::SetProjectionMatrix(projection);
    RenderPass::SetViewMatrix(view);
    DrawList::SetClipFlags(0);
    if (mCaster != nullptr)
    {
        // The silhouette needs no lighting: the caster draws with an empty record and gets its own back.
        const LightingRecord saved = mCaster->GetLightInfo();
        mCaster->GetLightInfo().Reset();
        mCaster->Draw(&mShadowView);
        mCaster->GetLightInfo() = saved;
    }
    RenderPass::EndFrame();
    return true;
}

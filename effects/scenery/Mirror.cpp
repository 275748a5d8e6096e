/*
 * Places and draws a flat panel or a mesh standing in for it. SetChanged turns the node's
 * transform and size into four world-space corners and a local box, and OnInit calls it once so
 * that they exist before the first drawing. Draw takes the mesh path whenever a resource is set
 * and otherwise uses the stored corners, with IsBehind choosing the blend mode.
 */
#include "effects/scenery/Mirror.h"

#include "base/math/ConvexVolume.h"
#include "base/math/Matrix.h"
#include "base/math/Plane.h"
#include "core/object/AttributeTypes.h"
#include "core/object/MsgBase.h"
#include "mesh/drawable/MeshResource.h"
#include "mesh/drawable/RenderView.h"
#include "render/core/HwLayer.h"
#include "render/core/HwRenderer.h"
#include "render/material/DrawableRenderState.h"
#include "render/screen/Draw2D.h"

namespace
{
constexpr float kMinimumAxisLengthSquared = 1e-12f;

// A vector too short to normalise is returned as it is, which avoids dividing by zero for a
// collapsed transform.
Vector3 NormaliseIfLong(const Vector3& v)
{
    const float lengthSquared = Vector3::Dot(v, v);
    return lengthSquared >= kMinimumAxisLengthSquared ? v * (1.0f / std::sqrt(lengthSquared)) : v;
}
} // namespace

DROVMARK_DEFINE_CLASS(Mirror, GeometryObject)
{
    DROVMARK_ATTRIBUTE_CATEGORY("General");
    DROVMARK_RESOURCE_REFERENCE_ATTRIBUTE("Resource", MeshResource, DROVMARK_ACCESSORS(GetResource, SetResource));
    DROVMARK_ATTRIBUTE(Vector2Attribute, "Size", DROVMARK_MEMBER(mSize), Vector2(100.0f, 100.0f));
    DROVMARK_ATTRIBUTE(FloatAttribute, "Range", DROVMARK_MEMBER(mRange), 1000.0f);
    DROVMARK_ATTRIBUTE(ColourAttribute, "Color", DROVMARK_MEMBER(mColour), Colour(0x00FFFFFFu));
    DROVMARK_ATTRIBUTE(IntAttribute, "Type", DROVMARK_MEMBER(mType), 1);
    DROVMARK_ATTRIBUTE_CATEGORY("Fog");
    DROVMARK_ATTRIBUTE(ColourAttribute, "Color", DROVMARK_MEMBER(mFogColour), Colour(0x00FFFFFFu));
    DROVMARK_ATTRIBUTE(FloatAttribute, "Density", DROVMARK_MEMBER(mFogDensity), 0.001f);
    DROVMARK_MESSAGE_HANDLER(MsgInit, OnInit);
}

Mirror::Mirror() = default;

Mirror::~Mirror() = default;

void Mirror::SetResource(MeshResource* const& resource, int)
{
    mResource.Reset(resource);
}

void Mirror::OnInit(MsgInit& message)
{
    Refresh(message);
    SetChanged();
}

// Must run again after a change of mSize, since the corners are stored. The two in-plane axes are
// brought to length 1, so the node's scale does not stretch the rectangle: a size of 100 by 60
// puts the corners 50 along u and 30 along v from the centre. They go round the edge in order, as
// the quad needs.
void Mirror::SetChanged()
{
    const Matrix4x4 world = GetWorldTransform();
    const Vector3 t = world.GetTranslation();
    const Vector3 n = world.GetRow3(2);
    Vector3 u;
    Vector3 v;
    MakeTangentBasis(n, u, v);
    u = NormaliseIfLong(u);
    v = NormaliseIfLong(v);
    const float hx = mSize.x * 0.5f;
    const float hy = mSize.y * 0.5f;
    mCorners.SetCount(4);
    mCorners[0] = t - u * hx - v * hy;
    mCorners[1] = t + u * hx - v * hy;
    mCorners[2] = t + u * hx + v * hy;
    mCorners[3] = t - u * hx + v * hy;
    mLocalBounds = Box(Vector3(-hy, -hx, 0.0f), Vector3(hy, hx, 0.0f));
    GeometryObject::SetChanged();
}

// For a z axis of length 1 this is the signed distance of the eye from the plane. With the axis
// (0, 0, 1), the node at z = 5 and the eye at z = 3, it is 3 - 5 = -2, so behind; an eye exactly
// on the plane counts as in front.
bool Mirror::IsBehind(const Matrix4x4& world, const Vector3& eye)
{
    const Vector3 n = world.GetRow3(2);
    const Vector3 t = world.GetTranslation();
    return Vector3::Dot(eye - n * Vector3::Dot(n, t), n) < 0.0f;
}

const DrawableRenderState* Mirror::GetRenderState() const
{
    return mResource != nullptr ? &mResource->GetResourceRenderState() : &DrawableRenderState::GetDefault();
}

// The state is written into the mesh resource itself, so every other user of that resource gets it
// too. Without a resource nothing is stored and the result is false.
bool Mirror::SetRenderState(const DrawableRenderState& state)
{
    if (mResource == nullptr)
    {
        return false;
    }
    mResource->GetResourceRenderState() = state;
    return true;
}

void Mirror::Draw(RenderView* view)
{
    GeometryObject::Draw(view);
    const Matrix4x4 world = GetWorldTransform();
    if (mResource != nullptr)
    {
        DrawRecord record;
        record.mResource = mResource.Get();
        record.mWorldMatrix = world;
        record.mBounds = *GetWorldBounds();
        record.mLightInfo = &GetLightInfo();
        record.mClipFlags = DrawRecord::kAllClipPlanes;
        const uint32_t index = 0;
        mResource->DrawRecords(view, &record, &index, 1);
        return;
    }
    // There are no corners until SetChanged has run.
    if (mCorners.GetCount() != 4)
    {
        return;
    }
    // The view volume's origin takes precedence; the view's eye position serves only when there is
    // no volume.
    const Vector3 eye = view->mViewVolume != nullptr ? view->mViewVolume->mOrigin : view->mEyePosition;
    HwLayer layer = HwLayer::GetDefault();
    layer.mBlendMode = IsBehind(world, eye) ? kBlendWrite : kBlendAlphaBlend;
    layer.mDepthCompare = 3;
    layer.mDepthWrite = 1;
    layer.mCullMode = 0;
    HwRenderer* renderer = HwRenderer::Get();
    renderer->ApplyBlendMode(layer);
    // The corners are in world space already.
    renderer->ResetWorldMatrix();
    Draw2D::DrawQuad3D(mCorners[0], mCorners[1], mCorners[2], mCorners[3], mColour);
}

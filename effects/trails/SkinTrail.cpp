/*
 * Keeps a history of world-space point pairs and turns it into a triangle strip two vertices wide.
 * OnInit makes the TrailBody; Draw evaluates both skin points, stores them through AddPoints, has
 * BuildStrip rewrite the vertices from the ring, then passes the filled range to the material.
 * Because recording happens inside Draw, the trail's length counts draws, not seconds.
 */
#include "effects/trails/SkinTrail.h"

#include "base/math/Matrix.h"
#include "core/object/AttributeTypes.h"
#include "core/object/MsgBase.h"
#include "mesh/drawable/RenderView.h"
#include "mesh/skinned/SkinnedMeshInstance.h"
#include "render/core/LightingRecord.h"
#include "render/material/Material.h"
#include "render/vertex/VertexArray.h"

#include <cstring>

DROVMARK_DEFINE_CLASS(SkinTrail, GeometryObject)
{
    DROVMARK_ATTRIBUTE_CATEGORY("General");
    DROVMARK_ATTRIBUTE(FloatAttribute, "Range", DROVMARK_MEMBER(mRange), 32.0f);
    DROVMARK_ATTRIBUTE(FloatAttribute, "Max Width", DROVMARK_MEMBER(mMaxWidth), 0.05f);
    DROVMARK_ATTRIBUTE(IntAttribute, "Max Length", DROVMARK_MEMBER(mMaxLength), 15);
    DROVMARK_ATTRIBUTE(ColourAttribute, "Color", DROVMARK_MEMBER(mColour), Colour(0xFFFFFFFFu));
    DROVMARK_ATTRIBUTE(PointOnSkinAttribute, "Point A", DROVMARK_MEMBER(mPointA), PointOnSkin());
    DROVMARK_ATTRIBUTE(PointOnSkinAttribute, "Point B", DROVMARK_MEMBER(mPointB), PointOnSkin());
    DROVMARK_RESOURCE_REFERENCE_ATTRIBUTE("Material", Material, DROVMARK_ACCESSORS(GetMaterial, SetMaterial));
    DROVMARK_MESSAGE_HANDLER(MsgInit, OnInit);
}

SkinTrail::SkinTrail() = default;

SkinTrail::~SkinTrail() = default;

void SkinTrail::SetMaterial(Material* const& material, int)
{
    mMaterial.Reset(material);
}

bool SkinTrail::SetRenderState(const DrawableRenderState& state)
{
    mRenderState = state;
    return true;
}

void SkinTrail::OnInit(MsgInit& message)
{
    Refresh(message);
    const Vector3 extent(TrailBody::kUnculledHalfExtent, TrailBody::kUnculledHalfExtent,
                         TrailBody::kUnculledHalfExtent);
    mLocalBounds = Box(-extent, extent);
    // A second MsgInit keeps the ring the trail was made with.
    if (mBody == nullptr)
    {
        mBody = std::make_unique<TrailBody>(mMaxLength, 2, mMaterial.Get());
    }
    if (mMaterial != nullptr)
    {
        DrawableRenderState::SetFromMaterial(mMaterial.Get(), mRenderState);
    }
}

void SkinTrail::AddPoints(const Vector3& a, const Vector3& b)
{
    if (mBody == nullptr)
    {
        // Points added before MsgInit make the ring here, and OnInit then keeps it.
        mBody = std::make_unique<TrailBody>(mMaxLength, 2, mMaterial.Get());
    }
    const Vector3 pair[2] = {a, b};
    mBody->Add(pair);
}

int32_t SkinTrail::BuildStrip(TrailBody& body, Colour colour)
{
    VertexArray* vertices = body.GetVertices();
    if (vertices == nullptr)
    {
        return 0;
    }
    const int32_t n = body.GetFrameCount();
    vertices->Lock(kVertexLockWrite);
    uint8_t* positions = vertices->GetMappedStream(kVertexStreamPosition);
    uint8_t* colours = vertices->GetMappedStream(kVertexStreamDiffuse);
    const uint32_t positionStride = vertices->GetElementSize(kVertexStreamPosition);
    const uint32_t colourStride = vertices->GetElementSize(kVertexStreamDiffuse);
    int32_t count = 0;
    // The strip runs from the oldest pair onwards: with 16 frames, i goes from 0 to 14 and reads
    // steps 1 to 15, so at most 30 of the array's 32 vertices are written. A null stream stops the
    // loop at once, and the unlock below still runs.
    for (int32_t i = 0; i < n - 1 && positions != nullptr && colours != nullptr; ++i)
    {
        if (TrailBody::IsBreak(body.GetPoint(i + 1, 0)))
        {
            // The count stays put, so the vertices remain packed and the strip joins the pairs on
            // either side of the gap.
            continue;
        }
        // The oldest slot gets factor 0; with 16 frames the last one read gets 14/16. Skipped
        // slots still advance the fade.
        const uint32_t shade = TrailBody::Shade(colour, float(i) / float(n));
        for (int32_t which = 0; which < 2; ++which)
        {
            const Vector3& p = body.GetPoint(i + 1, which);
            const float xyz[3] = {p.x, p.y, p.z};
            std::memcpy(positions + size_t(count) * positionStride, xyz, sizeof(xyz));
            std::memcpy(colours + size_t(count) * colourStride, &shade, sizeof(shade));
            ++count;
        }
    }
    vertices->Unlock(kVertexLockWrite);
    return count;
}

void SkinTrail::Draw(RenderView* view)
{
    GeometryObject::Draw(view);
    CoreObject* parent = GetHierarchyParent();
    SkinnedMeshInstance* skinned = parent != nullptr ? RttiCast<SkinnedMeshInstance>(parent) : nullptr;
    if (mMaterial == nullptr || skinned == nullptr)
    {
        return;
    }
    // World-space storage leaves older pairs where they were when the mesh moves on.
    const Matrix4x4 world = skinned->GetWorldTransform();
    Vector3 a;
    Vector3 b;
    mPointA.EvaluatePosition(skinned->GetPose(), a);
    mPointB.EvaluatePosition(skinned->GetPose(), b);
    AddPoints(world.TransformPoint(a), world.TransformPoint(b));

    const int32_t count = BuildStrip(*mBody, mColour);
    // A triangle needs three vertices. At the default length a fresh trail yields 0, 2, then 4
    // over its first three draws, since the newest pair is not in the strip, so the third draw is
    // the first to show anything.
    if (count < 3)
    {
        return;
    }
    MaterialPrimitiveInfo& primitive = mBody->GetPrimitive();
    primitive.SetRange(0, count);
    const LightingRecord unlit;
    mMaterial->Draw(primitive, Box::Infinite, nullptr, &unlit);
}

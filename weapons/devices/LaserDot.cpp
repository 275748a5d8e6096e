/*
 * Fills a four-vertex textured red quad and draws it at the entity's world transform. The material
 * reaches the screen in two steps: the setter keeps it in mMaterial, and the init handler passes
 * it to mPrimitive, which is what rendering reads. Init also registers the drawable and writes the
 * vertices, so it has to run after the material is set and before the square can show.
 */
#include "weapons/devices/LaserDot.h"

#include "base/image/Colour.h"
#include "base/math/Matrix.h"
#include "core/object/AttributeRecord.h"
#include "core/object/MsgBase.h"
#include "core/streaming/StreamingRequest.h"
#include "entity/core/DrawableEntity.h"
#include "entity/core/EntityFlags.h"
#include "render/DrawList.h"
#include "render/core/HwRenderer.h"
#include "render/material/Material.h"
#include "render/vertex/VertexArray.h"

#include <cmath>
#include <cstring>

const Box LaserDot::kLocalBounds(Vector3(-1.0f, -1.0f, -1.0f), Vector3(1.0f, 1.0f, 1.0f));

DROVMARK_DEFINE_CLASS(LaserDot, Entity)
{
    DROVMARK_CLASS_FLAGS(kClassFlags);
    DROVMARK_ATTRIBUTE_CATEGORY("Settings");
    DROVMARK_RESOURCE_REFERENCE_ATTRIBUTE("Material", Material, DROVMARK_ACCESSORS(GetMaterial, SetMaterial));
    DROVMARK_MESSAGE_HANDLER(MsgInit, OnInit);
}

LaserDot::LaserDot()
{
    (void)mRenderState.SetSortMode(0);
    (void)mRenderState.SetSortOrder(kOwnSortOrder);
    mEntityFlags = (mEntityFlags & ~kEntityThingMask) | kEntityObject;
}

LaserDot::~LaserDot()
{
    // Members are destroyed after this body, so the primitive drops its material while mMaterial
    // still holds it.
    mPrimitive.SetMaterial(nullptr);
}

void LaserDot::SetMaterial(Material* const& material, int)
{
    // Only the reference is kept here; a material set after MsgInit is not drawn until MsgInit is
    // handled again.
    mMaterial.Reset(material);
}

void LaserDot::OnInit(MsgInit&)
{
    InitPlacement();
    DrawableRenderState shown = DrawableRenderState::GetDefault();
    (void)shown.SetSortMode(DrawableRenderState::kSortBackToFront);
    (void)shown.SetSortOrder(kShownSortOrder);
    (void)SetDrawable(true, shown);
    // The drawable is set up by now, so a dot with no material can still be queued; Render then
    // returns early.
    if (mMaterial == nullptr)
    {
        return;
    }
    mPrimitive.SetMaterial(mMaterial.Get());
    if (mPrimitive.mVertexArray == nullptr)
    {
        mPrimitive.mVertexArray = VertexArray::Create(kVertexCount, kVertexFormat, kVertexUsage);
        mPrimitive.mVertexArrayBorrowed = 0;
    }
    mPrimitive.mPrimitiveType = kPrimitiveQuadStrip;
    mPrimitive.mIndexArray = nullptr;
    VertexArray* array = mPrimitive.mVertexArray;
    if (array == nullptr)
    {
        return;
    }
    // The corners zigzag as a quad strip needs: left top, left bottom, right top, right bottom.
    // Vertex 1 becomes (-0.1, 0, -0.1) with texture coordinate (0, 1), so the second coordinate
    // grows as z falls.
    static constexpr float kCorners[kVertexCount][2] = {
        {-kHalfWidth, kHalfWidth}, {-kHalfWidth, -kHalfWidth}, {kHalfWidth, kHalfWidth}, {kHalfWidth, -kHalfWidth}};
    static constexpr float kCoordinates[kVertexCount][2] = {{0.0f, 0.0f}, {0.0f, 1.0f}, {1.0f, 0.0f}, {1.0f, 1.0f}};
    const uint32_t red = Colour(255, 0, 0, 255).GetValue();
    array->Lock(kVertexLockWrite);
    uint8_t* positions = array->GetMappedStream(kVertexStreamPosition);
    uint8_t* colours = array->GetMappedStream(kVertexStreamDiffuse);
    uint8_t* coordinates = array->GetMappedStream(kVertexStreamTexCoord0);
    // The array is locked either way, so a missing stream skips the writing but not the Unlock
    // below.
    if (positions != nullptr && colours != nullptr && coordinates != nullptr)
    {
        for (int i = 0; i < kVertexCount; ++i)
        {
            const float xyz[3] = {kCorners[i][0], 0.0f, kCorners[i][1]};
            std::memcpy(positions + size_t(i) * array->GetElementSize(kVertexStreamPosition), xyz, sizeof(xyz));
            std::memcpy(colours + size_t(i) * array->GetElementSize(kVertexStreamDiffuse), &red, sizeof(red));
            std::memcpy(coordinates + size_t(i) * array->GetElementSize(kVertexStreamTexCoord0), kCoordinates[i],
                        sizeof(kCoordinates[i]));
        }
    }
    array->Unlock(kVertexLockWrite);
    mPrimitive.SetRange(0, kVertexCount);
}

void LaserDot::AddToRenderQueue(RenderView*, Array<DrawRecord>& records, DrawableEntity& drawable)
{
    if (GetDrawable() == nullptr)
    {
        return;
    }
    const Box* bounds = GetWorldBounds();
    DrawRecord record;
    record.mDrawable = &drawable;
    record.mBounds = bounds != nullptr ? *bounds : Box::Empty;
    record.mClipFlags = DrawRecord::kAllClipPlanes;
    records.Add(record);
}

void LaserDot::Render(RenderView*, DrawableEntity& drawable)
{
    if (mPrimitive.mMaterial == nullptr)
    {
        return;
    }
    HwRenderer* renderer = HwRenderer::Get();
    // The world matrix belongs to the shared renderer, so it is saved here and put back for
    // whatever draws next.
    const Matrix4x4 saved = renderer->GetWorld();
    renderer->SetWorldMatrixScaled(GetWorldTransform());
    const Box* bounds = GetWorldBounds();
    (void)mPrimitive.mMaterial->Draw(mPrimitive, bounds != nullptr ? *bounds : Box::Empty, nullptr,
                                     &drawable.GetLightInfo());
    renderer->SetWorldMatrixScaled(saved);
}

void LaserDot::Precache(StreamingRequest* request)
{
    if (request != nullptr && mMaterial != nullptr)
    {
        request->Submit(mMaterial.Get());
    }
}

void LaserDot::UpdateExtents()
{
    const Box* bounds = GetWorldBounds();
    // The comparison is negated so that a NaN is turned away along with an empty box; the old
    // extents then stay.
    if (bounds == nullptr || !(bounds->mMin.z <= bounds->mMax.z))
    {
        return;
    }
    // A world box from -1 to 1 on each axis gives half extents of 1 and 1, a height of 2 and a
    // radius of about 1.41.
    const float hx = 0.5f * (bounds->mMax.x - bounds->mMin.x);
    const float hy = 0.5f * (bounds->mMax.y - bounds->mMin.y);
    mHeight = bounds->mMax.z - bounds->mMin.z;
    mRadius = std::sqrt(hx * hx + hy * hy);
}

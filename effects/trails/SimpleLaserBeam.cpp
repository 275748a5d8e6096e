/*
 * Builds and draws a textured tube between two world points. SetBeam stores the beam and re-files
 * its box; Draw then lets BuildGeometry rewrite the vertex array for the current game time and
 * hands it to the material. mPrimitive ties the steps together: OnInit gives it material and
 * array, and its count is the write position that AddVertex advances. MsgInit must come before the
 * first SetBeam, since a texture reaches the material's layer only when it changes.
 */
#include "effects/trails/SimpleLaserBeam.h"

#include "base/math/Matrix.h"
#include "base/math/Random.h"
#include "core/object/ClassRegistry.h"
#include "core/object/GlobalContext.h"
#include "core/object/MsgBase.h"
#include "core/streaming/StreamingRequest.h"
#include "lighting/visibility/VisibilitySystem.h"
#include "mesh/drawable/RenderView.h"
#include "render/core/HwLayer.h"
#include "render/core/HwRenderer.h"
#include "render/core/LightingRecord.h"
#include "render/material/Material.h"
#include "render/texture/Texture.h"
#include "render/vertex/VertexArray.h"

#include <cmath>
#include <cstring>

namespace
{
// The angle between neighbouring edges of the tube: a full turn divided by eight sides.
constexpr float kQuarterPi = 0.7853982f;
} // namespace

DROVMARK_DEFINE_CLASS(SimpleLaserBeam, CoreObject)
{
    DROVMARK_CLASS_FLAGS(kClassFlags);
    DROVMARK_MESSAGE_HANDLER(MsgInit, OnInit);
}

SimpleLaserBeam::SimpleLaserBeam() = default;

SimpleLaserBeam::~SimpleLaserBeam()
{
    mTexture.Reset(nullptr);
    // The binding owns its array and lets go of the material it holds.
    mPrimitive.SetMaterial(nullptr);
    mMaterial.Reset(nullptr);
}

void SimpleLaserBeam::OnInit(MsgInit& message)
{
    DrawableRenderState state = mRenderState;
    (void)state.SetSortOrder(kSortOrder);
    (void)state.SetSortMode(DrawableRenderState::kSortBackToFront);
    mRenderState = state;
    (void)SetStateBit10(true);

    if (mMaterial == nullptr)
    {
        SendCreateCallback callback(message.mTargetDatabase);
        mMaterial.Reset(RttiCast<Material>(ClassRegistry::CreateObject(&Material::StaticClassDescriptor, callback)));
        if (mMaterial != nullptr)
        {
            Material::Layer layer;
            layer.mState = HwLayer::GetDefault();
            layer.mState.mBlendMode = kBlendAlphaAdd;
            layer.mState.mCullMode = 0;
            layer.mState.mDepthWrite = 0;
            layer.mState.mTexture = nullptr;
            layer.mState.mTextured = 0;
            layer.SetTexture(nullptr);
            (void)mMaterial->InsertLayer(0, layer);
            MsgInit init(this, message.mTargetDatabase);
            mMaterial->SendMessage(init);
        }
    }

    mPrimitive.SetMaterial(mMaterial.Get());
    // A second MsgInit keeps the array and the material but draws a new phase.
    if (mPrimitive.mVertexArray == nullptr)
    {
        mPrimitive.mVertexArray = VertexArray::Create(kVertexCount, kVertexFormat, kVertexUsage);
        mPrimitive.mVertexArrayBorrowed = 0;
    }
    mPrimitive.mPrimitiveType = kPrimitiveQuadStrip;
    mPrimitive.SetRange(0, 0);
    mPhase = RandomFloat();
}

void SimpleLaserBeam::SetBeam(bool visible, const Vector3& start, const Vector3& end, Texture* texture, float radius,
                              float fade)
{
    mStart = start;
    mEnd = end;
    mRadius = radius;
    mFade = fade;
    if (texture != mTexture.Get())
    {
        mTexture.Reset(texture);
        if (mMaterial != nullptr && mMaterial->GetLayerCount() > 0)
        {
            mMaterial->GetLayer(0).SetTexture(texture);
        }
    }
    // Written so that a radius that is no number hides the beam as well.
    mVisible = visible && radius > 0.0f && mTexture != nullptr;
    UpdateBounds();
}

void SimpleLaserBeam::UpdateBounds()
{
    if (mVisible)
    {
        // However the tube is turned, it stays within the radius of the line between the ends, so
        // the two cubes enclose it. Ends (0, 0, 0) and (4, 0, 0) with radius 0.1 give a box from
        // (-0.1, -0.1, -0.1) to (4.1, 0.1, 0.1).
        const Vector3 half(mRadius, mRadius, mRadius);
        mBounds = Box(mStart - half, mStart + half);
        mBounds.Extend(Box(mEnd - half, mEnd + half));
    }
    else
    {
        mBounds = Box::Empty;
    }
    if (gGlobalContext.mVisibilitySystem != nullptr)
    {
        gGlobalContext.mVisibilitySystem->Update(this);
    }
}

// Works only between BuildGeometry's lock and unlock, while the stream pointers are set.
// Otherwise, or when the array is full, the vertex is dropped and the count stays.
void SimpleLaserBeam::AddVertex(const Vector3& position, float u, float v, Colour colour)
{
    const int32_t at = mPrimitive.mCount;
    VertexArray* array = mPrimitive.mVertexArray;
    if (array == nullptr || at >= array->GetVertexCount() || mPositions == nullptr || mColours == nullptr ||
        mCoordinates == nullptr)
    {
        return;
    }
    const float xyz[3] = {position.x, position.y, position.z};
    const float uv[2] = {u, v};
    const uint32_t word = colour.GetValue();
    std::memcpy(mPositions + size_t(at) * array->GetElementSize(kVertexStreamPosition), xyz, sizeof(xyz));
    std::memcpy(mColours + size_t(at) * array->GetElementSize(kVertexStreamDiffuse), &word, sizeof(word));
    std::memcpy(mCoordinates + size_t(at) * array->GetElementSize(kVertexStreamTexCoord0), uv, sizeof(uv));
    mPrimitive.mCount = at + 1;
}

int32_t SimpleLaserBeam::BuildGeometry(float t)
{
    mPrimitive.mCount = 0;
    VertexArray* array = mPrimitive.mVertexArray;
    const Vector3 d = mEnd - mStart;
    // Caught before the division by the length below. The limit is squared, so it stands for a
    // length of 0.000001.
    if (array == nullptr || Vector3::Dot(d, d) < kShortestSq)
    {
        mPrimitive.SetRange(0, 0);
        return 0;
    }
    const Colour colour = Colour::FromFloats(1.0f, 1.0f, 1.0f, 1.0f - mFade);
    const float length = d.Length();
    const Vector3 direction = d * (1.0f / length);
    Matrix3x3 turn;
    // The ring is laid out around the y axis; this rotation turns it onto the beam.
    turn.SetRotationFromTo(Vector3(0.0f, 1.0f, 0.0f), direction);

    array->Lock(kVertexLockWrite);
    mPositions = array->GetMappedStream(kVertexStreamPosition);
    mColours = array->GetMappedStream(kVertexStreamDiffuse);
    mCoordinates = array->GetMappedStream(kVertexStreamTexCoord0);

    // The axis the beam points along most: a later axis wins only when strictly larger.
    const float axes[3] = {direction.x, direction.y, direction.z};
    int main = 0;
    for (int k = 1; k < 3; ++k)
    {
        if (std::fabs(axes[k]) > std::fabs(axes[main]))
        {
            main = k;
        }
    }
    // The component keeps its sign: direction (0.6, -0.8, 0) picks y and slides at -0.8 * 0.123 =
    // -0.0984 repeats a second. With the ends swapped, both the component and the run of v
    // reverse, so the texture still moves the same way in the world. The offset stays between -1
    // and 1.
    const float vBase = std::fmod(mPhase + axes[main] * t * kSlideRate, 1.0f);
    float u = std::fmod(mPhase * 3.14f + t * kTurnRate, 1.0f);
    const float step = 1.0f / float(kSides);
    // The first edge is at angle 0 and a runs one side ahead, so the eighth side ends at a full
    // turn and closes the ring.
    Vector3 p0(0.0f, 0.0f, mRadius);
    float a = kQuarterPi;
    for (int side = 0; side < kSides; ++side)
    {
        const Vector3 p1(mRadius * std::sin(a), 0.0f, mRadius * std::cos(a));
        const Vector3 r0 = turn.Transform(p0);
        const Vector3 r1 = turn.Transform(p1);
        // Start and end alternate, as a quad strip needs. Each side after the first repeats the
        // previous side's last edge, so the quad between two sides has no area, and 8 * 4 vertices
        // fill the array exactly.
        AddVertex(mStart + r0, u, vBase, colour);
        // On a beam 10 units long, the far end lies 0.1 repeats further round and 10 repeats
        // further along.
        AddVertex(mEnd + r0, u + length * kSeamSlant, vBase + length, colour);
        AddVertex(mStart + r1, u + step, vBase, colour);
        AddVertex(mEnd + r1, u + step + length * kSeamSlant, vBase + length, colour);
        u += step;
        p0 = p1;
        a += kQuarterPi;
    }

    array->Unlock(kVertexLockWrite);
    mPositions = nullptr;
    mColours = nullptr;
    mCoordinates = nullptr;
    const int32_t count = mPrimitive.mCount;
    mPrimitive.SetRange(0, count);
    return count;
}

void SimpleLaserBeam::Draw(RenderView* view)
{
    (void)view;
    if (!mVisible || BuildGeometry(gGlobalContext.mTime) <= 0 || mMaterial == nullptr)
    {
        return;
    }
    HwRenderer* renderer = HwRenderer::Get();
    // The vertices are in world space.
    const Matrix4x4 saved = renderer->GetWorld();
    renderer->SetWorldMatrixScaled(Matrix4x4::Identity);
    const LightingRecord unlit;
    (void)mMaterial->Draw(mPrimitive, mBounds, nullptr, &unlit);
    renderer->SetWorldMatrixScaled(saved);
}

void SimpleLaserBeam::Prefetch(StreamingRequest* request)
{
    if (request == nullptr || !mVisible || mTexture == nullptr)
    {
        return;
    }
    // The beam's texture is wanted whatever the distance.
    const uint32_t importance = request->mImportance;
    const uint16_t priority = request->mPriority;
    // Changed for this one submission; the caller's values go back afterwards, so that the
    // request's next user finds them as they were.
    request->mImportance = 0xF000;
    request->mPriority = 0;
    request->Submit(mTexture.Get());
    request->mImportance = importance;
    request->mPriority = priority;
}

bool SimpleLaserBeam::SetRenderState(const DrawableRenderState& state)
{
    // Replaces the whole state, including the sort order and sort mode that OnInit chose.
    mRenderState = state;
    return true;
}

void SimpleLaserBeam::ReplaceReferences(CoreObject* oldObject, CoreObject* newObject)
{
    CoreObject::ReplaceReferences(oldObject, newObject);
    if (oldObject != nullptr && mTexture.Get() == oldObject)
    {
        // A replacement of another class casts to null and counts as no texture, which clears the
        // layer and hides the beam. A new texture does not show a hidden beam; that is left to
        // SetBeam.
        Texture* texture = newObject != nullptr ? RttiCast<Texture>(newObject) : nullptr;
        mTexture.Reset(texture);
        if (mMaterial != nullptr && mMaterial->GetLayerCount() > 0)
        {
            mMaterial->GetLayer(0).SetTexture(texture);
        }
        mVisible = mVisible && texture != nullptr;
    }
}

void SimpleLaserBeam::CollectReferences(Array<CoreObject*>& list)
{
    CoreObject::CollectReferences(list);
    if (mTexture != nullptr)
    {
        list.Add(mTexture.Get());
    }
}

void SimpleLaserBeam::OnAddedToDatabase(ObjectDatabase* database)
{
    CoreObject::OnAddedToDatabase(database);
    // Filed after the base class has run and, on removal, taken out before it runs. Both use the
    // visibility system current at that moment, so the same context must be current for adding and
    // removing.
    if (gGlobalContext.mVisibilitySystem != nullptr)
    {
        gGlobalContext.mVisibilitySystem->Add(this);
    }
}

void SimpleLaserBeam::OnRemovedFromDatabase(ObjectDatabase* database)
{
    if (gGlobalContext.mVisibilitySystem != nullptr)
    {
        gGlobalContext.mVisibilitySystem->Remove(this);
    }
    CoreObject::OnRemovedFromDatabase(database);
}

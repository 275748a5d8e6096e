/*
 * Draws a glow as a camera-facing quad whose alpha fades with distance and with collision between
 * it and the eye. OnInit resets the fade, limits the ray count and creates the four-vertex quad;
 * without a material or quad, Draw stops after the base class's part. Otherwise Draw picks a
 * target visibility from the fade distance and TestVisibility, moves the current visibility
 * towards it, rewrites the quad in world space and submits it through the material. The fade state
 * belongs to the corona and not to a view, so the views that draw it share one fade.
 */
#include "effects/corona/Corona.h"

#include "base/math/Random.h"
#include "core/object/AttributeTypes.h"
#include "core/object/GlobalContext.h"
#include "core/object/MsgBase.h"
#include "core/streaming/StreamingRequest.h"
#include "core/world/CollisionInterface.h"
#include "core/world/RendererFrameCounter.h"
#include "mesh/drawable/MeshResource.h"
#include "mesh/drawable/RenderView.h"
#include "render/DrawList.h"
#include "render/RenderPass.h"
#include "render/core/LightingRecord.h"
#include "render/material/MaterialPrimitiveInfo.h"
#include "render/vertex/PrimitiveBatch.h"
#include "render/vertex/VertexArray.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{

constexpr float kTwoPi = 6.2831855f;
constexpr uint32_t kQuadFormatBits = 33;
constexpr uint32_t kQuadUsage = 18;
// Every collidable group.
constexpr uint64_t kDefaultGroups = 0xFFFFFFFFu;
// Lighting mode 1: the pass takes the vertex colours.
constexpr int32_t kVertexColourMode = 1;

// The point projected by the view's world-to-screen transform, divided by w.
Vector3 Project(const Vector3& point)
{
    const Matrix4x4 toScreen = Matrix4x4::Multiply(RenderPass::GetViewMatrix(), RenderPass::GetProjectionMatrix());
    const Vector4 clip = toScreen.Transform(Vector4(point.x, point.y, point.z, 1.0f));
    // A point in the eye's plane has w = 0; dividing by 1 instead keeps the result finite.
    const float w = clip.w != 0.0f ? clip.w : 1.0f;
    return Vector3(clip.x / w, clip.y / w, clip.z / w);
}

} // namespace

DROVMARK_DEFINE_CLASS(Corona, GeometryObject)
{
    DROVMARK_ATTRIBUTE_CATEGORY("General");
    DROVMARK_BOOL_ATTRIBUTE("Rotate", mRotate, true);
    DROVMARK_FLOAT_ATTRIBUTE("Angle Factor", mAngleFactor, 1.0f);
    DROVMARK_ATTRIBUTE(FloatAttribute, "Size", DROVMARK_MEMBER_SETTER(mSize, SetSize), 0.5f);
    DROVMARK_BOOL_ATTRIBUTE("Collision", mCollision, true);
    DROVMARK_INT_ATTRIBUTE("Collision Rays", mCollisionRays, 1);
    DROVMARK_FLOAT_ATTRIBUTE("Collision Size", mCollisionSize, 0.2f);
    DROVMARK_FLOAT_ATTRIBUTE("Fade In Time", mFadeInTime, 0.25f);
    DROVMARK_FLOAT_ATTRIBUTE("Fade Out Time", mFadeOutTime, 0.25f);
    DROVMARK_FLOAT_ATTRIBUTE("Fade Distance", mFadeDistance, 20.0f);
    DROVMARK_ATTRIBUTE(ColourAttribute, "Color", DROVMARK_MEMBER(mColour), Colour(0xFFFFFFFFu));
    DROVMARK_RESOURCE_REFERENCE_ATTRIBUTE("Material", Material, DROVMARK_ACCESSORS(GetMaterial, SetMaterial));
    DROVMARK_ATTRIBUTE(SortOrderAttribute, "Sort Order",
                       DROVMARK_ACCESSORS(GetSortOrderAttribute, SetSortOrderAttribute), 11);
    DROVMARK_ENUM_ATTRIBUTE("Sort Mode", DROVMARK_ACCESSORS(GetSortModeAttribute, SetSortModeAttribute), "SRTM",
                            DrawableRenderState::kSortBackToFront, SortModeFromText, SortModeToText);
    DROVMARK_MESSAGE_HANDLER(MsgInit, OnInit);
}

Corona::Corona() = default;

Corona::~Corona() = default;

bool Corona::SetRenderState(const DrawableRenderState& state)
{
    mRenderState = state;
    return true;
}

void Corona::Prefetch(StreamingRequest* request)
{
    if (request != nullptr && mMaterial.Get() != nullptr)
    {
        request->Submit(mMaterial.Get());
    }
}

void Corona::SetSize(const float& size, int)
{
    mSize = size;
}

void Corona::OnInit(MsgInit& message)
{
    mLocalBounds = Box::Empty;
    mLocalBounds.ExtendBySphere(Sphere(Vector3(0.0f, 0.0f, 0.0f), mSize));
    Refresh(message);
    // Dropped before the early return below, so initialising again without a material leaves no
    // old quad for Draw to use.
    mQuad.reset();
    mFadeRate = 0.0f;
    // With collision on, the corona starts dark and fades in once a test finds the eye in view;
    // otherwise it starts fully lit.
    mVisibility = mCollision ? 0.0f : 1.0f;
    mTargetVisibility = mVisibility;
    // The random share of the interval keeps coronas initialised together near time zero from all
    // casting their rays in the same frame.
    mNextTestTime = RandomFloat() * kTestInterval;
    // At least one ray, since the angle step and the share of free rays divide by this count.
    mCollisionRays = std::clamp(mCollisionRays, 1, kMaxRays);
    if (mMaterial.Get() == nullptr)
    {
        mMaterial.Reset(Material::GetDefaultMaterial(message.mTargetDatabase));
    }
    Material* material = mMaterial.Get();
    if (material == nullptr)
    {
        return;
    }
    bool vertexColour = false;
    for (int i = 0; i < material->GetLayerCount(); ++i)
    {
        vertexColour = vertexColour || material->GetLayer(i).mState.mLightingMode == kVertexColourMode;
    }
    // The fade reaches the screen only as vertex alpha, so at least one layer has to take the
    // vertex colours. The first layer is switched when none does, before the render state is taken
    // from the material.
    if (!vertexColour && material->GetLayerCount() > 0)
    {
        material->GetLayer(0).mState.mLightingMode = kVertexColourMode;
    }
    DrawableRenderState::SetFromMaterial(material, mRenderState);
    mQuad.reset(VertexArray::Create(4, material->GetRenderFlags() | kQuadFormatBits, kQuadUsage));
}

float Corona::TestVisibility(RenderView& view, float now)
{
    CollisionInterface* world = gGlobalContext.mCollisionInterface;
    if (world == nullptr)
    {
        return 1.0f;
    }
    // Between tests the last target is the answer, so Draw sees no change and a running fade keeps
    // its rate.
    if (now <= mNextTestTime)
    {
        return mTargetVisibility;
    }
    mNextTestTime = now + kTestInterval;
    const Vector3 place = GetWorldTransform().GetRow3(3);
    const CollisionFilter filter(kDefaultGroups);
    // A single ray goes straight to the eye, and any hit hides the corona completely; more rays
    // give shares in between.
    if (mCollisionRays < 2)
    {
        HitResultLine hit;
        return world->QueryLine(Segment(place, view.mEyePosition), &hit, 1, filter) > 0 ? 0.0f : 1.0f;
    }
    // The rays fan out over a disc of CollisionSize around the eye, across the viewing axis.
    const Vector3 forward = view.mDepthAxis;
    // Either choice is perpendicular to the viewing axis, and the larger of y and z is used so
    // that the vector does not shrink to nothing: (0, 0, 1) gives (-1, 0, 0) and (1, 0, 0) gives
    // (0, 1, 0). Only a zero axis reaches the fallback below.
    Vector3 across = std::fabs(forward.y) < std::fabs(forward.z) ? Vector3(-forward.z, 0.0f, forward.x)
                                                                 : Vector3(-forward.y, forward.x, 0.0f);
    const float length = across.Length();
    across = length > 0.0f ? across * (1.0f / length) : Vector3(1.0f, 0.0f, 0.0f);
    const Vector3 other = Vector3::Cross(across, forward);
    CollisionBlockerCache cache;
    int blocked = 0;
    for (int i = 0; i < mCollisionRays; ++i)
    {
        // Spreads the rays evenly over a full turn: four rays end a quarter turn apart, the first
        // one along the second disc axis.
        const float a = float(i) * kTwoPi / float(mCollisionRays);
        const Vector3 end = view.mEyePosition + (across * std::sin(a) + other * std::cos(a)) * mCollisionSize;
        blocked += world->TestLine(cache, Segment(place, end), filter) ? 1 : 0;
    }
    // The share of free rays, as one division: 1 - 1/3 in floats would fall just short of 2/3 (alpha 169, not 170).
    return float(mCollisionRays - blocked) / float(mCollisionRays);
}

void Corona::Draw(RenderView* view)
{
    GeometryObject::Draw(view);
    Material* material = mMaterial.Get();
    if (material == nullptr || mQuad == nullptr)
    {
        return;
    }
    const Vector3 place = GetWorldTransform().GetRow3(3);
    const float distanceSquared = (place - view->mEyePosition).LengthSquared();
    float target = 1.0f;
    // Compared as squares to save a root: a fade distance of 20 hides the corona from 400 on.
    // Coronas that far away cast no rays.
    if (mFadeDistance * mFadeDistance <= distanceSquared)
    {
        target = 0.0f;
    }
    else if (mCollision)
    {
        target = TestVisibility(*view, gGlobalContext.mTime);
    }
    // The rate is set only when the target changes, from the visibility at that moment, so a fade
    // takes its full time from wherever it starts. Going from 0.4 to 1 with a fade-in time of 0.25
    // gives 0.6 / 0.25 = 2.4 per second.
    if (target != mTargetVisibility)
    {
        mFadeRate = 0.0f;
        const float difference = target - mVisibility;
        mTargetVisibility = target;
        if (difference > 0.0f && mFadeInTime > 0.01f)
        {
            mFadeRate = difference / mFadeInTime;
        }
        if (difference <= 0.0f && mFadeOutTime > 0.01f)
        {
            mFadeRate = difference / mFadeOutTime;
        }
    }
    const uint32_t frame = gRendererFrameCounter;
    // A zero time step leaves the fade where it is, and the quad is still drawn with the current
    // visibility.
    if (view->mTimeStep > 0.0f)
    {
        // True when at least one frame went by without a draw: last drawn in frame 10, frame 11
        // passes as continuous and frame 12 is a gap. The zero target makes the next non-zero
        // answer start a new fade.
        if (mLastDrawnFrame + 1 < frame)
        {
            mTargetVisibility = 0.0f;
        }
        mVisibility += mFadeRate * view->mTimeStep;
        if (std::fabs(mVisibility - mTargetVisibility) < kVisibilityEpsilon)
        {
            mVisibility = mTargetVisibility;
            mFadeRate = 0.0f;
        }
        // Keeps a long time step from overshooting the range, which the conversion to an 8-bit
        // alpha below relies on.
        mVisibility = std::clamp(mVisibility, 0.0f, 1.0f);
    }
    // Recorded before the early return for an invisible corona; otherwise a corona at zero
    // visibility would find a gap on every later frame.
    mLastDrawnFrame = frame;
    mDrawnAlpha = 0;
    if (mVisibility < kVisibilityEpsilon)
    {
        return;
    }
    // Truncated, so half visibility gives 127. This value replaces the alpha of the colour
    // attribute, of which only red, green and blue are used.
    mDrawnAlpha = uint8_t(mVisibility * 255.0f);
    const Colour colour(mColour.GetRed(), mColour.GetGreen(), mColour.GetBlue(), mDrawnAlpha);

    // The camera's side and up axes: columns 0 and 2 of the view matrix, the transpose of the camera's rotation.
    const Matrix4x4& viewMatrix = RenderPass::GetViewMatrix();
    const Vector3 right(viewMatrix(0, 0), viewMatrix(1, 0), viewMatrix(2, 0));
    const Vector3 up(viewMatrix(0, 2), viewMatrix(1, 2), viewMatrix(2, 2));
    // The size is half the quad's edge, as the corners lie one axis length to either side of the
    // centre: 0.5 gives a quad one unit wide.
    Vector3 a = right * mSize;
    Vector3 b = up * mSize;
    if (mRotate)
    {
        const Vector3 screen = Project(place);
        // The angle follows the projected position, so the glow turns as it moves sideways or in
        // depth on the screen. Both axes turn by the same angle and stay perpendicular.
        const float angle = mAngleFactor * (screen.x + screen.z);
        const float c = std::cos(angle);
        const float s = std::sin(angle);
        a = (right * c - up * s) * mSize;
        b = (right * s + up * c) * mSize;
    }
    // Strip order: left top, left bottom, right top, right bottom, before any rotation. The
    // texture coordinates below use the same order, so the two tables must change together.
    const Vector3 corners[4] = {place - a + b, place - a - b, place + a + b, place + a - b};
    const float uv[4][2] = {{0.0f, 0.0f}, {0.0f, 1.0f}, {1.0f, 0.0f}, {1.0f, 1.0f}};
    mQuad->Lock(kVertexLockWrite);
    float* positions = reinterpret_cast<float*>(mQuad->GetMappedStream(kVertexStreamPosition));
    uint8_t* colours = mQuad->GetMappedStream(kVertexStreamDiffuse);
    float* coordinates = reinterpret_cast<float*>(mQuad->GetMappedStream(kVertexStreamTexCoord0));
    Box bounds = Box::Empty;
    for (int i = 0; i < 4; ++i)
    {
        // Each stream is checked by itself, so a vertex layout that lacks one still gets the
        // others filled.
        if (positions != nullptr)
        {
            const float xyz[3] = {corners[i].x, corners[i].y, corners[i].z};
            std::memcpy(positions + 3 * i, xyz, sizeof(xyz));
        }
        if (colours != nullptr)
        {
            // The diffuse stream takes its bytes in the order blue, green, red, alpha.
            const uint8_t bgra[4] = {colour.GetBlue(), colour.GetGreen(), colour.GetRed(), colour.GetAlpha()};
            std::memcpy(colours + 4 * i, bgra, sizeof(bgra));
        }
        if (coordinates != nullptr)
        {
            coordinates[2 * i] = uv[i][0];
            coordinates[2 * i + 1] = uv[i][1];
        }
        bounds.Extend(Box(corners[i], corners[i]));
    }
    mQuad->Unlock(kVertexLockWrite);

    // The corners are already in world space; a world matrix left from an earlier draw would move
    // them again.
    DrawList::ResetWorldMatrix();
    MaterialPrimitiveInfo primitive;
    primitive.SetMaterial(material);
    primitive.mVertexArray = mQuad.get();
    primitive.mFirst = -1;
    primitive.mCount = 0;
    primitive.mPrimitiveType = kPrimitiveTriangleStrip;
    // The corona keeps ownership of the quad and reuses it for every draw, so the primitive is
    // marked as only borrowing it.
    primitive.mVertexArrayBorrowed = 1;
    primitive.mIndexArrayBorrowed = 1;
    const LightingRecord lights{};
    material->Draw(primitive, bounds, nullptr, &lights);
}

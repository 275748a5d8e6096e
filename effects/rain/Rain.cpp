/*
 * Runs a pool of drops through a cycle of update and draw. OnInit sizes the pool, marks every drop
 * free and creates a vertex array with room for two vertices per drop. Step, reached from
 * OnUpdate, sets the gust limit, turns both winds, then moves, retires and respawns drops; Draw
 * writes the live ones as segments. Draw also records the matrices from which the next update
 * derives its box, so each feeds the other. mLive must match the number of drops of each kind,
 * because Spawn decides by it what to fill.
 */
#include "effects/rain/Rain.h"

#include "core/object/AttributeTypes.h"
#include "core/object/MsgBase.h"
#include "core/object/ObjectDatabase.h"
#include "mesh/drawable/RenderView.h"
#include "render/core/HwLayer.h"
#include "render/core/HwRenderer.h"
#include "render/core/LightingRecord.h"
#include "render/material/DrawableRenderState.h"
#include "render/material/Material.h"
#include "render/screen/Draw2D.h"
#include "render/vertex/VertexArray.h"

#include <cmath>
#include <cstring>

namespace
{
constexpr uint32_t kVertexFormat = 160;
constexpr uint32_t kVertexUsage = 2;
constexpr int32_t kLineList = 1;
constexpr float kWindTurn = 0.06f;
// Keeps the two winds on distant stretches of the noise line, so that they turn independently of
// each other.
constexpr float kWindSecondOffset = 113.0f;
constexpr float kDropBoxHeight = 0.3f;
constexpr uint32_t kDropColour = 0x40C8C8C8u;

// Shared by all Rain objects: it only rises, until ResetGustMaximum, so one rain's peak also
// scales the gusts of the others.
float gGustMaximum = 0.0f;

int32_t ClampCount(int32_t count)
{
    return count < 0 ? 0 : count;
}

// Transforms a point and divides by w. Step uses it from world to clip space, Spawn with the
// inverse matrix back to world space; a w of 0 is replaced by 1 to avoid the division.
Vector3 Project(const Matrix4x4& m, const Vector3& p)
{
    const Vector4 clip = m.Transform(Vector4(p.x, p.y, p.z, 1.0f));
    const float w = clip.w != 0.0f ? clip.w : 1.0f;
    return Vector3(clip.x / w, clip.y / w, clip.z / w);
}
} // namespace

DROVMARK_DEFINE_CLASS(Rain, GeometryObject)
{
    DROVMARK_CLASS_FLAGS(kClassFlags);
    DROVMARK_ATTRIBUTE_CATEGORY("Wind");
    DROVMARK_ATTRIBUTE(Vector3Attribute, "Direction", DROVMARK_MEMBER(mDirection), Vector3(1.0f, 1.0f, -1.0f));
    DROVMARK_ATTRIBUTE(FloatAttribute, "Speed", DROVMARK_MEMBER(mSpeed), 10.0f);
    DROVMARK_ATTRIBUTE(FloatAttribute, "Turbulence", DROVMARK_MEMBER(mTurbulence), 1.0f);
    DROVMARK_ATTRIBUTE(FloatAttribute, "Erraticness", DROVMARK_MEMBER(mErraticness), 1.0f);
    DROVMARK_ATTRIBUTE(FloatAttribute, "Stabilization", DROVMARK_MEMBER(mStabilization), 1.0f);
    DROVMARK_ATTRIBUTE(FloatAttribute, "Windgush frequency", DROVMARK_MEMBER(mWindgushFrequency), 1.0f);
    DROVMARK_ATTRIBUTE_CATEGORY("Raindrop particles");
    DROVMARK_ATTRIBUTE(ColourAttribute, "Color", DROVMARK_MEMBER(mColour), Colour(200, 200, 200, 64));
    DROVMARK_ATTRIBUTE(FloatAttribute, "Length", DROVMARK_MEMBER(mLength), 0.5f);
    DROVMARK_ATTRIBUTE(IntAttribute, "Base particles", DROVMARK_MEMBER(mBaseParticles), 125);
    DROVMARK_ATTRIBUTE(IntAttribute, "Windgush particles", DROVMARK_MEMBER(mWindgushParticles), 75);
    DROVMARK_MESSAGE_HANDLER(MsgInit, OnInit);
    DROVMARK_MESSAGE_HANDLER(MsgUpdate, OnUpdate);
}

Rain::Rain()
{
    (void)mRenderState.SetSortOrder(kSortOrder);
}

Rain::~Rain() = default;

void Rain::ResetGustMaximum()
{
    gGustMaximum = 0.0f;
}

// Raises the maximum first, so the ratio cannot pass 1 and a new peak yields the full count. With
// a maximum of 2, a wave of 1 and 75 particles, 0.5 * 75 = 37.5 is cut to 37. A wave of 0 or
// below, or NaN, gives 0.
int32_t Rain::ComputeGustLimit(float wave, int32_t windgushParticles)
{
    gGustMaximum = std::fmax(gGustMaximum, wave);
    const int32_t most = ClampCount(windgushParticles);
    // Until the wave has been above 0 the ratio is 0/0 or a division by 0: no gusts.
    if (!(gGustMaximum > 0.0f) || !(wave > 0.0f))
    {
        return 0;
    }
    const float ratio = std::fmin(wave / gGustMaximum, 1.0f);
    const int32_t limit = int32_t(ratio * float(most));
    return limit < 0 ? 0 : (limit > most ? most : limit);
}

const DrawableRenderState* Rain::GetRenderState() const
{
    return &mRenderState;
}

// Ignores the argument, so the sort order set in the constructor stays in force.
bool Rain::SetRenderState(const DrawableRenderState&)
{
    return false;
}

void Rain::OnInit(MsgInit& message)
{
    Refresh(message);
    ObjectDatabase* database = message.mTargetDatabase;
    if (database != nullptr)
    {
        mRaindrops.Reset(static_cast<Material*>(database->FindOrLoadObject(
            &Material::StaticClassDescriptor, String("Raindrops"), String(kMaterialFile), true, false)));
        mDropsOnLens.Reset(static_cast<Material*>(database->FindOrLoadObject(
            &Material::StaticClassDescriptor, String("DropsOnLens"), String(kMaterialFile), true, false)));
    }
    mAngles[0] = Vector3(0.0f, 0.0f, 0.0f);
    mAngles[1] = Vector3(0.0f, 0.0f, 0.0f);
    mWind[0] = mDirection;
    mMirrored = Vector3(-mDirection.x, -mDirection.y, mDirection.z);
    mWind[1] = mMirrored;
    // The live counts go back to 0 together with the pool, whose drops are all marked free below;
    // the next Step then fills it.
    mLive[0] = 0;
    mLive[1] = 0;
    mSteadyLimit = ClampCount(mBaseParticles);
    mGustLimit = 0;
    const int32_t length = mSteadyLimit + ClampCount(mWindgushParticles);
    mDrops.Clear(false);
    mDrops.SetCount(length);
    for (Drop& drop : mDrops)
    {
        drop = Drop{Vector3(0.0f, 0.0f, 0.0f), -1, Vector3(0.0f, 0.0f, 0.0f), 0.0f};
    }
    mPrimitive.SetMaterial(mRaindrops.Get());
    // A second init must release the earlier array, but only if this primitive owns it; a borrowed
    // one is left to its owner.
    if (mPrimitive.mVertexArrayBorrowed == 0)
    {
        delete mPrimitive.mVertexArray;
    }
    // Two vertices per drop, one for each end of its streak; an empty pool still asks for 2, never
    // for 0.
    mPrimitive.mVertexArray = VertexArray::Create(2 * (length > 0 ? length : 1), kVertexFormat, kVertexUsage);
    mPrimitive.mVertexArrayBorrowed = 0;
    mPrimitive.mPrimitiveType = kLineList;
}

void Rain::OnUpdate(MsgUpdate& message)
{
    Step(message.mTime, GetBoxViewProjection());
}

Matrix4x4 Rain::BoxProjection(const Matrix4x4& projection)
{
    // The depth row of the host's perspective: clip y = A y + B, clip w = y, with A = (f + n) / (f - n) and
    // B = 2 f n / (n - f) (A = 1 and B = -2 n without a far plane).
    Matrix4x4 out = projection;
    if (projection(1, 3) != 1.0f || projection(3, 3) != 0.0f)
    {
        return out;
    }
    const float a = projection(1, 1);
    const float b = projection(3, 1);
    // Depth is -1 at the near plane, so (A n + B) / n = -1 gives n = -B / (A + 1). In the same
    // way, depth 1 at the far plane gives f = -B / (A - 1) further down.
    const float nearPlane = -b / (a + 1.0f);
    if (!(nearPlane > 0.0f) || nearPlane >= kBoxNearPlane)
    {
        return out;
    }
    const float n = kBoxNearPlane;
    // Without a far plane A - 1 is 0, so the far plane must not be computed; only B depends on the
    // near plane here.
    if (a == 1.0f)
    {
        out(3, 1) = -2.0f * n;
        return out;
    }
    const float farPlane = -b / (a - 1.0f);
    if (!(farPlane > n))
    {
        return out;
    }
    // For example, A = 2 and B = -1.5 mean near 0.5 and far 1.5; moving near to 1 gives A = 2.5 /
    // 0.5 = 5 and B = 3 / -0.5 = -6.
    out(1, 1) = (farPlane + n) / (farPlane - n);
    out(3, 1) = 2.0f * farPlane * n / (n - farPlane);
    return out;
}

Matrix4x4 Rain::GetBoxViewProjection() const
{
    if (mDrawn)
    {
        return Matrix4x4::Multiply(mDrawnView, BoxProjection(mDrawnProjection));
    }
    HwRenderer* renderer = HwRenderer::Get();
    return Matrix4x4::Multiply(renderer->GetView(), BoxProjection(renderer->GetProjection()));
}

// The gust limit, winds and inverse matrix are set before the drop loop, because Spawn reads all
// three.
void Rain::Step(float t, const Matrix4x4& viewProjection)
{
    const float u = t + 0.1f;
    mGustLimit = ComputeGustLimit(std::sin(u) + std::sin(2.0f * u) + std::sin(3.0f * u), mWindgushParticles);
    for (int w = 0; w < 2; ++w)
    {
        const float s = t + kWindSecondOffset * float(w);
        // The angles add up from update to update, but the turn is applied to the fixed base
        // direction, so the wind keeps its length and no rounding builds up in the vector.
        mAngles[w].x += Noise::Sample1D(s) * kWindTurn;
        mAngles[w].y += Noise::Sample1D(s + 31.0f) * kWindTurn;
        mAngles[w].z += Noise::Sample1D(s + 11.0f) * kWindTurn;
        Matrix4x4 x;
        Matrix4x4 y;
        Matrix4x4 z;
        x.SetRotationX(mAngles[w].x);
        y.SetRotationY(mAngles[w].y);
        z.SetRotationZ(mAngles[w].z);
        const Matrix4x4 turn = Matrix4x4::Multiply(Matrix4x4::Multiply(x, y), z);
        mWind[w] = turn.TransformDirection(w == 0 ? mDirection : mMirrored);
    }
    mViewProjection = viewProjection;
    mInverse.Inverse(viewProjection);
    for (Drop& drop : mDrops)
    {
        if (drop.mKind < 0)
        {
            Spawn(drop);
            continue;
        }
        drop.mPosition += drop.mVelocity * kStep;
        // Each update keeps nine tenths of the velocity's difference from the wind, so about 35
        // percent of it is left after ten updates.
        drop.mVelocity = drop.mVelocity * 0.9f + mWind[0] * 0.1f;
        const Vector3 p = Project(mViewProjection, drop.mPosition);
        // Written as a negated inside test so that a NaN position also counts as outside. With no
        // far plane and the near plane at 1, depth is 1 - 2 / y, so the band runs from about 1.54
        // to 2.86 units ahead.
        if (!(p.x >= -1.0f && p.x <= 1.0f && p.y >= -kDropBoxHeight && p.y <= kDropBoxHeight && p.z >= -1.0f &&
              p.z <= 1.0f))
        {
            // The drop gives up its place before Spawn looks for one; otherwise its kind could
            // still seem full. A falling gust limit removes no drop in flight, it only stops this
            // refill.
            --mLive[drop.mKind];
            drop.mKind = -1;
            Spawn(drop);
        }
    }
}

// Steady drops are filled first, then gusts up to the current limit. If neither has room the drop
// stays free, and Step tries again at the next update.
void Rain::Spawn(Drop& drop)
{
    int8_t kind;
    if (mLive[0] < mSteadyLimit)
    {
        kind = 0;
    }
    else if (mLive[1] < mGustLimit)
    {
        kind = 1;
    }
    else
    {
        return;
    }
    ++mLive[kind];
    drop.mKind = kind;
    Vector3 p;
    RandomVector3(p, mSeed);
    p.y *= kDropBoxHeight;
    // The point is picked in clip space, with its depth squeezed into the band, and taken back to
    // world space by the inverse matrix.
    drop.mPosition = Project(mInverse, p);
    Vector3 jitter;
    RandomVector3(jitter, mSeed);
    drop.mVelocity = mWind[kind] + jitter * 0.2f;
    const float r = UnitFloat(mSeed);
    mSeed = mSeed * 1664525u + 1013904223u;
    // An r of 0.5 gives a streak time of 0.03; r from 0 to 1 spans 0.015 to 0.045.
    drop.mStreakTime = 0.03f + (2.0f * r - 1.0f) * 0.015f;
}

void Rain::Draw(RenderView* view)
{
    GeometryObject::Draw(view);
    HwRenderer* renderer = HwRenderer::Get();
    // Recorded before the early returns below, so the box follows the view even when no streak
    // gets drawn.
    mDrawnView = renderer->GetView();
    mDrawnProjection = renderer->GetProjection();
    mDrawn = true;
    HwLayer layer = HwLayer::GetDefault();
    layer.mBlendMode = kBlendAdd;
    renderer->ApplyBlendMode(layer);
    const Vector3 origin(0.0f, 0.0f, 10.0f);
    Draw2D::DrawArrow(origin, origin + mWind[0] * 5.0f, Colour(0, 0, 255, 255));
    if (mGustLimit >= 1)
    {
        const Vector3 gustOrigin(3.0f, 0.0f, 10.0f);
        // The arrow grows with the gust limit: 75 gives a factor of 5, 30 gives 2.
        Draw2D::DrawArrow(gustOrigin, gustOrigin + mWind[1] * (5.0f * float(mGustLimit) / 75.0f),
                          Colour(255, 0, 0, 255));
    }
    VertexArray* vertices = mPrimitive.mVertexArray;
    if (vertices == nullptr || mRaindrops == nullptr)
    {
        return;
    }
    vertices->Lock(kVertexLockWrite);
    uint8_t* positions = vertices->GetMappedStream(kVertexStreamPosition);
    uint8_t* colours = vertices->GetMappedStream(kVertexStreamDiffuse);
    const uint32_t positionStride = vertices->GetElementSize(kVertexStreamPosition);
    const uint32_t colourStride = vertices->GetElementSize(kVertexStreamDiffuse);
    int32_t count = 0;
    for (const Drop& drop : mDrops)
    {
        // Tested inside the loop so that the unlock is reached in every case; a drop is written
        // with both ends or not at all.
        if (drop.mKind < 0 || positions == nullptr || colours == nullptr || count + 2 > vertices->GetVertexCount())
        {
            continue;
        }
        const Vector3 ends[2] = {drop.mPosition, drop.mPosition + drop.mVelocity * drop.mStreakTime};
        for (const Vector3& p : ends)
        {
            const float xyz[3] = {p.x, p.y, p.z};
            std::memcpy(positions + size_t(count) * positionStride, xyz, sizeof(xyz));
            std::memcpy(colours + size_t(count) * colourStride, &kDropColour, sizeof(kDropColour));
            ++count;
        }
    }
    vertices->Unlock(kVertexLockWrite);
    if (count == 0)
    {
        return;
    }
    // The vertices already hold world positions, so no object transform may be applied to them.
    renderer->ResetWorldMatrix();
    mPrimitive.SetRange(0, count);
    const LightingRecord unlit;
    mRaindrops->Draw(mPrimitive, Box::Infinite, nullptr, &unlit);
}

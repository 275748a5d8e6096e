/*
 * Draws a light's glare as a triangle fan whose corners are computed in world space at each draw.
 * Draw first casts one collision ray per trace, from the light towards a ring around the camera,
 * and blends the results into mTraces, the state that carries over from draw to draw. It then
 * places one spike per ray, asking OcclusionAt how far that spike may reach, and fills fresh
 * vertex and index arrays for the draw list. OnInit gives mTraces its size, and until then the
 * spikes come out at full length.
 */
#include "effects/flare/SolarFlare.h"

#include "base/math/Box.h"
#include "core/object/AttributeTypes.h"
#include "core/object/GlobalContext.h"
#include "core/object/MsgBase.h"
#include "core/world/CollisionInterface.h"
#include "mesh/drawable/DrawableRegistry.h"
#include "mesh/drawable/MeshResource.h"
#include "mesh/drawable/RenderView.h"
#include "render/DrawList.h"
#include "render/core/HwLayer.h"
#include "render/vertex/IndexArray.h"
#include "render/vertex/PrimitiveBatch.h"
#include "render/vertex/VertexArray.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

namespace
{

constexpr float kPi = 3.1415927f;
constexpr float kTwoPi = 6.2831855f;
// Positions and colours.
constexpr uint32_t kVertexFormat = 160;
constexpr uint32_t kArrayUsage = 2;
constexpr uint32_t kIndexKindList = 0;
// These weights pair up to sum to 1, so a steady value stays put: 0.8 + 0.2 when a new result is
// blended in, and 0.1 + 0.8 + 0.1 when neighbours are mixed. kTraceKeep serves both passes, so
// changing it means adjusting both partners.
constexpr float kTraceKeep = 0.8f;
constexpr float kTraceNew = 0.2f;
constexpr float kNeighbour = 0.1f;

// The angle of step i of a fan of `count` steps whose last step repeats the first: a fan of one step (or none) has
// only angle 0, which keeps the division away from 0.
float FanAngle(uint32_t i, uint32_t count)
{
    return count > 1 ? float(i) * kTwoPi / float(count - 1) : 0.0f;
}

// Writes the bytes in the order blue, green, red, alpha, whatever the layout of Colour itself.
void PutColour(uint8_t* out, const Colour& colour)
{
    const uint8_t bgra[4] = {colour.GetBlue(), colour.GetGreen(), colour.GetRed(), colour.GetAlpha()};
    std::memcpy(out, bgra, sizeof(bgra));
}

} // namespace

// The two counts go through their setters, so values from data get the same resizing and clamping
// as later changes. Sort order and mode live in mRenderState and are reached through accessors.
DROVMARK_DEFINE_CLASS(SolarFlare, WorldNode)
{
    DROVMARK_BASE(DrawableObject);
    DROVMARK_ATTRIBUTE_CATEGORY("General");
    DROVMARK_BOOL_ATTRIBUTE("Infinite", mInfinite, true);
    DROVMARK_FLOAT_ATTRIBUTE("Width", mWidth, 10.0f);
    DROVMARK_ATTRIBUTE(UIntAttribute, "Ray Traces", DROVMARK_MEMBER_SETTER(mRayTraces, SetRayTraces), 24u);
    DROVMARK_ATTRIBUTE(UIntAttribute, "Rays", DROVMARK_MEMBER_SETTER(mRays, SetRays), 2u);
    DROVMARK_FLOAT_ATTRIBUTE("Spikeyness", mSpikeyness, 1.0f);
    DROVMARK_ATTRIBUTE(ColourAttribute, "Center Color", DROVMARK_MEMBER(mCenterColour), Colour(255, 255, 255, 255));
    DROVMARK_ATTRIBUTE(ColourAttribute, "Outer Color", DROVMARK_MEMBER(mOuterColour), Colour(255, 255, 0, 255));
    DROVMARK_ATTRIBUTE_CATEGORY("Sorting");
    DROVMARK_ATTRIBUTE(SortOrderAttribute, "Sort Order",
                       DROVMARK_ACCESSORS(GetSortOrderAttribute, SetSortOrderAttribute), 15);
    DROVMARK_ENUM_ATTRIBUTE("Sort Mode", DROVMARK_ACCESSORS(GetSortModeAttribute, SetSortModeAttribute), "SRTM",
                            DrawableRenderState::kSortOff, SortModeFromText, SortModeToText);
    DROVMARK_MESSAGE_HANDLER(MsgInit, OnInit);
}

SolarFlare::SolarFlare() = default;

SolarFlare::~SolarFlare() = default;

// The registration comes after the base class has joined the database, and removal undoes the two
// steps in reverse.
void SolarFlare::OnAddedToDatabase(ObjectDatabase* database)
{
    WorldNode::OnAddedToDatabase(database);
    RegisterDrawable(this);
}

void SolarFlare::OnRemovedFromDatabase(ObjectDatabase* database)
{
    UnregisterDrawable(this);
    WorldNode::OnRemovedFromDatabase(database);
}

void SolarFlare::GetBounds(Box& bounds)
{
    bounds = Box::Infinite;
}

bool SolarFlare::SetRenderState(const DrawableRenderState& state)
{
    mRenderState = state;
    return true;
}

// Traces start at 0, fully blocked, so the spikes grow out of the light over the first draws.
void SolarFlare::OnInit(MsgInit&)
{
    mTraces.Resize(int(mRayTraces));
    for (float& trace : mTraces)
    {
        trace = 0.0f;
    }
}

// Before initialisation the array is empty and a non-zero count is only stored, for OnInit to use.
void SolarFlare::SetRayTraces(const uint32_t& count, int)
{
    mRayTraces = count;
    // A flare already initialised keeps its traces in step with the count; new entries grow in from 0.
    const int before = mTraces.GetCount();
    if (before != 0 || count == 0)
    {
        mTraces.Resize(int(count));
        for (int i = before; i < mTraces.GetCount(); ++i)
        {
            mTraces[i] = 0.0f;
        }
    }
}

void SolarFlare::SetRays(const uint32_t& count, int)
{
    mRays = std::min(count, kMaxRays);
}

// Interpolates between the two traces around t and wraps at the end of the ring. With 4 traces, t
// = 3.2 gives 0.8 of trace 3 plus 0.2 of trace 0. The clamp keeps the index valid if rounding
// pushes t up to n.
float SolarFlare::OcclusionAt(float t) const
{
    const int n = mTraces.GetCount();
    if (n == 0)
    {
        return 1.0f;
    }
    const int m = std::clamp(int(t), 0, n - 1);
    const float a = mTraces[m];
    const float b = mTraces[(m + 1) % n];
    return a + (b - a) * (t - float(m));
}

void SolarFlare::Draw(RenderView* view)
{
    const Vector3 camera = view->mEyePosition;
    // The shimmer depends on the view direction alone, not on time, so a still camera sees still
    // spikes.
    const float phase = kPi * view->mDepthAxis.x;
    const Vector3 own = GetLocalTransform().GetRow3(3);
    const Vector3 light = mInfinite ? camera + own : own;
    const Vector3 toCamera = camera - light;
    const float distance = toCamera.Length();
    // A light exactly at the camera has no direction, and the divisions by distance below need a
    // positive value. Written this way, the test rejects NaN too.
    if (!(distance > 0.0f))
    {
        return;
    }
    const Vector3 unit = toCamera * (1.0f / distance);
    const Vector3 up(0.0f, 0.0f, 1.0f);
    const Vector3 right = Vector3::Cross(up, unit);

    // Uses the size of the array rather than mRayTraces, because the two differ until OnInit has
    // run.
    const uint32_t traces = uint32_t(mTraces.GetCount());
    CollisionInterface* world = gGlobalContext.mCollisionInterface;
    const CollisionFilter filter(kBlockingGroups);
    for (uint32_t i = 0; i < traces; ++i)
    {
        const float a = FanAngle(i, traces);
        const Vector3 aim = camera + right * (mWidth * std::sin(a)) + up * (mWidth * std::cos(a));
        const Vector3 towards = aim - light;
        const float length = towards.Length();
        float free = 1.0f;
        if (world != nullptr && length > 0.0f)
        {
            // The ray is rescaled to the light's distance from the camera, so a hit's distance
            // divided by that distance is the free fraction. With the camera 50 away and a hit at
            // 20, free is 0.4.
            const Segment segment(light, light + towards * (distance / length));
            HitResultLine hit;
            if (world->QueryLine(segment, &hit, 1, filter) > 0)
            {
                free = std::min((hit.mPoint - light).Length() / distance, 1.0f);
            }
        }
        // Smoothing advances per draw, not per second. A trace at 0 whose ray becomes clear goes
        // to 0.2, 0.36, then 0.488 before neighbours are mixed in.
        mTraces[int(i)] = mTraces[int(i)] * kTraceKeep + free * kTraceNew;
    }
    // Works in place, so the previous neighbour is already mixed for every trace but the first,
    // and the last trace reads the new value of trace 0. Adding traces - 1 before the modulo
    // avoids unsigned wrap at i = 0.
    for (uint32_t i = 0; i < traces; ++i)
    {
        const float before = mTraces[int((i + traces - 1) % traces)];
        const float after = mTraces[int((i + 1) % traces)];
        mTraces[int(i)] = before * kNeighbour + mTraces[int(i)] * kTraceKeep + after * kNeighbour;
    }

    // Cleared before the early exits below, so a draw that stops there leaves no positions from an
    // earlier one.
    mLastPositions.Clear(true);
    const uint32_t rays = mRays;
    if (rays == 0)
    {
        return;
    }
    std::unique_ptr<VertexArray> vertices(VertexArray::Create(int32_t(rays + 1), kVertexFormat, kArrayUsage));
    std::unique_ptr<IndexArray> indices(IndexArray::Create(int32_t(3 * rays), kIndexKindList));
    if (vertices == nullptr || indices == nullptr)
    {
        return;
    }
    mLastPositions.Resize(int(rays + 1));
    mLastPositions[0] = light;
    Box bounds = Box::Empty;
    for (uint32_t k = 1; k <= rays; ++k)
    {
        const uint32_t j = k - 1;
        const float a = FanAngle(j, rays);
        // The amplitudes add up to 0.5, so with a spikeyness of 1 and a width of 10 the radius
        // stays between 5 and 15. The factors on the angle are whole numbers, which makes the
        // pattern meet itself after a full turn.
        const float spikes = 0.125f * std::sin(phase + a) + 0.25f * std::sin(3.0f * phase + 8.0f * a) +
                             0.125f * std::sin(5.0f * phase + 5.0f * a);
        const float radius = (mSpikeyness * spikes + 1.0f) * mWidth;
        const float x = radius * std::sin(a);
        const float y = radius * std::cos(a);
        // Maps spike j onto the trace ring, since the two counts are independent: with 24 traces
        // and 4 spikes, spike 3 reads trace 18.
        const float occlusion = OcclusionAt(float(j) * float(traces) / float(rays));
        // Scaling the whole offset from the light pulls a blocked spike back along its own line: 1
        // reaches the ring around the camera, 0 falls onto the light.
        const Vector3 position = light + (unit * distance + right * x + up * y) * occlusion;
        mLastPositions[int(k)] = position;
        bounds.Extend(Box(position, position));
    }

    vertices->Lock(kVertexLockWrite);
    float* positions = reinterpret_cast<float*>(vertices->GetMappedStream(kVertexStreamPosition));
    uint8_t* colours = vertices->GetMappedStream(kVertexStreamDiffuse);
    for (uint32_t k = 0; k <= rays; ++k)
    {
        const Vector3& p = mLastPositions[int(k)];
        const float xyz[3] = {p.x, p.y, p.z};
        std::memcpy(positions + 3 * k, xyz, sizeof(xyz));
        PutColour(colours + 4 * k, k == 0 ? mCenterColour : mOuterColour);
    }
    vertices->Unlock(kVertexLockWrite);

    indices->Lock(kVertexLockWrite);
    uint16_t* out = indices->GetIndices();
    // Each triangle joins the light, vertex 0, to two neighbouring spikes. The modulo closes the
    // fan: with 4 spikes the last triangle is 0, 4, 1.
    for (uint32_t k = 0; k < rays; ++k)
    {
        *out++ = 0;
        *out++ = uint16_t(k + 1);
        *out++ = uint16_t((k + 1) % rays + 1);
    }
    indices->Unlock(kVertexLockWrite);

    HwLayer layer;
    layer.mBlendMode = kBlendAlphaAdd;
    layer.mDepthWrite = 0;
    // An infinite light sits at a mere offset from the camera, so its depth says nothing about
    // what is in front of it; the traces alone do the hiding.
    if (mInfinite)
    {
        layer.mDepthCompare = kCompareAlways;
    }
    DrawList::ApplyBlendMode(layer);
    DrawList::SetObjectBounds(bounds);
    // The vertices are already in world space, so no object transform may be applied to them.
    DrawList::ResetWorldMatrix();
    DrawList::DrawIndexedArray(kPrimitiveTriangleList, vertices.get(), indices.get(), 0, int32_t(3 * rays));
}

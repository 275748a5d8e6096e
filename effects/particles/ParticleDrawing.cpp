/*
 * Draws a tree of particle systems as quads of four vertices per particle. A recursive walk pairs
 * resources with their states along the state chain, and for a system with something to draw
 * gathers the per-call values (scale, cull point, light, channel pointers) once into a SystemDraw.
 * ChoosePath then picks between streaming immediate batches and filling a vertex array kept in the
 * state, the path that also sorts, stretches and rotates textures. Where corners are built in view
 * space, the draw list's view matrix is set to identity for the draw and the saved one put back
 * afterwards.
 */
#include "effects/particles/ParticleDrawing.h"

#include "base/math/Box.h"
#include "base/math/Polygon2D.h"
#include "base/math/RadixSort.h"
#include "base/system/ScratchpadStack.h"
#include "effects/particles/ParticleSettings.h"
#include "effects/particles/ParticleSystemResource.h"
#include "effects/particles/ParticleSystemState.h"
#include "lighting/LightingManager.h"
#include "mesh/drawable/RenderView.h"
#include "render/DrawList.h"
#include "render/core/LightingRecord.h"
#include "render/material/Material.h"
#include "render/material/MaterialPrimitiveInfo.h"
#include "render/vertex/VertexArray.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

// Entry k of a row is the vertex that receives texture corner k, in the order (u, v), (u, v + dv),
// (u + du, v), (u + du, v + dv). Within each group of four rows, adding 1 exchanges vertices 0
// with 2 and 1 with 3 (left and right), and adding 2 exchanges 0 with 1 and 2 with 3 (top and
// bottom). The groups themselves are the texture rotations that CornerRow selects in steps of 4.
const uint8_t ParticleDrawing::kCornerRows[16][4] = {
    {0, 1, 2, 3}, {2, 3, 0, 1}, {1, 0, 3, 2}, {3, 2, 1, 0}, {2, 0, 3, 1}, {0, 2, 1, 3}, {3, 1, 2, 0}, {1, 3, 0, 2},
    {3, 2, 1, 0}, {1, 0, 3, 2}, {2, 3, 0, 1}, {0, 1, 2, 3}, {1, 3, 0, 2}, {3, 1, 2, 0}, {0, 2, 1, 3}, {2, 0, 3, 1},
};

namespace
{

using Path = ParticleDrawing::Path;

// Truncation toward zero that saturates instead of leaving the range of int (NaN gives 0).
int32_t TruncateSaturated(float value)
{
    constexpr float kLimit = 2147483520.0f; // the largest float below 2^31
    // NaN needs its own test because clamp passes it through, and converting NaN or an
    // out-of-range float to an integer is undefined.
    if (!(value == value))
    {
        return 0;
    }
    return int32_t(std::clamp(value, -kLimit, kLimit));
}

// The texture rectangle of one quad.
struct TextureRect
{
    // The defaults span the whole texture, which is what a particle without a valid frame shows.
    float mU = 0.0f;
    float mV = 0.0f;
    float mDu = 1.0f;
    float mDv = 1.0f;
};

// What both paths work out for a particle before building its quad.
struct ParticleLook
{
    Colour mColour;
    Vector3 mPosition;
    // The step from the centre to the quad's edge, so a billboard of size 1 is 2 units high.
    float mSize = 0.0f;
    float mRandom = 0.0f;
    TextureRect mRect;
};

// Everything worked out once per system and call.
struct SystemDraw
{
    ParticleSystemResource* mResource = nullptr;
    ParticleSystemState* mState = nullptr;
    RenderView* mView = nullptr;
    const Matrix4x4* mTransform = nullptr;
    const LightingRecord* mLights = nullptr;
    // The view matrix found on entry. Corners are still transformed with it while the draw list's
    // own view is identity.
    Matrix4x4 mSavedView;
    Vector3 mForward;
    Vector3 mCullPoint;
    // Already contains the settings' size when the state has no size channel, so that size must
    // not be applied a second time per particle.
    float mScale = 0.0f;
    bool mLit = false;
    Colour mLight;
    // Life, positions and velocities are non-null once a path runs. The angle, size and colour
    // pointers may be null, and the code then falls back on the settings or a default.
    const ParticleLife* mLife = nullptr;
    const Vector3* mPositions = nullptr;
    const Vector3* mVelocities = nullptr;
    const float* mAngles = nullptr;
    const float* mSizes = nullptr;
    const Colour* mColours = nullptr;
    int mCount = 0;
};

// The two axes a quad's width and height run along, as unit vectors of the space its corners are built in.
struct QuadPlane
{
    Vector3 mFirst;
    Vector3 mSecond;
};

const Vector3 kAxisX(1.0f, 0.0f, 0.0f);
const Vector3 kAxisY(0.0f, 1.0f, 0.0f);
const Vector3 kAxisZ(0.0f, 0.0f, 1.0f);
// Written for every vertex whichever way the quad faces; the light reaches the particle through
// its colour.
const Vector3 kNormal(0.0f, 1.0f, 0.0f);

// The channel colour times the light, channel by channel; alpha unchanged.
Colour ApplyLight(Colour c, Colour light)
{
    // The shift divides by 256 rather than 255, so even full light darkens slightly: 255 x 255 >>
    // 8 is 254.
    return Colour(uint8_t((uint32_t(c.GetRed()) * light.GetRed()) >> 8),
                  uint8_t((uint32_t(c.GetGreen()) * light.GetGreen()) >> 8),
                  uint8_t((uint32_t(c.GetBlue()) * light.GetBlue()) >> 8), c.GetAlpha());
}

// The shared part of a particle's look; false when the particle is not drawn (channel alpha 0, behind the eye).
bool LookAt(const SystemDraw& system, int i, ParticleLook& look)
{
    const ParticleSystemResource& resource = *system.mResource;
    const ParticleSettings& settings = resource.GetSettings();
    if (system.mColours != nullptr)
    {
        look.mColour = system.mColours[i];
        if (look.mColour.GetAlpha() == 0)
        {
            return false;
        }
    }
    else
    {
        look.mColour = settings.mColorValue;
    }
    look.mPosition = system.mPositions[i];
    // The cull point lies behind the eye by the scale plus 1, so with a scale of 2 and a unit
    // depth axis a particle up to 3 units behind the eye is still drawn.
    if (Vector3::Dot(system.mForward, look.mPosition - system.mCullPoint) < 0.0f)
    {
        return false;
    }
    if (system.mLit)
    {
        look.mColour = ApplyLight(look.mColour, system.mLight);
    }
    look.mSize = system.mSizes != nullptr ? system.mScale * system.mSizes[i] : system.mScale;
    look.mRandom = system.mLife[i].mRandom;
    const int frame = ParticleDrawing::FrameIndex(resource, system.mLife[i].mAge, look.mRandom);
    // A negative frame means there is no usable frame table, and the whole texture is shown.
    if (frame >= 0)
    {
        const Vector2& origin = resource.GetFrames()[frame];
        look.mRect = {origin.x, origin.y, resource.GetFrameWidth(), resource.GetFrameHeight()};
    }
    else
    {
        look.mRect = TextureRect();
    }
    return true;
}

// The billboard angle: the angle channel's, else the settings' value and variance by the particle's random value.
float BillboardAngle(const SystemDraw& system, int i, float r)
{
    if (system.mAngles != nullptr)
    {
        return system.mAngles[i];
    }
    const ParticleSettings& settings = system.mResource->GetSettings();
    // A value of 30 with a variance of 10 and a random value of -0.5 gives 25 degrees, converted
    // to radians. The angle channel above is used unconverted, so it must already hold radians.
    return (settings.mRotation2D.mValue + r * settings.mRotation2D.mVariance) * ParticleDrawing::kDegreesToRadians;
}

// The four corners p - W + H, p - W - H, p + W + H, p + W - H for a quad of size h turned by the angle's sine and
// cosine in the plane.
void BuildCorners(const Vector3& p, float h, float aspect, float sine, float cosine, const QuadPlane& plane,
                  Vector3 corners[4])
{
    // At angle 0 with h = 1 and aspect 2, the corners lie 2 units either side of p along the first
    // axis and 1 unit either side along the second.
    const Vector3 w = plane.mFirst * (h * aspect * cosine) + plane.mSecond * (h * sine);
    const Vector3 up = plane.mFirst * (-h * sine) + plane.mSecond * (h * cosine);
    corners[0] = p - w + up;
    corners[1] = p - w - up;
    corners[2] = p + w + up;
    corners[3] = p + w - up;
}

// The texture coordinates of the four vertices from the rectangle and the table row.
void PlaceTextureCorners(const TextureRect& rect, int row, float uv[4][2])
{
    const float corners[4][2] = {
        {rect.mU, rect.mV},
        {rect.mU, rect.mV + rect.mDv},
        {rect.mU + rect.mDu, rect.mV},
        {rect.mU + rect.mDu, rect.mV + rect.mDv},
    };
    // With row 1 and the full texture, corner (0, 0) goes to vertex 2 and corner (1, 0) to vertex
    // 0, which mirrors the image left to right.
    for (int k = 0; k < 4; ++k)
    {
        const int vertex = ParticleDrawing::kCornerRows[row][k];
        uv[vertex][0] = corners[k][0];
        uv[vertex][1] = corners[k][1];
    }
}

// The plane of the world axes a locked billboard lies in.
QuadPlane LockedPlane(int32_t axisLock)
{
    switch (axisLock)
    {
        case ParticleAxisLock::kX:
            return {kAxisY, kAxisZ};
        case ParticleAxisLock::kZ:
            return {kAxisX, kAxisY};
        // Every other value, kNone included, gets the XZ plane; 3D quads without a lock rely on
        // this.
        default:
            return {kAxisX, kAxisZ};
    }
}

// The state's bounds in view space, for draws whose corners are already there. Passing the
// untransformed bounds alongside an identity view would place the box wrongly.
Box ViewBounds(const SystemDraw& system)
{
    Box bounds = system.mState->mBounds;
    bounds.Transform(system.mSavedView);
    return bounds;
}

// 12-bit fixed point, truncated, into one 16-bit half.
uint32_t FixedTexCoord(float value)
{
    // 0.5 becomes 2048 and -0.25 becomes 0xFC00, the low half of -1024. Only 16 bits are kept, so
    // 16.0 wraps round to 0.
    return uint32_t(TruncateSaturated(value * 4096.0f)) & 0xFFFFu;
}

// Streams the particles in index order through batches opened on demand. Facing quads are built in
// view space and axis-locked ones in world space, and the view matrix and the bounds are chosen to
// match.
void DrawImmediate(SystemDraw& system)
{
    ParticleSystemResource& resource = *system.mResource;
    const int32_t axisLock = resource.GetSettings().mAxisLock;
    const bool facing = axisLock == ParticleAxisLock::kNone;
    DrawList::ResetWorldMatrix();
    Box bounds = system.mState->mBounds;
    if (facing)
    {
        DrawList::SetViewMatrix(Matrix4x4::Identity);
        bounds = ViewBounds(system);
    }
    Material* material = resource.GetMaterial();
    // One texture word per layer: a fixed pair would be overrun by a material of more layers.
    ScratchArray<DrawPair> words(std::max(material->GetLayerCount(), 2));
    // Raises the count to the full capacity so that the clearing below covers every word before
    // SetupPasses receives the array.
    words.SetCount(words.GetCapacity());
    std::memset(static_cast<void*>(words.GetData()), 0, sizeof(DrawPair) * size_t(words.GetCount()));
    const ProjectorTable* projectors = system.mView != nullptr ? system.mView->mProjectors : nullptr;
    if (material->SetupPasses(ParticleDrawing::kPrimitiveType, ParticleDrawing::kVertexFormat, bounds, projectors,
                              *system.mLights, true, words.GetData(), 0) != 0)
    {
        const uint32_t limit = DrawList::GetImmediateBatchLimit();
        const QuadPlane plane = facing ? QuadPlane{kAxisX, kAxisZ} : LockedPlane(axisLock);
        const float aspect = resource.GetQuadAspect();
        BatchDestinations batch = {};
        uint32_t batchSize = 0;
        uint32_t written = 0;
        for (int i = 0; i < system.mCount; ++i)
        {
            ParticleLook look;
            if (!LookAt(system, i, look))
            {
                continue;
            }
            float sine = 0.0f;
            float cosine = 0.0f;
            FastSinCos(sine, cosine, BillboardAngle(system, i, look.mRandom));
            const Vector3 p = facing ? system.mSavedView.TransformPoint(look.mPosition) : look.mPosition;
            Vector3 corners[4];
            BuildCorners(p, look.mSize, aspect, sine, cosine, plane, corners);
            float uv[4][2];
            PlaceTextureCorners(
                look.mRect,
                ParticleDrawing::CornerRow(resource.GetFlags(), ParticleDrawing::kImmediatePath, look.mRandom), uv);
            // A batch is opened only once a visible particle is at hand, so none is ever begun and
            // left empty.
            if (batchSize == 0)
            {
                // The size is an upper bound, since later particles may still be skipped. With 100
                // particles, all visible, and a limit of 256, the first batch takes 64 particles
                // and the second the remaining 36, or 144 vertices.
                batchSize = std::min(4u * uint32_t(system.mCount - i), limit);
                batch = DrawList::BeginImmediateBatch(batchSize);
                // Without memory for a batch the remaining particles are dropped. Zeroing the size
                // keeps the code after the loop from ending a batch that never began, and the
                // matrices are still restored.
                if (batch.mPosition == nullptr)
                {
                    batchSize = 0;
                    break;
                }
                written = 0;
            }
            for (int k = 0; k < 4; ++k)
            {
                std::memcpy(batch.mPosition + 12 * (written + k), &corners[k].x, 12);
                if (batch.mNormal != nullptr)
                {
                    std::memcpy(batch.mNormal + 12 * (written + k), &kNormal.x, 12);
                }
                if (batch.mFirstPair != nullptr)
                {
                    // U takes the low half of the word and V the high half.
                    const uint32_t packed = FixedTexCoord(uv[k][0]) | FixedTexCoord(uv[k][1]) << 16;
                    std::memcpy(batch.mFirstPair + 4 * (written + k), &packed, 4);
                }
                if (batch.mDiffuse != nullptr)
                {
                    // This path writes each colour byte at half its value, 255 becoming 127, while
                    // the general path writes the colour whole.
                    const uint8_t halved[4] = {
                        uint8_t(look.mColour.GetRed() >> 1), uint8_t(look.mColour.GetGreen() >> 1),
                        uint8_t(look.mColour.GetBlue() >> 1), uint8_t(look.mColour.GetAlpha() >> 1)};
                    std::memcpy(batch.mDiffuse + 4 * (written + k), halved, 4);
                }
            }
            written += 4;
            // The vertex count grows by four, so this equality is met only if the batch limit is a
            // multiple of four.
            if (written == batchSize)
            {
                DrawList::EndImmediateBatch(written);
                batchSize = 0;
            }
        }
        // Ends a batch left partly filled because particles were skipped, passing the vertices
        // really written rather than the size asked for.
        if (batchSize != 0 && written != 0)
        {
            DrawList::EndImmediateBatch(written);
        }
    }
    // Runs even when SetupPasses returned 0, because the view may already have been replaced by
    // identity.
    DrawList::SetViewMatrix(system.mSavedView);
    DrawList::ResetWorldMatrix();
}

// The general path's quad of one particle; false when it shows nothing (a stretched particle at rest).
bool BuildGeneralQuad(const SystemDraw& system, int i, const ParticleLook& look, Vector3 corners[4])
{
    const ParticleSystemResource& resource = *system.mResource;
    const int32_t axisLock = resource.GetSettings().mAxisLock;
    const float aspect = resource.GetQuadAspect();
    const float h = look.mSize;
    // Tested before stretching, so a system with both flags is drawn as 3D. DrawGeneral's choice
    // of space depends on this order.
    if (resource.HasFlag(ParticleSystemResource::kFlag3D))
    {
        float sine = 0.0f;
        float cosine = 1.0f;
        if (system.mAngles != nullptr)
        {
            FastSinCos(sine, cosine, system.mAngles[i]);
        }
        Vector3 offsets[4];
        BuildCorners(Vector3(0.0f, 0.0f, 0.0f), h, aspect, sine, cosine, LockedPlane(axisLock), offsets);
        for (int k = 0; k < 4; ++k)
        {
            // Only the offsets go through the system's transform; the particle's position is
            // already in world space and is added unchanged.
            corners[k] = look.mPosition + system.mTransform->TransformDirection(offsets[k]);
        }
        return true;
    }
    if (resource.HasFlag(ParticleSystemResource::kFlagStretch))
    {
        const Vector3 v = system.mVelocities[i];
        const float speed = v.Length();
        // Written as a negated comparison so that a NaN speed is rejected along with zero, before
        // the division by speed.
        if (!(speed > 0.0f))
        {
            return false;
        }
        // A slow particle is never shorter than its unstretched length. With a factor of 0.2,
        // speed 10 stretches it to 2 times, while speed 2 would give 0.4 and is raised to 1.
        const float stretch = std::max(speed * resource.GetStretchFactor(), 1.0f);
        const Vector3 d = v * (1.0f / speed);
        const float length = h * aspect * stretch;
        const Vector3 head = system.mSavedView.TransformPoint(look.mPosition);
        // The particle sits at the head and the streak trails behind it, against the velocity.
        const Vector3 tail = system.mSavedView.TransformPoint(look.mPosition - d * length);
        const Vector3 e = head - tail;
        const float extent = e.Length();
        if (!(extent > 0.0f))
        {
            return false;
        }
        // Perpendicular to the streak within the view's XZ plane. Dividing by the full 3D extent
        // narrows the streak as it turns towards the Y axis: for h = 1, e = (3, 0, 4) gives a side
        // of length 1, but e = (3, 4, 0) only 0.6.
        const Vector3 side = Vector3(e.z, 0.0f, -e.x) * (h / extent);
        corners[0] = head - side;
        corners[1] = tail - side;
        corners[2] = head + side;
        corners[3] = tail + side;
        return true;
    }
    float sine = 0.0f;
    float cosine = 0.0f;
    FastSinCos(sine, cosine, BillboardAngle(system, i, look.mRandom));
    if (axisLock == ParticleAxisLock::kNone)
    {
        BuildCorners(system.mSavedView.TransformPoint(look.mPosition), h, aspect, sine, cosine, {kAxisX, kAxisZ},
                     corners);
    }
    else
    {
        BuildCorners(look.mPosition, h, aspect, sine, cosine, LockedPlane(axisLock), corners);
    }
    return true;
}

// Writes the visible quads densely from the start of the state's vertex array, then submits them
// as one primitive through the material.
void DrawGeneral(SystemDraw& system)
{
    ParticleSystemResource& resource = *system.mResource;
    ParticleSystemState& state = *system.mState;
    const int32_t vertices = 4 * system.mCount;
    // The array is kept between draws and replaced only when too small, so it can hold more
    // vertices than this draw uses; the primitive's count, not the array's size, limits what is
    // drawn.
    if (state.mVertexArray == nullptr || state.mVertexArray->GetVertexCount() < vertices)
    {
        state.mVertexArray.reset(
            VertexArray::Create(vertices, ParticleDrawing::kVertexFormat, ParticleDrawing::kVertexUsage));
    }
    VertexArray& array = *state.mVertexArray;
    array.Lock(kVertexLockWrite);
    uint8_t* positions = array.GetMappedStream(kVertexStreamPosition);
    uint8_t* normals = array.GetMappedStream(kVertexStreamNormal);
    uint8_t* texCoords = array.GetMappedStream(kVertexStreamTexCoord0);
    uint8_t* colours = array.GetMappedStream(kVertexStreamDiffuse);
    const uint32_t texCoordSize = array.GetElementSize(kVertexStreamTexCoord0);

    const int32_t sortMode = resource.GetPerParticleSortMode();
    // The sort orders every particle of the state, also past the drawn ones.
    ScratchArray<int32_t> order;
    if (sortMode != ParticleSystemResource::kParticleSortOff)
    {
        // Sized by the state's full count, not the capped one, because SortByDepth writes an entry
        // for every particle.
        order.SetCount(state.mCount);
        ParticleDrawing::SortByDepth(state, system.mSavedView, order.GetData());
    }
    int32_t written = 0;
    for (int k = 0; k < system.mCount; ++k)
    {
        int i = k;
        if (sortMode == ParticleSystemResource::kParticleSortFrontToBack)
        {
            i = order[k];
        }
        else if (sortMode != ParticleSystemResource::kParticleSortOff)
        {
            // Reads the order from its far end: with 5 particles, k = 0 takes order[4]. Counting
            // back from the state's full count means the draw cap cuts off the entries at the
            // start of the order.
            i = order[state.mCount - 1 - k];
        }
        ParticleLook look;
        Vector3 corners[4];
        // A skipped particle leaves no gap, since the write position advances only after a quad is
        // stored.
        if (!LookAt(system, i, look) || !BuildGeneralQuad(system, i, look, corners))
        {
            continue;
        }
        float uv[4][2];
        PlaceTextureCorners(
            look.mRect, ParticleDrawing::CornerRow(resource.GetFlags(), ParticleDrawing::kGeneralPath, look.mRandom),
            uv);
        const uint32_t colour = look.mColour.GetValue();
        for (int c = 0; c < 4; ++c)
        {
            const size_t vertex = size_t(written + c);
            std::memcpy(positions + 12 * vertex, &corners[c].x, 12);
            if (normals != nullptr)
            {
                std::memcpy(normals + 12 * vertex, &kNormal.x, 12);
            }
            if (texCoords != nullptr)
            {
                std::memcpy(texCoords + texCoordSize * vertex, uv[c], std::min<uint32_t>(texCoordSize, 8));
            }
            if (colours != nullptr)
            {
                std::memcpy(colours + 4 * vertex, &colour, 4);
            }
        }
        written += 4;
    }
    // The order is not read again, so its scratch memory goes back before the material draw takes
    // its own.
    order.Release();
    array.Unlock(kVertexLockWrite);
    // No matrix has been changed yet, so there is nothing to restore here.
    if (written == 0)
    {
        return;
    }
    MaterialPrimitiveInfo info;
    info.SetMaterial(resource.GetMaterial());
    info.mVertexArray = &array;
    info.mFirst = 0;
    info.mCount = written;
    info.mPrimitiveType = ParticleDrawing::kPrimitiveType;
    // The state keeps ownership of the array. The info only borrows it, and its pointer is cleared
    // at the end, before the info is destroyed.
    info.mVertexArrayBorrowed = 1;
    info.mIndexArrayBorrowed = 0;
    DrawList::ResetWorldMatrix();
    Box bounds = state.mBounds;
    // Must agree with the space BuildGeneralQuad used: stretched and unlocked billboards are in
    // view space, 3D and axis-locked quads in world space. A mismatch would apply the view twice
    // or not at all.
    const bool inView = !resource.HasFlag(ParticleSystemResource::kFlag3D) &&
                        (resource.HasFlag(ParticleSystemResource::kFlagStretch) ||
                         resource.GetSettings().mAxisLock == ParticleAxisLock::kNone);
    if (inView)
    {
        DrawList::SetViewMatrix(Matrix4x4::Identity);
        bounds = ViewBounds(system);
    }
    const ProjectorTable* projectors = system.mView != nullptr ? system.mView->mProjectors : nullptr;
    (void)resource.GetMaterial()->Draw(info, bounds, projectors, system.mLights); // the scratchpad bytes it took
    DrawList::SetViewMatrix(system.mSavedView);
    DrawList::ResetWorldMatrix();
    info.mVertexArray = nullptr;
}

void DrawParticles(ParticleSystemResource* resource, RenderView* view, const Matrix4x4& transform,
                   ParticleSystemState* state, const LightingRecord& lights)
{
    SystemDraw system;
    system.mResource = resource;
    system.mState = state;
    system.mView = view;
    system.mTransform = &transform;
    system.mLights = &lights;
    system.mSavedView = DrawList::GetViewMatrix();
    system.mLife = state->GetLife();
    system.mPositions = state->GetPositions();
    system.mVelocities = state->GetVelocities();
    system.mAngles = state->GetAngles();
    system.mSizes = state->GetSizes();
    system.mColours = state->GetColours();
    // All three channels are required, velocities too even though only stretched quads read them.
    // A system lacking one draws nothing.
    if (system.mLife == nullptr || system.mPositions == nullptr || system.mVelocities == nullptr)
    {
        return;
    }
    // Caps the quads drawn, not the particles sorted, so with sorting on the cap applies to the
    // sorted sequence.
    system.mCount = std::min(state->mCount, ParticleDrawing::kMaxDrawnParticles);
    const ParticleSettings& settings = resource->GetSettings();
    // Only row 2 of each matrix is measured, which takes the scaling to be uniform. A transform
    // scaled by 2 under an unscaled view gives 2, and a settings size of 0.5 without a size
    // channel then brings it to 1.
    system.mScale = transform.GetRow3(2).Length() * system.mSavedView.GetRow3(2).Length();
    if (system.mSizes == nullptr)
    {
        system.mScale *= settings.mSize.mValue;
    }
    if (view != nullptr)
    {
        system.mForward = view->mDepthAxis;
        system.mCullPoint = view->mEyePosition - view->mDepthAxis * (system.mScale + 1.0f);
    }
    else
    {
        // Without a view nothing is culled.
        system.mCullPoint = Vector3(0.0f, 0.0f, 0.0f);
    }
    system.mLit = settings.mLighting != ParticleLighting::kNone;
    if (system.mLit)
    {
        // Sampled once for the whole system, in the direction opposite to the view's forward axis,
        // so all its particles share one light colour.
        system.mLight = ParticleDrawing::EvaluateLighting(lights, system.mForward * -1.0f);
    }
    if (ParticleDrawing::ChoosePath(*resource) == ParticleDrawing::kGeneralPath)
    {
        DrawGeneral(system);
    }
    else
    {
        DrawImmediate(system);
    }
}

// Draws the system and its subtree (or, with draw off, only walks it); answers the state behind the subtree, which the
// next sibling draws with. Children are paired with states as the state chain was made: a child already on the path
// from the root has no state and is passed over, and the tree ends at the resource's depth limit. A system without
// a material draws nothing, its children included.
ParticleSystemState* DrawTree(ParticleSystemResource* resource, RenderView* view, const Matrix4x4& transform,
                              ParticleSystemState* state, const LightingRecord& lights, bool draw,
                              ParticleSystemResource** path, int depth)
{
    if (state == nullptr)
    {
        return nullptr;
    }
    draw = draw && resource->GetMaterial() != nullptr;
    if (draw)
    {
        // A system that has run empty gives up its vertex array; the general path makes a new one
        // when particles return.
        if (state->mCount == 0)
        {
            state->mVertexArray.reset();
        }
        else
        {
            DrawParticles(resource, view, transform, state, lights);
        }
    }
    // States form one flat chain in depth-first order. For a root with children A and B, where A
    // has a child C, the chain is root, A, C, B, and the call for A returns the state of B.
    ParticleSystemState* next = state->mNext.get();
    // This check also keeps the write to path[depth] within the array, which has kMaxDepth
    // entries.
    if (depth >= ParticleSystemResource::kMaxDepth)
    {
        return next;
    }
    path[depth] = resource;
    for (ParticleSystemResource* child : resource->GetResources())
    {
        if (next == nullptr)
        {
            break;
        }
        // Only ancestors are searched, so the same resource may appear twice among siblings, each
        // with its own state. Null, faulty and cyclic children are passed over without advancing
        // the chain; consuming a state for them would shift every later sibling onto the wrong
        // one.
        if (child == nullptr || child->IsFaulty() || std::find(path, path + depth + 1, child) != path + depth + 1)
        {
            continue;
        }
        // Called even when drawing is off, because the walk is what finds the state of the next
        // sibling.
        next = DrawTree(child, view, transform, next, lights, draw, path, depth + 1);
    }
    return next;
}

} // namespace

// Anything the immediate path has no code for must be caught here: it never sorts, stretches,
// applies the system's transform to a quad or rotates the texture.
ParticleDrawing::Path ParticleDrawing::ChoosePath(const ParticleSystemResource& resource)
{
    constexpr uint32_t kGeneralFlags = ParticleSystemResource::kFlag3D | ParticleSystemResource::kFlagStretch |
                                       ParticleSystemResource::kFlagRotate90 | ParticleSystemResource::kFlagRotate180 |
                                       ParticleSystemResource::kFlagRotate270;
    if ((resource.GetFlags() & kGeneralFlags) != 0 ||
        resource.GetPerParticleSortMode() != ParticleSystemResource::kParticleSortOff ||
        resource.GetSettings().mAxisLock == ParticleAxisLock::kX)
    {
        return kGeneralPath;
    }
    return kImmediatePath;
}

// The result stays within the 16 rows of the table: flips add at most 3 and rotation at most 12.
// On the general path, r = 0.5 with both flips and a 90 degree rotation gives 1 + 2 + 4 = 7.
int ParticleDrawing::CornerRow(uint32_t flags, Path path, float r)
{
    int row = 0;
    // The sign that flips is opposite on the two paths, so the path passed must be the one being
    // drawn. For r = -0.5 the immediate path flips and the general path does not.
    const bool flipped = path == kImmediatePath ? r <= 0.0f : r > 0.0f;
    if (flipped)
    {
        row += (flags & ParticleSystemResource::kFlagRandomFlipU) != 0 ? 1 : 0;
        row += (flags & ParticleSystemResource::kFlagRandomFlipV) != 0 ? 2 : 0;
    }
    if (path == kGeneralPath)
    {
        // If several rotation flags are set the largest one wins; they do not add up.
        if ((flags & ParticleSystemResource::kFlagRotate270) != 0)
        {
            row += 12;
        }
        else if ((flags & ParticleSystemResource::kFlagRotate180) != 0)
        {
            row += 8;
        }
        else if ((flags & ParticleSystemResource::kFlagRotate90) != 0)
        {
            row += 4;
        }
    }
    return row;
}

int ParticleDrawing::FrameIndex(const ParticleSystemResource& resource, float age, float r)
{
    const int32_t frames = resource.GetNumAnims();
    // The table must hold at least as many frames as the settings ask for, or the caller could
    // index past its end.
    if (frames <= 0 || !resource.HasFlag(ParticleSystemResource::kFlagFramesReady) ||
        resource.GetFrames().GetCount() < frames)
    {
        return -1;
    }
    // The frequency counts passes through the frames over one life. With 4 frames, frequency 2 and
    // age 0.6 this is 4.8, cut to 4, which the wrap below turns into frame 0. A random value of
    // -0.5 would add 2 first, giving 6 and so frame 2.
    int32_t frame = TruncateSaturated(age * resource.GetSubTexAnimFreq() * float(frames));
    if (resource.GetSubTexAnimRandom())
    {
        frame += TruncateSaturated(std::fabs(r) * float(frames));
    }
    frame -= frames * TruncateSaturated(float(frame) * (1.0f / float(frames)));
    // Rounding of the float division can leave the frame one period out; data outside the table shows the whole
    // texture rather than reading past it.
    return frame >= 0 && frame < frames ? frame : -1;
}

// The sums are on a 0 to 255 scale, so they are divided down to the 0 to 1 floats the colour
// takes. The fourth sum is unused.
Colour ParticleDrawing::EvaluateLighting(const LightingRecord& lights, const Vector3& direction)
{
    float sums[4] = {};
    LightingManager::WeighAmbientCube(lights, direction, LightingManager::CubeSides::Facing, sums);
    constexpr float kByteMax = 255.0f;
    return Colour::FromFloatsOpaque(sums[0] / kByteMax, sums[1] / kByteMax, sums[2] / kByteMax);
}

void ParticleDrawing::SortByDepth(const ParticleSystemState& state, const Matrix4x4& view, int32_t* order)
{
    const int count = state.mCount;
    const Vector3* positions = state.GetPositions();
    // Leaves the order array untouched, so the caller may read it only when there are particles
    // and positions.
    if (count <= 0 || positions == nullptr)
    {
        return;
    }
    // The keys and the counters first, so that they take the scratchpad before the larger work list.
    ScratchArray<uint16_t> keys(count);
    keys.SetCount(count);
    ScratchArray<SortCounters> counters(1);
    counters.SetCount(1);
    std::memset(static_cast<void*>(counters.GetData()), 0, sizeof(SortCounters));
    const Vector3 axis(view(2, 0), view(2, 1), view(2, 2));
    for (int i = 0; i < count; ++i)
    {
        // Keeps the top half of the float: sign, exponent and 7 mantissa bits. Depths that differ
        // by less than about one part in 128 can share a key, as 1.0 and 1.005 do (both 0x3F80).
        keys[i] = uint16_t(std::bit_cast<uint32_t>(Vector3::Dot(axis, positions[i])) >> 16);
    }
    ScratchArray<int32_t> work(count);
    work.SetCount(count);
    RadixSort16(order, counters[0], work.GetData(), keys.GetData(), keys.GetData() + count);
}

void ParticleDrawing::Draw(ParticleSystemResource* resource, RenderView* view, const Matrix4x4& transform,
                           ParticleSystemState* state, const LightingRecord& lights)
{
    if (resource == nullptr || state == nullptr || resource->GetMaterial() == nullptr)
    {
        return;
    }
    // Holds the chain of ancestors for the cycle check, one entry per level, shared by the whole
    // recursion. The state returned by the walk is dropped because the root has no sibling to draw
    // with it.
    ParticleSystemResource* path[ParticleSystemResource::kMaxDepth];
    (void)DrawTree(resource, view, transform, state, lights, true, path, 0);
}

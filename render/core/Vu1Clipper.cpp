#include "render/core/Vu1Clipper.h"

#include "render/core/GsRegisters.h"
#include "render/core/Vu1BatchView.h"
#include "render/core/Vu1ClipModules.h"
#include "render/core/Vu1Memory.h"
#include "render/core/Vu1ModuleMath.h"

#include <cmath>

namespace
{
// The fog-state word (q8.w): 1 while a fog layer recomputes alpha from distance, 2 while F comes from distance. Only
// the distance-fog state outlives the pass.
constexpr uint32_t kFogStateLayerAlpha = 1;
constexpr uint32_t kFogStateKeptAfterPass = 2;

constexpr float kFogMax = 255.0f;
constexpr float kFogAlphaMax = 128.0f;

// What a triangle's last vertex says about its clipping.
constexpr uint32_t kMarkBits = 0xFFFF;
constexpr uint32_t kViewClipTest = kVuMarkViewClip | kVuMarkFacingCull | kVuMarkProjectorCulled;
constexpr uint32_t kProjectorClipTest = kVuMarkProjectorClip | kVuMarkProjectorCulled;
// After a view clip that also clips to the projector: the projector-clip and facing marks and bits 0-3 go.
constexpr uint32_t kAfterBothRounds = 0xCFF0;
// After a projector clip alone (the mark word + 1): ADC, fog and the projector-culled mark, so the triangle is done.
constexpr uint32_t kAfterProjectorRound = 0x8FF1;

// A vertex of a polygon being clipped.
struct ClipVertex
{
    // S, T, Q times the clip w: homogeneous, so that linear interpolation stays correct in perspective.
    VuVector mStq;
    int32_t mRgba[4];
    // The object-space position; w holds F (0..255).
    VuVector mPosition;
    // The position through this round's clip matrix.
    VuVector mClip;
};

// Clipping a convex polygon against a plane adds at most one vertex; twelve planes make at most 15 of a triangle.
// The room beyond that is for polygons that numbers made non-convex: those are dropped when it runs out.
constexpr uint32_t kScratchVertices = 32;

struct ClipPolygon
{
    ClipVertex mVertices[kScratchVertices];
    uint32_t mCount = 0;

    [[nodiscard]] bool Append(const ClipVertex& vertex)
    {
        if (mCount == kScratchVertices)
        {
            return false;
        }
        mVertices[mCount++] = vertex;
        return true;
    }
};

struct ClipPlane
{
    uint32_t mFlag; // its CLIP flag, and its bit in the clip word (and, shifted by 8, in the request byte)
    uint32_t mAxis; // 0 x, 1 y, 2 z
    bool mPositive;
};

constexpr ClipPlane kNear{kVuClipNear, 2, false};
constexpr ClipPlane kLeft{kVuClipNegativeX, 0, false};
constexpr ClipPlane kTop{kVuClipNegativeY, 1, false};
constexpr ClipPlane kFar{kVuClipFar, 2, true};
constexpr ClipPlane kRight{kVuClipPositiveX, 0, true};
constexpr ClipPlane kBottom{kVuClipPositiveY, 1, true};
constexpr ClipPlane kTrianglePlanes[] = {kNear, kLeft, kTop, kFar, kRight, kBottom};
// Segments are never clipped at far.
constexpr ClipPlane kLinePlanes[] = {kNear, kLeft, kTop, kRight, kBottom};

bool IsOutside(const VuVector& clip, const ClipPlane& plane)
{
    return (VuClipFlags(clip) & plane.mFlag) != 0;
}

float Distance(const VuVector& clip, const ClipPlane& plane)
{
    float a = plane.mAxis == 0 ? clip.x : plane.mAxis == 1 ? clip.y : clip.z;
    return plane.mPositive ? clip.w - a : clip.w + a;
}

// Where the edge from distance d0 to d1 meets the plane, held to the edge: CLIP tests against |w| can call both ends
// of an edge behind the camera inside and outside with distances of one sign, and NaN positions give NaN distances.
float EdgeParameter(float d0, float d1)
{
    float t = VuDivide(d0, d0 - d1);
    if (!(t > 0.0f))
    {
        return 0.0f;
    }
    return t < 1.0f ? t : 1.0f;
}

float Lerp(float a, float b, float t)
{
    return a + t * (b - a);
}

VuVector Lerp(const VuVector& a, const VuVector& b, float t)
{
    return {Lerp(a.x, b.x, t), Lerp(a.y, b.y, t), Lerp(a.z, b.z, t), Lerp(a.w, b.w, t)};
}

// NaN gives the lower bound.
float Clamp(float value, float low, float high)
{
    if (!(value > low))
    {
        return low;
    }
    return value < high ? value : high;
}

// Everything a clip run reads once.
struct ClipSetup
{
    VuVector mView[4];      // C, object to clip
    VuVector mProjector[4]; // M, object to the projector's clip volume
    VuVector mScreen[4];    // S, from vf28-vf31
    VuVector mCamera;       // q8.xyz
    VuVector mRowLengths;   // q9.xyz
    VuVector mFogRamp;      // q2
    uint32_t mFogState;     // q8.w
    uint32_t mPlanes;       // the clip word's planes and the request's, as CLIP flags
    Qword mDraw;            // DRAW's parameter quadword: z the register list, w the clipped primitives' upper tag word
};

ClipSetup ReadSetup(Vu1BatchView& batch)
{
    Vu1& vu = batch.Vu();
    ClipSetup setup;
    batch.LoadRows(kVu1Constants + kVuQClipMatrix, setup.mView);
    batch.LoadRows(kVu1ProjectorMatrix, setup.mProjector);
    for (uint32_t row = 0; row < 4; ++row)
    {
        setup.mScreen[row] = vu.GetVf(kVuRegScreenMatrix + row);
    }
    setup.mCamera = batch.ConstantVector(kVuQCamera);
    setup.mRowLengths = batch.ConstantVector(kVuQRowLengths);
    setup.mFogRamp = batch.ConstantVector(kVuQFogRamp);
    setup.mFogState = batch.Constant(kVuQCamera).w[3];
    uint32_t clipWord = batch.ClipWord();
    setup.mPlanes = (clipWord | clipWord >> kVuClipWordRequestShift) & kVuClipAllPlanes;
    setup.mDraw = vu.Data(vu.GetVi(kVuRegParameters));
    return setup;
}

// The marked vertices j to visit (first up to but not including end) and where their positions lie, from the clip
// range; held to the batch.
struct MarkedRange
{
    uint32_t mFirst;
    uint32_t mEnd;
    uint32_t mPositions;
};

MarkedRange ReadMarkedRange(Vu1BatchView& batch, uint32_t firstPossible)
{
    const Qword& q10 = batch.Constant(kVuQClipWord);
    constexpr int32_t kSlot = static_cast<int32_t>(kVu1OutputVertexQwords);
    int32_t low = static_cast<int32_t>(q10.w[1]) / kSlot;
    int32_t high = static_cast<int32_t>(q10.w[2]) / kSlot;
    MarkedRange range;
    // q10.w is the first marked vertex's XYZ_OBJ offset + its index + 3.
    range.mPositions = q10.w[3] - Vu1BatchView::kClipRangePositionBias - static_cast<uint32_t>(low);
    range.mFirst = low > static_cast<int32_t>(firstPossible) ? static_cast<uint32_t>(low) : firstPossible;
    range.mEnd = high >= 0 && static_cast<uint32_t>(high) < batch.Count() ? static_cast<uint32_t>(high) + 1
                                                                          : (high < 0 ? 0 : batch.Count());
    return range;
}

// F and, for a fog layer, alpha again from the distance to the camera: a vertex made on the near or far plane lies
// where the fog differs from the interpolated value most.
void RecomputeFog(ClipVertex& vertex, const ClipSetup& setup)
{
    if (setup.mFogState == 0)
    {
        return;
    }
    float dx = (vertex.mPosition.x - setup.mCamera.x) * setup.mRowLengths.x;
    float dy = (vertex.mPosition.y - setup.mCamera.y) * setup.mRowLengths.y;
    float dz = (vertex.mPosition.z - setup.mCamera.z) * setup.mRowLengths.z;
    float r = std::sqrt(dx * dx + dy * dy + dz * dz);
    vertex.mPosition.w = Clamp(setup.mFogRamp.z * r + setup.mFogRamp.w, 0.0f, kFogMax);
    if (setup.mFogState == kFogStateLayerAlpha)
    {
        vertex.mRgba[3] = VuFtoi0(Clamp(setup.mFogRamp.x * r + setup.mFogRamp.y, 0.0f, kFogAlphaMax));
    }
}

ClipVertex Intersect(const ClipVertex& a, const ClipVertex& b, float t, const VuVector rows[4])
{
    ClipVertex result;
    result.mStq = Lerp(a.mStq, b.mStq, t);
    for (int i = 0; i < 4; ++i)
    {
        result.mRgba[i] = VuFtoi0(Lerp(static_cast<float>(a.mRgba[i]), static_cast<float>(b.mRgba[i]), t));
    }
    result.mPosition = Lerp(a.mPosition, b.mPosition, t);
    result.mClip = VuTransform(result.mPosition, rows);
    return result;
}

// One plane: walks the edges, the last closing onto the first vertex as it was before this plane. False when the
// polygon outgrew the scratch room.
[[nodiscard]] bool ClipAgainstPlane(const ClipPolygon& in, ClipPolygon& out, const ClipPlane& plane,
                                    const VuVector rows[4], const ClipSetup& setup)
{
    out.mCount = 0;
    bool depthPlane = plane.mAxis == 2;
    for (uint32_t i = 0; i < in.mCount; ++i)
    {
        const ClipVertex& current = in.mVertices[i];
        const ClipVertex& next = in.mVertices[(i + 1) % in.mCount];
        bool currentOutside = IsOutside(current.mClip, plane);
        bool nextOutside = IsOutside(next.mClip, plane);
        if (!currentOutside && !out.Append(current))
        {
            return false;
        }
        if (currentOutside != nextOutside)
        {
            float t = EdgeParameter(Distance(current.mClip, plane), Distance(next.mClip, plane));
            ClipVertex crossing = Intersect(current, next, t, rows);
            if (depthPlane)
            {
                RecomputeFog(crossing, setup);
            }
            if (!out.Append(crossing))
            {
                return false;
            }
        }
    }
    return true;
}

// One round: every plane of the clip word and request in order, with the round's matrix (C or M). False when the
// polygon was dropped (nothing left, or outgrew the scratch room).
[[nodiscard]] bool ClipRound(ClipPolygon& polygon, ClipPolygon& scratch, const VuVector rows[4], const ClipSetup& setup)
{
    for (uint32_t i = 0; i < polygon.mCount; ++i)
    {
        polygon.mVertices[i].mClip = VuTransform(polygon.mVertices[i].mPosition, rows);
    }
    for (const ClipPlane& plane : kTrianglePlanes)
    {
        if ((setup.mPlanes & plane.mFlag) == 0)
        {
            continue;
        }
        if (!ClipAgainstPlane(polygon, scratch, plane, rows, setup))
        {
            return false;
        }
        polygon.mCount = scratch.mCount;
        for (uint32_t i = 0; i < scratch.mCount; ++i)
        {
            polygon.mVertices[i] = scratch.mVertices[i];
        }
        if (polygon.mCount == 0)
        {
            return false;
        }
    }
    return true;
}

// The position, colour and F of output vertex i (its texture coordinates are the caller's).
ClipVertex LoadVertex(Vu1BatchView& batch, uint32_t positions, uint32_t vertex)
{
    ClipVertex loaded;
    VuVector p = batch.PositionFrom(positions, vertex);
    const Qword& rgba = batch.Output(vertex, kVu1OutputRgba);
    for (int i = 0; i < 4; ++i)
    {
        loaded.mRgba[i] = static_cast<int32_t>(rgba.w[i]);
    }
    uint32_t fog = (batch.MarkWord(vertex) & kVuMarkFogMask) >> kVuMarkFogShift;
    loaded.mPosition = {p.x, p.y, p.z, static_cast<float>(fog)};
    loaded.mStq = {0.0f, 0.0f, 0.0f, 0.0f};
    loaded.mClip = {0.0f, 0.0f, 0.0f, 0.0f};
    return loaded;
}

// The XYZF quadword the GS takes: 12.4 screen position and depth, F in bits 4-11 and no marks.
Qword ScreenQword(const VuVector& s, float q, float fog)
{
    return {{static_cast<uint32_t>(VuFtoi4(s.x * q)), static_cast<uint32_t>(VuFtoi4(s.y * q)),
             static_cast<uint32_t>(VuFtoi4(s.z * q)), static_cast<uint32_t>(VuFtoi4(fog))}};
}

Qword ClipTag(uint32_t vertices, const Qword& draw)
{
    return {{vertices | uint32_t(kGifTagEop), draw.w[3], draw.w[2], draw.w[3]}};
}

void SendPolygon(Vu1& vu, uint32_t address, const ClipPolygon& polygon, const ClipSetup& setup, bool projector)
{
    vu.Data(address) = ClipTag(polygon.mCount, setup.mDraw);
    for (uint32_t v = 0; v < polygon.mCount; ++v)
    {
        const ClipVertex& vertex = polygon.mVertices[v];
        uint32_t at = address + 1 + kVuClipPolygonQwordsPerVertex * v;
        VuVector s = VuTransform(vertex.mPosition, setup.mScreen);
        float q = VuDivide(1.0f, s.w);
        if (projector)
        {
            s.z *= kVuProjectorClipDepthScale;
        }
        vu.SetVector(at, {vertex.mStq.x * q, vertex.mStq.y * q, vertex.mStq.z * q, vertex.mStq.w * q});
        vu.Data(at + 1) = {{static_cast<uint32_t>(vertex.mRgba[0]), static_cast<uint32_t>(vertex.mRgba[1]),
                            static_cast<uint32_t>(vertex.mRgba[2]), static_cast<uint32_t>(vertex.mRgba[3])}};
        vu.Data(at + 2) = ScreenQword(s, q, vertex.mPosition.w);
        vu.SetVector(at + 3, vertex.mClip);
    }
    vu.Xgkick(address);
}

void ClipMarkedTriangles(Vu1BatchView& batch)
{
    Vu1& vu = batch.Vu();
    const ClipSetup setup = ReadSetup(batch);
    bool projector = (batch.ClipWord() & kVuClipWordRequest) != 0;
    uint32_t capacity = projector ? kVuProjectorClipMaxVertices : kVuViewClipMaxVertices;
    // Polygons alternate between two buffers, so that one is built while the previous one is sent: this half's
    // 0x197 area and the other half's, or the two projector buffers.
    uint32_t buffers[2] = {batch.Tops() + kVu1ClipBuffer, batch.Tops() + kVu1ClipBuffer + kVu1HalfQwords};
    if (projector)
    {
        buffers[0] = batch.Tops() + kVu1ProjectorClipBuffer0;
        buffers[1] = batch.Tops() + kVu1ProjectorClipBuffer1;
    }
    uint32_t next = 0;

    constexpr uint32_t kTriangleSpan = 2;
    MarkedRange range = ReadMarkedRange(batch, kTriangleSpan);
    ClipPolygon polygon;
    ClipPolygon scratch;
    for (uint32_t j = range.mFirst; j < range.mEnd; ++j)
    {
        uint32_t& word = batch.MarkWord(j);
        uint32_t marks = word & kMarkBits;
        bool viewRound = (marks & kViewClipTest) == kVuMarkViewClip;
        bool projectorRound = false;
        if (viewRound)
        {
            projectorRound = (marks & kVuMarkProjectorClip) != 0;
            if (projectorRound)
            {
                word = (word & ~kMarkBits) | (marks & kAfterBothRounds);
            }
        }
        else if ((marks & kProjectorClipTest) == kVuMarkProjectorClip)
        {
            projectorRound = true;
            word = (word & ~kMarkBits) | ((marks + 1) & kAfterProjectorRound);
        }
        else
        {
            continue;
        }

        polygon.mCount = 3;
        for (uint32_t v = 0; v < 3; ++v)
        {
            uint32_t vertex = j - kTriangleSpan + v;
            ClipVertex& loaded = polygon.mVertices[v];
            loaded = LoadVertex(batch, range.mPositions, vertex);
            float clipW = VuTransform(loaded.mPosition, setup.mView).w;
            VuVector stq = vu.GetVector(batch.Base() + kVu1OutputVertexQwords * vertex + kVu1OutputStq);
            loaded.mStq = {stq.x * clipW, stq.y * clipW, stq.z * clipW, stq.w * clipW};
        }
        if (viewRound && !ClipRound(polygon, scratch, setup.mView, setup))
        {
            continue;
        }
        if (projectorRound && !ClipRound(polygon, scratch, setup.mProjector, setup))
        {
            continue;
        }
        if (polygon.mCount > capacity)
        {
            continue;
        }
        SendPolygon(vu, buffers[next], polygon, setup, projector);
        next ^= 1;
    }
}

void ClipMarkedSegments(Vu1BatchView& batch)
{
    Vu1& vu = batch.Vu();
    const ClipSetup setup = ReadSetup(batch);
    uint32_t address = batch.Tops() + kVu1ClipBuffer;
    constexpr uint32_t kSegmentSpan = 1;
    constexpr uint32_t kLineQwordsPerVertex = 3;
    MarkedRange range = ReadMarkedRange(batch, kSegmentSpan);
    for (uint32_t j = range.mFirst; j < range.mEnd; ++j)
    {
        if ((batch.MarkWord(j) & kVuMarkViewClip) == 0)
        {
            continue;
        }
        ClipVertex ends[2] = {LoadVertex(batch, range.mPositions, j - 1), LoadVertex(batch, range.mPositions, j)};
        bool dropped = false;
        for (const ClipPlane& plane : kLinePlanes)
        {
            if ((setup.mPlanes & plane.mFlag) == 0)
            {
                continue;
            }
            ends[0].mClip = VuTransform(ends[0].mPosition, setup.mView);
            ends[1].mClip = VuTransform(ends[1].mPosition, setup.mView);
            bool outside0 = IsOutside(ends[0].mClip, plane);
            bool outside1 = IsOutside(ends[1].mClip, plane);
            if (outside0 && outside1)
            {
                dropped = true;
                break;
            }
            if (outside0 != outside1)
            {
                float t = EdgeParameter(Distance(ends[0].mClip, plane), Distance(ends[1].mClip, plane));
                ends[outside0 ? 0 : 1] = Intersect(ends[0], ends[1], t, setup.mView);
            }
        }
        if (dropped)
        {
            continue;
        }
        vu.Data(address) = ClipTag(2, setup.mDraw);
        for (uint32_t v = 0; v < 2; ++v)
        {
            uint32_t at = address + 1 + kLineQwordsPerVertex * v;
            VuVector s = VuTransform(ends[v].mPosition, setup.mScreen);
            float q = VuDivide(1.0f, s.w);
            vu.Data(at + 1) = {{static_cast<uint32_t>(ends[v].mRgba[0]), static_cast<uint32_t>(ends[v].mRgba[1]),
                                static_cast<uint32_t>(ends[v].mRgba[2]), static_cast<uint32_t>(ends[v].mRgba[3])}};
            vu.Data(at + 2) = ScreenQword(s, q, ends[v].mPosition.w);
        }
        vu.Xgkick(address);
        address += kVu1HalfQwords;
    }
}
} // namespace

void VuClipTristrip(Vu1& vu)
{
    // The clipping code's own subroutine calls use the link register; the module's caller gets its link back.
    uint32_t link = vu.GetVi(kVuRegLink);
    Vu1BatchView batch(vu);
    const Qword& q10 = batch.Constant(kVuQClipWord);
    if ((q10.w[0] & (kVuClipWordPlanes | kVuClipWordRequest)) != 0 && q10.w[1] != kVuNoClippedVertex)
    {
        ClipMarkedTriangles(batch);
    }
    // The fog-layer alpha state ends with the pass.
    batch.Constant(kVuQCamera).w[3] &= kFogStateKeptAfterPass;
    vu.SetVi(kVuRegLink, link);
}

void VuClipLine(Vu1& vu)
{
    uint32_t link = vu.GetVi(kVuRegLink);
    Vu1BatchView batch(vu);
    const Qword& q10 = batch.Constant(kVuQClipWord);
    if (q10.w[0] != 0 && q10.w[1] != kVuNoClippedVertex)
    {
        ClipMarkedSegments(batch);
    }
    vu.SetVi(kVuRegLink, link);
}

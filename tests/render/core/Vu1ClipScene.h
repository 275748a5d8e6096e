#pragma once

#include "render/core/Vu1ModuleRoutines.h"
#include "tests/render/core/Vu1ModuleHarness.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

// A batch laid out by hand as the start modules would leave it for the cull, mark and clip modules: XYZ_OBJ
// positions, an output buffer with texture coordinates, colours and marks, a clip matrix with its screen matrix, the
// clip word with an empty clip range, and a DRAW parameter quadword at vi02. What the clipping modules sent is read
// back packet by packet.
namespace vu1test
{
struct SceneVertex
{
    VuVector mPosition;
    uint32_t mMarks;
    int32_t mRgba[4];
    float mS;
    float mT;
};

// One vertex of a sent packet: the register values the GS received for it.
struct SentVertex
{
    uint64_t mSt = 0;
    uint64_t mRgbaq = 0;
    uint64_t mXyzf = 0;
    uint32_t mXyzfRegister = 0;

    float S() const { return VuWordToFloat(static_cast<uint32_t>(mSt)); }
    float T() const { return VuWordToFloat(static_cast<uint32_t>(mSt >> 32)); }
    float Q() const { return VuWordToFloat(static_cast<uint32_t>(mRgbaq >> 32)); }
    uint32_t Channel(int i) const { return static_cast<uint32_t>(mRgbaq >> (8 * i)) & 0xFF; }
    uint32_t X() const { return static_cast<uint32_t>(mXyzf) & 0xFFFF; }
    uint32_t Y() const { return static_cast<uint32_t>(mXyzf >> 16) & 0xFFFF; }
    // The 24-bit depth the GS takes (the 12.4 value without its fraction).
    uint32_t Z() const { return static_cast<uint32_t>(mXyzf >> 32) & 0xFFFFFF; }
    uint32_t F() const { return static_cast<uint32_t>(mXyzf >> 56) & 0xFF; }
};

struct SentPacket
{
    uint32_t mNloop;
    uint32_t mNreg;
    uint32_t mPrim;
    bool mEop;
    std::vector<SentVertex> mVertices;
};

// The clipped primitives' GIF tag words as the microprogram cache sets them up for a textured pass: triangle fan (or
// line) with Gouraud shading and texturing, PRE, NREG 4 (3), registers ST, RGBAQ, XYZF2, NOP.
constexpr uint32_t kSceneFlags = 0x18;
constexpr uint32_t kSceneFanPrim = 5 + kSceneFlags;
constexpr uint32_t kSceneLinePrim = 1 + 0x08;
constexpr uint32_t kSceneRegs = 0xF412;
constexpr uint32_t kSceneLineRegs = 0xF41F; // lines are untextured: NOP, RGBAQ, XYZF2

// Positions lie after the two quantisation quadwords, as a static batch's do.
constexpr uint32_t kScenePositions = kVu1Components + 2;
// DRAW's quadword is not the first parameter: the modules before it take some.
constexpr uint32_t kSceneDrawParameter = kVu1Parameters + 3;

// Clip volume of a camera at the origin looking down +z: clip w = z, near at z = 1, far at z = 3.
inline void PerspectiveView(VuVector rows[4])
{
    rows[0] = {1, 0, 0, 0};
    rows[1] = {0, 1, 0, 0};
    rows[2] = {0, 0, 2, 1};
    rows[3] = {0, 0, -3, 0};
}

// Clip space = object space with w = 1: the clip volume is the cube [-1, 1].
inline void IdentityView(VuVector rows[4])
{
    rows[0] = {1, 0, 0, 0};
    rows[1] = {0, 1, 0, 0};
    rows[2] = {0, 0, 1, 0};
    rows[3] = {0, 0, 0, 1};
}

class ClipScene
{
public:
    static constexpr float kCentre = 2048.0f;
    static constexpr float kHalfWidth = 256.0f;
    static constexpr float kHalfHeight = 224.0f;
    static constexpr float kDepthOffset = 100000.0f;
    static constexpr float kDepthScale = 50000.0f;

    explicit ClipScene(uint32_t tops = 0, bool line = false)
    {
        RegisterVu1ModuleRoutines();
        mHarness.SetTops(tops);
        mHarness.Vu().Data(kVu1OutputBaseWordAddress).w[3] = kVu1OutputBuffer0;
        // A 512 x 448 display: its 4096-pixel guard band is 8 (x) and about 9 (y) times the view.
        mHarness.SetConstant(kVuQViewport, {kCentre, kCentre, kDepthOffset, kDepthScale});
        mHarness.SetConstant(kVuQViewportSize, {512.0f / 4096.0f, 448.0f / 4096.0f, kHalfWidth, kHalfHeight});
        mHarness.SetConstant(kVuQCamera, {0, 0, 0, 0});
        mHarness.SetConstant(kVuQRowLengths, {1, 1, 1, 0});
        VuVector rows[4];
        PerspectiveView(rows);
        SetView(rows);
        SetClipWord(0);
        mHarness.Vu().SetVi(kVuRegParameters, tops + kSceneDrawParameter);
        uint32_t clipPrim = line ? kSceneLinePrim : kSceneFanPrim;
        uint32_t clipNreg = line ? 3 : 4;
        uint32_t upper = 1u << 14 | clipPrim << 15 | clipNreg << 28;
        mHarness.At(kSceneDrawParameter) = {
            {0x8000, 1u << 14 | (4 + kSceneFlags) << 15 | 3u << 28, line ? kSceneLineRegs : kSceneRegs, upper}};
    }

    Vu1ModuleHarness& H() { return mHarness; }
    Vu1& Vu() { return mHarness.Vu(); }

    // The clip matrix C and the screen matrix INIT would make of it. Set before the vertices (their STQ needs it).
    void SetView(const VuVector rows[4])
    {
        for (uint32_t row = 0; row < 4; ++row)
        {
            mView[row] = rows[row];
            mHarness.SetConstant(kVuQClipMatrix + row, rows[row]);
        }
        mHarness.SetScreenMatrixFromConstants();
    }

    // Positions at XYZ_OBJ; output vertices with STQ (s q, t q, q, q) for the clip w, RGBA and marks; the header.
    void SetVertices(const std::vector<SceneVertex>& vertices)
    {
        uint32_t n = static_cast<uint32_t>(vertices.size());
        for (uint32_t i = 0; i < n; ++i)
        {
            const SceneVertex& v = vertices[i];
            mHarness.SetFloats(kScenePositions + i, {v.mPosition.x, v.mPosition.y, v.mPosition.z, 0});
            float q = 1.0f / VuTransformPoint(v.mPosition.x, v.mPosition.y, v.mPosition.z, mView).w;
            Vu().SetVector(kVu1OutputBuffer0 + kVu1OutputVertexQwords * i + kVu1OutputStq, {v.mS * q, v.mT * q, q, q});
            Vu().Data(kVu1OutputBuffer0 + kVu1OutputVertexQwords * i + kVu1OutputRgba) = {
                {uint32_t(v.mRgba[0]), uint32_t(v.mRgba[1]), uint32_t(v.mRgba[2]), uint32_t(v.mRgba[3])}};
            mHarness.SetMarks(kVu1OutputBuffer0, i, v.mMarks);
        }
        mHarness.SetInts(kVu1Header0, int32_t(n), int32_t(3 * n), int32_t(3 * ((n + 3) & ~3u)), 0);
        mHarness.SetInts(kVu1Header1, int32_t(kScenePositions), 0, 0, 0);
    }

    // q10 as INIT leaves it: the clip word and an empty clip range.
    void SetClipWord(uint32_t word)
    {
        mHarness.SetInts(kVu1Constants + kVuQClipWord, int32_t(word), int32_t(kVuNoClippedVertex), 0,
                         int32_t(kVuNoClippedVertex));
    }
    // The clip range the CLIP_MARK modules leave for marked vertices first .. last.
    void SetClipRange(uint32_t first, uint32_t last)
    {
        Qword& q10 = mHarness.At(kVu1Constants + kVuQClipWord);
        q10.w[1] = 3 * first;
        q10.w[2] = 3 * last;
        q10.w[3] = kScenePositions + first + 3;
    }
    const Qword& Q10() { return mHarness.At(kVu1Constants + kVuQClipWord); }

    uint32_t Marks(uint32_t vertex) const { return mHarness.Marks(kVu1OutputBuffer0, vertex); }

    void Run(VuModuleId id) { mHarness.Run(id); }

    // The packets the routines kicked, with each vertex's register values.
    std::vector<SentPacket> Sent() const
    {
        std::vector<SentPacket> packets;
        SentVertex vertex;
        for (const GifLine& line : mHarness.Kicked())
        {
            if (line.mKind == 't')
            {
                packets.push_back({static_cast<uint32_t>(line.mValue), line.mAddress, line.mPrim, line.mEop, {}});
                vertex = {};
                continue;
            }
            if (packets.empty())
            {
                continue;
            }
            switch (line.mAddress)
            {
                case kGsSt:
                    vertex.mSt = line.mValue;
                    break;
                case kGsRgbaq:
                    vertex.mRgbaq = line.mValue;
                    break;
                case kGsXyzf2:
                case kGsXyzf3:
                    vertex.mXyzf = line.mValue;
                    vertex.mXyzfRegister = line.mAddress;
                    packets.back().mVertices.push_back(vertex);
                    break;
                default:
                    break;
            }
        }
        return packets;
    }

    // Where a clip-space point lands on the screen, as the GS receives it (12.4).
    uint32_t ScreenX(float x, float w) const { return uint32_t(VuFtoi4(kCentre + kHalfWidth * x / w)); }
    uint32_t ScreenY(float y, float w) const { return uint32_t(VuFtoi4(kCentre + kHalfHeight * y / w)); }

private:
    Vu1ModuleHarness mHarness;
    VuVector mView[4];
};
} // namespace vu1test

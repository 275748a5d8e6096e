#pragma once

// How the stages of the one rasterizer behind GsRasterizer.h fit together; nothing outside these files includes it.
//
// A primitive goes through setup (GsRasterizerSetup.cpp: edge equations and attribute planes, then the walk over the
// spans of a tile), texel sampling (GsRasterizerSampling.cpp), the pixel operations (GsRasterizerPixels.cpp) or, for
// the common case it serves, the fused span (GsRasterizerFused.cpp); GsRasterizer.cpp queues primitives, keeps
// their page hazards apart and schedules the tiles.
//
// What must stay true across them: a pixel's value depends only on its primitive, its state and the memory it
// reads, never on the tile split or the thread count, and the fused span gives the bits the general path gives. The
// helpers both paths use to turn attributes into texels and colours are defined here, inline, so that every stage
// computes them alike and the compiler can still inline them into the span loops.

#include "host/gs/GsRasterizer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace GsRaster
{
inline constexpr uint32_t kPrimIip = 1u << 3;
inline constexpr uint32_t kPrimTme = 1u << 4;
inline constexpr uint32_t kPrimFge = 1u << 5;
inline constexpr uint32_t kPrimAbe = 1u << 6;
inline constexpr uint32_t kPrimFst = 1u << 8;

inline constexpr uint32_t kKindTriangle = 0;
inline constexpr uint32_t kKindSprite = 1;
inline constexpr uint32_t kKindLine = 2;

inline constexpr int kTileWidth = 64;
inline constexpr int kTileHeight = 32;
inline constexpr int kTilesAcross = 2048 / kTileWidth;

// Texel coordinates in 16.16 are kept within +-16384 texels, far beyond any texture, so that the filter's
// half-texel shift and the level shifts stay defined.
inline constexpr int32_t kTexelLimit = 16383;

inline int32_t TexelFixed(float v)
{
    if (!(v > -static_cast<float>(kTexelLimit)))
    {
        v = -static_cast<float>(kTexelLimit);
    }
    if (!(v < static_cast<float>(kTexelLimit)))
    {
        v = static_cast<float>(kTexelLimit);
    }
    return static_cast<int32_t>(v * 65536.0f);
}

inline int32_t TexelFixed(int64_t v)
{
    constexpr int64_t limit = static_cast<int64_t>(kTexelLimit) << 16;
    return static_cast<int32_t>(std::clamp(v, -limit, limit));
}

inline uint32_t Clamp8(int64_t v)
{
    return static_cast<uint32_t>(std::clamp<int64_t>(v, 0, 255));
}

// log2(1 / |q|) from the float's exponent and mantissa, a piecewise-linear curve as level-of-detail units use.
inline float InverseLog2(float q)
{
    uint32_t bits;
    std::memcpy(&bits, &q, sizeof bits);
    int32_t exponent = static_cast<int32_t>((bits >> 23) & 0xFF) - 127;
    float mantissa = static_cast<float>(bits & 0x7FFFFF) * (1.0f / 8388608.0f);
    return -(static_cast<float>(exponent) + mantissa);
}

struct SpanAttrs
{
    int64_t mR, mG, mB, mA, mDr, mDg, mDb, mDa;
    int64_t mZ, mDz;
    int64_t mF, mDf;
    int64_t mU, mV, mDu, mDv;
    float mS, mT, mQ, mDs, mDt, mDq;
};

inline constexpr int kMaxSpan = kTileWidth;

// The vertex colour at the start of a span, as 0xAABBGGRR.
inline uint32_t SpanColour(const SpanAttrs& at)
{
    return Clamp8(at.mR >> 16) | Clamp8(at.mG >> 16) << 8 | Clamp8(at.mB >> 16) << 16 | Clamp8(at.mA >> 16) << 24;
}

// The Gouraud colours of a span's count pixels.
inline void GouraudColours(const SpanAttrs& at, int count, uint32_t* out)
{
    int64_t r = at.mR, g = at.mG, b = at.mB, a = at.mA;
    for (int i = 0; i < count; ++i)
    {
        out[i] = Clamp8(r >> 16) | Clamp8(g >> 16) << 8 | Clamp8(b >> 16) << 16 | Clamp8(a >> 16) << 24;
        r += at.mDr;
        g += at.mDg;
        b += at.mDb;
        a += at.mDa;
    }
}

// Working arrays of one span's pixels, reused from span to span.
struct SpanScratch
{
    uint32_t mVertex[kMaxSpan];
    uint32_t mSource[kMaxSpan];
    uint8_t mFog[kMaxSpan];
    uint32_t mFrameAddress[kMaxSpan];
    uint32_t mZAddress[kMaxSpan];
    uint32_t mZValue[kMaxSpan];
    uint32_t mDest[kMaxSpan];
    uint8_t mWrites[kMaxSpan];
};

struct SpanContext
{
    const GsDrawState* mState;
    const GsRasterPrimitive* mPrim;
    uint8_t* mMemory;
    float mTexWidth;
    float mTexHeight;
    SpanScratch* mScratch;
    // The SSE2 forms of the arithmetic, else the scalar ones.
    bool mVector;
    // The AVX2 forms instead of the SSE2 ones: only with mVector, on a host that has AVX2.
    bool mWide;
    // The colour steps that change nothing are skipped (GsRasterPaths::mPassThrough), only with mVector.
    bool mPassThrough;
    // Texel-for-pixel runs are read page column by page column (GsRasterPaths::mTexelForPixel), only with mVector.
    bool mTexelForPixel;
};

// The largest depth value a depth buffer mode holds.
inline uint32_t ZMax(uint32_t zpsm)
{
    switch (zpsm & 0xF)
    {
        case 0:
            return 0xFFFFFFFFu;
        case 1:
            return 0xFFFFFFu;
        default:
            return 0xFFFFu;
    }
}

// ---- Level of detail: LOD = log2(1 / |Q|) x 2^L + K, or K alone (LCM 1); at or below 0 the texture is magnified.

struct LevelChoice
{
    uint32_t mLevel;
    bool mBilinear;
};

inline LevelChoice ChooseLevel(const GsDrawState& st, float q)
{
    float lod = static_cast<float>(st.mK) * (1.0f / 16.0f);
    if (!st.mLcm)
    {
        lod += InverseLog2(q) * static_cast<float>(1u << st.mL);
    }
    LevelChoice choice{0, false};
    if (lod <= 0.0f)
    {
        choice.mBilinear = st.mMmag != 0;
        return choice;
    }
    // The trilinear modes (3, 5) are not used by the system; they sample the nearest level.
    uint32_t mmin = st.mMmin;
    choice.mBilinear = mmin == 1 || mmin >= 4;
    if (mmin >= 2)
    {
        float rounded = std::floor(lod + 0.5f);
        choice.mLevel = rounded >= static_cast<float>(st.mMxl) ? st.mMxl : static_cast<uint32_t>(rounded);
    }
    if (choice.mLevel >= st.mTexture.mLevelCount)
    {
        choice.mLevel = st.mTexture.mLevelCount - 1;
    }
    return choice;
}

// ---- Texture coordinates and texels (GsRasterizerSampling.cpp)

// Texture coordinates of span pixel i in 16.16 texels of level 0.
template <bool kPersp>
inline void SpanCoordinates(const SpanContext& c, const SpanAttrs& at, int i, int32_t& u16, int32_t& v16)
{
    if constexpr (kPersp)
    {
        float fi = static_cast<float>(i);
        float q = at.mQ + fi * at.mDq;
        float inverse = 1.0f / q;
        u16 = TexelFixed((at.mS + fi * at.mDs) * inverse * c.mTexWidth);
        v16 = TexelFixed((at.mT + fi * at.mDt) * inverse * c.mTexHeight);
    }
    else
    {
        (void)c;
        u16 = TexelFixed(at.mU + i * at.mDu);
        v16 = TexelFixed(at.mV + i * at.mDv);
    }
}

// The texture coordinates of a whole span, as SpanCoordinates gives them pixel by pixel.
void PerspectiveCoordinates(const SpanContext& c, const SpanAttrs& at, int count, int32_t* us, int32_t* vs);
void LinearCoordinates(const SpanContext& c, const SpanAttrs& at, int count, int32_t* us, int32_t* vs);
// Either of them on AVX2, eight pixels at a time (GsRasterizerFusedAvx2.cpp): us and vs have room for count rounded up
// to eight, and what lies past count is left undefined. Only where the host has AVX2.
void CoordinatesAvx2(const SpanContext& c, const SpanAttrs& at, bool persp, int count, int32_t* us, int32_t* vs);

// The level and filter of a whole span; false when they change along it.
inline bool SpanLevel(const GsDrawState& st, const SpanAttrs& at, int count, LevelChoice& first)
{
    if (st.mFixedSampling)
    {
        first = LevelChoice{st.mFixedLevel, st.mFixedBilinear};
        return true;
    }
    // Q is linear along a span, so the level of detail is monotonic: equal choices at both ends hold between.
    first = ChooseLevel(st, at.mQ);
    LevelChoice last = ChooseLevel(st, at.mQ + static_cast<float>(count - 1) * at.mDq);
    return first.mLevel == last.mLevel && first.mBilinear == last.mBilinear;
}

// The texels of a span at the level and with the filter its state and Q choose.
void SampleTexels(const SpanContext& c, const SpanAttrs& at, int count, bool persp, uint32_t* out);

// ---- Pixel operations (GsRasterizerPixels.cpp)

// What a span's pixels need; one variant of the pixel operations serves each combination.
enum : uint32_t
{
    kSpanTex = 1,
    kSpanBlend = 2,
    kSpanZRead = 4,
    kSpanZWrite = 8,
    kSpanFog = 16,
    kSpanGouraud = 32,
};

inline constexpr uint32_t kSpanFlagCombinations = 64;

uint32_t PixelFlags(const GsDrawState& st, const GsRasterPrimitive& p);

// Draws the pixels x0 to x1 of row y, inside one tile, from the span's attributes and its texels.
using PixelFunction = void (*)(const SpanContext&, int, int, int, const SpanAttrs&, const uint32_t*);
extern const std::array<PixelFunction, kSpanFlagCombinations> kPixelFunctions;

// True when the state's alpha test can change what a pixel with these flags writes.
bool AlphaTestChangesWrites(const GsDrawState& st, uint32_t flags);
// True when the state draws into a 32- or 24-bit frame and (for the flags that touch depth) a 32- or 24-bit depth
// buffer, with no alpha test that changes what is written: what kCommonPixelFunctions serve, with the bits
// kPixelFunctions give.
bool IsCommonPixelState(const GsDrawState& st, uint32_t flags);
// The bits of a frame word a pixel write keeps: the write mask, and the alpha byte of a 24-bit frame.
uint32_t FrameKeptBits(const GsDrawState& st);
extern const std::array<PixelFunction, kSpanFlagCombinations> kCommonPixelFunctions;

// True when a primitive with these flags under a common state is a flat rectangle FillRect can draw.
inline bool IsFillable(const GsRasterPrimitive& p, uint32_t flags)
{
    return p.mKind == kKindSprite && (flags & ~kSpanZWrite) == 0;
}

// Fills the rectangle (inclusive, inside one tile) of a fillable primitive's frame with colour and, with depth, its
// depth buffer with z (before clamping to the format): the bits the common pixel operations write. False, with
// nothing drawn, when frame and depth share the tile's page, where the pixel order decides what stays.
bool FillRect(uint8_t* memory, const GsDrawState& st, bool depth, uint32_t colour, int64_t z, int x0, int y0, int x1,
              int y1);

// The pixel operations for the blended, depth-tested spans of flat or Gouraud colour without texture or fog under a
// common state (GsRasterizerBlended.cpp), with the bits kCommonPixelFunctions give; null for other flags, or when the
// host has no SSE2.
PixelFunction ChooseBlendedDepthSpan(const GsDrawState& st, uint32_t flags);

// ---- The fused span (GsRasterizerFused.cpp)

struct FusedParams
{
    bool mGouraud;
    bool mPersp;
    bool mTcc;
    bool mColclamp;
    uint32_t mFba;
    int32_t mBlendSourceAB;
    int32_t mBlendDestAB;
    int32_t mBlendSourceD;
    int32_t mBlendDestD;
    uint32_t mFix;
    // Depth, for the spans of primitives that test or write it.
    bool mZRead;
    bool mZWrite;
    bool mZGreaterEqual;
    uint32_t mZMax;
};

using FusedFunction = void (*)(const SpanContext&, const FusedParams&, int, int, int, uint32_t, const SpanAttrs&);

// The fused span that serves a primitive's bilinear spans, with its parameters; null when the primitive needs
// anything it does not do (depth, without withDepth), or the host has no SSE2. With wide, its AVX2 form where the
// host has AVX2.
FusedFunction ChooseFusedSpan(const GsDrawState& st, const GsRasterPrimitive& p, uint32_t flags, bool persp,
                              bool withDepth, bool wide, FusedParams& params);

// The fused span's forms, indexed by C (2 bits), blend kind (2 bits), repeat and depth; the AVX2 form of one, or null
// when the host has no AVX2 (GsRasterizerFusedAvx2.cpp).
inline constexpr uint32_t kFusedSpanForms = 64;
FusedFunction FusedSpanAvx2(uint32_t index);

// A pixel's position inside its 32-bit page is its coordinates' bits interleaved: x0 y0 x1 x2 y1 y2 x3 y3 x4 y4 x5
// from the lowest bit up (GsMemoryLayout's tables, as the fused spans compute them).
constexpr uint32_t Ct32ColumnBits(uint32_t x)
{
    return (x & 1) | (x & 6) << 1 | (x & 8) << 3 | (x & 16) << 4 | (x & 32) << 5;
}

constexpr uint32_t Ct32RowBits(uint32_t y)
{
    return (y & 1) << 1 | (y & 6) << 3 | (y & 8) << 4 | (y & 16) << 5;
}

// The bits of a 32-bit page offset that a column never sets (a row's): an increment carried across them steps a
// column offset to the next column's.
inline constexpr uint32_t kCt32RowBitMask = Ct32RowBits(31);

// ---- The walk over a primitive's spans (GsRasterizerSetup.cpp)

struct DrawPaths
{
    // The primitive's texture shares no page with its frame, and the fused span may serve it.
    bool mFused;
    // The fused span may serve primitives that test or write depth.
    bool mFusedDepth;
    bool mVector;
    // The common pixel operations may serve the primitive's state.
    bool mCommon;
    // FillRect may draw the primitive when they do.
    bool mFill;
    // ChooseBlendedDepthSpan's span may draw the primitive when they do, with mVector.
    bool mBlendedDepth;
    // The AVX2 forms where the host has them, with mVector.
    bool mWide;
    // The colour steps that change nothing are skipped, with mVector.
    bool mPassThrough;
    // Texel-for-pixel runs are read page column by page column, with mVector.
    bool mTexelForPixel;
};

struct DrawCounts
{
    uint32_t mSpans;
    uint32_t mFusedSpans;
    uint32_t mCommonSpans;
    uint32_t mFilledSpans;
    uint32_t mBlendedDepthSpans;
};

// Whether the state's primitives read or write its depth buffer.
inline bool UsesDepth(const GsDrawState& st)
{
    return st.mZte && (st.mZtst >= 2 || !st.mZmsk);
}

// False when no pixel of the line lies in the rectangle (inclusive): its pixels, as DrawInRect finds them, keep to a
// band round the line's equation.
bool LineMayReach(const GsRasterPrimitive& p, int x0, int y0, int x1, int y1);

// Draws the part of a primitive inside the clip rectangle (inclusive), which lies inside one tile.
DrawCounts DrawInRect(uint8_t* memory, const GsDrawState& st, const GsRasterPrimitive& p, int cx0, int cy0, int cx1,
                      int cy1, DrawPaths paths);
} // namespace GsRaster

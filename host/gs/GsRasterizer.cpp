#include "host/gs/GsRasterizer.h"

#include "host/gs/GsPixelOps.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace
{
constexpr uint32_t kPrimIip = 1u << 3;
constexpr uint32_t kPrimTme = 1u << 4;
constexpr uint32_t kPrimFge = 1u << 5;
constexpr uint32_t kPrimAbe = 1u << 6;
constexpr uint32_t kPrimFst = 1u << 8;

constexpr uint32_t kKindTriangle = 0;
constexpr uint32_t kKindSprite = 1;
constexpr uint32_t kKindLine = 2;

constexpr int kTileWidth = 64;
constexpr int kTileHeight = 32;
constexpr int kTilesAcross = 2048 / kTileWidth;
constexpr uint32_t kMaxStates = 1024;
constexpr size_t kMaxQueued = 65536;
constexpr uint16_t kMixedMapping = 0xFFFF;

// Ranges that keep every conversion to integers defined, far beyond anything a picture can use.
constexpr double kAttrLimit = 1099511627776.0; // 2^40
constexpr double kFloatLimit = 1e30;

double Clamp(double v, double limit)
{
    if (!(v > -limit))
    {
        return -limit;
    }
    return v < limit ? v : limit;
}

int64_t ToFixed(double v)
{
    return static_cast<int64_t>(Clamp(v, kAttrLimit) * 65536.0);
}

float ToFloat(double v)
{
    return static_cast<float>(Clamp(v, kFloatLimit));
}

// Texel coordinates in 16.16 are kept within +-16384 texels, far beyond any texture, so that the filter's
// half-texel shift and the level shifts stay defined.
constexpr int32_t kTexelLimit = 16383;

int32_t TexelFixed(float v)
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

int32_t TexelFixed(int64_t v)
{
    constexpr int64_t limit = static_cast<int64_t>(kTexelLimit) << 16;
    return static_cast<int32_t>(std::clamp(v, -limit, limit));
}

int64_t FloorDiv(int64_t a, int64_t b)
{
    int64_t q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0)))
    {
        --q;
    }
    return q;
}

int64_t CeilDiv(int64_t a, int64_t b)
{
    return -FloorDiv(-a, b);
}

uint32_t Clamp8(int64_t v)
{
    return static_cast<uint32_t>(std::clamp<int64_t>(v, 0, 255));
}

// log2(1 / |q|) from the float's exponent and mantissa, a piecewise-linear curve as level-of-detail units use.
float InverseLog2(float q)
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

constexpr int kMaxSpan = kTileWidth;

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
};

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

// ---- Texel fetch and filtering

inline uint32_t FetchCt32(const uint32_t* words, const GsTextureLevel& lv, uint32_t u, uint32_t v)
{
    u &= 2047;
    v &= 2047;
    uint32_t page = (v >> 5) * lv.mPagesPerRow + (u >> 6);
    return words[(lv.mBase + page * 2048 + gGsPageOffsets.mCt32[v & 31][u & 63]) & (kGsMemoryWords - 1)];
}

template <bool kRepeat>
inline int32_t Wrap(int32_t c, uint32_t mode, int32_t size, int32_t lo, int32_t hi)
{
    if constexpr (kRepeat)
    {
        (void)mode;
        (void)lo;
        (void)hi;
        return c & (size - 1);
    }
    else
    {
        return GsWrapCoordinate(c, mode, size, lo, hi);
    }
}

template <bool kCt32>
inline uint32_t Fetch(const uint8_t* memory, const GsTextureSetup& tex, const GsTextureLevel& lv, int32_t u, int32_t v)
{
    if constexpr (kCt32)
    {
        (void)tex;
        return FetchCt32(reinterpret_cast<const uint32_t*>(memory), lv, static_cast<uint32_t>(u),
                         static_cast<uint32_t>(v));
    }
    else
    {
        return GsFetchTexel(memory, tex, lv, static_cast<uint32_t>(u), static_cast<uint32_t>(v));
    }
}

template <bool kCt32, bool kRepeat>
inline uint32_t SampleNearest(const uint8_t* memory, const GsTextureSetup& tex, const GsTextureLevel& lv, int32_t u16,
                              int32_t v16)
{
    int32_t u = Wrap<kRepeat>(u16 >> 16, tex.mWms, lv.mWidth, lv.mMinU, lv.mMaxU);
    int32_t v = Wrap<kRepeat>(v16 >> 16, tex.mWmt, lv.mHeight, lv.mMinV, lv.mMaxV);
    return Fetch<kCt32>(memory, tex, lv, u, v);
}

template <bool kCt32, bool kRepeat>
inline uint32_t SampleBilinear(const uint8_t* memory, const GsTextureSetup& tex, const GsTextureLevel& lv, int32_t u16,
                               int32_t v16)
{
    int32_t us = u16 - 0x8000;
    int32_t vs = v16 - 0x8000;
    int32_t u0 = us >> 16;
    int32_t v0 = vs >> 16;
    uint32_t fu = static_cast<uint32_t>(us >> 12) & 15;
    uint32_t fv = static_cast<uint32_t>(vs >> 12) & 15;
    int32_t ua = Wrap<kRepeat>(u0, tex.mWms, lv.mWidth, lv.mMinU, lv.mMaxU);
    int32_t ub = Wrap<kRepeat>(u0 + 1, tex.mWms, lv.mWidth, lv.mMinU, lv.mMaxU);
    int32_t va = Wrap<kRepeat>(v0, tex.mWmt, lv.mHeight, lv.mMinV, lv.mMaxV);
    int32_t vb = Wrap<kRepeat>(v0 + 1, tex.mWmt, lv.mHeight, lv.mMinV, lv.mMaxV);
    return GsBilinearBlend(Fetch<kCt32>(memory, tex, lv, ua, va), Fetch<kCt32>(memory, tex, lv, ub, va),
                           Fetch<kCt32>(memory, tex, lv, ua, vb), Fetch<kCt32>(memory, tex, lv, ub, vb), fu, fv);
}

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

// The texture coordinates of a whole perspective span: S / Q and T / Q per pixel, four pixels per division on SSE2,
// with the same single-precision operations in the same order as SpanCoordinates.
void PerspectiveCoordinates(const SpanContext& c, const SpanAttrs& at, int count, int32_t* us, int32_t* vs)
{
    int i = 0;
#if defined(__SSE2__)
    const __m128 q0 = _mm_set1_ps(at.mQ);
    const __m128 dq = _mm_set1_ps(at.mDq);
    const __m128 s0 = _mm_set1_ps(at.mS);
    const __m128 ds = _mm_set1_ps(at.mDs);
    const __m128 t0 = _mm_set1_ps(at.mT);
    const __m128 dt = _mm_set1_ps(at.mDt);
    const __m128 width = _mm_set1_ps(c.mTexWidth);
    const __m128 height = _mm_set1_ps(c.mTexHeight);
    const __m128 low = _mm_set1_ps(-static_cast<float>(kTexelLimit));
    const __m128 high = _mm_set1_ps(static_cast<float>(kTexelLimit));
    const __m128 scale = _mm_set1_ps(65536.0f);
    const __m128 one = _mm_set1_ps(1.0f);
    for (; i + 4 <= count; i += 4)
    {
        __m128 fi = _mm_cvtepi32_ps(_mm_set_epi32(i + 3, i + 2, i + 1, i));
        __m128 inverse = _mm_div_ps(one, _mm_add_ps(q0, _mm_mul_ps(fi, dq)));
        __m128 u = _mm_mul_ps(_mm_mul_ps(_mm_add_ps(s0, _mm_mul_ps(fi, ds)), inverse), width);
        __m128 v = _mm_mul_ps(_mm_mul_ps(_mm_add_ps(t0, _mm_mul_ps(fi, dt)), inverse), height);
        // max(x, low) gives low for NaN, as the scalar form does.
        u = _mm_min_ps(_mm_max_ps(u, low), high);
        v = _mm_min_ps(_mm_max_ps(v, low), high);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(us + i), _mm_cvttps_epi32(_mm_mul_ps(u, scale)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(vs + i), _mm_cvttps_epi32(_mm_mul_ps(v, scale)));
    }
#endif
    for (; i < count; ++i)
    {
        SpanCoordinates<true>(c, at, i, us[i], vs[i]);
    }
}

// The texels of a span at one level with one filter.
// A bilinear span of a 32-bit texture along which V does not change (sprites, blits): the rows' addresses and
// weight are found once.
template <bool kRepeat>
void SampleRowBilinearCt32(const SpanContext& c, const SpanAttrs& at, int count, uint32_t level, uint32_t* out)
{
    const GsTextureSetup& tex = c.mState->mTexture;
    const GsTextureLevel lv = tex.mLevels[level];
    const GsPageOffsets& o = gGsPageOffsets;
    const uint32_t* words = reinterpret_cast<const uint32_t*>(c.mMemory);
    constexpr uint32_t mask = kGsMemoryWords - 1;
    int32_t vs = (TexelFixed(at.mV) >> level) - 0x8000;
    uint32_t fv = static_cast<uint32_t>(vs >> 12) & 15;
    uint32_t va = static_cast<uint32_t>(Wrap<kRepeat>(vs >> 16, tex.mWmt, lv.mHeight, lv.mMinV, lv.mMaxV)) & 2047;
    uint32_t vb = static_cast<uint32_t>(Wrap<kRepeat>((vs >> 16) + 1, tex.mWmt, lv.mHeight, lv.mMinV, lv.mMaxV)) & 2047;
    const uint32_t rowA = lv.mBase + (va >> 5) * lv.mPagesPerRow * 2048 + o.mCt32Y[va & 31];
    const uint32_t rowB = lv.mBase + (vb >> 5) * lv.mPagesPerRow * 2048 + o.mCt32Y[vb & 31];
    uint32_t c00[kMaxSpan], c10[kMaxSpan], c01[kMaxSpan], c11[kMaxSpan];
    uint8_t fus[kMaxSpan], fvs[kMaxSpan];
    int64_t u = at.mU;
    for (int i = 0; i < count; ++i, u += at.mDu)
    {
        int32_t us = (TexelFixed(u) >> level) - 0x8000;
        fus[i] = static_cast<uint8_t>((us >> 12) & 15);
        fvs[i] = static_cast<uint8_t>(fv);
        uint32_t a = static_cast<uint32_t>(Wrap<kRepeat>(us >> 16, tex.mWms, lv.mWidth, lv.mMinU, lv.mMaxU)) & 2047;
        uint32_t b =
            static_cast<uint32_t>(Wrap<kRepeat>((us >> 16) + 1, tex.mWms, lv.mWidth, lv.mMinU, lv.mMaxU)) & 2047;
        uint32_t columnA = (a >> 6) * 2048 + o.mCt32X[a & 63];
        uint32_t columnB = (b >> 6) * 2048 + o.mCt32X[b & 63];
        c00[i] = words[(rowA + columnA) & mask];
        c10[i] = words[(rowA + columnB) & mask];
        c01[i] = words[(rowB + columnA) & mask];
        c11[i] = words[(rowB + columnB) & mask];
    }
    GsBilinearSpan(c00, c10, c01, c11, fus, fvs, count, out);
}

template <bool kCt32, bool kBilinear, bool kPersp, bool kRepeat>
void SampleSpan(const SpanContext& c, const SpanAttrs& at, int count, uint32_t level, uint32_t* out)
{
    if constexpr (kCt32 && kBilinear && !kPersp)
    {
        if (at.mDv == 0)
        {
            SampleRowBilinearCt32<kRepeat>(c, at, count, level, out);
            return;
        }
    }
    const GsTextureSetup& tex = c.mState->mTexture;
    const GsTextureLevel lv = tex.mLevels[level];
    const uint8_t* memory = c.mMemory;
    int32_t perspectiveU[kMaxSpan];
    int32_t perspectiveV[kMaxSpan];
    if constexpr (kPersp)
    {
        PerspectiveCoordinates(c, at, count, perspectiveU, perspectiveV);
    }
    auto coordinates = [&](int i, int32_t& u16, int32_t& v16)
    {
        if constexpr (kPersp)
        {
            u16 = perspectiveU[i];
            v16 = perspectiveV[i];
        }
        else
        {
            SpanCoordinates<false>(c, at, i, u16, v16);
        }
    };
    if constexpr (kBilinear)
    {
        // The four texels of every pixel first, then the weighting for the whole span.
        uint32_t c00[kMaxSpan], c10[kMaxSpan], c01[kMaxSpan], c11[kMaxSpan];
        uint8_t fus[kMaxSpan], fvs[kMaxSpan];
        for (int i = 0; i < count; ++i)
        {
            int32_t u16;
            int32_t v16;
            coordinates(i, u16, v16);
            int32_t us = (u16 >> level) - 0x8000;
            int32_t vs = (v16 >> level) - 0x8000;
            fus[i] = static_cast<uint8_t>((us >> 12) & 15);
            fvs[i] = static_cast<uint8_t>((vs >> 12) & 15);
            int32_t ua = Wrap<kRepeat>(us >> 16, tex.mWms, lv.mWidth, lv.mMinU, lv.mMaxU);
            int32_t ub = Wrap<kRepeat>((us >> 16) + 1, tex.mWms, lv.mWidth, lv.mMinU, lv.mMaxU);
            int32_t va = Wrap<kRepeat>(vs >> 16, tex.mWmt, lv.mHeight, lv.mMinV, lv.mMaxV);
            int32_t vb = Wrap<kRepeat>((vs >> 16) + 1, tex.mWmt, lv.mHeight, lv.mMinV, lv.mMaxV);
            c00[i] = Fetch<kCt32>(memory, tex, lv, ua, va);
            c10[i] = Fetch<kCt32>(memory, tex, lv, ub, va);
            c01[i] = Fetch<kCt32>(memory, tex, lv, ua, vb);
            c11[i] = Fetch<kCt32>(memory, tex, lv, ub, vb);
        }
        GsBilinearSpan(c00, c10, c01, c11, fus, fvs, count, out);
    }
    else
    {
        for (int i = 0; i < count; ++i)
        {
            int32_t u16;
            int32_t v16;
            coordinates(i, u16, v16);
            out[i] = SampleNearest<kCt32, kRepeat>(memory, tex, lv, u16 >> level, v16 >> level);
        }
    }
}

// The texels of a span whose level or filter changes along it.
template <bool kPersp>
void SampleSpanPerPixel(const SpanContext& c, const SpanAttrs& at, int count, uint32_t, uint32_t* out)
{
    const GsDrawState& st = *c.mState;
    const GsTextureSetup& tex = st.mTexture;
    for (int i = 0; i < count; ++i)
    {
        int32_t u16;
        int32_t v16;
        SpanCoordinates<kPersp>(c, at, i, u16, v16);
        LevelChoice choice = ChooseLevel(st, at.mQ + static_cast<float>(i) * at.mDq);
        const GsTextureLevel& lv = tex.mLevels[choice.mLevel];
        u16 >>= choice.mLevel;
        v16 >>= choice.mLevel;
        out[i] = choice.mBilinear ? SampleBilinear<false, false>(c.mMemory, tex, lv, u16, v16)
                                  : SampleNearest<false, false>(c.mMemory, tex, lv, u16, v16);
    }
}

using SampleFunction = void (*)(const SpanContext&, const SpanAttrs&, int, uint32_t, uint32_t*);

template <uint32_t kIndex>
constexpr SampleFunction SamplerAt()
{
    return &SampleSpan<(kIndex & 1) != 0, (kIndex & 2) != 0, (kIndex & 4) != 0, (kIndex & 8) != 0>;
}

template <uint32_t... kIndices>
constexpr auto MakeSamplerTable(std::integer_sequence<uint32_t, kIndices...>)
{
    return std::array<SampleFunction, sizeof...(kIndices)>{SamplerAt<kIndices>()...};
}

const auto kSamplers = MakeSamplerTable(std::make_integer_sequence<uint32_t, 16>{});

// The level and filter of a whole span; false when they change along it.
bool SpanLevel(const GsDrawState& st, const SpanAttrs& at, int count, LevelChoice& first)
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

void SampleTexels(const SpanContext& c, const SpanAttrs& at, int count, bool persp, uint32_t* out)
{
    const GsDrawState& st = *c.mState;
    LevelChoice first;
    if (!SpanLevel(st, at, count, first))
    {
        (persp ? &SampleSpanPerPixel<true> : &SampleSpanPerPixel<false>)(c, at, count, 0, out);
        return;
    }
    bool ct32 = st.mTexture.mPsm == kGsPsmCt32;
    bool repeat = st.mTexture.mWms == 0 && st.mTexture.mWmt == 0;
    uint32_t index = (ct32 ? 1u : 0u) | (first.mBilinear ? 2u : 0u) | (persp ? 4u : 0u) | (repeat ? 8u : 0u);
    kSamplers[index](c, at, count, first.mLevel, out);
}

// ---- Pixel operations after texturing

inline bool AlphaPasses(uint32_t atst, uint32_t a, uint32_t aref)
{
    switch (atst)
    {
        case 0:
            return false;
        case 1:
            return true;
        case 2:
            return a < aref;
        case 3:
            return a <= aref;
        case 4:
            return a == aref;
        case 5:
            return a >= aref;
        case 6:
            return a > aref;
        default:
            return a != aref;
    }
}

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

enum : uint32_t
{
    kSpanTex = 1,
    kSpanBlend = 2,
    kSpanZRead = 4,
    kSpanZWrite = 8,
    kSpanFog = 16,
    kSpanGouraud = 32,
};

template <uint32_t kFlags>
void DrawPixels(const SpanContext& c, int y, int x0, int x1, const SpanAttrs& at, const uint32_t* texels)
{
    const GsDrawState& st = *c.mState;
    uint8_t* memory = c.mMemory;
    uint32_t* words = reinterpret_cast<uint32_t*>(memory);
    uint16_t* halves = reinterpret_cast<uint16_t*>(memory);
    const GsPageOffsets& offsets = gGsPageOffsets;
    const int count = x1 - x0 + 1;

    // The span lies inside one 64 x 32 tile, so inside one page of every frame and depth mode.
    const uint32_t fpsm = st.mFpsm;
    const bool frame16 = (fpsm & 0xF) == 2 || (fpsm & 0xF) == 0xA;
    const bool frame24 = (fpsm & 0xF) == 1;
    const uint32_t framePage =
        (st.mFbp + (static_cast<uint32_t>(y) / (frame16 ? 64u : 32u)) * st.mFbw + static_cast<uint32_t>(x0) / 64) %
        kGsPageCount;
    const uint16_t* frameRow =
        !frame16 ? offsets.mCt32[y & 31] : (fpsm == kGsPsmCt16 ? offsets.mCt16[y & 63] : offsets.mCt16S[y & 63]);
    const uint32_t frameBase = framePage * (frame16 ? 4096u : 2048u);

    const uint32_t zpsm = st.mZpsm;
    const bool z16 = (zpsm & 0xF) >= 2;
    const uint32_t zPage =
        (st.mZbp + (static_cast<uint32_t>(y) / (z16 ? 64u : 32u)) * st.mFbw + static_cast<uint32_t>(x0) / 64) %
        kGsPageCount;
    const uint16_t* zRow =
        !z16 ? offsets.mZ32[y & 31] : ((zpsm & 0xF) == 0xA ? offsets.mZ16S[y & 63] : offsets.mZ16[y & 63]);
    const uint32_t zBase = zPage * (z16 ? 4096u : 2048u);
    const uint32_t zMax = ZMax(zpsm);

    // Source colours: the vertex colour, then the texture function and fog.
    SpanScratch& scratch = *c.mScratch;
    uint32_t* vertex = scratch.mVertex;
    uint32_t* source = scratch.mSource;
    uint8_t* fog = scratch.mFog;
    if constexpr ((kFlags & kSpanGouraud) != 0)
    {
        int64_t r = at.mR, g = at.mG, b = at.mB, a = at.mA;
        for (int i = 0; i < count; ++i)
        {
            vertex[i] = Clamp8(r >> 16) | Clamp8(g >> 16) << 8 | Clamp8(b >> 16) << 16 | Clamp8(a >> 16) << 24;
            r += at.mDr;
            g += at.mDg;
            b += at.mDb;
            a += at.mDa;
        }
    }
    else
    {
        uint32_t flat =
            Clamp8(at.mR >> 16) | Clamp8(at.mG >> 16) << 8 | Clamp8(at.mB >> 16) << 16 | Clamp8(at.mA >> 16) << 24;
        std::fill_n(vertex, count, flat);
    }
    const uint32_t* colours = vertex;
    if constexpr ((kFlags & (kSpanTex | kSpanFog)) != 0)
    {
        if constexpr ((kFlags & kSpanFog) != 0)
        {
            for (int i = 0; i < count; ++i)
            {
                fog[i] = static_cast<uint8_t>(Clamp8((at.mF + i * at.mDf) >> 16));
            }
        }
        GsCombineParams combine{(kFlags & kSpanTex) != 0, st.mTfx, st.mTcc, (kFlags & kSpanFog) != 0, st.mFogcol};
        GsCombineSpan(combine, vertex, texels, fog, count, source);
        colours = source;
    }

    // Tests, per pixel: what is written where.
    const bool alphaTest = st.mAte && st.mAtst != 1;
    const bool zGreaterEqual = st.mZtst == 2;
    const uint32_t fbmsk = st.mFbmsk;
    uint32_t* frameAddress = scratch.mFrameAddress;
    uint32_t* zAddress = scratch.mZAddress;
    uint32_t* zValue = scratch.mZValue;
    uint32_t* dest = scratch.mDest;
    // Bit 0: write the frame, bit 1: write depth, bit 2: colour only (alpha kept).
    uint8_t* writes = scratch.mWrites;
    bool readDest = (kFlags & kSpanBlend) != 0 || fbmsk != 0 || frame16 || frame24 || alphaTest;
    for (int i = 0; i < count; ++i)
    {
        int x = x0 + i;
        frameAddress[i] = frameBase + frameRow[x & 63];
        uint8_t write = (kFlags & kSpanZWrite) != 0 ? 3 : 1;
        if constexpr ((kFlags & (kSpanZRead | kSpanZWrite)) != 0)
        {
            zAddress[i] = zBase + zRow[x & 63];
            int64_t z = (at.mZ + i * at.mDz) >> 16;
            zValue[i] = z < 0 ? 0u : (z > static_cast<int64_t>(zMax) ? zMax : static_cast<uint32_t>(z));
        }
        if constexpr ((kFlags & kSpanZRead) != 0)
        {
            uint32_t stored = z16 ? halves[zAddress[i]] : (words[zAddress[i]] & zMax);
            if (zGreaterEqual ? zValue[i] < stored : zValue[i] <= stored)
            {
                write = 0;
            }
        }
        if (alphaTest && write != 0 && !AlphaPasses(st.mAtst, colours[i] >> 24, st.mAref))
        {
            switch (st.mAfail)
            {
                case 0:
                    write = 0;
                    break;
                case 1:
                    write = 1;
                    break;
                case 2:
                    write &= 2;
                    break;
                default:
                    write = 1 | 4;
                    break;
            }
        }
        writes[i] = write;
        if (readDest)
        {
            dest[i] = frame16 ? GsExpand16(halves[frameAddress[i]], 0, 0x80, false) : words[frameAddress[i]];
        }
    }

    if constexpr ((kFlags & kSpanBlend) != 0)
    {
        GsBlendParams blend{st.mBlendSourceAB, st.mBlendDestAB, st.mBlendSourceD, st.mBlendDestD,
                            st.mBlendC,        st.mFix,         st.mColclamp,     frame24};
        GsBlendSpan(blend, colours, dest, count, source);
        colours = source;
    }

    const uint32_t fba = st.mFba ? 0x80000000u : 0u;
    if (!frame16)
    {
        uint32_t mask = fbmsk | (frame24 ? 0xFF000000u : 0u);
        for (int i = 0; i < count; ++i)
        {
            uint8_t write = writes[i];
            if ((write & 1) != 0)
            {
                uint32_t m = mask | ((write & 4) != 0 ? 0xFF000000u : 0u);
                uint32_t value = colours[i] | fba;
                words[frameAddress[i]] = m == 0 ? value : ((dest[i] & m) | (value & ~m));
            }
        }
    }
    else
    {
        uint32_t mask = GsPack16(fbmsk);
        for (int i = 0; i < count; ++i)
        {
            uint8_t write = writes[i];
            if ((write & 1) != 0)
            {
                uint32_t m = mask | ((write & 4) != 0 ? 0x8000u : 0u);
                uint32_t old = halves[frameAddress[i]];
                halves[frameAddress[i]] = static_cast<uint16_t>((old & m) | (GsPack16(colours[i] | fba) & ~m));
            }
        }
    }
    if constexpr ((kFlags & kSpanZWrite) != 0)
    {
        for (int i = 0; i < count; ++i)
        {
            if ((writes[i] & 2) == 0)
            {
                continue;
            }
            if (z16)
            {
                halves[zAddress[i]] = static_cast<uint16_t>(zValue[i]);
            }
            else if (zMax == 0xFFFFFFu)
            {
                words[zAddress[i]] = (words[zAddress[i]] & 0xFF000000u) | zValue[i];
            }
            else
            {
                words[zAddress[i]] = zValue[i];
            }
        }
    }
}

using PixelFunction = void (*)(const SpanContext&, int, int, int, const SpanAttrs&, const uint32_t*);

template <uint32_t... kIndices>
constexpr auto MakePixelTable(std::integer_sequence<uint32_t, kIndices...>)
{
    return std::array<PixelFunction, sizeof...(kIndices)>{&DrawPixels<kIndices>...};
}

const auto kPixelFunctions = MakePixelTable(std::make_integer_sequence<uint32_t, 64>{});

uint32_t PixelFlags(const GsDrawState& st, const GsRasterPrimitive& p)
{
    uint32_t flags = 0;
    if ((p.mPrim & kPrimTme) != 0)
    {
        flags |= kSpanTex;
    }
    if ((p.mPrim & kPrimAbe) != 0)
    {
        flags |= kSpanBlend;
    }
    if (st.mZte && st.mZtst >= 2)
    {
        flags |= kSpanZRead;
    }
    if (st.mZte && !st.mZmsk)
    {
        flags |= kSpanZWrite;
    }
    if ((p.mPrim & kPrimFge) != 0)
    {
        flags |= kSpanFog;
    }
    if (p.mPlane[kGsAttrR][1] != 0.0 || p.mPlane[kGsAttrG][1] != 0.0 || p.mPlane[kGsAttrB][1] != 0.0 ||
        p.mPlane[kGsAttrA][1] != 0.0 || p.mKind == kKindLine)
    {
        flags |= kSpanGouraud;
    }
    return flags;
}

// The attributes at the span's first pixel and their steps, as far as the pixel flags use them.
void SpanStart(const GsRasterPrimitive& p, uint32_t flags, bool persp, double x, double y, SpanAttrs& at)
{
    auto value = [&](uint32_t attr) { return p.mPlane[attr][0] + p.mPlane[attr][1] * x + p.mPlane[attr][2] * y; };
    at.mR = ToFixed(value(kGsAttrR));
    at.mG = ToFixed(value(kGsAttrG));
    at.mB = ToFixed(value(kGsAttrB));
    at.mA = ToFixed(value(kGsAttrA));
    if ((flags & kSpanGouraud) != 0)
    {
        at.mDr = ToFixed(p.mPlane[kGsAttrR][1]);
        at.mDg = ToFixed(p.mPlane[kGsAttrG][1]);
        at.mDb = ToFixed(p.mPlane[kGsAttrB][1]);
        at.mDa = ToFixed(p.mPlane[kGsAttrA][1]);
    }
    if ((flags & (kSpanZRead | kSpanZWrite)) != 0)
    {
        at.mZ = ToFixed(value(kGsAttrZ));
        at.mDz = ToFixed(p.mPlane[kGsAttrZ][1]);
    }
    if ((flags & kSpanFog) != 0)
    {
        at.mF = ToFixed(value(kGsAttrF));
        at.mDf = ToFixed(p.mPlane[kGsAttrF][1]);
    }
    if ((flags & kSpanTex) == 0)
    {
        return;
    }
    at.mQ = ToFloat(value(kGsAttrQ));
    at.mDq = ToFloat(p.mPlane[kGsAttrQ][1]);
    if (persp)
    {
        at.mS = ToFloat(value(kGsAttrS));
        at.mT = ToFloat(value(kGsAttrT));
        at.mDs = ToFloat(p.mPlane[kGsAttrS][1]);
        at.mDt = ToFloat(p.mPlane[kGsAttrT][1]);
    }
    else
    {
        at.mU = ToFixed(value(kGsAttrU));
        at.mV = ToFixed(value(kGsAttrV));
        at.mDu = ToFixed(p.mPlane[kGsAttrU][1]);
        at.mDv = ToFixed(p.mPlane[kGsAttrV][1]);
    }
}

#if defined(__SSE2__)
// ---- The common case in passes over the whole span: a bilinear 32-bit texture under MODULATE, optionally blended,
// into a 32-bit frame with no mask, no alpha test, no depth and no fog. The arithmetic is that of GsBilinearSpan,
// GsCombineSpan and GsBlendSpan. Texels and frame pixels are read for four pixels before those four are written, so
// it serves only primitives whose texture shares no page with the frame.

// A pixel's position inside its 32-bit page is its coordinates' bits interleaved: x0 y0 x1 x2 y1 y2 x3 y3 x4 y4 x5
// from the lowest bit up.
constexpr uint32_t Ct32ColumnBits(uint32_t x)
{
    return (x & 1) | (x & 6) << 1 | (x & 8) << 3 | (x & 16) << 4 | (x & 32) << 5;
}

constexpr uint32_t Ct32RowBits(uint32_t y)
{
    return (y & 1) << 1 | (y & 6) << 3 | (y & 8) << 4 | (y & 16) << 5;
}

constexpr bool Ct32BitsMatchTables()
{
    for (uint32_t y = 0; y < 32; ++y)
    {
        for (uint32_t x = 0; x < 64; ++x)
        {
            uint32_t table = kGsBlockTable32[y >> 3][x >> 3] * 64u + kGsColumnTable32[y & 7][x & 7];
            if (table != (Ct32ColumnBits(x) | Ct32RowBits(y)))
            {
                return false;
            }
        }
    }
    return true;
}
static_assert(Ct32BitsMatchTables());

inline __m128i ColumnOffsets(__m128i x)
{
    // (x >> 6) x 2048 pages plus the column bits of x & 63.
    __m128i page = _mm_slli_epi32(_mm_and_si128(x, _mm_set1_epi32(~63)), 5);
    __m128i bits =
        _mm_or_si128(_mm_and_si128(x, _mm_set1_epi32(1)), _mm_slli_epi32(_mm_and_si128(x, _mm_set1_epi32(6)), 1));
    bits = _mm_or_si128(bits, _mm_slli_epi32(_mm_and_si128(x, _mm_set1_epi32(8)), 3));
    bits = _mm_or_si128(bits, _mm_slli_epi32(_mm_and_si128(x, _mm_set1_epi32(16)), 4));
    bits = _mm_or_si128(bits, _mm_slli_epi32(_mm_and_si128(x, _mm_set1_epi32(32)), 5));
    return _mm_add_epi32(page, bits);
}

inline __m128i MulLo32(__m128i a, __m128i b)
{
    __m128i even = _mm_mul_epu32(a, b);
    __m128i odd = _mm_mul_epu32(_mm_srli_si128(a, 4), _mm_srli_si128(b, 4));
    return _mm_unpacklo_epi32(_mm_shuffle_epi32(even, 0x08), _mm_shuffle_epi32(odd, 0x08));
}

inline __m128i RowOffsets(__m128i y, __m128i base, __m128i pagesPerRow)
{
    // Base plus (y >> 5) x pages per row x 2048 plus the row bits of y & 31.
    __m128i page = _mm_slli_epi32(MulLo32(_mm_srli_epi32(y, 5), pagesPerRow), 11);
    __m128i bits = _mm_slli_epi32(_mm_and_si128(y, _mm_set1_epi32(1)), 1);
    bits = _mm_or_si128(bits, _mm_slli_epi32(_mm_and_si128(y, _mm_set1_epi32(6)), 3));
    bits = _mm_or_si128(bits, _mm_slli_epi32(_mm_and_si128(y, _mm_set1_epi32(8)), 4));
    bits = _mm_or_si128(bits, _mm_slli_epi32(_mm_and_si128(y, _mm_set1_epi32(16)), 5));
    return _mm_add_epi32(_mm_add_epi32(base, page), bits);
}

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
};

// Copies lane 3 (alpha) of each pixel's four 16-bit lanes over all four.
inline __m128i BroadcastAlpha(__m128i x)
{
    return _mm_shufflehi_epi16(_mm_shufflelo_epi16(x, 0xFF), 0xFF);
}

inline __m128i Load4(const void* p)
{
    return _mm_load_si128(reinterpret_cast<const __m128i*>(p));
}

inline void Store4(void* p, __m128i x)
{
    _mm_store_si128(reinterpret_cast<__m128i*>(p), x);
}

// kBlend: 0 none, 1 (Cs - Cd) x C + Cd, 2 any other selection of A, B and D. kC: the blend's C (0 source alpha,
// 1 destination alpha, 2 FIX, 3 zero).
template <bool kRepeat, uint32_t kBlend, uint32_t kC>
void DrawSpanFused(const SpanContext& c, const FusedParams& fp, int y, int x0, int count, uint32_t level,
                   const SpanAttrs& at)
{
    const GsDrawState& st = *c.mState;
    const GsTextureSetup& tex = st.mTexture;
    const GsTextureLevel lv = tex.mLevels[level];
    const GsPageOffsets& o = gGsPageOffsets;
    uint32_t* words = reinterpret_cast<uint32_t*>(c.mMemory);
    constexpr uint32_t mask = kGsMemoryWords - 1;
    // Whole groups of four: the pixels past the span's end repeat its last one and are not written.
    const int padded = (count + 3) & ~3;

    // The span lies inside one 64 x 32 tile, so inside one page of the frame.
    const uint32_t framePage =
        (st.mFbp + (static_cast<uint32_t>(y) / 32u) * st.mFbw + static_cast<uint32_t>(x0) / 64) % kGsPageCount;
    uint32_t* frame = words + framePage * 2048u;
    const uint16_t* frameRow = o.mCt32[y & 31] + (x0 & 63);

    // Texture coordinates of every pixel in 16.16 texels of level 0, and the vertex colours.
    alignas(16) int32_t us[kMaxSpan];
    alignas(16) int32_t vs[kMaxSpan];
    alignas(16) uint32_t vertex[kMaxSpan];
    const bool rowFixed = !fp.mPersp && at.mDv == 0;
    if (fp.mPersp)
    {
        PerspectiveCoordinates(c, at, count, us, vs);
    }
    else
    {
        for (int i = 0; i < count; ++i)
        {
            SpanCoordinates<false>(c, at, i, us[i], vs[i]);
        }
    }
    auto small = [](int64_t start, int64_t step)
    { return start > -(int64_t{1} << 30) && start < (int64_t{1} << 30) && step > -(1 << 23) && step < (1 << 23); };
    if (fp.mGouraud && small(at.mR, at.mDr) && small(at.mG, at.mDg) && small(at.mB, at.mDb) && small(at.mA, at.mDa))
    {
        // Every value of the span fits 32 bits: four pixels at a time, the saturating packs clamping to 0..255.
        const __m128i steps = _mm_set_epi32(3, 2, 1, 0);
        auto channel = [&](int64_t start, int64_t step, int i)
        {
            __m128i first = _mm_set1_epi32(static_cast<int32_t>(start + i * step));
            __m128i offsets = MulLo32(steps, _mm_set1_epi32(static_cast<int32_t>(step)));
            return _mm_srai_epi32(_mm_add_epi32(first, offsets), 16);
        };
        for (int i = 0; i < count; i += 4)
        {
            __m128i rg = _mm_packs_epi32(channel(at.mR, at.mDr, i), channel(at.mG, at.mDg, i));
            __m128i ba = _mm_packs_epi32(channel(at.mB, at.mDb, i), channel(at.mA, at.mDa, i));
            // Bytes R0..R3 G0..G3 B0..B3 A0..A3, transposed to a pixel per 32 bits.
            __m128i planar = _mm_packus_epi16(rg, ba);
            __m128i high = _mm_srli_si128(planar, 8);
            __m128i redGreen = _mm_unpacklo_epi8(planar, _mm_srli_si128(planar, 4));
            __m128i blueAlpha = _mm_unpacklo_epi8(high, _mm_srli_si128(high, 4));
            Store4(vertex + i, _mm_unpacklo_epi16(redGreen, blueAlpha));
        }
    }
    else if (fp.mGouraud)
    {
        int64_t r = at.mR, g = at.mG, b = at.mB, a = at.mA;
        for (int i = 0; i < count; ++i)
        {
            vertex[i] = Clamp8(r >> 16) | Clamp8(g >> 16) << 8 | Clamp8(b >> 16) << 16 | Clamp8(a >> 16) << 24;
            r += at.mDr;
            g += at.mDg;
            b += at.mDb;
            a += at.mDa;
        }
    }
    else
    {
        uint32_t flat =
            Clamp8(at.mR >> 16) | Clamp8(at.mG >> 16) << 8 | Clamp8(at.mB >> 16) << 16 | Clamp8(at.mA >> 16) << 24;
        std::fill_n(vertex, count, flat);
    }
    for (int i = count; i < padded; ++i)
    {
        us[i] = us[count - 1];
        vs[i] = vs[count - 1];
        vertex[i] = vertex[count - 1];
    }

    // Pass 1: the four texels' addresses and the fractions of every pixel.
    alignas(16) uint32_t rowA[kMaxSpan], rowB[kMaxSpan], columnA[kMaxSpan], columnB[kMaxSpan];
    alignas(16) uint32_t fus[kMaxSpan], fvs[kMaxSpan];
    if constexpr (kRepeat)
    {
        const __m128i shift = _mm_cvtsi32_si128(static_cast<int>(level));
        const __m128i half = _mm_set1_epi32(0x8000);
        const __m128i fifteen = _mm_set1_epi32(15);
        const __m128i one = _mm_set1_epi32(1);
        const __m128i maskU = _mm_set1_epi32((lv.mWidth - 1) & 2047);
        const __m128i maskV = _mm_set1_epi32((lv.mHeight - 1) & 2047);
        const __m128i base = _mm_set1_epi32(static_cast<int>(lv.mBase));
        const __m128i pagesPerRow = _mm_set1_epi32(static_cast<int>(lv.mPagesPerRow));
        for (int i = 0; i < padded; i += 4)
        {
            __m128i su = _mm_sub_epi32(_mm_sra_epi32(Load4(us + i), shift), half);
            Store4(fus + i, _mm_and_si128(_mm_srai_epi32(su, 12), fifteen));
            __m128i u0 = _mm_srai_epi32(su, 16);
            Store4(columnA + i, ColumnOffsets(_mm_and_si128(u0, maskU)));
            Store4(columnB + i, ColumnOffsets(_mm_and_si128(_mm_add_epi32(u0, one), maskU)));
            if (!rowFixed || i == 0)
            {
                __m128i sv = _mm_sub_epi32(_mm_sra_epi32(Load4(vs + i), shift), half);
                Store4(fvs + i, _mm_and_si128(_mm_srai_epi32(sv, 12), fifteen));
                __m128i v0 = _mm_srai_epi32(sv, 16);
                Store4(rowA + i, RowOffsets(_mm_and_si128(v0, maskV), base, pagesPerRow));
                Store4(rowB + i, RowOffsets(_mm_and_si128(_mm_add_epi32(v0, one), maskV), base, pagesPerRow));
            }
            else
            {
                Store4(fvs + i, Load4(fvs));
                Store4(rowA + i, Load4(rowA));
                Store4(rowB + i, Load4(rowB));
            }
        }
    }
    else
    {
        for (int i = 0; i < padded; ++i)
        {
            int32_t su = (us[i] >> level) - 0x8000;
            int32_t sv = (vs[i] >> level) - 0x8000;
            fus[i] = static_cast<uint32_t>(su >> 12) & 15;
            fvs[i] = static_cast<uint32_t>(sv >> 12) & 15;
            uint32_t ua = static_cast<uint32_t>(GsWrapCoordinate(su >> 16, tex.mWms, lv.mWidth, lv.mMinU, lv.mMaxU));
            uint32_t ub =
                static_cast<uint32_t>(GsWrapCoordinate((su >> 16) + 1, tex.mWms, lv.mWidth, lv.mMinU, lv.mMaxU));
            uint32_t va = static_cast<uint32_t>(GsWrapCoordinate(sv >> 16, tex.mWmt, lv.mHeight, lv.mMinV, lv.mMaxV));
            uint32_t vb =
                static_cast<uint32_t>(GsWrapCoordinate((sv >> 16) + 1, tex.mWmt, lv.mHeight, lv.mMinV, lv.mMaxV));
            ua &= 2047;
            ub &= 2047;
            va &= 2047;
            vb &= 2047;
            columnA[i] = (ua >> 6) * 2048 + o.mCt32X[ua & 63];
            columnB[i] = (ub >> 6) * 2048 + o.mCt32X[ub & 63];
            rowA[i] = lv.mBase + (va >> 5) * lv.mPagesPerRow * 2048 + o.mCt32Y[va & 31];
            rowB[i] = lv.mBase + (vb >> 5) * lv.mPagesPerRow * 2048 + o.mCt32Y[vb & 31];
        }
    }

    // Pass 2: the texels, and the frame's pixels under the span.
    alignas(16) uint32_t t00[kMaxSpan], t10[kMaxSpan], t01[kMaxSpan], t11[kMaxSpan], dest[kMaxSpan];
    for (int i = 0; i < padded; ++i)
    {
        t00[i] = words[(rowA[i] + columnA[i]) & mask];
        t10[i] = words[(rowA[i] + columnB[i]) & mask];
        t01[i] = words[(rowB[i] + columnA[i]) & mask];
        t11[i] = words[(rowB[i] + columnB[i]) & mask];
    }
    if constexpr (kBlend != 0)
    {
        for (int i = 0; i < padded; ++i)
        {
            dest[i] = frame[frameRow[std::min(i, count - 1)]];
        }
    }

    // Pass 3: filter, texture function, blend, and the frame writes.
    const __m128i zero = _mm_setzero_si128();
    const __m128i sixteen = _mm_set1_epi16(16);
    const __m128i lowBytes = _mm_set1_epi32(0x00FF00FF);
    const __m128i alphaLanes = _mm_set_epi16(-1, 0, 0, 0, -1, 0, 0, 0);
    const __m128i colourLanes = _mm_set_epi16(0, -1, -1, -1, 0, -1, -1, -1);
    // MODULATE keeps the vertex alpha without TCC.
    const __m128i productLanes = fp.mTcc ? _mm_set1_epi16(-1) : colourLanes;
    const __m128i c255 = _mm_set1_epi16(255);
    const __m128i sourceAB = _mm_set1_epi16(static_cast<int16_t>(fp.mBlendSourceAB));
    const __m128i destAB = _mm_set1_epi16(static_cast<int16_t>(fp.mBlendDestAB));
    const __m128i sourceD = _mm_set1_epi16(static_cast<int16_t>(fp.mBlendSourceD));
    const __m128i destD = _mm_set1_epi16(static_cast<int16_t>(fp.mBlendDestD));
    const __m128i fix = _mm_set1_epi16(static_cast<int16_t>(fp.mFix << 2));
    // Without COLCLAMP the colour wraps to its low byte before the pack.
    const __m128i clampMask = fp.mColclamp ? _mm_set1_epi16(-1) : c255;
    const __m128i fba = _mm_set1_epi32(static_cast<int>(fp.mFba));
    for (int i = 0; i < padded; i += 4)
    {
        // Each pixel's fractions over the two 16-bit lanes of its 32-bit texel.
        __m128i u = Load4(fus + i);
        __m128i v = Load4(fvs + i);
        u = _mm_or_si128(u, _mm_slli_epi32(u, 16));
        v = _mm_or_si128(v, _mm_slli_epi32(v, 16));
        __m128i iu = _mm_sub_epi16(sixteen, u);
        __m128i iv = _mm_sub_epi16(sixteen, v);
        __m128i w00 = _mm_mullo_epi16(iu, iv);
        __m128i w10 = _mm_mullo_epi16(u, iv);
        __m128i w01 = _mm_mullo_epi16(iu, v);
        __m128i w11 = _mm_mullo_epi16(u, v);
        __m128i a00 = Load4(t00 + i);
        __m128i a10 = Load4(t10 + i);
        __m128i a01 = Load4(t01 + i);
        __m128i a11 = Load4(t11 + i);
        __m128i rb = _mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_and_si128(a00, lowBytes), w00),
                                                 _mm_mullo_epi16(_mm_and_si128(a10, lowBytes), w10)),
                                   _mm_add_epi16(_mm_mullo_epi16(_mm_and_si128(a01, lowBytes), w01),
                                                 _mm_mullo_epi16(_mm_and_si128(a11, lowBytes), w11)));
        __m128i ga =
            _mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_and_si128(_mm_srli_epi16(a00, 8), lowBytes), w00),
                                        _mm_mullo_epi16(_mm_and_si128(_mm_srli_epi16(a10, 8), lowBytes), w10)),
                          _mm_add_epi16(_mm_mullo_epi16(_mm_and_si128(_mm_srli_epi16(a01, 8), lowBytes), w01),
                                        _mm_mullo_epi16(_mm_and_si128(_mm_srli_epi16(a11, 8), lowBytes), w11)));
        __m128i texels = _mm_or_si128(_mm_srli_epi16(rb, 8), _mm_andnot_si128(lowBytes, ga));

        __m128i c4 = Load4(vertex + i);
        __m128i source[2] = {_mm_unpacklo_epi8(c4, zero), _mm_unpackhi_epi8(c4, zero)};
        __m128i textures[2] = {_mm_unpacklo_epi8(texels, zero), _mm_unpackhi_epi8(texels, zero)};
        for (int h = 0; h < 2; ++h)
        {
            __m128i product = _mm_srli_epi16(_mm_mullo_epi16(source[h], textures[h]), 7);
            __m128i result =
                _mm_or_si128(_mm_and_si128(product, productLanes), _mm_andnot_si128(productLanes, source[h]));
            source[h] = _mm_min_epi16(result, c255);
        }

        __m128i out;
        if constexpr (kBlend == 0)
        {
            (void)sourceAB;
            (void)destAB;
            (void)sourceD;
            (void)destD;
            (void)fix;
            (void)clampMask;
            (void)alphaLanes;
            out = _mm_packus_epi16(source[0], source[1]);
        }
        else
        {
            // The alpha stays the source's.
            __m128i d4 = Load4(dest + i);
            __m128i d[2] = {_mm_unpacklo_epi8(d4, zero), _mm_unpackhi_epi8(d4, zero)};
            __m128i results[2];
            for (int h = 0; h < 2; ++h)
            {
                __m128i coefficient;
                if constexpr (kC == 0)
                {
                    coefficient = _mm_slli_epi16(BroadcastAlpha(source[h]), 2);
                }
                else if constexpr (kC == 1)
                {
                    coefficient = _mm_slli_epi16(BroadcastAlpha(d[h]), 2);
                }
                else if constexpr (kC == 2)
                {
                    coefficient = fix;
                }
                else
                {
                    coefficient = zero;
                }
                __m128i ab;
                __m128i base;
                if constexpr (kBlend == 1)
                {
                    ab = _mm_sub_epi16(source[h], d[h]);
                    base = d[h];
                }
                else
                {
                    ab = _mm_add_epi16(_mm_mullo_epi16(source[h], sourceAB), _mm_mullo_epi16(d[h], destAB));
                    base = _mm_add_epi16(_mm_mullo_epi16(source[h], sourceD), _mm_mullo_epi16(d[h], destD));
                }
                __m128i scaled = _mm_mulhi_epi16(_mm_slli_epi16(ab, 7), coefficient);
                __m128i colour = _mm_and_si128(_mm_add_epi16(scaled, base), clampMask);
                results[h] = _mm_or_si128(_mm_and_si128(colour, colourLanes), _mm_and_si128(source[h], alphaLanes));
            }
            out = _mm_packus_epi16(results[0], results[1]);
        }
        Store4(dest + i, _mm_or_si128(out, fba));
    }
    for (int i = 0; i < count; ++i)
    {
        frame[frameRow[i]] = dest[i];
    }
}

using FusedFunction = void (*)(const SpanContext&, const FusedParams&, int, int, int, uint32_t, const SpanAttrs&);

// Index: C (2 bits), blend kind (2 bits), repeat.
template <uint32_t kIndex>
constexpr FusedFunction FusedAt()
{
    return &DrawSpanFused<(kIndex & 16) != 0, ((kIndex >> 2) & 3) % 3, kIndex & 3>;
}

template <uint32_t... kIndices>
constexpr auto MakeFusedTable(std::integer_sequence<uint32_t, kIndices...>)
{
    return std::array<FusedFunction, sizeof...(kIndices)>{FusedAt<kIndices>()...};
}

const auto kFusedFunctions = MakeFusedTable(std::make_integer_sequence<uint32_t, 32>{});
#endif

// Draws the part of a primitive inside the clip rectangle (inclusive), which lies inside one tile.
// Fused: the primitive's texture shares no page with its frame, so the fused span may serve it.
void DrawInRect(uint8_t* memory, const GsDrawState& st, const GsRasterPrimitive& p, int cx0, int cy0, int cx1, int cy1,
                bool fused)
{
    if (st.mZte && st.mZtst == 0)
    {
        return;
    }
    SpanScratch scratch;
    SpanContext context{&st,
                        &p,
                        memory,
                        static_cast<float>(st.mTexture.mLevels[0].mWidth),
                        static_cast<float>(st.mTexture.mLevels[0].mHeight),
                        &scratch};
    uint32_t flags = PixelFlags(st, p);
    PixelFunction pixels = kPixelFunctions[flags];
    bool textured = (flags & kSpanTex) != 0;
    bool persp = (p.mPrim & kPrimFst) == 0;
    uint32_t texels[kMaxSpan];
    SpanAttrs at = {};
#if defined(__SSE2__)
    FusedFunction fusedSpan = nullptr;
    FusedParams fusedParams{};
    if (fused && p.mKind != kKindLine && (flags & (kSpanTex | kSpanZRead | kSpanZWrite | kSpanFog)) == kSpanTex &&
        st.mFpsm == kGsPsmCt32 && st.mFbmsk == 0 && !(st.mAte && st.mAtst != 1) && st.mTexture.mPsm == kGsPsmCt32 &&
        st.mTfx == 0)
    {
        uint32_t blend = 0;
        if ((flags & kSpanBlend) != 0)
        {
            bool lerp = st.mBlendSourceAB == 1 && st.mBlendDestAB == -1 && st.mBlendSourceD == 0 && st.mBlendDestD == 1;
            blend = lerp ? 1 : 2;
        }
        bool repeat = st.mTexture.mWms == 0 && st.mTexture.mWmt == 0;
        fusedSpan = kFusedFunctions[(st.mBlendC & 3) | blend << 2 | (repeat ? 16u : 0u)];
        fusedParams = FusedParams{
            (flags & kSpanGouraud) != 0, persp,           st.mTcc,          st.mColclamp,   st.mFba ? 0x80000000u : 0u,
            st.mBlendSourceAB,           st.mBlendDestAB, st.mBlendSourceD, st.mBlendDestD, st.mFix};
    }
#else
    (void)fused;
#endif
    if (p.mKind == kKindLine)
    {
        // Lines step along their major axis; every pixel is found from the line's own equation, so a tile sees the
        // same pixels as any other split would.
        int64_t ax0 = p.mLine[0];
        int64_t ay0 = p.mLine[1];
        int64_t ax1 = p.mLine[2];
        int64_t ay1 = p.mLine[3];
        bool xMajor = std::llabs(ax1 - ax0) >= std::llabs(ay1 - ay0);
        int64_t a0 = xMajor ? ax0 : ay0;
        int64_t a1 = xMajor ? ax1 : ay1;
        int64_t b0 = xMajor ? ay0 : ax0;
        int64_t b1 = xMajor ? ay1 : ax1;
        int64_t first = CeilDiv(a0, 16);
        int64_t last = CeilDiv(a1, 16) - 1;
        int64_t lo = xMajor ? cx0 : cy0;
        int64_t hi = xMajor ? cx1 : cy1;
        first = std::max(first, lo);
        last = std::min(last, hi);
        for (int64_t m = first; m <= last; ++m)
        {
            double t = static_cast<double>(m * 16 - a0) / static_cast<double>(a1 - a0);
            double minor = static_cast<double>(b0) + t * static_cast<double>(b1 - b0);
            int64_t n = static_cast<int64_t>(std::floor(minor / 16.0 + 0.5));
            int px = static_cast<int>(xMajor ? m : n);
            int py = static_cast<int>(xMajor ? n : m);
            if (px < cx0 || px > cx1 || py < cy0 || py > cy1)
            {
                continue;
            }
            SpanStart(p, flags, persp, t, 0.0, at);
            if (textured)
            {
                SampleTexels(context, at, 1, persp, texels);
            }
            pixels(context, py, px, px, at, texels);
        }
        return;
    }
    for (int y = cy0; y <= cy1; ++y)
    {
        int64_t xs = cx0;
        int64_t xe = cx1;
        if (p.mKind == kKindTriangle)
        {
            int64_t yy = static_cast<int64_t>(y) * 16;
            bool empty = false;
            for (int e = 0; e < 3; ++e)
            {
                int64_t a = p.mEdge[e][0];
                int64_t k = p.mEdge[e][1] * yy + p.mEdge[e][2];
                if (a > 0)
                {
                    xs = std::max(xs, CeilDiv(-k, a * 16));
                }
                else if (a < 0)
                {
                    xe = std::min(xe, FloorDiv(k, -a * 16));
                }
                else if (k < 0)
                {
                    empty = true;
                }
            }
            if (empty || xs > xe)
            {
                continue;
            }
        }
        SpanStart(p, flags, persp, static_cast<double>(xs), static_cast<double>(y), at);
#if defined(__SSE2__)
        if (fusedSpan != nullptr)
        {
            LevelChoice choice;
            int count = static_cast<int>(xe - xs + 1);
            if (SpanLevel(st, at, count, choice) && choice.mBilinear)
            {
                fusedSpan(context, fusedParams, y, static_cast<int>(xs), count, choice.mLevel, at);
                continue;
            }
        }
#endif
        if (textured)
        {
            SampleTexels(context, at, static_cast<int>(xe - xs + 1), persp, texels);
        }
        pixels(context, y, static_cast<int>(xs), static_cast<int>(xe), at, texels);
    }
}
} // namespace

void GsPrepareDrawState(GsDrawState& st)
{
    // Blend selectors as coefficients: A - B = sourceAB Cs + destAB Cd, D = sourceD Cs + destD Cd.
    st.mBlendSourceAB = (st.mBlendA == 0 ? 1 : 0) - (st.mBlendB == 0 ? 1 : 0);
    st.mBlendDestAB = (st.mBlendA == 1 ? 1 : 0) - (st.mBlendB == 1 ? 1 : 0);
    st.mBlendSourceD = st.mBlendD == 0 ? 1 : 0;
    st.mBlendDestD = st.mBlendD == 1 ? 1 : 0;
    // The level and filter are the same for every pixel when the level of detail is K alone, or when there is one
    // level and magnification and minification filter alike.
    bool minBilinear = st.mMmin == 1 || st.mMmin >= 4;
    st.mFixedSampling = st.mLcm || (st.mMxl == 0 && minBilinear == (st.mMmag != 0));
    LevelChoice choice = ChooseLevel(st, 1.0f);
    st.mFixedLevel = choice.mLevel;
    st.mFixedBilinear = choice.mBilinear;
}

GsRasterizer::GsRasterizer(uint8_t* memory) : mMemory(memory), mStates(new GsDrawState[kMaxStates])
{
    mPrimitives.reserve(1024);
}

GsRasterizer::~GsRasterizer()
{
    SetThreadCount(1);
}

void GsRasterizer::SetThreadCount(int count)
{
    Flush();
    count = std::clamp(count, 1, 64);
    if (!mWorkers.empty())
    {
        mQuit.store(true);
        mGeneration.fetch_add(1);
        mGeneration.notify_all();
        for (std::thread& worker : mWorkers)
        {
            worker.join();
        }
        mWorkers.clear();
        mQuit.store(false);
    }
    mThreadCount = count;
    // A worker starts from the generation current now: a flush that comes before the thread runs is still its.
    uint32_t generation = mGeneration.load();
    for (int i = 1; i < count; ++i)
    {
        mWorkers.emplace_back([this, generation] { WorkerLoop(generation); });
    }
}

void GsRasterizer::WorkerLoop(uint32_t seen)
{
    for (;;)
    {
        mGeneration.wait(seen);
        seen = mGeneration.load();
        if (mQuit.load())
        {
            return;
        }
        RunTiles();
        if (mBusyWorkers.fetch_sub(1) == 1)
        {
            mBusyWorkers.notify_all();
        }
    }
}

void GsRasterizer::SetupTriangle(GsRasterPrimitive& p, const GsRasterVertex* v, bool gouraud, bool textured)
{
    int64_t x0 = v[0].mX, y0 = v[0].mY, x1 = v[1].mX, y1 = v[1].mY, x2 = v[2].mX, y2 = v[2].mY;
    int64_t area = (x1 - x0) * (y2 - y0) - (x2 - x0) * (y1 - y0);
    if (area == 0)
    {
        p.mMinX = 1;
        p.mMaxX = 0;
        return;
    }
    int64_t sign = area > 0 ? 1 : -1;
    const int64_t xs[3] = {x0, x1, x2};
    const int64_t ys[3] = {y0, y1, y2};
    for (int e = 0; e < 3; ++e)
    {
        int64_t xa = xs[e], ya = ys[e], xb = xs[(e + 1) % 3], yb = ys[(e + 1) % 3];
        int64_t a = -sign * (yb - ya);
        int64_t b = sign * (xb - xa);
        int64_t c = -a * xa - b * ya;
        // Samples on an edge belong to the triangle when the edge is a left or a top edge.
        bool topLeft = a > 0 || (a == 0 && b > 0);
        p.mEdge[e][0] = a;
        p.mEdge[e][1] = b;
        p.mEdge[e][2] = topLeft ? c : c - 1;
    }
    p.mMinX = static_cast<int32_t>(CeilDiv(std::min({x0, x1, x2}), 16));
    p.mMaxX = static_cast<int32_t>(FloorDiv(std::max({x0, x1, x2}), 16));
    p.mMinY = static_cast<int32_t>(CeilDiv(std::min({y0, y1, y2}), 16));
    p.mMaxY = static_cast<int32_t>(FloorDiv(std::max({y0, y1, y2}), 16));

    double fx0 = static_cast<double>(x0) / 16.0, fy0 = static_cast<double>(y0) / 16.0;
    double dx1 = static_cast<double>(x1 - x0) / 16.0, dy1 = static_cast<double>(y1 - y0) / 16.0;
    double dx2 = static_cast<double>(x2 - x0) / 16.0, dy2 = static_cast<double>(y2 - y0) / 16.0;
    double det = dx1 * dy2 - dx2 * dy1;
    auto plane = [&](uint32_t attr, double p0, double p1, double p2)
    {
        double ddx = ((p1 - p0) * dy2 - (p2 - p0) * dy1) / det;
        double ddy = ((p2 - p0) * dx1 - (p1 - p0) * dx2) / det;
        p.mPlane[attr][0] = p0 - ddx * fx0 - ddy * fy0;
        p.mPlane[attr][1] = ddx;
        p.mPlane[attr][2] = ddy;
    };
    auto flat = [&](uint32_t attr, double value)
    {
        p.mPlane[attr][0] = value;
        p.mPlane[attr][1] = 0.0;
        p.mPlane[attr][2] = 0.0;
    };
    if (gouraud)
    {
        plane(kGsAttrR, v[0].mR, v[1].mR, v[2].mR);
        plane(kGsAttrG, v[0].mG, v[1].mG, v[2].mG);
        plane(kGsAttrB, v[0].mB, v[1].mB, v[2].mB);
        plane(kGsAttrA, v[0].mA, v[1].mA, v[2].mA);
    }
    else
    {
        // Flat shading takes the colour of the vertex that completed the primitive.
        flat(kGsAttrR, v[2].mR);
        flat(kGsAttrG, v[2].mG);
        flat(kGsAttrB, v[2].mB);
        flat(kGsAttrA, v[2].mA);
    }
    plane(kGsAttrZ, v[0].mZ, v[1].mZ, v[2].mZ);
    plane(kGsAttrF, v[0].mF, v[1].mF, v[2].mF);
    if (textured)
    {
        plane(kGsAttrS, v[0].mS, v[1].mS, v[2].mS);
        plane(kGsAttrT, v[0].mT, v[1].mT, v[2].mT);
        plane(kGsAttrQ, v[0].mQ, v[1].mQ, v[2].mQ);
        plane(kGsAttrU, v[0].mU, v[1].mU, v[2].mU);
        plane(kGsAttrV, v[0].mV, v[1].mV, v[2].mV);
    }
}

void GsRasterizer::SetupSprite(GsRasterPrimitive& p, const GsRasterVertex* v, bool textured)
{
    const GsRasterVertex& last = v[1];
    int64_t xa = v[0].mX, xb = v[1].mX, ya = v[0].mY, yb = v[1].mY;
    double ua = v[0].mU, ub = v[1].mU, va = v[0].mV, vb = v[1].mV;
    if (xa > xb)
    {
        std::swap(xa, xb);
        std::swap(ua, ub);
    }
    if (ya > yb)
    {
        std::swap(ya, yb);
        std::swap(va, vb);
    }
    // Pixels whose sample point lies in [start, end) on both axes.
    p.mMinX = static_cast<int32_t>(CeilDiv(xa, 16));
    p.mMaxX = static_cast<int32_t>(CeilDiv(xb, 16) - 1);
    p.mMinY = static_cast<int32_t>(CeilDiv(ya, 16));
    p.mMaxY = static_cast<int32_t>(CeilDiv(yb, 16) - 1);
    for (uint32_t attr = 0; attr < kGsAttrCount; ++attr)
    {
        p.mPlane[attr][0] = 0.0;
        p.mPlane[attr][1] = 0.0;
        p.mPlane[attr][2] = 0.0;
    }
    // Everything but the texture coordinates comes from the second vertex.
    p.mPlane[kGsAttrR][0] = last.mR;
    p.mPlane[kGsAttrG][0] = last.mG;
    p.mPlane[kGsAttrB][0] = last.mB;
    p.mPlane[kGsAttrA][0] = last.mA;
    p.mPlane[kGsAttrZ][0] = last.mZ;
    p.mPlane[kGsAttrF][0] = last.mF;
    p.mPlane[kGsAttrQ][0] = last.mQ;
    if (textured && xb > xa && yb > ya)
    {
        // Texture coordinates run linearly from edge to edge (u, v in texels; the caller has divided S and T by Q).
        double du = (ub - ua) * 16.0 / static_cast<double>(xb - xa);
        double dv = (vb - va) * 16.0 / static_cast<double>(yb - ya);
        p.mPlane[kGsAttrU][0] = ua - du * static_cast<double>(xa) / 16.0;
        p.mPlane[kGsAttrU][1] = du;
        p.mPlane[kGsAttrV][0] = va - dv * static_cast<double>(ya) / 16.0;
        p.mPlane[kGsAttrV][2] = dv;
    }
}

void GsRasterizer::SetupLine(GsRasterPrimitive& p, const GsRasterVertex* v, bool gouraud, bool textured)
{
    int64_t x0 = v[0].mX, y0 = v[0].mY, x1 = v[1].mX, y1 = v[1].mY;
    if (x0 == x1 && y0 == y1)
    {
        p.mMinX = 1;
        p.mMaxX = 0;
        return;
    }
    bool xMajor = std::llabs(x1 - x0) >= std::llabs(y1 - y0);
    // Walk the major axis upwards; t runs from the lower end to the upper end.
    bool reversed = xMajor ? x1 < x0 : y1 < y0;
    const GsRasterVertex& from = reversed ? v[1] : v[0];
    const GsRasterVertex& to = reversed ? v[0] : v[1];
    p.mLine[0] = from.mX;
    p.mLine[1] = from.mY;
    p.mLine[2] = to.mX;
    p.mLine[3] = to.mY;
    auto ramp = [&](uint32_t attr, double a, double b)
    {
        p.mPlane[attr][0] = a;
        p.mPlane[attr][1] = b - a;
        p.mPlane[attr][2] = 0.0;
    };
    if (gouraud)
    {
        ramp(kGsAttrR, from.mR, to.mR);
        ramp(kGsAttrG, from.mG, to.mG);
        ramp(kGsAttrB, from.mB, to.mB);
        ramp(kGsAttrA, from.mA, to.mA);
    }
    else
    {
        ramp(kGsAttrR, v[1].mR, v[1].mR);
        ramp(kGsAttrG, v[1].mG, v[1].mG);
        ramp(kGsAttrB, v[1].mB, v[1].mB);
        ramp(kGsAttrA, v[1].mA, v[1].mA);
    }
    ramp(kGsAttrZ, from.mZ, to.mZ);
    ramp(kGsAttrF, from.mF, to.mF);
    ramp(kGsAttrS, textured ? from.mS : 0.0, textured ? to.mS : 0.0);
    ramp(kGsAttrT, textured ? from.mT : 0.0, textured ? to.mT : 0.0);
    ramp(kGsAttrQ, textured ? from.mQ : 0.0, textured ? to.mQ : 0.0);
    ramp(kGsAttrU, textured ? from.mU : 0.0, textured ? to.mU : 0.0);
    ramp(kGsAttrV, textured ? from.mV : 0.0, textured ? to.mV : 0.0);
    int64_t minX = std::min(x0, x1), maxX = std::max(x0, x1), minY = std::min(y0, y1), maxY = std::max(y0, y1);
    p.mMinX = static_cast<int32_t>(FloorDiv(minX, 16) - 1);
    p.mMaxX = static_cast<int32_t>(FloorDiv(maxX, 16) + 1);
    p.mMinY = static_cast<int32_t>(FloorDiv(minY, 16) - 1);
    p.mMaxY = static_cast<int32_t>(FloorDiv(maxY, 16) + 1);
}

uint16_t GsRasterizer::MappingId(uint32_t kind, uint32_t base, uint32_t bw, uint32_t psm)
{
    uint64_t key =
        static_cast<uint64_t>(kind) << 48 | static_cast<uint64_t>(psm) << 40 | static_cast<uint64_t>(bw) << 32 | base;
    for (size_t i = 0; i < mMappings.size(); ++i)
    {
        if (mMappings[i] == key)
        {
            return static_cast<uint16_t>(i + 1);
        }
    }
    mMappings.push_back(key);
    return static_cast<uint16_t>(mMappings.size());
}

void GsRasterizer::CollectImagePages(uint32_t basePage, uint32_t bw, uint32_t psm, const GsRasterPrimitive& p,
                                     std::vector<uint16_t>& pages) const
{
    const GsPsmLayout* layout = GsGetPsmLayout(psm);
    if (layout == nullptr)
    {
        return;
    }
    uint32_t pagesPerRow = bw * 64 / layout->mPageWidth;
    for (int py = p.mMinY / layout->mPageHeight; py <= p.mMaxY / layout->mPageHeight; ++py)
    {
        for (int px = p.mMinX / layout->mPageWidth; px <= p.mMaxX / layout->mPageWidth; ++px)
        {
            pages.push_back(static_cast<uint16_t>(
                (basePage + static_cast<uint32_t>(py) * pagesPerRow + static_cast<uint32_t>(px)) % kGsPageCount));
        }
    }
}

void GsRasterizer::CollectTexturePages(const GsRasterPrimitive& p, const GsDrawState& st,
                                       std::vector<uint16_t>& pages) const
{
    const GsTextureSetup& tex = st.mTexture;
    const GsPsmLayout* layout = GsGetPsmLayout(tex.mPsm);
    if (layout == nullptr)
    {
        return;
    }
    // The texel rectangle the primitive can reach at level 0, from its coordinates at the vertices (perspective
    // interpolation stays between them when Q keeps its sign), then widened for filtering.
    double minU = 0, maxU = 0, minV = 0, maxV = 0;
    bool whole = false;
    int32_t width = tex.mLevels[0].mWidth;
    int32_t height = tex.mLevels[0].mHeight;
    if (p.mKind == kKindTriangle || p.mKind == kKindSprite)
    {
        if (p.mKind == kKindSprite)
        {
            // The corners of the sprite's pixel box.
            for (int i = 0; i < 4; ++i)
            {
                double x = (i & 1) ? p.mMaxX + 1 : p.mMinX;
                double y = (i & 2) ? p.mMaxY + 1 : p.mMinY;
                double u = p.mPlane[kGsAttrU][0] + p.mPlane[kGsAttrU][1] * x;
                double v = p.mPlane[kGsAttrV][0] + p.mPlane[kGsAttrV][2] * y;
                minU = i == 0 ? u : std::min(minU, u);
                maxU = i == 0 ? u : std::max(maxU, u);
                minV = i == 0 ? v : std::min(minV, v);
                maxV = i == 0 ? v : std::max(maxV, v);
            }
        }
        else
        {
            // Triangles: the box corners bound the plane values of a linear attribute inside the triangle.
            double corners[4][2] = {{static_cast<double>(p.mMinX), static_cast<double>(p.mMinY)},
                                    {static_cast<double>(p.mMaxX), static_cast<double>(p.mMinY)},
                                    {static_cast<double>(p.mMinX), static_cast<double>(p.mMaxY)},
                                    {static_cast<double>(p.mMaxX), static_cast<double>(p.mMaxY)}};
            for (int i = 0; i < 4; ++i)
            {
                double x = corners[i][0], y = corners[i][1];
                double u, v;
                if ((p.mPrim & kPrimFst) != 0)
                {
                    u = p.mPlane[kGsAttrU][0] + p.mPlane[kGsAttrU][1] * x + p.mPlane[kGsAttrU][2] * y;
                    v = p.mPlane[kGsAttrV][0] + p.mPlane[kGsAttrV][1] * x + p.mPlane[kGsAttrV][2] * y;
                }
                else
                {
                    double q = p.mPlane[kGsAttrQ][0] + p.mPlane[kGsAttrQ][1] * x + p.mPlane[kGsAttrQ][2] * y;
                    if (!(std::fabs(q) > 1e-20))
                    {
                        whole = true;
                        break;
                    }
                    u = (p.mPlane[kGsAttrS][0] + p.mPlane[kGsAttrS][1] * x + p.mPlane[kGsAttrS][2] * y) / q * width;
                    v = (p.mPlane[kGsAttrT][0] + p.mPlane[kGsAttrT][1] * x + p.mPlane[kGsAttrT][2] * y) / q * height;
                }
                minU = i == 0 ? u : std::min(minU, u);
                maxU = i == 0 ? u : std::max(maxU, u);
                minV = i == 0 ? v : std::min(minV, v);
                maxV = i == 0 ? v : std::max(maxV, v);
            }
            if (!whole && (p.mPrim & kPrimFst) == 0)
            {
                // Q changing sign inside the box makes S / Q unbounded.
                double q0 = p.mPlane[kGsAttrQ][0] + p.mPlane[kGsAttrQ][1] * p.mMinX + p.mPlane[kGsAttrQ][2] * p.mMinY;
                for (int i = 1; i < 4; ++i)
                {
                    double x = corners[i][0], y = corners[i][1];
                    double q = p.mPlane[kGsAttrQ][0] + p.mPlane[kGsAttrQ][1] * x + p.mPlane[kGsAttrQ][2] * y;
                    if ((q > 0) != (q0 > 0))
                    {
                        whole = true;
                    }
                }
            }
        }
    }
    else
    {
        whole = true;
    }
    if (!(std::fabs(minU) < 1e6 && std::fabs(maxU) < 1e6 && std::fabs(minV) < 1e6 && std::fabs(maxV) < 1e6))
    {
        whole = true;
    }
    auto range = [&](double lo, double hi, uint32_t mode, int32_t size, int32_t regionLo, int32_t regionHi,
                     int32_t& first, int32_t& last)
    {
        first = 0;
        last = size - 1;
        if (mode == 2)
        {
            first = regionLo;
            last = regionHi;
        }
        else if (mode == 3)
        {
            first = regionHi;
            last = regionLo | regionHi;
        }
        if (whole || mode == 3)
        {
            return;
        }
        int32_t a = static_cast<int32_t>(std::floor(lo)) - 1;
        int32_t b = static_cast<int32_t>(std::floor(hi)) + 1;
        if (mode == 0)
        {
            if (a >= 0 && b < size)
            {
                first = a;
                last = b;
            }
            else if (b - a < size)
            {
                // A run that crosses the texture's edge wraps round: keep the whole width.
            }
            return;
        }
        first = std::clamp(a, first, last);
        last = std::clamp(b, first, last);
    };
    int32_t u0, u1, v0, v1;
    range(minU, maxU, tex.mWms, width, tex.mLevels[0].mMinU, tex.mLevels[0].mMaxU, u0, u1);
    range(minV, maxV, tex.mWmt, height, tex.mLevels[0].mMinV, tex.mLevels[0].mMaxV, v0, v1);
    u0 = std::clamp(u0, 0, 2047);
    u1 = std::clamp(u1, 0, 2047);
    v0 = std::clamp(v0, 0, 2047);
    v1 = std::clamp(v1, 0, 2047);
    uint32_t levels = st.mMxl == 0 && !st.mLcm ? 1 : tex.mLevelCount;
    if (st.mLcm || st.mMmin < 2)
    {
        levels = tex.mLevelCount;
    }
    for (uint32_t level = 0; level < levels; ++level)
    {
        const GsTextureLevel& lv = tex.mLevels[level];
        uint32_t unitsPerBlock = 2048 / layout->mBitsPerPixel;
        uint32_t bp = lv.mBase / unitsPerBlock;
        int32_t lu0 = u0 >> level, lu1 = u1 >> level, lv0 = v0 >> level, lv1 = v1 >> level;
        bool offset = bp % kGsBlocksPerPage != 0;
        for (int py = lv0 / layout->mPageHeight; py <= lv1 / layout->mPageHeight; ++py)
        {
            for (int px = lu0 / layout->mPageWidth; px <= lu1 / layout->mPageWidth; ++px)
            {
                uint32_t page =
                    bp / kGsBlocksPerPage + static_cast<uint32_t>(py) * lv.mPagesPerRow + static_cast<uint32_t>(px);
                pages.push_back(static_cast<uint16_t>(page % kGsPageCount));
                if (offset)
                {
                    pages.push_back(static_cast<uint16_t>((page + 1) % kGsPageCount));
                }
            }
        }
    }
}

bool GsRasterizer::CheckHazards(const GsRasterPrimitive& p, const GsDrawState& st, bool& alone)
{
    mScratchPages.clear();
    mScratchTexturePages.clear();
    bool zUsed = st.mZte && (st.mZtst >= 2 || !st.mZmsk);
    CollectImagePages(st.mFbp, st.mFbw, st.mFpsm, p, mScratchPages);
    size_t framePages = mScratchPages.size();
    mScratchFramePages = framePages;
    if (zUsed)
    {
        CollectImagePages(st.mZbp, st.mFbw, st.mZpsm | 0x30, p, mScratchPages);
    }
    if ((p.mPrim & kPrimTme) != 0)
    {
        CollectTexturePages(p, st, mScratchTexturePages);
    }
    uint64_t frameKey = static_cast<uint64_t>(0) << 48 | static_cast<uint64_t>(st.mFpsm) << 40 |
                        static_cast<uint64_t>(st.mFbw) << 32 | st.mFbp;
    uint64_t zKey = static_cast<uint64_t>(1) << 48 | static_cast<uint64_t>(st.mZpsm | 0x30) << 40 |
                    static_cast<uint64_t>(st.mFbw) << 32 | st.mZbp;

    // A primitive whose own accesses overlap through different arrangements must be drawn in one fixed order.
    alone = false;
    for (uint16_t t : mScratchTexturePages)
    {
        for (uint16_t w : mScratchPages)
        {
            alone = alone || t == w;
        }
    }
    for (size_t i = 0; i < framePages && !alone; ++i)
    {
        for (size_t j = framePages; j < mScratchPages.size(); ++j)
        {
            alone = alone || mScratchPages[i] == mScratchPages[j];
        }
    }
    if (mPrimitives.empty())
    {
        return false;
    }
    for (uint16_t t : mScratchTexturePages)
    {
        if (mPages[t].mMapping != 0)
        {
            return true;
        }
    }
    for (size_t i = 0; i < mScratchPages.size(); ++i)
    {
        const PageAccess& access = mPages[mScratchPages[i]];
        if (access.mTextureRead)
        {
            return true;
        }
        if (access.mMapping != 0)
        {
            uint64_t key = i < framePages ? frameKey : zKey;
            if (access.mMapping == kMixedMapping || mMappings[access.mMapping - 1] != key)
            {
                return true;
            }
        }
    }
    return false;
}

void GsRasterizer::RecordAccesses(const GsDrawState& st)
{
    bool zUsed = st.mZte && (st.mZtst >= 2 || !st.mZmsk);
    uint16_t frameId = MappingId(0, st.mFbp, st.mFbw, st.mFpsm);
    uint16_t zId = zUsed ? MappingId(1, st.mZbp, st.mFbw, st.mZpsm | 0x30) : 0;
    // CheckHazards left this primitive's page lists in the scratch vectors, frame pages first.
    for (size_t i = 0; i < mScratchPages.size(); ++i)
    {
        PageAccess& access = mPages[mScratchPages[i]];
        uint16_t id = i < mScratchFramePages ? frameId : zId;
        access.mMapping = access.mMapping == 0 || access.mMapping == id ? id : kMixedMapping;
    }
    for (uint16_t t : mScratchTexturePages)
    {
        mPages[t].mTextureRead = true;
    }
}

void GsRasterizer::Submit(uint32_t kind, uint32_t prim, const GsRasterVertex* vertices, const GsDrawState& state,
                          uint64_t stateGeneration)
{
    GsRasterPrimitive p;
    p.mKind = kind;
    p.mPrim = prim;
    bool textured = (prim & kPrimTme) != 0;
    bool gouraud = (prim & kPrimIip) != 0;
    if (kind == kKindTriangle)
    {
        SetupTriangle(p, vertices, gouraud, textured);
    }
    else if (kind == kKindSprite)
    {
        SetupSprite(p, vertices, textured);
    }
    else
    {
        SetupLine(p, vertices, gouraud, textured);
    }
    p.mMinX = std::max({p.mMinX, state.mScissor[0], 0});
    p.mMaxX = std::min({p.mMaxX, state.mScissor[1], 2047});
    p.mMinY = std::max({p.mMinY, state.mScissor[2], 0});
    p.mMaxY = std::min({p.mMaxY, state.mScissor[3], 2047});
    if (p.mMinX > p.mMaxX || p.mMinY > p.mMaxY)
    {
        return;
    }
    if (state.mZte && state.mZtst == 0)
    {
        return;
    }

    // Primitives that must be drawn in a fixed order gather in a serial batch, drawn primitive by primitive; any
    // other primitive goes into a parallel batch, drawn tile by tile.
    bool alone = false;
    bool conflict = CheckHazards(p, state, alone);
    if (!mPrimitives.empty() && (alone != mSerial || (!mSerial && conflict) || mStateCount == kMaxStates))
    {
        Flush();
        CheckHazards(p, state, alone);
    }
    mSerial = alone;
    if (!mHaveState || stateGeneration != mStateGeneration)
    {
        mStateGeneration = stateGeneration;
        GsDrawState& copy = mStates[mStateCount];
        copy = state;
        copy.mTexture.mClut = copy.mClut + (state.mTexture.mClut - state.mClut);
        ++mStateCount;
        mHaveState = true;
    }
    p.mState = mStateCount - 1;
    RecordAccesses(state);

    uint32_t index = static_cast<uint32_t>(mPrimitives.size());
    mPrimitives.push_back(p);
    for (int ty = p.mMinY / kTileHeight; ty <= p.mMaxY / kTileHeight; ++ty)
    {
        for (int tx = p.mMinX / kTileWidth; tx <= p.mMaxX / kTileWidth; ++tx)
        {
            uint32_t tile = static_cast<uint32_t>(ty * kTilesAcross + tx);
            std::vector<uint32_t>& list = mTileLists[tile];
            if (list.empty())
            {
                mActiveTiles.push_back(tile);
            }
            list.push_back(index);
        }
    }
    if (mPrimitives.size() >= kMaxQueued)
    {
        Flush();
    }
}

void GsRasterizer::PrepareMemoryAccess(uint32_t firstBlock, uint32_t count)
{
    if (mPrimitives.empty())
    {
        return;
    }
    uint32_t firstPage = firstBlock / kGsBlocksPerPage;
    uint32_t lastPage = (firstBlock + (count == 0 ? 0 : count - 1)) / kGsBlocksPerPage;
    for (uint32_t page = firstPage; page <= lastPage && page < firstPage + kGsPageCount; ++page)
    {
        const PageAccess& access = mPages[page % kGsPageCount];
        if (access.mMapping != 0 || access.mTextureRead)
        {
            Flush();
            return;
        }
    }
}

void GsRasterizer::Flush()
{
    if (!mPrimitives.empty())
    {
        Run(mSerial);
    }
}

void GsRasterizer::Run(bool singleThread)
{
    if (singleThread || mWorkers.empty() || mActiveTiles.size() < 2)
    {
        if (singleThread)
        {
            // Primitive by primitive, each over its tiles in order: the order the hardware would follow for
            // accesses that cross tiles.
            for (const GsRasterPrimitive& p : mPrimitives)
            {
                const GsDrawState& st = mStates[p.mState];
                for (int ty = p.mMinY / kTileHeight; ty <= p.mMaxY / kTileHeight; ++ty)
                {
                    for (int tx = p.mMinX / kTileWidth; tx <= p.mMaxX / kTileWidth; ++tx)
                    {
                        int cx0 = std::max(p.mMinX, tx * kTileWidth);
                        int cx1 = std::min(p.mMaxX, tx * kTileWidth + kTileWidth - 1);
                        int cy0 = std::max(p.mMinY, ty * kTileHeight);
                        int cy1 = std::min(p.mMaxY, ty * kTileHeight + kTileHeight - 1);
                        DrawInRect(mMemory, st, p, cx0, cy0, cx1, cy1, false);
                    }
                }
            }
        }
        else
        {
            for (uint32_t tile : mActiveTiles)
            {
                RunTile(tile);
            }
        }
    }
    else
    {
        mNextTile.store(0);
        mBusyWorkers.store(static_cast<uint32_t>(mWorkers.size()));
        mGeneration.fetch_add(1);
        mGeneration.notify_all();
        RunTiles();
        for (uint32_t busy = mBusyWorkers.load(); busy != 0; busy = mBusyWorkers.load())
        {
            mBusyWorkers.wait(busy);
        }
    }

    for (uint32_t tile : mActiveTiles)
    {
        mTileLists[tile].clear();
    }
    mActiveTiles.clear();
    mPrimitives.clear();
    mStateCount = 0;
    mHaveState = false;
    mSerial = false;
    std::memset(mPages, 0, sizeof mPages);
    mMappings.clear();
}

void GsRasterizer::RunTiles()
{
    for (uint32_t i = mNextTile.fetch_add(1); i < mActiveTiles.size(); i = mNextTile.fetch_add(1))
    {
        RunTile(mActiveTiles[i]);
    }
}

void GsRasterizer::RunTile(uint32_t tile)
{
    int tx0 = static_cast<int>(tile % kTilesAcross) * kTileWidth;
    int ty0 = static_cast<int>(tile / kTilesAcross) * kTileHeight;
    const std::vector<uint32_t>& list = mTileLists[tile];
    if (!list.empty())
    {
        // A tile of a 32-bit frame is one whole page, whose lines the swizzled accesses reach in no order a
        // prefetcher can follow: ask for all of them at once.
        const GsDrawState& st = mStates[mPrimitives[list[0]].mState];
        if ((st.mFpsm & 0xF) <= 1)
        {
            uint32_t page = (st.mFbp + static_cast<uint32_t>(ty0 / kTileHeight) * st.mFbw +
                             static_cast<uint32_t>(tx0 / kTileWidth)) %
                            kGsPageCount;
            const uint8_t* base = mMemory + static_cast<size_t>(page) * kGsPageBytes;
            for (uint32_t offset = 0; offset < kGsPageBytes; offset += 64)
            {
                __builtin_prefetch(base + offset, 1);
            }
        }
    }
    for (uint32_t index : list)
    {
        const GsRasterPrimitive& p = mPrimitives[index];
        int cx0 = std::max(p.mMinX, tx0);
        int cx1 = std::min(p.mMaxX, tx0 + kTileWidth - 1);
        int cy0 = std::max(p.mMinY, ty0);
        int cy1 = std::min(p.mMaxY, ty0 + kTileHeight - 1);
        // A parallel batch holds no primitive whose texture shares a page with what it draws.
        DrawInRect(mMemory, mStates[p.mState], p, cx0, cy0, cx1, cy1, true);
    }
}

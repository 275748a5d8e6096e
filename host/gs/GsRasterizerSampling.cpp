// Texel sampling, between a span's attributes and its pixel operations: texture coordinates from S, T and Q (or U
// and V), the level of detail and the filter, and the texels of a whole span at once.
//
// What must stay true: a span sampled at one level gives the texels the per-pixel choice would (it takes one level
// only when both ends of the span choose it), and the SSE2 forms repeat the scalar single-precision operations in
// the same order, so that the picture does not depend on the host's vector width.

#include "host/gs/GsPixelOps.h"
#include "host/gs/GsRasterizerInternal.h"

#include <array>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

using namespace GsRaster;

namespace
{
// A linear attribute in 16.16 stays inside the texel limits over a span when both of its ends do.
bool SpanInsideTexelLimits(int64_t start, int64_t step, int count)
{
    constexpr int64_t limit = static_cast<int64_t>(kTexelLimit) << 16;
    int64_t last = start + static_cast<int64_t>(count - 1) * step;
    return start >= -limit && start <= limit && last >= -limit && last <= limit;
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

// A texture mode a sampler is made for, or any mode (the mode read from the texture pixel by pixel).
inline constexpr uint32_t kAnyPsm = ~0u;

template <uint32_t kPsm>
inline uint32_t Fetch(const uint8_t* memory, const GsTextureSetup& tex, const GsTextureLevel& lv, int32_t u, int32_t v)
{
    if constexpr (kPsm == kGsPsmCt32)
    {
        (void)tex;
        return FetchCt32(reinterpret_cast<const uint32_t*>(memory), lv, static_cast<uint32_t>(u),
                         static_cast<uint32_t>(v));
    }
    else if constexpr (kPsm == kAnyPsm)
    {
        return GsFetchTexel(memory, tex, lv, static_cast<uint32_t>(u), static_cast<uint32_t>(v));
    }
    else
    {
        return GsFetchTexelAs<kPsm>(memory, tex, lv, static_cast<uint32_t>(u), static_cast<uint32_t>(v));
    }
}

template <uint32_t kPsm, bool kRepeat>
inline uint32_t SampleNearest(const uint8_t* memory, const GsTextureSetup& tex, const GsTextureLevel& lv, int32_t u16,
                              int32_t v16)
{
    int32_t u = Wrap<kRepeat>(u16 >> 16, tex.mWms, lv.mWidth, lv.mMinU, lv.mMaxU);
    int32_t v = Wrap<kRepeat>(v16 >> 16, tex.mWmt, lv.mHeight, lv.mMinV, lv.mMaxV);
    return Fetch<kPsm>(memory, tex, lv, u, v);
}

template <uint32_t kPsm, bool kRepeat>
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
    return GsBilinearBlend(Fetch<kPsm>(memory, tex, lv, ua, va), Fetch<kPsm>(memory, tex, lv, ub, va),
                           Fetch<kPsm>(memory, tex, lv, ua, vb), Fetch<kPsm>(memory, tex, lv, ub, vb), fu, fv);
}

// The bilinear blend in the widest form the context allows.
inline auto BilinearForm(const SpanContext& c)
{
    return c.mWide ? GsBilinearSpanAvx2 : (c.mVector ? GsBilinearSpan : GsBilinearSpanScalar);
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
    BilinearForm(c)(c00, c10, c01, c11, fus, fvs, count, out);
}

// A nearest span along which V does not change: the row's place in memory is found once, each texel's from its U
// alone, with U's wrap mode (kWrapU, as GsWrapCoordinate takes it) fixed for the loop. The texel values are those
// GsFetchTexelAs gives.
template <uint32_t kPsm, uint32_t kWrapU>
void SampleRowNearestIn(const SpanContext& c, const SpanAttrs& at, int count, uint32_t level, uint32_t* out)
{
    const GsTextureSetup& tex = c.mState->mTexture;
    const GsTextureLevel lv = tex.mLevels[level];
    const GsPageOffsets& o = gGsPageOffsets;
    const int32_t v16 = TexelFixed(at.mV) >> level;
    const uint32_t v =
        static_cast<uint32_t>(GsWrapCoordinate(v16 >> 16, tex.mWmt, lv.mHeight, lv.mMinV, lv.mMaxV)) & 2047;
    // The mode's page height and width (in texels), page size (in the mode's units), the row of in-page offsets.
    constexpr bool k32 = kPsm == kGsPsmCt32 || kPsm == kGsPsmCt24 || kPsm == kGsPsmT8H;
    constexpr bool k16 = kPsm == kGsPsmCt16 || kPsm == kGsPsmCt16S;
    constexpr uint32_t kRowShift = k32 ? 5 : (kPsm == kGsPsmT4 ? 7 : 6);
    constexpr uint32_t kColumnShift = k32 || k16 ? 6 : 7;
    constexpr uint32_t kPageUnits = k32 ? 2048 : (k16 ? 4096 : (kPsm == kGsPsmT8 ? 8192 : 16384));
    constexpr uint32_t kUnitMask =
        k32 ? kGsMemoryWords - 1
            : (k16 ? kGsMemoryWords * 2 - 1 : (kPsm == kGsPsmT8 ? kGsMemoryBytes - 1 : kGsMemoryBytes * 2 - 1));
    const uint16_t* offsets;
    if constexpr (k32)
    {
        offsets = o.mCt32[v & 31];
    }
    else if constexpr (kPsm == kGsPsmCt16)
    {
        offsets = o.mCt16[v & 63];
    }
    else if constexpr (kPsm == kGsPsmCt16S)
    {
        offsets = o.mCt16S[v & 63];
    }
    else if constexpr (kPsm == kGsPsmT8)
    {
        offsets = o.mT8[v & 63];
    }
    else
    {
        offsets = o.mT4[v & 127];
    }
    constexpr uint32_t kColumnMask = (1u << kColumnShift) - 1;
    const uint32_t row = lv.mBase + (v >> kRowShift) * lv.mPagesPerRow * kPageUnits;
    // The texel at a unit's address in the mode's arrangement, as GsFetchTexelAs gives it.
    const auto texel = [&](uint32_t address) -> uint32_t
    {
        if constexpr (k32)
        {
            const uint32_t word = reinterpret_cast<const uint32_t*>(c.mMemory)[address];
            if constexpr (kPsm == kGsPsmCt32)
            {
                return word;
            }
            else if constexpr (kPsm == kGsPsmT8H)
            {
                return tex.mClut[word >> 24];
            }
            else
            {
                const uint32_t colour = word & 0xFFFFFF;
                const uint32_t alpha = (tex.mAem && colour == 0) ? 0 : tex.mTa0;
                return colour | alpha << 24;
            }
        }
        else if constexpr (k16)
        {
            return GsExpand16(reinterpret_cast<const uint16_t*>(c.mMemory)[address], tex.mTa0, tex.mTa1, tex.mAem);
        }
        else if constexpr (kPsm == kGsPsmT8)
        {
            return tex.mClut[c.mMemory[address]];
        }
        else
        {
            const uint32_t byte = c.mMemory[address >> 1];
            return tex.mClut[(address & 1) != 0 ? byte >> 4 : byte & 15];
        }
    };
    if (c.mTexelForPixel && at.mDu == int64_t{1} << (16 + level) && SpanInsideTexelLimits(at.mU, at.mDu, count))
    {
        // One texel a pixel, every coordinate the first plus the pixel's place: where no wrap moves any of them,
        // the run is read page column by page column, its texels' offsets in a row of the table.
        const int32_t first = static_cast<int32_t>(at.mU >> (16 + level));
        const int32_t last = first + count - 1;
        const bool unwrapped =
            kWrapU == 2 ? first >= lv.mMinU && last <= lv.mMaxU : kWrapU != 3 && first >= 0 && last < lv.mWidth;
        if (unwrapped && last <= 2047)
        {
            for (int i = 0; i < count;)
            {
                const uint32_t a = static_cast<uint32_t>(first + i);
                const uint32_t start = a & kColumnMask;
                const int run = std::min(count - i, static_cast<int>(kColumnMask + 1 - start));
                const uint32_t base = row + (a >> kColumnShift) * kPageUnits;
                const uint16_t* columns = offsets + start;
                for (int k = 0; k < run; ++k)
                {
                    out[i + k] = texel((base + columns[k]) & kUnitMask);
                }
                i += run;
            }
            return;
        }
    }
    if (c.mTexelForPixel && at.mDu == int64_t{1} << (15 + level) && SpanInsideTexelLimits(at.mU, at.mDu, count))
    {
        // Two pixels a texel (a picture shown at twice its width, as the movies are): each texel is read once and
        // written to both pixels whose coordinates fall in it; a run that starts in a texel's second half gives the
        // first pixel alone.
        const int32_t first = static_cast<int32_t>(at.mU >> (16 + level));
        const int32_t last = static_cast<int32_t>((at.mU + (count - 1) * at.mDu) >> (16 + level));
        const bool unwrapped =
            kWrapU == 2 ? first >= lv.mMinU && last <= lv.mMaxU : kWrapU != 3 && first >= 0 && last < lv.mWidth;
        if (unwrapped && last <= 2047)
        {
            const auto texelAt = [&](uint32_t a)
            { return texel((row + (a >> kColumnShift) * kPageUnits + offsets[a & kColumnMask]) & kUnitMask); };
            uint32_t a = static_cast<uint32_t>(first);
            int i = 0;
            if (((at.mU >> (15 + level)) & 1) != 0)
            {
                out[i++] = texelAt(a++);
            }
            for (; i + 1 < count; i += 2)
            {
                const uint32_t value = texelAt(a++);
                out[i] = value;
                out[i + 1] = value;
            }
            if (i < count)
            {
                out[i] = texelAt(a);
            }
            return;
        }
    }
    int64_t u = at.mU;
    for (int i = 0; i < count; ++i, u += at.mDu)
    {
        const int32_t u16 = TexelFixed(u) >> level;
        const uint32_t a =
            static_cast<uint32_t>(GsWrapCoordinate(u16 >> 16, kWrapU, lv.mWidth, lv.mMinU, lv.mMaxU)) & 2047;
        out[i] = texel((row + (a >> kColumnShift) * kPageUnits + offsets[a & kColumnMask]) & kUnitMask);
    }
}

template <uint32_t kPsm>
void SampleRowNearest(const SpanContext& c, const SpanAttrs& at, int count, uint32_t level, uint32_t* out)
{
    switch (c.mState->mTexture.mWms)
    {
        case 0:
            SampleRowNearestIn<kPsm, 0>(c, at, count, level, out);
            break;
        case 1:
            SampleRowNearestIn<kPsm, 1>(c, at, count, level, out);
            break;
        case 2:
            SampleRowNearestIn<kPsm, 2>(c, at, count, level, out);
            break;
        default:
            SampleRowNearestIn<kPsm, 3>(c, at, count, level, out);
            break;
    }
}

template <uint32_t kPsm, bool kBilinear, bool kPersp, bool kRepeat>
void SampleSpan(const SpanContext& c, const SpanAttrs& at, int count, uint32_t level, uint32_t* out)
{
    if constexpr (kPsm == kGsPsmCt32 && kBilinear && !kPersp)
    {
        if (at.mDv == 0)
        {
            SampleRowBilinearCt32<kRepeat>(c, at, count, level, out);
            return;
        }
    }
    if constexpr (kPsm != kAnyPsm && !kBilinear && !kPersp)
    {
        if (at.mDv == 0)
        {
            SampleRowNearest<kPsm>(c, at, count, level, out);
            return;
        }
    }
    const GsTextureSetup& tex = c.mState->mTexture;
    const GsTextureLevel lv = tex.mLevels[level];
    const uint8_t* memory = c.mMemory;
    int32_t spanU[kMaxSpan];
    int32_t spanV[kMaxSpan];
    if (c.mWide)
    {
        CoordinatesAvx2(c, at, kPersp, count, spanU, spanV);
    }
    else if constexpr (kPersp)
    {
        PerspectiveCoordinates(c, at, count, spanU, spanV);
    }
    else
    {
        LinearCoordinates(c, at, count, spanU, spanV);
    }
    auto coordinates = [&](int i, int32_t& u16, int32_t& v16)
    {
        u16 = spanU[i];
        v16 = spanV[i];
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
            c00[i] = Fetch<kPsm>(memory, tex, lv, ua, va);
            c10[i] = Fetch<kPsm>(memory, tex, lv, ub, va);
            c01[i] = Fetch<kPsm>(memory, tex, lv, ua, vb);
            c11[i] = Fetch<kPsm>(memory, tex, lv, ub, vb);
        }
        BilinearForm(c)(c00, c10, c01, c11, fus, fvs, count, out);
    }
    else
    {
        for (int i = 0; i < count; ++i)
        {
            int32_t u16;
            int32_t v16;
            coordinates(i, u16, v16);
            out[i] = SampleNearest<kPsm, kRepeat>(memory, tex, lv, u16 >> level, v16 >> level);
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
        out[i] = choice.mBilinear ? SampleBilinear<kAnyPsm, false>(c.mMemory, tex, lv, u16, v16)
                                  : SampleNearest<kAnyPsm, false>(c.mMemory, tex, lv, u16, v16);
    }
}

using SampleFunction = void (*)(const SpanContext&, const SpanAttrs&, int, uint32_t, uint32_t*);

// The texture modes with samplers of their own, by the index SamplerFormat gives; any other mode is read pixel by
// pixel through the general fetch, index 0.
inline constexpr uint32_t kSamplerFormats[] = {kAnyPsm,    kGsPsmCt32,  kGsPsmCt24, kGsPsmT8H,
                                               kGsPsmCt16, kGsPsmCt16S, kGsPsmT8,   kGsPsmT4};
inline constexpr uint32_t kSamplerFormatCount = sizeof(kSamplerFormats) / sizeof(kSamplerFormats[0]);

uint32_t SamplerFormat(uint32_t psm)
{
    for (uint32_t i = 1; i < kSamplerFormatCount; ++i)
    {
        if (kSamplerFormats[i] == psm)
        {
            return i;
        }
    }
    return 0;
}

// Index: the format's index times 8, then bilinear (1), perspective (2) and repeat in both directions (4).
template <uint32_t kIndex>
constexpr SampleFunction SamplerAt()
{
    return &SampleSpan<kSamplerFormats[kIndex >> 3], (kIndex & 1) != 0, (kIndex & 2) != 0, (kIndex & 4) != 0>;
}

template <uint32_t... kIndices>
constexpr auto MakeSamplerTable(std::integer_sequence<uint32_t, kIndices...>)
{
    return std::array<SampleFunction, sizeof...(kIndices)>{SamplerAt<kIndices>()...};
}

const auto kSamplers = MakeSamplerTable(std::make_integer_sequence<uint32_t, 8 * kSamplerFormatCount>{});
} // namespace

// S / Q and T / Q per pixel, four pixels per division in the vector form, with the same single-precision operations
// in the same order as SpanCoordinates.
void GsRaster::PerspectiveCoordinates(const SpanContext& c, const SpanAttrs& at, int count, int32_t* us, int32_t* vs)
{
    int i = 0;
#if defined(__SSE2__)
    if (c.mVector)
    {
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
    }
#endif
    for (; i < count; ++i)
    {
        SpanCoordinates<true>(c, at, i, us[i], vs[i]);
    }
}

// U and V per pixel. Inside the texel limits no value is clamped, and every value, each a 32-bit one, is the first
// plus a whole number of steps: 32-bit sums that wrap give them exactly, four pixels per addition in the vector
// form.
void GsRaster::LinearCoordinates(const SpanContext& c, const SpanAttrs& at, int count, int32_t* us, int32_t* vs)
{
    int i = 0;
#if defined(__SSE2__)
    if (c.mVector && count >= 4 && SpanInsideTexelLimits(at.mU, at.mDu, count) &&
        SpanInsideTexelLimits(at.mV, at.mDv, count))
    {
        auto ramp = [](int64_t start, int64_t step)
        {
            uint32_t first = static_cast<uint32_t>(start);
            uint32_t delta = static_cast<uint32_t>(step);
            return _mm_set_epi32(static_cast<int32_t>(first + 3 * delta), static_cast<int32_t>(first + 2 * delta),
                                 static_cast<int32_t>(first + delta), static_cast<int32_t>(first));
        };
        __m128i u = ramp(at.mU, at.mDu);
        __m128i v = ramp(at.mV, at.mDv);
        const __m128i du = _mm_set1_epi32(static_cast<int32_t>(static_cast<uint32_t>(at.mDu) * 4));
        const __m128i dv = _mm_set1_epi32(static_cast<int32_t>(static_cast<uint32_t>(at.mDv) * 4));
        for (; i + 4 <= count; i += 4)
        {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(us + i), u);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(vs + i), v);
            u = _mm_add_epi32(u, du);
            v = _mm_add_epi32(v, dv);
        }
    }
#endif
    for (; i < count; ++i)
    {
        SpanCoordinates<false>(c, at, i, us[i], vs[i]);
    }
}

void GsRaster::SampleTexels(const SpanContext& c, const SpanAttrs& at, int count, bool persp, uint32_t* out)
{
    const GsDrawState& st = *c.mState;
    LevelChoice first;
    if (!SpanLevel(st, at, count, first))
    {
        (persp ? &SampleSpanPerPixel<true> : &SampleSpanPerPixel<false>)(c, at, count, 0, out);
        return;
    }
    bool repeat = st.mTexture.mWms == 0 && st.mTexture.mWmt == 0;
    // The scalar forms, which define the results, read every texel through the general fetch.
    const uint32_t format = c.mVector ? SamplerFormat(st.mTexture.mPsm) : 0;
    uint32_t index = format * 8 | (first.mBilinear ? 1u : 0u) | (persp ? 2u : 0u) | (repeat ? 4u : 0u);
    kSamplers[index](c, at, count, first.mLevel, out);
}

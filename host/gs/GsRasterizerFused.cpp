// The fused span: the common case in passes over the whole span, a bilinear 32-bit texture under MODULATE,
// optionally blended, into a 32-bit frame with no mask, no alpha test and no fog, with or without a 32- or 24-bit
// depth buffer on other pages, on SSE2. Texels are read for the whole span before any pixel is written, and the frame
// is read and written in groups of four pixels from a multiple of four (the pixels of a group outside the span are
// written back as they were read), so it serves only primitives whose texture shares no page with the frame or the
// depth buffer, each row drawn by one thread: DrawInRect is told so, and
// serial batches never use it.
//
// What must stay true: every pixel gets the bits that SampleTexels and the pixel operations would give it. The
// arithmetic is that of GsBilinearSpan, GsCombineSpan and GsBlendSpan, the texture coordinates come from
// LinearCoordinates and PerspectiveCoordinates, and the vertex colours clamp as the pixel operations' do.

#include "host/gs/GsRasterizerFused.h"

#include "host/gs/GsPixelOps.h"

#include <algorithm>
#include <array>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

using namespace GsRaster;

#if defined(__SSE2__)
namespace
{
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

// GsWrapCoordinate of one axis, in one of two forms: repeat and region repeat are (c & a) | b, clamp and region
// clamp take lo = a below a and hi = b above b (in that order, so that a region with its MIN above its MAX gives
// what the scalar form gives).
struct WrapAxis
{
    bool mClamp;
    __m128i mA;
    __m128i mB;
};

inline WrapAxis MakeWrapAxis(uint32_t mode, int32_t size, int32_t lo, int32_t hi)
{
    switch (mode)
    {
        case 0:
            return WrapAxis{false, _mm_set1_epi32(size - 1), _mm_setzero_si128()};
        case 1:
            return WrapAxis{true, _mm_setzero_si128(), _mm_set1_epi32(size - 1)};
        case 2:
            return WrapAxis{true, _mm_set1_epi32(lo), _mm_set1_epi32(hi)};
        default:
            return WrapAxis{false, _mm_set1_epi32(lo), _mm_set1_epi32(hi)};
    }
}

inline __m128i Select(__m128i mask, __m128i ifSet, __m128i ifClear)
{
    return _mm_or_si128(_mm_and_si128(mask, ifSet), _mm_andnot_si128(mask, ifClear));
}

inline __m128i Wrap(const WrapAxis& axis, __m128i c)
{
    if (axis.mClamp)
    {
        __m128i below = Select(_mm_cmpgt_epi32(c, axis.mB), axis.mB, c);
        return Select(_mm_cmpgt_epi32(axis.mA, c), axis.mA, below);
    }
    return _mm_or_si128(_mm_and_si128(c, axis.mA), axis.mB);
}

inline __m128i Load4(const void* p)
{
    return _mm_load_si128(reinterpret_cast<const __m128i*>(p));
}

inline void Store4(void* p, __m128i x)
{
    _mm_store_si128(reinterpret_cast<__m128i*>(p), x);
}

static_assert((kCt32RowBitMask & Ct32ColumnBits(63)) == 0 && (kCt32RowBitMask | Ct32ColumnBits(63)) == 2047);

// A span in groups of four pixels from a multiple of four: the frame words of a group lie in two pairs.
constexpr int kGroupedSpan = kMaxSpan + 8;

// kBlend: 0 none, 1 (Cs - Cd) x C + Cd, 2 any other selection of A, B and D. kC: the blend's C (0 source alpha,
// 1 destination alpha, 2 FIX, 3 zero).
template <bool kRepeat, uint32_t kBlend, uint32_t kC, bool kDepth>
void DrawSpanFused(const SpanContext& c, const FusedParams& fp, int y, int x0, int count, uint32_t level,
                   const SpanAttrs& at)
{
    const GsDrawState& st = *c.mState;
    const GsTextureSetup& tex = st.mTexture;
    const GsTextureLevel lv = tex.mLevels[level];
    const GsPageOffsets& o = gGsPageOffsets;
    uint32_t* words = reinterpret_cast<uint32_t*>(c.mMemory);
    constexpr uint32_t mask = kGsMemoryWords - 1;

    // Pixel i of the span is slot lead + i of the groups. The slots before and after the span repeat its first and
    // last pixel; their frame pixels are read and written back as they were, which is safe as the span lies inside
    // one 64 x 32 tile (one page of the frame) and its row is drawn by this thread alone.
    const int lead = x0 & 3;
    const int end = lead + count;
    const int padded = (end + 3) & ~3;
    const uint32_t framePage =
        (st.mFbp + (static_cast<uint32_t>(y) / 32u) * st.mFbw + static_cast<uint32_t>(x0) / 64) % kGsPageCount;
    uint32_t* frame = words + framePage * 2048u;
    const uint16_t* frameRow = o.mCt32[y & 31] + ((x0 & 63) - lead);

    // Texture coordinates of every pixel in 16.16 texels of level 0, and the vertex colours.
    alignas(16) int32_t us[kGroupedSpan];
    alignas(16) int32_t vs[kGroupedSpan];
    alignas(16) uint32_t vertex[kGroupedSpan];
    const bool rowFixed = !fp.mPersp && at.mDv == 0;
    if (fp.mPersp)
    {
        PerspectiveCoordinates(c, at, count, us + lead, vs + lead);
    }
    else
    {
        LinearCoordinates(c, at, count, us + lead, vs + lead);
    }
    FusedVertexColours(fp, at, count, vertex + lead);
    FillOuterSlots(us, vs, vertex, lead, end, padded);

    // Pass 1: the four texels' addresses and the fractions of every pixel.
    alignas(16) uint32_t a00[kGroupedSpan], a10[kGroupedSpan], a01[kGroupedSpan], a11[kGroupedSpan];
    alignas(16) uint32_t fus[kGroupedSpan], fvs[kGroupedSpan];
    {
        const __m128i shift = _mm_cvtsi32_si128(static_cast<int>(level));
        const __m128i half = _mm_set1_epi32(0x8000);
        const __m128i fifteen = _mm_set1_epi32(15);
        const __m128i one = _mm_set1_epi32(1);
        const __m128i coordinateMask = _mm_set1_epi32(2047);
        const __m128i base = _mm_set1_epi32(static_cast<int>(lv.mBase));
        const __m128i pagesPerRow = _mm_set1_epi32(static_cast<int>(lv.mPagesPerRow));
        const __m128i memoryMask = _mm_set1_epi32(static_cast<int>(mask));
        // Repeat: the wrap is a mask, and the next column is the column's offset stepped across the row bits.
        const __m128i maskU = _mm_set1_epi32((lv.mWidth - 1) & 2047);
        const __m128i maskV = _mm_set1_epi32((lv.mHeight - 1) & 2047);
        const __m128i rowBits = _mm_set1_epi32(static_cast<int>(kCt32RowBitMask));
        const WrapAxis wrapU = MakeWrapAxis(tex.mWms, lv.mWidth, lv.mMinU, lv.mMaxU);
        const WrapAxis wrapV = MakeWrapAxis(tex.mWmt, lv.mHeight, lv.mMinV, lv.mMaxV);
        __m128i fv = _mm_setzero_si128();
        __m128i rowA = _mm_setzero_si128();
        __m128i rowB = _mm_setzero_si128();
        for (int i = 0; i < padded; i += 4)
        {
            __m128i su = _mm_sub_epi32(_mm_sra_epi32(Load4(us + i), shift), half);
            Store4(fus + i, _mm_and_si128(_mm_srai_epi32(su, 12), fifteen));
            __m128i u0 = _mm_srai_epi32(su, 16);
            __m128i columnA;
            __m128i columnB;
            if constexpr (kRepeat)
            {
                __m128i ua = _mm_and_si128(u0, maskU);
                columnA = ColumnOffsets(ua);
                // The next column, or the first one after the last.
                __m128i next = _mm_andnot_si128(rowBits, _mm_add_epi32(_mm_or_si128(columnA, rowBits), one));
                columnB = _mm_andnot_si128(_mm_cmpeq_epi32(ua, maskU), next);
            }
            else
            {
                columnA = ColumnOffsets(_mm_and_si128(Wrap(wrapU, u0), coordinateMask));
                columnB = ColumnOffsets(_mm_and_si128(Wrap(wrapU, _mm_add_epi32(u0, one)), coordinateMask));
            }
            if (!rowFixed || i == 0)
            {
                __m128i sv = _mm_sub_epi32(_mm_sra_epi32(Load4(vs + i), shift), half);
                fv = _mm_and_si128(_mm_srai_epi32(sv, 12), fifteen);
                __m128i v0 = _mm_srai_epi32(sv, 16);
                __m128i v1 = _mm_add_epi32(v0, one);
                if constexpr (kRepeat)
                {
                    rowA = RowOffsets(_mm_and_si128(v0, maskV), base, pagesPerRow);
                    rowB = RowOffsets(_mm_and_si128(v1, maskV), base, pagesPerRow);
                }
                else
                {
                    rowA = RowOffsets(_mm_and_si128(Wrap(wrapV, v0), coordinateMask), base, pagesPerRow);
                    rowB = RowOffsets(_mm_and_si128(Wrap(wrapV, v1), coordinateMask), base, pagesPerRow);
                }
            }
            Store4(fvs + i, fv);
            Store4(a00 + i, _mm_and_si128(_mm_add_epi32(rowA, columnA), memoryMask));
            Store4(a10 + i, _mm_and_si128(_mm_add_epi32(rowA, columnB), memoryMask));
            Store4(a01 + i, _mm_and_si128(_mm_add_epi32(rowB, columnA), memoryMask));
            Store4(a11 + i, _mm_and_si128(_mm_add_epi32(rowB, columnB), memoryMask));
        }
    }

    // Pass 2: the texels.
    alignas(16) uint32_t t00[kGroupedSpan], t10[kGroupedSpan], t01[kGroupedSpan], t11[kGroupedSpan];
    for (int i = 0; i < padded; ++i)
    {
        t00[i] = words[a00[i]];
        t10[i] = words[a10[i]];
        t01[i] = words[a01[i]];
        t11[i] = words[a11[i]];
    }

    // The depth test and write: a slot whose pixel fails keeps its frame pixel.
    alignas(16) uint32_t passes[kGroupedSpan];
    if constexpr (kDepth)
    {
        FusedDepthPass(c, fp, y, x0, count, at, lead, padded, passes);
    }

    // Pass 3: filter, texture function, blend, and the frame writes.
    const __m128i zero = _mm_setzero_si128();
    const __m128i alphaLanes = _mm_set_epi16(-1, 0, 0, 0, -1, 0, 0, 0);
    const __m128i colourLanes = _mm_set_epi16(0, -1, -1, -1, 0, -1, -1, -1);
    // MODULATE keeps the vertex alpha without TCC.
    const __m128i productLanes = fp.mTcc ? _mm_set1_epi16(-1) : colourLanes;
    const __m128i c255 = _mm_set1_epi16(255);
    const GsBlendLanes lanes = GsMakeBlendLanes(GsBlendParams{fp.mBlendSourceAB, fp.mBlendDestAB, fp.mBlendSourceD,
                                                              fp.mBlendDestD, kC, fp.mFix, fp.mColclamp, false});
    const __m128i fba = _mm_set1_epi32(static_cast<int>(fp.mFba));
    const __m128i firstSlot = _mm_set1_epi32(lead - 1);
    const __m128i endSlot = _mm_set1_epi32(end);
    __m128i slots = _mm_set_epi32(3, 2, 1, 0);
    const __m128i four = _mm_set1_epi32(4);
    for (int i = 0; i < padded; i += 4, slots = _mm_add_epi32(slots, four))
    {
        // Each pixel's fractions over the two 16-bit lanes of its 32-bit texel.
        __m128i u = Load4(fus + i);
        __m128i v = Load4(fvs + i);
        __m128i texels =
            GsBilinearBlend4(Load4(t00 + i), Load4(t10 + i), Load4(t01 + i), Load4(t11 + i),
                             _mm_or_si128(u, _mm_slli_epi32(u, 16)), _mm_or_si128(v, _mm_slli_epi32(v, 16)));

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

        uint32_t* pairA = frame + frameRow[i];
        uint32_t* pairB = frame + frameRow[i + 2];
        __m128i d4 = _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(pairA)),
                                        _mm_loadl_epi64(reinterpret_cast<const __m128i*>(pairB)));
        __m128i out;
        if constexpr (kBlend == 0)
        {
            (void)lanes;
            (void)alphaLanes;
            out = _mm_packus_epi16(source[0], source[1]);
        }
        else
        {
            // The alpha stays the source's.
            __m128i d[2] = {_mm_unpacklo_epi8(d4, zero), _mm_unpackhi_epi8(d4, zero)};
            __m128i results[2];
            for (int h = 0; h < 2; ++h)
            {
                __m128i colour = GsBlendColours(lanes, kC, kBlend == 1, false, source[h], d[h]);
                results[h] = _mm_or_si128(_mm_and_si128(colour, colourLanes), _mm_and_si128(source[h], alphaLanes));
            }
            out = _mm_packus_epi16(results[0], results[1]);
        }
        out = _mm_or_si128(out, fba);
        __m128i inside = _mm_and_si128(_mm_cmpgt_epi32(slots, firstSlot), _mm_cmplt_epi32(slots, endSlot));
        if constexpr (kDepth)
        {
            inside = _mm_and_si128(inside, Load4(passes + i));
        }
        out = _mm_or_si128(_mm_and_si128(inside, out), _mm_andnot_si128(inside, d4));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(pairA), out);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(pairB), _mm_unpackhi_epi64(out, out));
    }
}

// Index: C (2 bits), blend kind (2 bits), repeat, depth.
template <uint32_t kIndex>
constexpr FusedFunction FusedAt()
{
    return &DrawSpanFused<(kIndex & 16) != 0, ((kIndex >> 2) & 3) % 3, kIndex & 3, (kIndex & 32) != 0>;
}

template <uint32_t... kIndices>
constexpr auto MakeFusedTable(std::integer_sequence<uint32_t, kIndices...>)
{
    return std::array<FusedFunction, sizeof...(kIndices)>{FusedAt<kIndices>()...};
}

const auto kFusedFunctions = MakeFusedTable(std::make_integer_sequence<uint32_t, kFusedSpanForms>{});
} // namespace
#endif

FusedFunction GsRaster::ChooseFusedSpan(const GsDrawState& st, const GsRasterPrimitive& p, uint32_t flags, bool persp,
                                        bool withDepth, bool wide, FusedParams& params)
{
#if defined(__SSE2__)
    const bool depth = (flags & (kSpanZRead | kSpanZWrite)) != 0;
    const uint32_t unserved = kSpanFog | (withDepth && (st.mZpsm & 0xF) <= 1 ? 0u : kSpanZRead | kSpanZWrite);
    if (p.mKind != kKindLine && (flags & (kSpanTex | unserved)) == kSpanTex && st.mFpsm == kGsPsmCt32 &&
        st.mFbmsk == 0 && !(st.mAte && st.mAtst != 1) && st.mTexture.mPsm == kGsPsmCt32 && st.mTfx == 0)
    {
        uint32_t blend = 0;
        if ((flags & kSpanBlend) != 0)
        {
            bool lerp = st.mBlendSourceAB == 1 && st.mBlendDestAB == -1 && st.mBlendSourceD == 0 && st.mBlendDestD == 1;
            blend = lerp ? 1 : 2;
        }
        bool repeat = st.mTexture.mWms == 0 && st.mTexture.mWmt == 0;
        params = FusedParams{(flags & kSpanGouraud) != 0,
                             persp,
                             st.mTcc,
                             st.mColclamp,
                             st.mFba ? 0x80000000u : 0u,
                             st.mBlendSourceAB,
                             st.mBlendDestAB,
                             st.mBlendSourceD,
                             st.mBlendDestD,
                             st.mFix,
                             (flags & kSpanZRead) != 0,
                             (flags & kSpanZWrite) != 0,
                             st.mZtst == 2,
                             ZMax(st.mZpsm)};
        const uint32_t index = (st.mBlendC & 3) | blend << 2 | (repeat ? 16u : 0u) | (depth ? 32u : 0u);
        const FusedFunction avx2 = wide ? FusedSpanAvx2(index) : nullptr;
        return avx2 != nullptr ? avx2 : kFusedFunctions[index];
    }
#else
    (void)st;
    (void)p;
    (void)flags;
    (void)persp;
    (void)withDepth;
    (void)wide;
    (void)params;
#endif
    return nullptr;
}

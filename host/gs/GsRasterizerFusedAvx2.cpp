// The fused span on AVX2, eight pixels per step: the same case, the same passes and the same bits as the SSE2 form in
// GsRasterizerFused.cpp, for processors whose feature bits say they have AVX2 (ChooseFusedSpan asks
// GsHostHasAvx2()). Groups are eight pixels from a multiple of eight, so the frame words of a group lie in four
// pairs; the slots of a group outside the span repeat its end pixels and are written back as they were read. The
// texture coordinates, the texel addresses of every wrap mode and the texel reads (gathers) are eight-wide too; the
// depth test stays pixel by pixel, as its reads and writes must come in the span's order.
//
// What must stay true: lane by lane every operation is one of the SSE2 form's (or the scalar form's it stands for),
// in the same order and precision, so a pixel's bits do not depend on which form drew it.

#include "host/gs/GsRasterizerFused.h"

#include "host/gs/GsPixelOpsAvx2.h"

#include <algorithm>
#include <array>
#include <utility>

using namespace GsRaster;

#if defined(__x86_64__)
namespace
{
constexpr int kLanes = 8;
// A span in groups of eight from a multiple of eight.
constexpr int kGroupedSpan = kMaxSpan + 2 * kLanes;

GS_AVX2 inline __m256i Load8(const void* p)
{
    return _mm256_load_si256(reinterpret_cast<const __m256i*>(p));
}

GS_AVX2 inline void Store8(void* p, __m256i x)
{
    _mm256_store_si256(reinterpret_cast<__m256i*>(p), x);
}

// The page offset of column x (0..2047) of a 32-bit texture: (x >> 6) pages plus x's bits interleaved as a page's
// columns are.
GS_AVX2 inline __m256i ColumnOffsets(__m256i x)
{
    __m256i page = _mm256_slli_epi32(_mm256_and_si256(x, _mm256_set1_epi32(~63)), 5);
    __m256i bits = _mm256_or_si256(_mm256_and_si256(x, _mm256_set1_epi32(1)),
                                   _mm256_slli_epi32(_mm256_and_si256(x, _mm256_set1_epi32(6)), 1));
    bits = _mm256_or_si256(bits, _mm256_slli_epi32(_mm256_and_si256(x, _mm256_set1_epi32(8)), 3));
    bits = _mm256_or_si256(bits, _mm256_slli_epi32(_mm256_and_si256(x, _mm256_set1_epi32(16)), 4));
    bits = _mm256_or_si256(bits, _mm256_slli_epi32(_mm256_and_si256(x, _mm256_set1_epi32(32)), 5));
    return _mm256_add_epi32(page, bits);
}

// Base plus (y >> 5) x pages per row pages plus the row bits of y & 31.
GS_AVX2 inline __m256i RowOffsets(__m256i y, __m256i base, __m256i pagesPerRow)
{
    __m256i page = _mm256_slli_epi32(_mm256_mullo_epi32(_mm256_srli_epi32(y, 5), pagesPerRow), 11);
    __m256i bits = _mm256_slli_epi32(_mm256_and_si256(y, _mm256_set1_epi32(1)), 1);
    bits = _mm256_or_si256(bits, _mm256_slli_epi32(_mm256_and_si256(y, _mm256_set1_epi32(6)), 3));
    bits = _mm256_or_si256(bits, _mm256_slli_epi32(_mm256_and_si256(y, _mm256_set1_epi32(8)), 4));
    bits = _mm256_or_si256(bits, _mm256_slli_epi32(_mm256_and_si256(y, _mm256_set1_epi32(16)), 5));
    return _mm256_add_epi32(_mm256_add_epi32(base, page), bits);
}

// GsWrapCoordinate of one axis, in one of two forms: repeat and region repeat are (c & a) | b, clamp and region
// clamp take lo = a below a and hi = b above b (in that order, so that a region with its MIN above its MAX gives
// what the scalar form gives).
struct WrapAxis
{
    bool mClamp;
    __m256i mA;
    __m256i mB;
};

GS_AVX2 inline WrapAxis MakeWrapAxis(uint32_t mode, int32_t size, int32_t lo, int32_t hi)
{
    switch (mode)
    {
        case 0:
            return WrapAxis{false, _mm256_set1_epi32(size - 1), _mm256_setzero_si256()};
        case 1:
            return WrapAxis{true, _mm256_setzero_si256(), _mm256_set1_epi32(size - 1)};
        case 2:
            return WrapAxis{true, _mm256_set1_epi32(lo), _mm256_set1_epi32(hi)};
        default:
            return WrapAxis{false, _mm256_set1_epi32(lo), _mm256_set1_epi32(hi)};
    }
}

GS_AVX2 inline __m256i Wrap(const WrapAxis& axis, __m256i c)
{
    if (axis.mClamp)
    {
        __m256i below = _mm256_blendv_epi8(c, axis.mB, _mm256_cmpgt_epi32(c, axis.mB));
        return _mm256_blendv_epi8(below, axis.mA, _mm256_cmpgt_epi32(axis.mA, c));
    }
    return _mm256_or_si256(_mm256_and_si256(c, axis.mA), axis.mB);
}

// Eight pixels' S / Q and T / Q from pixel i on, as PerspectiveCoordinates finds them.
GS_AVX2 inline void Perspective8(const SpanContext& c, const SpanAttrs& at, int i, int32_t* us, int32_t* vs)
{
    const __m256 low = _mm256_set1_ps(-static_cast<float>(kTexelLimit));
    const __m256 high = _mm256_set1_ps(static_cast<float>(kTexelLimit));
    __m256 fi = _mm256_cvtepi32_ps(_mm256_add_epi32(_mm256_set1_epi32(i), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7)));
    __m256 inverse = _mm256_div_ps(_mm256_set1_ps(1.0f),
                                   _mm256_add_ps(_mm256_set1_ps(at.mQ), _mm256_mul_ps(fi, _mm256_set1_ps(at.mDq))));
    __m256 u = _mm256_mul_ps(
        _mm256_mul_ps(_mm256_add_ps(_mm256_set1_ps(at.mS), _mm256_mul_ps(fi, _mm256_set1_ps(at.mDs))), inverse),
        _mm256_set1_ps(c.mTexWidth));
    __m256 v = _mm256_mul_ps(
        _mm256_mul_ps(_mm256_add_ps(_mm256_set1_ps(at.mT), _mm256_mul_ps(fi, _mm256_set1_ps(at.mDt))), inverse),
        _mm256_set1_ps(c.mTexHeight));
    // max(x, low) gives low for NaN, as the scalar form does.
    u = _mm256_min_ps(_mm256_max_ps(u, low), high);
    v = _mm256_min_ps(_mm256_max_ps(v, low), high);
    const __m256 scale = _mm256_set1_ps(65536.0f);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(us), _mm256_cvttps_epi32(_mm256_mul_ps(u, scale)));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(vs), _mm256_cvttps_epi32(_mm256_mul_ps(v, scale)));
}

// kBlend: 0 none, 1 (Cs - Cd) x C + Cd, 2 any other selection of A, B and D. kC: the blend's C (0 source alpha,
// 1 destination alpha, 2 FIX, 3 zero).
template <bool kRepeat, uint32_t kBlend, uint32_t kC, bool kDepth>
GS_AVX2 void DrawSpanFusedAvx2(const SpanContext& c, const FusedParams& fp, int y, int x0, int count, uint32_t level,
                               const SpanAttrs& at)
{
    const GsDrawState& st = *c.mState;
    const GsTextureSetup& tex = st.mTexture;
    const GsTextureLevel lv = tex.mLevels[level];
    const GsPageOffsets& o = gGsPageOffsets;
    uint32_t* words = reinterpret_cast<uint32_t*>(c.mMemory);
    constexpr uint32_t mask = kGsMemoryWords - 1;

    // Pixel i of the span is slot lead + i of the groups; the slots before and after it repeat its first and last
    // pixel. The span lies inside one 64 x 32 tile (one page of the frame) and its row is drawn by this thread alone.
    const int lead = x0 & (kLanes - 1);
    const int end = lead + count;
    const int padded = (end + kLanes - 1) & ~(kLanes - 1);
    const uint32_t framePage =
        (st.mFbp + (static_cast<uint32_t>(y) / 32u) * st.mFbw + static_cast<uint32_t>(x0) / 64) % kGsPageCount;
    uint32_t* frame = words + framePage * 2048u;
    const uint16_t* frameRow = o.mCt32[y & 31] + ((x0 & 63) - lead);

    alignas(32) int32_t us[kGroupedSpan];
    alignas(32) int32_t vs[kGroupedSpan];
    alignas(32) uint32_t vertex[kGroupedSpan];
    const bool rowFixed = !fp.mPersp && at.mDv == 0;
    CoordinatesAvx2(c, at, fp.mPersp, count, us + lead, vs + lead);
    FusedVertexColours(fp, at, count, vertex + lead);
    FillOuterSlots(us, vs, vertex, lead, end, padded);

    // Pass 1 and 2: each pixel's fractions, its four texels' addresses, and the texels.
    alignas(32) uint32_t fus[kGroupedSpan], fvs[kGroupedSpan];
    alignas(32) uint32_t t00[kGroupedSpan], t10[kGroupedSpan], t01[kGroupedSpan], t11[kGroupedSpan];
    {
        const __m128i shift = _mm_cvtsi32_si128(static_cast<int>(level));
        const __m256i half = _mm256_set1_epi32(0x8000);
        const __m256i fifteen = _mm256_set1_epi32(15);
        const __m256i one = _mm256_set1_epi32(1);
        const __m256i coordinateMask = _mm256_set1_epi32(2047);
        const __m256i base = _mm256_set1_epi32(static_cast<int>(lv.mBase));
        const __m256i pagesPerRow = _mm256_set1_epi32(static_cast<int>(lv.mPagesPerRow));
        const __m256i memoryMask = _mm256_set1_epi32(static_cast<int>(mask));
        const int* memory = reinterpret_cast<const int*>(words);
        // Repeat: the wrap is a mask, and the next column is the column's offset stepped across the row bits.
        const __m256i maskU = _mm256_set1_epi32((lv.mWidth - 1) & 2047);
        const __m256i maskV = _mm256_set1_epi32((lv.mHeight - 1) & 2047);
        const __m256i rowBits = _mm256_set1_epi32(static_cast<int>(kCt32RowBitMask));
        const WrapAxis wrapU = MakeWrapAxis(tex.mWms, lv.mWidth, lv.mMinU, lv.mMaxU);
        const WrapAxis wrapV = MakeWrapAxis(tex.mWmt, lv.mHeight, lv.mMinV, lv.mMaxV);
        __m256i fv = _mm256_setzero_si256();
        __m256i rowA = _mm256_setzero_si256();
        __m256i rowB = _mm256_setzero_si256();
        for (int i = 0; i < padded; i += kLanes)
        {
            __m256i su = _mm256_sub_epi32(_mm256_sra_epi32(Load8(us + i), shift), half);
            Store8(fus + i, _mm256_and_si256(_mm256_srai_epi32(su, 12), fifteen));
            __m256i u0 = _mm256_srai_epi32(su, 16);
            __m256i columnA;
            __m256i columnB;
            if constexpr (kRepeat)
            {
                __m256i ua = _mm256_and_si256(u0, maskU);
                columnA = ColumnOffsets(ua);
                __m256i next = _mm256_andnot_si256(rowBits, _mm256_add_epi32(_mm256_or_si256(columnA, rowBits), one));
                columnB = _mm256_andnot_si256(_mm256_cmpeq_epi32(ua, maskU), next);
            }
            else
            {
                columnA = ColumnOffsets(_mm256_and_si256(Wrap(wrapU, u0), coordinateMask));
                columnB = ColumnOffsets(_mm256_and_si256(Wrap(wrapU, _mm256_add_epi32(u0, one)), coordinateMask));
            }
            if (!rowFixed || i == 0)
            {
                __m256i sv = _mm256_sub_epi32(_mm256_sra_epi32(Load8(vs + i), shift), half);
                fv = _mm256_and_si256(_mm256_srai_epi32(sv, 12), fifteen);
                __m256i v0 = _mm256_srai_epi32(sv, 16);
                __m256i v1 = _mm256_add_epi32(v0, one);
                if constexpr (kRepeat)
                {
                    rowA = RowOffsets(_mm256_and_si256(v0, maskV), base, pagesPerRow);
                    rowB = RowOffsets(_mm256_and_si256(v1, maskV), base, pagesPerRow);
                }
                else
                {
                    rowA = RowOffsets(_mm256_and_si256(Wrap(wrapV, v0), coordinateMask), base, pagesPerRow);
                    rowB = RowOffsets(_mm256_and_si256(Wrap(wrapV, v1), coordinateMask), base, pagesPerRow);
                }
            }
            Store8(fvs + i, fv);
            Store8(t00 + i,
                   _mm256_i32gather_epi32(memory, _mm256_and_si256(_mm256_add_epi32(rowA, columnA), memoryMask), 4));
            Store8(t10 + i,
                   _mm256_i32gather_epi32(memory, _mm256_and_si256(_mm256_add_epi32(rowA, columnB), memoryMask), 4));
            Store8(t01 + i,
                   _mm256_i32gather_epi32(memory, _mm256_and_si256(_mm256_add_epi32(rowB, columnA), memoryMask), 4));
            Store8(t11 + i,
                   _mm256_i32gather_epi32(memory, _mm256_and_si256(_mm256_add_epi32(rowB, columnB), memoryMask), 4));
        }
    }

    // The depth test and write: a slot whose pixel fails keeps its frame pixel.
    alignas(32) uint32_t passes[kGroupedSpan];
    if constexpr (kDepth)
    {
        FusedDepthPass(c, fp, y, x0, count, at, lead, padded, passes);
    }

    // Pass 3: filter, texture function, blend, and the frame writes.
    const __m256i zero = _mm256_setzero_si256();
    const __m256i alphaLanes = _mm256_set1_epi64x(static_cast<int64_t>(0xFFFF000000000000ull));
    const __m256i colourLanes = _mm256_set1_epi64x(0x0000FFFFFFFFFFFFll);
    // MODULATE keeps the vertex alpha without TCC.
    const __m256i productLanes = fp.mTcc ? _mm256_set1_epi16(-1) : colourLanes;
    const __m256i c255 = _mm256_set1_epi16(255);
    const GsBlendLanes8 lanes = GsMakeBlendLanes8(GsBlendParams{fp.mBlendSourceAB, fp.mBlendDestAB, fp.mBlendSourceD,
                                                                fp.mBlendDestD, kC, fp.mFix, fp.mColclamp, false});
    const __m256i fba = _mm256_set1_epi32(static_cast<int>(fp.mFba));
    const __m256i firstSlot = _mm256_set1_epi32(lead - 1);
    const __m256i endSlot = _mm256_set1_epi32(end);
    __m256i slots = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    const __m256i eight = _mm256_set1_epi32(kLanes);
    for (int i = 0; i < padded; i += kLanes, slots = _mm256_add_epi32(slots, eight))
    {
        // Each pixel's fractions over the two 16-bit lanes of its 32-bit texel.
        __m256i u = Load8(fus + i);
        __m256i v = Load8(fvs + i);
        __m256i texels = GsBilinearBlend8(Load8(t00 + i), Load8(t10 + i), Load8(t01 + i), Load8(t11 + i),
                                          _mm256_or_si256(u, _mm256_slli_epi32(u, 16)),
                                          _mm256_or_si256(v, _mm256_slli_epi32(v, 16)));

        __m256i c8 = Load8(vertex + i);
        __m256i source[2] = {_mm256_unpacklo_epi8(c8, zero), _mm256_unpackhi_epi8(c8, zero)};
        __m256i textures[2] = {_mm256_unpacklo_epi8(texels, zero), _mm256_unpackhi_epi8(texels, zero)};
        for (int h = 0; h < 2; ++h)
        {
            __m256i product = _mm256_srli_epi16(_mm256_mullo_epi16(source[h], textures[h]), 7);
            __m256i result =
                _mm256_or_si256(_mm256_and_si256(product, productLanes), _mm256_andnot_si256(productLanes, source[h]));
            source[h] = _mm256_min_epi16(result, c255);
        }

        uint32_t* pairs[4] = {frame + frameRow[i], frame + frameRow[i + 2], frame + frameRow[i + 4],
                              frame + frameRow[i + 6]};
        __m128i low = _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(pairs[0])),
                                         _mm_loadl_epi64(reinterpret_cast<const __m128i*>(pairs[1])));
        __m128i high = _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(pairs[2])),
                                          _mm_loadl_epi64(reinterpret_cast<const __m128i*>(pairs[3])));
        __m256i d8 = _mm256_inserti128_si256(_mm256_castsi128_si256(low), high, 1);
        __m256i out;
        if constexpr (kBlend == 0)
        {
            (void)lanes;
            (void)alphaLanes;
            out = _mm256_packus_epi16(source[0], source[1]);
        }
        else
        {
            // The alpha stays the source's.
            __m256i d[2] = {_mm256_unpacklo_epi8(d8, zero), _mm256_unpackhi_epi8(d8, zero)};
            __m256i results[2];
            for (int h = 0; h < 2; ++h)
            {
                __m256i colour = GsBlendColours8(lanes, kC, kBlend == 1, false, source[h], d[h]);
                results[h] =
                    _mm256_or_si256(_mm256_and_si256(colour, colourLanes), _mm256_and_si256(source[h], alphaLanes));
            }
            out = _mm256_packus_epi16(results[0], results[1]);
        }
        out = _mm256_or_si256(out, fba);
        __m256i inside = _mm256_and_si256(_mm256_cmpgt_epi32(slots, firstSlot), _mm256_cmpgt_epi32(endSlot, slots));
        if constexpr (kDepth)
        {
            inside = _mm256_and_si256(inside, Load8(passes + i));
        }
        out = _mm256_blendv_epi8(d8, out, inside);
        const __m128i outLow = _mm256_castsi256_si128(out);
        const __m128i outHigh = _mm256_extracti128_si256(out, 1);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(pairs[0]), outLow);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(pairs[1]), _mm_unpackhi_epi64(outLow, outLow));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(pairs[2]), outHigh);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(pairs[3]), _mm_unpackhi_epi64(outHigh, outHigh));
    }
}

// Index as the SSE2 form's table: C (2 bits), blend kind (2 bits), repeat, depth.
template <uint32_t kIndex>
constexpr FusedFunction FusedAt()
{
    return &DrawSpanFusedAvx2<(kIndex & 16) != 0, ((kIndex >> 2) & 3) % 3, kIndex & 3, (kIndex & 32) != 0>;
}

template <uint32_t... kIndices>
constexpr auto MakeFusedTable(std::integer_sequence<uint32_t, kIndices...>)
{
    return std::array<FusedFunction, sizeof...(kIndices)>{FusedAt<kIndices>()...};
}

const auto kFusedFunctions = MakeFusedTable(std::make_integer_sequence<uint32_t, kFusedSpanForms>{});
} // namespace

GS_AVX2 void GsRaster::CoordinatesAvx2(const SpanContext& c, const SpanAttrs& at, bool persp, int count, int32_t* us,
                                       int32_t* vs)
{
    if (persp)
    {
        for (int i = 0; i < count; i += kLanes)
        {
            Perspective8(c, at, i, us + i, vs + i);
        }
        return;
    }
    constexpr int64_t limit = static_cast<int64_t>(kTexelLimit) << 16;
    const int64_t lastU = at.mU + static_cast<int64_t>(count - 1) * at.mDu;
    const int64_t lastV = at.mV + static_cast<int64_t>(count - 1) * at.mDv;
    if (at.mU < -limit || at.mU > limit || lastU < -limit || lastU > limit || at.mV < -limit || at.mV > limit ||
        lastV < -limit || lastV > limit)
    {
        LinearCoordinates(c, at, count, us, vs);
        return;
    }
    // Inside the limits nothing is clamped, and each value is the first plus whole steps: 32-bit sums that wrap give
    // them exactly.
    const __m256i lanes = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    __m256i u = _mm256_add_epi32(_mm256_set1_epi32(static_cast<int32_t>(static_cast<uint32_t>(at.mU))),
                                 _mm256_mullo_epi32(lanes, _mm256_set1_epi32(static_cast<int32_t>(at.mDu))));
    __m256i v = _mm256_add_epi32(_mm256_set1_epi32(static_cast<int32_t>(static_cast<uint32_t>(at.mV))),
                                 _mm256_mullo_epi32(lanes, _mm256_set1_epi32(static_cast<int32_t>(at.mDv))));
    const __m256i du = _mm256_set1_epi32(static_cast<int32_t>(static_cast<uint32_t>(at.mDu) * kLanes));
    const __m256i dv = _mm256_set1_epi32(static_cast<int32_t>(static_cast<uint32_t>(at.mDv) * kLanes));
    for (int i = 0; i < count; i += kLanes)
    {
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(us + i), u);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(vs + i), v);
        u = _mm256_add_epi32(u, du);
        v = _mm256_add_epi32(v, dv);
    }
}

FusedFunction GsRaster::FusedSpanAvx2(uint32_t index)
{
    return GsHostHasAvx2() && index < kFusedSpanForms ? kFusedFunctions[index] : nullptr;
}
#else
void GsRaster::CoordinatesAvx2(const SpanContext& c, const SpanAttrs& at, bool persp, int count, int32_t* us,
                               int32_t* vs)
{
    (persp ? PerspectiveCoordinates : LinearCoordinates)(c, at, count, us, vs);
}

FusedFunction GsRaster::FusedSpanAvx2(uint32_t)
{
    return nullptr;
}
#endif

// The blended, depth-tested span of flat or Gouraud colour without texture or fog, under a common state with the
// frame and depth on different pages: four pixels at a time, the depth test giving each group's pass mask, the group
// blended at once in SSE2 and only its passing pixels written. A group that no pixel passes costs only its depth
// reads. The arithmetic is GsBlendSpan's, so the bits are those of the common pixel operations.

#include "host/gs/GsRasterizerInternal.h"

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
constexpr int kGroup = 4;
constexpr uint32_t kAlphaByte = 0xFF000000u;

inline __m128i BroadcastAlpha(__m128i x)
{
    return _mm_shufflehi_epi16(_mm_shufflelo_epi16(x, 0xFF), 0xFF);
}

// kC: the blend's C (0 source alpha, 1 destination alpha, 2 FIX, 3 none); kLerp: A - B = Cs - Cd and D = Cd, the
// usual transparency, without the coefficient products.
template <uint32_t kC, bool kLerp, bool kGouraud, bool kZWrite>
void DrawBlendedDepthSpan(const SpanContext& c, int y, int x0, int x1, const SpanAttrs& at, const uint32_t* texels)
{
    const GsDrawState& st = *c.mState;
    const uint32_t tileRow = static_cast<uint32_t>(y) / kTileHeight;
    const uint32_t tileColumn = static_cast<uint32_t>(x0) / kTileWidth;
    const uint32_t framePage = (st.mFbp + tileRow * st.mFbw + tileColumn) % kGsPageCount;
    const uint32_t zPage = (st.mZbp + tileRow * st.mFbw + tileColumn) % kGsPageCount;
    if (framePage == zPage)
    {
        // Every read must come before the first write, pixel by pixel, as the general loop keeps them.
        kCommonPixelFunctions[kSpanBlend | kSpanZRead | (kZWrite ? kSpanZWrite : 0u) | (kGouraud ? kSpanGouraud : 0u)](
            c, y, x0, x1, at, texels);
        return;
    }
    constexpr uint32_t kPageWords = 2048;
    uint32_t* words = reinterpret_cast<uint32_t*>(c.mMemory);
    const uint32_t frameBase = framePage * kPageWords;
    const uint32_t zBase = zPage * kPageWords;
    const uint16_t* frameRow = gGsPageOffsets.mCt32[y & (kTileHeight - 1)];
    const uint16_t* zRow = gGsPageOffsets.mZ32[y & (kTileHeight - 1)];
    const uint32_t zMax = ZMax(st.mZpsm);
    const uint32_t zKept = zMax == 0xFFFFFFu ? kAlphaByte : 0u;
    const bool zGreaterEqual = st.mZtst == 2;
    const bool frame24 = (st.mFpsm & 0xF) == 1;
    const uint32_t kept = frame24 ? kAlphaByte : 0u;
    const uint32_t fba = st.mFba ? 0x80000000u : 0u;
    const int count = x1 - x0 + 1;

    // The span's colours, padded to whole groups.
    uint32_t* vertex = c.mScratch->mVertex;
    __m128i flat = _mm_setzero_si128();
    if constexpr (kGouraud)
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
        for (int i = count; i < ((count + kGroup - 1) & ~(kGroup - 1)); ++i)
        {
            vertex[i] = 0;
        }
    }
    else
    {
        flat = _mm_set1_epi32(static_cast<int>(Clamp8(at.mR >> 16) | Clamp8(at.mG >> 16) << 8 |
                                               Clamp8(at.mB >> 16) << 16 | Clamp8(at.mA >> 16) << 24));
    }

    const __m128i zero = _mm_setzero_si128();
    const __m128i sourceAB = _mm_set1_epi16(static_cast<int16_t>(st.mBlendSourceAB));
    const __m128i destAB = _mm_set1_epi16(static_cast<int16_t>(st.mBlendDestAB));
    const __m128i sourceD = _mm_set1_epi16(static_cast<int16_t>(st.mBlendSourceD));
    const __m128i destD = _mm_set1_epi16(static_cast<int16_t>(st.mBlendDestD));
    const __m128i fix = _mm_set1_epi16(static_cast<int16_t>(st.mFix << 2));
    const __m128i alpha80 = _mm_set1_epi16(0x80 << 2);
    const __m128i clampMask = _mm_set1_epi16(st.mColclamp ? -1 : 0xFF);
    const __m128i alphaBytes = _mm_set1_epi32(static_cast<int>(kAlphaByte));

    alignas(16) uint32_t dest[kGroup];
    alignas(16) uint32_t out[kGroup];
    uint32_t frameAddress[kGroup];
    for (int i = 0; i < count; i += kGroup)
    {
        const int inGroup = std::min(kGroup, count - i);
        uint32_t passes = 0;
        for (int k = 0; k < inGroup; ++k)
        {
            const int x = x0 + i + k;
            const uint32_t zAddress = zBase + zRow[x & (kTileWidth - 1)];
            const int64_t z = (at.mZ + (i + k) * at.mDz) >> 16;
            const uint32_t zValue = z < 0 ? 0u : (z > static_cast<int64_t>(zMax) ? zMax : static_cast<uint32_t>(z));
            const uint32_t stored = words[zAddress] & zMax;
            if (zGreaterEqual ? zValue < stored : zValue <= stored)
            {
                dest[k] = 0;
                continue;
            }
            if constexpr (kZWrite)
            {
                words[zAddress] = (words[zAddress] & zKept) | zValue;
            }
            passes |= 1u << k;
            frameAddress[k] = frameBase + frameRow[x & (kTileWidth - 1)];
            dest[k] = words[frameAddress[k]];
        }
        if (passes == 0)
        {
            continue;
        }
        for (int k = inGroup; k < kGroup; ++k)
        {
            dest[k] = 0;
        }
        const __m128i s4 = kGouraud ? _mm_loadu_si128(reinterpret_cast<const __m128i*>(vertex + i)) : flat;
        const __m128i d4 = _mm_load_si128(reinterpret_cast<const __m128i*>(dest));
        const __m128i s[2] = {_mm_unpacklo_epi8(s4, zero), _mm_unpackhi_epi8(s4, zero)};
        const __m128i d[2] = {_mm_unpacklo_epi8(d4, zero), _mm_unpackhi_epi8(d4, zero)};
        __m128i results[2];
        for (int h = 0; h < 2; ++h)
        {
            // C x 4 and (A - B) x 128 both fit 16 signed bits; the high half of their product is (A - B) x C >> 7,
            // rounded down as the arithmetic shift rounds it.
            __m128i coefficient;
            if constexpr (kC == 0)
            {
                coefficient = _mm_slli_epi16(BroadcastAlpha(s[h]), 2);
            }
            else if constexpr (kC == 1)
            {
                coefficient = frame24 ? alpha80 : _mm_slli_epi16(BroadcastAlpha(d[h]), 2);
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
            if constexpr (kLerp)
            {
                ab = _mm_sub_epi16(s[h], d[h]);
                base = d[h];
            }
            else
            {
                ab = _mm_add_epi16(_mm_mullo_epi16(s[h], sourceAB), _mm_mullo_epi16(d[h], destAB));
                base = _mm_add_epi16(_mm_mullo_epi16(s[h], sourceD), _mm_mullo_epi16(d[h], destD));
            }
            const __m128i scaled = _mm_mulhi_epi16(_mm_slli_epi16(ab, 7), coefficient);
            results[h] = _mm_and_si128(_mm_add_epi16(scaled, base), clampMask);
        }
        const __m128i packed = _mm_packus_epi16(results[0], results[1]);
        _mm_store_si128(reinterpret_cast<__m128i*>(out),
                        _mm_or_si128(_mm_andnot_si128(alphaBytes, packed), _mm_and_si128(s4, alphaBytes)));
        for (int k = 0; k < inGroup; ++k)
        {
            if ((passes & (1u << k)) != 0)
            {
                words[frameAddress[k]] = (dest[k] & kept) | ((out[k] | fba) & ~kept);
            }
        }
    }
}

// Index: C (2 bits), lerp, Gouraud, depth write.
template <uint32_t kIndex>
constexpr PixelFunction BlendedDepthAt()
{
    return &DrawBlendedDepthSpan<kIndex & 3, (kIndex & 4) != 0, (kIndex & 8) != 0, (kIndex & 16) != 0>;
}

template <uint32_t... kIndices>
constexpr auto MakeBlendedDepthTable(std::integer_sequence<uint32_t, kIndices...>)
{
    return std::array<PixelFunction, sizeof...(kIndices)>{BlendedDepthAt<kIndices>()...};
}

const auto kBlendedDepthFunctions = MakeBlendedDepthTable(std::make_integer_sequence<uint32_t, 32>{});
} // namespace
#endif

PixelFunction GsRaster::ChooseBlendedDepthSpan(const GsDrawState& st, uint32_t flags)
{
#if defined(__SSE2__)
    if ((flags & ~(kSpanGouraud | kSpanZWrite)) == (kSpanBlend | kSpanZRead))
    {
        const bool lerp =
            st.mBlendSourceAB == 1 && st.mBlendDestAB == -1 && st.mBlendSourceD == 0 && st.mBlendDestD == 1;
        return kBlendedDepthFunctions[(st.mBlendC & 3) | (lerp ? 4u : 0u) | ((flags & kSpanGouraud) != 0 ? 8u : 0u) |
                                      ((flags & kSpanZWrite) != 0 ? 16u : 0u)];
    }
#else
    (void)st;
    (void)flags;
#endif
    return nullptr;
}

// The blended, depth-tested span of flat or Gouraud colour without texture or fog, under a common state with the
// frame and depth on different pages: four pixels at a time, the depth test giving each group's pass mask, the group
// blended at once in SSE2 and only its passing pixels written. A group that no pixel passes costs only its depth
// reads. The arithmetic is GsBlendSpan's, so the bits are those of the common pixel operations.

#include "host/gs/GsPixelOps.h"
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
    const uint32_t kept = FrameKeptBits(st);
    const uint32_t fba = st.mFba ? 0x80000000u : 0u;
    const int count = x1 - x0 + 1;

    // The span's colours, padded to whole groups.
    uint32_t* vertex = c.mScratch->mVertex;
    __m128i flat = _mm_setzero_si128();
    if constexpr (kGouraud)
    {
        GouraudColours(at, count, vertex);
        std::fill(vertex + count, vertex + ((count + kGroup - 1) & ~(kGroup - 1)), 0u);
    }
    else
    {
        flat = _mm_set1_epi32(static_cast<int>(SpanColour(at)));
    }

    const __m128i zero = _mm_setzero_si128();
    const GsBlendLanes lanes = GsMakeBlendLanes(GsBlendParams{st.mBlendSourceAB, st.mBlendDestAB, st.mBlendSourceD,
                                                              st.mBlendDestD, kC, st.mFix, st.mColclamp, frame24});
    const __m128i alphaBytes = _mm_set1_epi32(static_cast<int>(kAlphaByte));

    alignas(16) uint32_t dest[kGroup];
    alignas(16) uint32_t out[kGroup];
    uint32_t frameAddress[kGroup];
    // Every pixel's depth and frame are read, passing or not, so that the loop does not branch on the test; the
    // depth write stores back what it read where the pixel fails.
    int64_t z16 = at.mZ;
    for (int i = 0; i < count; i += kGroup)
    {
        const int inGroup = std::min(kGroup, count - i);
        uint32_t passes = 0;
        for (int k = 0; k < inGroup; ++k, z16 += at.mDz)
        {
            const int x = (x0 + i + k) & (kTileWidth - 1);
            const uint32_t zAddress = zBase + zRow[x];
            const int64_t z = z16 >> 16;
            const uint32_t zValue = z < 0 ? 0u : (z > static_cast<int64_t>(zMax) ? zMax : static_cast<uint32_t>(z));
            const uint32_t old = words[zAddress];
            const uint32_t stored = old & zMax;
            const bool pass = zValue > stored || (zGreaterEqual && zValue == stored);
            if constexpr (kZWrite)
            {
                words[zAddress] = pass ? (old & zKept) | zValue : old;
            }
            passes |= static_cast<uint32_t>(pass) << k;
            frameAddress[k] = frameBase + frameRow[x];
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
        const __m128i packed = _mm_packus_epi16(GsBlendColours(lanes, kC, kLerp, frame24, s[0], d[0]),
                                                GsBlendColours(lanes, kC, kLerp, frame24, s[1], d[1]));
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

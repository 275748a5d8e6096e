#pragma once

// What the SSE2 and the AVX2 forms of the fused span share (GsRasterizerFused.cpp, GsRasterizerFusedAvx2.cpp): the
// vertex colours, the slots a span's groups hold beyond its pixels, and the depth pass. One code for both forms, in
// SSE2 or scalar, so that neither can drift from the other; nothing else includes this.

#include "host/gs/GsRasterizerInternal.h"

#include <algorithm>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>

namespace GsRaster
{
// The low 32 bits of each lane's product (SSE2 has no such multiply).
inline __m128i MulLo32(__m128i a, __m128i b)
{
    __m128i even = _mm_mul_epu32(a, b);
    __m128i odd = _mm_mul_epu32(_mm_srli_si128(a, 4), _mm_srli_si128(b, 4));
    return _mm_unpacklo_epi32(_mm_shuffle_epi32(even, 0x08), _mm_shuffle_epi32(odd, 0x08));
}

// The vertex colours of a span's count pixels as 0xAABBGGRR, clamped as the pixel operations clamp them, into out
// (room for count rounded up to four).
inline void FusedVertexColours(const FusedParams& fp, const SpanAttrs& at, int count, uint32_t* out)
{
    auto small = [](int64_t start, int64_t step)
    { return start > -(int64_t{1} << 30) && start < (int64_t{1} << 30) && step > -(1 << 23) && step < (1 << 23); };
    if (fp.mGouraud && small(at.mR, at.mDr) && small(at.mG, at.mDg) && small(at.mB, at.mDb) && small(at.mA, at.mDa))
    {
        // Every value of the span fits 32 bits: four pixels at a time, the saturating packs clamping to 0..255.
        const __m128i steps = _mm_set_epi32(3, 2, 1, 0);
        const int64_t starts[4] = {at.mR, at.mG, at.mB, at.mA};
        const int64_t deltas[4] = {at.mDr, at.mDg, at.mDb, at.mDa};
        for (int i = 0; i < count; i += 4)
        {
            __m128i channels[4];
            for (int k = 0; k < 4; ++k)
            {
                __m128i first = _mm_set1_epi32(static_cast<int32_t>(starts[k] + i * deltas[k]));
                __m128i offsets = MulLo32(steps, _mm_set1_epi32(static_cast<int32_t>(deltas[k])));
                channels[k] = _mm_srai_epi32(_mm_add_epi32(first, offsets), 16);
            }
            __m128i rg = _mm_packs_epi32(channels[0], channels[1]);
            __m128i ba = _mm_packs_epi32(channels[2], channels[3]);
            // Bytes R0..R3 G0..G3 B0..B3 A0..A3, transposed to a pixel per 32 bits.
            __m128i planar = _mm_packus_epi16(rg, ba);
            __m128i high = _mm_srli_si128(planar, 8);
            __m128i redGreen = _mm_unpacklo_epi8(planar, _mm_srli_si128(planar, 4));
            __m128i blueAlpha = _mm_unpacklo_epi8(high, _mm_srli_si128(high, 4));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_unpacklo_epi16(redGreen, blueAlpha));
        }
    }
    else if (fp.mGouraud)
    {
        GouraudColours(at, count, out);
    }
    else
    {
        std::fill_n(out, count, SpanColour(at));
    }
}

// The slots of a span's groups before its first pixel (lead) and after its last (end to padded) repeat those pixels'
// coordinates and colours, so that every slot samples inside what the span samples.
inline void FillOuterSlots(int32_t* us, int32_t* vs, uint32_t* vertex, int lead, int end, int padded)
{
    for (int i = 0; i < lead; ++i)
    {
        us[i] = us[lead];
        vs[i] = vs[lead];
        vertex[i] = vertex[lead];
    }
    for (int i = end; i < padded; ++i)
    {
        us[i] = us[end - 1];
        vs[i] = vs[end - 1];
        vertex[i] = vertex[end - 1];
    }
}

// The depth test and write of a span, pixel by pixel in its order: passes[slot] is all ones where the pixel passes,
// zero elsewhere (the outer slots among them). The depth buffer lies on another page than the frame and the texture,
// so this may come before any frame pixel is read.
inline void FusedDepthPass(const SpanContext& c, const FusedParams& fp, int y, int x0, int count, const SpanAttrs& at,
                           int lead, int padded, uint32_t* passes)
{
    const GsDrawState& st = *c.mState;
    const uint32_t zPage =
        (st.mZbp + (static_cast<uint32_t>(y) / 32u) * st.mFbw + static_cast<uint32_t>(x0) / 64) % kGsPageCount;
    uint32_t* depth = reinterpret_cast<uint32_t*>(c.mMemory) + zPage * 2048u;
    const uint16_t* zRow = gGsPageOffsets.mZ32[y & 31] + (x0 & 63);
    const uint32_t zMax = fp.mZMax;
    const uint32_t kept = zMax == 0xFFFFFFu ? 0xFF000000u : 0u;
    std::fill_n(passes, padded, 0u);
    for (int i = 0; i < count; ++i)
    {
        const int64_t z = (at.mZ + i * at.mDz) >> 16;
        const uint32_t zValue = z < 0 ? 0u : (z > static_cast<int64_t>(zMax) ? zMax : static_cast<uint32_t>(z));
        uint32_t& stored = depth[zRow[i]];
        if (fp.mZRead && (fp.mZGreaterEqual ? zValue < (stored & zMax) : zValue <= (stored & zMax)))
        {
            continue;
        }
        if (fp.mZWrite)
        {
            stored = (stored & kept) | zValue;
        }
        passes[lead + i] = ~0u;
    }
}
} // namespace GsRaster
#endif

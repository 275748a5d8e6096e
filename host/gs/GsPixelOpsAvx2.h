#pragma once

// The 8-lane forms of GsPixelOps' arithmetic on AVX2, for the span loops of the rasterizer. The build targets plain
// x86-64: these helpers carry the avx2 target attribute (GS_AVX2), so that only functions that carry it too can use
// them, and such functions run only after GsHostHasAvx2() said yes at start-up. Lane by lane each gives the bits of
// its 4-lane SSE2 form in GsPixelOps.h; a 256-bit register holds two 128-bit halves, and the byte packs and unpacks
// work inside each half, so a pixel unpacked to 16-bit lanes and packed back keeps its place.

#include "host/gs/GsPixelOps.h"

#if defined(__x86_64__)
#include <immintrin.h>

#define GS_AVX2 __attribute__((target("avx2")))

// GsBlendLanes over eight pixels.
struct GsBlendLanes8
{
    __m256i mSourceAB;
    __m256i mDestAB;
    __m256i mSourceD;
    __m256i mDestD;
    __m256i mFix;
    __m256i mAlpha80;
    __m256i mClampMask;
};

GS_AVX2 inline GsBlendLanes8 GsMakeBlendLanes8(const GsBlendParams& p)
{
    return GsBlendLanes8{_mm256_set1_epi16(static_cast<int16_t>(p.mSourceAB)),
                         _mm256_set1_epi16(static_cast<int16_t>(p.mDestAB)),
                         _mm256_set1_epi16(static_cast<int16_t>(p.mSourceD)),
                         _mm256_set1_epi16(static_cast<int16_t>(p.mDestD)),
                         _mm256_set1_epi16(static_cast<int16_t>(p.mFix << 2)),
                         _mm256_set1_epi16(0x80 << 2),
                         _mm256_set1_epi16(p.mColclamp ? -1 : 0xFF)};
}

GS_AVX2 inline __m256i GsBroadcastAlpha8(__m256i x)
{
    return _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(x, 0xFF), 0xFF);
}

// GsBlendColours of four pixels in 16-bit lanes.
GS_AVX2 inline __m256i GsBlendColours8(const GsBlendLanes8& lanes, uint32_t c, bool lerp, bool destAlpha80, __m256i s,
                                       __m256i d)
{
    __m256i coefficient;
    switch (c)
    {
        case 0:
            coefficient = _mm256_slli_epi16(GsBroadcastAlpha8(s), 2);
            break;
        case 1:
            coefficient = destAlpha80 ? lanes.mAlpha80 : _mm256_slli_epi16(GsBroadcastAlpha8(d), 2);
            break;
        case 2:
            coefficient = lanes.mFix;
            break;
        default:
            coefficient = _mm256_setzero_si256();
            break;
    }
    __m256i ab;
    __m256i base;
    if (lerp)
    {
        ab = _mm256_sub_epi16(s, d);
        base = d;
    }
    else
    {
        ab = _mm256_add_epi16(_mm256_mullo_epi16(s, lanes.mSourceAB), _mm256_mullo_epi16(d, lanes.mDestAB));
        base = _mm256_add_epi16(_mm256_mullo_epi16(s, lanes.mSourceD), _mm256_mullo_epi16(d, lanes.mDestD));
    }
    const __m256i scaled = _mm256_mulhi_epi16(_mm256_slli_epi16(ab, 7), coefficient);
    return _mm256_and_si256(_mm256_add_epi16(scaled, base), lanes.mClampMask);
}

// GsBilinearBlend4 of eight pixels.
GS_AVX2 inline __m256i GsBilinearBlend8(__m256i c00, __m256i c10, __m256i c01, __m256i c11, __m256i fu, __m256i fv)
{
    const __m256i sixteen = _mm256_set1_epi16(16);
    const __m256i lowBytes = _mm256_set1_epi32(0x00FF00FF);
    __m256i iu = _mm256_sub_epi16(sixteen, fu);
    __m256i iv = _mm256_sub_epi16(sixteen, fv);
    __m256i w00 = _mm256_mullo_epi16(iu, iv);
    __m256i w10 = _mm256_mullo_epi16(fu, iv);
    __m256i w01 = _mm256_mullo_epi16(iu, fv);
    __m256i w11 = _mm256_mullo_epi16(fu, fv);
    __m256i rb = _mm256_add_epi16(_mm256_add_epi16(_mm256_mullo_epi16(_mm256_and_si256(c00, lowBytes), w00),
                                                   _mm256_mullo_epi16(_mm256_and_si256(c10, lowBytes), w10)),
                                  _mm256_add_epi16(_mm256_mullo_epi16(_mm256_and_si256(c01, lowBytes), w01),
                                                   _mm256_mullo_epi16(_mm256_and_si256(c11, lowBytes), w11)));
    __m256i ga = _mm256_add_epi16(_mm256_add_epi16(_mm256_mullo_epi16(_mm256_srli_epi16(c00, 8), w00),
                                                   _mm256_mullo_epi16(_mm256_srli_epi16(c10, 8), w10)),
                                  _mm256_add_epi16(_mm256_mullo_epi16(_mm256_srli_epi16(c01, 8), w01),
                                                   _mm256_mullo_epi16(_mm256_srli_epi16(c11, 8), w11)));
    return _mm256_or_si256(_mm256_srli_epi16(rb, 8), _mm256_andnot_si256(lowBytes, ga));
}

// Eight bytes as the 32-bit lanes of eight pixels, each byte repeated over both 16-bit lanes of its pixel: the form
// GsBilinearBlend8 takes its fractions in.
GS_AVX2 inline __m256i GsBytesToPixelPairs8(const uint8_t* bytes)
{
    __m256i x = _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(bytes)));
    return _mm256_or_si256(x, _mm256_slli_epi32(x, 16));
}
#endif

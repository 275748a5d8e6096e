#pragma once

#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// The per-pixel colour arithmetic of the GS on whole spans (up to 64 pixels, colours as 0xAABBGGRR): the texture
// function with fog, and the blend. Each has a scalar form, which defines the results, and on x86-64 a form on
// SSE2 (part of every x86-64 processor) that gives the same results four pixels at a time.

constexpr int kGsMaxSpanPixels = 64;

struct GsCombineParams
{
    bool mTextured;
    // TFX: 0 MODULATE, 1 DECAL, 2 HIGHLIGHT, 3 HIGHLIGHT2. 128 is 1.0 in both colours.
    uint32_t mTfx;
    bool mTcc;
    bool mFog;
    // FOGCOL as 0x00BBGGRR.
    uint32_t mFogcol;
};

// out[i] = the texture function of vertex colour vertex[i] and texel texels[i] (when textured), then fogged with
// fog[i]: C = (F C + (255 - F) FOGCOL) >> 8.
void GsCombineSpan(const GsCombineParams& params, const uint32_t* vertex, const uint32_t* texels, const uint8_t* fog,
                   int count, uint32_t* out);
void GsCombineSpanScalar(const GsCombineParams& params, const uint32_t* vertex, const uint32_t* texels,
                         const uint8_t* fog, int count, uint32_t* out);

struct GsBlendParams
{
    // A - B = sourceAB Cs + destAB Cd and D = sourceD Cs + destD Cd, each coefficient -1, 0 or 1.
    int32_t mSourceAB;
    int32_t mDestAB;
    int32_t mSourceD;
    int32_t mDestD;
    // C: 0 source alpha, 1 destination alpha, 2 FIX.
    uint32_t mC;
    uint32_t mFix;
    bool mColclamp;
    // The destination has no alpha (PSMCT24): it reads as 0x80.
    bool mDestAlpha80;
};

// out[i] = ((A - B) x C >> 7) + D per colour channel, clamped to 0..255 (COLCLAMP) or wrapped; alpha = the source's.
void GsBlendSpan(const GsBlendParams& params, const uint32_t* source, const uint32_t* dest, int count, uint32_t* out);
void GsBlendSpanScalar(const GsBlendParams& params, const uint32_t* source, const uint32_t* dest, int count,
                       uint32_t* out);

// out[i] = the bilinear blend of the four texels c00[i], c10[i] (right), c01[i] (below), c11[i] with the fractions
// fu[i], fv[i] (sixteenths, 0..15), as GsBilinearBlend computes it.
void GsBilinearSpan(const uint32_t* c00, const uint32_t* c10, const uint32_t* c01, const uint32_t* c11,
                    const uint8_t* fu, const uint8_t* fv, int count, uint32_t* out);
void GsBilinearSpanScalar(const uint32_t* c00, const uint32_t* c10, const uint32_t* c01, const uint32_t* c11,
                          const uint8_t* fu, const uint8_t* fv, int count, uint32_t* out);

#if defined(__SSE2__)
// GsBilinearBlend of four pixels: their texels as 0xAABBGGRR in 32-bit lanes, their fractions (0..15) each in both
// 16-bit lanes of its pixel. Red and blue, then green and alpha, in 16-bit lanes: products and their sums stay below
// 65536.
inline __m128i GsBilinearBlend4(__m128i c00, __m128i c10, __m128i c01, __m128i c11, __m128i fu, __m128i fv)
{
    const __m128i sixteen = _mm_set1_epi16(16);
    const __m128i lowBytes = _mm_set1_epi32(0x00FF00FF);
    __m128i iu = _mm_sub_epi16(sixteen, fu);
    __m128i iv = _mm_sub_epi16(sixteen, fv);
    __m128i w00 = _mm_mullo_epi16(iu, iv);
    __m128i w10 = _mm_mullo_epi16(fu, iv);
    __m128i w01 = _mm_mullo_epi16(iu, fv);
    __m128i w11 = _mm_mullo_epi16(fu, fv);
    __m128i rb = _mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_and_si128(c00, lowBytes), w00),
                                             _mm_mullo_epi16(_mm_and_si128(c10, lowBytes), w10)),
                               _mm_add_epi16(_mm_mullo_epi16(_mm_and_si128(c01, lowBytes), w01),
                                             _mm_mullo_epi16(_mm_and_si128(c11, lowBytes), w11)));
    // The shift leaves each 16-bit lane's high byte clear.
    __m128i ga = _mm_add_epi16(
        _mm_add_epi16(_mm_mullo_epi16(_mm_srli_epi16(c00, 8), w00), _mm_mullo_epi16(_mm_srli_epi16(c10, 8), w10)),
        _mm_add_epi16(_mm_mullo_epi16(_mm_srli_epi16(c01, 8), w01), _mm_mullo_epi16(_mm_srli_epi16(c11, 8), w11)));
    return _mm_or_si128(_mm_srli_epi16(rb, 8), _mm_andnot_si128(lowBytes, ga));
}
#endif

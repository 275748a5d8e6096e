#pragma once

#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// The per-pixel colour arithmetic of the GS on whole spans (up to 64 pixels, colours as 0xAABBGGRR): the texture
// function with fog, and the blend. Each has a scalar form, which defines the results, and on x86-64 a form on
// SSE2 (part of every x86-64 processor) that gives the same results four pixels at a time, and one on AVX2 that
// gives them eight at a time where the processor has it.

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

// True when the processor has AVX2 and the system keeps its registers: found once, from the processor's feature bits.
bool GsHostHasAvx2();

// The AVX2 forms (GsPixelOpsAvx2.cpp): the scalar forms' results eight pixels at a time, the last pixels of a span
// and short spans included. Only where GsHostHasAvx2() is true.
void GsCombineSpanAvx2(const GsCombineParams& params, const uint32_t* vertex, const uint32_t* texels,
                       const uint8_t* fog, int count, uint32_t* out);
void GsBlendSpanAvx2(const GsBlendParams& params, const uint32_t* source, const uint32_t* dest, int count,
                     uint32_t* out);
void GsBilinearSpanAvx2(const uint32_t* c00, const uint32_t* c10, const uint32_t* c01, const uint32_t* c11,
                        const uint8_t* fu, const uint8_t* fv, int count, uint32_t* out);

#if defined(__SSE2__)
// Copies lane 3 (alpha) of each pixel's four 16-bit lanes over all four.
inline __m128i GsBroadcastAlpha(__m128i x)
{
    return _mm_shufflehi_epi16(_mm_shufflelo_epi16(x, 0xFF), 0xFF);
}

// A blend's coefficients in 16-bit lanes, for GsBlendColours.
struct GsBlendLanes
{
    __m128i mSourceAB;
    __m128i mDestAB;
    __m128i mSourceD;
    __m128i mDestD;
    // FIX x 4, and destination alpha 0x80 x 4, as C.
    __m128i mFix;
    __m128i mAlpha80;
    // All bits with COLCLAMP, else the low byte: the pack to bytes saturates what is kept.
    __m128i mClampMask;
};

inline GsBlendLanes GsMakeBlendLanes(const GsBlendParams& p)
{
    return GsBlendLanes{_mm_set1_epi16(static_cast<int16_t>(p.mSourceAB)),
                        _mm_set1_epi16(static_cast<int16_t>(p.mDestAB)),
                        _mm_set1_epi16(static_cast<int16_t>(p.mSourceD)),
                        _mm_set1_epi16(static_cast<int16_t>(p.mDestD)),
                        _mm_set1_epi16(static_cast<int16_t>(p.mFix << 2)),
                        _mm_set1_epi16(0x80 << 2),
                        _mm_set1_epi16(p.mColclamp ? -1 : 0xFF)};
}

// ((A - B) x C >> 7) + D of two pixels, source s and destination d in 16-bit lanes, under the clamp mask; the alpha
// lanes are left for the caller. c is the blend's C (3: none); lerp says A - B = Cs - Cd and D = Cd, which saves the
// coefficient products. Callers pass c and lerp as constants where they can, so that the choices fold away.
inline __m128i GsBlendColours(const GsBlendLanes& lanes, uint32_t c, bool lerp, bool destAlpha80, __m128i s, __m128i d)
{
    // C x 4 and (A - B) x 128 both fit 16 signed bits; the high half of their product is (A - B) x C >> 7, rounded
    // down as the arithmetic shift rounds it.
    __m128i coefficient;
    switch (c)
    {
        case 0:
            coefficient = _mm_slli_epi16(GsBroadcastAlpha(s), 2);
            break;
        case 1:
            coefficient = destAlpha80 ? lanes.mAlpha80 : _mm_slli_epi16(GsBroadcastAlpha(d), 2);
            break;
        case 2:
            coefficient = lanes.mFix;
            break;
        default:
            coefficient = _mm_setzero_si128();
            break;
    }
    __m128i ab;
    __m128i base;
    if (lerp)
    {
        ab = _mm_sub_epi16(s, d);
        base = d;
    }
    else
    {
        ab = _mm_add_epi16(_mm_mullo_epi16(s, lanes.mSourceAB), _mm_mullo_epi16(d, lanes.mDestAB));
        base = _mm_add_epi16(_mm_mullo_epi16(s, lanes.mSourceD), _mm_mullo_epi16(d, lanes.mDestD));
    }
    const __m128i scaled = _mm_mulhi_epi16(_mm_slli_epi16(ab, 7), coefficient);
    return _mm_and_si128(_mm_add_epi16(scaled, base), lanes.mClampMask);
}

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

/*
 * Turns spans of packed pixels into new colours in three independent steps: texture function with
 * fog, blend with the destination, and bilinear filtering of four texels. The scalar loops set the
 * results. Where SSE2 is compiled in, the plain-named functions widen bytes to 16-bit lanes, work
 * on groups of four pixels, pack back to bytes and give the remaining one to three pixels to the
 * scalar loop. Otherwise they forward the whole span. The two paths must agree bit for bit,
 * because one span can use both, so a change to the arithmetic belongs in both. Nothing is kept
 * between calls.
 */
#include "host/gs/GsPixelOps.h"

#include "host/gs/GsTexture.h"

#include <algorithm>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// Reads texels only when mTextured is set and fog only when mFog is set. A count of zero writes
// nothing.
void GsCombineSpanScalar(const GsCombineParams& p, const uint32_t* vertex, const uint32_t* texels, const uint8_t* fog,
                         int count, uint32_t* out)
{
    const uint32_t fogR = p.mFogcol & 0xFF;
    const uint32_t fogG = (p.mFogcol >> 8) & 0xFF;
    const uint32_t fogB = (p.mFogcol >> 16) & 0xFF;
    for (int i = 0; i < count; ++i)
    {
        uint32_t c = vertex[i];
        uint32_t r = c & 0xFF;
        uint32_t g = (c >> 8) & 0xFF;
        uint32_t b = (c >> 16) & 0xFF;
        uint32_t a = c >> 24;
        if (p.mTextured)
        {
            uint32_t t = texels[i];
            uint32_t tr = t & 0xFF;
            uint32_t tg = (t >> 8) & 0xFF;
            uint32_t tb = (t >> 16) & 0xFF;
            uint32_t ta = t >> 24;
            switch (p.mTfx)
            {
                case 0:
                    // 128 is 1.0, so the product is shifted by 7: 128 x 200 >> 7 gives 200
                    // unchanged, while 255 x 255 >> 7 is 508 and needs the clamp.
                    r = std::min(255u, (r * tr) >> 7);
                    g = std::min(255u, (g * tg) >> 7);
                    b = std::min(255u, (b * tb) >> 7);
                    // Without TCC the texel's alpha is ignored and the vertex alpha passes through
                    // unscaled.
                    a = p.mTcc ? std::min(255u, (a * ta) >> 7) : a;
                    break;
                case 1:
                    r = tr;
                    g = tg;
                    b = tb;
                    a = p.mTcc ? ta : a;
                    break;
                default:
                    // The vertex alpha is added to each colour as a highlight: channel 128, texel
                    // 100 and alpha 50 give 100 + 50 = 150. The clamp comes after the sum, so
                    // product and highlight saturate together.
                    r = std::min(255u, ((r * tr) >> 7) + a);
                    g = std::min(255u, ((g * tg) >> 7) + a);
                    b = std::min(255u, ((b * tb) >> 7) + a);
                    // Alpha has to be assigned last, since the three colour lines above still need
                    // the vertex alpha. With TCC, mode 2 adds the two alphas and mode 3 takes the
                    // texel's.
                    a = !p.mTcc ? a : (p.mTfx == 2 ? std::min(255u, a + ta) : ta);
                    break;
            }
        }
        if (p.mFog)
        {
            uint32_t f = fog[i];
            // The weights sum to 255 but the shift divides by 256, so even F = 255 darkens
            // slightly: 255 becomes 65025 >> 8 = 254. Fog works on the textured colour and leaves
            // alpha alone.
            r = (f * r + (255 - f) * fogR) >> 8;
            g = (f * g + (255 - f) * fogG) >> 8;
            b = (f * b + (255 - f) * fogB) >> 8;
        }
        out[i] = r | g << 8 | b << 16 | a << 24;
    }
}

void GsBlendSpanScalar(const GsBlendParams& p, const uint32_t* source, const uint32_t* dest, int count, uint32_t* out)
{
    for (int i = 0; i < count; ++i)
    {
        uint32_t s = source[i];
        uint32_t d = dest[i];
        int32_t as = static_cast<int32_t>(s >> 24);
        int32_t ad = p.mDestAlpha80 ? 0x80 : static_cast<int32_t>(d >> 24);
        // Any selector above 2 gives a coefficient of zero, which leaves D alone as the result.
        int32_t coefficient = p.mC == 0 ? as : (p.mC == 1 ? ad : (p.mC == 2 ? static_cast<int32_t>(p.mFix) : 0));
        uint32_t result = s & 0xFF000000u;
        for (uint32_t shift = 0; shift < 24; shift += 8)
        {
            int32_t cs = static_cast<int32_t>((s >> shift) & 0xFF);
            int32_t cd = static_cast<int32_t>((d >> shift) & 0xFF);
            // The arithmetic is signed because A - B can be negative, and the shift rounds down,
            // not toward zero. With Cs 10, Cd 13, C 64 and A - B = Cs - Cd, -3 x 64 = -192 shifts
            // to -2, and adding D = Cd gives 11.
            int32_t v = (((p.mSourceAB * cs + p.mDestAB * cd) * coefficient) >> 7) + p.mSourceD * cs + p.mDestD * cd;
            // Without COLCLAMP only the low byte is kept: 300 becomes 44 and -2 becomes 254.
            v = p.mColclamp ? std::clamp(v, 0, 255) : (v & 0xFF);
            result |= static_cast<uint32_t>(v) << shift;
        }
        // Pixel i is fully read before it is written, so out may be the same array as dest or
        // source.
        out[i] = result;
    }
}

void GsBilinearSpanScalar(const uint32_t* c00, const uint32_t* c10, const uint32_t* c01, const uint32_t* c11,
                          const uint8_t* fu, const uint8_t* fv, int count, uint32_t* out)
{
    for (int i = 0; i < count; ++i)
    {
        out[i] = GsBilinearBlend(c00[i], c10[i], c01[i], c11[i], fu[i], fv[i]);
    }
}

#if defined(__SSE2__)

namespace
{
// The unaligned load lets a span start at any pixel. It reads 16 bytes, so four pixels must be
// there.
inline __m128i Load4(const uint32_t* p)
{
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

inline void Store4(uint32_t* p, __m128i x)
{
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), x);
}
} // namespace

void GsCombineSpan(const GsCombineParams& p, const uint32_t* vertex, const uint32_t* texels, const uint8_t* fog,
                   int count, uint32_t* out)
{
    const __m128i zero = _mm_setzero_si128();
    // The arguments run from the highest lane to the lowest, so alpha sits in lanes 7 and 3, one
    // for each of the two pixels in a register.
    const __m128i alphaLanes = _mm_set_epi16(-1, 0, 0, 0, -1, 0, 0, 0);
    const __m128i colourLanes = _mm_set_epi16(0, -1, -1, -1, 0, -1, -1, -1);
    // The mask clears FOGCOL's top byte. The register then holds two copies of the fog colour,
    // matching the two pixels of a half.
    const __m128i fogColour = _mm_unpacklo_epi8(_mm_set1_epi32(static_cast<int>(p.mFogcol & 0xFFFFFF)), zero);
    const __m128i c255 = _mm_set1_epi16(255);
    // The scalar form handles the last pixels that do not fill four.
    int whole = count & ~3;
    for (int i = 0; i < whole; i += 4)
    {
        __m128i c4 = Load4(vertex + i);
        // The low half holds pixels 0 and 1, the high half pixels 2 and 3. The pack at the end of
        // the step joins them in the same order.
        __m128i halves[2] = {_mm_unpacklo_epi8(c4, zero), _mm_unpackhi_epi8(c4, zero)};
        if (p.mTextured)
        {
            __m128i t4 = Load4(texels + i);
            __m128i textures[2] = {_mm_unpacklo_epi8(t4, zero), _mm_unpackhi_epi8(t4, zero)};
            for (int h = 0; h < 2; ++h)
            {
                __m128i c = halves[h];
                __m128i t = textures[h];
                // Products of two bytes fit 16 unsigned bits; the final pack saturates to 255.
                __m128i product = _mm_srli_epi16(_mm_mullo_epi16(c, t), 7);
                __m128i result;
                switch (p.mTfx)
                {
                    case 0:
                        result = p.mTcc
                                     ? product
                                     : _mm_or_si128(_mm_and_si128(product, colourLanes), _mm_and_si128(c, alphaLanes));
                        break;
                    case 1:
                        result = p.mTcc ? t : _mm_or_si128(_mm_and_si128(t, colourLanes), _mm_and_si128(c, alphaLanes));
                        break;
                    default:
                    {
                        // The sum is at most 508 + 255 = 763, far from overflowing a lane. Its
                        // alpha lanes are meaningless and are masked out below.
                        __m128i highlighted = _mm_add_epi16(product, GsBroadcastAlpha(c));
                        __m128i alpha = !p.mTcc ? c : (p.mTfx == 2 ? _mm_add_epi16(c, t) : t);
                        result =
                            _mm_or_si128(_mm_and_si128(highlighted, colourLanes), _mm_and_si128(alpha, alphaLanes));
                        break;
                    }
                }
                // Clamping cannot wait for the final pack, because fog multiplies these lanes by
                // up to 255 and an unclamped 508 would overflow 16 bits. The signed minimum is
                // enough, as no value here is negative.
                halves[h] = _mm_min_epi16(result, c255);
            }
        }
        if (p.mFog)
        {
            __m128i f4 =
                _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(fog[i] | fog[i + 1] << 8 | fog[i + 2] << 16 |
                                                                     static_cast<uint32_t>(fog[i + 3]) << 24)),
                                  zero);
            // Each pixel's F over its four lanes: pixels 0 and 1, then 2 and 3.
            __m128i pairs = _mm_unpacklo_epi16(f4, f4);
            __m128i fs[2] = {_mm_unpacklo_epi32(pairs, pairs), _mm_unpackhi_epi32(pairs, pairs)};
            for (int h = 0; h < 2; ++h)
            {
                __m128i f = fs[h];
                // The weights sum to 255, so the sum is at most 65025 and fits an unsigned lane.
                // The shift must be the logical one, or sums from 32768 up would turn negative.
                __m128i fogged = _mm_srli_epi16(
                    _mm_add_epi16(_mm_mullo_epi16(halves[h], f), _mm_mullo_epi16(fogColour, _mm_sub_epi16(c255, f))),
                    8);
                halves[h] = _mm_or_si128(_mm_and_si128(fogged, colourLanes), _mm_and_si128(halves[h], alphaLanes));
            }
        }
        Store4(out + i, _mm_packus_epi16(halves[0], halves[1]));
    }
    if (whole < count)
    {
        GsCombineSpanScalar(p, vertex + whole, texels + whole, fog + whole, count - whole, out + whole);
    }
}

void GsBlendSpan(const GsBlendParams& p, const uint32_t* source, const uint32_t* dest, int count, uint32_t* out)
{
    const __m128i zero = _mm_setzero_si128();
    // The coefficients are the same for the whole span, so they are spread over lanes once,
    // outside the loop.
    const GsBlendLanes lanes = GsMakeBlendLanes(p);
    const __m128i alphaBytes = _mm_set1_epi32(static_cast<int>(0xFF000000u));
    int whole = count & ~3;
    for (int i = 0; i < whole; i += 4)
    {
        __m128i s4 = Load4(source + i);
        __m128i d4 = Load4(dest + i);
        // The saturating pack does the COLCLAMP clamp, turning negatives into 0 and large values
        // into 255. When wrapping, the lanes were already cut to their low byte, so the pack
        // changes nothing.
        __m128i packed = _mm_packus_epi16(GsBlendColours(lanes, p.mC, false, p.mDestAlpha80,
                                                         _mm_unpacklo_epi8(s4, zero), _mm_unpacklo_epi8(d4, zero)),
                                          GsBlendColours(lanes, p.mC, false, p.mDestAlpha80,
                                                         _mm_unpackhi_epi8(s4, zero), _mm_unpackhi_epi8(d4, zero)));
        // The blend also ran on the alpha lanes. Those bytes are dropped here and replaced with
        // the source's alpha.
        Store4(out + i, _mm_or_si128(_mm_andnot_si128(alphaBytes, packed), _mm_and_si128(s4, alphaBytes)));
    }
    if (whole < count)
    {
        GsBlendSpanScalar(p, source + whole, dest + whole, count - whole, out + whole);
    }
}

void GsBilinearSpan(const uint32_t* c00, const uint32_t* c10, const uint32_t* c01, const uint32_t* c11,
                    const uint8_t* fu, const uint8_t* fv, int count, uint32_t* out)
{
    const __m128i zero = _mm_setzero_si128();
    int whole = count & ~3;
    for (int i = 0; i < whole; i += 4)
    {
        // The four pixels' fractions as 16-bit lanes, each repeated over the two lanes of its 32-bit texel.
        __m128i u = _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(fu[i] | fu[i + 1] << 8 | fu[i + 2] << 16 |
                                                                         static_cast<uint32_t>(fu[i + 3]) << 24)),
                                      zero);
        __m128i v = _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(fv[i] | fv[i + 1] << 8 | fv[i + 2] << 16 |
                                                                         static_cast<uint32_t>(fv[i + 3]) << 24)),
                                      zero);
        // Interleaving u with itself turns F0 F1 F2 F3 into F0 F0 F1 F1 and so on, so both 16-bit
        // lanes of a pixel get its own fraction.
        Store4(out + i, GsBilinearBlend4(Load4(c00 + i), Load4(c10 + i), Load4(c01 + i), Load4(c11 + i),
                                         _mm_unpacklo_epi16(u, u), _mm_unpacklo_epi16(v, v)));
    }
    if (whole < count)
    {
        GsBilinearSpanScalar(c00 + whole, c10 + whole, c01 + whole, c11 + whole, fu + whole, fv + whole, count - whole,
                             out + whole);
    }
}

#else

// Without SSE2 the three span functions are the scalar loops under the names callers use.
void GsBilinearSpan(const uint32_t* c00, const uint32_t* c10, const uint32_t* c01, const uint32_t* c11,
                    const uint8_t* fu, const uint8_t* fv, int count, uint32_t* out)
{
    GsBilinearSpanScalar(c00, c10, c01, c11, fu, fv, count, out);
}

void GsCombineSpan(const GsCombineParams& params, const uint32_t* vertex, const uint32_t* texels, const uint8_t* fog,
                   int count, uint32_t* out)
{
    GsCombineSpanScalar(params, vertex, texels, fog, count, out);
}

void GsBlendSpan(const GsBlendParams& params, const uint32_t* source, const uint32_t* dest, int count, uint32_t* out)
{
    GsBlendSpanScalar(params, source, dest, count, out);
}

#endif

// The AVX2 forms of the span arithmetic: eight pixels per step, and the pixels that do not fill eight copied into a
// padded group and done the same way, so that short spans pay no scalar tail. Lane by lane the operations are those
// of the SSE2 forms in GsPixelOps.cpp; the padding lanes' results are never written out.

#include "host/gs/GsPixelOpsAvx2.h"

#include <algorithm>

// Off x86-64 this is false, and the functions ending in Avx2 still exist there as forwards to the
// scalar forms.
bool GsHostHasAvx2()
{
#if defined(__x86_64__)
    // The compiler's check reads the feature bits and whether the system saves the 256-bit registers.
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
#else
    return false;
#endif
}

#if defined(__x86_64__)

namespace
{
// Pixels in one 256-bit register, and also the size of the padded groups for a span's tail.
constexpr int kLanes = 8;

// Reads 32 bytes whatever the span still holds, so a caller with fewer than eight pixels left must
// go through a padded group. No alignment is needed.
GS_AVX2 inline __m256i Load8(const uint32_t* p)
{
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}

GS_AVX2 inline void Store8(uint32_t* p, __m256i x)
{
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), x);
}

// Eight pixels of GsCombineSpan.
GS_AVX2 inline __m256i Combine8(const GsCombineParams& p, const uint32_t* vertex, const uint32_t* texels,
                                const uint8_t* fog)
{
    const __m256i zero = _mm256_setzero_si256();
    // A widened pixel fills 64 bits, with alpha in the top 16. The two masks split that into alpha
    // and the three colours.
    const __m256i alphaLanes = _mm256_set1_epi64x(static_cast<int64_t>(0xFFFF000000000000ull));
    const __m256i colourLanes = _mm256_set1_epi64x(0x0000FFFFFFFFFFFFll);
    const __m256i c255 = _mm256_set1_epi16(255);
    __m256i c8 = Load8(vertex);
    // The 256-bit unpack works within each 128-bit half, so halves[0] holds pixels 0, 1, 4, 5 and
    // halves[1] holds 2, 3, 6, 7. Everything combined with them must be widened the same way.
    __m256i halves[2] = {_mm256_unpacklo_epi8(c8, zero), _mm256_unpackhi_epi8(c8, zero)};
    if (p.mTextured)
    {
        // Texels are touched only under this test, so the pointer may be null for untextured
        // spans. The same holds for fog below.
        __m256i t8 = Load8(texels);
        __m256i textures[2] = {_mm256_unpacklo_epi8(t8, zero), _mm256_unpackhi_epi8(t8, zero)};
        for (int h = 0; h < 2; ++h)
        {
            __m256i c = halves[h];
            __m256i t = textures[h];
            // The shift is logical because 255 x 255 = 65025 has the top bit of its lane set and
            // would count as negative in an arithmetic shift.
            __m256i product = _mm256_srli_epi16(_mm256_mullo_epi16(c, t), 7);
            __m256i result;
            switch (p.mTfx)
            {
                case 0:
                    result = p.mTcc ? product
                                    : _mm256_or_si256(_mm256_and_si256(product, colourLanes),
                                                      _mm256_and_si256(c, alphaLanes));
                    break;
                case 1:
                    result =
                        p.mTcc ? t : _mm256_or_si256(_mm256_and_si256(t, colourLanes), _mm256_and_si256(c, alphaLanes));
                    break;
                default:
                {
                    __m256i highlighted = _mm256_add_epi16(product, GsBroadcastAlpha8(c));
                    // The vertex alpha stays when TCC is off. With TCC, mode 2 adds the two
                    // alphas, up to 510, and leaves the clamp to the minimum below.
                    __m256i alpha = !p.mTcc ? c : (p.mTfx == 2 ? _mm256_add_epi16(c, t) : t);
                    result = _mm256_or_si256(_mm256_and_si256(highlighted, colourLanes),
                                             _mm256_and_si256(alpha, alphaLanes));
                    break;
                }
            }
            // Needed before fog and not just before packing: a highlighted channel can reach 763,
            // and times F that would no longer fit 16 bits.
            halves[h] = _mm256_min_epi16(result, c255);
        }
    }
    if (p.mFog)
    {
        const __m256i fogColour = _mm256_unpacklo_epi8(_mm256_set1_epi32(static_cast<int>(p.mFogcol & 0xFFFFFF)), zero);
        // Each pixel's F in all four bytes of its 32-bit lane, then in its four 16-bit lanes as the colours are.
        __m256i f8 = _mm256_mullo_epi32(_mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(fog))),
                                        _mm256_set1_epi32(0x01010101));
        // Unpacked with the same operations as the colours, so fs[h] lines up with the pixels in
        // halves[h] despite their split order.
        __m256i fs[2] = {_mm256_unpacklo_epi8(f8, zero), _mm256_unpackhi_epi8(f8, zero)};
        for (int h = 0; h < 2; ++h)
        {
            __m256i f = fs[h];
            // With F 128, channel 200 and fog channel 40 this is (25600 + 127 x 40) >> 8 = 30680
            // >> 8 = 119.
            __m256i fogged =
                _mm256_srli_epi16(_mm256_add_epi16(_mm256_mullo_epi16(halves[h], f),
                                                   _mm256_mullo_epi16(fogColour, _mm256_sub_epi16(c255, f))),
                                  8);
            // Fog changes colour only, so the alpha lanes are taken from the unfogged value.
            halves[h] = _mm256_or_si256(_mm256_and_si256(fogged, colourLanes), _mm256_and_si256(halves[h], alphaLanes));
        }
    }
    // The pack also works within 128-bit halves, which undoes the split of the unpack and puts
    // pixels 0 to 7 back in order with no permute.
    return _mm256_packus_epi16(halves[0], halves[1]);
}

// Blends eight pixels with lanes the caller has prepared. Both pointers must have eight readable
// pixels.
GS_AVX2 inline __m256i Blend8(const GsBlendParams& p, const GsBlendLanes8& lanes, const uint32_t* source,
                              const uint32_t* dest)
{
    const __m256i zero = _mm256_setzero_si256();
    const __m256i alphaBytes = _mm256_set1_epi32(static_cast<int>(0xFF000000u));
    __m256i s8 = Load8(source);
    __m256i d8 = Load8(dest);
    // Low and high parts are blended separately and packed in the order they were unpacked. The
    // unsigned saturation of the pack is what clamps channels under COLCLAMP.
    __m256i packed =
        _mm256_packus_epi16(GsBlendColours8(lanes, p.mC, false, p.mDestAlpha80, _mm256_unpacklo_epi8(s8, zero),
                                            _mm256_unpacklo_epi8(d8, zero)),
                            GsBlendColours8(lanes, p.mC, false, p.mDestAlpha80, _mm256_unpackhi_epi8(s8, zero),
                                            _mm256_unpackhi_epi8(d8, zero)));
    // Colour bytes come from the blend and the alpha byte from the source, so whatever the blend
    // left in its alpha lanes is lost.
    return _mm256_or_si256(_mm256_andnot_si256(alphaBytes, packed), _mm256_and_si256(s8, alphaBytes));
}

GS_AVX2 inline __m256i Bilinear8(const uint32_t* c00, const uint32_t* c10, const uint32_t* c01, const uint32_t* c11,
                                 const uint8_t* fu, const uint8_t* fv)
{
    return GsBilinearBlend8(Load8(c00), Load8(c10), Load8(c01), Load8(c11), GsBytesToPixelPairs8(fu),
                            GsBytesToPixelPairs8(fv));
}

// The last count (below eight) pixels of a span: copied into a zeroed group, done whole, and the count written out.
template <typename T>
void Pad(T (&group)[kLanes], const T* from, int count)
{
    // Zeroing first gives the lanes past count a defined value, and it is all that happens for a
    // null input.
    std::fill_n(group, kLanes, T{});
    // Null stands for an input the mode does not use. The copy must be skipped then, since count
    // is still above zero.
    if (from != nullptr)
    {
        std::copy_n(from, count, group);
    }
}
} // namespace

GS_AVX2 void GsCombineSpanAvx2(const GsCombineParams& p, const uint32_t* vertex, const uint32_t* texels,
                               const uint8_t* fog, int count, uint32_t* out)
{
    int i = 0;
    // A count of 20 takes two steps and leaves i at 16 with four pixels over. A count below eight
    // goes straight to the tail, and zero does nothing.
    for (; i + kLanes <= count; i += kLanes)
    {
        // Unused inputs are passed as null so that no offset is added to a pointer the caller may
        // not have set.
        Store8(out + i, Combine8(p, vertex + i, p.mTextured ? texels + i : nullptr, p.mFog ? fog + i : nullptr));
    }
    if (i < count)
    {
        const int left = count - i;
        uint32_t v[kLanes], t[kLanes], result[kLanes];
        uint8_t f[kLanes];
        Pad(v, vertex + i, left);
        Pad(t, p.mTextured ? texels + i : nullptr, left);
        Pad(f, p.mFog ? fog + i : nullptr, left);
        // The group is stored to a local array because Store8 writes eight pixels, and storing
        // straight to out would overwrite up to seven pixels past the span's end.
        Store8(result, Combine8(p, v, t, f));
        std::copy_n(result, left, out + i);
    }
}

GS_AVX2 void GsBlendSpanAvx2(const GsBlendParams& p, const uint32_t* source, const uint32_t* dest, int count,
                             uint32_t* out)
{
    // Built once and used by both the full steps and the padded tail, so the two cannot differ in
    // their coefficients.
    const GsBlendLanes8 lanes = GsMakeBlendLanes8(p);
    int i = 0;
    for (; i + kLanes <= count; i += kLanes)
    {
        Store8(out + i, Blend8(p, lanes, source + i, dest + i));
    }
    if (i < count)
    {
        const int left = count - i;
        uint32_t s[kLanes], d[kLanes], result[kLanes];
        // Source and destination are padded alike, which keeps pixel n of one beside pixel n of
        // the other.
        Pad(s, source + i, left);
        Pad(d, dest + i, left);
        Store8(result, Blend8(p, lanes, s, d));
        std::copy_n(result, left, out + i);
    }
}

GS_AVX2 void GsBilinearSpanAvx2(const uint32_t* c00, const uint32_t* c10, const uint32_t* c01, const uint32_t* c11,
                                const uint8_t* fu, const uint8_t* fv, int count, uint32_t* out)
{
    int i = 0;
    for (; i + kLanes <= count; i += kLanes)
    {
        Store8(out + i, Bilinear8(c00 + i, c10 + i, c01 + i, c11 + i, fu + i, fv + i));
    }
    if (i < count)
    {
        const int left = count - i;
        // All four corner texels and both fractions need their own group, since each is loaded
        // eight at a time.
        uint32_t a[kLanes], b[kLanes], c[kLanes], d[kLanes], result[kLanes];
        uint8_t u[kLanes], v[kLanes];
        Pad(a, c00 + i, left);
        Pad(b, c10 + i, left);
        Pad(c, c01 + i, left);
        Pad(d, c11 + i, left);
        Pad(u, fu + i, left);
        Pad(v, fv + i, left);
        Store8(result, Bilinear8(a, b, c, d, u, v));
        // Only the pixels that belong to the span are copied out.
        std::copy_n(result, left, out + i);
    }
}

#else

// On other processors these keep the same signatures and hand the whole span to the scalar loops,
// so callers link without conditions of their own.
void GsCombineSpanAvx2(const GsCombineParams& params, const uint32_t* vertex, const uint32_t* texels,
                       const uint8_t* fog, int count, uint32_t* out)
{
    GsCombineSpanScalar(params, vertex, texels, fog, count, out);
}

void GsBlendSpanAvx2(const GsBlendParams& params, const uint32_t* source, const uint32_t* dest, int count,
                     uint32_t* out)
{
    GsBlendSpanScalar(params, source, dest, count, out);
}

void GsBilinearSpanAvx2(const uint32_t* c00, const uint32_t* c10, const uint32_t* c01, const uint32_t* c11,
                        const uint8_t* fu, const uint8_t* fv, int count, uint32_t* out)
{
    GsBilinearSpanScalar(c00, c10, c01, c11, fu, fv, count, out);
}

#endif

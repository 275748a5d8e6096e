/*
 * Fills spans with pseudo-random pixels and compares three families of span routines, combine,
 * blend and bilinear, with their scalar versions, word for word. Each test draws its inputs from
 * Next with a fixed seed, runs the scalar routine into a reference buffer, then runs the entries
 * of FastForms on the same inputs. The outputs must match exactly, with no rounding tolerance.
 * Because the seeds are constants, a failure recurs with the same data.
 */
#include "host/gs/GsPixelOps.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
// A linear congruential step modulo 2^32 that updates the caller's seed in place, so adding,
// removing or reordering calls changes all later inputs of that test. Multiplier and increment are
// both odd, so the lowest bit merely alternates; byte-sized values are therefore taken from the
// top bits.
uint32_t Next(uint32_t& seed)
{
    seed = seed * 1664525u + 1013904223u;
    return seed;
}

// The fast forms each test compares with the scalar one: SSE2, and AVX2 where the processor has it.
struct Forms
{
    const char* mName;
    // Taking the types from the unsuffixed functions forces the AVX2 versions to keep the same
    // signatures, or the table stops compiling.
    decltype(&GsCombineSpan) mCombine;
    decltype(&GsBlendSpan) mBlend;
    decltype(&GsBilinearSpan) mBilinear;
};

std::vector<Forms> FastForms()
{
    std::vector<Forms> forms{{"SSE2", GsCombineSpan, GsBlendSpan, GsBilinearSpan}};
    // Checked at run time, since executing AVX2 instructions on a processor without them would end
    // the whole test program.
    if (GsHostHasAvx2())
    {
        forms.push_back({"AVX2", GsCombineSpanAvx2, GsBlendSpanAvx2, GsBilinearSpanAvx2});
    }
    return forms;
}
} // namespace

// The vector forms (SSE2, and AVX2 where the processor has it) give the scalar forms' results for every mode, on
// every span length, and write nothing past the span.
TEST(GsPixelOps, CombineMatchesTheScalarForm)
{
    uint32_t seed = 7;
    std::vector<uint32_t> vertex(kGsMaxSpanPixels), texels(kGsMaxSpanPixels);
    std::vector<uint8_t> fog(kGsMaxSpanPixels);
    for (int round = 0; round < 50; ++round)
    {
        for (int i = 0; i < kGsMaxSpanPixels; ++i)
        {
            vertex[i] = Next(seed);
            texels[i] = Next(seed);
            fog[i] = static_cast<uint8_t>(Next(seed) >> 24);
        }
        // Pixel 0 lies in every span, as count is at least 1, so saturated inputs meet every mode.
        vertex[0] = 0xFFFFFFFF;
        texels[0] = 0xFFFFFFFF;
        for (uint32_t mode = 0; mode < 16; ++mode)
        {
            // Bit 0, bits 1-2 and bit 3 of mode fill the first three fields: mode 13 (binary 1101)
            // gives true, 2, true.
            GsCombineParams p{(mode & 1) != 0, (mode >> 1) & 3, (mode & 8) != 0, round % 2 == 0, Next(seed) & 0xFFFFFF};
            int count = 1 + static_cast<int>(Next(seed) % kGsMaxSpanPixels);
            std::vector<uint32_t> reference(count);
            GsCombineSpanScalar(p, vertex.data(), texels.data(), fog.data(), count, reference.data());
            for (const Forms& form : FastForms())
            {
                // One past the span stays as it was: the last group is padded, never written whole.
                std::vector<uint32_t> fast(count + 1, 0xA5A5A5A5u);
                form.mCombine(p, vertex.data(), texels.data(), fog.data(), count, fast.data());
                ASSERT_EQ(fast.back(), 0xA5A5A5A5u) << form.mName;
                // Drops the guard word so that both vectors hold count elements; vector equality
                // also compares sizes.
                fast.pop_back();
                ASSERT_EQ(fast, reference) << form.mName << " mode " << mode << " count " << count;
            }
        }
    }
}

TEST(GsPixelOps, BlendMatchesTheScalarForm)
{
    uint32_t seed = 11;
    std::vector<uint32_t> source(kGsMaxSpanPixels), dest(kGsMaxSpanPixels);
    for (int round = 0; round < 20; ++round)
    {
        for (int i = 0; i < kGsMaxSpanPixels; ++i)
        {
            source[i] = Next(seed);
            dest[i] = Next(seed);
        }
        // Pixels 1 and 2 give the largest source-minus-dest differences, +255 and -255 per
        // channel, when the span is long enough to include them.
        source[1] = 0xFFFFFFFF;
        dest[1] = 0;
        source[2] = 0;
        dest[2] = 0xFFFFFFFF;
        for (uint32_t selectors = 0; selectors < 256; ++selectors)
        {
            uint32_t a = selectors & 3, b = (selectors >> 2) & 3, c = (selectors >> 4) & 3, d = selectors >> 6;
            // Turns the selectors into signed weights of source and dest: 0x44 has a = 0, b = 1, c
            // = 0, d = 1, giving 1, -1, 0, 1. Equal a and b cancel to 0, and selectors 2 and 3 add
            // no weight.
            GsBlendParams p{(a == 0 ? 1 : 0) - (b == 0 ? 1 : 0),
                            (a == 1 ? 1 : 0) - (b == 1 ? 1 : 0),
                            d == 0 ? 1 : 0,
                            d == 1 ? 1 : 0,
                            c,
                            Next(seed) >> 24,
                            (selectors & 1) == (static_cast<uint32_t>(round) & 1),
                            round % 3 == 0};
            int count = 1 + static_cast<int>(Next(seed) % kGsMaxSpanPixels);
            std::vector<uint32_t> reference(count);
            GsBlendSpanScalar(p, source.data(), dest.data(), count, reference.data());
            for (const Forms& form : FastForms())
            {
                std::vector<uint32_t> fast(count + 1, 0xA5A5A5A5u);
                form.mBlend(p, source.data(), dest.data(), count, fast.data());
                ASSERT_EQ(fast.back(), 0xA5A5A5A5u) << form.mName;
                fast.pop_back();
                ASSERT_EQ(fast, reference) << form.mName << " ALPHA selectors 0x" << std::hex << selectors;
            }
        }
    }
}

TEST(GsPixelOps, BilinearMatchesTheScalarForm)
{
    uint32_t seed = 5;
    std::vector<uint32_t> c00(kGsMaxSpanPixels), c10(kGsMaxSpanPixels), c01(kGsMaxSpanPixels), c11(kGsMaxSpanPixels);
    std::vector<uint8_t> fu(kGsMaxSpanPixels), fv(kGsMaxSpanPixels);
    for (int round = 0; round < 200; ++round)
    {
        for (int i = 0; i < kGsMaxSpanPixels; ++i)
        {
            c00[i] = Next(seed);
            c10[i] = Next(seed);
            c01[i] = Next(seed);
            c11[i] = round % 7 == 0 ? 0xFFFFFFFF : Next(seed);
            // Keeps the top four bits, so the fractions run from 0 to 15 and never reach a whole
            // texel.
            fu[i] = static_cast<uint8_t>(Next(seed) >> 28);
            fv[i] = static_cast<uint8_t>(Next(seed) >> 28);
        }
        int count = 1 + static_cast<int>(Next(seed) % kGsMaxSpanPixels);
        std::vector<uint32_t> reference(count);
        GsBilinearSpanScalar(c00.data(), c10.data(), c01.data(), c11.data(), fu.data(), fv.data(), count,
                             reference.data());
        for (const Forms& form : FastForms())
        {
            std::vector<uint32_t> fast(count + 1, 0xA5A5A5A5u);
            form.mBilinear(c00.data(), c10.data(), c01.data(), c11.data(), fu.data(), fv.data(), count, fast.data());
            ASSERT_EQ(fast.back(), 0xA5A5A5A5u) << form.mName;
            fast.pop_back();
            ASSERT_EQ(fast, reference) << form.mName << " count " << count;
        }
    }
}

/*
 * Checks the generators against values worked out from their step, state * 1664525 + 1013904223
 * modulo 2^32, and the noise table built for Noise objects. The global generator and gNoiseTable
 * are process-wide state: tests seed the generator before drawing from it, and a Noise must not
 * outlive its test, or the check that the table starts out null fails. Generators that take a
 * caller's seed advance that variable, so the tests can compare it with the expected state.
 */
#include "base/math/Random.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <vector>

TEST(Random, GlobalGeneratorFromZero)
{
    SetRandomSeed(0);
    EXPECT_EQ(Random(), 0u);
    // A draw returns the upper 16 bits of the state before stepping it. Seed 0 therefore gives 0
    // first, and then the increment's upper half, 15470.
    EXPECT_EQ(Random(), 1013904223u >> 16);
    EXPECT_EQ(15470u, 1013904223u >> 16);

    SetRandomSeed(0);
    EXPECT_EQ(RandomFloat(), 0.0f);
    SetRandomSeed(0xFFFFFFFFu);
    // The largest result, still below 1, because just 23 bits of the state enter the float.
    EXPECT_EQ(RandomFloat(), 1.0f - 0x1p-23f);
    // 0xFFFFFFFF * 1664525 + 1013904223 modulo 2^32.
    EXPECT_EQ(Random(), (1013904223u - 1664525u) >> 16);

    SetRandomSeed(12345);
    uint32_t first = Random();
    SetRandomSeed(12345);
    EXPECT_EQ(Random(), first);
}

// The sound's generator takes the global one's step and seed, on a state of its own: draws for what is heard leave the
// global sequence where it was, and the other way round.
TEST(Random, TheSoundsGeneratorStepsAStateOfItsOwn)
{
    SetRandomSeed(12345);
    const uint32_t first = Random();
    const uint32_t second = Random();
    SetRandomSeed(12345);
    EXPECT_EQ(SoundRandom(), first) << "seeded with the global state";
    EXPECT_EQ(Random(), first) << "the sound's draw left the global sequence alone";
    EXPECT_EQ(SoundRandom(), second);
    EXPECT_EQ(Random(), second);

    SetRandomSeed(0xFFFFFFFFu);
    EXPECT_EQ(SoundRandomFloat(), 1.0f - 0x1p-23f);
    // Ten more draws from the sound's generator; the global state must still be the seed set
    // above.
    for (int i = 0; i < 10; ++i)
    {
        (void)SoundRandomFloat();
    }
    EXPECT_EQ(RandomFloat(), 1.0f - 0x1p-23f);
    SetRandomSeed(0);
}

TEST(Random, FloatsFromWords)
{
    struct Case
    {
        uint32_t r;
        float unit;
    };
    // The low nine bits are dropped, so 0x1FF gives 0, and a word of all ones gives 1 - 2^-23.
    const Case cases[] = {{0, 0.0f}, {0x80000000u, 0.5f}, {0xFFFFFFFFu, 1.0f - 0x1p-23f}, {0x000001FFu, 0.0f}};
    for (const Case& c : cases)
    {
        EXPECT_EQ(UnitFloat(c.r), c.unit) << c.r;
        EXPECT_EQ(HalfFloat(c.r), c.unit - 0.5f) << c.r;
    }
}

TEST(Random, CallerSeeds)
{
    uint32_t seed = 0;
    Vector2 v2;
    RandomVector2(v2, seed);
    // Each component uses the state before its step: seed 0 gives HalfFloat(0) = -0.5, doubled to
    // -1, and y comes from the state one step on.
    EXPECT_EQ(v2.x, -1.0f);
    EXPECT_EQ(v2.y, 2.0f * HalfFloat(1013904223u));
    // The state after two steps from 0; unsigned arithmetic wraps modulo 2^32 as the generator
    // does.
    uint32_t twice = 1013904223u * 1664525u + 1013904223u;
    EXPECT_EQ(seed, twice);

    seed = 0;
    Vector3 v3;
    RandomVector3(v3, seed);
    EXPECT_EQ(v3.x, -1.0f);
    EXPECT_EQ(v3.z, 2.0f * HalfFloat(twice));
    EXPECT_EQ(seed, twice * 1664525u + 1013904223u);

    for (uint32_t start : {1u, 77u, 0xDEADBEEFu})
    {
        seed = start;
        RandomUnitVector3(v3, seed);
        EXPECT_NEAR(v3.Length(), 1.0f, 1e-6f);
    }
}

TEST(Random, TableGeneratorIsALaggedXor)
{
    TableRandom generator;
    generator.Seed(0);
    // Entry 0 is a placeholder, so that r[n] is the n-th draw counted from 1.
    std::vector<uint32_t> r(1);
    for (int n = 1; n <= 400; ++n)
    {
        r.push_back(generator.Next());
    }
    // The first step reads the word at byte 212 and XORs it into the word at byte 4, which step 13 reads back. A
    // generator seeded with 24 reads the seed material's word at byte 4 first.
    TableRandom other;
    other.Seed(24);
    EXPECT_EQ(r[13], r[1] ^ other.Next());
    // Starts at 65 because the recurrence reaches back 64 draws and r[1] is the first real one.
    for (int n = 65; n <= 400; ++n)
    {
        EXPECT_EQ(r[n], r[n - 12] ^ r[n - 64]) << n;
    }

    TableRandom again;
    again.Seed(0);
    EXPECT_EQ(again.Next(), r[1]);
    Vector2 v2;
    Vector3 v3;
    again.UnitVector2(v2);
    again.UnitVector3(v3);
    // Normalising multiplies by the reciprocal length; dividing by the length instead could differ
    // in the last bit and fail this exact comparison.
    EXPECT_EQ(v2.x, HalfFloat(r[2]) *
                        (1.0f / std::sqrt(HalfFloat(r[2]) * HalfFloat(r[2]) + HalfFloat(r[3]) * HalfFloat(r[3]))));
    EXPECT_NEAR(v2.Length(), 1.0f, 1e-6f);
    EXPECT_NEAR(v3.Length(), 1.0f, 1e-6f);
}

TEST(Random, NoiseTableIsSharedAndRebuiltIdentically)
{
    // Holds just while no Noise object is alive.
    ASSERT_EQ(gNoiseTable, nullptr);
    NoiseTable copy;
    {
        Noise a;
        ASSERT_NE(gNoiseTable, nullptr);
        NoiseTable* table = gNoiseTable;
        {
            Noise b;
            EXPECT_EQ(gNoiseTable, table);
            EXPECT_EQ(table->mRefCount, 2);
        }
        EXPECT_EQ(gNoiseTable, table);
        EXPECT_EQ(table->mRefCount, 1);
        // Copied while a is alive, because the table is gone once the last Noise is destroyed.
        std::memcpy(&copy, table, sizeof(copy));

        // perm holds each of 0-255 once; the tails repeat the first 258 entries; gradients are unit length.
        std::vector<int> seen(256, 0);
        for (int i = 0; i < 256; ++i)
        {
            ASSERT_GE(table->mPerm[i], 0);
            ASSERT_LT(table->mPerm[i], 256);
            ++seen[table->mPerm[i]];
            EXPECT_GE(table->mGrad1[i], -1.0f);
            EXPECT_LT(table->mGrad1[i], 1.0f);
            EXPECT_NEAR(table->mGrad2[i].Length(), 1.0f, 1e-6f);
            EXPECT_NEAR(table->mGrad3[i].Length(), 1.0f, 1e-6f);
        }
        // All 256 counters being exactly 1 makes the first 256 entries a permutation.
        EXPECT_EQ(std::count(seen.begin(), seen.end(), 1), 256);
        for (int k = 0; k < 258; ++k)
        {
            EXPECT_EQ(table->mPerm[256 + k], table->mPerm[k]);
            EXPECT_EQ(table->mGrad1[256 + k], table->mGrad1[k]);
            EXPECT_EQ(table->mGrad3[256 + k], table->mGrad3[k]);
        }
    }
    EXPECT_EQ(gNoiseTable, nullptr);
    Noise again;
    // Compares everything after the first four bytes: a table built again must have the same
    // content as the released one.
    EXPECT_EQ(std::memcmp(reinterpret_cast<const char*>(gNoiseTable) + 4, reinterpret_cast<const char*>(&copy) + 4,
                          sizeof(copy) - 4),
              0);
}

TEST(Random, NoiseSamples)
{
    // Sample1D is static but depends on the shared table, so this object has to live through the
    // whole test.
    Noise noise;
    for (float x : {-4095.0f, -3.0f, 0.0f, 1.0f, 17.0f, 255.0f, 256.0f, 1000.0f})
    {
        // At a whole number the offset from the cell is 0, and so is the value, whatever the
        // gradient.
        EXPECT_EQ(Noise::Sample1D(x), 0.0f) << x;
    }
    float previous = Noise::Sample1D(0.0f);
    bool varies = false;
    for (int i = 1; i <= 4000; ++i)
    {
        float x = float(i) * 0.01f;
        float v = Noise::Sample1D(x);
        EXPECT_GT(v, -1.0f);
        EXPECT_LT(v, 1.0f);
        // Smooth: a step of 0.01 moves the value by little.
        EXPECT_LT(std::fabs(v - previous), 0.05f) << x;
        // Guards against a function that is always near zero, which would pass the range and
        // smoothness checks.
        varies = varies || std::fabs(v) > 0.1f;
        previous = v;
    }
    EXPECT_TRUE(varies);
    // The period is 256 cells.
    EXPECT_EQ(Noise::Sample1D(3.5f), Noise::Sample1D(259.5f));

    // Between two cells: a + s (b - a) with the cells' gradients.
    int cell = 7;
    float g0 = gNoiseTable->mGrad1[gNoiseTable->mPerm[cell]];
    float g1 = gNoiseTable->mGrad1[gNoiseTable->mPerm[cell + 1]];
    float a = 0.5f * g0, b = -0.5f * g1;
    // Halfway between cells the offsets are 0.5 and -0.5 and the smoothing weight s is 0.5. With
    // gradients 0.4 and -0.2, a = 0.2 and b = 0.1 give 0.15.
    EXPECT_EQ(Noise::Sample1D(7.5f), a + 0.5f * (b - a));
}

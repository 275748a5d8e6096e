/*
 * Sorts floats through 16-bit keys cut from their bit patterns and checks the index order that
 * RadixSort16 returns. The helper Sort builds keys, cleared counters and scratch space for a call,
 * so the tests deal in plain float values.
 */
#include "base/math/RadixSort.h"

#include <bit>
#include <cstring>
#include <gtest/gtest.h>
#include <vector>

namespace
{
// Keeps the sign, the exponent and the top seven mantissa bits: 1.0f gives 0x3F80 and -2.0f gives
// 0xC000. As plain integers negative keys would sort last and by growing magnitude.
uint16_t KeyOf(float f)
{
    return uint16_t(std::bit_cast<uint32_t>(f) >> 16);
}

std::vector<int32_t> Sort(const std::vector<float>& values)
{
    std::vector<uint16_t> keys;
    for (float v : values)
    {
        keys.push_back(KeyOf(v));
    }
    SortCounters counters;
    std::memset(&counters, 0, sizeof(counters));
    // Filled with -1, which is no valid index, so an entry the sort failed to write shows up.
    std::vector<int32_t> result(values.size(), -1), scratch(values.size(), -1);
    RadixSort16(result.data(), counters, scratch.data(), keys.data(), keys.data() + keys.size());
    return result;
}
} // namespace

TEST(RadixSort, OrdersByFloatValue)
{
    struct Case
    {
        std::vector<float> values;
        std::vector<int32_t> order;
    };
    const Case cases[] = {
        {{2.0f, -1.0f, 0.5f, -3.0f}, {3, 1, 2, 0}},
        // Equal positive keys keep their order, equal negative keys are reversed.
        {{1.0f, -2.0f, 1.0f, -2.0f, 0.0f}, {3, 1, 4, 0, 2}},
        {{-0.0f, 0.0f, -1e-30f}, {2, 0, 1}},
        {{}, {}},
        {{5.0f}, {0}},
        // Keys of floats that differ only below the upper 16 bits are equal.
        {{1.00001f, 1.0f}, {0, 1}},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(Sort(c.values), c.order);
    }
}

TEST(RadixSort, SortsManyValues)
{
    std::vector<float> values;
    uint32_t seed = 7;
    for (int i = 0; i < 2000; ++i)
    {
        seed = seed * 1664525u + 1013904223u;
        values.push_back(float(int32_t(seed)) * 1e-6f);
    }
    std::vector<int32_t> order = Sort(values);
    std::vector<bool> seen(values.size(), false);
    for (size_t i = 0; i < order.size(); ++i)
    {
        // No index may come twice; as there are as many results as values, the order is then a
        // permutation.
        ASSERT_FALSE(seen[order[i]]);
        seen[order[i]] = true;
        if (i > 0)
        {
            // Compares the truncated keys, since values that differ just in the lower 16 bits may
            // come out in either order.
            float a = std::bit_cast<float>(uint32_t(KeyOf(values[order[i - 1]])) << 16);
            float b = std::bit_cast<float>(uint32_t(KeyOf(values[order[i]])) << 16);
            EXPECT_LE(a, b) << i;
        }
    }
}

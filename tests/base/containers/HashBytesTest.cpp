/*
 * Pins HashBytes to fixed results for an empty key and three class names, then checks that moving
 * the bytes leaves the hash alone while another length or initial value changes it.
 */
#include "base/containers/HashBytes.h"

#include <cstring>
#include <gtest/gtest.h>

TEST(HashBytes, EmptyKeyFromZeroIsTheEmptyClassNameHash)
{
    EXPECT_EQ(HashBytes("", 0, 0), 0xbd49d10du);
}

TEST(HashBytes, KnownClassNames)
{
    struct Case
    {
        const char* text;
        uint32_t hash;
    };
    for (const Case& c : {Case{"CoreObject", 0xbb47e99e}, Case{"MsgInit", 0xe1ccbf92}, Case{"MsgCreate", 0xe496a578}})
    {
        EXPECT_EQ(HashBytes(c.text, int(std::strlen(c.text)), 0), c.hash) << c.text;
    }
}

TEST(HashBytes, SameAtAnOddAddressAndEveryLengthAndInitialValueCounts)
{
    alignas(16) char buffer[64] = {};
    const char* text = "a longer text of more than twelve bytes";
    int n = int(std::strlen(text));
    std::memcpy(buffer, text, n);
    uint32_t aligned = HashBytes(buffer, n, 0);
    // Moves the same bytes to an odd address; source and target overlap, which memmove allows and
    // memcpy does not.
    std::memmove(buffer + 1, buffer, n);
    EXPECT_EQ(HashBytes(buffer + 1, n, 0), aligned);
    // Every length through the tail switch gives a different hash.
    for (int i = 0; i < 13; ++i)
    {
        EXPECT_NE(HashBytes(text, i, 0), HashBytes(text, i + 1, 0)) << i;
    }
    EXPECT_NE(HashBytes(text, n, 1), aligned);
}

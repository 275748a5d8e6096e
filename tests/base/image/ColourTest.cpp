/*
 * Pins down the memory layout of a Colour and the way floating point components become its bytes.
 * The first test compares constructor, raw bytes, packed word and getters with one another, and
 * the others feed ordinary, out-of-range and non-finite floats through both factory functions.
 */
#include "base/image/Colour.h"

#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <limits>

TEST(Colour, BytesLieBlueGreenRedAlphaAndTheWordReadsAARRGGBB)
{
    Colour colour(0x11, 0x22, 0x33, 0x44);
    unsigned char bytes[4];
    // Copying the object shows its real byte order: 33 22 11 44 in memory is the little-endian
    // word 0x44112233.
    std::memcpy(bytes, &colour, 4);
    EXPECT_EQ(bytes[0], 0x33);
    EXPECT_EQ(bytes[1], 0x22);
    EXPECT_EQ(bytes[2], 0x11);
    EXPECT_EQ(bytes[3], 0x44);
    EXPECT_EQ(colour.GetValue(), 0x44112233u);

    Colour fromWord(0x80FF0001u);
    EXPECT_EQ(fromWord.GetAlpha(), 0x80);
    EXPECT_EQ(fromWord.GetRed(), 0xFF);
    EXPECT_EQ(fromWord.GetGreen(), 0x00);
    EXPECT_EQ(fromWord.GetBlue(), 0x01);
    EXPECT_EQ(Colour(0xFF, 0, 0).GetValue(), 0xFFFF0000u);
}

TEST(Colour, FromFloatsTruncatesAndClampsEveryComponent)
{
    // NaN fails every ordered comparison, so a clamp must be written to send it to 0; both signs
    // are tried.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case
    {
        float value;
        int expected;
    };
    // The product with 255 is cut, not rounded: 0.5 gives 127.5 and so 127, 0.004 gives 1.02 and
    // so 1.
    const Case cases[] = {
        {0.0f, 0},    {1.0f, 255}, {0.5f, 127}, {0.999f, 254}, {0.003f, 0}, {-0.5f, 0}, {-0.001f, 0}, {2.0f, 255},
        {1e30f, 255}, {-1e30f, 0}, {inf, 255},  {-inf, 0},     {nan, 0},    {-nan, 0},  {0.004f, 1},
    };
    for (const Case& c : cases)
    {
        // Each component position on its own, so a swapped channel shows.
        Colour red = Colour::FromFloats(c.value, 0.0f, 0.0f, 0.0f);
        Colour green = Colour::FromFloats(0.0f, c.value, 0.0f, 0.0f);
        Colour blue = Colour::FromFloats(0.0f, 0.0f, c.value, 0.0f);
        Colour alpha = Colour::FromFloats(0.0f, 0.0f, 0.0f, c.value);
        EXPECT_EQ(red.GetValue(), uint32_t(c.expected) << 16) << c.value;
        EXPECT_EQ(green.GetValue(), uint32_t(c.expected) << 8) << c.value;
        EXPECT_EQ(blue.GetValue(), uint32_t(c.expected)) << c.value;
        EXPECT_EQ(alpha.GetValue(), uint32_t(c.expected) << 24) << c.value;
    }
}

TEST(Colour, FromFloatsOpaqueHasFullAlpha)
{
    EXPECT_EQ(Colour::FromFloatsOpaque(1.0f, 0.5f, 0.0f).GetValue(), 0xFFFF7F00u);
    EXPECT_EQ(Colour::FromFloatsOpaque(std::nanf(""), -1.0f, 7.0f).GetValue(), 0xFF0000FFu);
}

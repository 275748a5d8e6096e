/*
 * Checks that indexed texels rearranged for a direct-colour upload come back in their original
 * places when the GS samples them as 8-bit or 4-bit. The main helper swizzles a level, stores it
 * pixel by pixel in modelled GS memory through the direct-colour address layout, then reads the
 * same memory through the indexed layout. Random levels of several sizes make that round trip.
 * Smaller tests pin the first entries of the permutations, the start of one swizzled page and
 * swizzling within a single buffer.
 */
#include "render/core/TexelSwizzle.h"

#include "host/gs/GsMemoryLayout.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

namespace
{
// Writes the rearranged level as a direct-colour image (how it is uploaded) into a model of GS memory at block 0 and
// reads it back in the indexed mode (how it is sampled); the shared layout tables decide both sides.
std::vector<uint8_t> UploadAndSampleIndexed(int width, int height, bool fourBit, const std::vector<uint8_t>& texels)
{
    std::vector<uint8_t> memory(kGsMemoryBytes, 0);
    std::vector<uint8_t> swizzled(texels.size());
    // Halving both sides keeps the byte count: 128x64 8-bit texels are 8192 bytes, as are 64x32
    // pixels of 4 bytes. In 4-bit the pixels have 2 bytes, which again matches the packed input.
    int outWidth = width / 2;
    int outHeight = height / 2;
    if (fourBit)
    {
        Swizzle4Bit(width, height, texels.data(), swizzled.data());
        const GsPsmLayout& ct16 = *GsGetPsmLayout(kGsPsmCt16);
        // Buffer width counts units of 64 pixels, so a 16-texel level, 8 pixels wide here, would
        // divide to 0 without the lower bound.
        uint32_t bw = uint32_t(std::max(outWidth / 64, 1));
        for (int y = 0; y < outHeight; ++y)
        {
            for (int x = 0; x < outWidth; ++x)
            {
                // The address counts 16-bit pixels, hence the doubling to reach a byte offset.
                uint32_t half = GsPixelAddress(ct16, 0, bw, uint32_t(x), uint32_t(y));
                std::memcpy(&memory[half * 2], &swizzled[(size_t(y) * outWidth + x) * 2], 2);
            }
        }
    }
    else
    {
        Swizzle8Bit(width, height, texels.data(), swizzled.data());
        const GsPsmLayout& ct32 = *GsGetPsmLayout(kGsPsmCt32);
        uint32_t bw = uint32_t(std::max(outWidth / 64, 1));
        for (int y = 0; y < outHeight; ++y)
        {
            for (int x = 0; x < outWidth; ++x)
            {
                uint32_t word = GsPixelAddress(ct32, 0, bw, uint32_t(x), uint32_t(y));
                std::memcpy(&memory[word * 4], &swizzled[(size_t(y) * outWidth + x) * 4], 4);
            }
        }
    }
    // Indexed images are sampled with a buffer width of at least 2.
    uint32_t bw = uint32_t(std::max(width / 64, 2));
    const GsPsmLayout& indexed = *GsGetPsmLayout(fourBit ? kGsPsmT4 : kGsPsmT8);
    std::vector<uint8_t> sampled(size_t(width) * height);
    for (int y = 0; y < height; ++y)
    {
        for (int x = 0; x < width; ++x)
        {
            uint32_t unit = GsPixelAddress(indexed, 0, bw, uint32_t(x), uint32_t(y));
            // A 4-bit address counts nibbles: unit 5 is the high half of byte 2, unit 4 its low
            // half.
            sampled[size_t(y) * width + x] =
                fourBit ? uint8_t(memory[unit / 2] >> (unit & 1 ? 4 : 0) & 0xF) : memory[unit];
        }
    }
    return sampled;
}

// Low nibble first, the order in which the sampling loop reads them: 0xA3 becomes 3, then 10.
std::vector<uint8_t> Unpack4(const std::vector<uint8_t>& packed)
{
    std::vector<uint8_t> texels;
    for (uint8_t byte : packed)
    {
        texels.push_back(byte & 0xF);
        texels.push_back(byte >> 4);
    }
    return texels;
}
} // namespace

TEST(TexelSwizzleTest, PermutationsMatchTheirPublishedRows)
{
    const int p8[8] = {0, 36, 8, 44, 1, 37, 9, 45};
    const int p4[8] = {4, 64, 12, 72, 5, 65, 13, 73};
    for (int i = 0; i < 8; ++i)
    {
        EXPECT_EQ(SwizzlePermutation(0, i, 32), p8[i]) << i;
        EXPECT_EQ(SwizzlePermutation(1, i, 64), p4[i]) << i;
    }
}

TEST(TexelSwizzleTest, FirstBlockOfAnEightBitPageStartsWithThePermutedBytes)
{
    std::vector<uint8_t> in(8192, 0);
    std::vector<uint8_t> out(8192, 0);
    for (int y = 0; y < 16; ++y)
    {
        for (int x = 0; x < 16; ++x)
        {
            // Each texel of the 16x16 corner holds its own position, so an output byte names its
            // source: 36 is row 2, column 4.
            in[y * 128 + x] = uint8_t(16 * y + x);
        }
    }
    Swizzle8BitPage(in.data(), out.data());
    const uint8_t expected[8] = {0, 36, 8, 44, 1, 37, 9, 45};
    EXPECT_EQ(std::memcmp(out.data(), expected, 8), 0);
}

// Every texel, sampled in the indexed mode after the direct-colour upload, is where it was written: one page, part of
// a page, several pages across and down, for both depths.
TEST(TexelSwizzleTest, UploadedAsDirectColourSamplesBackAsIndexed)
{
    struct Case
    {
        int mWidth;
        int mHeight;
        bool mFourBit;
    };
    const Case cases[] = {{16, 16, false}, {32, 16, false}, {128, 64, false}, {256, 128, false}, {64, 256, false},
                          {32, 32, true},  {16, 16, true},  {128, 128, true}, {256, 256, true},  {512, 64, true}};
    // The fixed seed gives the same texels on each run, so a failure can be repeated.
    std::mt19937 random(7);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.mWidth << "x" << c.mHeight << (c.mFourBit ? " 4-bit" : " 8-bit"));
        size_t bytes = size_t(c.mWidth) * c.mHeight / (c.mFourBit ? 2 : 1);
        std::vector<uint8_t> packed(bytes);
        for (uint8_t& b : packed)
        {
            b = uint8_t(random());
        }
        // Sampling returns one texel per byte, so packed 4-bit input is widened before the
        // comparison.
        std::vector<uint8_t> texels = c.mFourBit ? Unpack4(packed) : packed;
        EXPECT_EQ(UploadAndSampleIndexed(c.mWidth, c.mHeight, c.mFourBit, packed), texels);
    }
}

TEST(TexelSwizzleTest, NarrowLevelsSwizzleInPlace)
{
    std::vector<uint8_t> texels(64 * 32);
    for (size_t i = 0; i < texels.size(); ++i)
    {
        texels[i] = uint8_t(i * 7);
    }
    std::vector<uint8_t> copy = texels;
    std::vector<uint8_t> apart(texels.size());
    Swizzle8Bit(64, 32, texels.data(), apart.data());
    // Source and destination are the same buffer here; the result must equal the run into a
    // separate one.
    Swizzle8Bit(64, 32, copy.data(), copy.data());
    EXPECT_EQ(copy, apart);
}

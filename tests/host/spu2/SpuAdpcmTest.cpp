#include "host/spu2/SpuAdpcm.h"

#include <gtest/gtest.h>

namespace
{
struct SampleCase
{
    int mNibble;
    int mShift;
    int mFilter;
    int32_t mOlder;
    int32_t mNewer;
    int16_t mExpected;
};

// Worked by hand from the format: the nibble at the top of a 16-bit word shifted down, plus the prediction
// (newer x w0 + older x w1 + 32) / 64 rounded towards minus infinity, clamped to 16 bits.
const SampleCase kSampleCases[] = {
    {7, 0, 0, 0, 0, 28672},        {-8, 0, 0, 0, 0, -32768},  {7, 12, 0, 0, 0, 7},     {-1, 12, 0, 0, 0, -1},
    {-8, 12, 0, 0, 0, -8},         {0, 12, 1, 0, 64, 60},     {0, 12, 1, 0, -64, -60}, {0, 12, 2, 100, 200, 278},
    {0, 12, 3, 100, 200, 220},     {0, 12, 4, 100, 200, 288}, {3, 8, 1, 0, 1000, 986}, {7, 0, 4, 0, 32767, 32767},
    {-8, 0, 4, 0, -32768, -32768},
};
} // namespace

TEST(SpuAdpcm, SamplesDecodeExactlyAsTheFormatComputesThem)
{
    for (const SampleCase& c : kSampleCases)
    {
        SCOPED_TRACE(testing::Message() << "nibble " << c.mNibble << " shift " << c.mShift << " filter " << c.mFilter
                                        << " history " << c.mOlder << ", " << c.mNewer);
        SpuAdpcmHistory history{c.mOlder, c.mNewer};
        EXPECT_EQ(SpuDecodeSample(c.mNibble, c.mShift, c.mFilter, history), c.mExpected);
        EXPECT_EQ(history.mOlder, c.mNewer);
        EXPECT_EQ(history.mNewer, c.mExpected);
    }
}

TEST(SpuAdpcm, ABlockTakesItsLowNibbleFirstAndCarriesTheHistoryOn)
{
    // Shift 12, filter 0: each sample is its nibble.
    uint8_t block[16] = {0x0C, 0x03, 0x21, 0xF7, 0x80};
    SpuAdpcmHistory history;
    int16_t samples[kSpuBlockSamples];
    SpuDecodeBlock(block, history, samples);
    const int16_t first[] = {1, 2, 7, -1, 0, -8, 0};
    for (size_t i = 0; i < std::size(first); ++i)
    {
        EXPECT_EQ(samples[i], first[i]) << i;
    }
    EXPECT_EQ(history.mNewer, samples[27]);
    EXPECT_EQ(history.mOlder, samples[26]);

    // The next block predicts from the last two samples: filter 1, nibble 0, shift 12.
    uint8_t next[16] = {0x1C, 0x00};
    SpuAdpcmHistory carried{0, 64};
    SpuDecodeBlock(next, carried, samples);
    EXPECT_EQ(samples[0], 60);
    EXPECT_EQ(samples[1], 56);
}

TEST(SpuAdpcm, FiltersAndShiftsBeyondTheLastActAsTheLast)
{
    struct Case
    {
        uint8_t mByte;
        uint8_t mSame;
    };
    const Case cases[] = {{0x5C, 0x4C}, {0xFC, 0x4C}, {0x2D, 0x2C}, {0x2F, 0x2C}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << std::hex << int(c.mByte));
        uint8_t a[16] = {c.mByte, 0, 0x7F, 0x81, 0x44, 0xC3};
        uint8_t b[16] = {c.mSame, 0, 0x7F, 0x81, 0x44, 0xC3};
        SpuAdpcmHistory ha{-300, 1200};
        SpuAdpcmHistory hb{-300, 1200};
        int16_t sa[kSpuBlockSamples];
        int16_t sb[kSpuBlockSamples];
        SpuDecodeBlock(a, ha, sa);
        SpuDecodeBlock(b, hb, sb);
        EXPECT_TRUE(std::equal(sa, sa + kSpuBlockSamples, sb));
    }
}

#include "host/spu2/SpuAdpcm.h"

#include <algorithm>

namespace
{
// Prediction weights in 1/64 for the newer and the older sample.
constexpr int32_t kNewerWeight[kSpuAdpcmFilters] = {0, 60, 115, 98, 122};
constexpr int32_t kOlderWeight[kSpuAdpcmFilters] = {0, 0, -52, -55, -60};
constexpr int32_t kPredictionRounding = 32;
constexpr int kPredictionShift = 6;
constexpr int kNibbleToTop = 12;
} // namespace

int16_t SpuDecodeSample(int nibble, int shift, int filter, SpuAdpcmHistory& history)
{
    // The nibble goes to the top of a 16-bit word, keeping its sign, and is shifted down by the block's shift.
    int32_t value = int32_t(int16_t(uint16_t(uint32_t(nibble & 0xF) << kNibbleToTop))) >> shift;
    value += (history.mNewer * kNewerWeight[filter] + history.mOlder * kOlderWeight[filter] + kPredictionRounding) >>
             kPredictionShift;
    int16_t sample = int16_t(std::clamp<int32_t>(value, INT16_MIN, INT16_MAX));
    history.mOlder = history.mNewer;
    history.mNewer = sample;
    return sample;
}

void SpuDecodeBlock(const uint8_t* block, SpuAdpcmHistory& history, int16_t* samples)
{
    int shift = std::min(block[0] & 0xF, kSpuAdpcmMaxShift);
    int filter = std::min(block[0] >> 4, kSpuAdpcmFilters - 1);
    for (int i = 0; i < kSpuBlockSamples; ++i)
    {
        uint8_t pair = block[2 + i / 2];
        int nibble = (i & 1) ? (pair >> 4) : (pair & 0xF);
        samples[i] = SpuDecodeSample(nibble, shift, filter, history);
    }
}

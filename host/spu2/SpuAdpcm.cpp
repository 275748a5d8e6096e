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

// The nibble goes to the top of a 16-bit word, keeping its sign, and is shifted down by the block's shift; the
// prediction from the two samples before is added and the sum clamped. The history moves on.
inline int32_t Decode(uint32_t nibble, int shift, int32_t newerWeight, int32_t olderWeight, int32_t& older,
                      int32_t& newer)
{
    // Straight to the top of a 32-bit word, then down: the same as through a 16-bit word, in two instructions.
    int32_t value = int32_t(nibble << (kNibbleToTop + 16)) >> (16 + shift);
    value += (newer * newerWeight + older * olderWeight + kPredictionRounding) >> kPredictionShift;
    // One test that is almost never true: the branch stays off the chain from sample to sample, where two
    // conditional moves would lengthen it.
    int32_t sample = value;
    if (uint32_t(value - INT16_MIN) > uint32_t(INT16_MAX - INT16_MIN)) [[unlikely]]
    {
        sample = value < 0 ? INT16_MIN : INT16_MAX;
    }
    older = newer;
    newer = sample;
    return sample;
}
} // namespace

int16_t SpuDecodeSample(int nibble, int shift, int filter, SpuAdpcmHistory& history)
{
    return int16_t(Decode(uint32_t(nibble) & 0xF, shift, kNewerWeight[filter], kOlderWeight[filter], history.mOlder,
                          history.mNewer));
}

void SpuDecodeBlock(const uint8_t* block, SpuAdpcmHistory& history, int16_t* samples)
{
    int shift = std::min(block[0] & 0xF, kSpuAdpcmMaxShift);
    int filter = std::min(block[0] >> 4, kSpuAdpcmFilters - 1);
    // The weights and the history stay in registers for the whole block: the mixer decodes every voice as it plays.
    int32_t newerWeight = kNewerWeight[filter];
    int32_t olderWeight = kOlderWeight[filter];
    int32_t older = history.mOlder;
    int32_t newer = history.mNewer;
    for (int i = 0; i < kSpuBlockSamples; i += 2)
    {
        uint32_t pair = block[2 + i / 2];
        samples[i] = int16_t(Decode(pair & 0xF, shift, newerWeight, olderWeight, older, newer));
        samples[i + 1] = int16_t(Decode(pair >> 4, shift, newerWeight, olderWeight, older, newer));
    }
    history.mOlder = older;
    history.mNewer = newer;
}

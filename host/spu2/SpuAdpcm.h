#pragma once

#include "host/iop/IopKernelApi.h"

#include <cstdint>

// The sound processor's ADPCM sample format: blocks of 16 bytes, each 28 samples. Byte 0 holds the shift (bits 0-3)
// and the prediction filter (bits 4-7), byte 1 the loop flags (IOP_SPU_BLOCK_ in host/iop/IopKernelApi.h), then 14
// bytes of four-bit samples, low nibble first. Decoding is exact integer arithmetic: the processor, the encoder of
// the data tools and the tests share this one decoder, so an encoder that tracks it reproduces the processor's
// output to the sample.

constexpr uint32_t kSpuBlockBytes = IOP_SPU_BLOCK_SIZE;
constexpr int kSpuBlockSamples = IOP_SPU_SAMPLES_PER_BLOCK;
// Filters above the last and shifts above the largest act as the last and the largest.
constexpr int kSpuAdpcmFilters = 5;
constexpr int kSpuAdpcmMaxShift = 12;

// The two samples before the block, carried from block to block (newest first).
struct SpuAdpcmHistory
{
    int32_t mOlder = 0;
    int32_t mNewer = 0;

    bool operator==(const SpuAdpcmHistory&) const = default;
};

// Decodes one block into 28 samples and carries the history on.
void SpuDecodeBlock(const uint8_t* block, SpuAdpcmHistory& history, int16_t* samples);

// One sample from its nibble (-8 to 7), the block's shift and filter, and the history (which it moves on).
int16_t SpuDecodeSample(int nibble, int shift, int filter, SpuAdpcmHistory& history);

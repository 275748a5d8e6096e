#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Measurements of sound, for tests that check what was heard rather than how it was made: a WAV (read with
// SpuReadWav, host/spu2/SpuWavFile.h) or a mix is interleaved 16-bit samples; each measurement takes one channel of
// it over frames [first, first + count).

struct AudioChannel
{
    const std::vector<int16_t>* mSamples;
    int mChannels;
    int mChannel;

    size_t GetFrames() const { return mChannels > 0 ? mSamples->size() / size_t(mChannels) : 0; }
    int32_t At(size_t frame) const { return (*mSamples)[frame * size_t(mChannels) + size_t(mChannel)]; }
};

// Root mean square level, in sample units.
double AudioRms(const AudioChannel& channel, size_t first, size_t count);
// The amplitude of the frequency's component (Goertzel's algorithm), in sample units: a full sine of amplitude A
// measures about A.
double AudioToneAmplitude(const AudioChannel& channel, size_t first, size_t count, double rate, double frequency);
// The first frame from first on whose magnitude reaches the threshold; the channel's frame count when none does.
size_t AudioOnset(const AudioChannel& channel, size_t first, int32_t threshold);
// The last frame whose magnitude reaches the threshold, plus one; 0 when none does.
size_t AudioEnd(const AudioChannel& channel, int32_t threshold);

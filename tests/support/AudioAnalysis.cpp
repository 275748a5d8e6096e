/*
 * Measures one channel of interleaved samples. The level and tone functions cut their window at
 * the channel's end and answer 0 for an empty one; the two edge searches scan for a threshold from
 * opposite ends.
 */
#include "tests/support/AudioAnalysis.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

double AudioRms(const AudioChannel& channel, size_t first, size_t count)
{
    size_t end = std::min(channel.GetFrames(), first + count);
    if (end <= first)
    {
        return 0;
    }
    double sum = 0;
    for (size_t f = first; f < end; ++f)
    {
        double value = channel.At(f);
        sum += value * value;
    }
    return std::sqrt(sum / double(end - first));
}

double AudioToneAmplitude(const AudioChannel& channel, size_t first, size_t count, double rate, double frequency)
{
    size_t end = std::min(channel.GetFrames(), first + count);
    if (end <= first)
    {
        return 0;
    }
    // At a quarter of the rate the cosine is 0, so each step is just the sample minus the value
    // two steps back.
    double coefficient = 2 * std::cos(2 * M_PI * frequency / rate);
    double older = 0;
    double newer = 0;
    for (size_t f = first; f < end; ++f)
    {
        double next = channel.At(f) + coefficient * newer - older;
        older = newer;
        newer = next;
    }
    double power = newer * newer + older * older - coefficient * newer * older;
    // Rounding can push a near-zero power below 0, hence the clamp. A sine of amplitude A sums to
    // about A * n / 2 over n frames, so doubling and dividing by n gives A.
    return 2 * std::sqrt(std::max(power, 0.0)) / double(end - first);
}

size_t AudioOnset(const AudioChannel& channel, size_t first, int32_t threshold)
{
    size_t frames = channel.GetFrames();
    for (size_t f = first; f < frames; ++f)
    {
        if (std::abs(channel.At(f)) >= threshold)
        {
            return f;
        }
    }
    return frames;
}

size_t AudioEnd(const AudioChannel& channel, int32_t threshold)
{
    for (size_t f = channel.GetFrames(); f > 0; --f)
    {
        if (std::abs(channel.At(f - 1)) >= threshold)
        {
            return f;
        }
    }
    return 0;
}

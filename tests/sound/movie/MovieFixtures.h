#pragma once

#include "tools/pss/PssWriter.h"

#include <cmath>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

// The movie fixtures: a committed 64 x 32 MPEG-2 video of 8 pictures at 30 frames per second (made once with
// ffmpeg's test source, so the tests need no encoder), and movies built from it with the ".pss" writer.

inline std::vector<uint8_t> FixtureVideo()
{
    std::ifstream in(std::string(DROVMARK_TEST_DATA) + "/movie/testsrc64x32.m2v", std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A stereo 48 kHz sine of the frequency, amplitude and length.
inline PssSound ToneSound(double frequency, int amplitude, int frames)
{
    PssSound sound;
    for (int i = 0; i < frames; ++i)
    {
        auto sample = int16_t(std::lround(amplitude * std::sin(2 * M_PI * frequency * i / 48000.0)));
        sound.mSamples.push_back(sample);
        sound.mSamples.push_back(sample);
    }
    return sound;
}

inline std::string AsText(const std::vector<uint8_t>& bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

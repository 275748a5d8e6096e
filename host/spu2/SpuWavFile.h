#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// WAV files of 16-bit samples through libsndfile: the sound processor's output written as it is mixed, and whole
// files read or written at once (the data tools' sources, the tests' measurements). Samples are interleaved by
// channel.

struct SpuWavData
{
    int mChannels = 0;
    int mRate = 0;
    std::vector<int16_t> mSamples;

    size_t GetFrames() const { return mChannels > 0 ? mSamples.size() / size_t(mChannels) : 0; }
};

// The largest sound SpuReadWav takes: an hour at 48 kHz, of at most eight channels.
constexpr size_t kSpuWavMaxFrames = size_t(48000) * 3600;
constexpr int kSpuWavMaxChannels = 8;

// Reads a whole file of any format libsndfile knows, converted to 16-bit samples. False, with the reason in error,
// when it cannot be read, holds no channel, is larger than the limits above, or holds fewer frames than its header
// says (whatever the header says, no more memory is taken than the samples really read need).
[[nodiscard]] bool SpuReadWav(const char* path, SpuWavData& data, std::string& error);
// Writes a 16-bit PCM WAV file. False, with the reason in error, when it cannot be written.
[[nodiscard]] bool SpuWriteWav(const char* path, const SpuWavData& data, std::string& error);

// A WAV file written frame by frame; closed (and its header completed) by Close or the destructor.
class SpuWavWriter
{
public:
    SpuWavWriter() = default;
    ~SpuWavWriter();
    SpuWavWriter(const SpuWavWriter&) = delete;
    SpuWavWriter& operator=(const SpuWavWriter&) = delete;

    [[nodiscard]] bool Open(const char* path, int channels, int rate, std::string& error);
    // False once a write failed (a full disc); the file then stays as far as it got.
    bool Write(const int16_t* samples, size_t frames);
    // False when the file could not be completed (its header or its last samples not written).
    bool Close();
    bool IsOpen() const { return mFile != nullptr; }

private:
    void* mFile = nullptr;
    int mChannels = 0;
};

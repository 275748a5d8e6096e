#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Writes ".pss" movies: an MPEG-2 program stream of 2048-byte packs, each holding one packet, with
//   video   stream 0xE0: an MPEG-1/2 video elementary stream, given a sequence end code when it has none;
//   sound   private stream 1 (0xBD), sub-stream number 0: each packet's payload opens with a 4-byte sub-header (the
//           sub-stream number, then three zero bytes); the sound stream itself starts with a 40-byte header of
//           little-endian 32-bit words (0 "MVSH", 1 header size 40, 2 format 1 = 16-bit PCM, 3 sample rate,
//           4 channels, 5 interleave in bytes, 6 to 9 zero), then the samples in units of channels x interleave
//           bytes: 256 left samples, then 256 right ones, for the stereo 48 kHz form the players take; or, with
//           format 2, the sound processor's ADPCM: each channel encoded on its own (block flags 0: the player writes
//           its own loop flags), 512 bytes of each channel in turn, each channel padded with silence to whole units
//           of 1024 bytes;
//   the end  a program end code.
// Sound and video packets are spread over the stream in proportion to their sizes, sound a little ahead, so a
// player finds its sound header in the first packs and can fill its sound loop before the pictures run out.
enum class PssSoundFormat
{
    Pcm = 1,
    Adpcm = 2,
};

struct PssSound
{
    // Interleaved samples, mChannels per frame.
    std::vector<int16_t> mSamples;
    int mRate = 48000;
    int mChannels = 2;
    PssSoundFormat mFormat = PssSoundFormat::Pcm;
};

constexpr uint32_t kPssPackSize = 2048;
constexpr uint32_t kPssInterleave = 512;
constexpr uint32_t kPssSoundHeaderSize = 40;

// The sound stream (header and units) of the samples; the last unit is padded with silence.
std::vector<uint8_t> BuildPssSoundStream(const PssSound& sound);
// The whole program stream; sound may be null for a movie without sound.
std::vector<uint8_t> BuildPss(const std::vector<uint8_t>& video, const PssSound* sound);
// As BuildPss, with the sound stream given as it is (for damaged fixtures).
std::vector<uint8_t> BuildPssFromStreams(const std::vector<uint8_t>& video, const std::vector<uint8_t>& soundStream);

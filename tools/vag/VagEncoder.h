#pragma once

#include "host/spu2/SpuAdpcm.h"
#include "host/spu2/SpuWavFile.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

// The sound processor's ADPCM encoder and the two sound file formats built with it.
//
// Each block of 28 samples is encoded with the filter and shift (of all 65) whose decoded samples lie closest to the
// source, nibble by nibble, through the processor's own decoder (host/spu2/SpuAdpcm.h): the encoder's history is
// exactly the decoder's, so what it reports it made is what the processor plays.
//
// Samples (".vag"): a 64-byte header, little-endian: "VAGp", u32 version 64 at +4, u32 bytes of one channel at +12,
// u16 sample rate at +16, u16 stereo flag at +30, the rest zero; then the left channel's blocks and, for stereo, the
// right channel's. The last block of each channel carries loop end and repeat; a looped sample also carries loop
// start on the block where its loop begins.
//
// Streams (".mss"): a 2048-byte header: "MCSS", u32 0x10000 at +4, u32 data size (all channels) at +12, u16 rate at
// +16, u8 tracks at +20, u8 channels at +22, u32 interleave 2048 at +24, the rest zero; then 2048 bytes of each
// channel in turn, over and over. Every block's flags are 0 (the player sets its own); each channel is padded with
// silence to a whole number of 2048-byte pieces.

using VagBlock = std::array<uint8_t, kSpuBlockBytes>;

constexpr uint32_t kVagHeaderSize = 64;
constexpr uint32_t kVagVersion = 64;
constexpr uint32_t kStreamHeaderSize = 2048;
constexpr uint32_t kStreamVersion = 0x10000;
constexpr uint32_t kStreamInterleave = 2048;
// The most channels a stream may have: the player keeps eight buffers per stream.
constexpr int kStreamMaxChannels = 8;

// A block of the given filter, shift, flags and 28 nibbles (-8 to 7), for tests that need exact data.
VagBlock VagRawBlock(int filter, int shift, uint8_t flags, const std::array<int, kSpuBlockSamples>& nibbles);

// Encodes one block of 28 samples from the history, which moves on as the decoder's would; the decoded samples go to
// decoded when it is given. Only the first filters prediction filters are tried (1: none, for data that decoders
// rounding their predictions differently must decode alike).
VagBlock VagEncodeBlock(const int16_t* samples, SpuAdpcmHistory& history, uint8_t flags, int16_t* decoded = nullptr,
                        int filters = kSpuAdpcmFilters);

// One channel of interleaved samples (every stride-th, from the first) as blocks, the last one padded with zeros.
// Flags: none (a stream), or a sample's: loop end and repeat on the last block, loop start on the block of loopStart
// when loopStart >= 0. The decoded samples go to decoded when given (one per source sample, padding left out).
struct VagChannelOptions
{
    bool mSampleFlags = true;
    int64_t mLoopStart = -1;
    int mFilters = kSpuAdpcmFilters;
};
std::vector<uint8_t> VagEncodeChannel(const int16_t* samples, size_t frames, int stride,
                                      const VagChannelOptions& options, std::vector<int16_t>* decoded = nullptr);

// The whole files from 16-bit sound. False, with the reason, for what the format cannot hold: a sample of more than
// two channels, a stream of more than eight or with a track count that does not divide them, a rate above 65535, a
// loop start outside the sound, no sound at all.
struct VagOptions
{
    int64_t mLoopStart = -1;
};
[[nodiscard]] bool VagBuildSample(const SpuWavData& sound, const VagOptions& options, std::vector<uint8_t>& file,
                                  std::string& error);
[[nodiscard]] bool VagBuildStream(const SpuWavData& sound, int tracks, std::vector<uint8_t>& file, std::string& error);

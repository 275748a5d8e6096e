/*
 * Encodes 16-bit sound as ADPCM blocks and wraps them in a sample or stream file. The two build
 * functions check the sound, then encode each channel by itself; a channel is cut into blocks of
 * 28 samples, and each block tries the filters and shifts, choosing nibbles one at a time. The
 * decoder history links it all: a block starts from the history the chosen encoding of the
 * previous one left, so blocks must be encoded in playing order. The output file is touched after
 * the checks have passed.
 */
#include "tools/vag/VagEncoder.h"

#include "host/iop/IopKernelApi.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace
{
constexpr int kMinNibble = -8;
constexpr int kMaxNibble = 7;
// A nibble counts for 1 << (12 - shift): 4096 at shift 0, 1 at shift 12. A larger shift would make
// the shift count in Nearest negative.
constexpr int kNibbleStepShift = 12;
constexpr uint8_t kSampleEndFlags = IOP_SPU_BLOCK_LOOP_END | IOP_SPU_BLOCK_REPEAT;
constexpr uint32_t kMaxRate = 0xFFFF;

// Offsets in the headers.
constexpr size_t kVagVersionAt = 4;
constexpr size_t kVagSizeAt = 12;
constexpr size_t kVagRateAt = 16;
constexpr size_t kVagStereoAt = 30;
constexpr size_t kStreamVersionAt = 4;
constexpr size_t kStreamSizeAt = 12;
constexpr size_t kStreamRateAt = 16;
constexpr size_t kStreamTracksAt = 20;
constexpr size_t kStreamChannelsAt = 22;
constexpr size_t kStreamInterleaveAt = 24;

struct Choice
{
    VagBlock mBlock = {};
    int16_t mDecoded[kSpuBlockSamples] = {};
    SpuAdpcmHistory mHistory;
    // Starts at the maximum so that the first trial in VagEncodeBlock replaces it.
    int64_t mError = std::numeric_limits<int64_t>::max();
};

// The nibble whose decoded sample lies closest to the target, and that sample; the history moves on with it.
int Nearest(int32_t target, int shift, int filter, SpuAdpcmHistory& history, int16_t& decoded)
{
    // Decoding nibble 0 gives the prediction (clamped); the nibble nearest to the rest is the first guess, and its
    // neighbours are tried too, since the shift rounds down. A clamped prediction needs every nibble tried.
    SpuAdpcmHistory probe = history;
    int32_t predicted = SpuDecodeSample(0, shift, filter, probe);
    int first = kMinNibble;
    int last = kMaxNibble;
    if (predicted > INT16_MIN && predicted < INT16_MAX)
    {
        int32_t step = 1 << (kNibbleStepShift - shift);
        // Half a step, signed like the difference, rounds to the nearest nibble. For target 1000,
        // prediction 100 and shift 4 the step is 256 and the guess (900 + 128) / 256 = 4; of 3, 4
        // and 5, nibble 4 wins by decoding to 1124, 124 away.
        int32_t guess = (target - predicted + (target >= predicted ? step / 2 : -step / 2)) / step;
        // A guess beyond the range clamps both ends to the same nibble, so the loop below still
        // tries one: a guess of 40 tries 7.
        first = std::clamp(guess - 1, kMinNibble, kMaxNibble);
        last = std::clamp(guess + 1, kMinNibble, kMaxNibble);
    }
    int best = first;
    int64_t bestError = std::numeric_limits<int64_t>::max();
    for (int nibble = first; nibble <= last; ++nibble)
    {
        SpuAdpcmHistory trial = history;
        int32_t value = SpuDecodeSample(nibble, shift, filter, trial);
        // Two 16-bit values can differ by 65535, whose square, 4294836225, does not fit 32 bits.
        int64_t error = int64_t(value - target) * int64_t(value - target);
        if (error < bestError)
        {
            bestError = error;
            best = nibble;
        }
    }
    // The trials worked on copies; this decode is the one that moves the caller's history.
    decoded = SpuDecodeSample(best, shift, filter, history);
    return best;
}

// Low byte first: 22050 (0x5622) is stored as 22 56. The bytes must already exist, so the header
// is sized before its fields are put. Bits above 16 are dropped.
void PutU16(std::vector<uint8_t>& bytes, size_t at, uint32_t value)
{
    bytes[at] = uint8_t(value);
    bytes[at + 1] = uint8_t(value >> 8);
}

void PutU32(std::vector<uint8_t>& bytes, size_t at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
    {
        bytes[at + size_t(i)] = uint8_t(value >> (8 * i));
    }
}

bool CheckSound(const SpuWavData& sound, std::string& error)
{
    if (sound.mChannels <= 0 || sound.GetFrames() == 0)
    {
        error = "the sound is empty";
        return false;
    }
    // The sign is tested before the cast, which would turn a negative rate into a huge one.
    if (sound.mRate <= 0 || uint32_t(sound.mRate) > kMaxRate)
    {
        error = "the sample rate " + std::to_string(sound.mRate) + " does not fit the header (1 to 65535)";
        return false;
    }
    return true;
}
} // namespace

VagBlock VagRawBlock(int filter, int shift, uint8_t flags, const std::array<int, kSpuBlockSamples>& nibbles)
{
    VagBlock block = {};
    block[0] = uint8_t(((filter & 0xF) << 4) | (shift & 0xF));
    block[1] = flags;
    for (int i = 0; i < kSpuBlockSamples; ++i)
    {
        // Two nibbles share a byte, the earlier in the low half: 3 then -2 gives 0xE3. The OR
        // relies on the block starting as zeros.
        block[size_t(2 + i / 2)] |= uint8_t((nibbles[size_t(i)] & 0xF) << ((i & 1) * 4));
    }
    return block;
}

// Tries the combinations in order and keeps the lowest sum of squared errors; on a tie the lower
// filter, then the lower shift, stays. The choice looks at this block alone, not at how its
// history suits the next one.
VagBlock VagEncodeBlock(const int16_t* samples, SpuAdpcmHistory& history, uint8_t flags, int16_t* decoded, int filters)
{
    Choice best;
    for (int filter = 0; filter < std::clamp(filters, 1, kSpuAdpcmFilters); ++filter)
    {
        for (int shift = 0; shift <= kSpuAdpcmMaxShift; ++shift)
        {
            Choice trial;
            trial.mHistory = history;
            trial.mError = 0;
            std::array<int, kSpuBlockSamples> nibbles = {};
            // Stops once the trial can no longer win. Its error is then not below the best, so its
            // unfinished nibbles are not used.
            for (int i = 0; i < kSpuBlockSamples && trial.mError < best.mError; ++i)
            {
                nibbles[size_t(i)] = Nearest(samples[i], shift, filter, trial.mHistory, trial.mDecoded[i]);
                int64_t difference = int64_t(trial.mDecoded[i]) - samples[i];
                trial.mError += difference * difference;
            }
            if (trial.mError < best.mError)
            {
                trial.mBlock = VagRawBlock(filter, shift, flags, nibbles);
                best = trial;
            }
        }
    }
    history = best.mHistory;
    if (decoded)
    {
        std::copy(best.mDecoded, best.mDecoded + kSpuBlockSamples, decoded);
    }
    return best.mBlock;
}

std::vector<uint8_t> VagEncodeChannel(const int16_t* samples, size_t frames, int stride,
                                      const VagChannelOptions& options, std::vector<int16_t>* decoded)
{
    // Rounds up: 100 frames make (100 + 27) / 28 = 4 blocks, the last with 16 samples and 12
    // zeros.
    size_t blocks = (frames + kSpuBlockSamples - 1) / kSpuBlockSamples;
    std::vector<uint8_t> bytes;
    bytes.reserve(blocks * kSpuBlockBytes);
    if (decoded)
    {
        decoded->clear();
    }
    SpuAdpcmHistory history;
    // A loop can start at a block boundary, so frame 60 rounds down to block 2, which begins at
    // frame 56. The test for a negative start matters because -1 / 28 is 0 and would mark the
    // first block.
    int64_t loopBlock = options.mLoopStart >= 0 ? options.mLoopStart / kSpuBlockSamples : -1;
    for (size_t b = 0; b < blocks; ++b)
    {
        int16_t source[kSpuBlockSamples] = {};
        size_t count = std::min<size_t>(kSpuBlockSamples, frames - b * kSpuBlockSamples);
        for (size_t i = 0; i < count; ++i)
        {
            source[i] = samples[(b * kSpuBlockSamples + i) * size_t(stride)];
        }
        uint8_t flags = 0;
        if (options.mSampleFlags)
        {
            // A sound of a single block can carry the end and start flags together.
            flags |= b + 1 == blocks ? kSampleEndFlags : 0;
            flags |= int64_t(b) == loopBlock ? IOP_SPU_BLOCK_LOOP_START : 0;
        }
        int16_t made[kSpuBlockSamples];
        VagBlock block = VagEncodeBlock(source, history, flags, made, options.mFilters);
        bytes.insert(bytes.end(), block.begin(), block.end());
        if (decoded)
        {
            decoded->insert(decoded->end(), made, made + count);
        }
    }
    return bytes;
}

bool VagBuildSample(const SpuWavData& sound, const VagOptions& options, std::vector<uint8_t>& file, std::string& error)
{
    if (!CheckSound(sound, error))
    {
        return false;
    }
    if (sound.mChannels > 2)
    {
        error = "a sample has one or two channels, not " + std::to_string(sound.mChannels);
        return false;
    }
    // Frames count from 0, so a start equal to the frame count is already outside.
    if (options.mLoopStart >= int64_t(sound.GetFrames()))
    {
        error = "the loop starts after the sound's end";
        return false;
    }
    VagChannelOptions channel;
    channel.mLoopStart = options.mLoopStart;
    std::vector<uint8_t> data[2];
    for (int c = 0; c < sound.mChannels; ++c)
    {
        data[c] = VagEncodeChannel(sound.mSamples.data() + c, sound.GetFrames(), sound.mChannels, channel);
    }
    file.assign(kVagHeaderSize, 0);
    std::memcpy(file.data(), "VAGp", 4);
    PutU32(file, kVagVersionAt, kVagVersion);
    // The size of one channel; both have the same, coming from the same number of frames.
    PutU32(file, kVagSizeAt, uint32_t(data[0].size()));
    PutU16(file, kVagRateAt, uint32_t(sound.mRate));
    PutU16(file, kVagStereoAt, sound.mChannels == 2 ? 1 : 0);
    for (int c = 0; c < sound.mChannels; ++c)
    {
        file.insert(file.end(), data[c].begin(), data[c].end());
    }
    return true;
}

bool VagBuildStream(const SpuWavData& sound, int tracks, std::vector<uint8_t>& file, std::string& error)
{
    if (!CheckSound(sound, error))
    {
        return false;
    }
    if (sound.mChannels > kStreamMaxChannels)
    {
        error = "a stream has at most 8 channels, not " + std::to_string(sound.mChannels);
        return false;
    }
    // The test for zero comes first because the remainder would divide by it. Eight channels make
    // 1, 2, 4 or 8 tracks.
    if (tracks <= 0 || sound.mChannels % tracks != 0)
    {
        error =
            "the " + std::to_string(sound.mChannels) + " channels do not make " + std::to_string(tracks) + " tracks";
        return false;
    }
    VagChannelOptions channel;
    channel.mSampleFlags = false;
    std::vector<std::vector<uint8_t>> data;
    size_t pieces = 0;
    for (int c = 0; c < sound.mChannels; ++c)
    {
        data.push_back(VagEncodeChannel(sound.mSamples.data() + c, sound.GetFrames(), sound.mChannels, channel));
        // The channels encode to equal sizes, so the last value holds for all. For 5000 stereo
        // frames, 179 blocks or 2864 bytes need 2 pieces: 4096 bytes a channel and 8192 in the
        // size field.
        pieces = (data.back().size() + kStreamInterleave - 1) / kStreamInterleave;
    }
    // Silence pads each channel to whole pieces: blocks of zeros decode to zeros.
    for (std::vector<uint8_t>& bytes : data)
    {
        bytes.resize(pieces * kStreamInterleave, 0);
    }
    uint32_t size = uint32_t(pieces * kStreamInterleave * size_t(sound.mChannels));
    file.assign(kStreamHeaderSize, 0);
    std::memcpy(file.data(), "MCSS", 4);
    PutU32(file, kStreamVersionAt, kStreamVersion);
    PutU32(file, kStreamSizeAt, size);
    PutU16(file, kStreamRateAt, uint32_t(sound.mRate));
    file[kStreamTracksAt] = uint8_t(tracks);
    file[kStreamChannelsAt] = uint8_t(sound.mChannels);
    PutU32(file, kStreamInterleaveAt, kStreamInterleave);
    for (size_t piece = 0; piece < pieces; ++piece)
    {
        for (const std::vector<uint8_t>& bytes : data)
        {
            // Stays within each channel's data because the padding above made it exactly this many
            // pieces long.
            file.insert(file.end(), bytes.begin() + ptrdiff_t(piece * kStreamInterleave),
                        bytes.begin() + ptrdiff_t((piece + 1) * kStreamInterleave));
        }
    }
    return true;
}

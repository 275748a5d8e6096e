/*
 * Builds a movie stream in memory by appending bytes to vectors. Samples are first turned into a
 * sound stream with its own header; then a loop cuts that stream and the video into packs, picking
 * whichever is due next. At that stage both streams are plain bytes, so a pack may begin in the
 * middle of a picture or a sample block. PutPack alone decides how many bytes a pack takes, and
 * the loop must advance by what it returns.
 */
#include "tools/pss/PssWriter.h"

#include "tools/vag/VagEncoder.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace
{
constexpr uint8_t kVideoId = 0xE0;
constexpr uint8_t kPrivateStream1Id = 0xBD;
constexpr uint8_t kPaddingId = 0xBE;
constexpr uint32_t kPackHeaderSize = 14;
constexpr uint32_t kPacketHeaderSize = 6;
constexpr uint32_t kPesFlagsSize = 3;
constexpr uint32_t kSubHeaderSize = 4;
// 2048 - 14 - 6 - 3 leaves 2025 bytes for a video payload; a sound payload gets 2021, as its
// sub-header comes out of the same room.
constexpr uint32_t kPayloadRoom = kPssPackSize - kPackHeaderSize - kPacketHeaderSize - kPesFlagsSize;
// The mux rate field, in units of 50 bytes per second.
constexpr uint32_t kMuxRate = 7000;
constexpr uint32_t kSamplesPerBlock = kPssInterleave / 2;
// ADPCM channels are padded to whole units of this many bytes, the amount the players move at a time.
constexpr uint32_t kAdpcmUnit = 1024;
// The sound leads the video by this share of the stream.
constexpr double kSoundLead = 0.05;

void PutWord(std::vector<uint8_t>& out, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
    {
        out.push_back(uint8_t(value >> (8 * i)));
    }
}

// The rate is split over three bytes, with two set marker bits below it: 7000 gives 0x00, 0x6D,
// 0x63.
void PutPackHeader(std::vector<uint8_t>& out)
{
    // MPEG-2 pack header: a zero system clock (the players do not read it), the mux rate, no stuffing.
    const uint8_t header[kPackHeaderSize] = {0x00,
                                             0x00,
                                             0x01,
                                             0xBA,
                                             0x44,
                                             0x00,
                                             0x04,
                                             0x00,
                                             0x04,
                                             0x01,
                                             uint8_t(kMuxRate >> 14),
                                             uint8_t(kMuxRate >> 6),
                                             uint8_t((kMuxRate << 2) | 3),
                                             0xF8};
    out.insert(out.end(), header, header + kPackHeaderSize);
}

void PutPacketHeader(std::vector<uint8_t>& out, uint8_t id, uint32_t length)
{
    const uint8_t header[kPacketHeaderSize] = {0x00, 0x00, 0x01, id, uint8_t(length >> 8), uint8_t(length)};
    out.insert(out.end(), header, header + kPacketHeaderSize);
}

// One pack holding up to the payload room of the stream's bytes from at; answers the bytes it took.
size_t PutPack(std::vector<uint8_t>& out, uint8_t id, const std::vector<uint8_t>& stream, size_t at)
{
    PutPackHeader(out);
    uint32_t subHeader = id == kPrivateStream1Id ? kSubHeaderSize : 0;
    // at must not lie past the end of the stream, or the unsigned subtraction wraps.
    size_t take = std::min(stream.size() - at, size_t(kPayloadRoom - subHeader));
    uint32_t left = kPayloadRoom - subHeader - uint32_t(take);
    // With 2022 video bytes remaining, 3 bytes of room are left: take drops to 2019 and left
    // becomes 6, a padding packet with no content. The 3 bytes held back open the next pack.
    if (left > 0 && left < kPacketHeaderSize)
    {
        // Too little room for a padding packet: leave a full one's worth.
        take -= kPacketHeaderSize - left;
        left = kPacketHeaderSize;
    }
    PutPacketHeader(out, id, uint32_t(kPesFlagsSize + subHeader + take));
    out.push_back(0x81); // MPEG-2 packet header, original
    out.push_back(0x00); // no time stamps
    out.push_back(0x00);
    if (subHeader)
    {
        const uint8_t sub[kSubHeaderSize] = {0, 0, 0, 0};
        out.insert(out.end(), sub, sub + kSubHeaderSize);
    }
    out.insert(out.end(), stream.begin() + ptrdiff_t(at), stream.begin() + ptrdiff_t(at + take));
    if (left > 0)
    {
        // left includes the padding packet's own header, so its length field is 6 less. The
        // padding keeps a pack at exactly 2048 bytes.
        PutPacketHeader(out, kPaddingId, left - kPacketHeaderSize);
        out.insert(out.end(), left - kPacketHeaderSize, 0xFF);
    }
    return take;
}

bool HasEndCode(const std::vector<uint8_t>& video)
{
    static const uint8_t kEnd[4] = {0x00, 0x00, 0x01, 0xB7};
    return video.size() >= 4 && std::memcmp(video.data() + video.size() - 4, kEnd, 4) == 0;
}

// Each channel encoded and padded to whole units, then interleave bytes of each channel in turn.
void PutAdpcm(std::vector<uint8_t>& out, const PssSound& sound, uint32_t channels)
{
    // Samples after the last whole frame are dropped: 5 stereo samples make 2 frames. The caller
    // makes channels at least 1, which encoded[0] below also relies on.
    size_t frames = sound.mSamples.size() / channels;
    VagChannelOptions options;
    options.mSampleFlags = false;
    std::vector<std::vector<uint8_t>> encoded;
    for (uint32_t channel = 0; channel < channels; ++channel)
    {
        std::vector<uint8_t> data =
            frames > 0 ? VagEncodeChannel(sound.mSamples.data() + channel, frames, int(channels), options)
                       : std::vector<uint8_t>{};
        // Rounds up: 1040 bytes become 2048, and an empty channel stays empty. A unit is two
        // interleave blocks, so the copies below end exactly at the end of the data.
        data.resize((data.size() + kAdpcmUnit - 1) / kAdpcmUnit * kAdpcmUnit, 0);
        encoded.push_back(std::move(data));
    }
    // The first channel's size bounds the loop for all channels, so their padded lengths must be
    // equal.
    for (size_t at = 0; at < encoded[0].size(); at += kPssInterleave)
    {
        for (const std::vector<uint8_t>& data : encoded)
        {
            out.insert(out.end(), data.begin() + ptrdiff_t(at), data.begin() + ptrdiff_t(at + kPssInterleave));
        }
    }
}
} // namespace

std::vector<uint8_t> BuildPssSoundStream(const PssSound& sound)
{
    std::vector<uint8_t> out;
    uint32_t channels = uint32_t(std::max(sound.mChannels, 1));
    PutWord(out, 0x4853564D); // "MVSH"
    PutWord(out, kPssSoundHeaderSize);
    PutWord(out, uint32_t(sound.mFormat));
    PutWord(out, uint32_t(sound.mRate));
    PutWord(out, channels);
    PutWord(out, kPssInterleave);
    for (int i = 0; i < 4; ++i)
    {
        PutWord(out, 0);
    }
    if (sound.mFormat == PssSoundFormat::Adpcm)
    {
        PutAdpcm(out, sound, channels);
        return out;
    }
    size_t frames = sound.mSamples.size() / channels;
    // 300 stereo frames make two units: in the second, each channel has 44 real samples and 212 of
    // silence.
    for (size_t first = 0; first < frames; first += kSamplesPerBlock)
    {
        for (uint32_t channel = 0; channel < channels; ++channel)
        {
            for (uint32_t i = 0; i < kSamplesPerBlock; ++i)
            {
                size_t frame = first + i;
                int16_t sample = frame < frames ? sound.mSamples[frame * channels + channel] : 0;
                out.push_back(uint8_t(uint16_t(sample)));
                out.push_back(uint8_t(uint16_t(sample) >> 8));
            }
        }
    }
    return out;
}

std::vector<uint8_t> BuildPssFromStreams(const std::vector<uint8_t>& video, const std::vector<uint8_t>& soundStream)
{
    std::vector<uint8_t> videoStream = video;
    // From here on the video stream holds at least four bytes, so the division by its size below
    // never meets zero, even for an empty video.
    if (!HasEndCode(videoStream))
    {
        const uint8_t end[4] = {0x00, 0x00, 0x01, 0xB7};
        videoStream.insert(videoStream.end(), end, end + 4);
    }
    std::vector<uint8_t> out;
    size_t videoAt = 0;
    size_t soundAt = 0;
    while (videoAt < videoStream.size() || soundAt < soundStream.size())
    {
        double videoDone = double(videoAt) / double(videoStream.size());
        double soundDone = soundStream.empty() ? 1.0 : double(soundAt) / double(soundStream.size()) - kSoundLead;
        // With 100000 bytes of sound, three sound packs go out before the first video pack: at
        // 4042 bytes soundDone is -0.0096, at 6063 it is 0.0106. Once one stream is used up, the
        // other takes the remaining packs.
        bool soundNext = soundAt < soundStream.size() && (videoAt >= videoStream.size() || soundDone <= videoDone);
        if (soundNext)
        {
            soundAt += PutPack(out, kPrivateStream1Id, soundStream, soundAt);
        }
        else
        {
            videoAt += PutPack(out, kVideoId, videoStream, videoAt);
        }
    }
    const uint8_t programEnd[4] = {0x00, 0x00, 0x01, 0xB9};
    out.insert(out.end(), programEnd, programEnd + 4);
    return out;
}

// A null sound gives an empty stream and so no sound packs, while a sound without samples still
// yields its header and one pack to carry it.
std::vector<uint8_t> BuildPss(const std::vector<uint8_t>& video, const PssSound* sound)
{
    return BuildPssFromStreams(video, sound ? BuildPssSoundStream(*sound) : std::vector<uint8_t>{});
}

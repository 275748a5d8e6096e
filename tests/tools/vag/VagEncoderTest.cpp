/*
 * Checks the ADPCM encoder from single blocks up to whole sample and stream files, and then the
 * command-line program that writes them. The sounds come mainly from Tones; what the encoder makes
 * of them is read back by Decode and judged by exact comparison or by SignalToError. Decode rests
 * on the sound processor's own SpuDecodeBlock, so one test plays a file through a whole
 * SoundProcessor and another has ffmpeg decode the same blocks as an independent witness. The
 * tests that run programs go through RunCommand and work in a temporary folder of their own.
 */
#include "tools/vag/VagEncoder.h"

#include "host/adapters/HostFolderDevice.h"
#include "host/spu2/SoundProcessor.h"
#include "tests/support/AudioAnalysis.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <sys/wait.h>

namespace
{
// The flags of a channel's last block. A voice that reaches them marks its end and goes on at its
// loop address, which is how the one-shot in the playback test comes to its rest block.
constexpr uint8_t kEndRepeat = IOP_SPU_BLOCK_LOOP_END | IOP_SPU_BLOCK_REPEAT;

// Puts the number together from its least significant byte up, so the result does not depend on
// the host's byte order. The caller makes sure that at + 3 lies inside the bytes, usually by
// asserting the file's size first.
uint32_t U32(const std::vector<uint8_t>& bytes, size_t at)
{
    return uint32_t(bytes[at]) | uint32_t(bytes[at + 1]) << 8 | uint32_t(bytes[at + 2]) << 16 |
           uint32_t(bytes[at + 3]) << 24;
}

// Widened to 32 bits so that it compares directly with the tests' unsigned values.
uint32_t U16(const std::vector<uint8_t>& bytes, size_t at)
{
    return uint32_t(bytes[at]) | uint32_t(bytes[at + 1]) << 8;
}

// A sound of the given frames, channel c a sine of frequencies[c] at half scale.
SpuWavData Tones(int rate, size_t frames, const std::vector<double>& frequencies)
{
    SpuWavData sound;
    sound.mRate = rate;
    sound.mChannels = int(frequencies.size());
    // The phase comes from the frame number and is not summed up, so long sounds do not drift.
    // With no frames the sound is empty but keeps its rate and channel count, as the refusal test
    // needs.
    for (size_t f = 0; f < frames; ++f)
    {
        for (double frequency : frequencies)
        {
            // Samples are interleaved: frame 0 of each channel, then frame 1. A peak of 16000 out
            // of 32767 leaves the codec headroom.
            sound.mSamples.push_back(int16_t(std::lround(16000 * std::sin(2 * M_PI * frequency * double(f) / rate))));
        }
    }
    return sound;
}

// Decodes blocks one after the other from silence, as a voice plays them.
std::vector<int16_t> Decode(const uint8_t* bytes, size_t size)
{
    std::vector<int16_t> samples;
    // Each block is predicted from the samples before it, so the history lives outside the loop.
    // It also means that one call must get one channel's blocks only, in order.
    SpuAdpcmHistory history;
    int16_t block[kSpuBlockSamples];
    // 16 bytes give 28 samples; a tail shorter than a block is left out.
    for (size_t at = 0; at + kSpuBlockBytes <= size; at += kSpuBlockBytes)
    {
        SpuDecodeBlock(bytes + at, history, block);
        samples.insert(samples.end(), block, block + kSpuBlockSamples);
    }
    return samples;
}

// The ratio of the source's energy to the error's, in decibels: an error with a ten-thousandth of
// the energy gives 40. Both vectors must hold at least count samples, and decoded ones are often
// longer because the last block is padded.
double SignalToError(const std::vector<int16_t>& source, const std::vector<int16_t>& decoded, size_t count)
{
    double signal = 0;
    double error = 0;
    for (size_t i = 0; i < count; ++i)
    {
        signal += double(source[i]) * source[i];
        error += (double(decoded[i]) - source[i]) * (double(decoded[i]) - source[i]);
    }
    // An exact match would divide by zero; infinity passes any lower limit instead.
    return error == 0 ? INFINITY : 10 * std::log10(signal / error);
}

// One channel of interleaved samples.
std::vector<int16_t> Channel(const SpuWavData& sound, int channel)
{
    std::vector<int16_t> samples;
    for (size_t f = 0; f < sound.GetFrames(); ++f)
    {
        // Frame 2 of the right channel of a stereo sound is sample 2 * 2 + 1 = 5.
        samples.push_back(sound.mSamples[f * size_t(sound.mChannels) + size_t(channel)]);
    }
    return samples;
}
} // namespace

TEST(VagEncoder, ARawBlockHoldsItsNibblesAsTheProcessorDecodesThem)
{
    std::array<int, kSpuBlockSamples> nibbles = {};
    nibbles[0] = 7;
    nibbles[1] = -8;
    nibbles[2] = -1;
    // Filter 0 and shift 0: nothing is predicted and each nibble becomes the top four bits of its
    // sample.
    VagBlock block = VagRawBlock(0, 0, kEndRepeat, nibbles);
    EXPECT_EQ(block[0], 0x00);
    EXPECT_EQ(block[1], kEndRepeat);
    std::vector<int16_t> samples = Decode(block.data(), block.size());
    // 7 * 4096 = 28672, -8 * 4096 = -32768 and -1 * 4096 = -4096. The fourth sample is 0 straight
    // after -4096, which shows that no prediction carries over.
    EXPECT_EQ(samples[0], 28672);
    EXPECT_EQ(samples[1], -32768);
    EXPECT_EQ(samples[2], -4096);
    EXPECT_EQ(samples[3], 0);
    // The filter goes in the upper four bits of the first byte and the shift in the lower four: 3
    // and 10 make 0x3A.
    EXPECT_EQ(VagRawBlock(3, 10, 0, nibbles)[0], 0x3A);
}

// Demands equality to the sample, not closeness. The encoder chooses each block from the history
// it believes the decoder has, so the smallest difference in rounding or limiting would carry on
// into later blocks.
TEST(VagEncoder, WhatTheEncoderSaysItMadeIsWhatTheDecoderPlays)
{
    // A fixed seed gives the same noise in each run, so a failure can be repeated.
    std::mt19937 random(17);
    struct Case
    {
        const char* mName;
        std::vector<int16_t> mSamples;
    };
    // Neither 1000 nor 2000 is a multiple of 28, so each case also ends in a partly filled block.
    std::vector<Case> cases = {{"silence", std::vector<int16_t>(1000, 0)}};
    cases.push_back({"tone", Channel(Tones(22050, 2000, {1000}), 0)});
    std::vector<int16_t> noise(2000);
    for (int16_t& s : noise)
    {
        s = int16_t(random());
    }
    cases.push_back({"full-scale noise", noise});
    std::vector<int16_t> square(2000);
    for (size_t i = 0; i < square.size(); ++i)
    {
        // Swings over the whole range, where a prediction can overshoot 16 bits and both sides
        // have to limit it alike. Since 37 is not a multiple of 28, the edges fall at changing
        // places in the blocks.
        square[i] = (i / 37) % 2 ? INT16_MAX : INT16_MIN;
    }
    cases.push_back({"full-scale square", square});
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mName);
        std::vector<int16_t> made;
        std::vector<uint8_t> bytes = VagEncodeChannel(c.mSamples.data(), c.mSamples.size(), 1, {}, &made);
        // Rounded up to whole blocks: 1000 samples take (1000 + 27) / 28 = 36 blocks, or 576
        // bytes.
        ASSERT_EQ(bytes.size(), (c.mSamples.size() + 27) / 28 * 16);
        // The encoder's account is cut to the source's length, while the decoder also plays the
        // padding: 1000 samples against 1008. The comparison below therefore runs over made alone.
        ASSERT_EQ(made.size(), c.mSamples.size());
        std::vector<int16_t> decoded = Decode(bytes.data(), bytes.size());
        EXPECT_TRUE(std::equal(made.begin(), made.end(), decoded.begin()));
    }
}

TEST(VagEncoder, EncodedSoundStaysWithinTheCodecsError)
{
    struct Case
    {
        const char* mName;
        std::vector<int16_t> mSamples;
        // The least signal-to-error ratio accepted, in decibels.
        double mLeast;
    };
    std::vector<int16_t> silence(500, 0);
    // The limits differ because a tone that is slow against its rate is easier to predict: 100 Hz
    // has to reach 55 dB, 5 kHz at 48000 Hz only 35.
    const Case cases[] = {
        {"1 kHz at 22050 Hz", Channel(Tones(22050, 22050, {1000}), 0), 40},
        {"100 Hz at 22050 Hz", Channel(Tones(22050, 22050, {100}), 0), 55},
        {"5 kHz at 48000 Hz", Channel(Tones(48000, 48000, {5000}), 0), 35},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mName);
        std::vector<int16_t> made;
        VagEncodeChannel(c.mSamples.data(), c.mSamples.size(), 1, {}, &made);
        EXPECT_GE(SignalToError(c.mSamples, made, c.mSamples.size()), c.mLeast);
        // Prediction is what buys the quality: without it the same data is far worse.
        VagChannelOptions plain;
        // A single filter leaves the encoder with filter 0, the one that predicts nothing.
        plain.mFilters = 1;
        std::vector<int16_t> unpredicted;
        VagEncodeChannel(c.mSamples.data(), c.mSamples.size(), 1, plain, &unpredicted);
        EXPECT_LT(SignalToError(c.mSamples, unpredicted, c.mSamples.size()),
                  SignalToError(c.mSamples, made, c.mSamples.size()));
    }
    std::vector<int16_t> made;
    VagEncodeChannel(silence.data(), silence.size(), 1, {}, &made);
    // Silence is checked sample by sample, as a ratio to a signal without energy would say nothing
    // about how large an error is.
    EXPECT_TRUE(std::all_of(made.begin(), made.end(), [](int16_t s) { return s == 0; }));
}

TEST(VagEncoder, ASampleFileHoldsItsHeaderThenEachChannelEndingOnLoopEndAndRepeat)
{
    struct Case
    {
        const char* mName;
        SpuWavData mSound;
        // The frame the loop starts from, or -1 for a one-shot.
        int64_t mLoop;
    };
    const Case cases[] = {
        {"mono one-shot", Tones(22050, 2205, {1000}), -1},
        {"stereo one-shot", Tones(22050, 100, {1000, 2000}), -1},
        {"mono looped from frame 60", Tones(44100, 300, {440}), 60},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mName);
        std::vector<uint8_t> file;
        std::string error;
        ASSERT_TRUE(VagBuildSample(c.mSound, VagOptions{c.mLoop}, file, error)) << error;
        // 2205 frames make 79 blocks, 100 make 4 and 300 make 11.
        size_t blocks = (c.mSound.GetFrames() + 27) / 28;
        uint32_t channelBytes = uint32_t(blocks * 16);
        ASSERT_EQ(file.size(), kVagHeaderSize + channelBytes * size_t(c.mSound.mChannels));
        EXPECT_EQ(std::memcmp(file.data(), "VAGp", 4), 0);
        EXPECT_EQ(U32(file, 4), 64u);
        // The size field counts one channel, not the whole file: the stereo case stores 64
        // although 128 bytes of data follow the header.
        EXPECT_EQ(U32(file, 12), channelBytes);
        EXPECT_EQ(U16(file, 16), uint32_t(c.mSound.mRate));
        EXPECT_EQ(U16(file, 30), c.mSound.mChannels == 2 ? 1u : 0u);
        EXPECT_TRUE(std::all_of(file.begin() + 32, file.begin() + 64, [](uint8_t b) { return b == 0; }));
        for (int channel = 0; channel < c.mSound.mChannels; ++channel)
        {
            const uint8_t* data = file.data() + kVagHeaderSize + size_t(channel) * channelBytes;
            for (size_t b = 0; b < blocks; ++b)
            {
                // Only a channel's last block carries the end flags, and each channel has its own,
                // since a separate voice plays it.
                uint8_t expected = b + 1 == blocks ? kEndRepeat : 0;
                // A loop can start only on a whole block. Frame 60 lies in block 60 / 28 = 2, so
                // the flag stands there and the loop really begins at frame 56.
                if (c.mLoop >= 0 && int64_t(b) == c.mLoop / 28)
                {
                    // Added to the flags, not put in their place, because a loop may start in the
                    // last block, which needs its end flags too.
                    expected |= IOP_SPU_BLOCK_LOOP_START;
                }
                ASSERT_EQ(data[b * 16 + 1], expected) << "channel " << channel << " block " << b;
            }
            // Left first, then right: each channel decodes to its own tone.
            std::vector<int16_t> decoded = Decode(data, channelBytes);
            std::vector<int16_t> source = Channel(c.mSound, channel);
            // Swapped channels could not pass: two different tones of equal level give a ratio of
            // around -3 dB.
            EXPECT_GE(SignalToError(source, decoded, source.size()), 30);
        }
    }
}

TEST(VagEncoder, WhatASampleFileCannotHoldIsRefused)
{
    struct Case
    {
        const char* mName;
        SpuWavData mSound;
        int64_t mLoop;
        const char* mError;
    };
    // Each sound has one fault only, so the message must come from the check the case names. The
    // rate field has 16 bits and ends at 65535; of 100 frames the last is 99, so a loop from 100
    // is the first one out of range.
    const Case cases[] = {
        {"three channels", Tones(22050, 100, {100, 200, 300}), -1, "one or two channels"},
        {"a rate above 16 bits", Tones(96000, 100, {100}), -1, "does not fit the header"},
        {"no sound", Tones(22050, 0, {100}), -1, "empty"},
        {"a loop after the end", Tones(22050, 100, {100}), 100, "loop starts after"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mName);
        std::vector<uint8_t> file;
        std::string error;
        EXPECT_FALSE(VagBuildSample(c.mSound, VagOptions{c.mLoop}, file, error));
        // Looks for a fragment, which leaves the rest of the message free to change.
        EXPECT_NE(error.find(c.mError), std::string::npos) << error;
    }
}

TEST(VagEncoder, AStreamInterleavesWholePiecesOfEachChannelWithoutFlags)
{
    // 3000 frames of three channels: 108 blocks (1728 bytes) per channel, padded to one piece of 2048 bytes each; and
    // 8000 frames of two channels, three pieces each.
    struct Case
    {
        SpuWavData mSound;
        // The tracks share the channels evenly: three tracks of one channel in the first case, one
        // track of two in the second.
        int mTracks;
        // Pieces per channel. 8000 frames make 286 blocks or 4576 bytes, which need three pieces
        // of 2048.
        size_t mPieces;
    };
    const Case cases[] = {
        {Tones(22050, 3000, {300, 600, 900}), 3, 1},
        {Tones(48000, 8000, {500, 1500}), 1, 3},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mSound.mChannels);
        std::vector<uint8_t> file;
        std::string error;
        ASSERT_TRUE(VagBuildStream(c.mSound, c.mTracks, file, error)) << error;
        size_t channels = size_t(c.mSound.mChannels);
        ASSERT_EQ(file.size(), kStreamHeaderSize + c.mPieces * channels * 2048);
        EXPECT_EQ(std::memcmp(file.data(), "MCSS", 4), 0);
        EXPECT_EQ(U32(file, 4), 0x10000u);
        // Unlike a sample file's, this size covers all channels with their padding: 3 * 2 * 2048 =
        // 12288 in the second case.
        EXPECT_EQ(U32(file, 12), uint32_t(c.mPieces * channels * 2048));
        EXPECT_EQ(U16(file, 16), uint32_t(c.mSound.mRate));
        EXPECT_EQ(file[20], c.mTracks);
        EXPECT_EQ(file[22], channels);
        EXPECT_EQ(U32(file, 24), 2048u);
        EXPECT_TRUE(std::all_of(file.begin() + 28, file.begin() + 2048, [](uint8_t b) { return b == 0; }));
        for (size_t channel = 0; channel < channels; ++channel)
        {
            std::vector<uint8_t> joined;
            for (size_t piece = 0; piece < c.mPieces; ++piece)
            {
                // The order is piece 0 of every channel, then piece 1 of every channel. With two
                // channels, piece 2 of channel 1 is the sixth in the file and starts 10240 bytes
                // after the header.
                auto at = file.begin() + ptrdiff_t(kStreamHeaderSize + (piece * channels + channel) * 2048);
                joined.insert(joined.end(), at, at + 2048);
            }
            // Even the last block has no flags: an end or loop mark would steer the voice playing
            // the stream. The pieces are joined before decoding because the history runs on from
            // one piece to the next.
            for (size_t b = 0; b < joined.size(); b += 16)
            {
                ASSERT_EQ(joined[b + 1], 0) << b;
            }
            std::vector<int16_t> decoded = Decode(joined.data(), joined.size());
            std::vector<int16_t> source = Channel(c.mSound, int(channel));
            EXPECT_GE(SignalToError(source, decoded, source.size()), 30);
            // The blocks that pad the last piece are silence.
            size_t padding = (source.size() + 27) / 28 * 28;
            // The first case has 3000 source samples in 108 blocks, so the check starts at 3024
            // and covers the 560 samples up to 3584. The few that fill up the last sounding block
            // are left unchecked.
            EXPECT_TRUE(
                std::all_of(decoded.begin() + ptrdiff_t(padding), decoded.end(), [](int16_t s) { return s == 0; }));
        }
    }
    std::vector<uint8_t> file;
    std::string error;
    // One track divides any number of channels, so only the count of nine can be refused here.
    EXPECT_FALSE(VagBuildStream(Tones(22050, 10, std::vector<double>(9, 100)), 1, file, error));
    EXPECT_NE(error.find("at most 8 channels"), std::string::npos);
    EXPECT_FALSE(VagBuildStream(Tones(22050, 10, {100, 200, 300}), 2, file, error));
    EXPECT_NE(error.find("do not make 2 tracks"), std::string::npos);
}

TEST(VagEncoder, TheSoundProcessorPlaysTheSampleFileAsEncoded)
{
    // At pitch 0x1000 a voice plays its data sample for sample (a frame behind); the left and the right voice each play
    // their own channel, and the one-shot ends at rest after its blocks.
    SpuWavData sound = Tones(22050, 700, {1000, 3000});
    std::vector<uint8_t> file;
    std::string error;
    ASSERT_TRUE(VagBuildSample(sound, {}, file, error)) << error;
    // Taken from the header, as a player would find where the right channel begins.
    uint32_t channelBytes = U32(file, 12);
    // 700 frames fill exactly 25 blocks; the one extra frame makes room for the voice's delay.
    size_t frames = channelBytes / 16 * 28 + 1;
    constexpr uint32_t kData = 0x20000;
    for (int voice = 0; voice < 2; ++voice)
    {
        SCOPED_TRACE(voice);
        // Each pass plays both voices on a new processor and taps one of them, so no position or
        // end flag is left from the pass before.
        auto spu = std::make_unique<SoundProcessor>();
        std::copy(file.begin() + kVagHeaderSize, file.end(), spu->GetMemory() + kData);
        // Loops on itself in silence, so a voice that arrives at the rest address stays there.
        VagBlock silent = VagRawBlock(0, 0, IOP_SPU_BLOCK_LOOP_START | kEndRepeat, {});
        std::copy(silent.begin(), silent.end(), spu->GetMemory() + IOP_SPU_REST_ADDRESS);
        for (int v = 0; v < 2; ++v)
        {
            spu->SetVoice(1, v, IOP_SPU_VOICE_START, kData + uint32_t(v) * channelBytes);
            spu->SetVoice(1, v, IOP_SPU_VOICE_PITCH, 0x1000);
            // The one-shot's blocks hold no loop start, so this address is where the end block
            // sends the voice.
            spu->SetVoice(1, v, IOP_SPU_VOICE_LOOP, IOP_SPU_REST_ADDRESS);
        }
        // A mask with one bit for each voice: 3 starts voices 0 and 1 together.
        spu->SetCore(1, IOP_SPU_CORE_KEY_ON, 3);
        std::vector<int16_t> tap;
        spu->SetTap(1, voice, &tap);
        std::vector<int16_t> out(frames * 2);
        spu->Render(out.data(), int(frames));
        std::vector<int16_t> decoded =
            Decode(file.data() + kVagHeaderSize + size_t(voice) * channelBytes, channelBytes);
        ASSERT_EQ(tap.size(), frames);
        // Sample i of the data is expected at frame i + 1 of the tap.
        EXPECT_TRUE(std::equal(decoded.begin(), decoded.end(), tap.begin() + 1));
        // Bits 0 and 1 are the end marks of the two voices; both must have reached their last
        // block.
        EXPECT_EQ(spu->GetCore(1, IOP_SPU_CORE_END) & 3, 3);
        EXPECT_EQ(spu->GetVoice(1, voice, IOP_SPU_VOICE_CURRENT), int(IOP_SPU_REST_ADDRESS));
    }
}

namespace
{
// Runs a command line; its exit status, -1 when it did not run or was killed.
int RunCommand(const std::string& command)
{
    // The result is a wait status, not an exit code, so it has to be taken apart. A command the
    // shell cannot find still counts as run and gives the shell's own nonzero status.
    int status = std::system(command.c_str());
    return status != -1 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Keeps a path with spaces together as one argument of the shell.
std::string Quote(const std::string& path)
{
    return "'" + path + "'";
}

// A file that does not open reads as empty, so an output that was not written fails the comparison
// with the expected bytes.
std::vector<uint8_t> ReadBytes(const std::string& path)
{
    std::vector<uint8_t> bytes;
    if (FILE* file = std::fopen(path.c_str(), "rb"))
    {
        // An int, so that the byte 0xFF stays distinct from EOF.
        int c;
        while ((c = std::fgetc(file)) != EOF)
        {
            bytes.push_back(uint8_t(c));
        }
        std::fclose(file);
    }
    return bytes;
}
} // namespace

TEST(VagProgram, WritesWhatTheLibraryBuildsAndRefusesWhatItCannotRead)
{
    HostTemporaryFolder folder;
    std::string error;
    SpuWavData stereo = Tones(22050, 1500, {440, 660});
    ASSERT_TRUE(SpuWriteWav((folder.GetPath() + "/in.wav").c_str(), stereo, error)) << error;
    std::string vag = Quote(VAG_PROGRAM);
    std::string in = Quote(folder.GetPath() + "/in.wav");

    // Frame 28 is the first of block 1, so the loop falls exactly on a block.
    ASSERT_EQ(RunCommand(vag + " --loop 28 " + in + " " + Quote(folder.GetPath() + "/out.vag")), 0);
    std::vector<uint8_t> expected;
    ASSERT_TRUE(VagBuildSample(stereo, VagOptions{28}, expected, error));
    EXPECT_EQ(ReadBytes(folder.GetPath() + "/out.vag"), expected);

    ASSERT_EQ(RunCommand(vag + " --stream --tracks 1 " + in + " " + Quote(folder.GetPath() + "/out.mss")), 0);
    // The vector still holds the sample file, so the builder has to replace its contents for the
    // comparison to hold.
    ASSERT_TRUE(VagBuildStream(stereo, 1, expected, error));
    EXPECT_EQ(ReadBytes(folder.GetPath() + "/out.mss"), expected);

    struct Case
    {
        const char* mName;
        std::string mArguments;
        // 1 when the work itself fails, 2 when the arguments do not make a valid command.
        int mStatus;
    };
    const Case cases[] = {
        {"no such input", Quote(folder.GetPath() + "/none.wav") + " " + Quote(folder.GetPath() + "/x.vag"), 1},
        {"tracks that do not divide", "--stream --tracks 3 " + in + " " + Quote(folder.GetPath() + "/x.mss"), 1},
        {"a folder that is not there", in + " " + Quote(folder.GetPath() + "/no/x.vag"), 1},
        {"a loop for a stream", "--stream --loop 5 " + in + " " + Quote(folder.GetPath() + "/x.mss"), 2},
        {"one path only", in, 2},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mName);
        EXPECT_EQ(RunCommand(vag + " " + c.mArguments + " 2>/dev/null"), c.mStatus);
    }
    // A refused run must not leave an output file behind.
    EXPECT_FALSE(folder.Exists("x.vag"));
    EXPECT_FALSE(folder.Exists("x.mss"));
}

namespace
{
// The independent decoder reads the common form of the format: a 48-byte header whose fields are stored most
// significant byte first (version, data size, rate), then one channel's blocks.
std::vector<uint8_t> CommonMonoFile(const uint8_t* data, uint32_t size, uint32_t rate)
{
    std::vector<uint8_t> file(48, 0);
    std::memcpy(file.data(), "VAGp", 4);
    auto put = [&](size_t at, uint32_t value)
    {
        for (int i = 0; i < 4; ++i)
        {
            // The opposite order to U32: a rate of 22050, 0x5622, is stored as 00 00 56 22.
            file[at + size_t(i)] = uint8_t(value >> (24 - 8 * i));
        }
    };
    put(4, 0x20);
    put(12, size);
    put(16, rate);
    file.insert(file.end(), data, data + size);
    return file;
}

// Where ffmpeg is missing the shell's status is not 0, and the test that needs it is skipped
// instead of failing.
bool HaveFfmpeg()
{
    return RunCommand("ffmpeg -hide_banner -version >/dev/null 2>&1") == 0;
}

// What ffmpeg makes of one channel of blocks, as 16-bit samples; empty when it fails.
std::vector<int16_t> FfmpegDecode(const HostTemporaryFolder& folder, const uint8_t* data, uint32_t size, uint32_t rate)
{
    std::vector<uint8_t> file = CommonMonoFile(data, size, rate);
    std::string in = folder.GetPath() + "/common.vag";
    std::string out = folder.GetPath() + "/decoded.raw";
    FILE* handle = std::fopen(in.c_str(), "wb");
    if (!handle)
    {
        return {};
    }
    std::fwrite(file.data(), 1, file.size(), handle);
    std::fclose(handle);
    // Each call uses the same two file names, so -y is needed: from the second call on, the output
    // already exists.
    if (RunCommand("ffmpeg -hide_banner -loglevel error -y -i " + Quote(in) + " -f s16le -acodec pcm_s16le " +
                   Quote(out)) != 0)
    {
        return {};
    }
    std::vector<uint8_t> bytes = ReadBytes(out);
    std::vector<int16_t> samples(bytes.size() / 2);
    // Copies the little-endian samples as they lie, which suits a host of that byte order.
    std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
    return samples;
}
} // namespace

TEST(VagProgram, FfmpegsDecoderAgreesWithTheSoundProcessors)
{
    if (!HaveFfmpeg())
    {
        GTEST_SKIP() << "ffmpeg is not installed";
    }
    HostTemporaryFolder folder;
    SpuWavData sound = Tones(22050, 11025, {1000, 2500});
    // ffmpeg rounds each prediction towards zero where the sound processor rounds it to the nearest, so data without
    // prediction decodes alike to the sample, and predicted data within a few steps, as close to the source.
    for (int filters : {1, kSpuAdpcmFilters})
    {
        SCOPED_TRACE(filters);
        for (int channel = 0; channel < 2; ++channel)
        {
            SCOPED_TRACE(channel);
            VagChannelOptions options;
            options.mFilters = filters;
            // Starts at the channel's first sample and steps by 2, so channel 1 reads samples 1,
            // 3, 5 and so on. The length is in frames, not samples.
            std::vector<uint8_t> data =
                VagEncodeChannel(sound.mSamples.data() + channel, sound.GetFrames(), 2, options);
            std::vector<int16_t> ours = Decode(data.data(), data.size());
            std::vector<int16_t> theirs = FfmpegDecode(folder, data.data(), uint32_t(data.size()), 22050);
            // Stops here when ffmpeg failed and gave nothing, before the loop below indexes both.
            // 11025 frames make 394 blocks, or 11032 samples on either side.
            ASSERT_EQ(theirs.size(), ours.size());
            std::vector<int16_t> source = Channel(sound, channel);
            if (filters == 1)
            {
                EXPECT_EQ(theirs, ours);
                continue;
            }
            // Each output feeds the next prediction, so the rounding differences can build up; the
            // largest may reach 64 steps of the 16-bit range.
            int worst = 0;
            for (size_t i = 0; i < ours.size(); ++i)
            {
                worst = std::max(worst, std::abs(ours[i] - theirs[i]));
            }
            EXPECT_LE(worst, 64);
            EXPECT_NEAR(SignalToError(source, theirs, source.size()), SignalToError(source, ours, source.size()), 0.5);
        }
    }
}

/*
 * Drives a SoundProcessor directly, with no kernel or clock around it, and checks its registers,
 * transfers, block input and mixed output. A typical test puts ADPCM blocks into sound memory,
 * keys a voice on with Play, mixes a number of frames and then compares samples or registers with
 * values worked out by hand. Time for voices passes only as frames are mixed, so positions can be
 * checked to the frame; transfers take their time as an argument instead. The last two tests run
 * two processors side by side on the same random data, one with a shortcut and one without, and
 * demand equal results.
 */
#include "host/spu2/SoundProcessor.h"

#include "tests/host/spu2/SpuTestSupport.h"
#include "tests/support/AudioAnalysis.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <random>

namespace
{
// Where the tests put their voice data. A voice played from a default SpuPlay starts here.
constexpr uint32_t kData = 0x10000;
// On a voice's last block: the voice goes to its loop address and stays on. With the loop address
// at the rest address, that makes a one-shot end on the silent block.
constexpr uint32_t kLoopEndRepeat = IOP_SPU_BLOCK_LOOP_END | IOP_SPU_BLOCK_REPEAT;
// A steady block (nibble 1, shift 0) decodes to this level.
constexpr int32_t kLevel = 4096;

// Gives each test a new processor with the sound module's routing. Table-driven tests call SetUp
// again for each case, which replaces the processor, so registers, sound memory and taps from the
// case before are gone.
class SoundProcessorTest : public testing::Test
{
protected:
    void SetUp() override
    {
        mSpu = std::make_unique<SoundProcessor>();
        ModuleRouting(*mSpu);
    }

    SoundProcessor& Spu() { return *mSpu; }

    // Frames until the voice's end switch is set, mixed one at a time; -1 when it is not set within limit.
    int FramesUntilEnd(int core, int voice, int limit)
    {
        // One stereo frame, left then right; the samples themselves are not looked at.
        int16_t frame[2];
        for (int f = 1; f <= limit; ++f)
        {
            // Larger steps would show only that the end fell somewhere within the step, not on
            // which frame.
            Spu().Render(frame, 1);
            if (Ended(Spu(), core, voice))
            {
                return f;
            }
        }
        return -1;
    }

    std::unique_ptr<SoundProcessor> mSpu;
};
} // namespace

TEST_F(SoundProcessorTest, AfterResetEveryVoiceRestsEndedAtTheRestAddressAndNothingIsHeard)
{
    for (int core = 0; core < IOP_SPU_CORE_COUNT; ++core)
    {
        // One bit for each of the 24 voices, all set.
        EXPECT_EQ(Spu().GetCore(core, IOP_SPU_CORE_END), 0xFFFFFF);
        for (int voice = 0; voice < IOP_SPU_VOICES_PER_CORE; ++voice)
        {
            EXPECT_EQ(Spu().GetVoice(core, voice, IOP_SPU_VOICE_CURRENT), int(IOP_SPU_REST_ADDRESS));
            EXPECT_EQ(Spu().GetVoice(core, voice, IOP_SPU_VOICE_START), int(IOP_SPU_REST_ADDRESS));
        }
    }
    // Frames come out as left and right in turn, so 4800 frames make 9600 samples.
    std::vector<int16_t> out = Mix(Spu(), 4800);
    EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](int16_t s) { return s == 0; }));
    // Resting voices do not move, even with memory past the rest address that is not silent.
    PutBlocks(Spu(), IOP_SPU_REST_ADDRESS + 16, {ConstantBlock(0, 3)});
    Mix(Spu(), 4800);
    EXPECT_EQ(Spu().GetVoice(1, 5, IOP_SPU_VOICE_CURRENT), int(IOP_SPU_REST_ADDRESS));
}

TEST_F(SoundProcessorTest, AVoiceKeyedOnTheSilentBlockStaysSilentAndSetsItsEndSwitch)
{
    SpuPlay play;
    play.mStart = IOP_SPU_REST_ADDRESS;
    Play(Spu(), play);
    // Key-on clears the voice's end switch, which was set by the reset.
    EXPECT_FALSE(Ended(Spu(), 1, 0));
    // The envelope stands at its highest level at once, before a single frame is mixed.
    EXPECT_EQ(Spu().GetVoice(1, 0, IOP_SPU_VOICE_ENVELOPE_LEVEL), 0x7FFF);
    std::vector<int16_t> out = Mix(Spu(), 100);
    // 100 frames are more than the 28 samples of a block, so the voice has passed the silent
    // block's end at least once.
    EXPECT_TRUE(Ended(Spu(), 1, 0));
    EXPECT_EQ(Spu().GetVoice(1, 0, IOP_SPU_VOICE_CURRENT), int(IOP_SPU_REST_ADDRESS));
    EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](int16_t s) { return s == 0; }));
}

TEST_F(SoundProcessorTest, AOneShotPlaysItsBlocksThenEndsOnTheRestAddress)
{
    PutBlocks(Spu(), kData, {ConstantBlock(0), ConstantBlock(0), ConstantBlock(kLoopEndRepeat)});
    Play(Spu(), SpuPlay{});
    // Three blocks of 28 samples at one sample per frame: the end switch comes on with frame 84.
    EXPECT_EQ(FramesUntilEnd(1, 0, 1000), 3 * 28);
    EXPECT_EQ(Spu().GetVoice(1, 0, IOP_SPU_VOICE_CURRENT), int(IOP_SPU_REST_ADDRESS));
    // The last sample is still heard for the frame after the end: the output runs a sample behind the data.
    std::vector<int16_t> after = Mix(Spu(), 1000);
    EXPECT_NE(after[0], 0);
    // Skips the two samples of the first frame, which is the one still allowed to sound.
    EXPECT_TRUE(std::all_of(after.begin() + 2, after.end(), [](int16_t s) { return s == 0; }));
    EXPECT_EQ(Spu().GetVoice(1, 0, IOP_SPU_VOICE_CURRENT), int(IOP_SPU_REST_ADDRESS));
}

TEST_F(SoundProcessorTest, TheCurrentAddressIsTheBlockBeingPlayed)
{
    PutBlocks(Spu(), kData, {ConstantBlock(0), ConstantBlock(0), ConstantBlock(kLoopEndRepeat)});
    Play(Spu(), SpuPlay{});
    EXPECT_EQ(Spu().GetVoice(1, 0, IOP_SPU_VOICE_CURRENT), int(kData));
    // After 27 frames one sample of the first block is still to come. The 28th frame finishes it
    // and the address moves on by the 16 bytes of a block.
    Mix(Spu(), 27);
    EXPECT_EQ(Spu().GetVoice(1, 0, IOP_SPU_VOICE_CURRENT), int(kData));
    Mix(Spu(), 1);
    EXPECT_EQ(Spu().GetVoice(1, 0, IOP_SPU_VOICE_CURRENT), int(kData + 16));
    Mix(Spu(), 28);
    EXPECT_EQ(Spu().GetVoice(1, 0, IOP_SPU_VOICE_CURRENT), int(kData + 32));
}

TEST_F(SoundProcessorTest, ALoopStartFlagMovesTheLoopAddressOnlyUntilTheLoopAddressIsWritten)
{
    struct Case
    {
        const char* mName;
        bool mLockLoop;
        // Where the voice goes after its last block. It is expected in the loop register as well,
        // because a loop-start flag that wins rewrites that register.
        uint32_t mExpectedCurrent;
    };
    // The first block marks the loop start; the software's loop address is the rest address. Written again after the
    // key-on, it holds and the voice ends at rest; written only before, the data's flag wins and the voice loops.
    const Case cases[] = {
        {"loop written after key-on", true, IOP_SPU_REST_ADDRESS},
        {"loop written before key-on only", false, kData},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mName);
        // A new processor for each case, or the end switch and the loop address of the case before
        // would remain.
        SetUp();
        PutBlocks(Spu(), kData, {ConstantBlock(IOP_SPU_BLOCK_LOOP_START), ConstantBlock(kLoopEndRepeat)});
        SpuPlay play;
        play.mLockLoop = c.mLockLoop;
        Play(Spu(), play);
        // Both cases reach the end on frame 56; they differ only in where the voice goes from
        // there.
        ASSERT_EQ(FramesUntilEnd(1, 0, 1000), 2 * 28);
        EXPECT_EQ(Spu().GetVoice(1, 0, IOP_SPU_VOICE_CURRENT), int(c.mExpectedCurrent));
        EXPECT_EQ(Spu().GetVoice(1, 0, IOP_SPU_VOICE_LOOP), int(c.mExpectedCurrent));
    }
}

TEST_F(SoundProcessorTest, ALoopedVoiceGoesBackToItsLoopAddressAndKeepsSounding)
{
    PutBlocks(Spu(), kData, {ConstantBlock(IOP_SPU_BLOCK_LOOP_START), ConstantBlock(0), ConstantBlock(kLoopEndRepeat)});
    SpuPlay play;
    // The second block, although the first carries the loop-start flag: the address set by
    // software must win over the flag.
    play.mLoop = kData + 16;
    Play(Spu(), play);
    ASSERT_EQ(FramesUntilEnd(1, 0, 1000), 3 * 28);
    EXPECT_EQ(Spu().GetVoice(1, 0, IOP_SPU_VOICE_CURRENT), int(kData + 16));
    // Round and round: two blocks per lap, heard all the way.
    std::vector<int16_t> out = Mix(Spu(), 56 * 10);
    AudioChannel left{&out, 2, 0};
    EXPECT_GT(AudioRms(left, 0, 56 * 10), 3000);
    // Sound from frame 0 and an end at 560, one past the last frame, show that neither end of the
    // stretch is silent. The RMS check above covers the level in between.
    EXPECT_EQ(AudioOnset(AudioChannel{&out, 2, 0}, 0, 1), 0u);
    EXPECT_EQ(AudioEnd(left, 1), 560u);
}

TEST_F(SoundProcessorTest, AnEndWithoutRepeatSilencesTheVoiceAtItsLoopAddress)
{
    PutBlocks(Spu(), kData, {ConstantBlock(0), ConstantBlock(IOP_SPU_BLOCK_LOOP_END)});
    SpuPlay play;
    play.mLoop = kData;
    Play(Spu(), play);
    ASSERT_EQ(FramesUntilEnd(1, 0, 1000), 2 * 28);
    EXPECT_EQ(Spu().GetVoice(1, 0, IOP_SPU_VOICE_CURRENT), int(kData));
    // Going to the loop address is not enough to keep sounding: without the repeat flag the
    // envelope drops to 0 on the same frame.
    EXPECT_EQ(Spu().GetVoice(1, 0, IOP_SPU_VOICE_ENVELOPE_LEVEL), 0);
    std::vector<int16_t> out = Mix(Spu(), 500);
    EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](int16_t s) { return s == 0; }));
}

TEST_F(SoundProcessorTest, KeyOffSilencesAtOnceAndKeyOnStartsAgainFromTheStart)
{
    PutBlocks(Spu(), kData, {ConstantBlock(IOP_SPU_BLOCK_LOOP_START), ConstantBlock(kLoopEndRepeat)});
    SpuPlay play;
    play.mLoop = kData;
    Play(Spu(), play);
    // Stops inside the second block, so the key-on below has to bring the voice back to its start
    // rather than find it there.
    Mix(Spu(), 40);
    Spu().SetCore(1, IOP_SPU_CORE_KEY_OFF, 1);
    EXPECT_EQ(Spu().GetVoice(1, 0, IOP_SPU_VOICE_ENVELOPE_LEVEL), 0);
    // Long enough for the muted voice to pass the end of its 56 samples, which the end switch then
    // shows.
    std::vector<int16_t> silent = Mix(Spu(), 200);
    EXPECT_TRUE(std::all_of(silent.begin(), silent.end(), [](int16_t s) { return s == 0; }));
    // Keyed off, it still moves through its data.
    EXPECT_TRUE(Ended(Spu(), 1, 0));
    Spu().SetCore(1, IOP_SPU_CORE_KEY_ON, 1);
    EXPECT_FALSE(Ended(Spu(), 1, 0));
    EXPECT_EQ(Spu().GetVoice(1, 0, IOP_SPU_VOICE_CURRENT), int(kData));
    std::vector<int16_t> heard = Mix(Spu(), 56);
    AudioChannel left{&heard, 2, 0};
    // Leaves out frame 0, since the output runs one sample behind the data after a key-on.
    EXPECT_GT(AudioRms(left, 1, 55), 3000);
}

TEST_F(SoundProcessorTest, PitchSetsTheRateAtWhichTheDataIsPlayed)
{
    struct Case
    {
        uint32_t mPitch;
        int mFrames;
    };
    // Four blocks are 112 samples; at pitch p they last ceil(112 x 4096 / p) frames.
    const Case cases[] = {{0x1000, 112}, {0x800, 224}, {0x2000, 56}, {0x3FFF, 29}, {0x759, 244}, {0x9000, 29}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "pitch 0x" << std::hex << c.mPitch);
        SetUp();
        PutBlocks(Spu(), kData, {ConstantBlock(0), ConstantBlock(0), ConstantBlock(0), ConstantBlock(kLoopEndRepeat)});
        SpuPlay play;
        play.mPitch = c.mPitch;
        Play(Spu(), play);
        EXPECT_EQ(FramesUntilEnd(1, 0, 1000), c.mFrames);
    }
}

TEST_F(SoundProcessorTest, AtPitchOneTheVoicePlaysItsSamplesExactlyAndHalfwayBetweenAtHalfPitch)
{
    // Shift 12: each sample is its nibble; nibbles 0..7 then -8..-1 over and over.
    SpuBlock block = ConstantBlock(0, 0, 8);
    for (int i = 0; i < 14; ++i)
    {
        // The earlier sample sits in the low nibble. For i = 0 the byte is 0x10, samples 0 and 1;
        // for i = 4 it is 0x98, samples -8 and -7.
        block[size_t(2 + i)] = uint8_t(((2 * i) & 0xF) | (((2 * i + 1) & 0xF) << 4));
    }
    // The single block is its own loop, so the voice still has data when the mix runs past 28
    // samples.
    block[1] = IOP_SPU_BLOCK_LOOP_START | kLoopEndRepeat;
    PutBlocks(Spu(), kData, {block});
    int16_t decoded[kSpuBlockSamples];
    SpuAdpcmHistory history;
    // The expected samples come from the block decoder, starting with an empty history as a newly
    // keyed voice does.
    SpuDecodeBlock(block.data(), history, decoded);

    std::vector<int16_t> tap;
    // Collects the voice's own samples, one per frame, apart from the mix.
    Spu().SetTap(1, 0, &tap);
    SpuPlay play;
    play.mLoop = kData;
    Play(Spu(), play);
    Mix(Spu(), 29);
    ASSERT_EQ(tap.size(), 29u);
    // One frame late: the output moves towards each sample as it is reached.
    EXPECT_EQ(tap[0], 0);
    for (int i = 0; i < kSpuBlockSamples; ++i)
    {
        EXPECT_EQ(tap[size_t(i + 1)], decoded[i]) << i;
    }

    // This replaces the processor, so the tap has to be set again on the new one.
    SetUp();
    PutBlocks(Spu(), kData, {block});
    tap.clear();
    Spu().SetTap(1, 0, &tap);
    play.mPitch = 0x800;
    Play(Spu(), play);
    Mix(Spu(), 20);
    // Stops at sample 7, whose halfway value lands in tap[17], within the 20 frames mixed.
    for (int i = 0; i + 1 < 9; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(tap[size_t(2 * i + 2)], decoded[i]);
        // Half pitch puts every second frame midway between two samples. The shift rounds down for
        // negative steps: from 7 to -8 the difference is -15, half of it becomes -8, and the
        // result is -1.
        EXPECT_EQ(tap[size_t(2 * i + 3)], decoded[i] + ((decoded[i + 1] - decoded[i]) * 0x800 >> 12));
    }
}

TEST_F(SoundProcessorTest, VolumesScaleEachSideAndANegativeVolumeInvertsThePhase)
{
    struct Case
    {
        uint32_t mLeft;
        uint32_t mRight;
        int32_t mExpectedLeft;
        int32_t mExpectedRight;
    };
    // 15-bit volumes: 0x2000 is a half, 0x6000 minus a half, 0x3fff full; the master volume is full too.
    const Case cases[] = {
        {0x2000, 0x6000, kLevel / 2, -kLevel / 2},
        {0x3FFF, 0, kLevel, 0},
        {0, 0x1000, 0, kLevel / 4},
        {0x4000, 0x7FFF, -kLevel, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << std::hex << c.mLeft << " " << c.mRight);
        SetUp();
        PutBlocks(Spu(), kData, {ConstantBlock(IOP_SPU_BLOCK_LOOP_START | kLoopEndRepeat)});
        SpuPlay play;
        play.mLoop = kData;
        play.mVolumeLeft = c.mLeft;
        play.mVolumeRight = c.mRight;
        Play(Spu(), play);
        std::vector<int16_t> out = Mix(Spu(), 10);
        // Samples 10 and 11 are the left and right of frame 5, past the late first frame and
        // steady by then. The tolerance of 2 covers a full volume being slightly below one.
        EXPECT_NEAR(out[10], c.mExpectedLeft, 2);
        EXPECT_NEAR(out[11], c.mExpectedRight, 2);
    }
}

TEST_F(SoundProcessorTest, TheSwitchesAndMixersDecideWhatIsHeardOnWhichSide)
{
    struct Case
    {
        const char* mName;
        // The core the voice plays on. What is heard comes out of core 1, so a voice of core 0 has
        // to pass through core 1's mixer too.
        int mCore;
        uint32_t mDryLeft;
        uint32_t mDryRight;
        // Used for both the left and the right effect switches. Bit 0 stands for voice 0, as in
        // the dry switches.
        uint32_t mEffectSwitches;
        uint32_t mMixer0;
        uint32_t mMixer1;
        bool mEffectEnabled;
        uint32_t mMaster1;
        bool mLeftHeard;
        bool mRightHeard;
    };
    // The mixer values differ from the ordinary ones by the bits under test. 0x04C0 lacks bit
    // 0x800 of 0x0CC0, which carries core 0's voices on the left; 0xFF0C lacks the 0xC0 of 0xFFCC,
    // which lets core 0 in; 0xFCCC lacks 0x300, which lets the effect through.
    const Case cases[] = {
        {"core 0 voice through core 1", 0, 1, 1, 0, 0x0CC0, 0xFFCC, false, 0x3FFF, true, true},
        {"core 0 mixer without its voices on the left", 0, 1, 1, 0, 0x04C0, 0xFFCC, false, 0x3FFF, false, true},
        {"core 1 not taking core 0", 0, 1, 1, 0, 0x0CC0, 0xFF0C, false, 0x3FFF, false, false},
        {"core 1 voice dry left only", 1, 1, 0, 0, 0x0CC0, 0xFFCC, false, 0x3FFF, true, false},
        {"core 1 voice dry right only", 1, 0, 1, 0, 0x0CC0, 0xFFCC, false, 0x3FFF, false, true},
        {"core 1 voice not switched", 1, 0, 0, 0, 0x0CC0, 0xFFCC, false, 0x3FFF, false, false},
        {"core 1 voice to the effect only", 1, 0, 0, 1, 0x0CC0, 0xFFCC, true, 0x3FFF, true, true},
        {"effect switches with the effect off", 1, 0, 0, 1, 0x0CC0, 0xFFCC, false, 0x3FFF, false, false},
        {"effect switches without the mixer's effect bits", 1, 0, 0, 1, 0x0CC0, 0xFCCC, true, 0x3FFF, false, false},
        {"core 1 master volume 0", 1, 1, 1, 0, 0x0CC0, 0xFFCC, false, 0, false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mName);
        SetUp();
        // Both cores get the same switches, so a case needs to say only which core its voice is
        // on.
        for (int core = 0; core < 2; ++core)
        {
            Spu().SetCore(core, IOP_SPU_CORE_DRY_LEFT, c.mDryLeft);
            Spu().SetCore(core, IOP_SPU_CORE_DRY_RIGHT, c.mDryRight);
            Spu().SetCore(core, IOP_SPU_CORE_EFFECT_LEFT, c.mEffectSwitches);
            Spu().SetCore(core, IOP_SPU_CORE_EFFECT_RIGHT, c.mEffectSwitches);
        }
        Spu().SetCore(0, IOP_SPU_CORE_MIXER, c.mMixer0);
        Spu().SetCore(1, IOP_SPU_CORE_MIXER, c.mMixer1);
        Spu().SetCore(1, IOP_SPU_CORE_MASTER_VOLUME_LEFT, c.mMaster1);
        Spu().SetCore(1, IOP_SPU_CORE_MASTER_VOLUME_RIGHT, c.mMaster1);
        // An echo without feedback, a little over a tenth of a second behind.
        IopSpuEffect echo = {IOP_SPU_EFFECT_ECHO, 0x3FFF, 0x3FFF, 15, 0};
        // Set up in all cases, also where the effect is off, so that silence there comes from the
        // switch and not from a missing effect.
        ASSERT_EQ(Spu().SetEffect(1, echo), 0);
        Spu().SetCore(1, IOP_SPU_CORE_EFFECT_ENABLE, c.mEffectEnabled ? 1 : 0);
        Spu().SetCore(1, IOP_SPU_CORE_EFFECT_RETURN_LEFT, 0x7FFF);
        Spu().SetCore(1, IOP_SPU_CORE_EFFECT_RETURN_RIGHT, 0x7FFF);
        PutBlocks(Spu(), kData, {ConstantBlock(IOP_SPU_BLOCK_LOOP_START | kLoopEndRepeat)});
        SpuPlay play;
        play.mCore = c.mCore;
        play.mLoop = kData;
        Play(Spu(), play);
        // A fifth of a second, long enough for the echo to come back and be heard when the voice
        // goes to the effect only.
        std::vector<int16_t> out = Mix(Spu(), 9600);
        // The level is turned into heard or not heard. Heard lies far above 1000, and the cases
        // expecting silence must stay below it.
        EXPECT_EQ(AudioRms(AudioChannel{&out, 2, 0}, 0, 9600) > 1000, c.mLeftHeard);
        EXPECT_EQ(AudioRms(AudioChannel{&out, 2, 1}, 0, 9600) > 1000, c.mRightHeard);
    }
}

TEST_F(SoundProcessorTest, TransfersLandInSoundMemoryAndKeepTheirChannelBusyForTheirTime)
{
    std::vector<uint8_t> bytes(2000);
    for (size_t i = 0; i < bytes.size(); ++i)
    {
        // Neighbouring bytes differ and the pattern repeats only after 256 bytes, so data landing
        // at a shifted address would not compare equal.
        bytes[i] = uint8_t(i * 13 + 5);
    }
    constexpr uint64_t kNow = 1000000;
    ASSERT_EQ(Spu().Transfer(0, bytes.data(), 0x20000, 2000, kNow), 0);
    // The bytes are in sound memory at once; only the channel's busy time is spread over the
    // clock.
    EXPECT_EQ(std::memcmp(Spu().GetMemory() + 0x20000, bytes.data(), bytes.size()), 0);
    // 2000 bytes take 125 microseconds, 4608 clock ticks; the other channel is free meanwhile.
    EXPECT_EQ(Spu().TransferTimeLeft(0, kNow), 125);
    EXPECT_EQ(Spu().Transfer(0, bytes.data(), 0x30000, 16, kNow + 100), IOP_ERROR_BUSY);
    EXPECT_EQ(Spu().TransferTimeLeft(1, kNow), 0);
    EXPECT_EQ(Spu().Transfer(1, bytes.data(), 0x30000, 16, kNow + 100), 0);
    uint64_t end = kNow + 4608;
    EXPECT_EQ(Spu().TransferTimeLeft(0, end - 1), 1);
    EXPECT_EQ(Spu().TransferTimeLeft(0, end), 0);
    // The channel is free again on the very tick at which its time is up.
    EXPECT_EQ(Spu().Transfer(0, bytes.data(), 0x40000, 16, end), 0);

    struct Refused
    {
        int mChannel;
        uint32_t mAddress;
        uint32_t mSize;
    };
    // In order: a channel too high, one below zero, a range running 8 bytes past the end, a start
    // exactly at the end, and an empty transfer.
    const Refused refused[] = {
        {2, 0x1000, 16}, {-1, 0x1000, 16}, {0, IOP_SPU_MEMORY_SIZE - 8, 16}, {0, IOP_SPU_MEMORY_SIZE, 1}, {0, 0, 0},
    };
    for (const Refused& r : refused)
    {
        SCOPED_TRACE(testing::Message() << r.mChannel << " " << r.mAddress << " " << r.mSize);
        // The time is far beyond the last transfer, so a busy channel cannot answer in place of
        // the argument check.
        EXPECT_EQ(Spu().Transfer(r.mChannel, bytes.data(), r.mAddress, r.mSize, end * 2), IOP_ERROR_ILLEGAL_ARGUMENT);
    }
}

TEST_F(SoundProcessorTest, RegistersKeepWhatTheyHoldAndRefuseWhatTheyCannot)
{
    struct Case
    {
        int mReg;
        uint32_t mWritten;
        int mRead;
    };
    // Volumes keep 15 bits: 0x1ABCD reads back as 0x2BCD. Pitch is limited, not cut: dropping the
    // high bits of 0x4000 would give 0, but it reads 0x3FFF. Addresses wrap within sound memory
    // and lose their low four bits, so 0x21234F becomes 0x012340, the start of a block.
    const Case voiceCases[] = {
        {IOP_SPU_VOICE_VOLUME_LEFT, 0x1ABCD, 0x2BCD}, {IOP_SPU_VOICE_PITCH, 0x4000, 0x3FFF},
        {IOP_SPU_VOICE_START, 0x21234F, 0x012340},    {IOP_SPU_VOICE_LOOP, 0x5008, 0x5000},
        {IOP_SPU_VOICE_ENVELOPE_2, 8128, 8128},
    };
    for (const Case& c : voiceCases)
    {
        SCOPED_TRACE(c.mReg);
        EXPECT_EQ(Spu().SetVoice(0, 23, c.mReg, c.mWritten), 0);
        EXPECT_EQ(Spu().GetVoice(0, 23, c.mReg), c.mRead);
    }
    // Each register keeps its own width: 24 bits for voice switches, 12 for the mixer, 16 for the
    // effect return. Writing 0 to the key-on register starts no voice.
    const Case coreCases[] = {
        {IOP_SPU_CORE_DRY_LEFT, 0xFFFFFFFF, 0xFFFFFF},      {IOP_SPU_CORE_MIXER, 0xFFFFF, 0xFFF},
        {IOP_SPU_CORE_EFFECT_RETURN_LEFT, 0x1FFFF, 0xFFFF}, {IOP_SPU_CORE_EFFECT_END, 0x1FFFFF, 0x1FFFFF},
        {IOP_SPU_CORE_DIGITAL_OUTPUT, 0x801, 0x801},        {IOP_SPU_CORE_KEY_ON, 0, 0},
    };
    for (const Case& c : coreCases)
    {
        SCOPED_TRACE(c.mReg);
        EXPECT_EQ(Spu().SetCore(1, c.mReg, c.mWritten), 0);
        EXPECT_EQ(Spu().GetCore(1, c.mReg), c.mRead);
    }
    // Voices run from 0 to 23 and cores from 0 to 1, so these are the first values past each
    // range.
    EXPECT_EQ(Spu().SetVoice(0, 24, IOP_SPU_VOICE_PITCH, 1), IOP_ERROR_ILLEGAL_ARGUMENT);
    EXPECT_EQ(Spu().SetVoice(2, 0, IOP_SPU_VOICE_PITCH, 1), IOP_ERROR_ILLEGAL_ARGUMENT);
    // The current address, the envelope level and the end switches are results of playing and can
    // only be read.
    EXPECT_EQ(Spu().SetVoice(0, 0, IOP_SPU_VOICE_CURRENT, 1), IOP_ERROR_ILLEGAL_ARGUMENT);
    EXPECT_EQ(Spu().SetVoice(0, 0, IOP_SPU_VOICE_ENVELOPE_LEVEL, 1), IOP_ERROR_ILLEGAL_ARGUMENT);
    EXPECT_EQ(Spu().SetCore(0, IOP_SPU_CORE_END, 1), IOP_ERROR_ILLEGAL_ARGUMENT);
    EXPECT_EQ(Spu().GetCore(-1, IOP_SPU_CORE_END), IOP_ERROR_ILLEGAL_ARGUMENT);
    // The number of modes is itself one past the last valid mode.
    IopSpuEffect effect = {IOP_SPU_EFFECT_MODES, 0, 0, 0, 0};
    EXPECT_EQ(Spu().SetEffect(1, effect), IOP_ERROR_ILLEGAL_ARGUMENT);
    effect = {IOP_SPU_EFFECT_HALL, 100, 200, 3, 4};
    ASSERT_EQ(Spu().SetEffect(1, effect), 0);
    IopSpuEffect read = {};
    ASSERT_EQ(Spu().GetEffect(1, read), 0);
    EXPECT_EQ(read.mode, IOP_SPU_EFFECT_HALL);
    EXPECT_EQ(read.depthRight, 200);
    EXPECT_EQ(read.feedback, 4);

    // A reset puts them back; sound memory keeps what it holds.
    Spu().GetMemory()[0x9000] = 0x5A;
    // Pitch was left at 0x3FFF, the dry switches at 0xFFFFFF and the effect at hall, so the values
    // read next show that Reset really cleared them.
    Spu().Reset();
    EXPECT_EQ(Spu().GetVoice(0, 23, IOP_SPU_VOICE_PITCH), 0);
    EXPECT_EQ(Spu().GetCore(1, IOP_SPU_CORE_DRY_LEFT), 0);
    ASSERT_EQ(Spu().GetEffect(1, read), 0);
    EXPECT_EQ(read.mode, IOP_SPU_EFFECT_OFF);
    EXPECT_EQ(Spu().GetMemory()[0x9000], 0x5A);
}

namespace
{
// Block input: a loop of two units in a buffer of our own.
std::vector<uint8_t> gBlockBuffer;
// Knows a single address, the start of the loop, and gives nothing for a size beyond the buffer.
// The second unit can therefore be heard only if the input asks for the loop from its start.
const void* ReadBlockBuffer(uint32_t address, uint32_t size)
{
    return address == 0x8000 && size <= gBlockBuffer.size() ? gBlockBuffer.data() : nullptr;
}
// Stands for an address that no longer leads to readable memory.
const void* ReadNothing(uint32_t, uint32_t)
{
    return nullptr;
}
} // namespace

TEST_F(SoundProcessorTest, TheBlockInputPlaysLeftThenRightHalvesOfEachUnitInALoop)
{
    // The 100 spare bytes make the size uneven, so that the rounding to whole units has something
    // to cut.
    gBlockBuffer.assign(2 * SoundProcessor::kBlockUnit + 100, 0);
    for (int unit = 0; unit < 2; ++unit)
    {
        for (int i = 0; i < 256; ++i)
        {
            int16_t left = int16_t(1000 * (unit + 1));
            int16_t right = int16_t(-500 * (unit + 1));
            // A unit is 1024 bytes: 256 left samples in the first 512 bytes, then 256 right ones.
            // Unit 0 holds 1000 and -500, unit 1 holds 2000 and -1000, so side and unit can both
            // be told from the level.
            std::memcpy(&gBlockBuffer[size_t(unit) * 1024 + size_t(i) * 2], &left, 2);
            std::memcpy(&gBlockBuffer[size_t(unit) * 1024 + 512 + size_t(i) * 2], &right, 2);
        }
    }
    Spu().SetCore(1, IOP_SPU_CORE_INPUT_VOLUME_LEFT, 0x7FFF);
    Spu().SetCore(1, IOP_SPU_CORE_INPUT_VOLUME_RIGHT, 0x7FFF);
    // 1000 bytes are less than one unit, which would leave a loop of nothing.
    EXPECT_FALSE(Spu().StartBlockInput(1, 0x8000, 1000, ReadBlockBuffer));
    // Rounded down to whole units.
    ASSERT_TRUE(Spu().StartBlockInput(1, 0x8000, uint32_t(gBlockBuffer.size()), ReadBlockBuffer));
    EXPECT_EQ(Spu().GetBlockInputPosition(1), 0x8000u);
    std::vector<int16_t> out = Mix(Spu(), 256);
    // Full input and master volumes are a hair below one.
    EXPECT_NEAR(out[0], 1000, 3);
    EXPECT_NEAR(out[1], -500, 3);
    // One unit of 256 frames has been played, so the position is 1024 bytes on. After the second
    // it is back at 0x8000, and not at 0x8800, which shows the size was rounded down to 2048.
    EXPECT_EQ(Spu().GetBlockInputPosition(1), 0x8400u);
    out = Mix(Spu(), 256);
    // The last frame of the mix: the second unit is heard right up to its end.
    EXPECT_NEAR(out[510], 2000, 4);
    EXPECT_NEAR(out[511], -1000, 4);
    EXPECT_EQ(Spu().GetBlockInputPosition(1), 0x8000u);

    // A bitstream on the digital output is not heard.
    Spu().SetCore(1, IOP_SPU_CORE_DIGITAL_OUTPUT, IOP_SPU_DIGITAL_OUTPUT_BITSTREAM);
    out = Mix(Spu(), 256);
    EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](int16_t s) { return s == 0; }));
    // The input is muted but keeps moving at its usual pace.
    EXPECT_EQ(Spu().GetBlockInputPosition(1), 0x8400u);
    Spu().SetCore(1, IOP_SPU_CORE_DIGITAL_OUTPUT, IOP_SPU_DIGITAL_OUTPUT_PCM);

    Spu().StopBlockInput(1);
    // 0 is what the position reads when no input is running.
    EXPECT_EQ(Spu().GetBlockInputPosition(1), 0u);
    out = Mix(Spu(), 256);
    EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](int16_t s) { return s == 0; }));

    // A buffer that is no longer I/O processor memory stops the input instead of being read.
    ASSERT_TRUE(Spu().StartBlockInput(1, 0x8000, 2048, ReadNothing));
    // Starting succeeds with this reader; the input stops itself when the data is first asked for
    // and none comes.
    out = Mix(Spu(), 256);
    EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](int16_t s) { return s == 0; }));
    EXPECT_EQ(Spu().GetBlockInputPosition(1), 0u);
}

namespace
{
// The area of random data of the differential tests.
constexpr uint32_t kArea = 0x8000;
// 1024 blocks of 16 bytes. Start and loop addresses are drawn as an offset below this size, so
// they fall inside the random data.
constexpr uint32_t kAreaSize = 0x4000;

// The same random data in both processors, in the area: plainOutOf16 of 16 blocks without flags, the others with random
// loop marks, so that voices wander, loop and end. Then the sound module's routing.
void FillAlike(std::mt19937& random, uint32_t plainOutOf16, SoundProcessor& a, SoundProcessor& b)
{
    for (uint32_t at = 0; at < kAreaSize; at += 16)
    {
        SpuBlock block;
        for (uint8_t& byte : block)
        {
            byte = uint8_t(random());
        }
        uint32_t roll = random() % 16;
        // With 10 plain of 16, rolls 0 to 9 give no flags and rolls 10 to 15 give the flag values
        // 2 to 7. With 12, rolls 12 to 15 give 4 to 7. Keeping only the low three bits leaves
        // nothing but loop marks.
        block[1] = roll < plainOutOf16 ? 0 : uint8_t(roll & 7);
        std::copy(block.begin(), block.end(), a.GetMemory() + kArea + at);
    }
    // Copies all of sound memory, not just the area, because voices also go to addresses outside
    // it, such as the rest address.
    std::copy(a.GetMemory(), a.GetMemory() + IOP_SPU_MEMORY_SIZE, b.GetMemory());
    ModuleRouting(a);
    ModuleRouting(b);
}

// Every voice of both where the other has it, and the end switches alike.
testing::AssertionResult SameVoices(const SoundProcessor& a, const SoundProcessor& b)
{
    // Stops at the first difference and names it, so a failing random step says which voice went
    // astray.
    for (int c = 0; c < 2; ++c)
    {
        if (a.GetCore(c, IOP_SPU_CORE_END) != b.GetCore(c, IOP_SPU_CORE_END))
        {
            return testing::AssertionFailure() << "the end switches of core " << c;
        }
        for (int v = 0; v < 24; ++v)
        {
            // Position, loop address and envelope level: what a voice carries on with. A
            // difference here can appear well before one in the mix.
            for (int reg : {IOP_SPU_VOICE_CURRENT, IOP_SPU_VOICE_LOOP, IOP_SPU_VOICE_ENVELOPE_LEVEL})
            {
                if (a.GetVoice(c, v, reg) != b.GetVoice(c, v, reg))
                {
                    return testing::AssertionFailure() << "register " << reg << " of voice " << v << " of core " << c;
                }
            }
        }
    }
    return testing::AssertionSuccess();
}
} // namespace

TEST_F(SoundProcessorTest, SilentVoicesTakeTheSameWayBlockByBlockAsFrameByFrame)
{
    // Random data with random flags, random voices keyed on and off between mixes of random length: the shortcut for
    // voices not heard must leave every voice where the frame-by-frame loop leaves it, and the mix alike.
    std::mt19937 random(20240611);
    auto shortcut = std::make_unique<SoundProcessor>();
    auto general = std::make_unique<SoundProcessor>();
    // This one always takes the frame-by-frame way and serves as the reference.
    general->SetSilentVoiceShortcut(false);
    FillAlike(random, 10, *shortcut, *general);
    for (int step = 0; step < 300; ++step)
    {
        SCOPED_TRACE(step);
        // All random numbers of a step are drawn before the loop over the processors. Drawing
        // inside it would give the two different commands.
        int core = int(random() % 2);
        int voice = int(random() % 24);
        uint32_t action = random() % 6;
        uint32_t value = random();
        for (SoundProcessor* spu : {shortcut.get(), general.get()})
        {
            // Actions 3 to 5 change nothing, so in about half the steps the voices simply play on.
            switch (action)
            {
                case 0:
                    spu->SetVoice(core, voice, IOP_SPU_VOICE_START, kArea + value % kAreaSize);
                    // The top 14 bits of the value, which covers the whole pitch range from 0 to
                    // 0x3FFF.
                    spu->SetVoice(core, voice, IOP_SPU_VOICE_PITCH, value >> 18);
                    spu->SetVoice(core, voice, IOP_SPU_VOICE_VOLUME_LEFT, value & 0x3FFF);
                    spu->SetCore(core, IOP_SPU_CORE_KEY_ON, 1u << voice);
                    break;
                case 1:
                    // A random mask that keys off many voices at once, leaving plenty of muted
                    // voices that still move.
                    spu->SetCore(core, IOP_SPU_CORE_KEY_OFF, value & 0xFFFFFF);
                    break;
                case 2:
                    spu->SetVoice(core, voice, IOP_SPU_VOICE_LOOP, kArea + value % kAreaSize);
                    break;
                default:
                    break;
            }
        }
        // From 0 to 699 frames: a mix may stop in the middle of a block, span many blocks, or be
        // empty so that two commands meet with no frame between them.
        int frames = int(random() % 700);
        std::vector<int16_t> a = Mix(*shortcut, frames);
        std::vector<int16_t> b = Mix(*general, frames);
        // Exact equality, with no tolerance. The ASSERT ends the test at the first difference,
        // since every later step would differ as well.
        ASSERT_EQ(a, b);
        ASSERT_TRUE(SameVoices(*shortcut, *general));
    }
}

TEST_F(SoundProcessorTest, TwinVoicesSoundExactlyAsEachPlayingItsOwn)
{
    // Voices keyed on in pairs with the same data and pitch (a dry voice and its effect voice), on either core, with
    // their own volumes and routes; then one of a pair changed now and then (its pitch, its loop, a key-off or a new
    // key-on): taking a twin's samples must give the very mix and voices that playing each one gives.
    std::mt19937 random(20240612);
    auto twins = std::make_unique<SoundProcessor>();
    auto separate = std::make_unique<SoundProcessor>();
    // The reference: each voice decodes and plays its own data even when another plays the same.
    separate->SetTwinVoices(false);
    FillAlike(random, 12, *twins, *separate);
    for (SoundProcessor* spu : {twins.get(), separate.get()})
    {
        // All voices of core 1 also feed the effect, so a twin's samples are checked on the effect
        // route as well as the dry one.
        spu->SetCore(1, IOP_SPU_CORE_EFFECT_LEFT, 0xFFFFFF);
        spu->SetCore(1, IOP_SPU_CORE_EFFECT_RIGHT, 0xFFFFFF);
        IopSpuEffect hall = {IOP_SPU_EFFECT_HALL, 0, 0, 0, 0};
        spu->SetEffect(1, hall);
        spu->SetCore(1, IOP_SPU_CORE_EFFECT_ENABLE, 1);
        spu->SetCore(1, IOP_SPU_CORE_EFFECT_RETURN_LEFT, 0x4000);
        spu->SetCore(1, IOP_SPU_CORE_EFFECT_RETURN_RIGHT, 0x4000);
    }
    for (int step = 0; step < 300; ++step)
    {
        SCOPED_TRACE(step);
        // Drawn before the loop below, as both processors must be given the very same commands.
        int coreA = int(random() % 2);
        int voiceA = int(random() % 24);
        int voiceB = int(random() % 24);
        // Actions 0 to 2 all key on a pair, three steps in eight, so that pairs are common; 3 to 6
        // each disturb one voice, and 7 leaves all as they are.
        uint32_t action = random() % 8;
        uint32_t value = random();
        for (SoundProcessor* spu : {twins.get(), separate.get()})
        {
            switch (action)
            {
                case 0:
                case 1:
                case 2:
                    // A pair: one on either core, or both on core 1.
                    for (auto [core, voice] : {std::pair{coreA, voiceA}, std::pair{1, voiceB}})
                    {
                        spu->SetVoice(core, voice, IOP_SPU_VOICE_START, kArea + value % kAreaSize);
                        // 12 random bits on top of 0x400 give a pitch from 0x400 to 0x13FF, the
                        // same for both voices of the pair.
                        spu->SetVoice(core, voice, IOP_SPU_VOICE_PITCH, 0x400 + (value >> 20));
                        spu->SetVoice(core, voice, IOP_SPU_VOICE_VOLUME_LEFT, (value >> 8) & 0x3FFF);
                        // Depends on the voice number, from 0 to 0x1700, so two voices with
                        // different numbers share their samples but not their volume.
                        spu->SetVoice(core, voice, IOP_SPU_VOICE_VOLUME_RIGHT, voice * 0x100);
                        spu->SetVoice(core, voice, IOP_SPU_VOICE_LOOP, kArea + value % kAreaSize);
                        spu->SetCore(core, IOP_SPU_CORE_KEY_ON, 1u << voice);
                        // Written again after the key-on so that it holds against loop-start flags
                        // in the data. The write before the key-on alone would give way to the
                        // first such flag.
                        spu->SetVoice(core, voice, IOP_SPU_VOICE_LOOP, kArea + value % kAreaSize);
                    }
                    break;
                case 3:
                    // May hit one voice of a pair that is playing: from then on it moves at
                    // another rate and must no longer be given its twin's samples.
                    spu->SetVoice(coreA, voiceA, IOP_SPU_VOICE_PITCH, value >> 18);
                    break;
                case 4:
                    spu->SetVoice(coreA, voiceA, IOP_SPU_VOICE_LOOP, kArea + value % kAreaSize);
                    break;
                case 5:
                    spu->SetCore(coreA, IOP_SPU_CORE_KEY_OFF, 1u << voiceA);
                    break;
                case 6:
                    // Starts the voice again from its old start address, while a twin that was
                    // keyed on with it is further along in the same data.
                    spu->SetCore(coreA, IOP_SPU_CORE_KEY_ON, 1u << voiceA);
                    break;
                default:
                    break;
            }
        }
        int frames = int(random() % 700);
        ASSERT_EQ(Mix(*twins, frames), Mix(*separate, frames));
        // Equal sound is not enough: a voice that took its twin's samples must also have moved on,
        // looped and ended by itself.
        ASSERT_TRUE(SameVoices(*twins, *separate));
    }
}

/*
 * Runs movies with sound on the emulated sound processor, whose output goes to a WAV file, and
 * checks what is heard, refused or switched. Time is simulated: sound moves on when a test runs
 * milliseconds between updates. Some tests go through the movie player, from a file on the memory
 * device to the mixed output. Others drive the movie audio functions directly, in the order set
 * up, feed, start, feed again, stop. The sound processor has to be started before its core is
 * routed, and stopped before the WAV is read.
 */
#include "sound/HwSoundDevice.h"
#include "sound/movie/MovieAudio.h"
#include "sound/movie/MoviePlayer.h"

#include "base/files/FileSystem.h"
#include "host/spu2/HostSpu.h"
#include "host/spu2/SpuWavFile.h"
#include "host/system/HostSystem.h"
#include "tests/sound/movie/MovieFixtures.h"
#include "tests/support/AudioAnalysis.h"
#include "tests/support/GlobalStateGuards.h"
#include "tests/support/IopTestSupport.h"
#include "tests/support/MemoryFileDevice.h"
#include "tests/support/SystemReportCapture.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <memory>
#include <unistd.h>

namespace
{

// About one picture's time at the fixture's 30 pictures per second.
constexpr int kFrameMs = 33;

void RunMilliseconds(int milliseconds)
{
    for (int i = 0; i < milliseconds; ++i)
    {
        // The advance leaves out the cycles set aside for the poll after it, so that one pass
        // comes to one millisecond.
        HostAdvanceCycles(kHostCyclesPerMs - kHostPollCycles);
        HostPoll();
    }
}

// The movie player with its sound on the host's sound processor, written to a WAV file.
class MovieSoundTest : public IopTest
{
protected:
    void SetUp() override
    {
        IopTest::SetUp();
        // The process id keeps test processes that run at the same time from writing to the same
        // file.
        mWavPath = testing::TempDir() + "movie_sound_" + std::to_string(getpid()) + ".wav";
        HostSpuSettings settings;
        settings.mOutput = HostSpuOutput::Wav;
        settings.mWavPath = mWavPath;
        ASSERT_TRUE(HostSpuStart(settings));
        // The routing the sound driver module sets up: core 1's block input to its dry output, at full volume.
        mKernel->SpuSetCore(1, IOP_SPU_CORE_MASTER_VOLUME_LEFT, 0x3FFF);
        mKernel->SpuSetCore(1, IOP_SPU_CORE_MASTER_VOLUME_RIGHT, 0x3FFF);
        mKernel->SpuSetCore(1, IOP_SPU_CORE_MIXER, IOP_SPU_MIX_INPUT_DRY_LEFT | IOP_SPU_MIX_INPUT_DRY_RIGHT);
        mDevice = new MemoryFileDevice("mem:");
        ASSERT_TRUE(FileSystem::Mount("mem:", mDevice, false));
        mPlayer.reset(MoviePlayer::Create());
    }

    // The player is destroyed while the sound processor still runs, and the file is removed after
    // the processor has let go of it. A test may have stopped the processor already to read the
    // WAV.
    void TearDown() override
    {
        mPlayer.reset();
        HostSpuStop();
        std::remove(mWavPath.c_str());
        IopTest::TearDown();
    }

    // Each call replaces the same file, which tests open as "mem:tone".
    void SetMovie(const std::vector<uint8_t>& video, const std::vector<uint8_t>& soundStream)
    {
        mDevice->SetFile("tone.pss", AsText(BuildPssFromStreams(video, soundStream)));
    }

    // The base class here is not the mount table fixture, so this guard looks after the mounts. As
    // a member it outlives TearDown.
    MountTableGuard mMounts;
    std::string mWavPath;
    MemoryFileDevice* mDevice = nullptr;
    std::unique_ptr<MoviePlayer> mPlayer;
};

} // namespace

TEST_F(MovieSoundTest, TheMoviesToneReachesCoreOneAndTheWav)
{
    SetMovie(FixtureVideo(), BuildPssSoundStream(ToneSound(1000, 8000, 19200)));
    ASSERT_TRUE(mPlayer->Open("mem:tone", true));
    EXPECT_EQ(mPlayer->GetAudioMode(), kMpegAudioPcm);
    // Frames mixed so far serve as an index into the WAV, marking where this movie can first be
    // heard.
    uint64_t startFrame = HostSpuGetFramesMixed();
    int pictures = 0;
    for (int i = 0; i < 8; ++i)
    {
        pictures += mPlayer->Update(MovieFrameBuffer{}, false) ? 1 : 0;
        // The loop was filled before the sound started.
        EXPECT_TRUE(MovieAudioIsPrebuffered());
        // Eight pictures take 8 * 33 = 264 ms, which covers the measured stretch from 20 to 220
        // ms.
        RunMilliseconds(kFrameMs);
    }
    EXPECT_EQ(pictures, 8);
    mPlayer->Close();
    HostSpuStop();
    SpuWavData wav;
    std::string error;
    ASSERT_TRUE(SpuReadWav(mWavPath.c_str(), wav, error)) << error;
    AudioChannel left{&wav.mSamples, wav.mChannels, 0};
    AudioChannel right{&wav.mSamples, wav.mChannels, 1};
    // 200 ms of the tone's 400 ms, from 20 ms after the start.
    size_t first = size_t(startFrame) + 960;
    size_t count = 9600;
    ASSERT_GE(left.GetFrames(), first + count);
    for (const AudioChannel& channel : {left, right})
    {
        // 9600 frames hold 200 whole cycles of 1000 Hz and 300 of 1500 Hz, so a clean 1000 Hz tone
        // adds next to nothing to the second measurement.
        double tone = AudioToneAmplitude(channel, first, count, 48000, 1000);
        EXPECT_NEAR(tone, 8000.0, 400.0);
        EXPECT_LT(AudioToneAmplitude(channel, first, count, 48000, 1500), tone / 20);
    }
}

TEST_F(MovieSoundTest, SoundHeadersThatCannotPlayLeaveAMovieWithoutSound)
{
    SystemReportCapture reports;
    std::vector<uint8_t> good = BuildPssSoundStream(ToneSound(1000, 8000, 4800));
    struct Case
    {
        const char* mName;
        int mWord;
        uint32_t mValue;
    };
    // Words are counted in four bytes from the start of the sound header: 3 is the sample rate, 4
    // the channel count, 5 the interleave.
    for (const Case& c : {Case{"no channels", 4, 0}, Case{"no interleave", 5, 0}, Case{"44.1 kHz", 3, 44100},
                          Case{"six channels", 4, 6}})
    {
        SCOPED_TRACE(c.mName);
        std::vector<uint8_t> sound = good;
        for (int i = 0; i < 4; ++i)
        {
            // Little-endian, lowest byte first: 44100 is 0xAC44, so bytes 12 to 15 become 44 AC 00
            // 00.
            sound[size_t(c.mWord * 4 + i)] = uint8_t(c.mValue >> (8 * i));
        }
        SetMovie(FixtureVideo(), sound);
        SystemReportCapture::Clear();
        mPlayer->SetMode(0, 0, 0);
        // A bad sound header does not fail the movie: it opens, reports the loss and still gives
        // all eight pictures.
        ASSERT_TRUE(mPlayer->Open("mem:tone", true));
        EXPECT_EQ(mPlayer->GetAudioMode(), kMpegAudioNone);
        EXPECT_TRUE(SystemReportCapture::Contains("without sound"));
        int pictures = 0;
        for (int i = 0; i < 16 && mPlayer->IsPlaying(); ++i)
        {
            pictures += mPlayer->Update(MovieFrameBuffer{}, false) ? 1 : 0;
        }
        EXPECT_EQ(pictures, 8);
    }
}

TEST_F(MovieSoundTest, AFullSoundRingIsCutBackSoThePicturesGoOn)
{
    // Over 100 KB of sound (more than the sound ring holds) between the video's two packets.
    SetMovie(FixtureVideo(), BuildPssSoundStream(ToneSound(1000, 8000, 76800)));
    ASSERT_TRUE(mPlayer->Open("mem:tone", true));
    int pictures = 0;
    // 76800 frames are 1.6 s of sound, but 16 updates of 33 ms let at most 528 ms of it play. The
    // pictures can therefore not wait for all the sound to drain.
    for (int i = 0; i < 16 && mPlayer->IsPlaying(); ++i)
    {
        pictures += mPlayer->Update(MovieFrameBuffer{}, false) ? 1 : 0;
        RunMilliseconds(kFrameMs);
    }
    EXPECT_EQ(pictures, 8);
    EXPECT_FALSE(mPlayer->IsPlaying());
}

TEST_F(MovieSoundTest, ARefusedTransferTakesNothingFromTheSoundRing)
{
    for (int mode : {int(kMpegAudioPcm), int(kMpegAudioData)})
    {
        SCOPED_TRACE(mode);
        SystemReportCapture reports;
        // The same rate, channels and interleave as a normal movie, so the setup succeeds and the
        // feed is what fails.
        ASSERT_TRUE(MovieAudioSetup(mode, MpegAudioHeader{48000, 2, 512}));
        // A ring the transfer cannot read from: the I/O processor refuses the copy.
        EXPECT_EQ(MovieAudioFeed(nullptr, 4096, 0, 2048, nullptr), 0u);
        EXPECT_FALSE(MovieAudioIsPrebuffered());
        EXPECT_TRUE(SystemReportCapture::Contains("bytes of the movie's sound"));
        MovieAudioStop();
    }
}

TEST_F(MovieSoundTest, ThePcmFeedStopsAGuardUnitShortOfThePlayPosition)
{
    // At 48 kHz stereo, 192 bytes a millisecond, the loop lasts 128 ms. A unit is one 512-byte
    // interleave block for each of the two channels.
    constexpr uint32_t kLoop = 24576;
    constexpr uint32_t kUnit = 1024;
    std::vector<uint8_t> ring(kLoop, 0);
    ASSERT_TRUE(MovieAudioSetup(kMpegAudioPcm, MpegAudioHeader{48000, 2, 512}));
    ASSERT_EQ(MovieAudioFeed(ring.data(), kLoop, 0, kLoop, nullptr), kLoop);
    ASSERT_TRUE(MovieAudioIsPrebuffered());
    MovieAudioStart();
    // The play position is an address in I/O processor memory; this first one is the base that
    // later offsets are taken from.
    IopAddr start = HostSpuGetBlockInputPosition(HwSoundDevice::GetMovieCore());
    EXPECT_EQ(MovieAudioFeed(ring.data(), kLoop, 0, kLoop, nullptr), 0u) << "the loop is full";
    // After each wait, the feed writes up to the unit before the one being played, never into it or the guard.
    uint32_t written = 0;
    for (int milliseconds : {4, 12, 30})
    {
        SCOPED_TRACE(milliseconds);
        RunMilliseconds(milliseconds);
        // The waits add up to 46 ms, well under the loop's 128, so the offset does not wrap.
        uint32_t playing = HostSpuGetBlockInputPosition(HwSoundDevice::GetMovieCore()) - start;
        ASSERT_LT(playing, kLoop);
        // Cannot go below zero, as each feed leaves at least a unit between what was written and
        // the play position.
        uint32_t ahead = playing - written;
        // Rounds down to whole units after the guard. Played 5000 with nothing written: (5000 -
        // 1024) / 1024 = 3 units, so 3072 bytes. Played 1024 or less gives 0.
        uint32_t expected = ahead > kUnit ? (ahead - kUnit) / kUnit * kUnit : 0;
        EXPECT_EQ(MovieAudioFeed(ring.data(), kLoop, 0, kLoop, nullptr), expected) << "played " << playing;
        written += expected;
    }
    // Without this, waits too short to free a single unit would pass with every feed expected to
    // be 0.
    EXPECT_GT(written, 0u);
    MovieAudioStop();
}

TEST_F(MovieSoundTest, RawDataSwitchesTheDigitalOutputWhilePlaying)
{
    // The stream is plain bytes with no sound header, which the raw data mode set below accepts.
    SetMovie(FixtureVideo(), std::vector<uint8_t>(32768, 0x11));
    mPlayer->SetMode(0, 2, 0);
    ASSERT_TRUE(mPlayer->Open("mem:tone", true));
    EXPECT_EQ(mPlayer->GetAudioMode(), kMpegAudioData);
    EXPECT_TRUE(mPlayer->Update(MovieFrameBuffer{}, false));
    // The values while playing and after Close differ in the lowest bit alone.
    EXPECT_EQ(mKernel->SpuGetCore(1, IOP_SPU_CORE_DIGITAL_OUTPUT), 0x801);
    mPlayer->Close();
    EXPECT_EQ(mKernel->SpuGetCore(1, IOP_SPU_CORE_DIGITAL_OUTPUT), 0x800);
    EXPECT_EQ(MovieAudioGetMode(), 0);
}

TEST_F(MovieSoundTest, EachPictureGoesToTheDisplayHookAndAKeptOneAgain)
{
    // Static, so that the lambda can reach them without a capture. The count is reset by hand
    // because statics keep their values if the test runs again in the same process.
    static int sCalls = 0;
    static const MpegUploadPacket* sLast = nullptr;
    sCalls = 0;
    MoviePlayer::DisplayHook previous = MoviePlayer::SetDisplayHook(
        [](const MpegUploadPacket& packet)
        {
            ++sCalls;
            sLast = &packet;
        });
    SetMovie(FixtureVideo(), {});
    ASSERT_TRUE(mPlayer->Open("mem:tone", false));
    EXPECT_TRUE(mPlayer->Update(MovieFrameBuffer{0x2000}, false));
    // Nothing new is decoded, hence false, yet the kept picture is shown again, which makes the
    // second hook call.
    EXPECT_FALSE(mPlayer->Update(MovieFrameBuffer{0x2000}, true));
    EXPECT_EQ(sCalls, 2);
    EXPECT_EQ(sLast, mPlayer->GetPicturePacket());
    EXPECT_EQ(sLast->mDestinationBase, 0x2000u);
    // The hook is shared by all players, so the earlier one is put back.
    MoviePlayer::SetDisplayHook(previous);
}

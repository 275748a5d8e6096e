#include "sound/movie/MovieAudio.h"
#include "sound/movie/MoviePlayer.h"

#include "tests/sound/SoundDeviceFixture.h"
#include "tests/sound/movie/MovieFixtures.h"
#include "tests/support/SystemReportCapture.h"

#include <algorithm>
#include <memory>

namespace
{

// The movie's ADPCM sound on the voices and sound memory the real driver module hands out, mixed into a WAV file.
class MovieAdpcmTest : public SoundDeviceFixture
{
protected:
    void SetUp() override
    {
        SoundDeviceFixture::SetUp();
        mWav = StartWithWav(mFolder);
        ASSERT_TRUE(GetSoundDevice().Initialize());
        mPlayer.reset(MoviePlayer::Create());
        mPlayer->SetMode(0, 1, 0);
    }

    void TearDown() override
    {
        mPlayer.reset();
        SoundDeviceFixture::TearDown();
    }

    // A 48 kHz ADPCM movie sound: a tone of its own frequency on each channel.
    static std::vector<uint8_t> AdpcmTones(const std::vector<double>& frequencies, int frames)
    {
        PssSound sound;
        sound.mChannels = int(frequencies.size());
        sound.mFormat = PssSoundFormat::Adpcm;
        for (int i = 0; i < frames; ++i)
        {
            for (double frequency : frequencies)
            {
                sound.mSamples.push_back(
                    int16_t(std::lround(kAmplitude * std::sin(2 * M_PI * frequency * i / 48000.0))));
            }
        }
        return BuildPssSoundStream(sound);
    }

    // Plays the movie a frame at a time (two sound device frames each) to its end; the pictures decoded.
    int Play(bool expectSound)
    {
        int pictures = 0;
        for (int i = 0; i < 16 && mPlayer->IsPlaying(); ++i)
        {
            pictures += mPlayer->Update(MovieFrameBuffer{}, false) ? 1 : 0;
            EXPECT_EQ(MovieAudioIsPrebuffered(), expectSound);
            Frames(2);
        }
        return pictures;
    }

    static constexpr int kAmplitude = 8000;
    HostTemporaryFolder mFolder;
    std::string mWav;
    std::unique_ptr<MoviePlayer> mPlayer;
};

TEST_F(MovieAdpcmTest, EachChannelsToneReachesItsSideOfTheWavThroughTheDriversVoices)
{
    mFiles->SetFile("tone.pss", AsText(BuildPssFromStreams(FixtureVideo(), AdpcmTones({1000, 1500}, 19200))));
    ASSERT_TRUE(mPlayer->Open("mem:tone", true));
    ASSERT_EQ(mPlayer->GetAudioMode(), kMpegAudioAdpcm);
    uint64_t startFrame = HostSpuGetFramesMixed();
    EXPECT_EQ(Play(true), 8);
    Calls().clear();
    mPlayer->Close();
    EXPECT_EQ(CallNumbers(), std::vector<uint32_t>{uint32_t(SoundProtocol::SoundCall::ReleaseMovieAudio)});
    Frames(3);
    EXPECT_FALSE(GetSoundDevice().IsPlaying(1)) << "the driver let the movie's voices go";
    Stop();
    SpuWavData wav;
    std::string error;
    ASSERT_TRUE(SpuReadWav(mWav.c_str(), wav, error)) << error;
    // 200 ms of the 400 ms of sound, from 20 ms after it started: longer than the 4096-byte loop of each voice, so
    // the refills are heard too.
    size_t first = size_t(startFrame) + 960;
    size_t count = 9600;
    struct Side
    {
        int mChannel;
        double mTone;
        double mOther;
    };
    for (const Side& side : {Side{0, 1000, 1500}, Side{1, 1500, 1000}})
    {
        SCOPED_TRACE(side.mChannel);
        AudioChannel channel{&wav.mSamples, wav.mChannels, side.mChannel};
        ASSERT_GE(channel.GetFrames(), first + count);
        double tone = AudioToneAmplitude(channel, first, count, 48000, side.mTone);
        EXPECT_NEAR(tone, kAmplitude, kAmplitude / 10);
        EXPECT_LT(AudioToneAmplitude(channel, first, count, 48000, side.mOther), tone / 20);
    }
}

TEST_F(MovieAdpcmTest, AMonoToneIsHeardOnBothSides)
{
    mFiles->SetFile("tone.pss", AsText(BuildPssFromStreams(FixtureVideo(), AdpcmTones({1000}, 19200))));
    ASSERT_TRUE(mPlayer->Open("mem:tone", true));
    ASSERT_EQ(mPlayer->GetAudioMode(), kMpegAudioAdpcm);
    uint64_t startFrame = HostSpuGetFramesMixed();
    EXPECT_EQ(Play(true), 8);
    mPlayer->Close();
    Stop();
    SpuWavData wav;
    std::string error;
    ASSERT_TRUE(SpuReadWav(mWav.c_str(), wav, error)) << error;
    for (int side = 0; side < 2; ++side)
    {
        SCOPED_TRACE(side);
        AudioChannel channel{&wav.mSamples, wav.mChannels, side};
        EXPECT_NEAR(AudioToneAmplitude(channel, size_t(startFrame) + 960, 9600, 48000, 1000), kAmplitude,
                    kAmplitude / 10);
    }
}

TEST_F(MovieAdpcmTest, AnInterleaveThatDoesNotDivideTheUnitLeavesTheMovieWithoutSound)
{
    SystemReportCapture reports;
    std::vector<uint8_t> sound = AdpcmTones({1000, 1000}, 4800);
    // Word 5 of the header: 48 bytes, whole blocks but no whole number of them per 1024-byte unit.
    sound[20] = 48;
    sound[21] = 0;
    mFiles->SetFile("tone.pss", AsText(BuildPssFromStreams(FixtureVideo(), sound)));
    Calls().clear();
    ASSERT_TRUE(mPlayer->Open("mem:tone", true));
    EXPECT_EQ(mPlayer->GetAudioMode(), kMpegAudioNone);
    EXPECT_TRUE(SystemReportCapture::Contains("without sound"));
    EXPECT_TRUE(CallNumbers().empty()) << "no voices were asked for";
    EXPECT_EQ(Play(true), 8);
}

} // namespace

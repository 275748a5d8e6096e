#include "tools/sceneview/SceneSound.h"

#include "core/object/ClassRegistry.h"
#include "core/object/GlobalContext.h"
#include "core/object/ObjectReferenceTracker.h"
#include "host/adapters/HostFolderDevice.h"
#include "host/spu2/SpuWavFile.h"
#include "host/system/HostSystem.h"
#include "sound/HwSoundDevice.h"
#include "sound/InterleavedSoundStream.h"
#include "tests/support/AudioAnalysis.h"
#include "tests/support/GlobalStateGuards.h"
#include "tools/sceneview/SceneDisc.h"

#include <gtest/gtest.h>
#include <numbers>
#include <string>

namespace
{
// The disc's beep is a 1 kHz tone; nothing else the scene plays has a note near it.
constexpr double kBeepFrequency = 1000.0;
// Frames the beep is given to sound in full, and the frames around it.
constexpr int kBeepFrames = 20;
constexpr int kLeadFrames = 2;
// A side that hears the beep must hear it this many times louder than the other.
constexpr double kSideRatio = 3.0;

// The scene's sound headless in virtual time on the sample disc, writing a WAV into a folder of its own; the class
// registry, the reference tracker, the current world, the clock, the mount table and the sound device put back
// afterwards (the disc puts back the I/O processor and the file module).
class SceneSoundTest : public testing::Test
{
protected:
    SceneSoundTest() : mSaved(gGlobalContext)
    {
        ClassRegistry::Destroy();
        ObjectReferenceTracker::Reset();
        HwSoundDevice::ResetState();
        HostSetTimeMode(HostTimeMode::Virtual);
    }
    ~SceneSoundTest() override
    {
        HwSoundDevice::ResetState();
        ObjectReferenceTracker::Destroy();
        ClassRegistry::Destroy();
        gGlobalContext.Assign(mSaved);
    }

    // A frame of the scene's sound, then a frame's time on the clock the mix follows, as the renderer's waits let it
    // pass.
    static void Frame(SceneSound& sound, const Vector3& eye, float yaw)
    {
        sound.Frame(eye, yaw);
        sound.PassFrame();
    }

    std::string Wav() const { return mFolder.GetPath() + "/scene.wav"; }

    static bool ReadWav(const std::string& path, SpuWavData& data)
    {
        std::string error;
        const bool read = SpuReadWav(path.c_str(), data, error);
        EXPECT_TRUE(read) << error;
        return read && data.mChannels == 2;
    }

    TimeGuard mTime;
    MountTableGuard mMounts;
    GlobalContext mSaved;
    HostTemporaryFolder mFolder;
};

TEST_F(SceneSoundTest, AOneShotIsLouderOnTheSideOfTheListenerItIsOn)
{
    constexpr float kQuarterTurn = std::numbers::pi_v<float> / 2.0f;
    enum Side
    {
        kLeft = 0,
        kRight = 1,
    };
    struct Case
    {
        const char* mName;
        float mYaw;
        Vector3 mPlace;
        Side mLouder;
    };
    const Case cases[] = {
        {"facing +y, the beep at +x", 0.0f, Vector3(4.0f, 0.0f, 0.0f), kRight},
        {"facing +y, the beep at -x", 0.0f, Vector3(-4.0f, 0.0f, 0.0f), kLeft},
        {"facing +x, the beep at -y", kQuarterTurn, Vector3(0.0f, -4.0f, 0.0f), kRight},
        {"facing +x, the beep at +y", kQuarterTurn, Vector3(0.0f, 4.0f, 0.0f), kLeft},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mName);
        {
            SceneDisc disc;
            ASSERT_TRUE(disc.Open(DROVMARK_DISC_DIR));
            SceneSound sound;
            ASSERT_TRUE(sound.Start(SceneSoundOutput::Wav, Wav()));
            const Vector3 eye(0.0f, 0.0f, 0.0f);
            for (int i = 0; i < kLeadFrames; ++i)
            {
                Frame(sound, eye, c.mYaw);
            }
            EXPECT_TRUE(sound.PlayAt("BEEP", c.mPlace));
            for (int i = 0; i < kBeepFrames; ++i)
            {
                Frame(sound, eye, c.mYaw);
            }
        }
        HwSoundDevice::ResetState();
        SpuWavData data;
        ASSERT_TRUE(ReadWav(Wav(), data));
        double level[2];
        for (int side : {kLeft, kRight})
        {
            const AudioChannel channel{&data.mSamples, data.mChannels, side};
            level[side] = AudioToneAmplitude(channel, 0, channel.GetFrames(), double(data.mRate), kBeepFrequency);
        }
        const double louder = level[c.mLouder];
        const double quieter = level[1 - c.mLouder];
        EXPECT_GT(louder, kSideRatio * quieter) << "left " << level[kLeft] << ", right " << level[kRight];
    }
}

TEST_F(SceneSoundTest, ASoundTheDiscLacksIsRefusedAndTheOthersStillPlay)
{
    {
        SceneDisc disc;
        ASSERT_TRUE(disc.Open(DROVMARK_DISC_DIR));
        SceneSound sound;
        ASSERT_TRUE(sound.Start(SceneSoundOutput::Wav, Wav()));
        EXPECT_FALSE(sound.PlayAt("NOSUCH", Vector3(1.0f, 0.0f, 0.0f)));
        EXPECT_FALSE(sound.PlayAt("NOSUCH", Vector3(1.0f, 0.0f, 0.0f))) << "asked again";
        EXPECT_TRUE(sound.PlayAt("BEEP", Vector3(0.0f, 4.0f, 0.0f)));
        for (int i = 0; i < kBeepFrames; ++i)
        {
            Frame(sound, Vector3(0.0f, 0.0f, 0.0f), 0.0f);
        }
    }
    SpuWavData data;
    ASSERT_TRUE(ReadWav(Wav(), data));
    const AudioChannel left{&data.mSamples, data.mChannels, 0};
    EXPECT_GT(AudioToneAmplitude(left, 0, left.GetFrames(), double(data.mRate), kBeepFrequency), 1.0);
}

TEST_F(SceneSoundTest, APreloadedOneShotStartsWithoutTheClockMoving)
{
    {
        SceneDisc disc;
        ASSERT_TRUE(disc.Open(DROVMARK_DISC_DIR));
        SceneSound sound;
        ASSERT_TRUE(sound.Start(SceneSoundOutput::Wav, Wav()));
        sound.Preload("BEEP");
        sound.Preload("BEEP");
        const uint64_t before = HostReadCycles();
        EXPECT_TRUE(sound.PlayAt("BEEP", Vector3(0.0f, 4.0f, 0.0f)));
        EXPECT_EQ(HostReadCycles(), before) << "the play waited for a load";
        for (int i = 0; i < kBeepFrames; ++i)
        {
            Frame(sound, Vector3(0.0f, 0.0f, 0.0f), 0.0f);
        }
    }
    SpuWavData data;
    ASSERT_TRUE(ReadWav(Wav(), data));
    const AudioChannel left{&data.mSamples, data.mChannels, 0};
    EXPECT_GT(AudioToneAmplitude(left, 0, left.GetFrames(), double(data.mRate), kBeepFrequency), 1.0);
}

// The music is a stream the driver reads from the disc as it plays: its melody is on the left, its bass on the right.
TEST_F(SceneSoundTest, TheMusicStreamIsHeardFromTheDisc)
{
    constexpr int kMusicFrames = 60;
    constexpr double kMelody = 523.25;
    constexpr double kBass = 130.81;
    constexpr double kHeard = 50.0;
    {
        SceneDisc disc;
        ASSERT_TRUE(disc.Open(DROVMARK_DISC_DIR));
        SceneSound sound;
        ASSERT_TRUE(sound.Start(SceneSoundOutput::Wav, Wav()));
        for (int i = 0; i < kMusicFrames; ++i)
        {
            Frame(sound, Vector3(0.0f, 0.0f, 0.0f), 0.0f);
        }
    }
    SpuWavData data;
    ASSERT_TRUE(ReadWav(Wav(), data));
    const AudioChannel left{&data.mSamples, data.mChannels, 0};
    const AudioChannel right{&data.mSamples, data.mChannels, 1};
    const double rate = double(data.mRate);
    const double melody = AudioToneAmplitude(left, 0, left.GetFrames(), rate, kMelody);
    const double bass = AudioToneAmplitude(right, 0, right.GetFrames(), rate, kBass);
    EXPECT_GT(melody, kHeard);
    EXPECT_GT(bass, kHeard);
    EXPECT_GT(melody, kSideRatio * AudioToneAmplitude(right, 0, right.GetFrames(), rate, kMelody));
}

// The disc's ambience is one interleaved stream of two stereo ambiences, "Room" (a 55 Hz hum) and "Hall" (wind and a
// whistle of 880 Hz on the left, 1320 Hz on the right): silent until played, then each heard at the level its
// channel is given. A second with Room alone, then a second with Hall alone.
TEST_F(SceneSoundTest, TheAmbiencesChannelsAreHeardAtTheirLevels)
{
    constexpr int kSilentFrames = 10;
    constexpr int kPartFrames = 60;
    constexpr double kRoom = 55.0;
    constexpr double kHall = 1320.0;
    constexpr double kHeard = 50.0;
    constexpr double kRatio = 5.0;
    {
        SceneDisc disc;
        ASSERT_TRUE(disc.Open(DROVMARK_DISC_DIR));
        SceneSound sound;
        ASSERT_TRUE(sound.Start(SceneSoundOutput::Wav, Wav()));
        InterleavedSoundStream* ambience = sound.GetAmbience();
        ASSERT_NE(ambience, nullptr);
        EXPECT_EQ(ambience->GetName(), String("Ambient"));
        ASSERT_EQ(ambience->GetChannelCount(), 2);
        EXPECT_EQ(ambience->mChannelNames[0], String("Room"));
        EXPECT_EQ(ambience->mChannelNames[1], String("Hall"));
        for (int i = 0; i < kSilentFrames; ++i)
        {
            Frame(sound, Vector3(0.0f, 0.0f, 0.0f), 0.0f);
        }
        ASSERT_TRUE(ambience->Play(0));
        for (int part = 0; part < 2; ++part)
        {
            // Every frame, as the zones' manager sets them: the voice takes them once it has started.
            for (int i = 0; i < kPartFrames; ++i)
            {
                ASSERT_TRUE(ambience->SetChannelVolume(0, part == 0 ? 1.0f : 0.0f));
                ASSERT_TRUE(ambience->SetChannelVolume(1, part == 0 ? 0.0f : 1.0f));
                Frame(sound, Vector3(0.0f, 0.0f, 0.0f), 0.0f);
            }
        }
    }
    SpuWavData data;
    ASSERT_TRUE(ReadWav(Wav(), data));
    const AudioChannel right{&data.mSamples, data.mChannels, 1};
    const double rate = double(data.mRate);
    // The middle half of each second, away from the changes and the stream's start.
    const size_t second = size_t(data.mRate);
    const size_t start = size_t(double(kSilentFrames) / 60.0 * rate);
    const auto level = [&](size_t from, double frequency)
    { return AudioToneAmplitude(right, from + second / 4, second / 2, rate, frequency); };
    const double roomFirst = level(start, kRoom);
    const double hallFirst = level(start, kHall);
    const double roomSecond = level(start + second, kRoom);
    const double hallSecond = level(start + second, kHall);
    EXPECT_GT(roomFirst, kHeard);
    EXPECT_GT(hallSecond, kHeard);
    EXPECT_GT(roomFirst, kRatio * roomSecond);
    EXPECT_GT(hallSecond, kRatio * hallFirst);
}

TEST_F(SceneSoundTest, PlayingBeforeTheStartPlaysNothing)
{
    SceneSound sound;
    EXPECT_FALSE(sound.PlayAt("BEEP", Vector3(0.0f, 4.0f, 0.0f)));
}
} // namespace

#include "tools/vag/SoundRecipe.h"

#include "tests/support/AudioAnalysis.h"

#include <gtest/gtest.h>

#include <cmath>

TEST(SoundRecipe, EventsSoundOnTheirChannelsAtTheirTimes)
{
    const char* recipe = R"(# two channels, a second
rate 22050
channels 2
length 1
tone 0 0 0.5 1000 0.5      # left: a tone in the first half
noise 1 0.5 0.25 0.25 9   # right: a burst of noise in the third quarter
sweep all 0.8 0.1 200 2000 0.3
)";
    SpuWavData sound;
    std::string error;
    ASSERT_TRUE(SynthesizeRecipe(recipe, sound, error)) << error;
    EXPECT_EQ(sound.mRate, 22050);
    EXPECT_EQ(sound.mChannels, 2);
    ASSERT_EQ(sound.GetFrames(), 22050u);
    AudioChannel left{&sound.mSamples, 2, 0};
    AudioChannel right{&sound.mSamples, 2, 1};
    // The tone's amplitude, away from its 5 ms edges.
    EXPECT_NEAR(AudioToneAmplitude(left, 1000, 9000, 22050, 1000), 0.5 * 32767, 0.01 * 32767);
    EXPECT_EQ(AudioRms(right, 0, 11025), 0);
    // It starts and ends without a click: its first and last samples are near silence.
    EXPECT_LT(std::abs(left.At(0)), 10);
    EXPECT_LT(std::abs(left.At(11024)), 500);
    EXPECT_EQ(left.At(11100), 0);
    // Uniform noise of amplitude a has an RMS level of a / sqrt(3).
    EXPECT_NEAR(AudioRms(right, 11025 + 200, 5000), 0.25 * 32767 / std::sqrt(3.0), 300);
    EXPECT_EQ(AudioRms(left, 11100, 6500), 0);
    EXPECT_GT(AudioRms(left, 17640 + 200, 1800), 1000);
    EXPECT_GT(AudioRms(right, 17640 + 200, 1800), 1000);
    // The same recipe makes the same sound.
    SpuWavData again;
    ASSERT_TRUE(SynthesizeRecipe(recipe, again, error));
    EXPECT_EQ(again.mSamples, sound.mSamples);
}

TEST(SoundRecipe, WithoutAFadeASteadyToneOfWholePeriodsLoopsSeamlessly)
{
    SpuWavData sound;
    std::string error;
    ASSERT_TRUE(SynthesizeRecipe("fade 0\nlength 0.5\ntone all 0 1 110 0.5\n", sound, error)) << error;
    ASSERT_EQ(sound.GetFrames(), 11025u);
    // Full level from the first period on, cut at the length without falling.
    for (size_t f : {size_t(30), size_t(11000), size_t(11024)})
    {
        SCOPED_TRACE(f);
        EXPECT_EQ(sound.mSamples[f], int16_t(std::lround(0.5 * 32767 * std::sin(2 * M_PI * 110 * double(f) / 22050))));
    }
    // 55 whole periods: the step from the last sample round to the first is no larger than the steps inside the wave.
    int steepest = 0;
    for (size_t f = 1; f < sound.mSamples.size(); ++f)
    {
        steepest = std::max(steepest, std::abs(sound.mSamples[f] - sound.mSamples[f - 1]));
    }
    EXPECT_LE(std::abs(sound.mSamples.front() - sound.mSamples.back()), steepest);
}

TEST(SoundRecipe, ARecipeThatDoesNotReadIsRefusedWithItsLine)
{
    struct Case
    {
        const char* mRecipe;
        const char* mError;
    };
    const Case cases[] = {
        {"rate 96000\ntone all 0 1 100 1\n", "line 1: the rate"},
        {"channels 9\n", "line 1: there are 1 to 8 channels"},
        {"tone all 0 1 100\n", "line 1: \"tone\" has the wrong parameters"},
        {"# fine\ntone left 0 1 100 0.5\n", "line 2: the channel"},
        {"tone 0 0 1 100 1.5\n", "amplitudes are 0 to 1"},
        {"tone 0 59 2 100 0.5\n", "within 60 seconds"},
        {"chirp 0 0 1 100 0.5\n", "\"chirp\" is neither"},
        {"channels 1\ntone 1 0 1 100 0.5\n", "channel 1 of 1"},
        {"rate 22050\n", "makes no sound"},
        {"length 1 2\n", "takes one number"},
        {"fade -1\n", "the fade is 0 to 1 second"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mRecipe);
        SpuWavData sound;
        std::string error;
        EXPECT_FALSE(SynthesizeRecipe(c.mRecipe, sound, error));
        EXPECT_NE(error.find(c.mError), std::string::npos) << error;
    }
}

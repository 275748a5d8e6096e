#include "host/system/HostOptions.h"

#include "host/system/HostConsoleSettings.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{

// The options and the language setting as the process starts, whatever a test takes.
class HostOptionsTest : public testing::Test
{
protected:
    void TearDown() override
    {
        HostResetOptions();
        HostSetLanguageSetting(mLanguage);
    }

    static void Record(const char* argument, const std::string& why) { sWarnings.push_back(argument + (": " + why)); }

    // Takes the options out of the arguments (the program's name first) and gives back what is left.
    std::vector<std::string> Take(std::vector<std::string> arguments)
    {
        sWarnings.clear();
        // The level options point into the arguments, as into the program's own, which live as long as it: they are
        // kept until the next call.
        mArguments = std::move(arguments);
        std::vector<char*> argv;
        for (std::string& argument : mArguments)
        {
            argv.push_back(argument.data());
        }
        argv.push_back(nullptr);
        int argc = HostTakeOptions(int(mArguments.size()), argv.data(), Record);
        EXPECT_EQ(argv[size_t(argc)], nullptr);
        // The disc folder points into the arguments, which go with this call.
        if (const char* disc = HostGetDiscOption())
        {
            mDisc = disc;
        }
        if (const char* wav = HostGetWavOption())
        {
            mWav = wav;
        }
        return std::vector<std::string>(argv.begin(), argv.begin() + argc);
    }

    int mLanguage = HostGetLanguageSetting();
    std::vector<std::string> mArguments;
    std::string mDisc;
    std::string mWav;
    static std::vector<std::string> sWarnings;
};

std::vector<std::string> HostOptionsTest::sWarnings;

constexpr int kJapanese = 0;
constexpr int kEnglish = 1;
constexpr int kFrench = 2;
constexpr int kPortuguese = 7;

} // namespace

TEST_F(HostOptionsTest, HostOptionsAreAppliedAndTakenOutAndTheGamesAreLeft)
{
    std::vector<std::string> left = Take({"game", "--headless", "-init_cmd", "x", "--disc=/srv/disc",
                                          "-localcache=Mine", "--language=french", "--wav=/tmp/sound.wav"});
    EXPECT_EQ(left, (std::vector<std::string>{"game", "-init_cmd", "x", "-localcache=Mine"}));
    EXPECT_TRUE(sWarnings.empty());
    EXPECT_TRUE(HostIsHeadless());
    EXPECT_EQ(mDisc, "/srv/disc");
    EXPECT_EQ(mWav, "/tmp/sound.wav");
    EXPECT_EQ(HostGetLanguageSetting(), kFrench);
}

// A host option's value may be the next argument, as the tools take theirs; an option after it is no value.
TEST_F(HostOptionsTest, AValueMayBeTheNextArgument)
{
    std::vector<std::string> left =
        Take({"game", "--disc", "/srv/disc", "-init_cmd", "--language", "french", "--wav", "/tmp/sound.wav", "x"});
    EXPECT_EQ(left, (std::vector<std::string>{"game", "-init_cmd", "x"}));
    EXPECT_TRUE(sWarnings.empty());
    EXPECT_EQ(mDisc, "/srv/disc");
    EXPECT_EQ(mWav, "/tmp/sound.wav");
    EXPECT_EQ(HostGetLanguageSetting(), kFrench);

    mDisc.clear();
    HostResetOptions();
    left = Take({"game", "--disc", "--headless"});
    EXPECT_EQ(left, std::vector<std::string>{"game"});
    EXPECT_EQ(sWarnings, std::vector<std::string>{"--disc: a value is needed, written --disc=FOLDER or --disc FOLDER; "
                                                  "ignored"});
    EXPECT_TRUE(HostIsHeadless());
    EXPECT_EQ(HostGetDiscOption(), nullptr);
}

TEST_F(HostOptionsTest, TheLanguageIsTakenInAnyCase)
{
    struct Case
    {
        const char* mArgument;
        int mSetting;
    };
    const Case cases[] = {
        {"--language=FRENCH", kFrench},
        {"--language=Portuguese", kPortuguese},
        {"--language=japanese", kJapanese},
        {"--language=English", kEnglish},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mArgument);
        HostSetLanguageSetting(-1);
        EXPECT_EQ(Take({"game", c.mArgument}), std::vector<std::string>{"game"});
        EXPECT_TRUE(sWarnings.empty());
        EXPECT_EQ(HostGetLanguageSetting(), c.mSetting);
    }
}

TEST_F(HostOptionsTest, WhatIsNotKnownOrWrittenWronglyIsWarnedAbout)
{
    struct Case
    {
        std::vector<std::string> mArguments;
        std::vector<std::string> mLeft;
        const char* mWarning;
    };
    const Case cases[] = {
        {{"game", "-bogus"}, {"game", "-bogus"}, "-bogus: unknown option; ignored"},
        {{"game", "--headles"}, {"game", "--headles"}, "--headles: unknown option; ignored"},
        {{"game", "/map"}, {"game", "/map"}, "/map: unknown option; ignored"},
        // Names are compared exactly, as the game finds its options.
        {{"game", "--Headless"}, {"game", "--Headless"}, "--Headless: unknown option; ignored"},
        {{"game", "-INIT_CMD"}, {"game", "-INIT_CMD"}, "-INIT_CMD: unknown option; ignored"},
        {{"game", "--language=klingon"},
         {"game"},
         "--language=klingon: unknown language; the language stays french (the languages: japanese, english, french, "
         "spanish, german, italian, dutch, portuguese)"},
        {{"game", "--language"},
         {"game"},
         "--language: a value is needed, written --language=NAME or --language NAME; ignored"},
        {{"game", "--disc"}, {"game"}, "--disc: a value is needed, written --disc=FOLDER or --disc FOLDER; ignored"},
        {{"game", "--disc="}, {"game"}, "--disc=: a folder is needed; the disc is unchanged"},
        {{"game", "--wav="}, {"game"}, "--wav=: a file is needed; the sound is played"},
        {{"game", "--headless=yes"}, {"game"}, "--headless=yes: it takes no value; ignored"},
        {{"game", "-init_cmd=1"}, {"game", "-init_cmd=1"}, "-init_cmd=1: it takes no value; ignored"},
        {{"game", "-localcache"},
         {"game", "-localcache"},
         "-localcache: a value is needed, written -localcache=FOLDER; ignored"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mArguments.back());
        HostSetLanguageSetting(kFrench);
        EXPECT_EQ(Take(c.mArguments), c.mLeft);
        EXPECT_EQ(sWarnings, std::vector<std::string>{c.mWarning});
        EXPECT_FALSE(HostIsHeadless());
        EXPECT_EQ(HostGetDiscOption(), nullptr);
        EXPECT_EQ(HostGetLanguageSetting(), kFrench);
    }
    // Words that are no options are the game's, the empty one too; nothing is said about them.
    EXPECT_EQ(Take({"game", "x", "", "a b"}), (std::vector<std::string>{"game", "x", "", "a b"}));
    EXPECT_TRUE(sWarnings.empty());
}

// The level options are taken with their values checked: a refused one is warned about and changes nothing.
TEST_F(HostOptionsTest, TheLevelOptionsAreTakenWithTheirValuesChecked)
{
    EXPECT_EQ(Take({"game", "--level=12.Town", "--mode=Test", "--mission=Test_1-a", "--frames=500", "--games=2",
                    "--seed=4294967295"}),
              std::vector<std::string>{"game"});
    EXPECT_TRUE(sWarnings.empty());
    const HostLevelOptions& taken = HostGetLevelOptions();
    EXPECT_STREQ(taken.mLevel, "12.Town");
    EXPECT_STREQ(taken.mMode, "Test");
    EXPECT_STREQ(taken.mMission, "Test_1-a");
    EXPECT_EQ(taken.mFrames, 500);
    EXPECT_EQ(taken.mGames, 2);
    EXPECT_TRUE(taken.mHasSeed);
    EXPECT_EQ(taken.mSeed, 4294967295u);
    HostResetOptions();

    const char* const refused[] = {
        "--level=../x", "--level=a/b", "--mode=a\\b",       "--mission=", "--frames=0",          "--frames=-1",
        "--frames=1x",  "--games=0",   "--seed=4294967296", "--seed=-1",  "--frames=99999999999"};
    for (const char* argument : refused)
    {
        SCOPED_TRACE(argument);
        EXPECT_EQ(Take({"game", argument}), std::vector<std::string>{"game"});
        EXPECT_EQ(sWarnings.size(), 1u);
        const HostLevelOptions& left = HostGetLevelOptions();
        EXPECT_EQ(left.mLevel, nullptr);
        EXPECT_EQ(left.mMode, nullptr);
        EXPECT_EQ(left.mMission, nullptr);
        EXPECT_EQ(left.mFrames, 0);
        EXPECT_EQ(left.mGames, 1);
        EXPECT_FALSE(left.mHasSeed);
    }
}

TEST_F(HostOptionsTest, TheOptionsOfALevelsOutputAreTakenWithTheirValuesChecked)
{
    EXPECT_EQ(Take({"game", "--pad-script=walk one.pad", "--out", "frames/run 1", "--png-every=10", "--profile=Anna",
                    "--checkpoint-roundtrip"}),
              std::vector<std::string>{"game"});
    EXPECT_TRUE(sWarnings.empty()) << sWarnings[0];
    const HostLevelOptions& taken = HostGetLevelOptions();
    EXPECT_STREQ(taken.mPadScript, "walk one.pad");
    EXPECT_STREQ(taken.mOut, "frames/run 1");
    EXPECT_EQ(taken.mPngEvery, 10);
    EXPECT_STREQ(taken.mProfile, "Anna");
    EXPECT_TRUE(taken.mCheckpointRoundTrip);
    HostResetOptions();

    const HostLevelOptions& none = HostGetLevelOptions();
    EXPECT_EQ(none.mPadScript, nullptr);
    EXPECT_EQ(none.mOut, nullptr);
    EXPECT_EQ(none.mPngEvery, 1);
    EXPECT_EQ(none.mProfile, nullptr);
    EXPECT_FALSE(none.mCheckpointRoundTrip);

    struct Case
    {
        const char* mArgument;
        const char* mWarning;
    } const refused[] = {
        {"--pad-script=", "--pad-script=: a path is needed; the pad is a controller"},
        {"--out=", "--out=: a path is needed; no frames are written"},
        {"--png-every=0", "--png-every=0: a count from 1 to 2147483647 is needed; every frame is written"},
        {"--png-every=x", "--png-every=x: a count from 1 to 2147483647 is needed; every frame is written"},
        {"--profile=", "--profile=: a name is needed; ignored"},
        {"--checkpoint-roundtrip=1", "--checkpoint-roundtrip=1: it takes no value; ignored"},
        {"--pad-script", "--pad-script: a value is needed, written --pad-script=FILE or --pad-script FILE; ignored"},
    };
    for (const Case& c : refused)
    {
        SCOPED_TRACE(c.mArgument);
        EXPECT_EQ(Take({"game", c.mArgument}), std::vector<std::string>{"game"});
        EXPECT_EQ(sWarnings, std::vector<std::string>{c.mWarning});
        const HostLevelOptions& left = HostGetLevelOptions();
        EXPECT_EQ(left.mPadScript, nullptr);
        EXPECT_EQ(left.mOut, nullptr);
        EXPECT_EQ(left.mPngEvery, 1);
        EXPECT_EQ(left.mProfile, nullptr);
        EXPECT_FALSE(left.mCheckpointRoundTrip);
    }
}

TEST_F(HostOptionsTest, TheRoundTripsFramesAfterTheCheckpointAreACountFromZero)
{
    EXPECT_EQ(HostGetLevelOptions().mCheckpointRoundTripAfter, -1);
    struct Case
    {
        const char* mArgument;
        int mTaken;
        const char* mWarning; // null: none
    } const cases[] = {
        {"--checkpoint-roundtrip-after=0", 0, nullptr},
        {"--checkpoint-roundtrip-after=20", 20, nullptr},
        {"--checkpoint-roundtrip-after=-1", -1,
         "--checkpoint-roundtrip-after=-1: a count from 0 to 2147483647 is needed; the round trip keeps its own"},
        {"--checkpoint-roundtrip-after=2147483648", -1,
         "--checkpoint-roundtrip-after=2147483648: a count from 0 to 2147483647 is needed; the round trip keeps its "
         "own"},
        {"--checkpoint-roundtrip-after", -1,
         "--checkpoint-roundtrip-after: a value is needed, written --checkpoint-roundtrip-after=N or "
         "--checkpoint-roundtrip-after N; ignored"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mArgument);
        HostResetOptions();
        EXPECT_EQ(Take({"game", c.mArgument}), std::vector<std::string>{"game"});
        EXPECT_EQ(sWarnings, c.mWarning ? std::vector<std::string>{c.mWarning} : std::vector<std::string>{});
        EXPECT_EQ(HostGetLevelOptions().mCheckpointRoundTripAfter, c.mTaken);
        EXPECT_FALSE(HostGetLevelOptions().mCheckpointRoundTrip);
    }
}

TEST_F(HostOptionsTest, TheGsThreadsAreACountUpToThePoolsMost)
{
    EXPECT_EQ(HostGetGsThreadsOption(), 0);
    struct Case
    {
        const char* mArgument;
        int mTaken;
        const char* mWarning; // null: none
    } const cases[] = {
        {"--gs-threads=1", 1, nullptr},
        {"--gs-threads=64", 64, nullptr},
        {"--gs-threads=0", 0, "--gs-threads=0: a count from 1 to 64 is needed; the GS draws on its usual threads"},
        {"--gs-threads=65", 0, "--gs-threads=65: a count from 1 to 64 is needed; the GS draws on its usual threads"},
        {"--gs-threads=4x", 0, "--gs-threads=4x: a count from 1 to 64 is needed; the GS draws on its usual threads"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mArgument);
        HostResetOptions();
        EXPECT_EQ(Take({"game", c.mArgument}), std::vector<std::string>{"game"});
        EXPECT_EQ(sWarnings, c.mWarning ? std::vector<std::string>{c.mWarning} : std::vector<std::string>{});
        EXPECT_EQ(HostGetGsThreadsOption(), c.mTaken);
    }
}

/*
 * Tests how HostTakeOptions sorts a command line: the host's options are applied and taken out,
 * the game's stay in argv, and a mistake or --help ends the run with a status and a message. The
 * tests go through Take, which builds the argv, captures both output streams and returns the
 * arguments left over. Options and language are state of the whole process, so TearDown puts them
 * back, and tests that take several good command lines reset what they check before each one.
 */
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

    // Takes the options out of the arguments (the program's name first) and gives back what is left; on a refusal
    // nothing, with mStatus and mMessage (what went to standard error, or to standard output for --help) set.
    std::vector<std::string> Take(std::vector<std::string> arguments)
    {
        // Kept in a member because argv points into these strings and the tests read options as
        // plain character pointers after Take has returned. They stay valid until the next Take
        // replaces them.
        mArguments = std::move(arguments);
        std::vector<char*> argv;
        for (std::string& argument : mArguments)
        {
            argv.push_back(argument.data());
        }
        // As in main, the array ends with a null pointer that argc does not count: two arguments
        // make three entries.
        argv.push_back(nullptr);
        int argc = int(mArguments.size());
        // Neither of the statuses the tests expect (0 and 2), so a right one can only come from
        // the call.
        mStatus = -1;
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        const bool goOn = HostTakeOptions(argc, argv.data(), mStatus);
        // Both captures must end before any return, since googletest allows only one capture of a
        // stream at a time and the next Take starts new ones.
        const std::string out = testing::internal::GetCapturedStdout();
        // Standard error comes first, so that the reason for a refusal is at the very start of the
        // message, where the tests look for it.
        mMessage = testing::internal::GetCapturedStderr() + out;
        if (!goOn)
        {
            // An empty list cannot be mistaken for success, which leaves at least the program's
            // name.
            return {};
        }
        // The call lowers argc to what is left, and the shortened list must end with a null
        // pointer too: seven arguments of which three stay need it at argv[3].
        EXPECT_EQ(argv[size_t(argc)], nullptr);
        return std::vector<std::string>(argv.begin(), argv.begin() + argc);
    }

    // Read when the fixture is built, which googletest does anew for each test, so it holds the
    // setting from before the test's body changes it.
    int mLanguage = HostGetLanguageSetting();
    std::vector<std::string> mArguments;
    int mStatus = -1;
    std::string mMessage;
};

// The numbers are the languages' places, from 0, in the list that the unknown language message
// prints: japanese is 0, french 2 and portuguese, the last of eight, 7.
constexpr int kJapanese = 0;
constexpr int kEnglish = 1;
constexpr int kFrench = 2;
constexpr int kPortuguese = 7;

} // namespace

TEST_F(HostOptionsTest, HostOptionsAreAppliedAndTakenOutAndTheGamesAreLeft)
{
    // Host and game options alternate here, so taking some out must close the gaps and keep the
    // order of the rest.
    std::vector<std::string> left = Take({"game", "--headless", "-init_cmd", "--disc=/srv/disc", "-localcache=Mine",
                                          "--language=french", "--wav=/tmp/sound.wav"});
    EXPECT_EQ(left, (std::vector<std::string>{"game", "-init_cmd", "-localcache=Mine"}));
    EXPECT_EQ(mMessage, "");
    EXPECT_TRUE(HostIsHeadless());
    EXPECT_STREQ(HostGetDiscOption(), "/srv/disc");
    EXPECT_STREQ(HostGetWavOption(), "/tmp/sound.wav");
    EXPECT_EQ(HostGetLanguageSetting(), kFrench);
}

// A value may be the next argument, as the tools take theirs; the game's own option is handed on as it reads it.
TEST_F(HostOptionsTest, AValueMayBeTheNextArgument)
{
    // The game's -localcache and its value come back joined into one argument, so ten arguments
    // become three. -init_cmd takes no value and must not swallow the --language after it.
    std::vector<std::string> left = Take({"game", "--disc", "/srv/disc", "-init_cmd", "--language", "french", "--wav",
                                          "/tmp/sound.wav", "-localcache", "Mine"});
    EXPECT_EQ(left, (std::vector<std::string>{"game", "-init_cmd", "-localcache=Mine"}));
    EXPECT_STREQ(HostGetDiscOption(), "/srv/disc");
    EXPECT_STREQ(HostGetWavOption(), "/tmp/sound.wav");
    EXPECT_EQ(HostGetLanguageSetting(), kFrench);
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
        // No language has the number -1, so the setting checked below must come from this row's
        // argument and not from the row before.
        HostSetLanguageSetting(-1);
        EXPECT_EQ(Take({"game", c.mArgument}), std::vector<std::string>{"game"});
        EXPECT_EQ(HostGetLanguageSetting(), c.mSetting);
    }
}

// A mistyped option would leave the run to do something else (--frames=6OO plays for ever): the program ends with
// status 2, the reason and the usage, and nothing of the arguments is applied, not even what came before.
TEST_F(HostOptionsTest, WhatIsNotKnownOrWrittenWronglyEndsTheProgram)
{
    struct Case
    {
        std::vector<std::string> mArguments;
        // Only the start of the message is compared, so a row may stop before the end of a long
        // reason.
        const char* mReason;
    };
    // Control characters are shown as hex escapes in the message (a tab as \x09), while a typed
    // backslash is shown as it is. The literal with \x01 is split in two because a hex escape
    // takes in every hex digit after it: joined to the b it would be the single character 0x1B.
    const Case cases[] = {
        {{"-bogus"}, "game: unknown option \"-bogus\""},
        {{"--bogus"}, "game: unknown option \"--bogus\""},
        {{"-x"}, "game: unknown option \"-x\""},
        {{"--headles"}, "game: unknown option \"--headles\""},
        // Names are compared exactly, as the game finds its options.
        {{"--Headless"}, "game: unknown option \"--Headless\""},
        {{"-INIT_CMD"}, "game: unknown option \"-INIT_CMD\""},
        {{"-bad\tname"}, "game: unknown option \"-bad\\x09name\""},
        {{"/map"}, "game: unexpected argument \"/map\""},
        {{"extra"}, "game: unexpected argument \"extra\""},
        {{"-"}, "game: unexpected argument \"-\""},
        {{"--language=klingon"},
         "game: --language \"klingon\": unknown language (the languages: japanese, english, "
         "french, spanish, german, italian, dutch, portuguese)"},
        {{"--language"}, "game: --language needs a value"},
        {{"--disc"}, "game: --disc needs a value"},
        {{"--disc="}, "game: --disc \"\": a folder is needed"},
        {{"--wav="}, "game: --wav \"\": a file is needed"},
        {{"--headless=yes"}, "game: --headless takes no value"},
        {{"-init_cmd=1"}, "game: -init_cmd takes no value"},
        {{"-localcache"}, "game: -localcache needs a value"},
        {{"--level=../etc/passwd"},
         "game: --level \"../etc/passwd\": only letters, digits, '_', '.' and '-' are taken"},
        {{"--level=a/b"}, "game: --level \"a/b\": only letters, digits"},
        {{"--level=a\x01"
          "b"},
         "game: --level \"a\\x01b\": only letters, digits"},
        {{"--mode=a\\b"}, "game: --mode \"a\\b\": only letters"},
        {{"--mission="}, "game: --mission \"\": a name is needed"},
        {{"--profile="}, "game: --profile \"\": a name is needed"},
        {{"--pad-script="}, "game: --pad-script \"\": a path is needed"},
        {{"--out="}, "game: --out \"\": a path is needed"},
        {{"--online-plan="}, "game: --online-plan \"\": a file is needed"},
        {{"--online-plan"}, "game: --online-plan needs a value"},
        {{"--checkpoint-roundtrip=1"}, "game: --checkpoint-roundtrip takes no value"},
        // The language comes before the mistake and is not taken either.
        {{"--language=japanese", "--headless", "--frames=6OO"}, "game: --frames \"6OO\": not a whole number"},
    };
    for (const Case& c : cases)
    {
        // The mistake is the last argument in every row, so it names the row.
        SCOPED_TRACE(c.mArguments.back());
        // No row asks for French, so a language applied before the mistake was found would show at
        // the end of the loop.
        HostSetLanguageSetting(kFrench);
        std::vector<std::string> arguments{"game"};
        arguments.insert(arguments.end(), c.mArguments.begin(), c.mArguments.end());
        EXPECT_EQ(Take(arguments), std::vector<std::string>{});
        EXPECT_EQ(mStatus, 2);
        // rfind from position 0 can match only there, which makes this a test of how the message
        // starts.
        EXPECT_EQ(mMessage.rfind(c.mReason, 0), 0u) << mMessage;
        EXPECT_NE(mMessage.find("\nusage: game [--headless]"), std::string::npos) << mMessage;
        EXPECT_FALSE(HostIsHeadless());
        // An option not given reads as null, not as empty text, and the refused empty --disc= must
        // leave it so.
        EXPECT_EQ(HostGetDiscOption(), nullptr);
        EXPECT_EQ(HostGetLanguageSetting(), kFrench);
    }
}

// Every count is read whole, in base 10 and in its range: nothing wraps, nothing is taken from a prefix.
TEST_F(HostOptionsTest, CountsOutsideTheirRangeOrWrittenWronglyEndTheProgram)
{
    // Every option meets every value, 45 command lines in all. A reader that stops at the first
    // wrong character would take 12abc as 12, 1e3 as 1 and 0x10 as 0. The value -1 is also what
    // --checkpoint-roundtrip-after holds when it was not given, so it must not be accepted from
    // outside.
    const char* const options[] = {"--frames", "--games", "--seed", "--png-every", "--checkpoint-roundtrip-after"};
    const char* const values[] = {"-1", "99999999999", "abc", "12abc", "", "0x10", "1e3", " 5", "5 "};
    for (const char* option : options)
    {
        for (const char* value : values)
        {
            const std::string argument = std::string(option) + "=" + value;
            SCOPED_TRACE(argument);
            EXPECT_EQ(Take({"game", argument}), std::vector<std::string>{});
            EXPECT_EQ(mStatus, 2);
            EXPECT_EQ(mMessage.rfind(std::string("game: ") + option + " \"", 0), 0u) << mMessage;
        }
    }
    // 0 is refused where at least one is needed.
    for (const char* argument : {"--frames=0", "--games=0", "--png-every=0", "--seed=4294967296"})
    {
        // The seed is here for its upper end: 4294967296 is 2^32, one more than 32 bits hold, and
        // would wrap to 0.
        SCOPED_TRACE(argument);
        EXPECT_EQ(Take({"game", argument}), std::vector<std::string>{});
        EXPECT_EQ(mStatus, 2);
    }
    // Nothing was reset between the refused command lines, so these defaults show that none of
    // them left a trace. As --frames=0 is refused, 0 frames can only mean that no number was
    // given.
    const HostLevelOptions& left = HostGetLevelOptions();
    EXPECT_EQ(left.mFrames, 0);
    EXPECT_EQ(left.mGames, 1);
    EXPECT_FALSE(left.mHasSeed);
    EXPECT_EQ(left.mPngEvery, 1);
    EXPECT_EQ(left.mCheckpointRoundTripAfter, -1);
}

TEST_F(HostOptionsTest, HelpPrintsTheUsageAndEndsWell)
{
    // Help ends the run as a mistake does, with nothing applied, but with status 0.
    EXPECT_EQ(Take({"game", "--headless", "--help"}), std::vector<std::string>{});
    EXPECT_EQ(mStatus, 0);
    EXPECT_EQ(mMessage.rfind("usage: game [--headless]", 0), 0u) << mMessage;
    EXPECT_FALSE(HostIsHeadless());
}

TEST_F(HostOptionsTest, TheLevelOptionsAreTakenWithTheirValues)
{
    // The values lie at the edges of what is taken: the largest 32-bit seed, names with a dot, an
    // underscore and a hyphen, and paths with a space, which a name may not have.
    // --checkpoint-roundtrip must not be confused with the longer option that begins with the same
    // letters.
    EXPECT_EQ(Take({"game", "--level=12.Town", "--mode=Test", "--mission=Test_1-a", "--frames=500", "--games=2",
                    "--seed=4294967295", "--pad-script=walk one.pad", "--out", "frames/run 1", "--png-every=10",
                    "--profile=Anna", "--checkpoint-roundtrip", "--checkpoint-roundtrip-after=0"}),
              std::vector<std::string>{"game"});
    EXPECT_EQ(mMessage, "");
    const HostLevelOptions& taken = HostGetLevelOptions();
    EXPECT_STREQ(taken.mLevel, "12.Town");
    EXPECT_STREQ(taken.mMode, "Test");
    EXPECT_STREQ(taken.mMission, "Test_1-a");
    EXPECT_EQ(taken.mFrames, 500);
    EXPECT_EQ(taken.mGames, 2);
    EXPECT_TRUE(taken.mHasSeed);
    EXPECT_EQ(taken.mSeed, 4294967295u);
    EXPECT_STREQ(taken.mPadScript, "walk one.pad");
    EXPECT_STREQ(taken.mOut, "frames/run 1");
    EXPECT_EQ(taken.mPngEvery, 10);
    EXPECT_STREQ(taken.mProfile, "Anna");
    EXPECT_TRUE(taken.mCheckpointRoundTrip);
    EXPECT_EQ(taken.mCheckpointRoundTripAfter, 0);
    // Reset here and not only in TearDown, so that the rest of the test can check the defaults it
    // brings back.
    HostResetOptions();

    const HostLevelOptions& none = HostGetLevelOptions();
    EXPECT_EQ(none.mLevel, nullptr);
    EXPECT_EQ(none.mPadScript, nullptr);
    EXPECT_EQ(none.mOut, nullptr);
    EXPECT_EQ(none.mFrames, 0);
    EXPECT_EQ(none.mGames, 1);
    EXPECT_EQ(none.mPngEvery, 1);
    EXPECT_EQ(none.mProfile, nullptr);
    EXPECT_FALSE(none.mCheckpointRoundTrip);
    EXPECT_EQ(none.mCheckpointRoundTripAfter, -1);
}

// Headless runs are in virtual time, but an online game keeps the other consoles' pace: the plan switches to real time.
TEST_F(HostOptionsTest, AnOnlinePlanIsTakenAndRunsTheHeadlessHostInRealTime)
{
    struct Case
    {
        std::vector<std::string> mArguments;
        const char* mPlan;
        // True only for the row that is headless and has no plan; without --headless the host runs
        // in real time either way.
        bool mVirtual;
    } const cases[] = {
        {{"game"}, nullptr, false},
        {{"game", "--headless"}, nullptr, true},
        {{"game", "--headless", "--online-plan=plans/host one.txt"}, "plans/host one.txt", false},
        {{"game", "--online-plan", "join.txt", "-init_cmd"}, "join.txt", false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mArguments.back());
        // Without this a row could still see the --headless or the plan of the row before it.
        HostResetOptions();
        (void)Take(c.mArguments);
        // What is left of the arguments is not looked at, so the empty message is what shows that
        // the row was accepted.
        EXPECT_EQ(mMessage, "");
        if (c.mPlan == nullptr)
        {
            EXPECT_EQ(HostGetOnlinePlanOption(), nullptr);
        }
        else
        {
            EXPECT_STREQ(HostGetOnlinePlanOption(), c.mPlan);
        }
        EXPECT_EQ(HostRunsInVirtualTime(), c.mVirtual);
    }
    HostResetOptions();
    EXPECT_EQ(HostGetOnlinePlanOption(), nullptr);
}

TEST_F(HostOptionsTest, TheGsThreadsAreACountUpToThePoolsMost)
{
    // 0 stands for no count given. It cannot be mistaken for a choice, since --gs-threads=0 is
    // refused below.
    EXPECT_EQ(HostGetGsThreadsOption(), 0);
    struct Case
    {
        const char* mArgument;
        int mTaken; // -1: refused
    } const cases[] = {
        {"--gs-threads=1", 1},   {"--gs-threads=64", 64}, {"--gs-threads=0", -1},
        {"--gs-threads=65", -1}, {"--gs-threads=4x", -1},
    };
    // The range is 1 to 64, and the rows stand on both sides of each end.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mArgument);
        HostResetOptions();
        if (c.mTaken < 0)
        {
            EXPECT_EQ(Take({"game", c.mArgument}), std::vector<std::string>{});
            EXPECT_EQ(mStatus, 2);
            EXPECT_EQ(mMessage.rfind("game: --gs-threads \"", 0), 0u) << mMessage;
            // A count that is too high is refused and not lowered to the most allowed: 65 leaves
            // 0, not 64.
            EXPECT_EQ(HostGetGsThreadsOption(), 0);
        }
        else
        {
            EXPECT_EQ(Take({"game", c.mArgument}), std::vector<std::string>{"game"});
            EXPECT_EQ(HostGetGsThreadsOption(), c.mTaken);
        }
    }
}

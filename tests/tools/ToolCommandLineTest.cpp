// The tools run as programs with command lines a user could type: bad sizes, counts and files end at once with a
// clear message and a non-zero status, and leave nothing behind.

#include "host/adapters/HostFolderDevice.h"
#include "tests/support/ChildProcess.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace
{
struct CommandCase
{
    const char* mName;
    std::vector<std::string> mArguments;
    int mStatus;
    // A phrase the output must hold.
    std::string mMessage;
    double mTimeLimitSeconds = 30.0;
};

void RunCases(const std::vector<CommandCase>& cases)
{
    for (const CommandCase& c : cases)
    {
        SCOPED_TRACE(c.mName);
        ChildOptions options;
        options.mTimeLimitSeconds = c.mTimeLimitSeconds;
        const ChildRun run = RunChild(c.mArguments, options);
        EXPECT_FALSE(run.mTimedOut) << "still running after " << c.mTimeLimitSeconds << " s";
        EXPECT_EQ(run.mStatus, c.mStatus) << run.mOutput;
        EXPECT_NE(run.mOutput.find(c.mMessage), std::string::npos) << "wanted \"" << c.mMessage << "\" in:\n"
                                                                   << run.mOutput;
    }
}

bool FfmpegRuns()
{
    return RunChild({"ffmpeg", "-version"}).mStatus == 0;
}
} // namespace

// A frame size the renderer cannot hold is refused at once, before a frame is drawn.
TEST(SceneViewProgram, RefusesAFrameSizeTheRendererCannotHold)
{
    const std::vector<std::string> headless = {SCENEVIEW_PROGRAM, "--disc",   DROVMARK_DISC_DIR,
                                               "--headless",      "--frames", "2"};
    auto with = [&headless](const char* size)
    {
        std::vector<std::string> arguments = headless;
        arguments.insert(arguments.end(), {"--size", size});
        return arguments;
    };
    RunCases({
        {"negative sides", with("-5x-5"), 1, "does not fit", 20.0},
        {"larger than GS memory", with("100000x100000"), 1, "does not fit", 20.0},
        {"a side past 2048", with("4096x16"), 1, "does not fit", 20.0},
    });
}

// A generated movie's count is bounded, its pictures go to ffmpeg through a pipe rather than a file beside the
// output, and a video that is not an MPEG elementary stream is refused.
TEST(PssProgram, RefusesWhatWouldFillTheDiskOrIsNotAVideo)
{
    if (!FfmpegRuns())
    {
        GTEST_SKIP() << "ffmpeg is not installed";
    }
    HostTemporaryFolder folder;
    ASSERT_TRUE(folder.WriteFile("garbage.m2v", std::string(6000, 'x')));
    ASSERT_TRUE(folder.WriteFile("empty.m2v", ""));
    const std::string out = folder.GetPath() + "/h.pss";
    RunCases({
        {"a count that wraps an int",
         {PSS_PROGRAM, "--out", out, "--generate", "64x48", "--count", "99999999999"},
         2,
         "--count",
         10.0},
        {"a count past the bound",
         {PSS_PROGRAM, "--out", out, "--generate", "64x48", "--count", "10001"},
         2,
         "--count"},
        {"a negative count", {PSS_PROGRAM, "--out", out, "--generate", "64x48", "--count", "-3"}, 2, "--count"},
        {"too many pixels in all",
         {PSS_PROGRAM, "--out", out, "--generate", "4096x4096", "--count", "10000"},
         2,
         "pixels"},
        {"garbage video",
         {PSS_PROGRAM, "--out", out, "--video", folder.GetPath() + "/garbage.m2v"},
         1,
         "is not an MPEG"},
        {"empty video", {PSS_PROGRAM, "--out", out, "--video", folder.GetPath() + "/empty.m2v"}, 1, "is not an MPEG"},
    });
    EXPECT_FALSE(folder.Exists("h.pss"));
    EXPECT_FALSE(folder.Exists("h.pss.rgb"));

    // A run killed while ffmpeg encodes leaves no file behind; a whole one leaves the movie alone.
    ChildOptions killed;
    killed.mTimeLimitSeconds = 1.0;
    const ChildRun cut = RunChild({PSS_PROGRAM, "--out", out, "--generate", "640x448", "--count", "3000"}, killed);
    EXPECT_TRUE(cut.mTimedOut) << cut.mOutput;
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(folder.GetPath()))
    {
        left.push_back(entry.path().filename().string());
    }
    EXPECT_EQ(left, (std::vector<std::string>{"empty.m2v", "garbage.m2v"}));
    const ChildRun whole = RunChild({PSS_PROGRAM, "--out", out, "--generate", "64x48", "--count", "4"});
    EXPECT_EQ(whole.mStatus, 0) << whole.mOutput;
    EXPECT_TRUE(folder.Exists("h.pss"));
    EXPECT_FALSE(folder.Exists("h.pss.m2v"));
}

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

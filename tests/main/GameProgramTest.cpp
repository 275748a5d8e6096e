// The game program as a user ends it: told to stop by a signal while it plays, it ends its level, completes what it
// was writing and says in its status that it was interrupted; with no display to show its window on, it says so and
// fails instead of playing unseen.

#include "host/adapters/HostFolderDevice.h"
#include "tests/support/ChildProcess.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace
{
std::string ReadAll(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

uint32_t Word(const std::string& bytes, size_t at)
{
    return uint32_t(uint8_t(bytes[at])) | uint32_t(uint8_t(bytes[at + 1])) << 8 |
           uint32_t(uint8_t(bytes[at + 2])) << 16 | uint32_t(uint8_t(bytes[at + 3])) << 24;
}

// A complete WAV file: its RIFF size and its data chunk's size are those of the bytes there are.
void ExpectCompleteWav(const std::string& path)
{
    const std::string bytes = ReadAll(path);
    ASSERT_GT(bytes.size(), 44u) << path;
    EXPECT_EQ(bytes.compare(0, 4, "RIFF"), 0);
    EXPECT_EQ(Word(bytes, 4) + 8u, bytes.size());
    size_t at = 12;
    while (at + 8 <= bytes.size() && bytes.compare(at, 4, "data") != 0)
    {
        at += 8 + Word(bytes, at + 4);
    }
    ASSERT_LE(at + 8, bytes.size()) << "no data chunk";
    EXPECT_GT(Word(bytes, at + 4), 0u);
    EXPECT_EQ(at + 8 + Word(bytes, at + 4), bytes.size());
}
} // namespace

// The sample level without a pad script never ends: only the signal ends it, once its sound is being written.
TEST(GameProgram, ASignalEndsTheLevelCompletesItsOutputAndTellsOfItInTheStatus)
{
    struct Case
    {
        int mSignal;
        int mStatus;
        const char* mEnd;
    };
    const Case cases[] = {
        {SIGINT, 130, "the program was interrupted (SIGINT)"},
        {SIGTERM, 143, "the console was switched off (SIGTERM)"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mEnd);
        HostTemporaryFolder folder;
        const std::string out = folder.GetPath() + "/out";
        ChildOptions options;
        options.mTimeLimitSeconds = 60.0;
        options.mSignal = c.mSignal;
        std::error_code error;
        options.mSignalWhen = [&](const std::string&)
        { return std::filesystem::file_size(out + "/sound.wav", error) > 200000 && !error; };
        const ChildRun run = RunChild({GAME_PROGRAM, "--headless", "--disc=" DROVMARK_DISC_DIR, "--level=Sample",
                                       "--mode=Story", "--mission=Sample", "--seed=1", "--out=" + out, "--png-every=5"},
                                      options);
        ASSERT_FALSE(run.mTimedOut) << run.mOutput;
        EXPECT_EQ(run.mStatus, c.mStatus) << run.mOutput;
        EXPECT_NE(run.mOutput.find(std::string("Game 1 of the level \"Sample\": ") + c.mEnd), std::string::npos)
            << run.mOutput;
        ExpectCompleteWav(out + "/sound.wav");
        // Every picture written is whole: it ends with its closing chunk.
        int pictures = 0;
        for (const auto& entry : std::filesystem::directory_iterator(out))
        {
            if (entry.path().extension() == ".png")
            {
                ++pictures;
                const std::string bytes = ReadAll(entry.path().string());
                ASSERT_GE(bytes.size(), 12u);
                EXPECT_EQ(bytes.compare(bytes.size() - 8, 4, "IEND"), 0) << entry.path();
            }
        }
        EXPECT_GT(pictures, 0);
    }
}

// SDL would fall back on its offscreen driver, whose window nobody sees.
TEST(GameProgram, WithoutADisplayTheWindowedGameSaysSoAndFails)
{
    ChildOptions options;
    options.mEnvironment = {"SDL_VIDEODRIVER=", "DISPLAY=", "WAYLAND_DISPLAY=", "SDL_AUDIODRIVER=dummy"};
    options.mTimeLimitSeconds = 60.0;
    const ChildRun run =
        RunChild({GAME_PROGRAM, "--disc=" DROVMARK_DISC_DIR, "--level=Test", "--mode=Test", "--mission=Test"}, options);
    ASSERT_FALSE(run.mTimedOut);
    EXPECT_EQ(run.mStatus, 1) << run.mOutput;
    EXPECT_NE(run.mOutput.find("there is no display to open a window on"), std::string::npos) << run.mOutput;
    EXPECT_EQ(run.mOutput.find("Game 1"), std::string::npos) << run.mOutput;
}

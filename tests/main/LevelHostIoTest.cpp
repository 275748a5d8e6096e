#include "main/LevelHostIo.h"

#include "host/system/HostOptions.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>

namespace
{

// A level's host side opened on the host's options of a test. SDL's dummy drivers stand in for the display, so that
// no window of the machine's is opened.
class LevelHostIoTest : public testing::Test
{
protected:
    void SetUp() override
    {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
    }

    void TearDown() override
    {
        HostResetOptions();
        for (const std::string& path : mScripts)
        {
            std::remove(path.c_str());
        }
    }

    // The options of the arguments (the program's name first), which stay alive with the test.
    const HostLevelOptions& Take(std::vector<std::string> arguments)
    {
        mArguments = std::move(arguments);
        std::vector<char*> argv;
        for (std::string& argument : mArguments)
        {
            argv.push_back(argument.data());
        }
        argv.push_back(nullptr);
        int argc = int(mArguments.size());
        int status = 0;
        EXPECT_TRUE(HostTakeOptions(argc, argv.data(), status));
        return HostGetLevelOptions();
    }

    std::string Script(const char* text)
    {
        // One file per test and process: CTest runs this fixture's tests side by side.
        const std::string path = testing::TempDir() + "LevelHostIoTest." +
                                 testing::UnitTest::GetInstance()->current_test_info()->name() + "." +
                                 std::to_string(getpid()) + ".pad";
        std::ofstream(path) << text;
        mScripts.push_back(path);
        return path;
    }

    // What port 0 shows now, through whichever pad library is installed.
    static uint16_t HeldButtons()
    {
        uint8_t report[kHostPadReportSize] = {};
        if (HostGetPads().Read(0, 0, report) <= 0)
        {
            return 0;
        }
        return uint16_t(~(report[2] << 8 | report[3]));
    }

    std::vector<std::string> mArguments;
    std::vector<std::string> mScripts;
};

TEST_F(LevelHostIoTest, ThePadShowsEachFramesLineUntilClosed)
{
    HostPadLibrary* before = &HostGetPads();
    const std::string script = Script("2 cross\n3-4 start\n");
    LevelHostIo io;
    ASSERT_TRUE(io.Open(Take({"game", "--headless", "--pad-script=" + script})));
    HostPadLibrary& pads = HostGetPads();
    ASSERT_NE(&pads, before);
    uint8_t buffer[256] = {};
    ASSERT_TRUE(pads.PortOpen(0, 0, buffer));
    const uint16_t expected[] = {0, 0, HostPadCross, HostPadStart, HostPadStart, 0};
    for (int frame = 0; frame < 6; ++frame)
    {
        SCOPED_TRACE(frame);
        io.BeforeFrame(frame);
        EXPECT_EQ(HeldButtons(), expected[frame]);
        EXPECT_EQ(io.AfterFrame(frame), LevelHostIo::Outcome::Go);
    }
    pads.PortClose(0, 0);
    io.Close();
    EXPECT_EQ(&HostGetPads(), before);
}

TEST_F(LevelHostIoTest, AFaultyScriptInstallsNothing)
{
    HostPadLibrary* before = &HostGetPads();
    LevelHostIo io;
    EXPECT_FALSE(io.Open(Take({"game", "--headless", "--pad-script=" + Script("0 jump\n")})));
    EXPECT_EQ(&HostGetPads(), before);
}

TEST_F(LevelHostIoTest, AClosedWindowEndsTheLevel)
{
    LevelHostIo io;
    if (!io.Open(Take({"game"})))
    {
        GTEST_SKIP() << "this SDL cannot open a window on its dummy video driver";
    }
    EXPECT_EQ(io.AfterFrame(0), LevelHostIo::Outcome::Go);
    SDL_Event event{};
    event.type = SDL_QUIT;
    ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
    EXPECT_EQ(io.AfterFrame(1), LevelHostIo::Outcome::Closed);
    io.Close();
}

} // namespace

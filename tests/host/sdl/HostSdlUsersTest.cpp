// The layers that receive SDL's events through the owner, with the owner's pump (HostPoll) taking the events before
// they ask.
#include "host/gs/window/GsWindow.h"
#include "host/pad/HostSdlPad.h"
#include "host/pad/HostSdlVirtualController.h"
#include "host/sdl/HostSdl.h"
#include "host/system/HostSystem.h"

#include "tests/host/sdl/HostSdlTestSupport.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstring>

namespace
{

constexpr const char* kTitle = "host_sdl window under test";

void PushQuit()
{
    SDL_Event event{};
    event.type = SDL_QUIT;
    ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
}

void PushClose(uint32_t windowId)
{
    SDL_Event event{};
    event.type = SDL_WINDOWEVENT;
    event.window.event = SDL_WINDOWEVENT_CLOSE;
    event.window.windowID = windowId;
    ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
}

// The window keeps its SDL window to itself; SDL numbers windows from 1 as they are made.
uint32_t WindowTitled(const char* title)
{
    for (uint32_t id = 1; id < 1024; ++id)
    {
        SDL_Window* window = SDL_GetWindowFromID(id);
        if (window != nullptr && std::strcmp(SDL_GetWindowTitle(window), title) == 0)
        {
            return id;
        }
    }
    return 0;
}

class WindowTest : public HostSdlTest
{
protected:
    void SetUp() override
    {
        HostSdlTest::SetUp();
        if (!mWindow.Open(kTitle, 1))
        {
            GTEST_SKIP() << "this SDL cannot open a window on its dummy video driver";
        }
    }

    GsWindow mWindow;
};

TEST_F(WindowTest, AQuitTakenByThePollStillClosesTheWindow)
{
    int heardByOthers = 0;
    auto count = [](const SDL_Event&, void* counter) { ++*static_cast<int*>(counter); };
    ASSERT_TRUE(HostSdlAddListener({SDL_QUIT, SDL_QUIT}, count, &heardByOthers));
    EXPECT_TRUE(mWindow.PumpEvents());
    PushQuit();
    HostPoll();
    EXPECT_EQ(heardByOthers, 1) << "the window does not keep the quit to itself";
    // The queue is empty by now: the window answers from what the poll handed it.
    EXPECT_FALSE(mWindow.PumpEvents());
    EXPECT_FALSE(mWindow.PumpEvents());
    HostSdlRemoveListener(count, &heardByOthers);

    ASSERT_TRUE(mWindow.Open(kTitle, 1));
    EXPECT_TRUE(mWindow.PumpEvents()) << "opening again forgets the old request";
}

TEST_F(WindowTest, AQuitPendingWhenAskedClosesTheWindow)
{
    PushQuit();
    EXPECT_FALSE(mWindow.PumpEvents());
}

TEST_F(WindowTest, OnlyItsOwnCloseButtonClosesIt)
{
    uint32_t id = WindowTitled(kTitle);
    ASSERT_NE(id, 0u);
    PushClose(id + 1);
    HostPoll();
    EXPECT_TRUE(mWindow.PumpEvents()) << "another window's close";
    PushClose(id);
    HostPoll();
    EXPECT_FALSE(mWindow.PumpEvents());
}

TEST_F(WindowTest, ClosingLeavesTheVideoToItsOtherUsers)
{
    ASSERT_TRUE(HostSdlStart(HostSdlSubsystem::Video));
    mWindow.Close();
    EXPECT_EQ(SDL_WasInit(SDL_INIT_VIDEO), SDL_INIT_VIDEO);
    EXPECT_GT(SDL_GetNumVideoDisplays(), 0);
    // A closed window no longer listens: a quit now is about whatever is still open.
    PushQuit();
    HostPoll();
    EXPECT_TRUE(mWindow.PumpEvents());
    HostSdlStop(HostSdlSubsystem::Video);
    EXPECT_EQ(SDL_WasInit(SDL_INIT_VIDEO), 0u);
}

using Controller = HostSdlVirtualController;

TEST_F(HostSdlTest, PadsFollowControllersWhoseEventsThePollTook)
{
    HostSdlPad pads;
    ASSERT_TRUE(pads.Init());
    alignas(64) uint8_t buffer[256] = {};
    ASSERT_TRUE(pads.PortOpen(0, 0, buffer));
    EXPECT_EQ(pads.GetState(0, 0), HostPadDisconnected);
    {
        Controller first;
        if (!first.IsAttached())
        {
            GTEST_SKIP() << "this SDL has no virtual joysticks";
        }
        HostPoll();
        EXPECT_EQ(pads.GetState(0, 0), HostPadStable);
        EXPECT_TRUE(pads.HasController(0));
        first.SetButton(Controller::ButtonB, true);
        HostPoll();
        uint8_t report[kHostPadReportSize];
        ASSERT_EQ(pads.Read(0, 0, report), kHostPadReportSize);
        EXPECT_EQ(uint16_t(~(report[2] << 8 | report[3])), HostPadCircle);
    }
    HostPoll();
    EXPECT_EQ(pads.GetState(0, 0), HostPadDisconnected);
    EXPECT_FALSE(pads.HasController(0));

    // A port left free is taken by the next controller to arrive, one after another.
    Controller second;
    HostPoll();
    EXPECT_EQ(pads.GetState(0, 0), HostPadStable);
    Controller third;
    HostPoll();
    EXPECT_EQ(pads.GetState(1, 0), HostPadStable);
    EXPECT_TRUE(pads.HasController(1));
}

} // namespace

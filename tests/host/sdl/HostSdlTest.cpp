/*
 * Checks the counted starts and stops of SDL's subsystems and the hand-out of queued events to
 * listeners. Subsystem tests read the result back from SDL_WasInit, so a count that drifts shows
 * as a subsystem left up or down. Event tests register Recorder objects, queue events with Push,
 * and let HostPoll or HostSdlDispatchEvents call the listeners. EventsTest holds the Events
 * subsystem around each of its tests, and it removes its recorders before it stops the subsystem
 * and frees them.
 */
#include "host/sdl/HostSdl.h"
#include "host/system/HostReport.h"
#include "host/system/HostSystem.h"

#include "tests/host/sdl/HostSdlTestSupport.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace
{

constexpr uint32_t kUser = SDL_USEREVENT;

// Queues one event that carries code, so that a Recorder can tell it from the others. A failed
// ASSERT here returns from this helper only: the calling test is marked as failed but runs on.
void Push(uint32_t type, int code)
{
    SDL_Event event{};
    event.type = type;
    event.user.code = code;
    ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
}

// Records the codes of the user events it hears (SDL's own events, which starting a subsystem may bring, are left
// out) and runs an action at each call.
struct Recorder
{
    // In the order heard, so comparing the vector checks order as well as content.
    std::vector<int> mCodes;
    // Runs for SDL's own events too when the listener asked for them, not only for the user events
    // that are recorded.
    std::function<void(Recorder&)> mAction;

    // A listener is a plain function and a pointer, so self carries the recorder. That pointer is
    // also what Leave passes to take it out again, so a recorder must keep its address while it
    // listens.
    static void Hear(const SDL_Event& event, void* self)
    {
        Recorder& recorder = *static_cast<Recorder*>(self);
        if (event.type >= kUser && event.type < SDL_LASTEVENT)
        {
            recorder.mCodes.push_back(event.user.code);
        }
        // The code is stored before the action runs, so an action that looks at mCodes already
        // counts the current event.
        if (recorder.mAction)
        {
            recorder.mAction(recorder);
        }
    }
    bool Listen(HostSdlEventTypes types) { return HostSdlAddListener(types, Hear, this); }
    void Leave() { HostSdlRemoveListener(Hear, this); }
};

// Holds the event queue for one test and leaves no listener behind.
class EventsTest : public HostSdlTest
{
protected:
    void SetUp() override
    {
        HostSdlTest::SetUp();
        ASSERT_TRUE(HostSdlStart(HostSdlSubsystem::Events)) << SDL_GetError();
        // Set only after the start succeeded: TearDown runs even when SetUp failed, and must not
        // stop what was never started.
        mStarted = true;
        // Whatever starting brought is not the test's.
        HostSdlDispatchEvents();
    }
    // Listeners leave first, while their recorders still exist; the members are destroyed only
    // later. A recorder that has already left, or never listened, is simply asked again.
    void TearDown() override
    {
        for (Recorder* recorder : mRecorders)
        {
            recorder->Leave();
        }
        if (mStarted)
        {
            HostSdlStop(HostSdlSubsystem::Events);
        }
    }
    Recorder& Make()
    {
        // Each recorder has its own heap allocation, so the references handed out stay valid while
        // the vector grows.
        mOwned.emplace_back(new Recorder);
        mRecorders.push_back(mOwned.back().get());
        return *mOwned.back();
    }

private:
    bool mStarted = false;
    std::vector<std::unique_ptr<Recorder>> mOwned;
    std::vector<Recorder*> mRecorders;
};

struct SubsystemCase
{
    // Also becomes the end of the test's name, so it must be unique and made of letters and digits
    // only.
    const char* mName;
    HostSdlSubsystem mSubsystem;
    uint32_t mFlag;
    // Something only a running subsystem does.
    bool (*mWorks)();
};

// Each probe asks SDL itself. Having no controller is fine for the Controllers case:
// SDL_NumJoysticks gives 0 then, and a negative number only on an error.
const SubsystemCase kSubsystems[] = {
    {"Video", HostSdlSubsystem::Video, SDL_INIT_VIDEO,
     [] { return SDL_GetCurrentVideoDriver() != nullptr && SDL_GetNumVideoDisplays() > 0; }},
    {"Controllers", HostSdlSubsystem::Controllers, SDL_INIT_GAMECONTROLLER,
     [] { return SDL_WasInit(SDL_INIT_JOYSTICK) != 0 && SDL_NumJoysticks() >= 0; }},
    {"Audio", HostSdlSubsystem::Audio, SDL_INIT_AUDIO, [] { return SDL_GetCurrentAudioDriver() != nullptr; }},
    {"Events", HostSdlSubsystem::Events, SDL_INIT_EVENTS,
     []
     {
         SDL_Event event{};
         event.type = kUser;
         bool pushed = SDL_PushEvent(&event) == 1;
         // Empties the queue, so the probe leaves no event behind for later.
         HostSdlDispatchEvents();
         return pushed;
     }},
};

// Found by googletest through the argument's namespace; failures then show the name instead of raw
// bytes.
void PrintTo(const SubsystemCase& c, std::ostream* out)
{
    *out << c.mName;
}

class SubsystemTest : public HostSdlTest, public ::testing::WithParamInterface<SubsystemCase>
{
};

// The users go 1, 2, 1, 0, then 1, 0: SDL must be up after the first stop and down after the
// second.
TEST_P(SubsystemTest, StaysUpUntilTheLastUserLeaves)
{
    const SubsystemCase& c = GetParam();
    ASSERT_EQ(SDL_WasInit(c.mFlag), 0u) << "an earlier test left it up";
    if (!HostSdlStart(c.mSubsystem))
    {
        GTEST_SKIP() << "this SDL cannot start " << c.mName << ": " << SDL_GetError();
    }
    // Only the first start may fail and skip the test; once SDL has shown that it can start this
    // subsystem, a second user must get it.
    ASSERT_TRUE(HostSdlStart(c.mSubsystem));
    HostSdlStop(c.mSubsystem);
    EXPECT_EQ(SDL_WasInit(c.mFlag), c.mFlag);
    EXPECT_TRUE(c.mWorks());
    HostSdlStop(c.mSubsystem);
    EXPECT_EQ(SDL_WasInit(c.mFlag), 0u);
    // And comes up again for the next user.
    ASSERT_TRUE(HostSdlStart(c.mSubsystem));
    EXPECT_TRUE(c.mWorks());
    HostSdlStop(c.mSubsystem);
    EXPECT_EQ(SDL_WasInit(c.mFlag), 0u);
}

INSTANTIATE_TEST_SUITE_P(Each, SubsystemTest, ::testing::ValuesIn(kSubsystems),
                         [](const ::testing::TestParamInfo<SubsystemCase>& info) { return info.param.mName; });

TEST_F(HostSdlTest, AFailedStartHoldsNothing)
{
    setenv("SDL_VIDEODRIVER", "no-such-driver", 1);
    EXPECT_FALSE(HostSdlStart(HostSdlSubsystem::Video));
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    if (!HostSdlStart(HostSdlSubsystem::Video))
    {
        GTEST_SKIP() << "no dummy video driver";
    }
    // Had the failure counted, this stop would leave the video up.
    HostSdlStop(HostSdlSubsystem::Video);
    EXPECT_EQ(SDL_WasInit(SDL_INIT_VIDEO), 0u);
}

// Global because the report hook is a plain function with no pointer to carry a target.
std::vector<std::string> gReports;
void CaptureReport(const char* text)
{
    gReports.emplace_back(text);
}

TEST_F(HostSdlTest, MisuseIsReportedAndChangesNothing)
{
    gReports.clear();
    // The earlier hook is put back before the count is checked, so just the five misuses in
    // between are captured.
    HostReportHook previous = HostSetReportHook(CaptureReport);
    // A stop nobody started must not leave the count below zero, where the next start would not bring SDL up.
    HostSdlStop(HostSdlSubsystem::Events);
    HostSdlStop(HostSdlSubsystem(7));
    EXPECT_FALSE(HostSdlStart(HostSdlSubsystem(-1)));
    Recorder recorder;
    // A range whose first type lies above its last is refused.
    EXPECT_FALSE(recorder.Listen({kUser + 1, kUser}));
    EXPECT_FALSE(HostSdlAddListener({kUser, kUser}, nullptr, &recorder));
    HostSetReportHook(previous);
    EXPECT_EQ(gReports.size(), 5u);
    for (const std::string& report : gReports)
    {
        // Searching backwards from position 0 can match only there, so this tests that the report
        // begins with the prefix.
        EXPECT_EQ(report.rfind("SDL: ", 0), 0u) << report;
    }

    ASSERT_TRUE(HostSdlStart(HostSdlSubsystem::Events));
    EXPECT_EQ(SDL_WasInit(SDL_INIT_EVENTS), SDL_INIT_EVENTS);
    Push(kUser, 1);
    HostPoll();
    // The refused Listen calls must have left nothing registered, even though an event of type
    // kUser now goes round.
    EXPECT_TRUE(recorder.mCodes.empty());
    HostSdlStop(HostSdlSubsystem::Events);
    EXPECT_EQ(SDL_WasInit(SDL_INIT_EVENTS), 0u);
}

TEST_F(EventsTest, EventsReachTheListenersThatAskedOncePerPoll)
{
    struct Case
    {
        const char* mName;
        HostTimeMode mMode;
    } const cases[] = {{"virtual time", HostTimeMode::Virtual}, {"real time", HostTimeMode::Real}};
    HostTimeMode before = HostGetTimeMode();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mName);
        HostSetTimeMode(c.mMode);
        // New recorders for each mode, so no codes carry over from the first pass.
        Recorder& first = Make();
        Recorder& range = Make();
        Recorder& all = Make();
        Recorder& twice = Make();
        ASSERT_TRUE(first.Listen({kUser, kUser}));
        ASSERT_TRUE(range.Listen({kUser + 1, kUser + 2}));
        ASSERT_TRUE(all.Listen(kHostSdlAllEvents));
        ASSERT_TRUE(twice.Listen({kUser, kUser}));
        // One listener may hold several ranges; only an exact repeat is refused. That is why it
        // later hears 1, 3 and 4 but not 2.
        ASSERT_TRUE(twice.Listen({kUser + 3, kUser + 3}));
        EXPECT_FALSE(twice.Listen({kUser, kUser})) << "the same types twice";

        Push(kUser, 1);
        Push(kUser + 1, 2);
        Push(kUser + 3, 3);
        Push(kUser, 4);
        EXPECT_TRUE(all.mCodes.empty()) << "nothing is handed out before the poll";
        HostPoll();
        EXPECT_EQ(first.mCodes, (std::vector<int>{1, 4}));
        EXPECT_EQ(range.mCodes, (std::vector<int>{2}));
        EXPECT_EQ(all.mCodes, (std::vector<int>{1, 2, 3, 4}));
        EXPECT_EQ(twice.mCodes, (std::vector<int>{1, 3, 4}));
        HostPoll();
        EXPECT_EQ(all.mCodes.size(), 4u) << "an event is handed out once";

        for (Recorder* recorder : {&first, &range, &all, &twice})
        {
            recorder->Leave();
        }
        Push(kUser, 5);
        HostPoll();
        EXPECT_EQ(all.mCodes.size(), 4u) << "a listener that left hears nothing more";
    }
    HostSetTimeMode(before);
}

TEST_F(EventsTest, WhatAListenerPushesWaitsForTheNextRound)
{
    // Each event it hears brings another, and it asks for a round of its own: a pump that drained until the queue
    // was empty, or that nested, would never end.
    Recorder& echo = Make();
    echo.mAction = [](Recorder& self)
    {
        // On hearing code 1 the recorder holds one entry, so it pushes 2; on hearing 2 it pushes
        // 3, which this test never polls for.
        Push(kUser, int(self.mCodes.size()) + 1);
        HostSdlDispatchEvents();
    };
    ASSERT_TRUE(echo.Listen({kUser, kUser}));
    Push(kUser, 1);
    HostPoll();
    EXPECT_EQ(echo.mCodes, (std::vector<int>{1}));
    HostPoll();
    EXPECT_EQ(echo.mCodes, (std::vector<int>{1, 2}));
}

TEST_F(EventsTest, ListenersMayComeAndGoInsideACallback)
{
    Recorder& leaver = Make();
    Recorder& after = Make();
    Recorder& remover = Make();
    Recorder& removed = Make();
    Recorder& adder = Make();
    Recorder& added = Make();
    leaver.mAction = [](Recorder& self) { self.Leave(); };
    remover.mAction = [&removed](Recorder&) { removed.Leave(); };
    // Asks again at each event. A repeat of the same types is refused, so added ends up registered
    // once and hears code 3 once.
    adder.mAction = [&added](Recorder&) { added.Listen({kUser, kUser}); };
    // The order matters: each one that changes the table sits before the one it would disturb.
    for (Recorder* recorder : {&leaver, &after, &remover, &removed, &adder})
    {
        ASSERT_TRUE(recorder->Listen({kUser, kUser}));
    }
    Push(kUser, 1);
    Push(kUser, 2);
    HostPoll();
    EXPECT_EQ(leaver.mCodes, (std::vector<int>{1}));
    EXPECT_EQ(after.mCodes, (std::vector<int>{1, 2})) << "the one after a leaver is not skipped";
    EXPECT_EQ(removed.mCodes, (std::vector<int>{})) << "one removed is not called again, even in the same round";
    EXPECT_EQ(added.mCodes, (std::vector<int>{})) << "one added hears from the next round";

    // The leaver may come back, under the same address.
    leaver.mAction = nullptr;
    // Its action is cleared first, or it would leave again at the next event.
    ASSERT_TRUE(leaver.Listen({kUser, kUser}));
    Push(kUser, 3);
    HostPoll();
    EXPECT_EQ(leaver.mCodes, (std::vector<int>{1, 3}));
    EXPECT_EQ(after.mCodes, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(added.mCodes, (std::vector<int>{3}));
}

TEST_F(EventsTest, ADroppedFileIsLentForTheCallOnly)
{
    std::string heard;
    // Copies the name into the string, since the pointer in the event is good only during the
    // call.
    auto hear = [](const SDL_Event& event, void* self) { *static_cast<std::string*>(self) = event.drop.file; };
    ASSERT_TRUE(HostSdlAddListener({SDL_DROPFILE, SDL_DROPFILE}, hear, &heard));
    // One event through the queue first, so that the queue's own storage is counted before the measurement.
    Push(kUser, 0);
    HostPoll();
    int allocations = SDL_GetNumAllocations();
    SDL_Event event{};
    event.type = SDL_DROPFILE;
    // Allocated by SDL, so that it is counted by SDL_GetNumAllocations and can be released with
    // SDL's own free.
    event.drop.file = SDL_strdup("/tmp/dropped.iso");
    ASSERT_EQ(SDL_PushEvent(&event), 1);
    HostPoll();
    HostSdlRemoveListener(hear, &heard);
    EXPECT_EQ(heard, "/tmp/dropped.iso");
    // The owner frees the name once every listener has seen it.
    EXPECT_EQ(SDL_GetNumAllocations(), allocations);
}

} // namespace

/*
 * Checks the I/O processor's kernel: threads, semaphores, event flags, timers and interrupts. A
 * test spawns threads, which stay ready until it gives a delivery point with Poll(), and the
 * threads write their steps into a shared log. The joined log is then compared with one expected
 * string, so the order of its entries is the evidence of which thread ran when. Kernel object IDs
 * reach many of the threads through globals, which must be set before the delivery point in which
 * the thread reads them.
 */
#include "tests/support/IopTestSupport.h"

#include <sys/resource.h>

#include <cfenv>
#include <string>

namespace
{
const IopKernel* K()
{
    return IopGetKernel();
}

void Note(const std::string& text)
{
    IopTest::Log().push_back(text);
}

// The objects live on the test's stack and the threads keep a pointer to them, so they are only
// valid while the test body runs. TakeTurns reads the name alone, which is why its test passes 0
// for the semaphore.
struct Named
{
    const char* mName;
    int mSema;
};

int gRunning = 0;
// Stays at 1 as long as no other thread gets in between raising and lowering gRunning; an overlap
// of two would leave 2 here.
int gMostRunning = 0;

// Logs its name, then waits for good on its semaphore.
void LogAndWait(void* argument)
{
    auto* self = static_cast<Named*>(argument);
    ++gRunning;
    gMostRunning = std::max(gMostRunning, gRunning);
    Note(self->mName);
    // Lowered before the wait, because a waiting thread no longer counts as running. Otherwise the
    // three threads of the first test would add up to 3.
    --gRunning;
    K()->WaitSema(self->mSema);
}

// Three turns, each ended by giving way to the threads of its own priority.
void TakeTurns(void* argument)
{
    auto* self = static_cast<Named*>(argument);
    for (int turn = 1; turn <= 3; ++turn)
    {
        ++gRunning;
        gMostRunning = std::max(gMostRunning, gRunning);
        Note(std::string(self->mName) + std::to_string(turn));
        --gRunning;
        K()->RotateThreadReadyQueue(0);
    }
}

// With the defaults the count starts at 0, so the first wait blocks until somebody signals, and
// one signal fills it.
int NewSema(int initial = 0, int maximum = 1, uint32_t attributes = 0)
{
    IopSemaParam param = {attributes, initial, maximum};
    return K()->CreateSema(&param);
}

class IopSchedulerTest : public IopTest
{
protected:
    void SetUp() override
    {
        IopTest::SetUp();
        gRunning = 0;
        gMostRunning = 0;
    }
};
} // namespace

TEST_F(IopSchedulerTest, ThreadsRunOnlyAtDeliveryPointsOneAtATimeHighestPriorityFirst)
{
    // Nobody signals this one, so each thread logs once and then stays out of the way of the next.
    int never = NewSema();
    Named b{"B", never}, a{"A", never}, c{"C", never};
    // A lower number is a higher priority. The threads are spawned in the order 30, 20, 40, so the
    // log "A B C" follows priority and not the order of creation.
    Spawn(LogAndWait, 30, &b);
    Spawn(LogAndWait, 20, &a);
    Spawn(LogAndWait, 40, &c);
    EXPECT_EQ(Joined(), "");
    Poll();
    EXPECT_EQ(Joined(), "A B C");
    EXPECT_EQ(gMostRunning, 1);
}

TEST_F(IopSchedulerTest, ThreadsOfOnePriorityTakeTurnsWhenTheyGiveWay)
{
    Named a{"A", 0}, b{"B", 0};
    Spawn(TakeTurns, 50, &a);
    Spawn(TakeTurns, 50, &b);
    Poll();
    // Equal priority alone does not make threads alternate: each turn passes on because the
    // running thread puts itself behind the other with its rotation.
    EXPECT_EQ(Joined(), "A1 B1 A2 B2 A3 B3");
    EXPECT_EQ(gMostRunning, 1);
}

namespace
{
int gSema = 0;

void HighWaits(void*)
{
    Note("H waits");
    int result = K()->WaitSema(gSema);
    Note("H woke " + std::to_string(result));
}

void LowSignals(void*)
{
    Note("L before");
    K()->SignalSema(gSema);
    Note("L after");
}

void LowSignalsWithInterruptsSuspended(void*)
{
    Note("L before");
    int state = 0;
    K()->CpuSuspendIntr(&state);
    K()->SignalSema(gSema);
    Note("L suspended, wait " + std::to_string(K()->WaitSema(gSema)));
    // The signal has already ended H's wait, but the switch is held back until here, so "H woke 0"
    // lands between the last two notes of L. The wait tried in between returns an error instead of
    // blocking.
    K()->CpuResumeIntr(state);
    Note("L after");
}
} // namespace

TEST_F(IopSchedulerTest, ASignalToAHigherPriorityThreadSwitchesAtOnce)
{
    gSema = NewSema();
    Spawn(HighWaits, 10);
    Spawn(LowSignals, 50);
    Poll();
    // H's second note stands between the two of L: the signal does not return to L before H has
    // run to its end.
    EXPECT_EQ(Joined(), "H waits L before H woke 0 L after");
}

TEST_F(IopSchedulerTest, NoSwitchHappensWhileInterruptsAreSuspended)
{
    gSema = NewSema();
    Spawn(HighWaits, 10);
    Spawn(LowSignalsWithInterruptsSuspended, 50);
    Poll();
    EXPECT_EQ(Joined(),
              "H waits L before L suspended, wait " + std::to_string(IOP_ERROR_INTERRUPTS_OFF) + " H woke 0 L after");
}

namespace
{
int gOrderSema = 0;

void WaitAndNote(void* argument)
{
    int result = K()->WaitSema(gOrderSema);
    Note(std::string(static_cast<const char*>(argument)) + " " + std::to_string(result));
}
} // namespace

TEST_F(IopSchedulerTest, SemaphoresCountAndServeWaitersInTheirOrder)
{
    // Starts at 1 of at most 2. One poll brings it to 0, the next fails, two signals raise it to
    // 2, and the third is refused with the count still 2.
    int sema = NewSema(1, 2);
    EXPECT_EQ(K()->PollSema(sema), 0);
    EXPECT_EQ(K()->PollSema(sema), IOP_ERROR_SEMA_ZERO);
    EXPECT_EQ(K()->SignalSema(sema), 0);
    EXPECT_EQ(K()->SignalSema(sema), 0);
    EXPECT_EQ(K()->SignalSema(sema), IOP_ERROR_SEMA_OVERFLOW);
    EXPECT_EQ(K()->ReferSemaCount(sema), 2);
    // The main program may not wait.
    EXPECT_EQ(K()->WaitSema(sema), IOP_ERROR_ILLEGAL_CONTEXT);
    EXPECT_EQ(K()->SignalSema(12345), IOP_ERROR_NOT_FOUND);
    // An initial count of 2 above a maximum of 1 cannot hold, so nothing is created.
    IopSemaParam bad = {0, 2, 1};
    EXPECT_EQ(K()->CreateSema(&bad), IOP_ERROR_ILLEGAL_ARGUMENT);

    // First come, first served; the priority-ordered kind serves the highest priority first.
    for (uint32_t attributes : {0u, IOP_SEMA_PRIORITY_ORDER})
    {
        SCOPED_TRACE(attributes);
        Log().clear();
        gOrderSema = NewSema(0, 1, attributes);
        // The lower priority waits first.
        Spawn(WaitAndNote, 30, const_cast<char*>("low"));
        // This delivery point lets "low" reach its wait before "high" exists. Without it "high"
        // would run and wait first, and both kinds of semaphore would wake the same thread.
        Poll();
        Spawn(WaitAndNote, 20, const_cast<char*>("high"));
        Poll();
        EXPECT_EQ(K()->SignalSema(gOrderSema), 0);
        Poll();
        EXPECT_EQ(Joined(), attributes ? "high 0" : "low 0");
        // Deleting the semaphore wakes the other waiter with the deletion's error.
        EXPECT_EQ(K()->DeleteSema(gOrderSema), 0);
        Poll();
        EXPECT_EQ(Log().back(), std::string(attributes ? "low " : "high ") + std::to_string(IOP_ERROR_WAIT_DELETED));
    }
}

namespace
{
int gFlag = 0;

void WaitForBoth(void*)
{
    // A refused wait leaves this at 0, which is how the test with a second waiter comes to expect
    // "0x0".
    uint32_t result = 0;
    int status = K()->WaitEventFlag(gFlag, 0x3, IOP_EVENT_AND | IOP_EVENT_CLEAR_PATTERN, &result);
    char text[64];
    std::snprintf(text, sizeof(text), "both %d 0x%x", status, result);
    Note(text);
}

void WaitForEither(void*)
{
    uint32_t result = 0;
    int status = K()->WaitEventFlag(gFlag, 0xC, IOP_EVENT_OR, &result);
    char text[64];
    std::snprintf(text, sizeof(text), "either %d 0x%x", status, result);
    Note(text);
}
} // namespace

TEST_F(IopSchedulerTest, EventFlagsWakeWaitersWhenTheirConditionHolds)
{
    // Two threads wait on this flag, which a flag without the multiple-waiters attribute refuses,
    // as the next test shows.
    IopEventFlagParam param = {IOP_EVENT_MULTIPLE_WAITERS, 0x10};
    gFlag = K()->CreateEventFlag(&param);
    Spawn(WaitForBoth, 20);
    Spawn(WaitForEither, 30);
    Poll();
    EXPECT_EQ(Joined(), "");
    K()->SetEventFlag(gFlag, 0x1);
    Poll();
    EXPECT_EQ(Joined(), "");
    // 0x10, 0x1 and 0x2 together make 0x13, which now covers all of 0x3. Clearing 0x3 leaves 0x10,
    // so the other waiter later sees 0x10 | 0x8 = 0x18.
    K()->SetEventFlag(gFlag, 0x2);
    Poll();
    // The pattern at the wake, then only the waited bits are cleared.
    EXPECT_EQ(Joined(), "both 0 0x13");
    uint32_t pattern = 0;
    EXPECT_EQ(K()->PollEventFlag(gFlag, 0x10, IOP_EVENT_AND, &pattern), 0);
    EXPECT_EQ(pattern, 0x10u);
    K()->SetEventFlag(gFlag, 0x8);
    Poll();
    EXPECT_EQ(Joined(), "both 0 0x13 either 0 0x18");
    EXPECT_EQ(K()->PollEventFlag(gFlag, 0x1, IOP_EVENT_OR, &pattern), IOP_ERROR_EVENT_CONDITION);
    // Matching on 0x8 alone still clears the whole pattern, so the poll for 0x10 that follows
    // fails.
    EXPECT_EQ(K()->PollEventFlag(gFlag, 0x8, IOP_EVENT_OR | IOP_EVENT_CLEAR_ALL, &pattern), 0);
    EXPECT_EQ(K()->PollEventFlag(gFlag, 0x10, IOP_EVENT_OR, &pattern), IOP_ERROR_EVENT_CONDITION);
    EXPECT_EQ(K()->PollEventFlag(gFlag, 0, IOP_EVENT_OR, &pattern), IOP_ERROR_ILLEGAL_ARGUMENT);
}

TEST_F(IopSchedulerTest, AnEventFlagForOneWaiterRefusesASecond)
{
    IopEventFlagParam param = {0, 0};
    gFlag = K()->CreateEventFlag(&param);
    Spawn(WaitForBoth, 20);
    Spawn(WaitForBoth, 30);
    Poll();
    // The thread at 20 waits first and stays silent. The single line comes from the one at 30,
    // whose wait was refused.
    EXPECT_EQ(Joined(), "both " + std::to_string(IOP_ERROR_EVENT_MULTI) + " 0x0");
}

namespace
{
void SleepThrice(void*)
{
    for (int i = 1; i <= 3; ++i)
    {
        K()->SleepThread();
        Note("woke " + std::to_string(i));
    }
}
} // namespace

TEST_F(IopSchedulerTest, WakeupsSentBeforeASleepAreCounted)
{
    IopThreadParam param = {0, SleepThrice, 20, 4096, "sleeper"};
    // Created by hand, because the test needs the thread before it is started: a dormant thread
    // cannot be woken, and the attempt is not counted.
    int thread = K()->CreateThread(&param);
    EXPECT_EQ(K()->WakeupThread(thread), IOP_ERROR_DORMANT);
    K()->StartThread(thread, nullptr);
    Poll();
    EXPECT_EQ(Joined(), "");
    EXPECT_EQ(K()->WakeupThread(thread), 0);
    // Both wakeups arrive before the thread can run again. The first ends the sleep it is in, the
    // second is kept for its next one.
    EXPECT_EQ(K()->WakeupThread(thread), 0);
    Poll();
    // The second wakeup ends the second sleep at once; the third sleep waits.
    EXPECT_EQ(Joined(), "woke 1 woke 2");
    EXPECT_EQ(K()->iWakeupThread(thread), 0);
    Poll();
    EXPECT_EQ(Joined(), "woke 1 woke 2 woke 3");
}

namespace
{
uint64_t gBefore = 0;
uint64_t gAfter = 0;

void DelayOneMillisecond(void*)
{
    gBefore = K()->GetSystemTime();
    K()->DelayThread(1000);
    gAfter = K()->GetSystemTime();
}
} // namespace

TEST_F(IopSchedulerTest, ADelayEndsAtTheFirstDeliveryPointAfterItsTime)
{
    gAfter = 0;
    Spawn(DelayOneMillisecond, 20);
    // This delivery point only starts the thread, so the delay counts from here. The next 63 are
    // one short of 1 ms, and the one after them ends it exactly: 64 * 576 = 36864 ticks.
    Poll();
    // 1 ms is 64 delivery points of virtual time.
    Poll(63);
    EXPECT_EQ(gAfter, 0u);
    Poll();
    EXPECT_EQ(gAfter - gBefore, K()->MicrosecondsToClocks(1000));
    // The clock makes 36.864 ticks in a microsecond; 16666 of them are 614375.4, and the fraction
    // is dropped.
    EXPECT_EQ(K()->MicrosecondsToClocks(16666), 614375u);
    EXPECT_EQ(K()->ClocksToMicroseconds(36864), 1000u);
}

namespace
{
std::vector<uint64_t> gFired;
int gTimer = 0;

uint32_t OnTimer(void* common)
{
    // The time is stored before the size is tested, so the third firing already finds 3 entries
    // and answers 0, which stops the timer. Any other answer is the time to the next firing.
    gFired.push_back(K()->GetSystemTime());
    uint32_t period = *static_cast<uint32_t*>(common);
    return gFired.size() < 3 ? period : 0;
}
} // namespace

TEST_F(IopSchedulerTest, ATimerFiresAtItsTimeAndRearmsWithItsHandlersAnswer)
{
    gFired.clear();
    uint32_t period = K()->MicrosecondsToClocks(16666);
    gTimer = K()->AllocHardTimer(IOP_TIMER_SOURCE_SYSTEM_CLOCK, 32, 1);
    ASSERT_GT(gTimer, 0);
    // The handler reads the period through this pointer to a local variable, which must therefore
    // outlast the last firing.
    ASSERT_EQ(K()->SetTimerHandler(gTimer, period, OnTimer, &period), 0);
    ASSERT_EQ(K()->SetupHardTimer(gTimer, IOP_TIMER_SOURCE_SYSTEM_CLOCK, 0, 1), 0);
    uint64_t start = K()->GetSystemTime();
    ASSERT_EQ(K()->StartHardTimer(gTimer), 0);
    EXPECT_EQ(K()->StartHardTimer(gTimer), IOP_ERROR_BUSY);
    EXPECT_EQ(K()->FreeHardTimer(gTimer), IOP_ERROR_BUSY);
    // One delivery point is 576 system clock ticks of virtual time.
    const uint64_t step = kHostPollCycles / 8;
    // 3840 delivery points of 576 ticks are 2211840, well past the third firing at 3 * 614375 =
    // 1843125.
    for (int i = 0; i < 64 * 60; ++i)
    {
        Poll();
        uint64_t now = K()->GetSystemTime();
        // Each firing comes at the first delivery point at or after its time, and the periods do not drift.
        size_t due = std::min<size_t>(3, (now - start) / period);
        ASSERT_EQ(gFired.size(), due) << "at " << now;
    }
    ASSERT_EQ(gFired.size(), 3u);
    for (size_t k = 0; k < gFired.size(); ++k)
    {
        // Times are reckoned from the start and not from the firing before, so lateness may not
        // add up. The first is due 614375 ticks after the start; delivery point 1067 comes at
        // 614592, 217 ticks late and within one step.
        uint64_t time = start + (k + 1) * period;
        EXPECT_GE(gFired[k], time);
        EXPECT_LT(gFired[k], time + step);
    }
    // The handler's 0 stopped it; it can be freed and allocated again.
    EXPECT_EQ(K()->GetTimerCounter(gTimer), 0u);
    EXPECT_EQ(K()->FreeHardTimer(gTimer), 0);
    EXPECT_EQ(K()->AllocHardTimer(IOP_TIMER_SOURCE_SYSTEM_CLOCK, 32, 3), IOP_ERROR_ILLEGAL_ARGUMENT);
    // Once these four 16-bit timers are taken too, the request for a 32-bit one finds none left.
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_GT(K()->AllocHardTimer(IOP_TIMER_SOURCE_SYSTEM_CLOCK, 16, 256), 0);
    }
    EXPECT_EQ(K()->AllocHardTimer(IOP_TIMER_SOURCE_SYSTEM_CLOCK, 32, 1), IOP_ERROR_NO_MEMORY);
}

TEST_F(IopSchedulerTest, ATimerCountsSystemClockTicksOverItsPrescale)
{
    int timer = K()->AllocHardTimer(IOP_TIMER_SOURCE_SYSTEM_CLOCK, 32, 8);
    ASSERT_GT(timer, 0);
    K()->StartHardTimer(timer);
    Poll(10);
    // Ten delivery points of 576 ticks, counted in eighths.
    EXPECT_EQ(K()->GetTimerCounter(timer), 10u * 576 / 8);
    // A running timer refuses to be freed, so it is stopped first.
    K()->StopHardTimer(timer);
    EXPECT_EQ(K()->FreeHardTimer(timer), 0);
}

namespace
{
int gSleeper = 0;
int gInterrupts = 0;

int OnInterrupt(void* argument)
{
    ++gInterrupts;
    // The argument points to gSleeper and is read only when the interrupt runs, by which time
    // Spawn has stored the thread's ID there.
    K()->iWakeupThread(*static_cast<int*>(argument));
    return 1;
}

void SleepAndNote(void*)
{
    K()->SleepThread();
    Note("woken by " + std::to_string(gInterrupts));
}
} // namespace

TEST_F(IopSchedulerTest, AnInterruptRunsItsHandlerOnceEnabledAtTheNextDeliveryPoint)
{
    gInterrupts = 0;
    gSleeper = Spawn(SleepAndNote, 20);
    ASSERT_EQ(K()->RegisterIntrHandler(36, 1, OnInterrupt, &gSleeper), 0);
    EXPECT_EQ(K()->RegisterIntrHandler(36, 1, OnInterrupt, &gSleeper), IOP_ERROR_BUSY);
    IopRaiseInterrupt(36);
    Poll(3);
    // Still pending: the line is not enabled.
    EXPECT_EQ(gInterrupts, 0);
    EXPECT_EQ(K()->EnableIntr(36), 0);
    Poll();
    EXPECT_EQ(gInterrupts, 1);
    EXPECT_EQ(Joined(), "woken by 1");
    // One raise gives one run of the handler, however many delivery points follow.
    Poll(3);
    EXPECT_EQ(gInterrupts, 1);
    int wasEnabled = 0;
    EXPECT_EQ(K()->DisableIntr(36, &wasEnabled), 0);
    EXPECT_EQ(wasEnabled, 1);
    EXPECT_EQ(K()->ReleaseIntrHandler(36), 0);
    EXPECT_EQ(K()->RegisterIntrHandler(64, 1, OnInterrupt, nullptr), IOP_ERROR_ILLEGAL_ARGUMENT);
}

namespace
{
int gPing = 0;
int gPong = 0;
int gRounds = 0;

void Ping(void*)
{
    // Each signal makes the other thread ready before this one waits, so there is no moment at
    // which both wait and the delivery point could end for want of work.
    for (;;)
    {
        ++gRounds;
        K()->SignalSema(gPong);
        K()->WaitSema(gPing);
    }
}

void Pong(void*)
{
    for (;;)
    {
        K()->WaitSema(gPong);
        K()->SignalSema(gPing);
    }
}
} // namespace

TEST_F(IopSchedulerTest, ThreadsThatNeverAllWaitStillLetTheDeliveryPointReturn)
{
    gRounds = 0;
    gPing = NewSema();
    gPong = NewSema();
    Spawn(Ping, 20);
    Spawn(Pong, 20);
    Poll();
    int afterOne = gRounds;
    EXPECT_GT(afterOne, 10);
    // The upper bound proves that the kernel cuts the exchange short by itself; the lower one,
    // that it lets the threads get some way first.
    EXPECT_LE(afterOne, 1000);
    Poll();
    EXPECT_GT(gRounds, afterOne);
}

TEST_F(IopSchedulerTest, HandOversNeverSleepInTheHostKernel)
{
    gRounds = 0;
    gPing = NewSema();
    gPong = NewSema();
    Spawn(Ping, 20);
    Spawn(Pong, 20);
    rusage before{};
    rusage after{};
    ASSERT_EQ(getrusage(RUSAGE_THREAD, &before), 0);
    Poll(10);
    ASSERT_EQ(getrusage(RUSAGE_THREAD, &after), 0);
    // Thousands of hand-overs, and the host thread never once waited for another to hand the processor back.
    EXPECT_GT(gRounds, 1000);
    // RUSAGE_THREAD covers the calling host thread alone, and ru_nvcsw counts the times it gave up
    // the processor of its own accord, as a blocking wait does. No change means that the
    // hand-overs never blocked it.
    EXPECT_EQ(after.ru_nvcsw - before.ru_nvcsw, 0);
}

namespace
{
void RoundUpThenWait(void*)
{
    // Set before the wait, so that the switch away from this thread and the one back to it both
    // happen with upward rounding in force.
    std::fesetround(FE_UPWARD);
    K()->WaitSema(gSema);
    Note(std::fegetround() == FE_UPWARD ? "still upward" : "rounding lost");
}
} // namespace

TEST_F(IopSchedulerTest, EachThreadKeepsItsOwnFloatingPointRounding)
{
    gSema = NewSema();
    Spawn(RoundUpThenWait, 20);
    Poll();
    // The thread is now waiting with its own mode set, and the main program must not have
    // inherited it.
    EXPECT_EQ(std::fegetround(), FE_TONEAREST);
    EXPECT_EQ(K()->SignalSema(gSema), 0);
    Poll();
    EXPECT_EQ(std::fegetround(), FE_TONEAREST);
    EXPECT_EQ(Joined(), "still upward");
}

namespace
{
// Notes its text when its frame is left, however it is left.
struct NoteWhenLeft
{
    std::string mText;
    ~NoteWhenLeft() { Note(mText); }
};

void WaitWithAGuard(void* argument)
{
    NoteWhenLeft guard{static_cast<const char*>(argument)};
    // A thread terminated in here never returns from the call, yet the guard's destructor must
    // still run.
    K()->WaitSema(gSema);
}

void ExitWithAGuard(void*)
{
    NoteWhenLeft guard{"exited, frame left"};
    K()->ExitThread();
}
} // namespace

namespace
{
void WaitThenNote(void*)
{
    Note("started");
    K()->WaitSema(gSema);
    Note("never");
}

void ExitEarly(void*)
{
    Note("exiting");
    K()->ExitThread();
    Note("never");
}

int gVictim = 0;

void Terminator(void*)
{
    Note("terminate " + std::to_string(K()->TerminateThread(gVictim)));
}
} // namespace

TEST_F(IopSchedulerTest, ThreadsEndWhereverTheyWaitAndCanBeStartedAgain)
{
    gSema = NewSema();
    int thread = Spawn(WaitThenNote, 30);
    Poll();
    EXPECT_EQ(K()->DeleteThread(thread), IOP_ERROR_NOT_DORMANT);
    EXPECT_EQ(K()->TerminateThread(thread), 0);
    EXPECT_EQ(K()->TerminateThread(thread), IOP_ERROR_DORMANT);
    // Its wait is gone with it: a signal now only counts.
    EXPECT_EQ(K()->SignalSema(gSema), 0);
    EXPECT_EQ(K()->ReferSemaCount(gSema), 1);
    // Takes the count back to 0. Otherwise the restarted thread would pass its wait at once and
    // note "never".
    EXPECT_EQ(K()->PollSema(gSema), 0);
    EXPECT_EQ(K()->StartThread(thread, nullptr), 0);
    Poll();
    EXPECT_EQ(Joined(), "started started");

    // Terminated by another thread; ended by itself.
    gVictim = thread;
    Spawn(Terminator, 10);
    // At 40 this thread comes after the Terminator at 10, which fixes the order of the last two
    // notes. Its "never" must stay out of the log, since ExitThread does not return.
    int early = Spawn(ExitEarly, 40);
    Poll();
    EXPECT_EQ(Joined(), "started started terminate 0 exiting");
    // Deleting works now because both threads are dormant; the same call was refused while this
    // one was waiting.
    EXPECT_EQ(K()->DeleteThread(thread), 0);
    EXPECT_EQ(K()->DeleteThread(early), 0);
    EXPECT_EQ(K()->StartThread(thread, nullptr), IOP_ERROR_NOT_FOUND);
    IopThreadParam bad = {0, WaitThenNote, 127, 4096, nullptr};
    EXPECT_EQ(K()->CreateThread(&bad), IOP_ERROR_ILLEGAL_PRIORITY);
}

TEST_F(IopSchedulerTest, AThreadEndedInsideAKernelCallLeavesEveryFrameAsAnExitWould)
{
    gSema = NewSema();
    int byMain = Spawn(WaitWithAGuard, 30, const_cast<char*>("terminated by the main program"));
    gVictim = Spawn(WaitWithAGuard, 30, const_cast<char*>("terminated by a thread"));
    Poll();
    EXPECT_EQ(K()->TerminateThread(byMain), 0);
    Spawn(Terminator, 10);
    Spawn(ExitWithAGuard, 40);
    Poll();
    // "terminated by a thread" precedes "terminate 0": the victim's frames are left before
    // TerminateThread returns to its caller.
    EXPECT_EQ(Joined(), "terminated by the main program terminated by a thread terminate 0 exited, frame left");
    // Started again, each runs from its entry on a fresh stack.
    Log().clear();
    EXPECT_EQ(K()->StartThread(byMain, const_cast<char*>("again")), 0);
    Poll();
    // This time the wait ends normally, and the guard notes the new argument and not the one from
    // the first start.
    EXPECT_EQ(K()->SignalSema(gSema), 0);
    Poll();
    EXPECT_EQ(Joined(), "again");
}

namespace
{
void Spin(void*)
{
    // Volatile keeps the loop in the program; the compiler may otherwise assume that a loop
    // without side effects ends.
    volatile uint64_t turns = 0;
    for (;;)
    {
        turns = turns + 1;
    }
}
} // namespace

TEST_F(IopSchedulerTest, AThreadThatNeverGivesTheProcessorBackIsReportedAsAHang)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Set before EXPECT_EXIT, so the limit is already in force when the child reaches its Poll().
    IopSetHangLimit(200);
    Spawn(Spin, 20, nullptr, "spinner");
    EXPECT_EXIT(Poll(), testing::ExitedWithCode(1), "IOP: hang: thread [0-9]+ \\(spinner\\) has kept the processor");
}

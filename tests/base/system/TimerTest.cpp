#include "base/system/Timer.h"
#include "host/system/HostSystem.h"
#include "tests/support/GlobalStateGuards.h"

#include <gtest/gtest.h>

namespace
{
// Every test runs in virtual time, so the counter moves only when the test moves it, and leaves the clock, the tick
// counter and the start-up timer as it found them.
class TimerTest : public testing::Test
{
private:
    TimeGuard mTime;
};

int gReentries = 0;
void CountReentry()
{
    ++gReentries;
}
} // namespace

TEST_F(TimerTest, CounterWrapBetweenUpdatesAddsTheUnsignedDifference)
{
    struct Case
    {
        uint32_t from;
        uint32_t to;
        uint64_t added;
    };
    for (const Case& c : {Case{0xFFFFFF00, 0x00000100, 0x200}, Case{0x00000100, 0x00000100, 0},
                          Case{0x7FFFFFFF, 0x80000000, 1}, Case{0x00000001, 0x00000000, 0xFFFFFFFF}})
    {
        HostSetCycleCounter(c.from);
        uint64_t before = UpdateTicks();
        EXPECT_EQ(gTickCounter.mLastCount, c.from);
        HostSetCycleCounter(c.to);
        EXPECT_EQ(UpdateTicks() - before, c.added) << std::hex << c.from << " -> " << c.to;
    }
}

TEST_F(TimerTest, TicksStayExactOverManyWraps)
{
    uint64_t before = UpdateTicks();
    // Ten wraps in steps of a little under half the counter's range.
    for (int i = 0; i < 25; ++i)
    {
        HostAdvanceCycles(0x6F000000);
        UpdateTicks();
    }
    EXPECT_EQ(UpdateTicks() - before, 25 * uint64_t(0x6F000000));
}

TEST_F(TimerTest, ElapsedMillisecondsRoundDown)
{
    Timer timer;
    EXPECT_EQ(timer.GetElapsedMs(), 0u);
    HostAdvanceCycles(294911);
    EXPECT_EQ(timer.GetElapsedMs(), 0u);
    HostAdvanceCycles(1);
    EXPECT_EQ(timer.GetElapsedMs(), 1u);
    HostAdvanceCycles(294912 * uint64_t(10000) - 1);
    EXPECT_EQ(timer.GetElapsedMs(), 10000u);
    uint64_t start = timer.Start();
    EXPECT_EQ(start, gTickCounter.mTicks);
    EXPECT_EQ(timer.GetElapsedMs(), 0u);
}

TEST_F(TimerTest, RebaseMakesTheStartupTimerReadZero)
{
    HostAdvanceCycles(294912 * uint64_t(5000));
    EXPECT_GE(GetTimeMs(), 5000u);
    RebaseTicks();
    EXPECT_EQ(gTickCounter.mTicks, 0u);
    EXPECT_EQ(GetTimeMs(), 0u);
    HostAdvanceCycles(294912 * 3);
    EXPECT_EQ(GetTimeMs(), 3u);
}

TEST_F(TimerTest, PollingPassesVirtualTime)
{
    // A busy wait on the start-up timer ends after a fixed number of polls, counted from a whole millisecond.
    RebaseTicks();
    uint64_t start = GetTimeMs();
    int polls = 0;
    while (GetTimeMs() - start < 2)
    {
        HostPoll();
        ++polls;
    }
    EXPECT_EQ(polls, int(2 * kHostCyclesPerMs / kHostPollCycles));
}

TEST_F(TimerTest, ReentryCallsTheHookAndProceeds)
{
    TickReentryHook previous = SetTickReentryHook(CountReentry);
    gReentries = 0;
    UpdateTicks();
    EXPECT_EQ(gReentries, 0);
    uint64_t before = UpdateTicks();
    gTickCounter.mUpdating = 1;
    HostAdvanceCycles(10);
    EXPECT_EQ(UpdateTicks(), before + 10);
    EXPECT_EQ(gReentries, 1);
    EXPECT_EQ(gTickCounter.mUpdating, 0);
    EXPECT_EQ(SetTickReentryHook(previous), CountReentry);
}

TEST_F(TimerTest, SwitchingTimeModesKeepsTheCounterContinuous)
{
    HostSetCycleCounter(0x12345678);
    HostSetTimeMode(HostTimeMode::Real);
    uint32_t real = HostReadCycleCounter();
    // The real clock has run on for at most a second since the switch.
    EXPECT_LT(real - 0x12345678u, kHostCyclesPerMs * 1000);
    HostAdvanceCycles(kHostCyclesPerMs * 1000);
    EXPECT_GE(HostReadCycleCounter() - 0x12345678u, kHostCyclesPerMs * 1000);
    HostSetCycleCounter(0xFFFFFFF0);
    HostSetTimeMode(HostTimeMode::Virtual);
    uint32_t frozen = HostReadCycleCounter();
    EXPECT_LT(frozen - 0xFFFFFFF0u, kHostCyclesPerMs * 1000);
    EXPECT_EQ(HostReadCycleCounter(), frozen);
}

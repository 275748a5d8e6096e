#include "host/system/HostDisplayClock.h"

#include "host/system/HostInterrupts.h"
#include "host/system/HostSystem.h"
#include "host/system/HostTimers.h"
#include "tests/support/GlobalStateGuards.h"

#include <gtest/gtest.h>
#include <vector>

namespace
{
class HostDisplayClockTest : public testing::Test
{
protected:
    // Vertical-blank handlers as the renderer has them: the start resets timer 0 (after reading it), the end reads it.
    static int OnStart(int, void* self)
    {
        auto* test = static_cast<HostDisplayClockTest*>(self);
        test->mStarts.push_back(HostReadCycles());
        test->mLinesAtStart.push_back(HostReadTimer0Count());
        HostWriteTimer0Count(0);
        return 0;
    }
    static int OnEnd(int, void* self)
    {
        static_cast<HostDisplayClockTest*>(self)->mLinesAtEnd.push_back(HostReadTimer0Count());
        return 0;
    }

    void Install()
    {
        HostAddIntcHandler(HostIntcCause::VblankStart, OnStart, this);
        HostAddIntcHandler(HostIntcCause::VblankEnd, OnEnd, this);
        HostEnableIntc(HostIntcCause::VblankStart);
        HostEnableIntc(HostIntcCause::VblankEnd);
        HostWriteTimer0Mode(kHostTimerCountEnable | kHostTimerClockHblank);
    }

    // Polls until the cycle counter reaches the cycle (HostPoll advances it by kHostPollCycles before it ticks).
    static void PollUntil(uint64_t cycle)
    {
        while (HostReadCycles() + kHostPollCycles <= cycle)
        {
            HostPoll();
        }
    }

    TimeGuard mTime;
    InterruptStateGuard mInterrupts;
    std::vector<uint64_t> mStarts;
    std::vector<uint32_t> mLinesAtStart;
    std::vector<uint32_t> mLinesAtEnd;
};
} // namespace

// In virtual time ten NTSC fields raise ten blank starts, each at the first poll at or after the cycle where its
// field begins (0.016683351 s = 4920120.41 cycles, rounded up), never a poll before.
TEST_F(HostDisplayClockTest, TenFieldsRaiseTenBlankStartsAtTheirExactCycles)
{
    HostSetCycles(1000000);
    Install();
    HostStartDisplayClock(HostVideoStandard::Ntsc);
    HostPoll();
    ASSERT_EQ(mStarts.size(), 1u);
    EXPECT_EQ(HostGetFieldStartCycle(1), 1000000u + 4920121u);
    EXPECT_EQ(HostGetFieldStartCycle(2), 1000000u + 9840241u);
    EXPECT_EQ(HostGetFieldStartCycle(10), 1000000u + 49201205u);
    for (uint64_t field = 1; field <= 10; ++field)
    {
        SCOPED_TRACE(field);
        uint64_t start = HostGetFieldStartCycle(field);
        HostSetCycles(start - 1 - kHostPollCycles);
        HostPoll();
        EXPECT_EQ(mStarts.size(), field);
        HostPoll();
        ASSERT_EQ(mStarts.size(), field + 1);
        EXPECT_GE(mStarts.back(), start);
    }
    EXPECT_EQ(HostGetFieldCount(), 11u);
}

// Timer 0, reset at each blank start, reads the blank's length at its end and the field's length at the next start,
// for both standards; the fields come at the standard's rate.
TEST_F(HostDisplayClockTest, TimerZeroCountsTheLinesOfTheBlankAndTheField)
{
    struct Case
    {
        const char* mName;
        HostVideoStandard mStandard;
        uint32_t mBlankLines;
        uint32_t mFieldLines;
        uint64_t mTwoFieldCycles;
    };
    const Case cases[] = {{"NTSC", HostVideoStandard::Ntsc, 22, 263, 9840241},
                          {"PAL", HostVideoStandard::Pal, 25, 313, 2 * 5898240}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mName);
        InterruptStateGuard interrupts;
        mStarts.clear();
        mLinesAtStart.clear();
        mLinesAtEnd.clear();
        Install();
        uint64_t origin = HostReadCycles();
        HostStartDisplayClock(c.mStandard);
        PollUntil(origin + c.mTwoFieldCycles + kHostPollCycles);
        ASSERT_EQ(mStarts.size(), 3u);
        ASSERT_EQ(mLinesAtEnd.size(), 2u);
        EXPECT_EQ(mLinesAtEnd[0], c.mBlankLines);
        EXPECT_EQ(mLinesAtEnd[1], c.mBlankLines);
        EXPECT_EQ(mLinesAtStart[1], c.mFieldLines);
        EXPECT_EQ(mLinesAtStart[2], c.mFieldLines);
        EXPECT_GE(mStarts[2], origin + c.mTwoFieldCycles);
        EXPECT_LT(mStarts[2], origin + c.mTwoFieldCycles + kHostPollCycles);
    }
}

// A stall of many fields (no poll) is counted whole but raises only a few blank starts; a change of standard starts
// a field at once, at the new rate; the presenter hears of a field once per poll, after its handlers ran.
TEST_F(HostDisplayClockTest, StallsChangesAndTheFieldCallback)
{
    static std::vector<size_t> sStartsAtCallback;
    static const std::vector<uint64_t>* sStarts;
    sStartsAtCallback.clear();
    sStarts = &mStarts;
    Install();
    HostStartDisplayClock(HostVideoStandard::Pal);
    HostSetFieldStartCallback([](void*) { sStartsAtCallback.push_back(sStarts->size()); }, nullptr);
    HostPoll();
    EXPECT_EQ(sStartsAtCallback, std::vector<size_t>{1});
    HostAdvanceCycles(100 * 5898240);
    HostPoll();
    EXPECT_EQ(HostGetFieldCount(), 101u);
    EXPECT_EQ(mStarts.size(), 1u + kHostIntcPendingLimit);
    EXPECT_EQ(sStartsAtCallback.size(), 2u);

    HostSetVideoStandard(HostVideoStandard::Ntsc);
    uint64_t changed = HostReadCycles();
    HostPoll();
    EXPECT_EQ(HostGetFieldCount(), 102u);
    EXPECT_EQ(HostGetFieldStartCycle(1), changed + 4920121u);
    HostSetFieldStartCallback(nullptr, nullptr);
}

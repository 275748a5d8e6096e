/*
 * Steps a GameClock through virtual host time and checks the total Update returns, the step in
 * mDelta and the frame count under scaling, pausing and freezing. The fixture switches the host's
 * time mode for each test and puts the earlier one back; Advance supplies the elapsed time that
 * Update reads.
 */
#include "core/world/GameClock.h"

#include "base/system/Timer.h"
#include "host/system/HostSystem.h"

#include <gtest/gtest.h>

namespace
{

// Virtual time: the clock's timer moves only when the test moves it.
class GameClockTest : public testing::Test
{
protected:
    void SetUp() override
    {
        mMode = HostGetTimeMode();
        HostSetTimeMode(HostTimeMode::Virtual);
    }
    void TearDown() override { HostSetTimeMode(mMode); }

    static void Advance(uint64_t ms) { HostAdvanceCycles(ms * kTicksPerMs); }

    HostTimeMode mMode{};
};

} // namespace

TEST_F(GameClockTest, ScaledStepsAreTruncated)
{
    GameClock clock;
    clock.Init();
    EXPECT_EQ(clock.mTimeScale, 1.0f);
    clock.mTimeScale = 0.5f;
    Advance(33);
    // 33 ms at half speed are 16.5, and the fraction is dropped.
    EXPECT_EQ(clock.Update(), 16u);
    EXPECT_EQ(clock.mDelta, 16);
    clock.mTimeScale = 2.0f;
    Advance(10);
    EXPECT_EQ(clock.Update(), 36u);
    EXPECT_EQ(clock.mFrameCount, 2u);
}

TEST_F(GameClockTest, PausedTimeStandsStillAndTheRealTimeMovesOn)
{
    GameClock clock;
    clock.Init();
    Advance(20);
    clock.Update();
    clock.mPaused = true;
    Advance(50);
    // Paused updates still use up the elapsed time, so these 50 ms never reach the total.
    EXPECT_EQ(clock.Update(), 20u);
    EXPECT_EQ(clock.mDelta, 0);
    Advance(50);
    EXPECT_EQ(clock.Update(), 20u);
    clock.mPaused = false;
    Advance(7);
    EXPECT_EQ(clock.Update(), 27u) << "only the time since the last paused frame";
    EXPECT_EQ(clock.mFrameCount, 4u);
}

TEST_F(GameClockTest, FrozenFramesRepeatTheLastStepAndTheThawCoversTheWholePeriod)
{
    GameClock clock;
    clock.Init();
    Advance(10);
    clock.Update();
    clock.mFrozen = true;
    Advance(100);
    EXPECT_EQ(clock.Update(), 20u);
    EXPECT_EQ(clock.Update(), 30u);
    clock.mFrozen = false;
    Advance(5);
    // Frozen updates leave the elapsed time pending, so this step is 100 + 5 on top of 30.
    EXPECT_EQ(clock.Update(), 135u);
    EXPECT_EQ(clock.mDelta, 105);
}

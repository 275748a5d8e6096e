/*
 * Extends the host's cycle counter into one shared 64-bit tick count, which timers sample at their
 * start and subtract when read.
 */
#include "base/system/Timer.h"

#include "host/system/HostSystem.h"

static_assert(kTicksPerMs == kHostCyclesPerMs);

// Constant initialisation makes the counter usable by timers built during static initialisation,
// such as gStartupTimer.
constinit TickCounter gTickCounter{0, 0, 0};

namespace
{
void IgnoreReentry() {}

TickReentryHook gReentryHook = IgnoreReentry;
} // namespace

Timer gStartupTimer;

TickReentryHook SetTickReentryHook(TickReentryHook hook)
{
    TickReentryHook previous = gReentryHook;
    gReentryHook = hook ? hook : IgnoreReentry;
    return previous;
}

uint64_t UpdateTicks()
{
    if (gTickCounter.mUpdating)
    {
        gReentryHook();
    }
    gTickCounter.mUpdating = 1;
    uint32_t count = HostReadCycleCounter();
    // Unsigned subtraction survives one wrap: from 0xFFFFFFF0 to 0x10 adds 32 ticks.
    gTickCounter.mTicks += uint32_t(count - gTickCounter.mLastCount);
    gTickCounter.mLastCount = count;
    gTickCounter.mUpdating = 0;
    return gTickCounter.mTicks;
}

uint64_t Timer::Start()
{
    mStart = UpdateTicks();
    return mStart;
}

uint64_t Timer::GetElapsedMs() const
{
    return (UpdateTicks() - mStart) / kTicksPerMs;
}

uint64_t GetTimeMs()
{
    return gStartupTimer.GetElapsedMs();
}

void RebaseTicks()
{
    gTickCounter.mTicks = 0;
    // Must precede Start, whose update would otherwise add the cycles from before the rebase.
    gTickCounter.mLastCount = HostReadCycleCounter();
    gStartupTimer.Start();
}

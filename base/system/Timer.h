#pragma once

#include <cstdint>

// All time measurement rests on one 64-bit tick counter, extended in software from the processor's 32-bit cycle
// counter (294912 ticks per millisecond). Main thread only.

constexpr uint64_t kTicksPerMs = 294912;

struct TickCounter
{
    uint64_t mTicks;
    // The cycle counter at the last update.
    uint32_t mLastCount;
    // Set while an update runs; an update that finds it set calls the re-entry hook first.
    uint8_t mUpdating;
};

extern TickCounter gTickCounter;

using TickReentryHook = void (*)();

// Installs the hook (null restores the default, which does nothing) and returns the previous one.
TickReentryHook SetTickReentryHook(TickReentryHook hook);

// Adds the cycles since the last update, taken as an unsigned 32-bit difference, and returns the tick count. Must run
// at least once per wrap of the cycle counter (about 14.5 seconds) to stay exact.
uint64_t UpdateTicks();

class Timer
{
public:
    Timer() { Start(); }

    // Remembers the current tick count and returns it.
    uint64_t Start();
    // Whole milliseconds since Start.
    uint64_t GetElapsedMs() const;

private:
    uint64_t mStart;
};

// Started by the static initialisation; gives the program's elapsed time.
extern Timer gStartupTimer;

uint64_t GetTimeMs();

// Restarts the count from the program's start-up: the tick count becomes 0 and the start-up timer reads 0 ms from
// here, so the platform initialisation before it is not counted. Timers started earlier must be started again.
void RebaseTicks();

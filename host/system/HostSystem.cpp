#include "host/system/HostSystem.h"

#include <atomic>
#include <chrono>
#include <cstdlib>

namespace
{
// All constant-initialised: the counter is read during static initialisation (the start-up timer).
std::atomic<HostTimeMode> gTimeMode{HostTimeMode::Virtual};
// The clock is kept in 64 bits; the counter shows its low 32.
std::atomic<uint64_t> gVirtualCycles{0};
// Added to the scaled steady clock in real time (modulo 2^64), so the counter can be set and continued.
std::atomic<uint64_t> gRealOffset{0};

// Main thread only.
constexpr int kMaxPollHandlers = 8;
HostPollHandler gPollHandlers[kMaxPollHandlers] = {};
int gPollHandlerCount = 0;

// The steady clock in processor cycles: 294912 per ms is 4608 per 15625 ns. Split so nothing overflows.
uint64_t SteadyCycles()
{
    auto ns = static_cast<uint64_t>(
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count());
    return ns / 15625 * 4608 + ns % 15625 * 4608 / 15625;
}

uint64_t ReadClock()
{
    if (gTimeMode.load(std::memory_order_relaxed) == HostTimeMode::Real)
    {
        return SteadyCycles() + gRealOffset.load(std::memory_order_relaxed);
    }
    return gVirtualCycles.load(std::memory_order_relaxed);
}

void SetClock(uint64_t value)
{
    if (gTimeMode.load(std::memory_order_relaxed) == HostTimeMode::Real)
    {
        gRealOffset.store(value - SteadyCycles(), std::memory_order_relaxed);
    }
    else
    {
        gVirtualCycles.store(value, std::memory_order_relaxed);
    }
}
} // namespace

void HostPoll()
{
    if (gTimeMode.load(std::memory_order_relaxed) == HostTimeMode::Virtual)
    {
        gVirtualCycles.fetch_add(kHostPollCycles, std::memory_order_relaxed);
    }
    for (int i = 0; i < gPollHandlerCount; ++i)
    {
        gPollHandlers[i]();
    }
}

bool HostAddPollHandler(HostPollHandler handler)
{
    for (int i = 0; i < gPollHandlerCount; ++i)
    {
        if (gPollHandlers[i] == handler)
        {
            return true;
        }
    }
    if (!handler || gPollHandlerCount == kMaxPollHandlers)
    {
        return false;
    }
    gPollHandlers[gPollHandlerCount++] = handler;
    return true;
}

void HostRemovePollHandler(HostPollHandler handler)
{
    for (int i = 0; i < gPollHandlerCount; ++i)
    {
        if (gPollHandlers[i] == handler)
        {
            for (int j = i + 1; j < gPollHandlerCount; ++j)
            {
                gPollHandlers[j - 1] = gPollHandlers[j];
            }
            --gPollHandlerCount;
            return;
        }
    }
}

void HostExitProcess(int code)
{
    std::_Exit(code);
}

void HostSetTimeMode(HostTimeMode mode)
{
    uint64_t now = ReadClock();
    gTimeMode.store(mode, std::memory_order_relaxed);
    SetClock(now);
}

HostTimeMode HostGetTimeMode()
{
    return gTimeMode.load(std::memory_order_relaxed);
}

uint32_t HostReadCycleCounter()
{
    return static_cast<uint32_t>(ReadClock());
}

uint64_t HostReadCycles()
{
    return ReadClock();
}

void HostAdvanceCycles(uint64_t cycles)
{
    if (gTimeMode.load(std::memory_order_relaxed) == HostTimeMode::Real)
    {
        gRealOffset.fetch_add(cycles, std::memory_order_relaxed);
    }
    else
    {
        gVirtualCycles.fetch_add(cycles, std::memory_order_relaxed);
    }
}

void HostSetCycleCounter(uint32_t value)
{
    SetClock(value);
}

#include "host/system/HostSystem.h"

#include "host/system/HostDisplayClock.h"
#include "host/system/HostInterrupts.h"

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>

namespace
{
// All constant-initialised: the counter is read during static initialisation (the start-up timer).
std::atomic<HostTimeMode> gTimeMode{HostTimeMode::Virtual};
// The clock is kept in 64 bits; the counter shows its low 32.
std::atomic<uint64_t> gVirtualCycles{0};
// Added to the scaled steady clock in real time (modulo 2^64), so the counter can be set and continued.
std::atomic<uint64_t> gRealOffset{0};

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

// Main thread only, like HostPoll itself.
struct PollHook
{
    HostPollHook mHook;
    void* mContext;
};
PollHook gPollHooks[kHostPollHookCount];
int gPollHookCount = 0;
bool gRunningPollHooks = false;
} // namespace

void HostPoll()
{
    if (gTimeMode.load(std::memory_order_relaxed) == HostTimeMode::Virtual)
    {
        gVirtualCycles.fetch_add(kHostPollCycles, std::memory_order_relaxed);
    }
    if (gRunningPollHooks)
    {
        return;
    }
    gRunningPollHooks = true;
    // A hook removed during the round is only marked (its owner may be gone) and the table is packed afterwards.
    for (int i = 0; i < gPollHookCount; ++i)
    {
        if (gPollHooks[i].mHook)
        {
            gPollHooks[i].mHook(gPollHooks[i].mContext);
        }
    }
    // The display's events of this poll, then every pending interrupt; what a vertical-blank handler set up is shown.
    HostTickDisplayClock();
    HostDeliverInterrupts();
    HostNotifyFieldStart();
    gRunningPollHooks = false;
    int kept = 0;
    for (int i = 0; i < gPollHookCount; ++i)
    {
        if (gPollHooks[i].mHook)
        {
            gPollHooks[kept++] = gPollHooks[i];
        }
    }
    gPollHookCount = kept;
}

bool HostAddPollHook(HostPollHook hook, void* context)
{
    if (!hook)
    {
        return false;
    }
    for (int i = 0; i < gPollHookCount; ++i)
    {
        if (gPollHooks[i].mHook == hook && gPollHooks[i].mContext == context)
        {
            return true;
        }
    }
    if (gPollHookCount == kHostPollHookCount)
    {
        return false;
    }
    gPollHooks[gPollHookCount++] = {hook, context};
    return true;
}

void HostRemovePollHook(HostPollHook hook, void* context)
{
    for (int i = 0; i < gPollHookCount; ++i)
    {
        if (gPollHooks[i].mHook == hook && gPollHooks[i].mContext == context)
        {
            if (gRunningPollHooks)
            {
                gPollHooks[i] = {};
                return;
            }
            for (int j = i + 1; j < gPollHookCount; ++j)
            {
                gPollHooks[j - 1] = gPollHooks[j];
            }
            --gPollHookCount;
            return;
        }
    }
}

int HostGetPollHookCount()
{
    int count = 0;
    for (int i = 0; i < gPollHookCount; ++i)
    {
        count += gPollHooks[i].mHook ? 1 : 0;
    }
    return count;
}

namespace
{
HostExitHook gExitHooks[kHostExitHookCount];
std::atomic<int> gExitHookCount{0};
std::atomic<bool> gExiting{false};
volatile std::sig_atomic_t gEndSignal = 0;

void OnInterruptSignal(int signal)
{
    if (gEndSignal == signal)
    {
        std::signal(signal, SIG_DFL);
        std::raise(signal);
        return;
    }
    gEndSignal = signal;
}
} // namespace

bool HostAddExitHook(HostExitHook hook)
{
    const int count = gExitHookCount.load();
    if (hook == nullptr || count >= kHostExitHookCount)
    {
        return false;
    }
    for (int i = 0; i < count; ++i)
    {
        if (gExitHooks[i] == hook)
        {
            return true;
        }
    }
    gExitHooks[count] = hook;
    gExitHookCount.store(count + 1);
    return true;
}

void HostExitProcess(int code)
{
    // A second end (a hook that fails, another thread) runs no hook again.
    if (!gExiting.exchange(true))
    {
        for (int i = gExitHookCount.load() - 1; i >= 0; --i)
        {
            gExitHooks[i]();
        }
    }
    std::fflush(nullptr);
    std::_Exit(code);
}

void HostHandleInterruptSignal()
{
    struct sigaction action = {};
    action.sa_handler = OnInterruptSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
}

void HostRequestEnd(int signal)
{
    gEndSignal = signal;
}

int HostEndRequested()
{
    return gEndSignal;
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

void HostSetCycles(uint64_t cycles)
{
    SetClock(cycles);
}

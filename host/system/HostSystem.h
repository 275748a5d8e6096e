#pragma once

#include <cstdint>

// The host's stand-in for the console's kernel services that everything else waits on.

// Delivers pending interrupts and drives the host's stand-ins on the main thread. Every wait or spin loop calls it.
// Each call runs the poll hooks (below), ticks the display clock (HostDisplayClock.h), delivers pending interrupts
// (HostInterrupts.h) and, when a field started, tells the display's presenter.
// In virtual time it is also where time passes: each call advances the clock by kHostPollCycles (see below), so a
// busy wait on the cycle counter ends after a fixed, reproducible number of polls.
void HostPoll();

// Work that the host's stand-ins for the console's hardware do at delivery points: they deliver their interrupts
// there. Hooks run on the main thread at every HostPoll, in the order they were added. A HostPoll made while the hooks
// run (a handler that waits) lets time pass but runs no hook: the console never nests these interrupts.
using HostPollHook = void (*)(void* context);

// True when the pair is in the table (added now or before); false for a null hook or a full table
// (kHostPollHookCount), when the caller's hardware would never be polled: the caller says so.
[[nodiscard]] bool HostAddPollHook(HostPollHook hook, void* context);
// Removes the pair when it is there.
void HostRemovePollHook(HostPollHook hook, void* context);
// The hooks added and not removed yet. Nothing is polled between tests: a test that leaves one behind shows here.
int HostGetPollHookCount();
constexpr int kHostPollHookCount = 16;

// Ends the process with the given status: runs the exit hooks (below) once, then nothing further (no exit functions
// or static destructors, since it may be called from any thread or inside a subsystem that is half torn down).
[[noreturn]] void HostExitProcess(int code);

// What must still be done however the process ends: an output file completed (the WAV file's header), so that no end
// leaves one half-written. Run by HostExitProcess, last added first; a hook must not wait for a lock another thread
// may hold, and it ends nothing itself. The program's normal exit runs its own clean-up instead (std::atexit). False
// for a full table (kHostExitHookCount) or a null hook.
using HostExitHook = void (*)();
[[nodiscard]] bool HostAddExitHook(HostExitHook hook);
constexpr int kHostExitHookCount = 8;

// The end of the program asked from outside: SIGINT (Ctrl-C) here, SIGTERM through the power-off services, which tell
// it with HostRequestEnd once the console has switched off. The signal's handler only marks it; the game looks at each
// frame's end, ends its level and exits with 128 + the signal's number, the shell's convention for an interrupted
// program. A second SIGINT while the first is still unanswered ends the process at once, for a program stuck where
// nobody looks. Called before SDL starts, which then leaves the signal alone (it takes only a signal nobody handles).
void HostHandleInterruptSignal();
// Marks the end as asked by the signal (main thread or a signal handler).
void HostRequestEnd(int signal);
// The signal whose end was asked, 0 while none was.
int HostEndRequested();

// The main processor's cycle counter: 32 bits at the processor clock of 294912 cycles per millisecond, wrapping about
// every 14.5 seconds, exactly as on the console, so that the software extending it to 64 bits is exercised.
constexpr uint32_t kHostCyclesPerMs = 294912;

// What drives the cycle counter.
// Real: the host's steady clock, scaled. Virtual: a counter that moves only when told to (HostAdvanceCycles) and at
// the delivery point HostPoll, so that every run sees the same times.
// The process starts in virtual time, so that test programs are reproducible without setting anything up; the
// program's entry selects real time unless it runs headless.
enum class HostTimeMode
{
    Real,
    Virtual,
};

// Switching keeps the counter continuous: the new source starts where the old one stood.
void HostSetTimeMode(HostTimeMode mode);
HostTimeMode HostGetTimeMode();

uint32_t HostReadCycleCounter();

// The clock behind the counter, all 64 bits of it: the counter is its low 32. Layers that schedule events of their own
// (the I/O processor's timers) count on it, because it does not wrap.
uint64_t HostReadCycles();

// Moves the counter forward by the given number of cycles (in real time, on top of the clock).
void HostAdvanceCycles(uint64_t cycles);

// Makes the counter read the given value now; it runs on from there. For tests.
void HostSetCycleCounter(uint32_t value);
// The same for the whole 64-bit clock: tests put the clock back where they found it with it.
void HostSetCycles(uint64_t cycles);

// Virtual time passed by one HostPoll: 1/64 ms. Small enough that waits of a few milliseconds end within a few
// hundred polls at the exact time asked, large enough that a wait of seconds stays cheap. Until the host has pending
// events of its own to jump to, this is how busy waits make progress in virtual time.
constexpr uint32_t kHostPollCycles = kHostCyclesPerMs / 64;

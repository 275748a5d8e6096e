#pragma once

#include <cstdint>

// The display's clock: fields at the video standard's rate, each starting with the vertical blank, a fixed number of
// lines long, with the blank ending a fixed number of lines in. At a field's start it raises the vertical-blank-start
// interrupt, at the blank's end the vertical-blank-end one (HostInterrupts.h); timer 0 counts its lines
// (HostTimers.h).
//
// It runs on the cycle counter (HostSystem.h), in either time mode: in real time fields follow the host's clock, in
// virtual time the cycle counter that HostPoll advances, so every run sees its fields at the same cycles. HostPoll
// ticks it, on the main thread; between events a tick is one comparison.
//
// Line j of the clock (counted from its start) begins at cycle start + ceil(j x field period / lines per field): the
// fields keep the exact period however long the clock runs.

enum class HostVideoStandard : uint8_t
{
    Ntsc,
    Pal,
};

// NTSC: 59.94 fields a second (0.016683351 s), 263 lines each (half of 525, the half line counted whole); PAL: 50
// (0.02 s), 313 lines. The vertical blank lasts 22 lines (NTSC) or 25 (PAL).
constexpr uint32_t kHostNtscLinesPerField = 263;
constexpr uint32_t kHostPalLinesPerField = 313;
constexpr uint32_t kHostNtscBlankLines = 22;
constexpr uint32_t kHostPalBlankLines = 25;

// Starts (or restarts) the clock: field 0 begins at the cycle counter's current value, with its vertical blank.
void HostStartDisplayClock(HostVideoStandard standard);
// Stops the clock: no more interrupts; lines no longer pass.
void HostStopDisplayClock();
bool HostIsDisplayClockRunning();

// A change of standard (the graphics synthesiser's reset) ends the field in progress: the next field starts now, at
// the new rate. Nothing happens when the standard is the one running.
void HostSetVideoStandard(HostVideoStandard standard);
HostVideoStandard HostGetVideoStandard();

uint32_t HostGetLinesPerField();
uint32_t HostGetBlankLines();

// Lines begun since the clock started (field starts included), as of the cycle counter now; 0 while stopped.
uint64_t HostGetDisplayLineCount();
// Fields whose start the clock has ticked past (its first field included).
uint64_t HostGetFieldCount();
// The cycle at which the clock's field (counted from its start, or from the last change of standard) begins.
uint64_t HostGetFieldStartCycle(uint64_t field);

// Told once per HostPoll in which a field started, after that poll's interrupts were delivered (so the handlers of
// the vertical-blank start have set up what is shown). Null removes it.
using HostFieldStartCallback = void (*)(void* context);
void HostSetFieldStartCallback(HostFieldStartCallback callback, void* context);

// HostPoll's part: raises what passed since the last tick; true when a field started.
bool HostTickDisplayClock();
// HostPoll's part after delivering interrupts: runs the field-start callback.
void HostNotifyFieldStart();

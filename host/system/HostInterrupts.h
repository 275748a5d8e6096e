#pragma once

#include <cstdint>

// The main processor's interrupt controller as the kernel shows it: handlers per cause, each cause enabled or
// disabled, and interrupts as a whole disabled (DI) and enabled (EI).
//
// A host layer that stands in for hardware raises a cause (HostRaiseIntc); the cause is then pending, and its handlers
// run later on the main thread, at a delivery point: HostPoll, and EI. Handlers are never nested: a HostPoll or EI made
// by a running handler delivers nothing. A cause raised while it is disabled is dropped, as the console's display
// does not hold a blank for a masked handler. Raises that are missed (the main thread did not reach a delivery point
// for several fields) are delivered one call each, in the order raised, up to kHostIntcPendingLimit of one cause;
// beyond that they are counted as one, so a long stall never leaves a backlog to run through.
//
// Main thread only: raising, adding, removing and delivering all happen where HostPoll runs.

enum class HostIntcCause : uint8_t
{
    VblankStart = 2,
    VblankEnd = 3,
};

// The handler's return value is the kernel's convention (0: go on); every handler of the cause runs, in the order
// added.
using HostIntcHandler = int (*)(int cause, void* context);

// Adds a handler of the cause: its id (above 0), or -1 when the cause holds kHostIntcHandlersPerCause already.
int HostAddIntcHandler(HostIntcCause cause, HostIntcHandler handler, void* context);
// Removes the handler with the id (a running handler may remove itself or another one).
void HostRemoveIntcHandler(HostIntcCause cause, int id);
constexpr int kHostIntcHandlersPerCause = 8;

// 1 when this call enabled the cause, 0 when it was enabled already.
int HostEnableIntc(HostIntcCause cause);
// 1 when this call disabled the cause, 0 when it was disabled already. Its pending raises are dropped.
int HostDisableIntc(HostIntcCause cause);

// For host layers: marks the cause pending; its handlers run at the next delivery point.
void HostRaiseIntc(HostIntcCause cause);
constexpr int kHostIntcPendingLimit = 4;

// DI: true when interrupts were enabled before the call. Nothing is delivered until EI.
bool HostDisableInterrupts();
// EI: enables interrupts and delivers what is pending (a delivery point).
void HostEnableInterrupts();

// Runs the handlers of pending causes, when interrupts are enabled and no handler is running. HostPoll calls it.
void HostDeliverInterrupts();

// The starting state: no handlers, every cause disabled, nothing pending, interrupts enabled. For tests and the
// graphics path's reset.
void HostResetInterrupts();

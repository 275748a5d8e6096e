#pragma once

#include <cstdint>

// STAND-IN until the display clock lands on main: the interrupt controller's causes, handlers and delivery, and
// timer 0, with the names the renderer codes against. Handlers run on the main thread at delivery points (HostPoll,
// HostEnableInterrupts), never nested.

enum class HostIntcCause : uint8_t
{
    VblankStart = 2,
    VblankEnd = 3,
};
using HostIntcHandler = int (*)(int cause, void* context);

int HostAddIntcHandler(HostIntcCause cause, HostIntcHandler handler, void* context);
void HostRemoveIntcHandler(HostIntcCause cause, int id);
int HostEnableIntc(HostIntcCause cause);
int HostDisableIntc(HostIntcCause cause);
void HostRaiseIntc(HostIntcCause cause);
bool HostDisableInterrupts();
void HostEnableInterrupts();

void HostWriteTimer0Mode(uint32_t mode);
void HostWriteTimer0Count(uint32_t count);
uint32_t HostReadTimer0Count();

// Stand-in only: the display clock (vertical blanks at the field rate, timer 0 counting lines) on HostPoll.
void HostStartDisplayClock(bool ntsc);
void HostStopDisplayClock();

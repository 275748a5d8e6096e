#pragma once

#include <cstdint>

// Timer 0 of the main processor's timers, as far as the system uses it: counting the display's lines (horizontal
// blanks) from the display clock (HostDisplayClock.h). The count register is 16 bits wide, readable and writable; a
// write sets it, and it counts the lines begun after that. Main thread only.
//
// Mode bits: 0-1 the clock (3 = horizontal blanks), bit 7 counting on. The system writes 0x83. With counting off, or
// a clock other than the horizontal blank (the bus clocks are not used by the system), the count holds its value.

constexpr uint32_t kHostTimerClockMask = 0x3;
constexpr uint32_t kHostTimerClockHblank = 0x3;
constexpr uint32_t kHostTimerCountEnable = 0x80;
constexpr uint32_t kHostTimerCountMask = 0xFFFF;

void HostWriteTimer0Mode(uint32_t mode);
uint32_t HostReadTimer0Mode();
void HostWriteTimer0Count(uint32_t count);
uint32_t HostReadTimer0Count();

// Mode 0, count 0: the starting state.
void HostResetTimers();

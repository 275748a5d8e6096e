#pragma once

#include "base/containers/String.h"

#include <cstdint>

// Guarded waits on the graphics hardware between frames, and text forms of display-list words for debugging.
//
// A wait that outlasts its limit ends the program: the border colour names the stuck unit (green for VIF1, yellow
// for any other), a report says which unit it was, and the process exits with a failure status rather than hanging.

// Cleared by the renderer before it starts a transfer to VIF1; set once VIF1's DMA channel has been seen idle.
extern volatile uint8_t Vif1TransferDone;

// Returns once (register AND mask) reads 0; gives up after a second.
void WaitHardwareIdle(const char* unit, const volatile uint32_t* statusRegister, uint32_t mask);
void WaitGifDmaIdle();
void WaitVif1DmaIdle();
// Gives up after 200000 polls of Vif1TransferDone.
void WaitVif1TransferDone();
void WaitVif1AndGifIdle();
[[noreturn]] void HaltOnHardwareTimeout(const char* unit);

// "%08X - " and the decoded command, e.g. "01000404 - STCYCL,   CL=4 WL=4".
String VifCodeToString(uint32_t code);
// The tag's kind, address where it has one, size and flags, e.g. "DMAcnt, QWC=0004".
String DmaTagToString(uint64_t tag);

#pragma once

#include <cstdint>

// The renderer's one door to the graphics path and the interrupt controller: every register write of the frame cycle
// goes through these, so that the display-list code stays free of the host's types. Main thread only.

using RenderInterruptHandler = int (*)(int cause, void* context);

// VIF1's DMA channel.
bool IsVif1DmaBusy();
// The GIF's DMA channel (path 3), which a vertical-blank handler may use when it is idle.
bool IsGifDmaBusy();
// 1 when the call enabled (disabled) the channel's completion interrupt, 0 when it already was.
int EnableVif1DmaInterrupt();
int DisableVif1DmaInterrupt();
// The completion handler (null removes it); it runs at a delivery point after a transfer ends.
void SetVif1DmaHandler(void (*handler)(void* context), void* context);
bool HasVif1DmaHandler();
// D_STAT: clears the channel's end status.
void ClearVif1DmaStatus();
// FBRST bit 3: cancels a VIF1 stall.
void CancelVif1Stall();

// Vertical blank start and end; returns the handler's id (> 0) or -1.
int AddVblankStartHandler(RenderInterruptHandler handler, void* context);
int AddVblankEndHandler(RenderInterruptHandler handler, void* context);
void RemoveVblankStartHandler(int id);
void RemoveVblankEndHandler(int id);
// DI and EI; EI is a delivery point.
bool DisableInterrupts();
void EnableInterrupts();

// Hardware timer 0 counting horizontal blanks.
void StartLineTimer();
void ResetLineTimer();
uint32_t ReadLineTimer();

// GS privileged registers and the graphics library's reset (interlaced, field mode).
void WriteGsPrivileged(uint32_t address, uint64_t value);
void ResetGsDisplay(bool ntsc);

#pragma once

#include <cstdint>

// The graphics hardware's registers that the main program reads and writes directly: DMA channel control, the VIF1
// and GIF status and the GIF's control and tag registers. Until the graphics path runs the hardware, nothing changes
// them but the program itself. They change only at delivery points (HostPoll), so a loop that waits on one must call
// it.
struct HostGsRegisters
{
    uint32_t mD1Chcr;    // DMA channel 1 (VIF1) control; bit 8 (STR) while a transfer runs
    uint32_t mD2Chcr;    // DMA channel 2 (GIF) control; bit 8 (STR) likewise
    uint32_t mVif1Stat;  // VIF1 status; bit 3 while it waits for the GIF
    uint32_t mGifCtrl;   // GIF control; bit 3 pauses the GIF
    uint32_t mGifStat;   // GIF status: path queues, output path, active paths, FIFO count
    uint32_t mGifTag[4]; // the GIF tag being processed
};

extern HostGsRegisters gHostGsRegisters;

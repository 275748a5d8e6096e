#pragma once

#include <cstdint>

// The graphics hardware's registers that the main program reads directly: DMA channel control, the VIF1 and GIF
// status and the GIF's control and tag registers. Writes that set something in motion (a channel's CHCR, D_STAT) go
// through the DMA controller (Dmac.h), which keeps these words up to date. They change only while a transfer is
// started and at delivery points (HostPoll), so a loop that waits on one must call it.
struct HostGsRegisters
{
    uint32_t mD1Chcr;    // DMA channel 1 (VIF1) control; bit 8 (STR) while a transfer runs
    uint32_t mD2Chcr;    // DMA channel 2 (GIF) control; bit 8 (STR) likewise
    uint32_t mVif1Stat;  // VIF1 status; bit 3 while it waits for the GIF
    uint32_t mGifCtrl;   // GIF control; bit 3 pauses the GIF
    uint32_t mGifStat;   // GIF status: path queues, output path, active paths, FIFO count
    uint32_t mGifTag[4]; // the GIF tag being processed

    // The rest of the DMA channels' registers: memory address, quadword count, tag address and the two saved return
    // addresses of CALL tags (source chain mode).
    uint32_t mD1Madr;
    uint32_t mD1Qwc;
    uint32_t mD1Tadr;
    uint32_t mD1Asr0;
    uint32_t mD1Asr1;
    uint32_t mD2Madr;
    uint32_t mD2Qwc;
    uint32_t mD2Tadr;
    uint32_t mD2Asr0;
    uint32_t mD2Asr1;
    // DMA channel 9 (to the scratchpad): control, source, count, and the destination offset in the scratchpad.
    uint32_t mD9Chcr;
    uint32_t mD9Madr;
    uint32_t mD9Qwc;
    uint32_t mD9Sadr;
    // DMA status: bits 0-9 a channel's transfer has ended, bit 15 a bus error (a transfer stopped on a bad address or
    // tag), bits 16-25 the channels whose end raises an interrupt.
    uint32_t mDStat;
};

extern HostGsRegisters gHostGsRegisters;

#pragma once

// Everything that reaches sound memory after initialisation goes through the module's transfer thread (priority 46):
// sample data from main memory, stream chunks from main or I/O processor memory, and silence. It runs a three-stage
// pipeline over three 4 KB buffers in I/O processor memory, so that fetching one piece, starting the DMA of another and
// waiting for the DMA of a third overlap. Requesters only queue requests (TransferRings.h) under sRequestQueueSema.
//
// Every address is checked where it is used: a source outside main memory or I/O processor memory, or a destination
// outside sound memory, is reported and the request ends without writing anything (a sample's resource then gets the
// error flag instead of ready).

#include "iop/sound/TransferRings.h"

#include <stdint.h>

namespace Chorlap
{
constexpr uint32_t kTransferPiece = 4096;
constexpr uint32_t kStreamBufferBytes = 4096;
constexpr uint32_t kStreamHalfBytes = 2048;

// Once per module life: the thread, sRequestQueueSema and the buffers. Answers whether the thread exists.
bool sStartTransferThread();
[[nodiscard]] bool sAddSPURequest(const TransferRequest& request);
void sCancelSPURequest(uint32_t tag);
// The sound memory address of stream buffer n (the stream area is placed at initialisation).
void SetStreamArea(uint32_t address);
uint32_t GetStreamArea();

} // namespace Chorlap

#pragma once

// The module's sound memory allocator (SpuMemoryTable.h) behind SPUMemorySema: every call is atomic.

#include <stdint.h>

namespace Chorlap
{
// Forgets every block and keeps reserve bytes free at the top; creates SPUMemorySema once.
void sInitSPUMemory(uint32_t reserve);
uint32_t sAllocSPUMemory(uint32_t size);
bool sFreeSPUMemory(uint32_t address);
uint32_t LargestFreeBlock();
uint32_t TotalFree();
// Prints every entry with any nonzero field between two dashed lines.
void sDumpSPUMemory();
} // namespace Chorlap

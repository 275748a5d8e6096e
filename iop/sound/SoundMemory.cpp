/*
 * Wraps one block table in a semaphore, so that the request thread and other threads can allocate
 * and free sound memory without seeing it half changed. sInitSPUMemory has to run before the other
 * calls, as it creates the semaphore and sets the table up.
 */
#include "iop/sound/SoundMemory.h"

#include "iop/sound/ChorlapState.h"
#include "iop/sound/SpuMemoryTable.h"

namespace Chorlap
{
namespace
{
SpuMemoryTable sTable;
} // namespace

void sInitSPUMemory(uint32_t reserve)
{
    // Must precede the lock, which would otherwise find -1 and wait for nothing.
    CreateSemaOnce(gModule.spuMemorySema, "SPUMemory");
    SemaLock lock(gModule.spuMemorySema);
    sTable.Init(reserve);
}

uint32_t sAllocSPUMemory(uint32_t size)
{
    SemaLock lock(gModule.spuMemorySema);
    return sTable.Alloc(size);
}

bool sFreeSPUMemory(uint32_t address)
{
    SemaLock lock(gModule.spuMemorySema);
    return sTable.Free(address);
}

uint32_t LargestFreeBlock()
{
    SemaLock lock(gModule.spuMemorySema);
    return sTable.LargestFreeBlock();
}

uint32_t TotalFree()
{
    SemaLock lock(gModule.spuMemorySema);
    return sTable.TotalFree();
}

void sDumpSPUMemory()
{
    // Held through the whole dump, so the printed entries belong to one state of the table.
    SemaLock lock(gModule.spuMemorySema);
    const char* line = "-------------------------------------------------------\n";
    Kernel()->Printf("%s", line);
    for (uint32_t i = 0; i < SpuMemoryTable::kEntryCount; ++i)
    {
        const SpuMemoryBlock& entry = sTable.GetEntry(i);
        if (entry.address != 0 || entry.size != 0 || entry.requested != 0 || entry.used != 0)
        {
            Kernel()->Printf("SPUMem: Address:%x, size:%d, Actual size:%d, Used:%d\n", entry.address, int(entry.size),
                             int(entry.requested), int(entry.used));
        }
    }
    Kernel()->Printf("%s", line);
}
} // namespace Chorlap

/*
 * Translates between host pointers and the 32-bit addresses that guest data holds, for two
 * regions: the heap's arena, registered once at run time, and a static scratchpad. Each conversion
 * checks a region's bounds, then carries the offset over to the other side's base. The DMA
 * variants mark scratchpad offsets with a flag bit and leave the rest to the plain conversions.
 */
#include "host/system/GuestMemory.h"

#include "host/system/HostReport.h"

#include <atomic>

namespace
{
alignas(64) uint8_t gScratchpad[kScratchpadSize];

// Written once, before any block of the arena exists, and read on any thread.
std::atomic<uint8_t*> gArenaStart{nullptr};
std::atomic<size_t> gArenaSize{0};

// Offset of the pointer in [start, start + size], or -1.
int64_t OffsetIn(const void* pointer, const uint8_t* start, size_t size)
{
    auto address = reinterpret_cast<uintptr_t>(pointer);
    auto base = reinterpret_cast<uintptr_t>(start);
    // An offset equal to the size passes, so the end pointer of a block that fills the region
    // still converts.
    if (address < base || address - base > size)
    {
        return -1;
    }
    return int64_t(address - base);
}

// The range [address, address + size) within the region of guest addresses [base, base + regionSize].
bool RangeIn(uint32_t address, size_t size, uint32_t base, size_t regionSize)
{
    // Compares by subtraction because address + size could wrap. In the scratchpad, 0x70003FF0
    // with 16 bytes leaves exactly 16 and passes; 17 bytes fail.
    return address >= base && address - base <= regionSize && size <= regionSize - (address - base);
}
} // namespace

void SetGuestArena(uint8_t* start, size_t size)
{
    gArenaStart.store(start);
    gArenaSize.store(size);
}

uint8_t* GetScratchpad()
{
    return gScratchpad;
}

uint32_t GuestAddr(const void* pointer)
{
    if (!pointer)
    {
        return 0;
    }
    // Until the arena is set, its start is null and its size 0, so no pointer but null could
    // match.
    int64_t offset = OffsetIn(pointer, gArenaStart.load(), gArenaSize.load());
    if (offset >= 0)
    {
        return kGuestHeapBase + uint32_t(offset);
    }
    offset = OffsetIn(pointer, gScratchpad, kScratchpadSize);
    if (offset >= 0)
    {
        return kGuestScratchpadBase + uint32_t(offset);
    }
    HostReport("GuestAddr: %p is not in guest memory", pointer);
    return 0;
}

void* HostPtr(uint32_t address, size_t size)
{
    if (address == 0)
    {
        return nullptr;
    }
    uint8_t* arena = gArenaStart.load();
    if (arena && RangeIn(address, size, kGuestHeapBase, gArenaSize.load()))
    {
        return arena + (address - kGuestHeapBase);
    }
    if (RangeIn(address, size, kGuestScratchpadBase, kScratchpadSize))
    {
        return gScratchpad + (address - kGuestScratchpadBase);
    }
    HostReport("HostPtr: guest range 0x%08X + %zu bytes is not in guest memory", address, size);
    return nullptr;
}

uint32_t DmaAddr(const void* pointer)
{
    // The scratchpad is tested first because GuestAddr would give its 0x70000000 address, without
    // the DMA flag.
    if (OffsetIn(pointer, gScratchpad, kScratchpadSize) >= 0)
    {
        return SprDmaAddr(pointer);
    }
    return GuestAddr(pointer);
}

uint32_t SprDmaAddr(const void* pointer)
{
    int64_t offset = OffsetIn(pointer, gScratchpad, kScratchpadSize);
    if (offset < 0)
    {
        HostReport("SprDmaAddr: %p is not in the scratchpad", pointer);
        return 0;
    }
    return kDmaScratchpadFlag | uint32_t(offset);
}

void* DmaHostPtr(uint32_t address, size_t size)
{
    if ((address & kDmaScratchpadFlag) == 0)
    {
        return HostPtr(address, size);
    }
    // Without the flag the address is a plain offset: 0x80000010 becomes 0x10. Offset 0 is valid
    // here, unlike guest address 0.
    uint32_t offset = address & ~kDmaScratchpadFlag;
    if (!RangeIn(offset, size, 0, kScratchpadSize))
    {
        HostReport("DmaHostPtr: scratchpad range 0x%08X + %zu bytes is not in the scratchpad", address, size);
        return nullptr;
    }
    return gScratchpad + offset;
}

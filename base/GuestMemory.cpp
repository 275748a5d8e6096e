/*
 * Translates between host pointers and 32-bit guest addresses for two regions, the heap arena and
 * a static scratchpad. Each translation finds the offset in one region and adds it to the other
 * side's base. The DMA variants mark scratchpad addresses with a flag and leave everything else to
 * the plain pair. Failures are reported and give 0 or null.
 */
#include "base/GuestMemory.h"

#include "base/BaseReport.h"
#include "base/Heap.h"

namespace
{
alignas(64) uint8_t gScratchpad[kScratchpadSize];

// Offset of the pointer in [start, start + size], or -1.
int64_t OffsetIn(const void* pointer, const uint8_t* start, size_t size)
{
    auto address = reinterpret_cast<uintptr_t>(pointer);
    auto base = reinterpret_cast<uintptr_t>(start);
    // The end itself is accepted, so a pointer just past the last byte still translates.
    if (address < base || address - base > size)
    {
        return -1;
    }
    return int64_t(address - base);
}

// The range [address, address + size) within the region of guest addresses [base, base + regionSize].
bool RangeIn(uint32_t address, size_t size, uint32_t base, size_t regionSize)
{
    // Compares by subtraction because address + size could wrap. For a 16-byte region at 100,
    // address 112 leaves 4 bytes: size 4 passes and size 5 fails.
    return address >= base && address - base <= regionSize && size <= regionSize - (address - base);
}
} // namespace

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
    int64_t offset = OffsetIn(pointer, Heap::GetArenaStart(), Heap::GetArenaSize());
    if (offset >= 0)
    {
        return kGuestHeapBase + uint32_t(offset);
    }
    offset = OffsetIn(pointer, gScratchpad, kScratchpadSize);
    if (offset >= 0)
    {
        return kGuestScratchpadBase + uint32_t(offset);
    }
    BaseReport("GuestAddr: %p is not in guest memory", pointer);
    return 0;
}

void* HostPtr(uint32_t address, size_t size)
{
    if (address == 0)
    {
        // Address 0 stands for null in both directions and is not reported.
        return nullptr;
    }
    if (RangeIn(address, size, kGuestHeapBase, Heap::GetArenaSize()))
    {
        return Heap::GetArenaStart() + (address - kGuestHeapBase);
    }
    if (RangeIn(address, size, kGuestScratchpadBase, kScratchpadSize))
    {
        return gScratchpad + (address - kGuestScratchpadBase);
    }
    BaseReport("HostPtr: guest range 0x%08X + %zu bytes is not in guest memory", address, size);
    return nullptr;
}

uint32_t DmaAddr(const void* pointer)
{
    // The scratchpad is tried first because GuestAddr would give its plain guest address, without
    // the flag.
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
        BaseReport("SprDmaAddr: %p is not in the scratchpad", pointer);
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
    uint32_t offset = address & ~kDmaScratchpadFlag;
    if (!RangeIn(offset, size, 0, kScratchpadSize))
    {
        BaseReport("DmaHostPtr: scratchpad range 0x%08X + %zu bytes is not in the scratchpad", address, size);
        return nullptr;
    }
    // With the flag set, offset 0 is the scratchpad's first byte, not null.
    return gScratchpad + offset;
}

#pragma once

// The sound module's allocator of sound memory: a table of at most 1000 blocks, best fit, sizes rounded up to 64
// bytes, neighbouring free blocks merged when one is freed. A freed block also takes the slack of the used block just
// before it, which then keeps exactly what was asked of it: a free block may start on any byte. The table is compact:
// its blocks come first, and the first entry that has address 0 and is not used ends it.
//
// Plain data, no locking and no kernel calls: the module holds its semaphore around every call (SoundMemory.h).

#include <stdint.h>

struct SpuMemoryBlock
{
    uint32_t address;
    uint32_t size;      // a multiple of 64 as allocated; the requested size once its slack is given away
    uint32_t requested; // what the caller asked for
    uint32_t used;      // 0 or 1
};

class SpuMemoryTable
{
public:
    static constexpr uint32_t kEntryCount = 1000;
    static constexpr uint32_t kGranule = 64;
    // The managed range: from just above the silent block to the top of sound memory.
    static constexpr uint32_t kFirstAddress = 0x5010;
    static constexpr uint32_t kManagedSize = 0x1faff0;

    // Forgets every block: one free block over the managed range less the reserve at the top.
    void Init(uint32_t reserve);
    // The address of a block of at least size bytes, 0 when no free block is large enough (or size is 0).
    uint32_t Alloc(uint32_t size);
    // False, changing nothing, unless address starts a used block.
    bool Free(uint32_t address);
    uint32_t LargestFreeBlock() const;
    uint32_t TotalFree() const;

    const SpuMemoryBlock& GetEntry(uint32_t index) const { return mEntries[index]; }

private:
    static bool IsEmpty(const SpuMemoryBlock& block) { return block.address == 0 && block.used == 0; }
    // The number of entries before the first empty one.
    uint32_t Count() const;

    SpuMemoryBlock mEntries[kEntryCount] = {};
};

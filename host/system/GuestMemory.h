#pragma once

#include <cstddef>
#include <cstdint>

// Guest memory: the memory that 32-bit words (files, DMA tags and packets, RPC records) may point into. It is the
// heap's arena, seen at guest addresses from kGuestHeapBase up (0 stays null, every address stays below 0x10000000,
// clear of the console's alias and scratchpad bits), and the 16 KiB scratchpad at kGuestScratchpadBase.
//
// A pointer or address outside guest memory is reported (HostReport) and converts to 0 or null, never to a stray
// access.
//
// The memory is the console's; the heap that allocates in the arena is the engine's. The heap reserves the arena and
// tells this layer where it lies (SetGuestArena) before it hands out the first block, so every block ever allocated
// has a guest address.

constexpr uint32_t kGuestHeapBase = 0x00100000;
constexpr uint32_t kGuestScratchpadBase = 0x70000000;
constexpr uint32_t kScratchpadSize = 0x4000;
// Set in a DMA address that points into the scratchpad.
constexpr uint32_t kDmaScratchpadFlag = 0x80000000;

// Where the heap's arena lies. Set once, by the heap, before its first block; until then only the scratchpad is guest
// memory.
void SetGuestArena(uint8_t* start, size_t size);

// The scratchpad's memory.
uint8_t* GetScratchpad();

// The guest address of a pointer into the arena or the scratchpad (one past the end included); 0 for null.
uint32_t GuestAddr(const void* pointer);

// The host pointer of the guest range [address, address + size), which must lie wholly in the arena or the
// scratchpad; null for 0.
void* HostPtr(uint32_t address, size_t size);

// The console's address views, one helper each in place of bit operations on addresses.

// The uncached view of memory: the host has no caches, so it is the same memory.
template <typename T>
T* UncachedPtr(T* pointer)
{
    return pointer;
}

// The address the DMA controller uses for the memory: the guest address for the arena, the scratchpad DMA address
// for the scratchpad.
uint32_t DmaAddr(const void* pointer);

// The scratchpad DMA address of a pointer into the scratchpad: its offset with kDmaScratchpadFlag.
uint32_t SprDmaAddr(const void* pointer);

// The host pointer of a DMA address (either kind) and range; null when it leaves guest memory.
void* DmaHostPtr(uint32_t address, size_t size);

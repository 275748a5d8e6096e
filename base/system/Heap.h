#pragma once

#include <cstddef>
#include <cstdint>

// The main processor's heap. Every engine allocation comes from here (the engine's operator new included), so that
// every engine object has a guest address (see host/system/GuestMemory.h).
//
// It is one arena of address space, reserved at the first allocation and committed as it fills, in which mimalloc
// allocates for the main program's thread (the one that made the first allocation). The host's other threads get
// blocks from mimalloc's ordinary heap, without a guest address. A block may be freed on any thread. Blocks are
// aligned to 16 bytes at least.
//
// In the sanitizer build every block lies between two poisoned red zones and stays poisoned from its release until it
// is handed out again, so overruns and uses after free inside the arena are caught as they would be on the C
// library's heap.

// Called when a request cannot be met, with the size asked for. Two of them run in turn: the out-of-memory handler
// first (the default reports the failure and returns 1); a handler that returns 0 makes the request return null at
// once. Otherwise the allocation-failure handler runs (the default ends the program with status 1); should a
// replacement return, the request returns null.
using HeapFailureHandler = int (*)(size_t size);

// Each installs a handler (null restores the default) and returns the previous one.
HeapFailureHandler SetOutOfMemoryHandler(HeapFailureHandler handler);
HeapFailureHandler SetAllocationFailureHandler(HeapFailureHandler handler);

class Heap
{
public:
    // mimalloc hands out arena space in whole segments of 32 MiB; guest addresses must stay below 0x10000000.
    static constexpr size_t kArenaGranule = size_t(32) << 20;
    static constexpr size_t kMaxArenaSize = size_t(224) << 20;
    static constexpr size_t kDefaultArenaSize = size_t(224) << 20;

    [[nodiscard]] static void* Allocate(size_t size);
    // Alignment: a power of two; up to 16 costs nothing extra, above it over-allocates.
    [[nodiscard]] static void* AllocateAligned(size_t size, size_t alignment);
    // A null block allocates. On failure the old block is left as it was. The new block is aligned to 16 bytes,
    // whatever the old one was.
    [[nodiscard]] static void* Reallocate(void* block, size_t size);
    // Null does nothing.
    static void Free(void* block);
    // Bytes the block can really hold (at least what was asked).
    static size_t GetUsableSize(const void* block);

    // Free bytes of the arena, counting the part not committed yet. The largest block that can be had is smaller:
    // space is taken in 32 MiB segments and fragments.
    static size_t GetFreeMemory();

    // The size of the arena to reserve: a multiple of kArenaGranule up to kMaxArenaSize. Only possible before the
    // first allocation; false (and nothing changes) otherwise. Without it, the environment variable DROVMARK_HEAP_MIB
    // (in MiB) decides, so that a size can be chosen before static initialisation allocates; then kDefaultArenaSize.
    [[nodiscard]] static bool SetArenaSize(size_t bytes);

    // The arena (created on the first call of anything here).
    static uint8_t* GetArenaStart();
    static size_t GetArenaSize();
    // True when the address lies in the arena.
    static bool Contains(const void* pointer);
};

#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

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
// first (the default reports the failure and the heap's state through the host's report sink and returns 1); a
// handler that returns 0 makes the request return null at once. Otherwise the allocation-failure handler runs (the
// default ends the program through Heap::EndOutOfMemory); should a replacement return, the request returns null.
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
    // For sizes that come from outside (a count in a file's header): null when the request cannot be met, without
    // the failure handlers, so that nothing is reported and the program goes on; the caller refuses what needed it.
    [[nodiscard]] static void* TryAllocate(size_t size);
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

    // The largest block the calling thread could be given now (the main program's thread from the arena, the host's
    // threads from theirs). mimalloc keeps no such figure, so it is found by trying sizes: for reports, not for
    // deciding what to allocate.
    static size_t GetLargestFreeBlock();
    // Bytes held by live blocks of the arena.
    static size_t GetUsedMemory();

    // Ends the program after a request for size bytes that could not be met, with a report of the heap's state that
    // goes to the standard error stream whatever report hook is installed: the program's last words must not be lost
    // to a hook that keeps them where nobody looks. The status is 1; fuzzer builds abort instead, so that the fuzzer
    // keeps the input that ran the heap out.
    [[noreturn]] static void EndOutOfMemory(const char* requester, size_t size);

    // Leak checks. The sanitizer's leak checker scans the arenas as roots and never sees a block inside them, so in
    // sanitizer and fuzzer builds the heap itself keeps its live blocks (both arenas') in a list, each numbered in the
    // order it was handed out; tests/support/HeapLeakCheck.h compares two moments. Elsewhere nothing is kept: the count
    // and the numbers stay 0 and no block is listed.
#if defined(DROVMARK_SANITIZE) || defined(DROVMARK_FUZZ)
    static constexpr bool kTracksBlocks = true;
#else
    static constexpr bool kTracksBlocks = false;
#endif
    struct BlockRecord
    {
        const void* mBlock;
        size_t mSize;
        uint64_t mSerial;
    };
    static size_t GetLiveBlockCount();
    // The number the next block will get.
    static uint64_t GetNextBlockSerial();
    // Copies the records of the live blocks numbered serial or later, oldest first, up to capacity of them; answers
    // how many there are.
    static size_t GetLiveBlocksSince(uint64_t serial, BlockRecord* records, size_t capacity);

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

// Gives a block back to the heap: the deleter of a std::unique_ptr that owns one.
struct HeapBlockDeleter
{
    void operator()(void* block) const { Heap::Free(block); }
};

// A block of the heap (Heap::Allocate) with one owner. Engine objects made with new need no such deleter: the engine's
// operator new and delete are the heap's, so a plain std::unique_ptr owns them.
template <typename T>
using HeapBlockPtr = std::unique_ptr<T, HeapBlockDeleter>;

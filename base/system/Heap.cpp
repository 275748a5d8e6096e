#include "base/system/Heap.h"

#include "host/system/GuestMemory.h"
#include "host/system/HostReport.h"
#include "host/system/HostSystem.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mimalloc.h>
#include <mutex>

#if defined(DROVMARK_SANITIZE)
#include <sanitizer/asan_interface.h>
#include <sanitizer/lsan_interface.h>
#else
// Unevaluated, so that a plain build pays nothing yet still counts the arguments as used.
#define ASAN_POISON_MEMORY_REGION(address, size) static_cast<void>(sizeof((address), (size)))
#define ASAN_UNPOISON_MEMORY_REGION(address, size) static_cast<void>(sizeof((address), (size)))
#endif

namespace
{
constexpr size_t kMinAlignment = 16;

struct Arena
{
    uint8_t* mStart;
    size_t mSize;
    mi_arena_id_t mId;
};

// Zero: not set by SetArenaSize, so the environment or the default decides.
std::atomic<size_t> gRequestedArenaSize{0};
std::atomic<bool> gArenaCreated{false};
// The main program is single-threaded: the thread that made the arena (the one that ran static initialisation)
// allocates in it. The host's own threads (the I/O processor, graphics workers) allocate in an arena of their own,
// so that none of them takes a 32 MiB segment of guest memory. Their blocks have no guest address; any thread may
// free either kind. The thread that makes the arena marks itself; the mark is constant-initialised, so that static
// initialisation of this file cannot reset it after another file's made the arena (a std::thread::id held here was
// reset so, and the main program's thread then looked like a host thread).
constinit thread_local bool tMadeTheArena = false;
// Sum of the usable sizes of the live blocks as mimalloc hands them out; mimalloc keeps no count per arena.
std::atomic<size_t> gUsedBytes{0};

bool IsValidArenaSize(size_t bytes)
{
    return bytes != 0 && bytes % Heap::kArenaGranule == 0 && bytes <= Heap::kMaxArenaSize;
}

size_t ArenaSizeFromEnvironment(size_t fallback)
{
    const char* text = std::getenv("DROVMARK_HEAP_MIB");
    if (!text || !*text)
    {
        return fallback;
    }
    char* end = nullptr;
    unsigned long mib = std::strtoul(text, &end, 10);
    if (*end != '\0' || text[0] < '0' || text[0] > '9' || mib > Heap::kMaxArenaSize >> 20 ||
        !IsValidArenaSize(size_t(mib) << 20))
    {
        HostReport("Heap: DROVMARK_HEAP_MIB=\"%.32s\" is not a multiple of 32 from 32 to %zu; using %zu MiB", text,
                   Heap::kMaxArenaSize >> 20, fallback >> 20);
        return fallback;
    }
    return size_t(mib) << 20;
}

// Reserved only: pages are committed as mimalloc fills them. Exclusive: only the heaps made for it allocate in it,
// and they never fall back to other memory.
Arena ReserveArena(size_t size)
{
    // The first request can come from a shared library's static constructor, before mimalloc's own has run: it must
    // be set up first (a second call does nothing).
    mi_process_init();
    Arena arena{};
    if (mi_reserve_os_memory_ex(size, false, false, true, &arena.mId) != 0)
    {
        HostReport("Heap: cannot reserve an arena of %zu MiB", size >> 20);
        HostExitProcess(1);
    }
    size_t areaSize = 0;
    arena.mStart = static_cast<uint8_t*>(mi_arena_area(arena.mId, &areaSize));
    arena.mSize = areaSize;
    if (!arena.mStart || areaSize < size)
    {
        HostReport("Heap: the arena of %zu MiB has no usable area", size >> 20);
        HostExitProcess(1);
    }
#if defined(DROVMARK_SANITIZE)
    // The leak checker scans only its own heap and the program's data for pointers; blocks of the C library's heap
    // referred to from arena blocks alone would look leaked.
    __lsan_register_root_region(arena.mStart, arena.mSize);
#endif
    return arena;
}

Arena CreateArena()
{
    gArenaCreated.store(true);
    tMadeTheArena = true;
    size_t size = gRequestedArenaSize.load();
    if (size == 0)
    {
        size = ArenaSizeFromEnvironment(Heap::kDefaultArenaSize);
    }
    Arena arena = ReserveArena(size);
    SetGuestArena(arena.mStart, arena.mSize);
    return arena;
}

const Arena& GetArena()
{
    static const Arena arena = CreateArena();
    return arena;
}

// The host threads' arena: address space only, outside guest memory. mimalloc gives each thread's heap whole 32 MiB
// segments, so it is large enough for many threads.
constexpr size_t kHostArenaSize = size_t(4) << 30;

const Arena& GetHostArena()
{
    static const Arena arena = ReserveArena(kHostArenaSize);
    return arena;
}

bool InArena(const Arena& arena, const void* pointer)
{
    auto address = reinterpret_cast<uintptr_t>(pointer);
    auto start = reinterpret_cast<uintptr_t>(arena.mStart);
    return address >= start && address - start < arena.mSize;
}

thread_local mi_heap_t* tHeap = nullptr;

// The arena the calling thread allocates in.
const Arena& GetThreadArena()
{
    const Arena& arena = GetArena();
    return tMadeTheArena ? arena : GetHostArena();
}

mi_heap_t* GetThreadHeap()
{
    mi_heap_t* heap = tHeap;
    if (heap)
    {
        return heap;
    }
    const Arena& arena = GetThreadArena();
    bool guest = &arena == &GetArena();
    heap = mi_heap_new_in_arena(arena.mId);
    if (!heap)
    {
        HostReport("Heap: cannot create a heap in the %s arena", guest ? "guest" : "host");
        HostExitProcess(1);
    }
    tHeap = heap;
    return heap;
}

// What a report of a request that could not be met says about the heap; formatted on the stack, since the heap has
// nothing left to give.
struct ShortageText
{
    char mText[256];
};

ShortageText DescribeShortage(size_t size)
{
    ShortageText text;
    std::snprintf(
        text.mText, sizeof(text.mText),
        "out of memory: %zu bytes asked for; the largest free block has %zu bytes, and %zu of the arena's %zu "
        "bytes are in use",
        size, Heap::GetLargestFreeBlock(), Heap::GetUsedMemory(), Heap::GetArenaSize());
    return text;
}

// Set while this thread hands a shortage to the report hook. A hook that allocates (a capture keeping the text, a
// system object's log) meets the same shortage again; its report goes straight to the standard error stream instead
// of back into the hook, which would recurse until the stack runs out.
thread_local bool tReportingShortage = false;

int DefaultOutOfMemoryHandler(size_t size)
{
    if (tReportingShortage)
    {
        HostReportToStandardError("Heap: %s (while reporting a shortage)", DescribeShortage(size).mText);
        return 1;
    }
    tReportingShortage = true;
    HostReport("Heap: %s", DescribeShortage(size).mText);
    tReportingShortage = false;
    return 1;
}

int DefaultAllocationFailureHandler(size_t size)
{
    Heap::EndOutOfMemory("Heap", size);
}

std::atomic<HeapFailureHandler> gOutOfMemoryHandler{DefaultOutOfMemoryHandler};
std::atomic<HeapFailureHandler> gAllocationFailureHandler{DefaultAllocationFailureHandler};

void* Fail(size_t size)
{
    if (gOutOfMemoryHandler.load()(size) == 0)
    {
        return nullptr;
    }
    gAllocationFailureHandler.load()(size);
    return nullptr;
}

bool IsPowerOfTwo(size_t value)
{
    return value != 0 && (value & (value - 1)) == 0;
}

// Takes a raw block from the thread's heap and counts it.
void* RawAllocate(size_t size, size_t alignment)
{
    void* raw = mi_heap_malloc_aligned(GetThreadHeap(), size, alignment);

    if (raw && Heap::Contains(raw))
    {
        gUsedBytes.fetch_add(mi_usable_size(raw), std::memory_order_relaxed);
    }
    return raw;
}

void RawFree(void* raw)
{
    if (Heap::Contains(raw))
    {
        gUsedBytes.fetch_sub(mi_usable_size(raw), std::memory_order_relaxed);
    }
    mi_free(raw);
}

bool CheckBlock(const void* block, const char* operation)
{
    if (Heap::Contains(block) || InArena(GetHostArena(), block))
    {
        return true;
    }
    HostReport("Heap::%s: %p is not a heap block; ignored", operation, block);
    return false;
}

#if defined(DROVMARK_SANITIZE) || defined(DROVMARK_FUZZ)
// Block layout: [front red zone, ending in the header][the caller's bytes][back red zone, at least kBackRedZone bytes
// up to the end of the raw block]. In the sanitizer build all but the caller's bytes are poisoned. The header sits
// right before the caller's bytes, where it is found for any alignment, and clear of the raw block's first word, which
// mimalloc uses once it is free.
constexpr uint32_t kLiveMagic = 0x4C697665;
constexpr uint32_t kFreedMagic = 0x46726565;
// Freed blocks larger than this are unpoisoned: mimalloc gives each its own run of segments, and the header of a
// later segment may start inside it and be written by mimalloc through the (checked) C library functions.
constexpr size_t kLargestPoisonedFreeBlock = size_t(8) << 20;

// Live blocks are linked in the order they were handed out, so that the ones made since a mark are found from the
// end without walking the rest.
struct BlockHeader
{
    size_t mSize;
    uint64_t mSerial;
    BlockHeader* mPrevious;
    BlockHeader* mNext;
    uint32_t mFront;
    uint32_t mMagic;
};
constexpr size_t kFrontRedZone = 48;
constexpr size_t kBackRedZone = 32;
static_assert(sizeof(BlockHeader) + sizeof(void*) <= kFrontRedZone && kFrontRedZone % kMinAlignment == 0);

// The list's anchor: the oldest live block follows it, the newest precedes it. Any thread may free, so the list, the
// count and the numbering are under one lock.
constinit BlockHeader gLiveBlocks{0, 0, &gLiveBlocks, &gLiveBlocks, 0, 0};
constinit std::mutex gLiveBlocksLock;
size_t gLiveBlockCount = 0;
uint64_t gNextSerial = 1;

BlockHeader* HeaderOf(const void* block)
{
    return const_cast<BlockHeader*>(static_cast<const BlockHeader*>(block)) - 1;
}

const void* BlockOf(const BlockHeader* header)
{
    return header + 1;
}

// Headers lie in the poisoned front red zones.
__attribute__((no_sanitize("address"))) void LinkBlock(BlockHeader* header, size_t size, uint32_t front)
{
    std::lock_guard<std::mutex> lock(gLiveBlocksLock);
    header->mSize = size;
    header->mSerial = gNextSerial++;
    header->mFront = front;
    header->mMagic = kLiveMagic;
    header->mNext = &gLiveBlocks;
    header->mPrevious = gLiveBlocks.mPrevious;
    gLiveBlocks.mPrevious->mNext = header;
    gLiveBlocks.mPrevious = header;
    ++gLiveBlockCount;
}

__attribute__((no_sanitize("address"))) void UnlinkBlock(BlockHeader* header)
{
    std::lock_guard<std::mutex> lock(gLiveBlocksLock);
    header->mMagic = kFreedMagic;
    header->mPrevious->mNext = header->mNext;
    header->mNext->mPrevious = header->mPrevious;
    header->mPrevious = nullptr;
    header->mNext = nullptr;
    --gLiveBlockCount;
}

__attribute__((no_sanitize("address"))) uint32_t ReadMagic(const BlockHeader* header)
{
    return header->mMagic;
}

__attribute__((no_sanitize("address"))) size_t ReadSize(const BlockHeader* header)
{
    return header->mSize;
}

__attribute__((no_sanitize("address"))) uint32_t ReadFront(const BlockHeader* header)
{
    return header->mFront;
}

// Returns the header of a live block, or ends the program the way the sanitizer would on a bad free.
BlockHeader* LiveHeader(const void* block, const char* operation)
{
    BlockHeader* header = HeaderOf(block);
    uint32_t magic = ReadMagic(header);
    if (magic != kLiveMagic)
    {
        HostReport("Heap::%s: %p is not a live heap block (%s)", operation, block,
                   magic == kFreedMagic ? "freed before" : "no block header");
        std::abort();
    }
    return header;
}

size_t AlignUp(size_t value, size_t alignment)
{
    return (value + alignment - 1) & ~(alignment - 1);
}

// For a raw block larger than kLargestPoisonedFreeBlock mimalloc sets up segments of its own, and for one larger than
// a segment the segment's own records run past its first 64 KiB, over memory where smaller blocks of an earlier
// segment may have lain, poisoned since their release; mimalloc clears them through the C library, which the sanitizer
// checks. So before such a request the guest arena is unpoisoned, but for the red zones of its live blocks: blocks
// released before it lose their poison, and a use after their release goes unseen. Such requests are rare (an
// archive's directory, the trials of GetLargestFreeBlock); the host's threads make none and are left alone.
__attribute__((no_sanitize("address"))) void PrepareForLargeRequest(size_t rawSize)
{
#if defined(DROVMARK_SANITIZE)
    const Arena& arena = GetArena();
    if (rawSize <= kLargestPoisonedFreeBlock || &GetThreadArena() != &arena)
    {
        return;
    }
    std::lock_guard<std::mutex> lock(gLiveBlocksLock);
    ASAN_UNPOISON_MEMORY_REGION(arena.mStart, arena.mSize);
    for (BlockHeader* header = gLiveBlocks.mNext; header != &gLiveBlocks; header = header->mNext)
    {
        auto* block = reinterpret_cast<uint8_t*>(header + 1);
        if (!InArena(arena, block))
        {
            continue;
        }
        uint8_t* raw = block - header->mFront;
        ASAN_POISON_MEMORY_REGION(raw, header->mFront);
        ASAN_POISON_MEMORY_REGION(block + header->mSize, mi_usable_size(raw) - header->mFront - header->mSize);
    }
#else
    static_cast<void>(rawSize);
#endif
}

void* AllocateBlock(size_t size, size_t alignment)
{
    size_t front = AlignUp(kFrontRedZone, alignment);
    if (size > SIZE_MAX - front - kBackRedZone)
    {
        return nullptr;
    }
    PrepareForLargeRequest(front + size + kBackRedZone);
    auto* raw = static_cast<uint8_t*>(RawAllocate(front + size + kBackRedZone, alignment));
    if (!raw)
    {
        return nullptr;
    }
    uint8_t* block = raw + front;
    ASAN_POISON_MEMORY_REGION(raw, mi_usable_size(raw));
    LinkBlock(HeaderOf(block), size, uint32_t(front));
    ASAN_UNPOISON_MEMORY_REGION(block, size);
    return block;
}

void FreeBlock(void* block)
{
    BlockHeader* header = LiveHeader(block, "Free");
    size_t size = ReadSize(header);
    uint8_t* raw = static_cast<uint8_t*>(block) - ReadFront(header);
    UnlinkBlock(header);
    size_t rawSize = mi_usable_size(raw);
    if (rawSize > kLargestPoisonedFreeBlock)
    {
        ASAN_UNPOISON_MEMORY_REGION(raw, rawSize);
    }
    else
    {
        ASAN_POISON_MEMORY_REGION(block, size);
    }
    RawFree(raw);
}

size_t BlockSize(const void* block)
{
    return ReadSize(LiveHeader(block, "GetUsableSize"));
}

void* ReallocateBlock(void* block, size_t size)
{
    size_t oldSize = ReadSize(LiveHeader(block, "Reallocate"));
    void* fresh = AllocateBlock(size, kMinAlignment);
    if (fresh)
    {
        std::memcpy(fresh, block, std::min(oldSize, size));
        FreeBlock(block);
    }
    return fresh;
}

// What the caller can use of a raw block of that size.
size_t UsableOfRaw(size_t rawSize)
{
    size_t overhead = kFrontRedZone + kBackRedZone;
    return rawSize > overhead ? rawSize - overhead : 0;
}

size_t CountLiveBlocks()
{
    std::lock_guard<std::mutex> lock(gLiveBlocksLock);
    return gLiveBlockCount;
}

uint64_t PeekNextSerial()
{
    std::lock_guard<std::mutex> lock(gLiveBlocksLock);
    return gNextSerial;
}

__attribute__((no_sanitize("address"))) size_t ListLiveBlocksSince(uint64_t serial, Heap::BlockRecord* records,
                                                                   size_t capacity)
{
    std::lock_guard<std::mutex> lock(gLiveBlocksLock);
    // Ends as the oldest block numbered serial or later, or as the anchor when there is none.
    const BlockHeader* first = &gLiveBlocks;
    size_t count = 0;
    while (first->mPrevious != &gLiveBlocks && first->mPrevious->mSerial >= serial)
    {
        first = first->mPrevious;
        ++count;
    }
    size_t copied = 0;
    for (const BlockHeader* header = first; header != &gLiveBlocks && copied < capacity; header = header->mNext)
    {
        records[copied++] = Heap::BlockRecord{BlockOf(header), header->mSize, header->mSerial};
    }
    return count;
}
#else
void* AllocateBlock(size_t size, size_t alignment)
{
    return RawAllocate(size, alignment);
}

void FreeBlock(void* block)
{
    RawFree(block);
}

size_t BlockSize(const void* block)
{
    return mi_usable_size(block);
}

void* ReallocateBlock(void* block, size_t size)
{
    size_t oldUsable = Heap::Contains(block) ? mi_usable_size(block) : 0;
    // mimalloc moves the block to this thread's heap when it has to move it at all.
    void* fresh = mi_heap_realloc_aligned(GetThreadHeap(), block, size, kMinAlignment);
    if (fresh)
    {
        gUsedBytes.fetch_add(Heap::Contains(fresh) ? mi_usable_size(fresh) : 0, std::memory_order_relaxed);
        gUsedBytes.fetch_sub(oldUsable, std::memory_order_relaxed);
    }
    return fresh;
}

void PrepareForLargeRequest(size_t) {}

size_t UsableOfRaw(size_t rawSize)
{
    return rawSize;
}

size_t CountLiveBlocks()
{
    return 0;
}

uint64_t PeekNextSerial()
{
    return 0;
}

size_t ListLiveBlocksSince(uint64_t, Heap::BlockRecord*, size_t)
{
    return 0;
}
#endif

// Sizes found by trying are exact to this many bytes.
constexpr size_t kProbeStep = kMinAlignment;
} // namespace

HeapFailureHandler SetOutOfMemoryHandler(HeapFailureHandler handler)
{
    return gOutOfMemoryHandler.exchange(handler ? handler : DefaultOutOfMemoryHandler);
}

HeapFailureHandler SetAllocationFailureHandler(HeapFailureHandler handler)
{
    return gAllocationFailureHandler.exchange(handler ? handler : DefaultAllocationFailureHandler);
}

void* Heap::Allocate(size_t size)
{
    return AllocateAligned(size, kMinAlignment);
}

void* Heap::TryAllocate(size_t size)
{
    return AllocateBlock(size, kMinAlignment);
}

void* Heap::AllocateAligned(size_t size, size_t alignment)
{
    if (!IsPowerOfTwo(alignment))
    {
        HostReport("Heap::AllocateAligned: alignment %zu is not a power of two", alignment);
        return Fail(size);
    }
    void* block = AllocateBlock(size, std::max(alignment, kMinAlignment));
    return block ? block : Fail(size);
}

void* Heap::Reallocate(void* block, size_t size)
{
    if (!block)
    {
        return Allocate(size);
    }
    if (!CheckBlock(block, "Reallocate"))
    {
        return nullptr;
    }
    void* fresh = ReallocateBlock(block, size);
    return fresh ? fresh : Fail(size);
}

void Heap::Free(void* block)
{
    if (block && CheckBlock(block, "Free"))
    {
        FreeBlock(block);
    }
}

size_t Heap::GetUsableSize(const void* block)
{
    if (!block || !CheckBlock(block, "GetUsableSize"))
    {
        return 0;
    }
    return BlockSize(block);
}

size_t Heap::GetFreeMemory()
{
    size_t size = GetArena().mSize;
    size_t used = GetUsedMemory();
    return used < size ? size - used : 0;
}

size_t Heap::GetUsedMemory()
{
    return gUsedBytes.load(std::memory_order_relaxed);
}

size_t Heap::GetLargestFreeBlock()
{
    // Raw blocks straight from mimalloc: nothing is counted, poisoned or linked, and each goes back at once. Between
    // the bounds: low can be had (nothing can), high cannot (no block is larger than its arena).
    mi_heap_t* heap = GetThreadHeap();
    size_t low = 0;
    size_t high = GetThreadArena().mSize + 1;
    PrepareForLargeRequest(high);
    while (high - low > kProbeStep)
    {
        size_t middle = low + (high - low) / 2;
        void* raw = mi_heap_malloc_aligned(heap, middle, kMinAlignment);
        if (raw)
        {
            mi_free(raw);
            low = middle;
        }
        else
        {
            high = middle;
        }
    }
    return UsableOfRaw(low);
}

void Heap::EndOutOfMemory(const char* requester, size_t size)
{
    HostReportToStandardError("%s: %s; the program ends", requester, DescribeShortage(size).mText);
#if defined(DROVMARK_FUZZ)
    std::abort();
#else
    HostExitProcess(1);
#endif
}

size_t Heap::GetLiveBlockCount()
{
    return CountLiveBlocks();
}

uint64_t Heap::GetNextBlockSerial()
{
    return PeekNextSerial();
}

size_t Heap::GetLiveBlocksSince(uint64_t serial, BlockRecord* records, size_t capacity)
{
    return ListLiveBlocksSince(serial, records, capacity);
}

bool Heap::SetArenaSize(size_t bytes)
{
    if (!IsValidArenaSize(bytes) || gArenaCreated.load())
    {
        return false;
    }
    gRequestedArenaSize.store(bytes);
    return true;
}

uint8_t* Heap::GetArenaStart()
{
    return GetArena().mStart;
}

size_t Heap::GetArenaSize()
{
    return GetArena().mSize;
}

bool Heap::Contains(const void* pointer)
{
    return InArena(GetArena(), pointer);
}

#include "base/system/Heap.h"

#include "host/system/GuestMemory.h"
#include "host/system/HostReport.h"
#include "host/system/HostSystem.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mimalloc.h>
#include <thread>

#if defined(DROVMARK_SANITIZE)
#include <sanitizer/asan_interface.h>
#include <sanitizer/lsan_interface.h>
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
// free either kind.
std::atomic<std::thread::id> gArenaThread{};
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
    gArenaThread.store(std::this_thread::get_id());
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

mi_heap_t* GetThreadHeap()
{
    mi_heap_t* heap = tHeap;
    if (heap)
    {
        return heap;
    }
    const Arena& arena = GetArena();
    bool guest = std::this_thread::get_id() == gArenaThread.load();
    heap = mi_heap_new_in_arena(guest ? arena.mId : GetHostArena().mId);
    if (!heap)
    {
        HostReport("Heap: cannot create a heap in the %s arena", guest ? "guest" : "host");
        HostExitProcess(1);
    }
    tHeap = heap;
    return heap;
}

int DefaultOutOfMemoryHandler(size_t size)
{
    HostReport("Heap: out of memory: %zu bytes asked for, %zu bytes free", size, Heap::GetFreeMemory());
    return 1;
}

int DefaultAllocationFailureHandler(size_t size)
{
    HostReport("Heap: allocation of %zu bytes failed; the program ends", size);
    HostExitProcess(1);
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

#if defined(DROVMARK_SANITIZE)
// Block layout: [front red zone, ending in the header][the caller's bytes][back red zone, at least kRedZone bytes up to
// the end of the raw block]. All but the caller's bytes are poisoned. The header sits right before the caller's bytes,
// where it is found for any alignment, and clear of the raw block's first word, which mimalloc uses once it is free.
constexpr size_t kRedZone = 32;
constexpr uint32_t kLiveMagic = 0x4C697665;
constexpr uint32_t kFreedMagic = 0x46726565;
// Freed blocks larger than this are unpoisoned: mimalloc gives each its own run of segments, and the header of a
// later segment may start inside it and be written by mimalloc through the (checked) C library functions.
constexpr size_t kLargestPoisonedFreeBlock = size_t(8) << 20;

struct BlockHeader
{
    size_t mSize;
    uint32_t mFront;
    uint32_t mMagic;
};
static_assert(sizeof(BlockHeader) + sizeof(void*) <= kRedZone);

// The header lies in the poisoned front red zone.
__attribute__((no_sanitize("address"))) BlockHeader ReadHeader(const void* block)
{
    const BlockHeader* header = static_cast<const BlockHeader*>(block) - 1;
    BlockHeader copy;
    copy.mSize = header->mSize;
    copy.mFront = header->mFront;
    copy.mMagic = header->mMagic;
    return copy;
}

__attribute__((no_sanitize("address"))) void WriteHeader(void* block, const BlockHeader& value)
{
    BlockHeader* header = static_cast<BlockHeader*>(block) - 1;
    header->mSize = value.mSize;
    header->mFront = value.mFront;
    header->mMagic = value.mMagic;
}

// Returns the header of a live block, or ends the program the way the sanitizer would on a bad free.
BlockHeader LiveHeader(const void* block, const char* operation)
{
    BlockHeader header = ReadHeader(block);
    if (header.mMagic != kLiveMagic)
    {
        HostReport("Heap::%s: %p is not a live heap block (%s)", operation, block,
                   header.mMagic == kFreedMagic ? "freed before" : "no block header");
        std::abort();
    }
    return header;
}

void* AllocateBlock(size_t size, size_t alignment)
{
    size_t front = std::max(kRedZone, alignment);
    if (size > SIZE_MAX - front - kRedZone)
    {
        return nullptr;
    }
    auto* raw = static_cast<uint8_t*>(RawAllocate(front + size + kRedZone, alignment));
    if (!raw)
    {
        return nullptr;
    }
    uint8_t* block = raw + front;
    ASAN_POISON_MEMORY_REGION(raw, mi_usable_size(raw));
    WriteHeader(block, BlockHeader{size, uint32_t(front), kLiveMagic});
    ASAN_UNPOISON_MEMORY_REGION(block, size);
    return block;
}

void FreeBlock(void* block)
{
    BlockHeader header = LiveHeader(block, "Free");
    uint8_t* raw = static_cast<uint8_t*>(block) - header.mFront;
    header.mMagic = kFreedMagic;
    WriteHeader(block, header);
    size_t rawSize = mi_usable_size(raw);
    if (rawSize > kLargestPoisonedFreeBlock)
    {
        ASAN_UNPOISON_MEMORY_REGION(raw, rawSize);
    }
    else
    {
        ASAN_POISON_MEMORY_REGION(block, header.mSize);
    }
    RawFree(raw);
}

size_t BlockSize(const void* block)
{
    return LiveHeader(block, "GetUsableSize").mSize;
}

void* ReallocateBlock(void* block, size_t size)
{
    size_t oldSize = LiveHeader(block, "Reallocate").mSize;
    void* fresh = AllocateBlock(size, kMinAlignment);
    if (fresh)
    {
        std::memcpy(fresh, block, std::min(oldSize, size));
        FreeBlock(block);
    }
    return fresh;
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
#endif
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
    size_t used = gUsedBytes.load(std::memory_order_relaxed);
    return used < size ? size - used : 0;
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

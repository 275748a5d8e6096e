#pragma once

#include <cstddef>
#include <cstdlib>
#include <new>
#include <vector>

// The rasterizer's own storage, taken from the host's allocator instead of the engine's heap. What the rasterizer
// holds depends on its thread count and on which thread sets up which chunk of a queue first; in the engine's heap
// that would move the program's later blocks, and the program orders some of its draws by their addresses, so that
// a picture would depend on the drawing threads' timing. Kept apart, the engine's heap is the same for any thread
// count.

[[noreturn]] void GsHostOutOfMemory(std::size_t size);

inline void* GsHostAllocate(std::size_t size, std::size_t alignment = alignof(std::max_align_t))
{
    size = size == 0 ? 1 : size;
    void* block = nullptr;
    if (alignment <= alignof(std::max_align_t))
    {
        block = std::malloc(size);
    }
    else
    {
        // aligned_alloc takes whole multiples of the alignment.
        block = std::aligned_alloc(alignment, (size + alignment - 1) / alignment * alignment);
    }
    if (block == nullptr)
    {
        GsHostOutOfMemory(size);
    }
    return block;
}

inline void GsHostFree(void* block)
{
    std::free(block);
}

template <typename T>
struct GsHostAllocator
{
    using value_type = T;

    GsHostAllocator() = default;
    template <typename U>
    GsHostAllocator(const GsHostAllocator<U>&)
    {
    }

    T* allocate(std::size_t count) { return static_cast<T*>(GsHostAllocate(count * sizeof(T), alignof(T))); }
    void deallocate(T* block, std::size_t) { GsHostFree(block); }

    template <typename U>
    bool operator==(const GsHostAllocator<U>&) const
    {
        return true;
    }
};

template <typename T>
using GsHostVector = std::vector<T, GsHostAllocator<T>>;

// A base for the rasterizer's classes made with new: their objects live in the host's allocator too.
struct GsHostAllocated
{
    static void* operator new(std::size_t size) { return GsHostAllocate(size); }
    static void* operator new[](std::size_t size) { return GsHostAllocate(size); }
    static void* operator new(std::size_t size, std::align_val_t alignment)
    {
        return GsHostAllocate(size, static_cast<std::size_t>(alignment));
    }
    static void* operator new[](std::size_t size, std::align_val_t alignment)
    {
        return GsHostAllocate(size, static_cast<std::size_t>(alignment));
    }
    static void operator delete(void* block) { GsHostFree(block); }
    static void operator delete[](void* block) { GsHostFree(block); }
    static void operator delete(void* block, std::align_val_t) { GsHostFree(block); }
    static void operator delete[](void* block, std::align_val_t) { GsHostFree(block); }
};

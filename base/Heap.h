#pragma once

#include <cstddef>
#include <cstdint>

// The main processor's heap. Every engine allocation comes from here, so that every engine object has a guest
// address (see GuestMemory.h).
class Heap
{
public:
    static void* Allocate(size_t size);
    static void* AllocateAligned(size_t size, size_t alignment);
    static void* Reallocate(void* block, size_t size);
    static void Free(void* block);
    // Bytes the block can really hold (at least what was asked).
    static size_t GetUsableSize(const void* block);
};

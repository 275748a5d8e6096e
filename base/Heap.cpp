/*
 * Forwards heap calls to the C library's allocator, adjusting sizes where needed.
 */
#include "base/Heap.h"

#include <cstdlib>
#include <malloc.h>

// Placeholder until the guest arena lands.
void* Heap::Allocate(size_t size)
{
    return std::malloc(size ? size : 1);
}

void* Heap::AllocateAligned(size_t size, size_t alignment)
{
    // Rounds the size up to a multiple of the alignment: 20 bytes at 16 become 32.
    return std::aligned_alloc(alignment, (size + alignment - 1) / alignment * alignment);
}

void* Heap::Reallocate(void* block, size_t size)
{
    // With size 0, realloc might free the block.
    return std::realloc(block, size ? size : 1);
}

void Heap::Free(void* block)
{
    std::free(block);
}

size_t Heap::GetUsableSize(const void* block)
{
    return block ? malloc_usable_size(const_cast<void*>(block)) : 0;
}

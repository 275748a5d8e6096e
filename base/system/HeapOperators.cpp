// The engine's operator new and delete, every form: all blocks come from Heap, so every object has a guest address.
// They replace the C++ library's (and, in the sanitizer build, the sanitizer's) for the whole program; base's link
// options pull this file into every program that links base, whether or not anything else of it is used.

#include "base/system/Heap.h"

#include <new>

// Referenced by base's link options (see base/CMakeLists.txt).
extern "C" void DrovmarkLinkHeapOperators() {}

namespace
{
// The plain forms must not return null. With the heap's default handlers a failure never comes back here; with
// replaced handlers that let requests fail, a new-expression still cannot, so the program ends.
void* NewBlock(size_t size, size_t alignment)
{
    void* block = Heap::AllocateAligned(size, alignment);
    if (!block)
    {
        Heap::EndOutOfMemory("operator new", size);
    }
    return block;
}

constexpr size_t kDefaultAlignment = __STDCPP_DEFAULT_NEW_ALIGNMENT__;
} // namespace

void* operator new(std::size_t size)
{
    return NewBlock(size, kDefaultAlignment);
}

void* operator new[](std::size_t size)
{
    return NewBlock(size, kDefaultAlignment);
}

void* operator new(std::size_t size, std::align_val_t alignment)
{
    return NewBlock(size, static_cast<size_t>(alignment));
}

void* operator new[](std::size_t size, std::align_val_t alignment)
{
    return NewBlock(size, static_cast<size_t>(alignment));
}

void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    return Heap::AllocateAligned(size, kDefaultAlignment);
}

void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    return Heap::AllocateAligned(size, kDefaultAlignment);
}

void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    return Heap::AllocateAligned(size, static_cast<size_t>(alignment));
}

void* operator new[](std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    return Heap::AllocateAligned(size, static_cast<size_t>(alignment));
}

void operator delete(void* block) noexcept
{
    Heap::Free(block);
}

void operator delete[](void* block) noexcept
{
    Heap::Free(block);
}

void operator delete(void* block, std::size_t) noexcept
{
    Heap::Free(block);
}

void operator delete[](void* block, std::size_t) noexcept
{
    Heap::Free(block);
}

void operator delete(void* block, std::align_val_t) noexcept
{
    Heap::Free(block);
}

void operator delete[](void* block, std::align_val_t) noexcept
{
    Heap::Free(block);
}

void operator delete(void* block, std::size_t, std::align_val_t) noexcept
{
    Heap::Free(block);
}

void operator delete[](void* block, std::size_t, std::align_val_t) noexcept
{
    Heap::Free(block);
}

void operator delete(void* block, const std::nothrow_t&) noexcept
{
    Heap::Free(block);
}

void operator delete[](void* block, const std::nothrow_t&) noexcept
{
    Heap::Free(block);
}

void operator delete(void* block, std::align_val_t, const std::nothrow_t&) noexcept
{
    Heap::Free(block);
}

void operator delete[](void* block, std::align_val_t, const std::nothrow_t&) noexcept
{
    Heap::Free(block);
}

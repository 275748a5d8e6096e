/*
 * Hands out memory from the scratchpad in stack order and falls back to the heap when a request
 * does not fit. mTop, shared by all callers, is the offset of the first free byte. Blocks carry no
 * size, so Free and Grow need the size last asked for, and scratchpad blocks must be given back
 * newest first.
 */
#include "base/system/ScratchpadStack.h"

#include "host/system/GuestMemory.h"
#include "host/system/HostReport.h"

uint32_t ScratchpadStack::mTop = 0;

void ScratchpadStack::Reset()
{
    mTop = 0;
}

bool ScratchpadStack::Contains(const void* block)
{
    auto address = reinterpret_cast<uintptr_t>(block);
    auto start = reinterpret_cast<uintptr_t>(GetScratchpad());
    return address >= start && address < start + kLimit;
}

uint32_t ScratchpadStack::GetUsed()
{
    return mTop;
}

void* ScratchpadStack::Allocate(uint32_t size)
{
    if (size == 0)
    {
        return nullptr;
    }
    uint32_t rounded = Round(size);
    // Rounding can wrap near the 32-bit limit; a result below size sends the request to the heap.
    if (rounded <= kLimit - mTop && rounded >= size)
    {
        void* block = GetScratchpad() + mTop;
        mTop += rounded;
        return block;
    }
    return Heap::Allocate(size);
}

void ScratchpadStack::Pop(void* block, uint32_t size)
{
    uint32_t offset = static_cast<uint32_t>(static_cast<uint8_t*>(block) - GetScratchpad());
    uint32_t rounded = Round(size);
    if (offset + rounded != mTop)
    {
        HostReport("ScratchpadStack: a block that is not the topmost one was given back; the stack is left as it is");
        return;
    }
    mTop = offset;
}

void* ScratchpadStack::Grow(void* block, uint32_t oldSize, uint32_t newSize)
{
    if (!block)
    {
        return Allocate(newSize);
    }
    if (!Contains(block))
    {
        return Heap::Reallocate(block, newSize);
    }
    uint32_t offset = static_cast<uint32_t>(static_cast<uint8_t*>(block) - GetScratchpad());
    uint32_t rounded = Round(newSize);
    // Only the topmost block can change size in place, since growing another would run into its
    // neighbour.
    if (offset + Round(oldSize) == mTop && rounded >= newSize && rounded <= kLimit - offset)
    {
        mTop = offset + rounded;
        return block;
    }
    // On failure the old block stays valid and the caller still owns it.
    void* moved = Heap::Allocate(newSize);
    if (moved)
    {
        std::memcpy(moved, block, oldSize < newSize ? oldSize : newSize);
        Pop(block, oldSize);
    }
    return moved;
}

void ScratchpadStack::Free(void* block, uint32_t size)
{
    if (!block)
    {
        return;
    }
    // The address alone tells whether the stack or the heap owns the block.
    if (Contains(block))
    {
        Pop(block, size);
        return;
    }
    Heap::Free(block);
}

/*
 * Hands out, zeroes and returns the memory behind a resource's streamed data. Allocate draws on
 * the cache or the heap, and Release must be told the matching side. StreamingManagerCacheMemory
 * passes requests on to the streaming manager; without one, a query gives null and a notification
 * does nothing.
 */
#include "mesh/static/ResourceMemoryBlock.h"

#include "base/system/Heap.h"
#include "core/streaming/StreamingManager.h"

#include <cstring>

ResourceMemoryBlock::~ResourceMemoryBlock()
{
    if (!mFromCache && mAddress != nullptr)
    {
        Heap::Free(mAddress);
        mAddress = nullptr;
    }
}

bool ResourceMemoryBlock::Allocate(ResourceCacheMemory* cache, uint32_t size, bool fromCache)
{
    void* address = nullptr;
    if (fromCache)
    {
        address = cache != nullptr ? cache->Query(size) : nullptr;
    }
    else
    {
        // Callers pass only sizes whose bytes they already hold (the record's data), so the heap can serve them.
        address = Heap::AllocateAligned(size, kAlignment);
    }
    if (address == nullptr)
    {
        return false;
    }
    std::memset(address, 0, size);
    // The fields change only once memory is in hand, so a failed call leaves the block as it was.
    // An address still held would be overwritten, so Release comes first.
    mAddress = static_cast<uint8_t*>(address);
    mSize = size;
    mFromCache = fromCache;
    return true;
}

void ResourceMemoryBlock::Release(ResourceCacheMemory* cache, bool toCache, int delayFrames)
{
    if (mAddress == nullptr)
    {
        return;
    }
    if (toCache)
    {
        if (cache != nullptr)
        {
            cache->Notify(mAddress, delayFrames);
        }
    }
    else
    {
        Heap::Free(mAddress);
    }
    // The null address alone marks the block as empty, and makes a second Release return early;
    // mSize and mFromCache keep their old values.
    mAddress = nullptr;
}

void* StreamingManagerCacheMemory::Query(uint32_t size)
{
    return mManager != nullptr ? mManager->QueryResource(mOwner, size) : nullptr;
}

void StreamingManagerCacheMemory::Notify(void* block, int delayFrames)
{
    if (mManager != nullptr)
    {
        mManager->NotifyResource(mOwner, block, delayFrames);
    }
}

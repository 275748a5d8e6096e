#pragma once

#include "base/containers/Array.h"

#include <cstdint>

class Resource;
class StreamingManager;

// Where a resource's streamed blocks come from and go back to: the streaming manager, which forwards to the
// provider of the resource's class.
class ResourceCacheMemory
{
public:
    virtual ~ResourceCacheMemory() = default;
    // A block of size bytes, or null.
    [[nodiscard]] virtual void* Query(uint32_t size) = 0;
    // Gives a block back after the delay in frames (at once below 1).
    virtual void Notify(void* block, int delayFrames) = 0;
};

// The streaming manager's memory for one resource.
class StreamingManagerCacheMemory final : public ResourceCacheMemory
{
public:
    StreamingManagerCacheMemory(StreamingManager* manager, Resource* owner) : mManager(manager), mOwner(owner) {}
    void* Query(uint32_t size) override;
    void Notify(void* block, int delayFrames) override;

private:
    StreamingManager* mManager;
    Resource* mOwner;
};

// One memory block of a resource's bulk data (precompiled mesh packets, texture data): its address, or null while the
// data is not in memory, its size, and whether the memory belongs to the streaming manager's provider (given back
// through the manager) or to the heap (freed with the block). Main thread only.
struct ResourceMemoryBlock
{
    // Blocks loaded with their record are aligned for the DMA controller.
    static constexpr uint32_t kAlignment = 64;

    ResourceMemoryBlock() = default;
    ResourceMemoryBlock(const ResourceMemoryBlock&) = delete;
    ResourceMemoryBlock& operator=(const ResourceMemoryBlock&) = delete;
    // Heap memory is freed; the provider's memory is left to the owner, which gives it back when it unloads.
    ~ResourceMemoryBlock();

    // Zeroed memory of size bytes, from the owner's provider (fromCache) or the heap; false, with nothing written,
    // when none can be had.
    [[nodiscard]] bool Allocate(ResourceCacheMemory* cache, uint32_t size, bool fromCache);
    // Gives the memory back, to the provider after the delay in frames (toCache) or to the heap at once.
    void Release(ResourceCacheMemory* cache, bool toCache, int delayFrames);

    uint8_t* mAddress = nullptr;
    uint32_t mSize = 0;
    bool mFromCache = false;
};

// Blocks are kept by pointer so that an array can grow without copying a block's ownership.
using ResourceMemoryBlockList = Array<ResourceMemoryBlock*>;

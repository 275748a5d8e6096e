#pragma once

#include "base/containers/Array.h"
#include "core/streaming/StreamingClient.h"

#include <cstdint>

// The memory provider of resource data: one pool of memory made of 32 KB blocks. An allocation of up to 32 KB lies
// inside one block; a larger one comes straight from the heap, so it never waits for consecutive free blocks in a
// fragmented pool. Pool allocations are 64-byte aligned and sized in multiples of 64 bytes, and placed first fit.
//
// A block may be given back with a delay (data the hardware still reads), counted in renderer frames; giving back a
// block that is already waiting keeps the longer of the two waits. Heap blocks go back at once. Update runs the
// delayed frees and, while the pool is fragmented (its free space would hold a whole block, yet no block is wholly
// free), one step of a compaction pass: the emptiest block not tried yet in the pass is emptied by moving each of its
// allocations to the first place that fits in another block. The owner of each allocation is asked first (Relocate
// with only the old start set) and may refuse; after the copy it rebases its pointers (Relocate with the whole move)
// and says how many frames the old copy must stay untouched. A pass ends when a block has been emptied or no block
// is left to try.
class BlockPool : public StreamingClient
{
public:
    static constexpr uint32_t kBlockSize = 0x8000;
    static constexpr uint32_t kAlignment = 64;

    BlockPool() = default;
    ~BlockPool() override;

    // Takes size bytes, rounded down to whole blocks, from the heap; a pool made before is shut down first.
    void Initialize(uint32_t poolSize) override;
    // Gives the memory back; allocations still held are reported and lost.
    void Shutdown() override;
    bool Owns(const void* address) override;
    uint32_t GetPoolSize() override { return mPoolSize; }
    // Null for 0 bytes, when no place fits, and when the heap cannot meet a request over a block.
    [[nodiscard]] void* Allocate(Resource* owner, uint32_t size) override;
    // A block the pool did not hand out, or one given back already, is reported and left alone.
    void Free(void* block, int delayFrames) override;
    // True when no compaction pass is in progress after this call: there was nothing to compact, or a pass ended.
    bool Update(int frame) override;

    // Bytes of the pool held by allocations, delayed frees included (heap blocks are not counted).
    uint32_t GetAllocatedBytes() const;
    // Allocations held, heap blocks included, delayed frees not.
    int GetAllocationCount() const;
    int GetDelayedFreeCount() const { return mDelayedCount; }
    bool IsCompacting() const { return mCompacting; }
    // Allocations moved by compaction since the pool was made.
    uint32_t GetMoveCount() const { return mMoveCount; }

private:
    struct Allocation
    {
        uint32_t mOffset;
        uint32_t mSize;
        Resource* mOwner;
        uint32_t mReleaseFrame; // for a delayed free
        bool mDelayed;
    };

    // The first allocation at or above the offset.
    int LowerBound(uint32_t offset) const;
    // The allocation that starts at the offset, or -1.
    int FindAllocation(uint32_t offset) const;
    // The first place for size bytes (at most a block), outside the skipped block (-1: none skipped).
    bool FindPlace(uint32_t size, int skipBlock, uint32_t& offset) const;
    // The first gap of at least size bytes inside the block.
    bool FindPlaceInBlock(uint32_t block, uint32_t size, uint32_t& offset) const;
    void Insert(const Allocation& allocation);
    void RemoveAt(int index);
    // Adds (or takes away) the allocation's bytes to the counts of the blocks it covers.
    void Account(uint32_t offset, uint32_t size, bool add);
    void RunDelayedFrees();
    bool IsFragmented() const;
    // The emptiest block that holds data and was not tried in this pass, or -1.
    int FindBlockToEmpty() const;
    // Moves what it can out of the block; true when everything moved.
    bool EmptyBlock(uint32_t block);
    // A request over a block, from the heap; null when the heap cannot meet it.
    void* AllocateLarge(uint32_t size);

    uint8_t* mMemory = nullptr;
    uint32_t mPoolSize = 0;
    Array<Allocation> mAllocations; // by offset
    // Bytes taken in each block, so that a search passes over full blocks at once.
    Array<uint32_t> mBlockUsed;
    // Blocks handed out by AllocateLarge, so that Free tells them from addresses the pool never gave.
    Array<void*> mLargeBlocks;
    // Blocks tried in the current compaction pass.
    Array<uint8_t> mTried;
    int mDelayedCount = 0;
    uint32_t mFrame = 0;
    bool mChanged = false;
    bool mCompacting = false;
    uint32_t mMoveCount = 0;
};

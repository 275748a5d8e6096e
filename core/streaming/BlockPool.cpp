#include "core/streaming/BlockPool.h"

#include "base/system/Assert.h"
#include "base/system/Heap.h"
#include "core/streaming/Resource.h"
#include "core/world/RendererFrameCounter.h"
#include "host/system/HostReport.h"

#include <algorithm>
#include <cstring>

namespace
{

// A large request that the heap cannot meet answers null to the caller, like a full pool, instead of ending the
// program: the streaming manager waits and tries again.
int GiveUp(size_t)
{
    return 0;
}

} // namespace

BlockPool::~BlockPool()
{
    Shutdown();
}

void BlockPool::Initialize(uint32_t poolSize)
{
    Shutdown();
    uint32_t size = poolSize / kBlockSize * kBlockSize;
    if (size == 0)
    {
        return;
    }
    mMemory = static_cast<uint8_t*>(Heap::AllocateAligned(size, kAlignment));
    if (!mMemory)
    {
        HostReport("BlockPool: no memory for a pool of %u bytes", size);
        return;
    }
    mPoolSize = size;
    mBlockUsed.Resize(static_cast<int>(size / kBlockSize));
    mFrame = gRendererFrameCounter;
}

void BlockPool::Shutdown()
{
    if (GetAllocationCount() != 0)
    {
        HostReport("BlockPool: shut down with %d blocks still in use", GetAllocationCount());
    }
    for (void* block : mLargeBlocks)
    {
        Heap::Free(block);
    }
    mLargeBlocks.Clear(false);
    Heap::Free(mMemory);
    mMemory = nullptr;
    mPoolSize = 0;
    mAllocations.Clear(false);
    mBlockUsed.Clear(false);
    mDelayedCount = 0;
    mTried.Clear(false);
    mChanged = false;
    mCompacting = false;
}

bool BlockPool::Owns(const void* address)
{
    auto* pointer = static_cast<const uint8_t*>(address);
    return mMemory && pointer >= mMemory && pointer < mMemory + mPoolSize;
}

int BlockPool::LowerBound(uint32_t offset) const
{
    int low = 0;
    int high = mAllocations.GetCount();
    while (low < high)
    {
        int middle = (low + high) / 2;
        if (mAllocations[middle].mOffset < offset)
        {
            low = middle + 1;
        }
        else
        {
            high = middle;
        }
    }
    return low;
}

int BlockPool::FindAllocation(uint32_t offset) const
{
    int index = LowerBound(offset);
    return index < mAllocations.GetCount() && mAllocations[index].mOffset == offset ? index : -1;
}

void BlockPool::Account(uint32_t offset, uint32_t size, bool add)
{
    uint32_t end = offset + size;
    for (uint32_t block = offset / kBlockSize; block * kBlockSize < end; ++block)
    {
        uint32_t from = std::max(offset, block * kBlockSize);
        uint32_t to = std::min(end, (block + 1) * kBlockSize);
        uint32_t& used = mBlockUsed[static_cast<int>(block)];
        // A count gone below zero would make compaction empty a block that holds data.
        DROVMARK_ASSERT(add || used >= to - from);
        used = add ? used + (to - from) : used - (to - from);
    }
}

bool BlockPool::FindPlaceInBlock(uint32_t block, uint32_t size, uint32_t& offset) const
{
    uint32_t blockStart = block * kBlockSize;
    uint32_t blockEnd = blockStart + kBlockSize;
    int index = LowerBound(blockStart);
    uint32_t previousEnd = blockStart;
    for (;; ++index)
    {
        bool last = index == mAllocations.GetCount() || mAllocations[index].mOffset >= blockEnd;
        uint32_t gapEnd = last ? blockEnd : mAllocations[index].mOffset;
        if (previousEnd + size <= gapEnd)
        {
            offset = previousEnd;
            return true;
        }
        if (last)
        {
            return false;
        }
        previousEnd = mAllocations[index].mOffset + mAllocations[index].mSize;
    }
}

bool BlockPool::FindPlace(uint32_t size, int skipBlock, uint32_t& offset) const
{
    uint32_t blocks = mPoolSize / kBlockSize;
    for (uint32_t block = 0; block < blocks; ++block)
    {
        if (static_cast<int>(block) != skipBlock && kBlockSize - mBlockUsed[static_cast<int>(block)] >= size &&
            FindPlaceInBlock(block, size, offset))
        {
            return true;
        }
    }
    return false;
}

void BlockPool::Insert(const Allocation& allocation)
{
    mAllocations.Insert(LowerBound(allocation.mOffset), allocation);
    Account(allocation.mOffset, allocation.mSize, true);
}

void BlockPool::RemoveAt(int index)
{
    const Allocation& allocation = mAllocations[index];
    Account(allocation.mOffset, allocation.mSize, false);
    mDelayedCount -= allocation.mDelayed ? 1 : 0;
    mAllocations.RemoveAt(index);
}

void* BlockPool::Allocate(Resource* owner, uint32_t size)
{
    if (!mMemory || size == 0)
    {
        return nullptr;
    }
    if (size > kBlockSize)
    {
        return AllocateLarge(size);
    }
    uint32_t rounded = (size + kAlignment - 1) & ~(kAlignment - 1);
    uint32_t offset = 0;
    if (!FindPlace(rounded, -1, offset))
    {
        return nullptr;
    }
    Insert({offset, rounded, owner, 0, false});
    mChanged = true;
    return mMemory + offset;
}

void* BlockPool::AllocateLarge(uint32_t size)
{
    HeapFailureHandler previous = SetOutOfMemoryHandler(GiveUp);
    void* block = Heap::AllocateAligned(size, kAlignment);
    SetOutOfMemoryHandler(previous);
    if (block)
    {
        mLargeBlocks.Add(block);
    }
    return block;
}

void BlockPool::Free(void* block, int delayFrames)
{
    if (!block)
    {
        return;
    }
    if (!Owns(block))
    {
        // The heap's blocks go back at once: compaction never moves them, so no reader is left on an old copy.
        int large = mLargeBlocks.Find(block);
        if (large < 0)
        {
            HostReport("BlockPool: %p is not a block in use; not freed", block);
            return;
        }
        Heap::Free(block);
        mLargeBlocks.RemoveAt(large);
        return;
    }
    int index = FindAllocation(static_cast<uint32_t>(static_cast<uint8_t*>(block) - mMemory));
    if (index < 0)
    {
        HostReport("BlockPool: %p is not a block in use; not freed", block);
        return;
    }
    Allocation& allocation = mAllocations[index];
    // A block already waiting keeps the longer of the two waits: its data may still be read until the later one.
    int remaining = allocation.mDelayed ? static_cast<int32_t>(allocation.mReleaseFrame - mFrame) : 0;
    int frames = std::max(delayFrames, remaining);
    if (frames < 1)
    {
        RemoveAt(index);
        mChanged = true;
        return;
    }
    mDelayedCount += allocation.mDelayed ? 0 : 1;
    allocation.mDelayed = true;
    allocation.mOwner = nullptr;
    allocation.mReleaseFrame = mFrame + static_cast<uint32_t>(frames);
}

void BlockPool::RunDelayedFrees()
{
    for (int i = mAllocations.GetCount() - 1; i >= 0 && mDelayedCount > 0; --i)
    {
        const Allocation& allocation = mAllocations[i];
        if (allocation.mDelayed && static_cast<int32_t>(mFrame - allocation.mReleaseFrame) >= 0)
        {
            RemoveAt(i);
            mChanged = true;
        }
    }
}

bool BlockPool::IsFragmented() const
{
    uint64_t free = 0;
    for (uint32_t used : mBlockUsed)
    {
        if (used == 0)
        {
            return false;
        }
        free += kBlockSize - used;
    }
    return free >= kBlockSize;
}

int BlockPool::FindBlockToEmpty() const
{
    int best = -1;
    for (int block = 0; block < mBlockUsed.GetCount(); ++block)
    {
        uint32_t used = mBlockUsed[block];
        if (used != 0 && !mTried[block] && (best < 0 || used < mBlockUsed[best]))
        {
            best = block;
        }
    }
    return best;
}

bool BlockPool::EmptyBlock(uint32_t block)
{
    uint32_t blockStart = block * kBlockSize;
    uint32_t blockEnd = blockStart + kBlockSize;
    int first = LowerBound(blockStart);
    // Every owner must agree before anything moves, or data would only go round between blocks.
    uint32_t free = 0;
    for (uint32_t used : mBlockUsed)
    {
        free += kBlockSize - used;
    }
    if (free - (kBlockSize - mBlockUsed[static_cast<int>(block)]) < mBlockUsed[static_cast<int>(block)])
    {
        return false;
    }
    for (int i = first; i < mAllocations.GetCount() && mAllocations[i].mOffset < blockEnd; ++i)
    {
        const Allocation& allocation = mAllocations[i];
        if (allocation.mDelayed)
        {
            continue;
        }
        MemoryMove query;
        query.mOldStart = mMemory + allocation.mOffset;
        if (!allocation.mOwner || allocation.mOwner->Relocate(query) == 0)
        {
            return false;
        }
    }

    bool emptied = true;
    uint32_t cursor = blockStart;
    while (true)
    {
        int index = LowerBound(cursor);
        if (index >= mAllocations.GetCount() || mAllocations[index].mOffset >= blockEnd)
        {
            return emptied;
        }
        Allocation allocation = mAllocations[index];
        cursor = allocation.mOffset + allocation.mSize;
        uint32_t target = 0;
        if (allocation.mDelayed)
        {
            continue;
        }
        if (!FindPlace(allocation.mSize, int(block), target))
        {
            emptied = false;
            continue;
        }
        uint8_t* oldStart = mMemory + allocation.mOffset;
        std::memcpy(mMemory + target, oldStart, allocation.mSize);
        Insert({target, allocation.mSize, allocation.mOwner, 0, false});
        MemoryMove move;
        move.mOldStart = oldStart;
        move.mOldEnd = oldStart + allocation.mSize;
        move.mNewStart = mMemory + target;
        int32_t frames = allocation.mOwner->Relocate(move);
        ++mMoveCount;
        int old = FindAllocation(allocation.mOffset);
        if (frames < 1)
        {
            RemoveAt(old);
        }
        else
        {
            ++mDelayedCount;
            mAllocations[old].mDelayed = true;
            mAllocations[old].mOwner = nullptr;
            mAllocations[old].mReleaseFrame = mFrame + static_cast<uint32_t>(frames);
        }
    }
}

bool BlockPool::Update(int frame)
{
    mFrame = static_cast<uint32_t>(frame);
    RunDelayedFrees();
    if (!mMemory)
    {
        return true;
    }
    if (!mCompacting)
    {
        if (!mChanged)
        {
            return true;
        }
        mChanged = false;
        if (!IsFragmented())
        {
            return true;
        }
        mCompacting = true;
        mTried.Resize(0);
        mTried.Resize(mBlockUsed.GetCount());
        return false;
    }
    int block = IsFragmented() ? FindBlockToEmpty() : -1;
    if (block >= 0)
    {
        mTried[block] = 1;
        if (!EmptyBlock(static_cast<uint32_t>(block)) && FindBlockToEmpty() >= 0)
        {
            return false;
        }
    }
    mCompacting = false;
    return true;
}

uint32_t BlockPool::GetAllocatedBytes() const
{
    uint32_t total = 0;
    for (const Allocation& allocation : mAllocations)
    {
        total += allocation.mSize;
    }
    return total;
}

int BlockPool::GetAllocationCount() const
{
    int count = mLargeBlocks.GetCount();
    for (const Allocation& allocation : mAllocations)
    {
        count += allocation.mDelayed ? 0 : 1;
    }
    return count;
}

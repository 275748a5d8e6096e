/*
 * Hands out pieces of one heap allocation, listed in order of offset, and closes gaps by moving
 * pieces to lower places when their owners agree. Allocate and Free change the list and mark it
 * changed; Update takes the frame number, ends the delayed frees that are due, then looks for gaps
 * and compacts at most one block per call. A delayed entry stays in the list until its release
 * frame, so neither Allocate nor compaction can reuse its bytes earlier.
 */
#include "core/BlockPool.h"

#include "base/BaseReport.h"
#include "base/Heap.h"
#include "core/RendererFrameCounter.h"
#include "core/Resource.h"

#include <cstring>

namespace
{
// Where an allocation of size bytes may begin at or after start: inside one block when it fits a block, else at a
// block boundary.
uint64_t Fit(uint64_t start, uint64_t size)
{
    // If a block were 1000 bytes, 300 bytes from 800 would end at 1100 and so move to 1000, while
    // 200 bytes from 800 end exactly at the boundary and stay.
    const uint64_t block = BlockPool::kBlockSize;
    if (size <= block)
    {
        if (start % block + size > block)
        {
            start = (start + block - 1) / block * block;
        }
        return start;
    }
    return (start + block - 1) / block * block;
}
} // namespace

BlockPool::~BlockPool()
{
    Shutdown();
}

void BlockPool::Initialize(uint32_t poolSize)
{
    Shutdown();
    // Only whole blocks are used: a request for two and a half blocks makes a pool of two.
    uint32_t size = poolSize / kBlockSize * kBlockSize;
    if (size == 0)
    {
        return;
    }
    mMemory = static_cast<uint8_t*>(Heap::AllocateAligned(size, kAlignment));
    if (!mMemory)
    {
        BaseReport("BlockPool: no memory for a pool of %u bytes", size);
        return;
    }
    mPoolSize = size;
    // A delayed free made before the first Update counts its frames from here.
    mFrame = gRendererFrameCounter;
}

void BlockPool::Shutdown()
{
    if (GetAllocationCount() != 0)
    {
        BaseReport("BlockPool: shut down with %d blocks still in use", GetAllocationCount());
    }
    Heap::Free(mMemory);
    mMemory = nullptr;
    mPoolSize = 0;
    mAllocations.Clear(false);
    mChanged = false;
    mCompacting = false;
    mCompactBlock = 0;
}

bool BlockPool::Owns(const void* address)
{
    auto* pointer = static_cast<const uint8_t*>(address);
    return mMemory && pointer >= mMemory && pointer < mMemory + mPoolSize;
}

// Binary search for the first entry at or after the offset, giving the count when there is none.
// It depends on the sorted order that Insert keeps.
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

// Takes the lowest place that ends at or below limit. The gaps tried lie before each entry and, on
// the last turn, between the last entry and the pool's end; the sums are 64-bit so they cannot
// wrap.
bool BlockPool::FindPlace(uint32_t size, uint32_t limit, uint32_t& offset) const
{
    uint64_t previousEnd = 0;
    int count = mAllocations.GetCount();
    for (int i = 0; i <= count; ++i)
    {
        uint64_t gapEnd = i < count ? mAllocations[i].mOffset : mPoolSize;
        if (gapEnd > limit)
        {
            gapEnd = limit;
        }
        uint64_t start = Fit(previousEnd, size);
        if (start + size <= gapEnd)
        {
            offset = static_cast<uint32_t>(start);
            return true;
        }
        if (i < count)
        {
            previousEnd = uint64_t(mAllocations[i].mOffset) + mAllocations[i].mSize;
        }
        if (previousEnd >= limit)
        {
            break;
        }
    }
    return false;
}

void BlockPool::Insert(const Allocation& allocation)
{
    mAllocations.Insert(LowerBound(allocation.mOffset), allocation);
}

void* BlockPool::Allocate(Resource* owner, uint32_t size)
{
    if (!mMemory || size == 0 || size > mPoolSize)
    {
        return nullptr;
    }
    uint32_t rounded = (size + kAlignment - 1) & ~(kAlignment - 1);
    uint32_t offset = 0;
    // A size that wraps while being rounded up comes out smaller than it went in, and is refused.
    if (rounded < size || !FindPlace(rounded, mPoolSize, offset))
    {
        return nullptr;
    }
    Insert({offset, rounded, owner, 0, false});
    mChanged = true;
    return mMemory + offset;
}

void BlockPool::Free(void* block, int delayFrames)
{
    if (!block)
    {
        return;
    }
    int index = Owns(block) ? FindAllocation(static_cast<uint32_t>(static_cast<uint8_t*>(block) - mMemory)) : -1;
    // A block already waiting for its release frame counts as freed, so a second free is reported
    // and changes nothing.
    if (index < 0 || mAllocations[index].mDelayed)
    {
        BaseReport("BlockPool: %p is not a block in use; not freed", block);
        return;
    }
    if (delayFrames < 1)
    {
        mAllocations.RemoveAt(index);
        mChanged = true;
        return;
    }
    Allocation& allocation = mAllocations[index];
    allocation.mDelayed = true;
    // Without an owner the entry is passed over by compaction, yet its bytes stay reserved.
    allocation.mOwner = nullptr;
    allocation.mReleaseFrame = mFrame + static_cast<uint32_t>(delayFrames);
}

void BlockPool::RunDelayedFrees()
{
    // Runs backwards because a removal shifts the entries after it.
    for (int i = mAllocations.GetCount() - 1; i >= 0; --i)
    {
        const Allocation& allocation = mAllocations[i];
        // The signed difference survives the counter's wrap: frame 2 minus release frame
        // 0xffffffff is 3, so the entry is due.
        if (allocation.mDelayed && static_cast<int32_t>(mFrame - allocation.mReleaseFrame) >= 0)
        {
            mAllocations.RemoveAt(i);
            mChanged = true;
        }
    }
}

// Looks for gaps only below the last entry that has an owner, since moves go downwards and nothing
// above that entry could fill a later gap.
bool BlockPool::IsFragmented() const
{
    int last = -1;
    for (int i = mAllocations.GetCount() - 1; i >= 0; --i)
    {
        if (!mAllocations[i].mDelayed && mAllocations[i].mOwner)
        {
            last = i;
            break;
        }
    }
    uint32_t previousEnd = 0;
    for (int i = 0; i <= last; ++i)
    {
        if (mAllocations[i].mOffset >= previousEnd + kAlignment)
        {
            return true;
        }
        previousEnd = mAllocations[i].mOffset + mAllocations[i].mSize;
    }
    return false;
}

void BlockPool::CompactBlock(uint32_t block)
{
    uint32_t blockStart = block * kBlockSize;
    uint32_t blockEnd = blockStart + kBlockSize;
    uint32_t cursor = blockStart;
    while (true)
    {
        // Searched again by offset on each turn, because the moves below insert and remove entries
        // and would make a kept index stale.
        int index = LowerBound(cursor);
        if (index >= mAllocations.GetCount() || mAllocations[index].mOffset >= blockEnd)
        {
            return;
        }
        Allocation allocation = mAllocations[index];
        cursor = allocation.mOffset + allocation.mSize;
        uint32_t target = 0;
        // Limiting the search to the entry's own offset makes the target end at or before the old
        // start, so the memcpy below never overlaps.
        if (allocation.mDelayed || !allocation.mOwner || !FindPlace(allocation.mSize, allocation.mOffset, target))
        {
            continue;
        }
        uint8_t* oldStart = mMemory + allocation.mOffset;
        MemoryMove query;
        query.mOldStart = oldStart;
        // With old end and new start null this only asks; 0 leaves the block where it is.
        if (allocation.mOwner->Relocate(query) == 0)
        {
            continue;
        }
        std::memcpy(mMemory + target, oldStart, allocation.mSize);
        // The new place is listed before the owner hears of the move, and the old one stays listed
        // too, so both are reserved during Relocate.
        Insert({target, allocation.mSize, allocation.mOwner, 0, false});
        MemoryMove move;
        move.mOldStart = oldStart;
        move.mOldEnd = oldStart + allocation.mSize;
        move.mNewStart = mMemory + target;
        int32_t frames = allocation.mOwner->Relocate(move);
        ++mMoveCount;
        // The insertion shifted the old entry, so its index is looked up anew.
        int old = FindAllocation(allocation.mOffset);
        // The owner's answer is the number of frames the old bytes must remain; below 1 they are
        // given up now.
        if (frames < 1)
        {
            mAllocations.RemoveAt(old);
        }
        else
        {
            mAllocations[old].mDelayed = true;
            mAllocations[old].mOwner = nullptr;
            mAllocations[old].mReleaseFrame = mFrame + static_cast<uint32_t>(frames);
        }
    }
}

// True means no compaction is under way, false that a pass has begun or has blocks left. Old
// places released later by RunDelayedFrees set mChanged, which leads to another check for gaps.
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
        mCompactBlock = 0;
        return false;
    }
    // Blocks without allocations are passed over at once.
    int next = LowerBound(mCompactBlock * kBlockSize);
    if (next < mAllocations.GetCount())
    {
        mCompactBlock = mAllocations[next].mOffset / kBlockSize;
        CompactBlock(mCompactBlock);
        ++mCompactBlock;
        if (LowerBound(mCompactBlock * kBlockSize) < mAllocations.GetCount())
        {
            return false;
        }
    }
    mCompacting = false;
    return true;
}

// Includes entries awaiting a delayed free, unlike GetAllocationCount.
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
    int count = 0;
    for (const Allocation& allocation : mAllocations)
    {
        count += allocation.mDelayed ? 0 : 1;
    }
    return count;
}

int BlockPool::GetDelayedFreeCount() const
{
    return mAllocations.GetCount() - GetAllocationCount();
}

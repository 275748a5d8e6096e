/*
 * Memory for movable resource data is handed out from large heap chunks cut into equal blocks,
 * each split into runs of units that are either owned or free. Allocate finds a block through
 * lists sorted by free space, and UpdateLists refiles a block after every change to its runs. Free
 * either releases a run at once or leaves it readable for some frames. Update, called with the
 * frame number, runs those waits down and then does one small step of compaction, asking owners to
 * move their data so that holes close. Requests larger than a block go to the heap and stay
 * outside all this.
 */
#include "core/streaming/BlockPool.h"

#include "base/system/Heap.h"
#include "core/streaming/Resource.h"
#include "host/system/HostReport.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

namespace
{

// A request the heap cannot meet answers null to the caller, like a full pool, instead of ending the program: the
// streaming manager waits and tries again, and start-up tries a smaller chunk.
int GiveUp(size_t)
{
    return 0;
}

void* TryHeap(size_t size)
{
    // The handlers are swapped only around this one allocation and put back in reverse order, so
    // other heap users keep their own failure behaviour.
    HeapFailureHandler previousOutOfMemory = SetOutOfMemoryHandler(GiveUp);
    HeapFailureHandler previousFailure = SetAllocationFailureHandler(GiveUp);
    void* block = Heap::AllocateAligned(size, BlockPool::kAlignment);
    SetAllocationFailureHandler(previousFailure);
    SetOutOfMemoryHandler(previousOutOfMemory);
    return block;
}

// Runs allocated without an owner must still read as allocated: a null owner marks a free run. They are never moved,
// since nobody could rebase pointers into them.
char sUnownedTag;
// Only the address matters. It is compared but never used as a Resource, so code that calls an
// owner must rule this value out first, as CompactBlock does.
Resource* const kUnowned = reinterpret_cast<Resource*>(&sUnownedTag);

// Longer waits do not fit the countdown byte; the longest one it holds keeps the data the longest.
constexpr int kLongestDelay = 127;

// Fills the gap with the last item, so the order of the list is not kept. An item that is not in
// the list changes nothing.
template <typename T>
void RemoveFromList(Array<T*>& list, T* item)
{
    // From the end: the block just taken for an allocation is the list's last.
    for (int i = list.GetCount() - 1; i >= 0; --i)
    {
        if (list[i] == item)
        {
            list[i] = list[list.GetCount() - 1];
            list.RemoveAt(list.GetCount() - 1);
            return;
        }
    }
}

} // namespace

// One heap allocation: this header, the block records, then the block memory on a 64-byte boundary.
struct BlockPool::Chunk
{
    // First byte past the block memory. Owns and FindRun both use it as their upper bound.
    uint8_t* mEnd;
    uint8_t* mBlockMemory;
    int mBlockCount;
    // Points just behind this header in the same allocation, so freeing the chunk's address frees
    // the records and the block memory too.
    Block* mBlocks;

    // Rounds the end of the records up to the alignment: with 64-byte alignment, 200 bytes of
    // header and records put the block memory at offset 256. Initialize uses the same value for
    // the allocation size and for the pointers, so these must stay in step.
    static size_t BlockMemoryOffset(int blockCount)
    {
        size_t records = sizeof(Chunk) + size_t(blockCount) * sizeof(Block);
        return (records + kAlignment - 1) / kAlignment * kAlignment;
    }
};

BlockPool::BlockPool() = default;

BlockPool::~BlockPool()
{
    Shutdown();
}

void BlockPool::Initialize(uint32_t poolSize)
{
    Shutdown();
    if (poolSize >= 1)
    {
        // Rounds up to whole blocks. The sum is made in 64 bits because a size near the top of the
        // uint32_t range would wrap.
        int remaining = int((uint64_t(poolSize) + kBlockSize - 1) / kBlockSize);
        int count = remaining;
        mChunks.Reserve(kMaxChunks);
        // Each failed try asks for one block less. If 10 blocks are wanted and the heap can give 6
        // in one piece, the tries for 10 to 7 fail, 6 succeeds, and the next chunk is tried with
        // the 4 still missing. It stops when the need is met, when not even one block fits, or at
        // the chunk limit.
        while (remaining > 0 && count >= 1 && mChunks.GetCount() < kMaxChunks)
        {
            size_t offset = Chunk::BlockMemoryOffset(count);
            auto* memory = static_cast<uint8_t*>(TryHeap(offset + size_t(count) * kBlockSize));
            if (!memory)
            {
                --count;
                continue;
            }
            auto* chunk = new (memory) Chunk{memory + offset + size_t(count) * kBlockSize, memory + offset, count,
                                             reinterpret_cast<Block*>(memory + sizeof(Chunk))};
            AddChunk(chunk);
            remaining -= count;
            count = std::min(count, remaining);
        }
        if (remaining > 0)
        {
            HostReport("BlockPool: the heap held only %u of the %u bytes asked for", mPoolSize, poolSize);
        }
    }
    mCompacting = false;
    mSizeIndex = 0;
    mPosition = 0;
    // Marks that no frame has been seen, so the first Update measures no elapsed time.
    mLastFrame = -1;
}

void BlockPool::AddChunk(Chunk* chunk)
{
    for (int i = 0; i < chunk->mBlockCount; ++i)
    {
        Block* block = new (&chunk->mBlocks[i]) Block;
        block->mBase = chunk->mBlockMemory + size_t(i) * kBlockSize;
        block->mTrailingFree = kUnitsPerBlock;
        block->mLargestHole = 0;
        std::fill(std::begin(block->mOwners), std::end(block->mOwners), nullptr);
        std::fill(std::begin(block->mRunLengths), std::end(block->mRunLengths), uint8_t(0));
        std::fill(std::begin(block->mCountdowns), std::end(block->mCountdowns), kNoCountdown);
        // A new block is one free run covering all its units. Owner, length and countdown mean
        // something only at the first unit of a run; later units may hold stale values, so a block
        // must be read by stepping from unit 0 by run lengths.
        block->mRunLengths[0] = kUnitsPerBlock;
        // Every block sits in exactly one trailing list and one hole list, at the indices its two
        // size fields name. Free space that reaches the block's end counts as trailing, not as a
        // hole, hence hole size 0.
        mTrailingLists[kUnitsPerBlock].Add(block);
        mHoleLists[0].Add(block);
    }
    mChunks.Add(chunk);
    mPoolSize += uint32_t(chunk->mBlockCount) * kBlockSize;
}

void BlockPool::Shutdown()
{
    // Runs waiting out a delay are not counted here, since their users have already freed them.
    if (GetAllocationCount() != 0)
    {
        HostReport("BlockPool: shut down with %d blocks still in use", GetAllocationCount());
    }
    for (void* block : mLargeBlocks)
    {
        Heap::Free(block);
    }
    mLargeBlocks.Clear(false);
    for (Chunk* chunk : mChunks)
    {
        Heap::Free(chunk);
    }
    mChunks.Clear(false);
    // The lists point at block records inside the chunks just freed, so they must be emptied as
    // well.
    for (int i = 0; i <= kUnitsPerBlock; ++i)
    {
        mTrailingLists[i].Clear(false);
        mHoleLists[i].Clear(false);
    }
    mPending.Clear(false);
    mPoolSize = 0;
    mDelayedCount = 0;
    mCompacting = false;
}

// Covers the whole chunk, header and records included, so a true answer does not mean the address
// is an allocation; FindRun decides that. Heap blocks from AllocateLarge give false.
bool BlockPool::Owns(const void* address)
{
    auto* pointer = static_cast<const uint8_t*>(address);
    for (const Chunk* chunk : mChunks)
    {
        // The end is the first byte past the chunk: it may be another allocation's first.
        if (pointer >= reinterpret_cast<const uint8_t*>(chunk) && pointer < chunk->mEnd)
        {
            return true;
        }
    }
    return false;
}

// Returns null for size 0, for a pool without chunks and when no run is long enough. The last case
// can occur with plenty of memory free in total, if it is scattered in short runs.
void* BlockPool::Allocate(Resource* owner, uint32_t size)
{
    if (mChunks.IsEmpty() || size == 0)
    {
        return nullptr;
    }
    if (size > kBlockSize)
    {
        return AllocateLarge(size);
    }
    // Whole units, rounded up: one byte takes one unit, kUnitSize + 1 bytes take two.
    int units = int((size + kUnitSize - 1) / kUnitSize);
    Array<Block*>* list = nullptr;
    // A hole of exactly the right size is taken first, as it leaves no remainder. Next comes the
    // block with the shortest sufficient trailing space, and only then a larger hole, which would
    // be split.
    if (!mHoleLists[units].IsEmpty())
    {
        list = &mHoleLists[units];
    }
    for (int i = units; !list && i <= kUnitsPerBlock; ++i)
    {
        list = mTrailingLists[i].IsEmpty() ? nullptr : &mTrailingLists[i];
    }
    for (int i = units; !list && i <= kUnitsPerBlock; ++i)
    {
        list = mHoleLists[i].IsEmpty() ? nullptr : &mHoleLists[i];
    }
    if (!list)
    {
        return nullptr;
    }
    Block& block = *(*list)[list->GetCount() - 1];
    int unit = 0;
    // Takes the first free run that fits, which need not be the one that put the block in the
    // chosen list.
    while (unit < kUnitsPerBlock && (block.mOwners[unit] || block.mRunLengths[unit] < units))
    {
        unit += block.mRunLengths[unit];
    }
    if (unit >= kUnitsPerBlock)
    {
        return nullptr;
    }
    int freeLength = block.mRunLengths[unit];
    block.mOwners[unit] = owner ? owner : kUnowned;
    block.mRunLengths[unit] = uint8_t(units);
    block.mCountdowns[unit] = kNoCountdown;
    // The unused tail becomes a free run of its own: 2 units taken from a free run of 5 leave a
    // free run of 3 right behind them.
    if (freeLength > units)
    {
        block.mOwners[unit + units] = nullptr;
        block.mRunLengths[unit + units] = uint8_t(freeLength - units);
        block.mCountdowns[unit + units] = kNoCountdown;
    }
    UpdateLists(block);
    return block.mBase + size_t(unit) * kUnitSize;
}

// The owner is not recorded, so these blocks never move. They count in GetAllocationCount but not
// in GetAllocatedBytes.
void* BlockPool::AllocateLarge(uint32_t size)
{
    void* block = TryHeap(size);
    if (block)
    {
        mLargeBlocks.Add(block);
    }
    return block;
}

// Measures the block again and moves it between lists where a size changed. With a free run of 2
// between used runs and a free run of 4 at the end, the hole is 2 and the trailing space 4. It
// must run after every change to owners or lengths, or Allocate will pick blocks by outdated
// sizes.
void BlockPool::UpdateLists(Block& block)
{
    int largestHole = 0;
    int trailing = 0;
    for (int unit = 0; unit < kUnitsPerBlock; unit += block.mRunLengths[unit])
    {
        bool last = unit + block.mRunLengths[unit] >= kUnitsPerBlock;
        if (!block.mOwners[unit])
        {
            if (last)
            {
                trailing = block.mRunLengths[unit];
            }
            else
            {
                largestHole = std::max(largestHole, int(block.mRunLengths[unit]));
            }
        }
    }
    if (trailing != block.mTrailingFree)
    {
        // The old size still names the list that holds the block, so the removal has to come
        // before the field is overwritten.
        RemoveFromList(mTrailingLists[block.mTrailingFree], &block);
        block.mTrailingFree = uint8_t(trailing);
        mTrailingLists[trailing].Add(&block);
    }
    if (largestHole != block.mLargestHole)
    {
        RemoveFromList(mHoleLists[block.mLargestHole], &block);
        block.mLargestHole = uint8_t(largestHole);
        mHoleLists[largestHole].Add(&block);
    }
}

// Frees a run and joins it with free neighbours, so two free runs never lie side by side and
// looking one run to each side is enough. Releasing 3 units at unit 2, between a free run of 2 at
// unit 0 and a free run of 1 at unit 5, gives one free run of 6 at unit 0.
void BlockPool::ReleaseRun(Block& block, int unit)
{
    if (block.mCountdowns[unit] != kNoCountdown)
    {
        --mDelayedCount;
    }
    int length = block.mRunLengths[unit];
    int next = unit + length;
    if (next < kUnitsPerBlock && !block.mOwners[next])
    {
        length += block.mRunLengths[next];
    }
    if (unit > 0)
    {
        int previous = 0;
        // Runs store no link backwards, so the one ending at this unit is found by walking from
        // the start.
        while (previous + block.mRunLengths[previous] < unit)
        {
            previous += block.mRunLengths[previous];
        }
        if (!block.mOwners[previous])
        {
            length += block.mRunLengths[previous];
            unit = previous;
        }
    }
    block.mOwners[unit] = nullptr;
    block.mRunLengths[unit] = uint8_t(length);
    block.mCountdowns[unit] = kNoCountdown;
    UpdateLists(block);
}

// Turns an address into its block and first unit; an offset of 2 * kBlockSize + kUnitSize gives
// block 2, unit 1. Addresses inside a run, off a unit boundary or in a free run give false. A run
// waiting to be released still has its owner and is found.
bool BlockPool::FindRun(const void* address, Block*& block, int& unit) const
{
    auto* pointer = static_cast<const uint8_t*>(address);
    for (const Chunk* chunk : mChunks)
    {
        if (pointer < chunk->mBlockMemory || pointer >= chunk->mEnd)
        {
            continue;
        }
        size_t offset = size_t(pointer - chunk->mBlockMemory);
        block = &chunk->mBlocks[offset / kBlockSize];
        unit = int(offset % kBlockSize / kUnitSize);
        if (offset % kUnitSize != 0)
        {
            return false;
        }
        // Only the first unit of an allocated run is an address the pool handed out.
        for (int start = 0; start < kUnitsPerBlock; start += block->mRunLengths[start])
        {
            if (start == unit)
            {
                return block->mOwners[start] != nullptr;
            }
        }
        return false;
    }
    return false;
}

void BlockPool::AddPending(Block& block)
{
    // A block may hold several waiting runs but is listed once; a second entry would take the
    // elapsed frames off its countdowns twice.
    if (mPending.Find(&block) < 0)
    {
        mPending.Add(&block);
    }
}

void BlockPool::Free(void* address, int delayFrames)
{
    if (!address)
    {
        return;
    }
    if (!Owns(address))
    {
        // The heap's blocks go back at once: compaction never moves them, so no reader is left on an old copy.
        int large = mLargeBlocks.Find(address);
        if (large < 0)
        {
            HostReport("BlockPool: %p is not a block in use; not freed", address);
            return;
        }
        Heap::Free(address);
        mLargeBlocks.RemoveAt(large);
        return;
    }
    Block* block = nullptr;
    int unit = 0;
    if (!FindRun(address, block, unit))
    {
        HostReport("BlockPool: %p is not a block in use; not freed", address);
        return;
    }
    // A run already waiting keeps the longer of the two waits: its data may still be read until the later one.
    uint8_t countdown = block->mCountdowns[unit];
    int remaining = countdown == kNoCountdown ? 0 : countdown;
    // For a run with 3 frames left, a new delay of 5 makes it 5, and a delay of 0 leaves it at 3.
    // A delay of 500 is cut to 127.
    int frames = std::min(std::max(delayFrames, remaining), kLongestDelay);
    if (frames < 1)
    {
        ReleaseRun(*block, unit);
        return;
    }
    if (countdown == kNoCountdown)
    {
        ++mDelayedCount;
    }
    block->mCountdowns[unit] = uint8_t(frames);
    AddPending(*block);
}

// Takes the elapsed frames off every waiting run and releases those that are due: 2 elapsed frames
// turn a countdown of 3 into 1, and 3 or more release the run. Blocks with nothing left to wait
// for leave the pending list.
void BlockPool::RunCountdowns(int elapsed)
{
    for (int i = 0; i < mPending.GetCount();)
    {
        Block& block = *mPending[i];
        bool waiting = false;
        for (int unit = 0; unit < kUnitsPerBlock;)
        {
            int next = unit + block.mRunLengths[unit];
            uint8_t countdown = block.mCountdowns[unit];
            if (countdown != kNoCountdown)
            {
                if (elapsed < countdown)
                {
                    block.mCountdowns[unit] = uint8_t(countdown - elapsed);
                    waiting = true;
                }
                else
                {
                    // The merge may swallow the next run; carry on after whatever run now holds this unit.
                    ReleaseRun(block, unit);
                    int start = 0;
                    while (start + block.mRunLengths[start] <= unit)
                    {
                        start += block.mRunLengths[start];
                    }
                    next = start + block.mRunLengths[start];
                }
            }
            unit = next;
        }
        if (waiting)
        {
            ++i;
        }
        else
        {
            // The last entry takes this place and i stays put, so that block is handled next.
            mPending[i] = mPending[mPending.GetCount() - 1];
            mPending.RemoveAt(mPending.GetCount() - 1);
        }
    }
}

// Expired waits are released before compaction, which makes their space available to the moves.
// The call that starts a pass only sets it up and returns false; true comes from the step that
// finds the pass finished.
bool BlockPool::Update(int frame)
{
    if (mLastFrame == -1)
    {
        mLastFrame = frame;
    }
    // A counter that went back (a new renderer) must not stretch the waits.
    int elapsed = std::max(int(uint32_t(frame) - uint32_t(mLastFrame)), 0);
    mLastFrame = frame;
    RunCountdowns(elapsed);
    if (!mCompacting)
    {
        mCompacting = true;
        mSizeIndex = kUnitsPerBlock;
        // CompactionStep cuts this down to the last index of the list it picks.
        mPosition = INT32_MAX;
        return false;
    }
    return CompactionStep();
}

// Handles at most one block per call, which spreads the copying over many frames. Sizes are
// searched from the largest hole downwards.
bool BlockPool::CompactionStep()
{
    if (mHoleLists[mSizeIndex].IsEmpty())
    {
        // List 0 holds the blocks without a hole, so reaching it here means there is nothing more
        // to close in this pass.
        while (mSizeIndex > 0 && mHoleLists[mSizeIndex].IsEmpty())
        {
            --mSizeIndex;
        }
        if (mSizeIndex <= 0)
        {
            mSizeIndex = kUnitsPerBlock;
            mPosition = INT32_MAX;
            mCompacting = false;
            return true;
        }
    }
    Array<Block*>& list = mHoleLists[mSizeIndex];
    mPosition = mPosition < 0 ? 0 : std::min(mPosition, list.GetCount() - 1);
    CompactBlock(*list[mPosition]);
    if (--mPosition < 0)
    {
        --mSizeIndex;
    }
    return false;
}

// Offers each owned run that is not already waiting to its owner for a move. Runs without an owner
// stay, as there is nobody to tell about the new address.
void BlockPool::CompactBlock(Block& block)
{
    for (int unit = 0; unit < kUnitsPerBlock;)
    {
        Resource* owner = block.mOwners[unit];
        int length = block.mRunLengths[unit];
        int next = unit + length;
        if (owner && owner != kUnowned && block.mCountdowns[unit] == kNoCountdown)
        {
            uint8_t* oldStart = block.mBase + size_t(unit) * kUnitSize;
            uint32_t size = uint32_t(length) * kUnitSize;
            MemoryMove query;
            query.mOldStart = oldStart;
            // The owner is asked before any space is taken; an answer of 0 leaves the run where it
            // is, as does a pool with no room.
            auto* newStart = owner->Relocate(query) != 0 ? static_cast<uint8_t*>(Allocate(owner, size)) : nullptr;
            if (newStart)
            {
                // The old run is still marked as owned while the new one is allocated, so the two
                // cannot overlap. The bytes are copied before the owner hears of the new address.
                std::memcpy(newStart, oldStart, size);
                MemoryMove move;
                move.mOldStart = oldStart;
                move.mOldEnd = oldStart + size;
                move.mNewStart = newStart;
                int32_t frames = owner->Relocate(move);
                ++mMoveCount;
                if (frames != 0)
                {
                    // The owner's answer is the number of frames the old copy must stay readable,
                    // held within 1 to 127. The run keeps its owner entry meanwhile, so Allocate
                    // cannot reuse it.
                    ++mDelayedCount;
                    block.mCountdowns[unit] = uint8_t(std::clamp(frames, 1, kLongestDelay));
                    AddPending(block);
                }
                else
                {
                    ReleaseRun(block, unit);
                }
            }
        }
        // The walk goes on with the run that followed, wherever the moves left the runs' starts.
        int start = 0;
        while (start < kUnitsPerBlock && start < next)
        {
            start += block.mRunLengths[start];
        }
        unit = start;
    }
}

// Adds up whole units, not the sizes asked for, and includes runs still waiting to be released.
uint32_t BlockPool::GetAllocatedBytes() const
{
    uint32_t total = 0;
    for (const Chunk* chunk : mChunks)
    {
        for (int i = 0; i < chunk->mBlockCount; ++i)
        {
            const Block& block = chunk->mBlocks[i];
            for (int unit = 0; unit < kUnitsPerBlock; unit += block.mRunLengths[unit])
            {
                total += block.mOwners[unit] ? block.mRunLengths[unit] * kUnitSize : 0;
            }
        }
    }
    return total;
}

int BlockPool::GetAllocationCount() const
{
    int count = mLargeBlocks.GetCount();
    for (const Chunk* chunk : mChunks)
    {
        for (int i = 0; i < chunk->mBlockCount; ++i)
        {
            const Block& block = chunk->mBlocks[i];
            for (int unit = 0; unit < kUnitsPerBlock; unit += block.mRunLengths[unit])
            {
                count += block.mOwners[unit] && block.mCountdowns[unit] == kNoCountdown ? 1 : 0;
            }
        }
    }
    return count;
}

// Indices run on through the chunks in order: with chunks of 4 and 3 blocks, index 5 is block 1 of
// the second. Negative or too large indices give null.
const BlockPool::Block* BlockPool::GetBlock(int blockIndex) const
{
    for (const Chunk* chunk : mChunks)
    {
        if (blockIndex < chunk->mBlockCount)
        {
            return blockIndex >= 0 ? &chunk->mBlocks[blockIndex] : nullptr;
        }
        blockIndex -= chunk->mBlockCount;
    }
    return nullptr;
}

// Writes the runs in order, such as "used 3, free 2, used 1 (wait 4)". A block that does not exist
// gives an empty text.
void BlockPool::DescribeBlock(int blockIndex, char* text, int textSize) const
{
    if (textSize < 1)
    {
        return;
    }
    text[0] = 0;
    const Block* block = GetBlock(blockIndex);
    int used = 0;
    for (int unit = 0; block && unit < kUnitsPerBlock && used < textSize; unit += block->mRunLengths[unit])
    {
        char wait[16] = "";
        if (block->mCountdowns[unit] != kNoCountdown)
        {
            std::snprintf(wait, sizeof(wait), " (wait %d)", block->mCountdowns[unit]);
        }
        // snprintf returns the length the full text would have had, so a cut-off piece takes used
        // to textSize or beyond, and the loop ends before the remaining size can go negative.
        used += std::snprintf(text + used, size_t(textSize - used), "%s%s %d%s", unit == 0 ? "" : ", ",
                              block->mOwners[unit] ? "used" : "free", block->mRunLengths[unit], wait);
    }
}

#pragma once

#include "base/containers/Array.h"
#include "core/streaming/StreamingClient.h"

#include <cstdint>

// The memory provider of resource data. The pool holds heap chunks carved into 32 KB blocks of 128 units of 256 bytes;
// a request of up to 32 KB takes a run of whole units inside one block, placed first fit in a block chosen through
// two families of lists indexed by a length in units: the free run at the end of each block, and the largest free
// run elsewhere in it (a hole). A request over 32 KB comes straight from the heap, so it never waits for consecutive
// free blocks in a fragmented pool; it goes back to the heap at once when freed.
//
// A run may be given back with a delay (data the hardware still reads), counted in renderer frames; giving back a run
// that is already waiting keeps the longer of the two waits. Usable delays are 1 to 127 frames: the countdown is a
// signed byte, so a longer one releases at the next update.
//
// Compaction runs for ever, one block per Update: a pass visits the blocks with holes from the largest hole down, and
// moves each allocation of the visited block to the first place the pool's own placement picks. The owner is asked
// first (Relocate with only the old start set) and may refuse; after the copy it rebases its pointers (Relocate with
// the whole move) and says how many frames the old copy must stay untouched. Update answers true when a pass has just
// ended, so a caller that wants the pool tidy runs it until it does.
class BlockPool : public StreamingClient
{
public:
    static constexpr uint32_t kBlockSize = 0x8000;
    static constexpr uint32_t kUnitSize = 256;
    static constexpr int kUnitsPerBlock = 128;
    static constexpr uint32_t kAlignment = 64;
    // Start-up takes at most this many chunks. The list of them is made before the first is taken: a start-up that
    // fills the heap would otherwise find no room to grow the list for its last chunk.
    static constexpr int kMaxChunks = 64;

    BlockPool();
    ~BlockPool() override;

    // Takes ceil(size / 32 KB) blocks from the heap in as few chunks as it can: when a chunk does not fit, it tries
    // one block fewer, and when not even one block fits it stops with less than was asked (GetPoolSize tells). A
    // pool made before is shut down first.
    void Initialize(uint32_t poolSize) override;
    // Gives the memory back; allocations still held are reported and lost.
    void Shutdown() override;
    bool Owns(const void* address) override;
    uint32_t GetPoolSize() override { return mPoolSize; }
    // Null for 0 bytes, when no block has a free run that fits, and when the heap cannot meet a request over a block.
    [[nodiscard]] void* Allocate(Resource* owner, uint32_t size) override;
    // An address the pool did not hand out, or one given back already, is reported and left alone.
    void Free(void* block, int delayFrames) override;
    // Runs the delayed frees, then starts a compaction pass or takes its next step; true when a pass has just ended.
    bool Update(int frame) override;

    // Bytes of the pool held by allocations, delayed frees included (heap blocks are not counted).
    uint32_t GetAllocatedBytes() const;
    // Allocations held, heap blocks included, delayed frees not.
    int GetAllocationCount() const;
    int GetDelayedFreeCount() const { return mDelayedCount; }
    bool IsCompacting() const { return mCompacting; }
    // Allocations moved by compaction since the pool was made.
    uint32_t GetMoveCount() const { return mMoveCount; }
    int GetChunkCount() const { return mChunks.GetCount(); }

    // A block's runs as "used 10, free 5, ..." with a "(wait N)" after runs that wait for release; for tests and
    // reports. The block index counts over every chunk in order.
    void DescribeBlock(int blockIndex, char* text, int textSize) const;

private:
    static constexpr uint8_t kNoCountdown = 255;

    struct Block
    {
        uint8_t* mBase;
        uint8_t mTrailingFree; // the trailing-space list the block is in
        uint8_t mLargestHole;  // the hole list the block is in
        // Meaningful at the first unit of a run; a null owner marks a free run.
        Resource* mOwners[kUnitsPerBlock];
        uint8_t mRunLengths[kUnitsPerBlock];
        uint8_t mCountdowns[kUnitsPerBlock];
    };
    struct Chunk;

    void AddChunk(Chunk* chunk);
    // The block and unit an address starts; false when no run of the pool starts there.
    bool FindRun(const void* address, Block*& block, int& unit) const;
    void UpdateLists(Block& block);
    void ReleaseRun(Block& block, int unit);
    void AddPending(Block& block);
    void RunCountdowns(int elapsed);
    bool CompactionStep();
    void CompactBlock(Block& block);
    // A request over a block, from the heap; null when the heap cannot meet it.
    void* AllocateLarge(uint32_t size);
    const Block* GetBlock(int blockIndex) const;

    int32_t mLastFrame = -1;
    uint32_t mPoolSize = 0;
    Array<Block*> mTrailingLists[kUnitsPerBlock + 1];
    Array<Block*> mHoleLists[kUnitsPerBlock + 1];
    Array<Block*> mPending;
    Array<Chunk*> mChunks;
    bool mCompacting = false;
    int mSizeIndex = 0;
    int mPosition = 0;
    // Blocks handed out by AllocateLarge, so that Free tells them from addresses the pool never gave.
    Array<void*> mLargeBlocks;
    int mDelayedCount = 0;
    uint32_t mMoveCount = 0;
};

#include "core/streaming/BlockPool.h"

#include "tests/core/streaming/StreamingTestSupport.h"

#include <cstring>
#include <gtest/gtest.h>
#include <vector>

namespace
{

constexpr uint32_t kBlock = BlockPool::kBlockSize;

// An owner whose blocks the pool may move: it keeps the pointers the pool hands out.
class Owner : public StreamTestResource
{
public:
    void* Take(BlockPool& pool, uint32_t size, uint8_t fill)
    {
        void* block = pool.Allocate(this, size);
        if (block)
        {
            std::memset(block, fill, size);
            mBlocks.Add({block, size});
        }
        return block;
    }
};

class BlockPoolTest : public testing::Test
{
protected:
    void SetUp() override
    {
        mReports = std::make_unique<ReportCapture>();
        mPool.Initialize(4 * kBlock + 100);
    }
    // Owners go after the pool: it would ask them about moves.
    void TearDown() override
    {
        mPool.Shutdown();
        for (Owner* owner : mOwners)
        {
            delete owner;
        }
    }

    Owner* MakeOwner()
    {
        mOwners.push_back(new Owner());
        return mOwners.back();
    }
    uint32_t Offset(const void* block) const
    {
        return uint32_t(static_cast<const uint8_t*>(block) - static_cast<const uint8_t*>(mBase));
    }

    std::unique_ptr<ReportCapture> mReports;
    BlockPool mPool;
    const void* mBase = nullptr;
    std::vector<Owner*> mOwners;
};

} // namespace

TEST_F(BlockPoolTest, AllocationsKeepToTheirBlocks)
{
    EXPECT_EQ(mPool.GetPoolSize(), 4 * kBlock);
    Owner* owner = MakeOwner();
    void* first = owner->Take(mPool, 100, 1);
    ASSERT_NE(first, nullptr);
    mBase = first;
    EXPECT_EQ(reinterpret_cast<uintptr_t>(first) % 64, 0u);
    EXPECT_TRUE(mPool.Owns(first));
    EXPECT_FALSE(mPool.Owns(&owner));
    EXPECT_EQ(mPool.GetAllocatedBytes(), 128u);

    // A piece that would cross into the next block starts at that block.
    void* crossing = owner->Take(mPool, kBlock - 64, 2);
    EXPECT_EQ(Offset(crossing), kBlock);
    void* small = owner->Take(mPool, 64, 3);
    EXPECT_EQ(Offset(small), 128u);
    // A whole block's worth takes a free block.
    EXPECT_EQ(Offset(owner->Take(mPool, kBlock, 4)), 2 * kBlock);
    EXPECT_EQ(Offset(owner->Take(mPool, kBlock, 4)), 3 * kBlock);
    EXPECT_EQ(mPool.Allocate(owner, kBlock), nullptr);
    EXPECT_EQ(mPool.Allocate(owner, 0), nullptr);
    void* tail = owner->Take(mPool, kBlock - 64 - 64 - 128, 5);
    EXPECT_EQ(Offset(tail), 192u);
    EXPECT_EQ(mPool.GetAllocationCount(), 6);
    mPool.Free(crossing, 0);
    void* whole = mPool.Allocate(owner, kBlock);
    EXPECT_EQ(Offset(whole), kBlock);
    mPool.Free(whole, 0);
    for (int i = 0; i < owner->mBlocks.GetCount(); ++i)
    {
        if (owner->mBlocks[i].mDestination == crossing)
        {
            owner->mBlocks.RemoveAt(i);
        }
    }
    for (const ReadChunk& block : owner->mBlocks)
    {
        mPool.Free(block.mDestination, 0);
    }
    owner->mBlocks.Clear(false);
    EXPECT_EQ(mPool.GetAllocatedBytes(), 0u);
}

TEST_F(BlockPoolTest, DelayedFreesWaitForTheirFrames)
{
    mPool.Update(100);
    Owner* owner = MakeOwner();
    void* block = owner->Take(mPool, kBlock, 1);
    mPool.Free(block, 3);
    EXPECT_EQ(mPool.GetDelayedFreeCount(), 1);
    EXPECT_EQ(mPool.GetAllocationCount(), 0);
    // Still held: a new allocation goes elsewhere.
    EXPECT_NE(mPool.Allocate(owner, kBlock), block);
    mPool.Update(102);
    EXPECT_EQ(mPool.GetDelayedFreeCount(), 1);
    mPool.Update(103);
    EXPECT_EQ(mPool.GetDelayedFreeCount(), 0);
    EXPECT_EQ(mPool.Allocate(owner, kBlock), block);

    // Blocks the pool did not hand out are reported and left alone; one waiting already keeps its wait.
    ReportCapture::Reports().clear();
    int here = 0;
    mPool.Free(&here, 0);
    mPool.Free(static_cast<uint8_t*>(block) + 64, 0);
    mPool.Free(block, 2);
    mPool.Free(block, 0);
    EXPECT_EQ(mPool.GetDelayedFreeCount(), 1);
    mPool.Free(nullptr, 0);
    owner->mBlocks.Clear(false);
}

TEST_F(BlockPoolTest, GivingBackAWaitingBlockKeepsTheLongerWait)
{
    struct Case
    {
        int mFirst;
        int mFramesBetween;
        int mSecond;
        int mReleasedAfter; // frames after the first Free
    };
    const Case cases[] = {
        {1, 0, 3, 3}, {3, 0, 1, 3}, {3, 0, 0, 3}, {2, 0, 2, 2}, {3, 2, 2, 4}, {3, 2, 0, 3}, {3, 1, 5, 6},
    };
    Owner* owner = MakeOwner();
    int frame = 100;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.mFirst << " then " << c.mSecond << " after " << c.mFramesBetween);
        mPool.Update(frame);
        void* block = mPool.Allocate(owner, 1000);
        ASSERT_NE(block, nullptr);
        int start = frame;
        mPool.Free(block, c.mFirst);
        frame += c.mFramesBetween;
        mPool.Update(frame);
        mPool.Free(block, c.mSecond);
        EXPECT_EQ(mPool.GetDelayedFreeCount(), 1);
        while (mPool.GetDelayedFreeCount() > 0 && frame < start + 20)
        {
            mPool.Update(++frame);
        }
        EXPECT_EQ(frame - start, c.mReleasedAfter);
        EXPECT_EQ(mPool.GetAllocatedBytes(), 0u);
    }
    EXPECT_TRUE(ReportCapture::Reports().empty());
}

TEST_F(BlockPoolTest, RequestsOverABlockComeFromTheHeap)
{
    // Every block holds a little: no two consecutive blocks are free, yet requests over a block must be met, even
    // ones larger than the whole pool.
    Owner* owner = MakeOwner();
    for (int i = 0; i < 4; ++i)
    {
        ASSERT_NE(owner->Take(mPool, kBlock - 256, 1), nullptr);
    }
    const uint32_t sizes[] = {kBlock + 1, 3 * kBlock, 5 * kBlock};
    std::vector<void*> large;
    for (uint32_t size : sizes)
    {
        void* block = mPool.Allocate(owner, size);
        ASSERT_NE(block, nullptr) << size;
        EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % 64, 0u);
        EXPECT_FALSE(mPool.Owns(block));
        std::memset(block, 0x5A, size);
        large.push_back(block);
    }
    EXPECT_EQ(mPool.GetAllocationCount(), 7);
    EXPECT_EQ(mPool.GetAllocatedBytes(), 4 * (kBlock - 256));
    // A heap block goes back at once, whatever the delay; given back twice, it is reported the second time.
    mPool.Free(large[0], 0);
    mPool.Free(large[1], 5);
    EXPECT_EQ(mPool.GetAllocationCount(), 5);
    EXPECT_EQ(mPool.GetDelayedFreeCount(), 0);
    EXPECT_TRUE(ReportCapture::Reports().empty());
    mPool.Free(large[0], 0);
    EXPECT_EQ(ReportCapture::Reports().size(), 1u);
    // A block's worth still comes from the pool.
    for (const ReadChunk& block : owner->mBlocks)
    {
        mPool.Free(block.mDestination, 0);
    }
    owner->mBlocks.Clear(false);
    void* whole = mPool.Allocate(owner, kBlock);
    EXPECT_TRUE(mPool.Owns(whole));
    mPool.Free(whole, 0);
    // The heap block still held at shut-down is reported and given back.
    ReportCapture::Reports().clear();
    mPool.Shutdown();
    EXPECT_EQ(ReportCapture::Reports().size(), 1u);
    EXPECT_EQ(mPool.GetAllocationCount(), 0);
}

TEST_F(BlockPoolTest, CompactionEmptiesABlockAskingTheOwners)
{
    // Block 0 with two small allocations, blocks 1 and 2 full, block 3 partly: 42 KB free, but no free block.
    Owner* fixed = MakeOwner();
    fixed->mRefuseMove = true;
    Owner* mover = MakeOwner();
    Owner* stays = MakeOwner();
    void* moving = mover->Take(mPool, 2000, 0xB2);
    mBase = moving;
    void* small = stays->Take(mPool, 1000, 0xC3);
    void* rest = fixed->Take(mPool, kBlock - 3072, 1);
    fixed->Take(mPool, kBlock, 2);
    fixed->Take(mPool, kBlock, 3);
    fixed->Take(mPool, 20000, 4);
    ASSERT_EQ(Offset(small), 2048u);
    EXPECT_TRUE(mPool.Update(10)) << "nothing to compact while the pool is full";
    mPool.Free(rest, 0);
    fixed->mBlocks.RemoveAt(0);
    stays->mRefuseMove = true;

    // The first call after a change starts a pass; each further call tries the emptiest block left. No block can
    // be emptied: in each one some owner refuses, so nothing moves at all.
    EXPECT_FALSE(mPool.Update(11));
    EXPECT_TRUE(mPool.IsCompacting());
    int calls = 0;
    while (!mPool.Update(12) && ++calls < 10)
    {
    }
    EXPECT_EQ(calls, 3);
    EXPECT_FALSE(mPool.IsCompacting());
    EXPECT_EQ(mover->mMoveQueries, 1);
    EXPECT_EQ(stays->mMoveQueries, 1);
    EXPECT_EQ(mPool.GetMoveCount(), 0u);
    EXPECT_TRUE(mPool.Update(13)) << "no new pass without a change";

    // When every owner in the block agrees, its data goes to the first places in other blocks.
    stays->mRefuseMove = false;
    mover->mMoveDelayFrames = 2;
    mPool.Free(mPool.Allocate(nullptr, 64), 0);
    EXPECT_FALSE(mPool.Update(14));
    EXPECT_TRUE(mPool.Update(15));
    EXPECT_EQ(mover->mMoves, 1);
    EXPECT_EQ(stays->mMoves, 1);
    void* moved = mover->mBlocks[0].mDestination;
    EXPECT_EQ(Offset(moved), 3 * kBlock + 20032);
    EXPECT_EQ(Offset(stays->mBlocks[0].mDestination), 3 * kBlock + 22080);
    EXPECT_EQ(static_cast<uint8_t*>(moved)[0], 0xB2);
    EXPECT_EQ(static_cast<uint8_t*>(moved)[1999], 0xB2);
    EXPECT_EQ(static_cast<uint8_t*>(stays->mBlocks[0].mDestination)[999], 0xC3);

    // The mover's old copy stays untouched for the frames it asked for; then the block is free.
    EXPECT_EQ(mPool.GetDelayedFreeCount(), 1);
    EXPECT_EQ(static_cast<uint8_t*>(moving)[0], 0xB2);
    EXPECT_EQ(mPool.Allocate(nullptr, kBlock), nullptr);
    mPool.Update(17);
    EXPECT_EQ(mPool.GetDelayedFreeCount(), 0);
    void* whole = mPool.Allocate(nullptr, kBlock);
    EXPECT_EQ(whole, moving);
    mPool.Free(whole, 0);
}

TEST_F(BlockPoolTest, NothingToCompactFinishesAtOnce)
{
    EXPECT_TRUE(mPool.Update(1));
    Owner* owner = MakeOwner();
    owner->Take(mPool, 500, 1);
    owner->Take(mPool, 500, 2);
    EXPECT_TRUE(mPool.Update(2));
    EXPECT_FALSE(mPool.IsCompacting());
    mPool.Shutdown();
    EXPECT_EQ(mPool.GetPoolSize(), 0u);
    EXPECT_EQ(mPool.Allocate(owner, 64), nullptr);
    EXPECT_FALSE(ReportCapture::Reports().empty());
    owner->mBlocks.Clear(false);
}

#include "core/BlockPool.h"

#include "StreamingTestSupport.h"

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
    // More than a block takes whole blocks.
    void* large = owner->Take(mPool, kBlock + 1, 4);
    EXPECT_EQ(Offset(large), 2 * kBlock);
    EXPECT_EQ(mPool.Allocate(owner, kBlock), nullptr);
    EXPECT_EQ(mPool.Allocate(owner, 0), nullptr);
    EXPECT_EQ(mPool.Allocate(owner, 5 * kBlock), nullptr);
    void* tail = owner->Take(mPool, kBlock - 64 - 64 - 128, 5);
    EXPECT_EQ(Offset(tail), 192u);
    EXPECT_EQ(mPool.GetAllocationCount(), 5);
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

    // Blocks the pool did not hand out, or handed back already, are reported and left alone.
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

TEST_F(BlockPoolTest, CompactionAsksOwnersAndMovesTheirData)
{
    Owner* a = MakeOwner();
    Owner* b = MakeOwner();
    Owner* stays = MakeOwner();
    void* first = a->Take(mPool, 4000, 0xA1);
    mBase = first;
    void* moving = b->Take(mPool, 2000, 0xB2);
    void* fixed = stays->Take(mPool, 1000, 0xC3);
    ASSERT_EQ(Offset(moving), 4032u);
    stays->mRefuseMove = true;
    b->mMoveDelayFrames = 2;
    ASSERT_TRUE(mPool.Update(10));
    mPool.Free(first, 0);
    a->mBlocks.Clear(false);

    // The first call after a change starts a pass; the next compacts the first block, which ends the pass.
    EXPECT_FALSE(mPool.Update(11));
    EXPECT_TRUE(mPool.IsCompacting());
    EXPECT_TRUE(mPool.Update(12));
    EXPECT_FALSE(mPool.IsCompacting());
    EXPECT_EQ(b->mMoveQueries, 1);
    EXPECT_EQ(b->mMoves, 1);
    ASSERT_EQ(b->mBlocks.GetCount(), 1);
    void* moved = b->mBlocks[0].mDestination;
    EXPECT_EQ(Offset(moved), 0u);
    EXPECT_EQ(static_cast<uint8_t*>(moved)[0], 0xB2);
    EXPECT_EQ(static_cast<uint8_t*>(moved)[1999], 0xB2);
    // Asked, refused, left where it was.
    EXPECT_EQ(stays->mMoveQueries, 1);
    EXPECT_EQ(stays->mMoves, 0);
    EXPECT_EQ(stays->mBlocks[0].mDestination, fixed);
    EXPECT_EQ(mPool.GetMoveCount(), 1u);

    // The old copy stays untouched for the frames the owner asked for.
    EXPECT_EQ(mPool.GetDelayedFreeCount(), 1);
    EXPECT_EQ(static_cast<uint8_t*>(moving)[0], 0xB2);
    mPool.Update(13);
    EXPECT_EQ(mPool.GetDelayedFreeCount(), 1);
    mPool.Update(14);
    EXPECT_EQ(mPool.GetDelayedFreeCount(), 0);

    // A pass that can move nothing ends, and none starts again until something changes.
    for (int frame = 15; frame < 40; ++frame)
    {
        mPool.Update(frame);
    }
    EXPECT_EQ(stays->mMoves, 0);
    EXPECT_FALSE(mPool.IsCompacting());
    EXPECT_TRUE(mPool.Update(40));
    for (Owner* owner : {b, stays})
    {
        for (const ReadChunk& block : owner->mBlocks)
        {
            mPool.Free(block.mDestination, 0);
        }
        owner->mBlocks.Clear(false);
    }
    EXPECT_EQ(mPool.GetAllocatedBytes(), 0u);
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

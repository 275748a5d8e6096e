#include "core/streaming/BlockPool.h"

#include "base/system/Heap.h"
#include "host/system/HostReport.h"
#include "tests/core/streaming/StreamingTestSupport.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{

constexpr uint32_t kBlock = BlockPool::kBlockSize;
constexpr uint32_t kUnit = BlockPool::kUnitSize;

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

int sKeptReports = 0;
char sKeptReport[1024];

int GiveUpQuietly(size_t)
{
    return 0;
}

void KeepReportWithoutTheHeap(const char* text)
{
    ++sKeptReports;
    std::snprintf(sKeptReport, sizeof(sKeptReport), "%s", text);
}

class BlockPoolTest : public testing::Test
{
protected:
    void SetUp() override
    {
        mReports = std::make_unique<ReportCapture>();
        // Sizes round up to whole blocks.
        mPool.Initialize(4 * kBlock - 100);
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
    std::string Describe(int block) const
    {
        char text[2048];
        mPool.DescribeBlock(block, text, sizeof(text));
        return text;
    }
    // Lays runs out in the next fresh block: a positive length is a run kept by the owner, a negative one a run that
    // becomes free once every block is laid out (FreeHoles), so that no later run falls into it.
    std::vector<void*> Lay(Owner* owner, std::initializer_list<int> runs)
    {
        std::vector<void*> placed;
        for (int units : runs)
        {
            void* run = mPool.Allocate(units > 0 ? owner : nullptr, uint32_t(std::abs(units)) * kUnit);
            EXPECT_NE(run, nullptr);
            if (units > 0)
            {
                owner->mBlocks.Add({run, uint32_t(units) * kUnit});
            }
            else
            {
                mHoles.push_back(run);
            }
            placed.push_back(run);
        }
        return placed;
    }
    void FreeHoles()
    {
        for (void* hole : mHoles)
        {
            mPool.Free(hole, 0);
        }
        mHoles.clear();
    }
    // Gives back what the owner holds.
    void FreeAll(Owner* owner)
    {
        for (const ReadChunk& run : owner->mBlocks)
        {
            mPool.Free(run.mDestination, 0);
        }
        owner->mBlocks.Clear(false);
    }

    std::unique_ptr<ReportCapture> mReports;
    BlockPool mPool;
    std::vector<Owner*> mOwners;
    std::vector<void*> mHoles;
};

} // namespace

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

TEST_F(BlockPoolTest, RequestsTakeWholeUnitsInTheBlockTheListsChoose)
{
    // Block 3 (the last of the fresh blocks, so the first taken) is laid out as [used 10][free 5][used 100][free 13];
    // blocks 0 to 2 are empty.
    struct Case
    {
        uint32_t mBytes;
        int mBlock;
        int mUnit;
    };
    const Case cases[] = {
        {5 * kUnit, 3, 10},     // an interior hole of exactly that size
        {4 * kUnit + 1, 3, 10}, // five units
        {1, 3, 10},             // a trailing run large enough picks the block; the first fit inside it is the hole
        {6 * kUnit, 3, 115},    // larger than the hole: the trailing run
        {13 * kUnit, 3, 115},
        {14 * kUnit, 2, 0}, // no room in block 3: a fresh block
        {kBlock, 2, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.mBytes << " bytes");
        mPool.Initialize(4 * kBlock);
        Owner* owner = MakeOwner();
        std::vector<void*> runs = Lay(owner, {10, -5, 100});
        FreeHoles();
        ASSERT_EQ(Describe(3), "used 10, free 5, used 100, free 13");
        auto* base = static_cast<uint8_t*>(runs[0]);
        auto* run = static_cast<uint8_t*>(mPool.Allocate(owner, c.mBytes));
        ASSERT_NE(run, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(run) % 64, 0u);
        // Block 2's memory lies just below block 3's.
        EXPECT_EQ(run - base, (c.mBlock - 3) * int(kBlock) + c.mUnit * int(kUnit));
        mPool.Free(run, 0);
        FreeAll(owner);
        EXPECT_EQ(Describe(3), "free 128");
        EXPECT_EQ(Describe(2), "free 128");
    }
    EXPECT_TRUE(ReportCapture::Reports().empty());
}

TEST_F(BlockPoolTest, FreedRunsMergeWithTheirFreeNeighbours)
{
    Owner* owner = MakeOwner();
    std::vector<void*> runs = Lay(owner, {2, 3, 4});
    const char* steps[] = {"used 2, free 3, used 4, free 119", "free 5, used 4, free 119", "free 128"};
    mPool.Free(runs[1], 0);
    EXPECT_EQ(Describe(3), steps[0]);
    mPool.Free(runs[0], 0);
    EXPECT_EQ(Describe(3), steps[1]);
    mPool.Free(runs[2], 0);
    EXPECT_EQ(Describe(3), steps[2]);
    owner->mBlocks.Clear(false);
    // The block is whole again: a block's worth fits in it, and the other three hold three more.
    void* whole = mPool.Allocate(owner, kBlock);
    EXPECT_EQ(whole, runs[0]);
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_NE(mPool.Allocate(owner, kBlock), nullptr);
    }
    EXPECT_EQ(mPool.Allocate(owner, 1), nullptr);
    // The byte after the last block is not the pool's, whatever the heap put there.
    EXPECT_FALSE(mPool.Owns(static_cast<uint8_t*>(whole) + kBlock));
    EXPECT_EQ(mPool.GetAllocatedBytes(), 4 * kBlock);
}

TEST_F(BlockPoolTest, AddressesThePoolDidNotHandOutAreRefused)
{
    Owner* owner = MakeOwner();
    std::vector<void*> runs = Lay(owner, {2, 3});
    auto* first = static_cast<uint8_t*>(runs[0]);
    void* wrong[] = {first + 64, first + kUnit, first + 5 * kUnit, first - kBlock + 7};
    for (void* address : wrong)
    {
        mPool.Free(address, 0);
    }
    EXPECT_EQ(ReportCapture::Reports().size(), 4u);
    EXPECT_EQ(Describe(3), "used 2, used 3, free 123");
    mPool.Free(runs[1], 0);
    mPool.Free(runs[1], 0);
    EXPECT_EQ(ReportCapture::Reports().size(), 5u);
    EXPECT_EQ(Describe(3), "used 2, free 126");
    mPool.Free(runs[0], 0);
    owner->mBlocks.Clear(false);
}

TEST_F(BlockPoolTest, CountdownsStartAtTheFirstUpdateAndHoldAtMostAByte)
{
    Owner* owner = MakeOwner();
    void* run = mPool.Allocate(owner, 100);
    // The first update after start-up sees no frame pass, whatever the counter says.
    mPool.Free(run, 2);
    mPool.Update(1000);
    mPool.Update(1001);
    EXPECT_EQ(Describe(3), "used 1 (wait 1), free 127");
    mPool.Update(1002);
    EXPECT_EQ(Describe(3), "free 128");

    // A wait longer than the countdown holds keeps the longest it can instead of releasing at once.
    run = mPool.Allocate(owner, 100);
    mPool.Free(run, 300);
    EXPECT_EQ(Describe(3), "used 1 (wait 127), free 127");
    mPool.Update(1002 + 126);
    EXPECT_EQ(mPool.GetDelayedFreeCount(), 1);
    mPool.Update(1002 + 127);
    EXPECT_EQ(mPool.GetDelayedFreeCount(), 0);
}

namespace
{

// Records the order in which compaction asks owners about their runs.
class LoggingOwner : public Owner
{
public:
    LoggingOwner(std::string* log, char name) : mLog(log), mName(name) {}
    int32_t Relocate(const MemoryMove& move) override
    {
        if (!move.mOldEnd)
        {
            *mLog += mName;
        }
        return Owner::Relocate(move);
    }
    std::string* mLog;
    char mName;
};

} // namespace

TEST_F(BlockPoolTest, APassVisitsTheLargestHolesFirstOneBlockPerUpdate)
{
    // Blocks 4, 3 and 2 have a hole of 5 units, blocks 1 and 0 one of 3; each list holds its blocks in that order.
    // Every owner refuses to move, so only the order of the questions shows: two per block, one per kept run.
    mPool.Initialize(5 * kBlock);
    std::string log;
    std::vector<LoggingOwner*> owners;
    for (int block = 4; block >= 0; --block)
    {
        owners.push_back(new LoggingOwner(&log, char('0' + block)));
        owners.back()->mRefuseMove = true;
        mOwners.push_back(owners.back());
        int hole = block >= 2 ? 5 : 3;
        Lay(owners.back(), {1, -hole, 127 - hole});
    }
    FreeHoles();

    // The list of 5 is walked from its last block to its first; the list of 3 then only at its first.
    EXPECT_FALSE(mPool.Update(1)) << "the first update starts a pass";
    std::vector<std::string> steps;
    int calls = 0;
    while (!mPool.Update(1) && ++calls < 20)
    {
        steps.push_back(log);
        log.clear();
    }
    const std::vector<std::string> expected = {"22", "33", "44", "11"};
    EXPECT_EQ(steps, expected);
    EXPECT_FALSE(mPool.IsCompacting());
    EXPECT_EQ(mPool.GetMoveCount(), 0u);
    EXPECT_FALSE(mPool.Update(2)) << "the next pass starts at once";
    EXPECT_TRUE(mPool.IsCompacting());
    for (LoggingOwner* owner : owners)
    {
        FreeAll(owner);
    }
}

TEST_F(BlockPoolTest, CompactionMovesRunsToTheFirstPlaceThePoolPicks)
{
    // [A 3][free 5][B 4][free 116]: A goes into the hole and back, B follows it down; the block ends packed.
    Owner* a = MakeOwner();
    Owner* b = MakeOwner();
    Owner* fixed = MakeOwner();
    Lay(a, {3});
    Lay(fixed, {-5});
    Lay(b, {4});
    FreeHoles();
    std::memset(a->mBlocks[0].mDestination, 0xA1, 3 * kUnit);
    std::memset(b->mBlocks[0].mDestination, 0xB2, 4 * kUnit);
    void* blockStart = a->mBlocks[0].mDestination;
    ASSERT_EQ(Describe(3), "used 3, free 5, used 4, free 116");

    EXPECT_FALSE(mPool.Update(5));
    EXPECT_FALSE(mPool.Update(5));
    EXPECT_EQ(Describe(3), "used 3, used 4, free 121");
    EXPECT_EQ(a->mMoves, 2);
    EXPECT_EQ(b->mMoves, 1);
    EXPECT_EQ(mPool.GetMoveCount(), 3u);
    EXPECT_EQ(a->mBlocks[0].mDestination, blockStart);
    EXPECT_EQ(b->mBlocks[0].mDestination, static_cast<uint8_t*>(blockStart) + 3 * kUnit);
    EXPECT_EQ(static_cast<uint8_t*>(a->mBlocks[0].mDestination)[3 * kUnit - 1], 0xA1);
    EXPECT_EQ(static_cast<uint8_t*>(b->mBlocks[0].mDestination)[0], 0xB2);
    EXPECT_EQ(static_cast<uint8_t*>(b->mBlocks[0].mDestination)[4 * kUnit - 1], 0xB2);
    EXPECT_TRUE(mPool.Update(5)) << "no hole is left: the pass ends";

    // An owner that asks for its old copy to stay keeps it for those frames. Block 2's hole fits B exactly, so B
    // goes there once block 2 (the larger hole, visited first) has been passed over.
    Lay(fixed, {122, -4, 2});
    FreeHoles();
    fixed->mRefuseMove = true;
    FreeAll(a);
    ASSERT_EQ(Describe(2), "used 122, free 4, used 2");
    b->mMoveDelayFrames = 2;
    void* old = b->mBlocks[0].mDestination;
    EXPECT_FALSE(mPool.Update(6));
    EXPECT_FALSE(mPool.Update(6));
    EXPECT_FALSE(mPool.Update(6));
    EXPECT_EQ(Describe(3), "free 3, used 4 (wait 2), free 121");
    EXPECT_EQ(Describe(2), "used 122, used 4, used 2");
    EXPECT_EQ(static_cast<uint8_t*>(b->mBlocks[0].mDestination)[0], 0xB2);
    EXPECT_EQ(static_cast<uint8_t*>(old)[0], 0xB2);
    mPool.Update(7);
    EXPECT_EQ(mPool.GetDelayedFreeCount(), 1);
    mPool.Update(8);
    EXPECT_EQ(Describe(3), "free 128");
    FreeAll(b);
    FreeAll(fixed);
}

TEST_F(BlockPoolTest, StartUpTakesChunksOfOneBlockFewerUntilTheyFit)
{
    // More than the heap's whole arena: the first chunks do not fit, smaller ones do, and the pool holds less.
    // A cushion held while the pool fills the arena leaves room for everything else the test allocates.
    // The pool's report comes while the arena is full, so it is kept where no allocation is needed: a capture
    // that allocated would find nothing left in some test orders.
    const uint32_t asked = uint32_t(Heap::kMaxArenaSize + (size_t(32) << 20));
    void* cushion = Heap::Allocate(size_t(8) << 20);
    HostReportHook previous = HostSetReportHook(KeepReportWithoutTheHeap);
    sKeptReports = 0;
    mPool.Initialize(asked);
    HostSetReportHook(previous);
    Heap::Free(cushion);
    uint32_t held = mPool.GetPoolSize();
    EXPECT_GT(held, asked / 2);
    EXPECT_LT(held, asked);
    EXPECT_EQ(held % kBlock, 0u);
    EXPECT_GE(mPool.GetChunkCount(), 1);
    EXPECT_EQ(sKeptReports, 1);
    EXPECT_NE(std::strstr(sKeptReport, "the heap held only"), nullptr) << sKeptReport;
    int blocks = 0;
    Owner* owner = MakeOwner();
    while (void* whole = mPool.Allocate(owner, kBlock))
    {
        static_cast<uint8_t*>(whole)[kBlock - 1] = 1;
        ++blocks;
    }
    EXPECT_EQ(uint32_t(blocks) * kBlock, held);
    mPool.Shutdown();
    ReportCapture::Reports().clear();
    mPool.Initialize(4 * kBlock);
    EXPECT_EQ(mPool.GetChunkCount(), 1);
}

TEST_F(BlockPoolTest, AStartUpAmongMoreHolesThanItsChunkLimitStopsAtTheLimit)
{
    // The arena cut into 256 KiB holes, far more than the chunk limit: a chunk per hole until the limit, then a
    // report.
    std::vector<void*> kept;
    {
        HeapFailureHandler outOfMemory = SetOutOfMemoryHandler(GiveUpQuietly);
        HeapFailureHandler failure = SetAllocationFailureHandler(GiveUpQuietly);
        std::vector<void*> all;
        for (void* block = Heap::Allocate(256 << 10); block; block = Heap::Allocate(256 << 10))
        {
            all.push_back(block);
        }
        SetAllocationFailureHandler(failure);
        SetOutOfMemoryHandler(outOfMemory);
        for (size_t i = 0; i < all.size(); ++i)
        {
            if (i % 2 == 0)
            {
                Heap::Free(all[i]);
            }
            else
            {
                kept.push_back(all[i]);
            }
        }
    }
    ASSERT_GT(kept.size(), size_t(BlockPool::kMaxChunks));
    HostReportHook previous = HostSetReportHook(KeepReportWithoutTheHeap);
    sKeptReports = 0;
    mPool.Initialize(uint32_t(kept.size()) << 19);
    HostSetReportHook(previous);
    for (void* block : kept)
    {
        Heap::Free(block);
    }
    EXPECT_EQ(mPool.GetChunkCount(), BlockPool::kMaxChunks);
    EXPECT_EQ(sKeptReports, 1);
    EXPECT_NE(std::strstr(sKeptReport, "the heap held only"), nullptr) << sKeptReport;
}

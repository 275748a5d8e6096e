/*
 * Allocates and frees memory through SpuMemoryTable and checks the resulting entries as well as
 * the returned addresses. Each test starts from its own table out of MakeTable, so the addresses
 * and entry positions it expects are exact. Blocks collects the entries in address order, and
 * ExpectWellFormed walks that list to compare it with the managed range and with the table's own
 * totals. The fixed cases pin down rounding, best fit, merging, slack and the full table; the
 * random run then mixes both operations against a map of live addresses.
 */
#include "iop/sound/SpuMemoryTable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <random>
#include <vector>

namespace
{
// Init keeps this much out of the managed range: the blocks of a table add up to kManagedSize less
// 128.
constexpr uint32_t kReserve = 128;
constexpr uint32_t kStreamArea = 0xc000;

std::unique_ptr<SpuMemoryTable> MakeTable()
{
    auto table = std::make_unique<SpuMemoryTable>();
    table->Init(kReserve);
    return table;
}

// The blocks of the table, used and free, in address order.
std::vector<SpuMemoryBlock> Blocks(const SpuMemoryTable& table)
{
    std::vector<SpuMemoryBlock> blocks;
    for (uint32_t i = 0; i < SpuMemoryTable::kEntryCount; ++i)
    {
        const SpuMemoryBlock& e = table.GetEntry(i);
        // Address 0 cannot belong to a block, since Alloc returns it for failure. A full table has
        // no such end entry, and the loop then runs through all kEntryCount entries.
        if (e.address == 0 && e.used == 0)
        {
            // The table is compact: nothing follows its end.
            for (uint32_t j = i; j < SpuMemoryTable::kEntryCount; ++j)
            {
                EXPECT_EQ(table.GetEntry(j).size, 0u) << "entry " << j << " after the end";
            }
            break;
        }
        blocks.push_back(e);
    }
    std::sort(blocks.begin(), blocks.end(), [](auto& a, auto& b) { return a.address < b.address; });
    return blocks;
}

// What must hold after every operation: the blocks tile the managed range exactly, no two free blocks touch, and a
// used block holds what was asked of it.
void ExpectWellFormed(const SpuMemoryTable& table)
{
    std::vector<SpuMemoryBlock> blocks = Blocks(table);
    uint32_t at = SpuMemoryTable::kFirstAddress;
    bool previousFree = false;
    uint32_t largest = 0;
    uint32_t total = 0;
    for (const SpuMemoryBlock& b : blocks)
    {
        // A fatal failure here leaves only this function; the calling test goes on unless it asks
        // HasFatalFailure, as the random test does.
        ASSERT_EQ(b.address, at) << "a gap or an overlap";
        if (b.used)
        {
            // The size may exceed the request by the rounding to 64 or by an unsplit rest; it
            // equals the request once the slack has gone to a freed neighbour.
            EXPECT_GE(b.size, b.requested);
        }
        else
        {
            EXPECT_FALSE(previousFree) << "two free blocks touch at " << b.address;
            largest = std::max(largest, b.size);
            total += b.size;
        }
        previousFree = !b.used;
        at += b.size;
    }
    // The check inside the loop cannot see blocks missing at the tail; this one does, as the sum
    // must reach the end of the range.
    EXPECT_EQ(at, SpuMemoryTable::kFirstAddress + SpuMemoryTable::kManagedSize - kReserve);
    EXPECT_EQ(table.LargestFreeBlock(), largest);
    EXPECT_EQ(table.TotalFree(), total);
}
} // namespace

TEST(SpuMemoryTable, TheStreamAreaLeavesTheLargestFreeBlockTheDriverReports)
{
    auto table = MakeTable();
    EXPECT_EQ(table->Alloc(kStreamArea), SpuMemoryTable::kFirstAddress);
    // 0xc000 is 49152, already a multiple of 64, so of the 2076528 bytes in the table 2027376
    // remain.
    EXPECT_EQ(table->LargestFreeBlock(), 2027376u);
    EXPECT_EQ(table->TotalFree(), 2027376u);
    ExpectWellFormed(*table);
}

TEST(SpuMemoryTable, SizesAreRoundedToWholeGranulesAndTheRequestIsKept)
{
    struct Case
    {
        uint32_t mRequest;
        uint32_t mSize;
    };
    // A size rounds up to the next multiple of 64: 10000 lies between 156 and 157 granules, and
    // 157 * 64 is 10048.
    const Case cases[] = {{1, 64}, {63, 64}, {64, 64}, {65, 128}, {10000, 10048}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mRequest);
        auto table = MakeTable();
        uint32_t address = table->Alloc(c.mRequest);
        EXPECT_EQ(address, SpuMemoryTable::kFirstAddress);
        EXPECT_EQ(table->GetEntry(0).size, c.mSize);
        EXPECT_EQ(table->GetEntry(0).requested, c.mRequest);
        EXPECT_EQ(table->GetEntry(0).used, 1u);
        ExpectWellFormed(*table);
    }
    auto table = MakeTable();
    EXPECT_EQ(table->Alloc(0), 0u) << "nothing to place: no block of size 0 shares its address with another";
}

TEST(SpuMemoryTable, BestFitTakesTheSmallestBlockThatIsLargeEnough)
{
    auto table = MakeTable();
    uint32_t a = table->Alloc(256);
    // The two 64-byte blocks stay used to the end: this one keeps the two holes from merging, and
    // d keeps the second hole from merging with the free rest.
    uint32_t b = table->Alloc(64);
    uint32_t c = table->Alloc(128);
    uint32_t d = table->Alloc(64);
    ASSERT_TRUE(table->Free(a)); // a hole of 256
    ASSERT_TRUE(table->Free(c)); // a hole of 128
    // 100 rounds to 128 and 200 to 256, so each request fills one hole exactly and the free rest
    // stays untouched.
    EXPECT_EQ(table->Alloc(100), c) << "the 128-byte hole fits best";
    EXPECT_EQ(table->Alloc(200), a);
    EXPECT_EQ(table->Alloc(0x300000), 0u) << "larger than the memory";
    // 0xffffffc1 + 63 is 2^32, which is 0 in 32 bits; it is the smallest size for which the sum
    // wraps.
    EXPECT_EQ(table->Alloc(0xffffffc1), 0u) << "a size whose rounding would wrap";
    (void)b;
    (void)d;
    ExpectWellFormed(*table);
}

TEST(SpuMemoryTable, FreeingTheMiddleThenItsNeighboursLeavesOneBlock)
{
    const int orders[][3] = {{1, 0, 2}, {1, 2, 0}, {0, 2, 1}, {2, 0, 1}};
    for (const auto& order : orders)
    {
        SCOPED_TRACE(testing::Message() << order[0] << order[1] << order[2]);
        auto table = MakeTable();
        // Multiples of 64 leave no slack, so the sizes change by merging alone.
        uint32_t blocks[3] = {table->Alloc(64), table->Alloc(128), table->Alloc(192)};
        for (int i : order)
        {
            ASSERT_TRUE(table->Free(blocks[i]));
            ExpectWellFormed(*table);
        }
        EXPECT_EQ(Blocks(*table).size(), 1u);
        EXPECT_EQ(table->LargestFreeBlock(), SpuMemoryTable::kManagedSize - kReserve);
    }
}

TEST(SpuMemoryTable, AFreedBlockTakesTheSlackOfTheUsedBlockBeforeItDownToTheEndOfItsData)
{
    // The request before the freed block: its slack, all of it, moves to the freed block, whatever the alignment.
    const uint32_t requests[] = {1, 15, 16, 33, 63};
    for (uint32_t request : requests)
    {
        SCOPED_TRACE(request);
        auto table = MakeTable();
        uint32_t a = table->Alloc(request); // 64 bytes
        uint32_t b = table->Alloc(64);
        // Stays used while b is freed, so the freed block cannot merge with the rest and the table
        // shows four blocks.
        uint32_t c = table->Alloc(64);
        ASSERT_TRUE(table->Free(b));
        std::vector<SpuMemoryBlock> blocks = Blocks(*table);
        ASSERT_EQ(blocks.size(), 4u);
        EXPECT_EQ(blocks[0].address, a);
        EXPECT_EQ(blocks[0].size, request) << "the used block shrinks to its requested size";
        EXPECT_EQ(blocks[0].requested, request);
        EXPECT_EQ(blocks[1].address, a + request) << "the freed block starts where the data before it ends";
        // With a request of 33, the used block gives up 31 bytes and the freed one grows from 64
        // to 95.
        EXPECT_EQ(blocks[1].size, 64u + 64u - request);
        EXPECT_EQ(blocks[1].used, 0u);
        EXPECT_EQ(blocks[2].address, c);
        ExpectWellFormed(*table);
        // The freed block is handed out again from its new start.
        EXPECT_EQ(table->Alloc(64), a + request);
        ASSERT_TRUE(table->Free(a + request));
        ASSERT_TRUE(table->Free(a));
        ASSERT_TRUE(table->Free(c));
        EXPECT_EQ(Blocks(*table).size(), 1u);
    }
}

TEST(SpuMemoryTable, OnlyTheStartOfAUsedBlockCanBeFreed)
{
    auto table = MakeTable();
    uint32_t a = table->Alloc(128);
    uint32_t b = table->Alloc(128);
    // In turn: the failure value of Alloc, an address inside a used block, the start of the free
    // rest, and two that start no block.
    const uint32_t wrong[] = {0, a + 64, b + 128, 0x1ffff0, 0xffffffff};
    for (uint32_t address : wrong)
    {
        SCOPED_TRACE(address);
        EXPECT_FALSE(table->Free(address));
    }
    ASSERT_TRUE(table->Free(a));
    EXPECT_FALSE(table->Free(a)) << "twice";
    EXPECT_EQ(Blocks(*table).size(), 3u);
    ExpectWellFormed(*table);
}

TEST(SpuMemoryTable, AFullTableHandsOutWholeBlocks)
{
    auto table = MakeTable();
    // 999 allocations leave 999 used entries and the free rest: the table is full.
    for (uint32_t i = 0; i < SpuMemoryTable::kEntryCount - 1; ++i)
    {
        ASSERT_NE(table->Alloc(64), 0u);
    }
    // The free rest occupies the last entry, so splitting it would need an entry that does not
    // exist.
    uint32_t rest = table->LargestFreeBlock();
    uint32_t last = table->Alloc(64);
    ASSERT_NE(last, 0u);
    EXPECT_EQ(table->LargestFreeBlock(), 0u);
    EXPECT_EQ(table->Alloc(1), 0u);
    const SpuMemoryBlock& entry = table->GetEntry(SpuMemoryTable::kEntryCount - 1);
    EXPECT_EQ(entry.address, last);
    // 999 blocks of 64 take 63936 bytes, so the request for 64 gets all the remaining 2012592.
    EXPECT_EQ(entry.size, rest) << "the whole rest, not split";
    ExpectWellFormed(*table);
}

// A reference model: the live allocations with their requested sizes. Random allocations and frees, checked after
// each step against the model and the table's own invariants.
TEST(SpuMemoryTable, RandomAllocationsAndFreesKeepTheTableWellFormed)
{
    std::mt19937 random(20040722);
    auto table = MakeTable();
    std::map<uint32_t, uint32_t> live; // address -> requested
    for (int step = 0; step < 4000; ++step)
    {
        // With nothing live the step must allocate, which also keeps the modulo by live.size()
        // below from dividing by zero.
        bool allocate = live.empty() || random() % 100 < 55;
        if (allocate)
        {
            // One request in four may reach 40000 bytes, the others at most 600, so small blocks
            // end up between large ones.
            uint32_t size = 1 + (random() % 4 == 0 ? random() % 40000 : random() % 600);
            uint32_t free = table->LargestFreeBlock();
            uint32_t address = table->Alloc(size);
            // Alloc must fail exactly when the rounded size exceeds the largest free block: a
            // request of 100 needs 128 bytes in one piece, whatever the total free.
            if ((size + 63) / 64 * 64 > free)
            {
                EXPECT_EQ(address, 0u);
                continue;
            }
            ASSERT_NE(address, 0u) << "step " << step;
            ASSERT_EQ(live.count(address), 0u);
            live[address] = size;
        }
        else
        {
            auto it = live.begin();
            std::advance(it, random() % live.size());
            ASSERT_TRUE(table->Free(it->first));
            live.erase(it);
        }
        ExpectWellFormed(*table);
        // The assertions in ExpectWellFormed end only that function, so the test has to stop
        // itself.
        if (testing::Test::HasFatalFailure())
        {
            return;
        }
        // Every live allocation is a used block holding its request.
        uint32_t used = 0;
        for (const SpuMemoryBlock& b : Blocks(*table))
        {
            if (b.used)
            {
                ++used;
                ASSERT_EQ(live.count(b.address), 1u);
                EXPECT_EQ(b.requested, live[b.address]);
            }
        }
        // Block addresses are distinct and each used one was found in the model, so equal counts
        // mean that no live allocation is missing.
        EXPECT_EQ(used, live.size());
    }
}

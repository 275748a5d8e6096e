/*
 * Checks the bounds and the allocator of the IOP memory, first through host-side functions and
 * then through the kernel's own calls. Transfers must lie wholly between the reserved bottom and
 * the end of memory, and allocations are cut from that same range in 256-byte units. The last test
 * turns the direction round and checks which main-memory addresses the processor may reach.
 */
#include "tests/support/IopTestSupport.h"

#include "base/system/Heap.h"

#include <cstring>
#include <vector>

namespace
{
using IopMemoryTest = IopTest;
} // namespace

TEST_F(IopMemoryTest, TransfersStayInsideTheProcessorsMemory)
{
    struct Case
    {
        IopAddr mAddress;
        uint32_t mSize;
        bool mAllowed;
    };
    // The memory ends at 0x200000, so 16 bytes at 0x1FFFF0 just fit and 16 bytes at 0x1FFFF1 do
    // not. 0xFFFFFFF0 + 32 wraps to 0x10 in 32 bits, so comparing only that sum with the end would
    // let the last case through.
    const Case cases[] = {
        {kIopReservedMemory, 16, true},
        {kIopMemorySize - 16, 16, true},
        {kIopMemorySize - 15, 16, false},
        {kIopMemorySize, 1, false},
        {0, 16, false},                      // null
        {kIopReservedMemory - 8, 16, false}, // the kernel's own memory
        {0xFFFFFFF0, 32, false},             // the end wraps around
    };
    uint8_t bytes[32];
    for (int i = 0; i < 32; ++i)
    {
        // Starting at 1 keeps the bytes nonzero, so the comparison below cannot pass on the zeroed
        // buffer alone.
        bytes[i] = uint8_t(i + 1);
    }
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mAddress);
        EXPECT_EQ(IopSifDmaToIop(c.mAddress, bytes, c.mSize), c.mAllowed);
        uint8_t back[32] = {};
        EXPECT_EQ(IopSifDmaFromIop(back, c.mAddress, c.mSize), c.mAllowed);
        if (c.mAllowed)
        {
            EXPECT_EQ(std::memcmp(back, bytes, c.mSize), 0);
        }
    }
    EXPECT_NE(Console().find("SIF DMA of 16 bytes to 0x001ffff1 refused"), std::string::npos) << Console();
}

TEST_F(IopMemoryTest, AllocationsComeInWholeUnitsUntilTheMemoryIsExhausted)
{
    const uint32_t total = kIopMemorySize - kIopReservedMemory;
    EXPECT_EQ(IopQueryTotalFreeMemory(), total);
    EXPECT_EQ(IopQueryMaxFreeMemory(), total);
    EXPECT_EQ(IopAllocMemory(0), 0u);
    EXPECT_EQ(IopAllocMemory(kIopMemorySize + 1), 0u);

    IopAddr small = IopAllocMemory(1);
    EXPECT_EQ(small, kIopReservedMemory);
    EXPECT_EQ(IopQueryTotalFreeMemory(), total - 256);

    std::vector<IopAddr> blocks;
    for (;;)
    {
        IopAddr block = IopAllocMemory(0x10000);
        if (!block)
        {
            break;
        }
        EXPECT_EQ(block % 256, 0u);
        blocks.push_back(block);
    }
    // The one-byte allocation already took a 256-byte unit. The division drops the remainder,
    // which is still one piece because nothing has been freed yet.
    EXPECT_EQ(blocks.size(), (total - 256) / 0x10000);
    EXPECT_LT(IopQueryTotalFreeMemory(), 0x10000u);
    // What is left still serves smaller requests.
    IopAddr rest = IopAllocMemory(IopQueryMaxFreeMemory());
    EXPECT_NE(rest, 0u);
    EXPECT_EQ(IopQueryTotalFreeMemory(), 0u);
    EXPECT_EQ(IopAllocMemory(1), 0u);

    // Freed neighbours merge.
    EXPECT_TRUE(IopFreeMemory(blocks[3]));
    EXPECT_TRUE(IopFreeMemory(blocks[4]));
    EXPECT_FALSE(IopFreeMemory(blocks[4]));
    EXPECT_FALSE(IopFreeMemory(blocks[3] + 256));
    // Memory was full before these two frees, so the merged 0x20000 bytes are the only hole and
    // the next request has to land at blocks[3].
    EXPECT_EQ(IopQueryMaxFreeMemory(), 0x20000u);
    EXPECT_EQ(IopAllocMemory(0x20000), blocks[3]);
}

TEST_F(IopMemoryTest, TheKernelAllocatesLowHighOrAtAnAddress)
{
    auto* base = static_cast<uint8_t*>(mKernel->IopPointer(kIopReservedMemory, 1));
    ASSERT_NE(base, nullptr);
    void* low = mKernel->AllocSysMemory(0, 1000, nullptr);
    void* high = mKernel->AllocSysMemory(1, 1000, nullptr);
    EXPECT_EQ(mKernel->IopAddress(low), kIopReservedMemory);
    // 1000 bytes round up to four units, 1024 bytes, so the high block starts at 0x1FFC00.
    EXPECT_EQ(mKernel->IopAddress(high), kIopMemorySize - 1024);
    // base already stands for kIopReservedMemory, so subtracting it again makes the requested
    // address exactly 0x10000.
    void* at = mKernel->AllocSysMemory(2, 512, base + 0x10000 - kIopReservedMemory);
    EXPECT_EQ(mKernel->IopAddress(at), 0x10000u);
    // Taken, or not on a unit boundary.
    EXPECT_EQ(mKernel->AllocSysMemory(2, 256, at), nullptr);
    EXPECT_EQ(mKernel->AllocSysMemory(2, 256, static_cast<uint8_t*>(at) + 0x1000 + 16), nullptr);
    EXPECT_EQ(mKernel->QueryTotalFreeMemSize(), kIopMemorySize - kIopReservedMemory - 1024 - 1024 - 512);
    EXPECT_EQ(mKernel->FreeSysMemory(at), 0);
    EXPECT_EQ(mKernel->FreeSysMemory(at), IOP_ERROR_NOT_FOUND);
    int local = 0;
    EXPECT_EQ(mKernel->FreeSysMemory(&local), IOP_ERROR_NOT_FOUND);
    EXPECT_EQ(mKernel->IopAddress(&local), 0u);
    EXPECT_EQ(mKernel->IopPointer(0, 4), nullptr);
    EXPECT_EQ(mKernel->IopPointer(kIopMemorySize - 4, 8), nullptr);
}

TEST_F(IopMemoryTest, TheProcessorReachesMainMemoryOnlyAtGuestAddresses)
{
    auto* main = static_cast<uint8_t*>(Heap::Allocate(64));
    for (int i = 0; i < 64; ++i)
    {
        main[i] = uint8_t(i);
    }
    uint8_t local[64] = {};
    EXPECT_EQ(mKernel->SifGetOtherData(local, GuestAddr(main), 64), 0);
    EXPECT_EQ(local[63], 63);
    local[0] = 0xEE;
    IopSifDmaTransfer transfers[2] = {{local, GuestAddr(main) + 32, 1, 0}, {local + 1, GuestAddr(main) + 40, 2, 0}};
    uint32_t id = mKernel->SifSetDma(transfers, 2);
    EXPECT_NE(id, 0u);
    // A negative status means the transfer has finished, so main can be read without waiting.
    EXPECT_LT(mKernel->SifDmaStat(id), 0);
    EXPECT_EQ(main[32], 0xEE);
    EXPECT_EQ(main[41], 2);

    // A list with one bad transfer makes none of them.
    main[32] = 0;
    // The first transfer is valid and local[0] is still 0xEE, so main[32] staying 0 shows that
    // nothing is copied before the whole list has been checked.
    IopSifDmaTransfer bad[2] = {{local, GuestAddr(main) + 32, 1, 0}, {local, 0x0FFFFFF0, 64, 0}};
    EXPECT_EQ(mKernel->SifSetDma(bad, 2), 0u);
    EXPECT_EQ(main[32], 0);
    EXPECT_LT(mKernel->SifGetOtherData(local, 0, 4), 0);
    EXPECT_NE(Console().find("refused: outside main memory"), std::string::npos) << Console();
    Heap::Free(main);
}

#include "host/system/HostZeroedPages.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace
{
bool AllZero(const uint8_t* bytes, size_t size)
{
    return std::all_of(bytes, bytes + size, [](uint8_t byte) { return byte == 0; });
}

// Sizes of whole pages and of odd lengths alike read as zeros, keep what is written, and are zeros again once zeroed.
TEST(HostZeroedPages, BlocksStartAsZerosKeepWritesAndZeroAgain)
{
    for (size_t size : {size_t(1), size_t(4096), size_t(5000), size_t(2) << 20})
    {
        SCOPED_TRACE(size);
        uint8_t* block = HostMapZeroedPages(size);
        ASSERT_NE(block, nullptr);
        EXPECT_TRUE(AllZero(block, size));
        std::fill(block, block + size, uint8_t(0xA5));
        EXPECT_TRUE(std::all_of(block, block + size, [](uint8_t byte) { return byte == 0xA5; }));
        HostZeroPages(block, size);
        EXPECT_TRUE(AllZero(block, size));
        HostUnmapPages(block, size);
    }
    HostUnmapPages(nullptr, 4096);
}

TEST(HostZeroedPages, AnOverrunPastTheLastPageFaults)
{
    uint8_t* block = HostMapZeroedPages(8192);
    // Killed by the fault, or ended by the sanitizer's report of it.
    EXPECT_DEATH(
        {
            volatile uint8_t* end = block + 8192;
            *end = 1;
        },
        "");
    HostUnmapPages(block, 8192);
}
} // namespace

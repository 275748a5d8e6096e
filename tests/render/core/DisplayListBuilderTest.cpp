#include "render/core/DisplayListBuilder.h"

#include "base/system/SystemServices.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace
{
// A list in a buffer with guard bytes after its limit.
struct GuardedList
{
    static constexpr uint32_t kGuard = 64;
    static constexpr uint8_t kGuardByte = 0xA5;

    explicit GuardedList(uint32_t size) : mSize(size), mBytes(size + kGuard + 16, kGuardByte)
    {
        uintptr_t start = (reinterpret_cast<uintptr_t>(mBytes.data()) + 15) & ~uintptr_t(15);
        mStart = reinterpret_cast<uint8_t*>(start);
        std::memset(&mBuilder, 0, sizeof(mBuilder));
        mBuilder.Begin(mStart, size);
    }
    uint32_t Word(uint32_t index) const
    {
        uint32_t word;
        std::memcpy(&word, mStart + 4 * index, 4);
        return word;
    }
    uint64_t Tag(uint32_t qword) const
    {
        uint64_t tag;
        std::memcpy(&tag, mStart + 16 * qword, 8);
        return tag;
    }
    bool GuardIntact() const
    {
        for (uint32_t i = 0; i < kGuard; ++i)
        {
            if (mStart[mSize + i] != kGuardByte)
            {
                return false;
            }
        }
        return true;
    }

    uint32_t mSize;
    std::vector<uint8_t> mBytes;
    uint8_t* mStart;
    DisplayListBuilder mBuilder;
};
} // namespace

// The list head: one CNT tag with 16 NOPs, QWC 4.
TEST(DisplayListBuilder, HeadIsOneCntTagOfFourQuadwords)
{
    GuardedList list(256);
    list.mBuilder.OpenTag(kListTagCnt);
    for (int i = 0; i < 16; ++i)
    {
        list.mBuilder.AppendWord(kVifNop);
    }
    list.mBuilder.CloseTag();
    EXPECT_EQ(list.Tag(0), 0x8000000010000004ull);
    EXPECT_EQ(list.mBuilder.GetBytesWritten(), 80u);
}

// Closing pads to the next quadword with NOPs and counts only the data quadwords after the tag; a write pointer
// already on a boundary gets no padding quadword.
TEST(DisplayListBuilder, CloseCountsDataQuadwordsAndPadsOnlyToTheBoundary)
{
    struct Case
    {
        uint32_t words; // after the tag's two VIF words
        uint32_t qwc;
        uint32_t bytes;
    } cases[] = {{0, 0, 16}, {1, 1, 32}, {2, 1, 32}, {4, 1, 32}, {6, 2, 48}, {7, 2, 48}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.words);
        GuardedList list(256);
        list.mBuilder.OpenTag(kListTagCnt);
        list.mBuilder.AppendWord(0x11111111);
        list.mBuilder.AppendWord(0x22222222);
        for (uint32_t i = 0; i < c.words; ++i)
        {
            list.mBuilder.AppendWord(0x33333333);
        }
        list.mBuilder.CloseTag();
        EXPECT_EQ(list.Tag(0) & 0xFFFF, c.qwc);
        EXPECT_EQ(list.mBuilder.GetBytesWritten(), c.bytes);
        for (uint32_t i = 4 + c.words; i < c.bytes / 4; ++i)
        {
            EXPECT_EQ(list.Word(i), kVifNop) << "padding word " << i;
        }
    }
}

TEST(DisplayListBuilder, OpeningCntWhileCntIsOpenWritesNothing)
{
    GuardedList list(256);
    list.mBuilder.OpenTag(kListTagCnt);
    list.mBuilder.AppendWord(kVifFlusha);
    uint32_t before = list.mBuilder.GetBytesWritten();
    list.mBuilder.OpenTag(kListTagCnt);
    EXPECT_EQ(list.mBuilder.GetBytesWritten(), before);
    // Any other kind closes the CNT first.
    list.mBuilder.OpenTag(kListTagEnd);
    EXPECT_EQ(list.Tag(0) & 0xFFFF, 0u);
    EXPECT_EQ(list.Tag(1), 0x8000000070000000ull);
}

// A code followed by quadword data ends a quadword: NOPs before it.
TEST(DisplayListBuilder, DataCodeEndsAQuadword)
{
    GuardedList list(256);
    list.mBuilder.OpenTag(kListTagCnt);
    list.mBuilder.AppendDataCode(VifDirect(1));
    EXPECT_EQ(list.Word(2), kVifNop);
    EXPECT_EQ(list.Word(3), 0x50000001u);
    list.mBuilder.AppendQword(gZeroQuadword);
    list.mBuilder.AppendWord(kVifStcycl44);
    list.mBuilder.AppendDataCode(VifUnpackV4_32(2, 0xC0B5));
    EXPECT_EQ(list.Word(8), kVifStcycl44);
    EXPECT_EQ(list.Word(9), kVifNop);
    EXPECT_EQ(list.Word(10), kVifNop);
    EXPECT_EQ(list.Word(11), 0x6C02C0B5u);
}

// Nothing is written past the limit, whatever is appended; the flag says so, and a later append writes nothing.
TEST(DisplayListBuilder, OverflowWritesNothingPastTheLimit)
{
    GuardedList list(100);
    list.mBuilder.OpenTag(kListTagCnt);
    const uint32_t data[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    for (int i = 0; i < 40; ++i)
    {
        list.mBuilder.AppendWord(0xDEADBEEF);
        list.mBuilder.AppendQwords(data, 2);
        list.mBuilder.AppendDataCode(VifDirect(1));
    }
    list.mBuilder.CloseTag();
    list.mBuilder.OpenTag(kListTagEnd);
    list.mBuilder.AppendReference(0x1000, 4, kVifFlushe, VifMpg(8, 999));
    EXPECT_TRUE(list.mBuilder.HasOverflowed());
    EXPECT_TRUE(list.GuardIntact());
    EXPECT_LE(list.mBuilder.mWrite, list.mStart + 100);
}

TEST(DisplayListBuilder, ReferenceTagCarriesAddressCountAndCodes)
{
    GuardedList list(256);
    list.mBuilder.OpenTag(kListTagCnt);
    list.mBuilder.AppendWord(kVifFlusha);
    list.mBuilder.AppendReference(0x00123450, 3, kVifFlushe, VifMpg(5, 999));
    EXPECT_EQ(list.Tag(0) & 0xFFFF, 0u);
    EXPECT_EQ(list.Word(4), 0x30000003u);
    EXPECT_EQ(list.Word(5), 0x00123450u);
    EXPECT_EQ(list.Word(6), kVifFlushe);
    EXPECT_EQ(list.Word(7), 0x4A0503E7u);
    EXPECT_EQ(VifMpg(256, 0), 0x4A000000u);
}

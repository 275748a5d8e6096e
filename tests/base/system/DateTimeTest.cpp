/*
 * Checks that a date and its count of seconds convert into each other without loss, and that the
 * struct keeps its eight bytes in a fixed order.
 */
#include "base/system/DateTime.h"

#include <cstring>
#include <gtest/gtest.h>

TEST(DateTime, OnesEverywhereRoundTrip)
{
    DateTime date{0, 1, 1, 1, 1, 1, 1};
    // 449 days of 86400 seconds make 38793600, and one hour, one minute and one second add 3661.
    EXPECT_EQ(DateToSeconds(date), 38797261u);

    // 0xAB shows that the conversion leaves the reserved byte as it finds it.
    DateTime back{0xAB, 0, 0, 0, 0, 0, 0};
    SecondsToDate(38797261, back);
    EXPECT_EQ(back.mReserved, 0xAB);
    EXPECT_EQ(back.mSecond, 1);
    EXPECT_EQ(back.mMinute, 1);
    EXPECT_EQ(back.mHour, 1);
    EXPECT_EQ(back.mDay, 1);
    EXPECT_EQ(back.mMonth, 1);
    EXPECT_EQ(back.mYear, 1);
}

TEST(DateTime, LargestFieldsRoundTripAndOrder)
{
    DateTime lastOfYear{0, 59, 59, 23, 31, 12, 2004};
    DateTime nextYear{0, 0, 0, 0, 1, 1, 2005};
    uint64_t a = DateToSeconds(lastOfYear);
    uint64_t b = DateToSeconds(nextYear);
    EXPECT_LT(a, b);
    DateTime back{};
    SecondsToDate(a, back);
    EXPECT_EQ(std::memcmp(&back, &lastOfYear, sizeof(DateTime)), 0);
}

TEST(DateTime, PlatformLayout)
{
    DateTime date{0, 10, 20, 30, 4, 5, 0x07D4};
    unsigned char bytes[8];
    std::memcpy(bytes, &date, sizeof(bytes));
    // The year 0x07D4 lies low byte first.
    const unsigned char expected[8] = {0, 10, 20, 30, 4, 5, 0xD4, 0x07};
    EXPECT_EQ(std::memcmp(bytes, expected, 8), 0);
}

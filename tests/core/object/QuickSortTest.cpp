#include "core/object/QuickSort.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
// -1 stands for an element that compares equal to every element.
constexpr int W = -1;

bool Less(int a, int b)
{
    return a != W && b != W && a < b;
}
} // namespace

TEST(QuickSort, FollowsItsExactSteps)
{
    struct Case
    {
        std::vector<int> input;
        std::vector<int> sorted;
    };
    for (const Case& c : {
             Case{{}, {}},
             Case{{7}, {7}},
             Case{{2, 1}, {1, 2}},
             Case{{5, 3, 9, 1, 1, 8, 0}, {0, 1, 1, 3, 5, 8, 9}},
             // With elements equal to everything the result is that of these steps and pivots, no other.
             Case{{3, W, 1, 2}, {1, 2, W, 3}},
             Case{{5, W, 4, W, 3, 2, 1, W, 0}, {W, 0, 1, 4, W, W, 2, 3, 5}},
         })
    {
        std::vector<int> values = c.input;
        if (!values.empty())
        {
            QuickSort(values.data(), 0, static_cast<int>(values.size()) - 1, &Less);
        }
        EXPECT_EQ(values, c.sorted);
    }
}

TEST(QuickSort, LargeRangesOfEqualElementsStayShallow)
{
    std::vector<int> values(100000, 4);
    values[500] = 1;
    QuickSort(values.data(), 0, static_cast<int>(values.size()) - 1, &Less);
    EXPECT_EQ(values[0], 1);
    EXPECT_EQ(values.back(), 4);
}

TEST(QuickSort, EqualRangesTakeTheStepsOfTheComparingSort)
{
    // Elements are told apart by their values, but the comparison calls every pair equal: the order that results is
    // that of the pivots and swaps alone.
    auto never = [](int, int) { return false; };
    for (int count = 0; count <= 300; ++count)
    {
        SCOPED_TRACE(count);
        std::vector<int> compared(static_cast<size_t>(count));
        for (int i = 0; i < count; ++i)
        {
            compared[static_cast<size_t>(i)] = (i * 7919) % (count + 1);
        }
        std::vector<int> equal = compared;
        if (count > 0)
        {
            QuickSort(compared.data(), 0, count - 1, never);
            QuickSortEqual(equal.data(), 0, count - 1);
        }
        ASSERT_EQ(equal, compared);
    }
    std::vector<int> large(20000);
    for (size_t i = 0; i < large.size(); ++i)
    {
        large[i] = static_cast<int>(i);
    }
    std::vector<int> equal = large;
    QuickSort(large.data(), 0, static_cast<int>(large.size()) - 1, never);
    QuickSortEqual(equal.data(), 0, static_cast<int>(equal.size()) - 1);
    EXPECT_EQ(equal, large);
}

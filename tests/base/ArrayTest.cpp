/*
 * Adds 48 integers one at a time and compares the series of capacities the array passes through
 * with the expected one.
 */
#include "base/Array.h"

#include <gtest/gtest.h>

TEST(Array, GrowsByAnEighthPlusTwo)
{
    Array<int> array;
    std::vector<int> capacities;
    for (int i = 0; i < 48; ++i)
    {
        int before = array.GetCapacity();
        array.Add(i);
        if (array.GetCapacity() != before)
        {
            capacities.push_back(array.GetCapacity());
        }
    }
    EXPECT_EQ(capacities, (std::vector<int>{3, 6, 9, 13, 17, 22, 27, 33, 40, 48}));
}

/*
 * Inserts a single pair and reads its value back through Find.
 */
#include "base/HashMap.h"
#include <gtest/gtest.h>
TEST(HashMap, Compiles)
{
    HashMap<uint32_t, int> map;
    map.Insert(1, 2);
    EXPECT_EQ(*map.Find(1), 2);
}

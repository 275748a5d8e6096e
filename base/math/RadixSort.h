#pragma once

#include <cstdint>

// The two counter tables of a sort, supplied by the caller so that a sort allocates nothing. They must be zero when
// a sort starts.
struct SortCounters
{
    int32_t mCounts[2][256];
};

// Orders the indices 0..n-1 of n 16-bit keys (each the upper half of a float's bits) by the value of the float the
// key stands for, ascending, in two passes: through scratch by the low byte, back into result by the high byte.
// Equal positive keys keep their input order, equal negative keys come out reversed. result and scratch hold n
// indices each.
void RadixSort16(int32_t* result, SortCounters& counters, int32_t* scratch, const uint16_t* keysBegin,
                 const uint16_t* keysEnd);

#include "base/math/RadixSort.h"

void RadixSort16(int32_t* result, SortCounters& counters, int32_t* scratch, const uint16_t* keysBegin,
                 const uint16_t* keysEnd)
{
    int32_t n = int32_t(keysEnd - keysBegin);
    int32_t* low = counters.mCounts[0];
    int32_t* high = counters.mCounts[1];
    for (int32_t i = 0; i < n; ++i)
    {
        result[i] = i;
        ++low[keysBegin[i] & 0xFF];
        ++high[keysBegin[i] >> 8];
    }

    int32_t start = 0;
    for (int b = 0; b < 256; ++b)
    {
        int32_t count = low[b];
        low[b] = start;
        start += count;
    }

    // Negative floats first, the largest magnitude (highest byte) first, each bucket filled from its end so that
    // larger low bytes (larger magnitudes) come first; then the positive buckets in ascending order from their start.
    int32_t end = 0;
    for (int b = 255; b >= 128; --b)
    {
        end += high[b];
        high[b] = end - 1;
    }
    start = end;
    for (int b = 0; b < 128; ++b)
    {
        int32_t count = high[b];
        high[b] = start;
        start += count;
    }

    for (int32_t i = 0; i < n; ++i)
    {
        int32_t index = result[i];
        scratch[low[keysBegin[index] & 0xFF]++] = index;
    }
    for (int32_t i = 0; i < n; ++i)
    {
        int32_t index = scratch[i];
        int b = keysBegin[index] >> 8;
        result[high[b]] = index;
        high[b] += b >= 128 ? -1 : 1;
    }
}

#pragma once

#include <cstdint>
#include <utility>

// The engine's quicksort over an inclusive range [first, last], with less(a, b) true when a goes before b. The pivot
// is drawn by a linear congruential generator whose state starts at 0 for every sort, so where the comparison is not
// a strict order (elements that it calls equal to everything) the result follows from exactly these steps. The
// object database orders objects for delivery with it, and attribute layouts are matched with it.

template <typename T, typename Less>
void QuickSortRange(T* elements, int first, int last, Less& less, uint32_t& state)
{
    // The upper part is sorted by the loop, after the lower part's recursion: the same order of steps as two
    // recursive calls, with the stack bounded by the lower parts.
    while (last - first >= 1)
    {
        state = state * 1664525u + 1013904223u;
        uint32_t span = static_cast<uint32_t>(last - first);
        std::swap(elements[first], elements[first + static_cast<int>((state >> 8) % span)]);

        // The pivot stays at `last` until the partition ends.
        const T& pivot = elements[last];
        int i = first - 1;
        int j = last;
        while (true)
        {
            if (i < j)
            {
                ++i;
                while (less(elements[i], pivot) && i < j)
                {
                    ++i;
                }
            }
            if (i < j)
            {
                --j;
                while (less(pivot, elements[j]) && i < j)
                {
                    --j;
                }
            }
            if (i >= j)
            {
                break;
            }
            std::swap(elements[i], elements[j]);
        }
        std::swap(elements[last], elements[i]);
        QuickSortRange(elements, first, i - 1, less, state);
        first = i + 1;
    }
}

template <typename T, typename Less>
void QuickSort(T* elements, int first, int last, Less less)
{
    uint32_t state = 0;
    QuickSortRange(elements, first, last, less, state);
}

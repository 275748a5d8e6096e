#pragma once

#include <algorithm>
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

// The steps QuickSortRange takes when the comparison is false for every pair (every element equal to every other),
// taken without calling it: the same pivots from the same generator state and the same swaps, so the same order. With
// no comparison to stop them, the two indexes of a partition step towards each other one by one and swap as they go,
// which reverses the range below the pivot; they meet in its middle, where the pivot goes.
template <typename T>
void QuickSortEqualRange(T* elements, int first, int last, uint32_t& state)
{
    while (last - first >= 1)
    {
        state = state * 1664525u + 1013904223u;
        uint32_t span = static_cast<uint32_t>(last - first);
        std::swap(elements[first], elements[first + static_cast<int>((state >> 8) % span)]);
        std::reverse(elements + first, elements + last);
        int middle = first + static_cast<int>(span / 2);
        std::swap(elements[last], elements[middle]);
        QuickSortEqualRange(elements, first, middle - 1, state);
        first = middle + 1;
    }
}

// QuickSort of a range whose elements all compare equal.
template <typename T>
void QuickSortEqual(T* elements, int first, int last)
{
    uint32_t state = 0;
    QuickSortEqualRange(elements, first, last, state);
}

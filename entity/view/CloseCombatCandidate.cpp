/*
 * Partitions the candidates around the last one's key and recurses on both sides; the generator
 * state is passed by reference through the recursion.
 */
#include "entity/view/CloseCombatCandidate.h"

#include <cstdint>
#include <utility>

namespace
{

void SortRange(CloseCombatCandidate* first, int count, uint32_t& state)
{
    if (count < 2)
    {
        return;
    }
    state = state * 1664525u + 1013904223u;
    std::swap(first[0], first[(state >> 8) % uint32_t(count - 1)]);
    const int last = count - 1;
    const float key = first[last].mKey;
    int front = 0;
    int back = last - 1;
    for (;;)
    {
        while (front < last && first[front].mKey < key)
        {
            ++front;
        }
        while (back > front && first[back].mKey > key)
        {
            --back;
        }
        if (front >= back)
        {
            break;
        }
        std::swap(first[front], first[back]);
        ++front;
        --back;
    }
    // Here front is the pivot's final place. With keys 1, 3, 2 and pivot 2, both indices stop at
    // 1, and this swap gives 1, 2, 3. Neither recursion includes the pivot, so the ranges shrink.
    std::swap(first[front], first[last]);
    SortRange(first, front, state);
    SortRange(first + front + 1, last - front, state);
}

} // namespace

void SortCloseCombatCandidates(CloseCombatCandidate* first, CloseCombatCandidate* end)
{
    if (first == nullptr || end == nullptr || end - first < 2)
    {
        return;
    }
    uint32_t state = 0;
    SortRange(first, int(end - first), state);
}

#include "game/description/ActorStatistics.h"
#include "ui/hud/PlayerHud.h"

#include <utility>

namespace
{
int32_t ScoreOf(const ActorStatistics* statistics)
{
    return statistics->GetScore();
}

// One partition of [first, last] around the element at last after a seeded exchange brings a chosen one to first;
// the split point.
int Partition(Array<ActorStatistics*>& rows, int first, int last, uint32_t& seed)
{
    seed = seed * 1664525u + 1013904223u;
    std::swap(rows[first], rows[first + int((seed >> 8) % uint32_t(last - first))]);
    const int32_t pivot = ScoreOf(rows[last]);
    int i = first - 1;
    int j = last;
    for (;;)
    {
        while (++i < j && ScoreOf(rows[i]) > pivot)
        {
        }
        while (--j > i && ScoreOf(rows[j]) < pivot)
        {
        }
        if (i >= j)
        {
            break;
        }
        std::swap(rows[i], rows[j]);
    }
    std::swap(rows[i], rows[last]);
    return i;
}

void Sort(Array<ActorStatistics*>& rows, int first, int last, uint32_t& seed)
{
    if (last - first < 1)
    {
        return;
    }
    const int split = Partition(rows, first, last, seed);
    Sort(rows, first, split - 1, seed);
    Sort(rows, split + 1, last, seed);
}
} // namespace

void PlayerHud::SortActorsByScore(Array<ActorStatistics*>& rows)
{
    // The seed starts again for every sort, so one order in gives one order out, equal scores included.
    uint32_t seed = 0;
    Sort(rows, 0, rows.GetCount() - 1, seed);
}

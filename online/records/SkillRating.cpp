#include "online/records/SkillRating.h"

namespace
{

// Indexed by the rank number; each key ends in the blank that parts the title from the name.
const char* const kRankTitleKeys[kMaxTitledRank + 1] = {
    "$Online.Rank0$ ",  "$Online.Rank0$ ",  "$Online.Rank1$ ",  "$Online.Rank2$ ",  "$Online.Rank3$ ",
    "$Online.Rank4$ ",  "$Online.Rank5$ ",  "$Online.Rank6$ ",  "$Online.Rank7$ ",  "$Online.Rank8$ ",
    "$Online.Rank9$ ",  "$Online.Rank10$ ", "$Online.Rank11$ ", "$Online.Rank12$ ", "$Online.Rank13$ ",
    "$Online.Rank14$ ", "$Online.Rank15$ ",
};

int32_t PointsWon(int32_t difference)
{
    if (difference >= 500 || difference < -1000)
    {
        return 0;
    }
    if (difference >= 0)
    {
        // 0..99 gives 10, down by 2 for every further 100 points.
        return 10 - 2 * (difference / 100);
    }
    if (difference >= -300)
    {
        // -100..-1 gives 12, -200..-101 14, -300..-201 16.
        return 12 + 2 * ((-difference - 1) / 100);
    }
    if (difference >= -500)
    {
        return 20;
    }
    if (difference >= -900)
    {
        // -600..-501 gives 25, up by 5 for every further 100 points.
        return 25 + 5 * ((-difference - 501) / 100);
    }
    return 50;
}

int32_t Clamp(int32_t rating)
{
    return rating < 0 ? 0 : (rating > kMaxSkillRating ? kMaxSkillRating : rating);
}

} // namespace

void ExchangeSkillRating(int32_t& own, int32_t& other)
{
    const int64_t difference = static_cast<int64_t>(own) - other;
    const int32_t points = difference < -1000 || difference >= 500 ? 0 : PointsWon(static_cast<int32_t>(difference));
    own = Clamp(static_cast<int32_t>(static_cast<int64_t>(own) + points));
    other = Clamp(static_cast<int32_t>(static_cast<int64_t>(other) - points));
}

int32_t RankOfSkillRating(int32_t rating)
{
    int32_t rank = 0;
    if (rating <= 500)
    {
        if (rating >= 150)
        {
            rank = 1 + (rating - 150) / 50;
        }
    }
    else
    {
        rank = 8;
        if (rating >= 650)
        {
            rank += 1 + (rating - 650) / 50;
        }
    }
    return rank + 1;
}

const char* GetRankTitleKey(int32_t rank)
{
    if (rank < 0)
    {
        rank = 0;
    }
    return kRankTitleKeys[rank > kMaxTitledRank ? kMaxTitledRank : rank];
}

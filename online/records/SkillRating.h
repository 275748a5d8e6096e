#pragma once

#include <cstdint>

// The skill rating of an online player (0..1000) and the rank it earns. A kill moves points from the victim to the
// killer, more the stronger the victim is against the killer, none when the gap is too wide either way; objectives
// are rated against a fixed rating of their own.

constexpr int32_t kMaxSkillRating = 1000;
// The rating an enemy objective stands for when destroyed.
constexpr int32_t kObjectiveSkillRating = 500;
// The highest rank with a title of its own; a rating of 1000 earns rank 17, shown with the title of 16.
constexpr int32_t kMaxTitledRank = 16;

// Moves the points of a win of the own rating over the other, then keeps both within 0..1000 (also when nothing
// moved).
void ExchangeSkillRating(int32_t& own, int32_t& other);
// The rank of a rating: 1 below 150, one more per 50 points up to 8, 9 from 500 to 649, 10 at 650 and one more per
// 50 points, 17 at 1000.
int32_t RankOfSkillRating(int32_t rating);
// The untranslated title key of a rank ("$Online.Rank0$ " for ranks 0 and 1, "$Online.Rank3$ " for rank 4); ranks
// beyond the table take its last title, ranks below 0 its first.
const char* GetRankTitleKey(int32_t rank);

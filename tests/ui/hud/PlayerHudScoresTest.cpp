#include "game/description/ActorStatistics.h"
#include "tests/support/SystemReportCapture.h"
#include "ui/hud/PlayerHud.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{

// Statistics rows with these kills (the score), each named by its index in the input order.
class ScoreSortTest : public ::testing::Test
{
protected:
    Array<ActorStatistics*> Rows(const std::vector<int>& kills)
    {
        mHeld.clear();
        Array<ActorStatistics*> rows;
        for (int k : kills)
        {
            mHeld.emplace_back(new ActorStatistics());
            mHeld.back()->mKills = k;
            rows.Add(mHeld.back().Get());
        }
        return rows;
    }
    // The input index of each row, in the rows' order.
    std::vector<int> Order(const Array<ActorStatistics*>& rows) const
    {
        std::vector<int> order;
        for (ActorStatistics* row : rows)
        {
            for (size_t i = 0; i < mHeld.size(); ++i)
            {
                if (mHeld[i].Get() == row)
                {
                    order.push_back(int(i));
                }
            }
        }
        return order;
    }

    SystemReportCapture mReports;
    std::vector<Counted<ActorStatistics>> mHeld;
};

TEST_F(ScoreSortTest, TheHighestScoreComesFirstAndOneInputOrderGivesOneResult)
{
    const std::vector<std::vector<int>> inputs = {
        {}, {7}, {1, 2}, {3, 1, 2, 5, 4}, {5, 5, 5, 5}, {2, 9, 2, 9, 2, 0, 9, 4, 4, 1, 7, 7, 3, 8, 8, 6, 2, 5, 0, 9},
    };
    for (const std::vector<int>& kills : inputs)
    {
        SCOPED_TRACE(kills.size());
        Array<ActorStatistics*> rows = Rows(kills);
        PlayerHud::SortActorsByScore(rows);
        ASSERT_EQ(rows.GetCount(), int(kills.size()));
        for (int i = 1; i < rows.GetCount(); ++i)
        {
            EXPECT_GE(rows[i - 1]->GetScore(), rows[i]->GetScore()) << i;
        }
        const std::vector<int> first = Order(rows);
        // The same input order again, ties included, sorts to the same rows in the same order: the seed starts
        // again for every sort.
        for (int run = 0; run < 3; ++run)
        {
            Array<ActorStatistics*> again;
            for (size_t i = 0; i < mHeld.size(); ++i)
            {
                again.Add(mHeld[i].Get());
            }
            PlayerHud::SortActorsByScore(again);
            EXPECT_EQ(Order(again), first);
        }
    }
}

} // namespace

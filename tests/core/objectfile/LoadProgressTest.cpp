#include "core/objectfile/LoadProgress.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace
{

std::vector<std::pair<float, bool>>& Calls()
{
    static std::vector<std::pair<float, bool>> calls;
    return calls;
}

void Record(LoadProgress* progress, bool forced)
{
    Calls().emplace_back(progress->GetCurrent(), forced);
}

class LoadProgressTest : public testing::Test
{
protected:
    void SetUp() override { Calls().clear(); }
};

} // namespace

TEST_F(LoadProgressTest, ConstructionReportsOnceForced)
{
    LoadProgress progress(&Record, 7, "level", 10.0f, 20.0f, 0.5f);
    ASSERT_EQ(Calls().size(), 1u);
    EXPECT_EQ(Calls()[0], std::make_pair(10.0f, true));
    EXPECT_EQ(progress.GetUserData(), 7u);
    LoadProgress plain("plain");
    EXPECT_EQ(plain.GetStep(), 0.1f);
    ASSERT_EQ(plain.GetStages().GetCount(), 1);
    EXPECT_EQ(plain.GetStages()[0].mTo, 100.0f);
}

TEST_F(LoadProgressTest, UnforcedReportsNeedGrowthBeyondTheStep)
{
    LoadProgress progress(&Record, 0, "level", 0.0f, 1.0f, 0.1f);
    Calls().clear();
    progress.Update(0.1f, 1.0f);
    EXPECT_TRUE(Calls().empty()) << "0 + 0.1 is not below 0.1";
    progress.Update(0.15f, 1.0f);
    ASSERT_EQ(Calls().size(), 1u);
    EXPECT_EQ(Calls()[0], std::make_pair(0.15f, false));
    // A value that falls is not reported until it passes the last report by a step again.
    progress.Update(0.05f, 1.0f);
    progress.Update(0.2f, 1.0f);
    EXPECT_EQ(Calls().size(), 1u);
    progress.Update(0.3f, 1.0f);
    EXPECT_EQ(Calls().size(), 2u);
}

TEST_F(LoadProgressTest, StagesCoverAFractionFromTheCurrentValueClampedToTheEnclosingOne)
{
    struct Case
    {
        float current;
        float from;
        float to;
    };
    for (const Case& c : {Case{40.0f, 40.0f, 90.0f}, Case{80.0f, 80.0f, 100.0f}})
    {
        LoadProgress progress(&Record, 0, "level", 0.0f, 100.0f, 0.1f);
        progress.Update(c.current, 100.0f);
        Calls().clear();
        progress.PushStage("part", 0.5f);
        ASSERT_EQ(progress.GetStages().GetCount(), 2);
        EXPECT_EQ(progress.GetStages()[1].mFrom, c.from);
        EXPECT_EQ(progress.GetStages()[1].mTo, c.to);
        EXPECT_TRUE(Calls().back().second);
        // More done than the total reports the stage's end, not more.
        progress.Update(3.0f, 2.0f);
        EXPECT_EQ(progress.GetCurrent(), c.to);
        // Nothing to do counts as done, not as a division by zero.
        progress.Update(0.0f, 0.0f);
        EXPECT_EQ(progress.GetCurrent(), c.to);
        progress.Update(0.0f, 1.0f);
        progress.PopStage();
        EXPECT_EQ(progress.GetCurrent(), c.to);
        EXPECT_EQ(Calls().back(), std::make_pair(c.to, true));
        EXPECT_EQ(progress.GetStages().GetCount(), 1);
    }
}

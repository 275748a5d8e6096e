#include "entity/core/EntityFlags.h"
#include "entity/core/EntityManager.h"
#include "game/description/ActorStatistics.h"
#include "tests/support/SystemReportCapture.h"
#include "tests/ui/hud/PlayerHudFixture.h"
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

// The level's entities for the score panel: actors with their flags, statistics (or none) and names.
class ScorePanelTest : public ::testing::Test
{
protected:
    struct Player
    {
        const char* mName;
        uint32_t mFlags;
        int32_t mKills;
        int32_t mPoints;
        bool mStatistics;
    };
    Actor* Add(const Player& player)
    {
        Counted<Actor> actor(new Actor());
        actor->SetName(String(player.mName));
        actor->SetFlags(player.mFlags);
        if (player.mStatistics)
        {
            mStatistics.emplace_back(new ActorStatistics());
            ActorStatistics& statistics = *mStatistics.back();
            statistics.mKills = player.mKills;
            statistics.mPoints = player.mPoints;
            statistics.mDeaths = 3;
            statistics.mHeadShots = 1;
            statistics.SetOwner(actor.Get());
            actor->SetStatistics(&statistics);
        }
        mEntities->AddObject(actor.Get());
        return actor.Get();
    }
    // 512 x 448, text 16 px high, columns 40 px apart.
    ScorePanelInput Input(int32_t mode, float height = 448.0f) const
    {
        ScorePanelInput input;
        input.mViewportHeight = height;
        input.mTextSize = 16.0f;
        input.mColumnUnit = 40.0f;
        input.mGameMode = mode;
        input.mEntities = mEntities.Get();
        return input;
    }
    // The rows' names (the texts that start at their x) in the panel's order, with the x they start at.
    static std::vector<std::string> Names(const ScorePanel& panel)
    {
        std::vector<std::string> names;
        for (const HudText& text : panel.mTexts)
        {
            if (text.mAlign == 1)
            {
                char line[96];
                std::snprintf(line, sizeof(line), "%s at (%g, %g) rgb %d %d %d", text.mText.GetText(), text.mX, text.mY,
                              text.mColour.GetRed(), text.mColour.GetGreen(), text.mColour.GetBlue());
                names.emplace_back(line);
            }
        }
        return names;
    }
    static size_t CountText(const ScorePanel& panel, const char* wanted)
    {
        size_t count = 0;
        for (const HudText& text : panel.mTexts)
        {
            count += std::string(text.mText.GetText()) == wanted ? 1 : 0;
        }
        return count;
    }

    SystemReportCapture mReports;
    std::vector<Counted<ActorStatistics>> mStatistics;
    Counted<EntityManager> mEntities{new EntityManager()};
};

constexpr uint32_t kUcf = kEntityActor | kEntityUCF;
constexpr uint32_t kDraskari = kEntityActor | kEntityDraskari;
constexpr uint32_t kHostile = kEntityActor | kEntityEnemy;

// Deathmatch lists the all-hostile actors with statistics in one table, best first, the local player's row tinted;
// an actor without statistics, an object and another faction stay out.
TEST_F(ScorePanelTest, DeathmatchListsTheHostileActorsBestFirstInOneTable)
{
    Add({"Ash", kHostile, 2, 0, true});
    const Actor* local = Add({"Birch", kHostile, 1, 4, true});
    Add({"Cedar", kHostile, 9, 0, false});
    Add({"Dune", kEntityObject | kEntityEnemy, 9, 0, true});
    Add({"Elm", kUcf, 9, 0, true});
    Add({"Fir", kHostile, 7, 1, true});
    ScorePanelInput input = Input(kGameModeDeathmatch);
    input.mLocalActor = local;
    ScorePanel panel;
    PlayerHud::LayoutScorePanel(input, panel);
    // The box: 90 % of the viewport, centred, deep blue at three quarters.
    EXPECT_NEAR(panel.mBox.mX0, 25.6f, 1e-4f);
    EXPECT_NEAR(panel.mBox.mY0, 22.4f, 1e-4f);
    EXPECT_NEAR(panel.mBox.mX1, 486.4f, 1e-4f);
    EXPECT_NEAR(panel.mBox.mY1, 425.6f, 1e-4f);
    EXPECT_EQ(panel.mBoxColour.GetAlpha(), 191);
    ASSERT_FALSE(panel.mTexts.IsEmpty());
    EXPECT_STREQ(panel.mTexts[0].mText.GetText(), "Deathmatch");
    EXPECT_FLOAT_EQ(panel.mTexts[0].mX, 256.0f);
    EXPECT_NEAR(panel.mTexts[0].mY, 30.4f, 1e-4f);
    // The table at (bx + 10, by + sz/2 + 1.5 sz), its rows one text line apart below the header.
    EXPECT_EQ(Names(panel),
              (std::vector<std::string>{"Fir at (35.6, 70.4) rgb 153 153 153", "Birch at (35.6, 86.4) rgb 204 204 153",
                                        "Ash at (35.6, 102.4) rgb 153 153 153"}));
    EXPECT_EQ(CountText(panel, "Headshots"), 1u);
    EXPECT_EQ(CountText(panel, "UCF : 0"), 0u) << "no team scores";
    // Fir's row: score 8, special 1, kills 7, headshots 1, deaths 3, centred at the right edge less 4.5 u to 0.5 u.
    const struct
    {
        const char* mText;
        float mX;
    } columns[] = {{"8", 296.4f}, {"1", 336.4f}, {"7", 376.4f}, {"1", 416.4f}, {"3", 456.4f}};
    int index = -1;
    for (int i = 0; i < panel.mTexts.GetCount(); ++i)
    {
        index = std::string(panel.mTexts[i].mText.GetText()) == "Fir" ? i : index;
    }
    ASSERT_GE(index, 0);
    ASSERT_GE(panel.mTexts.GetCount(), index + 6);
    for (int c = 0; c < 5; ++c)
    {
        SCOPED_TRACE(c);
        const HudText& text = panel.mTexts[index + 1 + c];
        EXPECT_STREQ(text.mText.GetText(), columns[c].mText);
        EXPECT_NEAR(text.mX, columns[c].mX, 1e-3f);
        EXPECT_EQ(text.mAlign, 0);
    }
}

// The other game types show both team scores and one table per faction.
TEST_F(ScorePanelTest, TeamGamesSplitTheTablesByFactionUnderTheTeamScores)
{
    Add({"Ash", kUcf, 2, 0, true});
    Add({"Birch", kDraskari, 5, 0, true});
    Add({"Cedar", kUcf, 3, 0, true});
    Add({"Dune", kHostile, 9, 0, true});
    ScorePanelInput input = Input(kGameModeTeamDeathmatch);
    input.mUcfScore = 7;
    input.mDraskariScore = 3;
    ScorePanel panel;
    PlayerHud::LayoutScorePanel(input, panel);
    ASSERT_GE(panel.mTexts.GetCount(), 3);
    EXPECT_STREQ(panel.mTexts[0].mText.GetText(), "Team deathmatch");
    // Each score centred on its half, whose tables are BW/2 - 20 wide.
    EXPECT_STREQ(panel.mTexts[1].mText.GetText(), "UCF : 7");
    EXPECT_NEAR(panel.mTexts[1].mX, 140.8f, 1e-4f);
    EXPECT_STREQ(panel.mTexts[2].mText.GetText(), "Draskari : 3");
    EXPECT_NEAR(panel.mTexts[2].mX, 371.2f, 1e-4f);
    EXPECT_NEAR(panel.mTexts[2].mY, 54.4f, 1e-4f);
    EXPECT_EQ(Names(panel),
              (std::vector<std::string>{"Cedar at (35.6, 94.4) rgb 153 153 153", "Ash at (35.6, 110.4) rgb 153 153 153",
                                        "Birch at (266, 94.4) rgb 153 153 153"}));
    EXPECT_EQ(CountText(panel, "Points"), 2u);
}

// Only the rows that fit under the header are listed, the best ones; a box too low for two lines has the header
// alone.
TEST_F(ScorePanelTest, RowsThatDoNotFitAreLeftOutAndALowBoxShowsTheHeaderAlone)
{
    for (const Player& player : {Player{"Ash", kHostile, 1, 0, true}, Player{"Birch", kHostile, 5, 0, true},
                                 Player{"Cedar", kHostile, 3, 0, true}, Player{"Dune", kHostile, 4, 0, true},
                                 Player{"Elm", kHostile, 2, 0, true}})
    {
        Add(player);
    }
    const struct
    {
        float mViewportHeight;
        size_t mRows;
    } cases[] = {{448.0f, 5}, {120.0f, 3}, {60.0f, 0}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.mViewportHeight);
        ScorePanel panel;
        PlayerHud::LayoutScorePanel(Input(kGameModeDeathmatch, c.mViewportHeight), panel);
        const std::vector<std::string> names = Names(panel);
        ASSERT_EQ(names.size(), c.mRows);
        EXPECT_EQ(CountText(panel, "Deaths"), 1u);
        if (c.mRows != 0)
        {
            EXPECT_EQ(names[0].rfind("Birch", 0), 0u);
            EXPECT_EQ(names.back().rfind(c.mRows == 3 ? "Cedar" : "Ash", 0), 0u);
        }
    }
}

// The HUD draws the panel while the score byte is set, in its own colours whatever the HUD's fade.
TEST_F(PlayerHudTest, TheScorePanelShowsWhileItsByteIsSetAndIgnoresTheFade)
{
    PlayerHud::SetFade(mHud.Get(), 1.0f);
    mView->GetHudState()->mFrameFlag2 = 1;
    Frame(0.0f);
    EXPECT_EQ(CountWith(gTranscript, "text \"Story\" at (256, "), 1u);
    EXPECT_EQ(CountWith(gTranscript, "text \"Points\""), 2u) << "two tables outside Deathmatch";
    EXPECT_EQ(CountWith(gTranscript, "alpha 255"), gTranscript.size());
    mView->GetHudState()->mFrameFlag2 = 0;
    gTranscript.clear();
    Frame(0.0f);
    EXPECT_TRUE(gTranscript.empty());
}

} // namespace

/*
 * Drives a player's online statistics the way the game does, by sending them kill, death and
 * objective messages, and checks the counts, ratings and ranks that follow. The fixture links one
 * UCF player with its statistics, and tests add victims with statistics of their own where ratings
 * are to move. Other tests cover the play timer, the attribute texts, the binary record and the
 * calls made from menu scripts. Counts for the current game and for the lifetime are held apart,
 * and several tests depend on that difference.
 */
#include "online/records/OnlinePlayerStats.h"

#include "base/containers/Counted.h"
#include "core/object/ClassRegistry.h"
#include "core/script/CoreScript.h"
#include "entity/actor/Actor.h"
#include "entity/core/EntityFlags.h"
#include "entity/core/GameEventMessages.h"
#include "game/description/PlayerEntry.h"
#include "online/OnlineLibrary.h"
#include "online/records/SkillRating.h"
#include "tests/support/RecordingTalvexSession.h"
#include "tests/support/ScriptTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace online_stats_test
{

// Victims of the classes the statistics tell apart by name.
class HumanoidActor : public Actor
{
    DROVMARK_DECLARE_CLASS(HumanoidActor)
};
class DestructibleObjectiveInstance : public Actor
{
    DROVMARK_DECLARE_CLASS(DestructibleObjectiveInstance)
};
// Of the objective's kind, but not exactly its class.
class DerivedObjective : public DestructibleObjectiveInstance
{
    DROVMARK_DECLARE_CLASS(DerivedObjective)
};

DROVMARK_DEFINE_CLASS(HumanoidActor, Actor) {}
DROVMARK_DEFINE_CLASS(DestructibleObjectiveInstance, Actor) {}
DROVMARK_DEFINE_CLASS(DerivedObjective, DestructibleObjectiveInstance) {}

} // namespace online_stats_test

namespace
{

using online_stats_test::DerivedObjective;
using online_stats_test::DestructibleObjectiveInstance;
using online_stats_test::HumanoidActor;

// A UCF player with online statistics, on a machine that decides kills (no network game runs).
class OnlinePlayerStatsTest : public ::testing::Test
{
protected:
    // Registers the online classes before any object is made, then links both ways: the statistics
    // know their owner, whose faction decides between enemy and team mate, and the owner knows its
    // statistics.
    OnlinePlayerStatsTest()
    {
        RegisterOnline();
        mOwner.Reset(new HumanoidActor());
        mOwner->SetFlags(kEntityActor | kEntityPlayer | kEntityUCF);
        mStatistics.Reset(new OnlinePlayerStats());
        mStatistics->SetOwner(mOwner.Get());
        mOwner->SetStatistics(mStatistics.Get());
    }
    // Unlinks the pair while both handles still hold their objects. The members are released
    // afterwards in reverse order, the statistics before the owner.
    ~OnlinePlayerStatsTest() override { mOwner->SetStatistics(nullptr); }

    // A player of the faction whose statistics are online ones.
    Counted<Actor> NewPlayer(uint32_t faction, Counted<OnlinePlayerStats>& statistics)
    {
        // The caller receives both handles and must unlink them with SetStatistics(nullptr) when
        // done, since the fixture's destructor does that for mOwner alone.
        Counted<Actor> actor(new HumanoidActor());
        actor->SetFlags(kEntityActor | kEntityPlayer | faction);
        statistics.Reset(new OnlinePlayerStats());
        statistics->SetOwner(actor.Get());
        actor->SetStatistics(statistics.Get());
        return actor;
    }

    // Only the killer's statistics get the message. A change in the victim's rating therefore
    // comes from the killer's handling of it, not from a message to the victim.
    void Kill(Entity* victim, int32_t zone = MsgHasKilledEntity::kNoZone)
    {
        MsgHasKilledEntity message;
        message.mVictim = victim;
        message.mZone = zone;
        mStatistics->SendMessage(message);
    }

    Counted<Actor> mOwner;
    Counted<OnlinePlayerStats> mStatistics;
};

TEST_F(OnlinePlayerStatsTest, IsRegisteredAndMadeForEveryPlayerEntry)
{
    ClassDescriptor* descriptor = ClassRegistry::FindClass(String("OnlinePlayerStats"));
    ASSERT_EQ(descriptor, &OnlinePlayerStats::StaticClassDescriptor);
    EXPECT_EQ(OnlinePlayerStats::StaticClassDescriptor.GetClassFlags(), 0x100u);
    // Made after the fixture has registered the online classes. The entry comes with statistics of
    // the online class without the test asking for them.
    PlayerEntry entry;
    ASSERT_NE(entry.mStatistics.Get(), nullptr);
    EXPECT_EQ(entry.mStatistics->GetClassDescriptor(), &OnlinePlayerStats::StaticClassDescriptor);
}

TEST_F(OnlinePlayerStatsTest, ANewPlayerStartsAsThePartSays)
{
    EXPECT_EQ(mStatistics->mPlayerId, -1);
    EXPECT_EQ(mStatistics->mStatus, kPlayerDisconnected);
    EXPECT_EQ(mStatistics->mAwards, AwardList{});
    // An empty list holds -1 in its first id, not 0. This differs from the list left by setting
    // the attribute from a text, which holds zeros.
    EXPECT_EQ(mStatistics->mAwards.mIds[0], -1);
    EXPECT_FALSE(mStatistics->IsPlayTimerRunning());
    EXPECT_EQ(mStatistics->mScoreObject, -1);
    EXPECT_EQ(mStatistics->GetRank(), 0);
}

TEST_F(OnlinePlayerStatsTest, KillsOfPlayersExchangeRatings)
{
    struct Case
    {
        int32_t mKiller;
        int32_t mVictim;
        int32_t mKillerAfter;
        int32_t mVictimAfter;
    };
    // A win over a stronger player moves more: 400 beating 1000 moves 25 points, 995 beating 980
    // moves 10. Beating a far weaker one moves none, as 1000 against 450 shows. Each side is held
    // within 0 to 1000 by itself: 995 gains only 5 before reaching 1000 while the victim still
    // loses 10, and a victim at 0 stays there while the killer gains 10.
    const Case cases[] = {
        {400, 1000, 425, 975}, {1000, 450, 1000, 450}, {995, 980, 1000, 970}, {0, 0, 10, 0}, {500, 0, 500, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.mKiller) + " kills " + std::to_string(c.mVictim));
        Counted<OnlinePlayerStats> victimStatistics;
        Counted<Actor> victim = NewPlayer(kEntityDraskari, victimStatistics);
        mStatistics->mRating = c.mKiller;
        // The killer's statistics are shared by all the cases, so the total is cleared for each to
        // be able to expect exactly 1.
        mStatistics->mTotalKills = 0;
        victimStatistics->mRating = c.mVictim;
        Kill(victim.Get());
        EXPECT_EQ(mStatistics->mRating, c.mKillerAfter);
        EXPECT_EQ(victimStatistics->mRating, c.mVictimAfter);
        // Both ranks must already match the new ratings, with no call to UpdateRank from here: the
        // kill itself brings them up to date.
        EXPECT_EQ(mStatistics->GetRank(), RankOfSkillRating(c.mKillerAfter));
        EXPECT_EQ(victimStatistics->GetRank(), RankOfSkillRating(c.mVictimAfter));
        EXPECT_EQ(mStatistics->mTotalKills, 1);
        // This game's kill counts as for any player.
        victim->SetStatistics(nullptr);
    }
}

TEST_F(OnlinePlayerStatsTest, HeadShotsTeamKillsAndPlainVictims)
{
    Counted<OnlinePlayerStats> enemyStatistics;
    Counted<Actor> enemy = NewPlayer(kEntityDraskari, enemyStatistics);
    // Three kills in three zones give two head shots, so the zone decides whether a kill is also
    // counted as one. The game's count and the lifetime count rise together.
    Kill(enemy.Get(), 9);
    Kill(enemy.Get(), 4);
    Kill(enemy.Get(), 5);
    EXPECT_EQ(mStatistics->mTotalKills, 3);
    EXPECT_EQ(mStatistics->mTotalHeadshots, 2);
    EXPECT_EQ(mStatistics->GetKills(), 3);

    // A team mate: one kill less, no rating moves.
    Counted<OnlinePlayerStats> mateStatistics;
    Counted<Actor> mate = NewPlayer(kEntityUCF, mateStatistics);
    // These are the ratings that move 25 points between enemies, so their staying put shows that
    // the faction was checked before any exchange.
    mStatistics->mRating = 400;
    mateStatistics->mRating = 1000;
    // Takes the lifetime kills from 3 back to 2. The head shots stay at 2 although a zone is
    // given.
    Kill(mate.Get(), 9);
    EXPECT_EQ(mStatistics->mTotalKills, 2);
    EXPECT_EQ(mStatistics->mTotalHeadshots, 2);
    EXPECT_EQ(mStatistics->mRating, 400);
    EXPECT_EQ(mateStatistics->mRating, 1000);

    // An enemy whose statistics are the plain ones counts, but moves no rating.
    Counted<Actor> bot(new HumanoidActor());
    // Has no player flag either, and still raises the lifetime kills from 2 to 3. What holds the
    // rating at 400 is that ActorStatistics has none to exchange with.
    bot->SetFlags(kEntityActor | kEntityDraskari);
    Counted<ActorStatistics> botStatistics(new ActorStatistics());
    bot->SetStatistics(botStatistics.Get());
    Kill(bot.Get());
    EXPECT_EQ(mStatistics->mTotalKills, 3);
    EXPECT_EQ(mStatistics->mRating, 400);
    enemy->SetStatistics(nullptr);
    mate->SetStatistics(nullptr);
    bot->SetStatistics(nullptr);
}

TEST_F(OnlinePlayerStatsTest, DestroyingAnEnemyObjectiveRatesAgainst500)
{
    struct Case
    {
        const char* mName;
        bool mDerived;
        uint32_t mFaction;
        int32_t mRating;
        int32_t mAfter;
    };
    // An enemy objective is treated as an opponent rated 500: a player at 500 gains 10, the same
    // as between equals, one at 0 gains 20 and one at 1000 gains nothing. The player's own
    // objective gives nothing. Neither does a derived class, as the class must match exactly.
    const Case cases[] = {
        {"rated 0", false, kEntityDraskari, 0, 20},
        {"rated 1000", false, kEntityDraskari, 1000, 1000},
        {"rated 500", false, kEntityDraskari, 500, 510},
        {"own objective", false, kEntityUCF, 0, 0},
        {"not exactly the class", true, kEntityDraskari, 0, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mName);
        Counted<Actor> objective(c.mDerived ? static_cast<Actor*>(new DerivedObjective())
                                            : static_cast<Actor*>(new DestructibleObjectiveInstance()));
        // Gets its faction only, with no player flag and no statistics, so the 500 cannot come
        // from the victim.
        objective->SetFlags(c.mFaction);
        mStatistics->mRating = c.mRating;
        Kill(objective.Get());
        EXPECT_EQ(mStatistics->mRating, c.mAfter);
        // An objective moves the rating but is not a kill, so the lifetime total stays 0 in all
        // the cases.
        EXPECT_EQ(mStatistics->mTotalKills, 0);
    }
}

TEST_F(OnlinePlayerStatsTest, DeathsAndObjectivesCountForTheGameAndTheLifetime)
{
    MsgWasKilled killed;
    mStatistics->SendMessage(killed);
    mStatistics->SendMessage(killed);
    EXPECT_EQ(mStatistics->GetDeaths(), 2);
    // Each death message is counted twice over, once for this game and once for the lifetime.
    EXPECT_EQ(mStatistics->mTotalDeaths, 2);
    MsgDomination domination;
    mStatistics->SendMessage(domination);
    MsgFlag flag;
    mStatistics->SendMessage(flag);
    // The sum of what one domination message and one flag message bring.
    EXPECT_EQ(mStatistics->mPoints, 10);
}

TEST_F(OnlinePlayerStatsTest, RanksComeFromTheRating)
{
    // The ratings sit on both sides of the steps: 149 and 150 part ranks 1 and 2, 499 and 500 part
    // 8 and 9, 649 and 650 part 9 and 10. Rank 9 spans all of 500 to 649, and 17 is reached at
    // 1000.
    const int32_t ratings[] = {149, 150, 499, 500, 501, 649, 650, 999, 1000};
    const int32_t ranks[] = {1, 2, 8, 9, 9, 9, 10, 16, 17};
    for (size_t i = 0; i < std::size(ratings); ++i)
    {
        SCOPED_TRACE(ratings[i]);
        mStatistics->mRating = ratings[i];
        // Needed because writing mRating directly leaves the rank as it was.
        mStatistics->UpdateRank();
        EXPECT_EQ(mStatistics->GetRank(), ranks[i]);
    }
}

// Rank 17 (a rating of 1000), or any rank a record brings, never reads past the titles: it shows the last one.
TEST_F(OnlinePlayerStatsTest, RankStringsStayInsideTheTitles)
{
    struct Case
    {
        int32_t mRank;
        const char* mKey;
    };
    // The title's number is the rank less one, held within 0 to 15: rank 4 gives Rank3, 17 and
    // 1000 both give Rank15, and 0 and -5 both give Rank0. The key ends in a space, which is part
    // of the text.
    const Case cases[] = {{0, "$Online.Rank0$ "},     {1, "$Online.Rank0$ "},   {2, "$Online.Rank1$ "},
                          {4, "$Online.Rank3$ "},     {16, "$Online.Rank15$ "}, {17, "$Online.Rank15$ "},
                          {1000, "$Online.Rank15$ "}, {-5, "$Online.Rank0$ "}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mRank);
        // Written straight into the field, since no rating would lead to ranks such as 1000 or -5.
        mStatistics->mRank.mRank = c.mRank;
        EXPECT_STREQ(mStatistics->GetRankString().GetText(), c.mKey);
        String text;
        EXPECT_TRUE(mStatistics->GetAttributeText("Rank", text));
    }
}

TEST_F(OnlinePlayerStatsTest, ThePlayTimerCountsWholeSecondsAndGames)
{
    // Supplies the millisecond clock that the timer reads. The test moves time by writing
    // mClockMs.
    RecordingTalvexSession session;
    session.mClockMs = 1000;
    mStatistics->StartPlayTimer();
    session.mClockMs = 5000;
    mStatistics->StartPlayTimer(); // running: keeps its start
    // 59999 ms after the first start, which is cut down to 59 whole seconds. Had the second start
    // replaced the first, only 55999 ms would have passed and the total would be 55.
    session.mClockMs = 1000 + 59999;
    mStatistics->StopPlayTimer();
    EXPECT_EQ(mStatistics->mTotalTime, 59);
    // The game is counted on stopping, and only if the timer was running.
    EXPECT_EQ(mStatistics->mGamesPlayed, 1);
    session.mClockMs = 200000;
    mStatistics->StopPlayTimer(); // stopped: nothing
    EXPECT_EQ(mStatistics->mTotalTime, 59);
    EXPECT_EQ(mStatistics->mGamesPlayed, 1);

    // A clock that wraps while the timer runs still gives the time played.
    session.mClockMs = 0xFFFFF000u;
    mStatistics->StartPlayTimer();
    session.mClockMs = 0x00001000u;
    mStatistics->StopPlayTimer();
    EXPECT_EQ(mStatistics->mTotalTime, 59 + 8);
}

TEST_F(OnlinePlayerStatsTest, TheTotalTimeIsMinutesAndSeconds)
{
    // Minutes are not split into hours, so 3600 s is "60:0", and seconds are not padded, so 125 s
    // is "2:5".
    const std::pair<int32_t, const char*> cases[] = {{3600, "60:0"}, {125, "2:5"}, {0, "0:0"}, {59, "0:59"}};
    for (const auto& [seconds, text] : cases)
    {
        SCOPED_TRACE(seconds);
        mStatistics->mTotalTime = seconds;
        EXPECT_STREQ(mStatistics->GetTotalTime().GetText(), text);
    }
}

TEST_F(OnlinePlayerStatsTest, AttributeTexts)
{
    EXPECT_TRUE(mStatistics->SetAttributeText("Status", String("Playing")));
    EXPECT_EQ(mStatistics->mStatus, kPlayerPlaying);
    // Unlike the lobby filter names, status names must match in case. A refused text leaves the
    // status as it was.
    EXPECT_FALSE(mStatistics->SetAttributeText("Status", String("playing")));
    EXPECT_FALSE(mStatistics->SetAttributeText("Status", String("Away")));
    EXPECT_EQ(mStatistics->mStatus, kPlayerPlaying);
    String text("stale");
    // A status without a name makes ToText fail and leave the caller's text untouched, whereas the
    // lobby filter attributes empty it.
    mStatistics->mStatus = 7;
    EXPECT_FALSE(mStatistics->FindAttribute("Status")->ToText(mStatistics.Get(), text));
    EXPECT_STREQ(text.GetText(), "stale");

    // The count decides how many ids are shown, each followed by a space, so the third id, -1,
    // stays out of the text.
    mStatistics->mAwards = AwardList{{4, 2, -1}, 2};
    EXPECT_TRUE(mStatistics->GetAttributeText("Awards", text));
    EXPECT_STREQ(text.GetText(), "4 2 ");
    mStatistics->mAwards.mCount = 0;
    EXPECT_TRUE(mStatistics->GetAttributeText("Awards", text));
    EXPECT_STREQ(text.GetText(), "");
    mStatistics->mAwards.mCount = 1000; // a count from outside reads no further than the ids
    EXPECT_TRUE(mStatistics->GetAttributeText("Awards", text));
    EXPECT_STREQ(text.GetText(), "4 2 -1 ");
    // The text is accepted but its numbers are not taken: the list ends up with zeros and a count
    // of 0.
    EXPECT_TRUE(mStatistics->SetAttributeText("Awards", String("1 2 3")));
    EXPECT_EQ(mStatistics->mAwards, (AwardList{{0, 0, 0}, 0}));

    mStatistics->mTotalAwards = AwardTotals{{1, 2, 3, 4, 5}};
    // The totals are parted by spaces with none at the end, unlike the award list above.
    EXPECT_TRUE(mStatistics->GetAttributeText("TotalAwards", text));
    EXPECT_STREQ(text.GetText(), "1 2 3 4 5");
    // As with the list, setting from a text succeeds and puts the totals back to their default
    // whatever the text says.
    EXPECT_TRUE(mStatistics->SetAttributeText("TotalAwards", String("9")));
    EXPECT_EQ(mStatistics->mTotalAwards, AwardTotals{});

    // The name is kept in two places, for the player and inside the ranked name, and this call
    // must update both.
    mStatistics->SetPlayerName(String("Vesk"));
    EXPECT_STREQ(mStatistics->mName.GetText(), "Vesk");
    EXPECT_STREQ(mStatistics->mRank.mName.GetText(), "Vesk");
    // Accepts any text and replaces the whole ranked name by a default one, so the name stored in
    // it goes too.
    EXPECT_TRUE(mStatistics->SetAttributeText("Rank", String("anything")));
    EXPECT_EQ(mStatistics->mRank, RankedName{});
}

TEST_F(OnlinePlayerStatsTest, TheRecordsWordsInTheirOrder)
{
    // Rating, the five award totals, rank, time, played, won, kills, head shots, deaths.
    const uint8_t golden[PlayerStatisticsRecord::kSize] = {
        0x90, 0x01, 0, 0, 1, 0, 0, 0, 2,    0, 0, 0, 3,    0,    0,    0,    4, 0, //
        0,    0,    5, 0, 0, 0, 9, 0, 0,    0, 0, 0, 1,    0,    7,    0,    0, 0, //
        8,    0,    0, 0, 0, 0, 0, 0, 0x11, 0, 0, 0, 0xFE, 0xFF, 0xFF, 0xFF,
    };
    PlayerStatisticsRecord record;
    // The words are 32 bits with the low byte first: 0x90, 0x01 is 400, and 0xFE followed by three
    // 0xFF is -2. Rating and rank do not agree on purpose: even 499 computes to rank 8, so a rank
    // worked out anew from 400 could not be 9.
    ASSERT_TRUE(record.Read(golden, sizeof golden));
    mStatistics->ReadStatisticsRecord(record);
    EXPECT_EQ(mStatistics->mRating, 400);
    EXPECT_EQ(mStatistics->GetTotalBeserkerAwards(), 1);
    EXPECT_EQ(mStatistics->GetTotalBrutalAwards(), 2);
    EXPECT_EQ(mStatistics->GetTotalHawkAwards(), 3);
    EXPECT_EQ(mStatistics->GetTotalFodderAwards(), 4);
    EXPECT_EQ(mStatistics->GetTotalCowardAwards(), 5);
    EXPECT_EQ(mStatistics->GetRank(), 9); // as it stands, not recomputed
    EXPECT_EQ(mStatistics->mTotalTime, 65536);
    EXPECT_EQ(mStatistics->GetTotalGamesPlayed(), 7);
    EXPECT_EQ(mStatistics->GetTotalGamesWon(), 8);
    EXPECT_EQ(mStatistics->GetTotalKills(), 0);
    EXPECT_EQ(mStatistics->GetTotalHeadshots(), 0x11);
    EXPECT_EQ(mStatistics->GetTotalDeaths(), -2);

    // Writing the same statistics back must give the same bytes, which ties the two directions to
    // one field order.
    PlayerStatisticsRecord out;
    mStatistics->WriteStatisticsRecord(out);
    uint8_t bytes[PlayerStatisticsRecord::kSize];
    out.Write(bytes);
    EXPECT_EQ(std::memcmp(bytes, golden, sizeof golden), 0);
}

TEST_F(OnlinePlayerStatsTest, ResetsLeaveTheLifetime)
{
    mStatistics->mKills = 3;
    mStatistics->mDeaths = 2;
    mStatistics->mHeadShots = 1;
    mStatistics->mPoints = 5;
    mStatistics->mTotalKills = 9;
    mStatistics->mAwards = AwardList{{1, 2, 3}, 3};
    // Clears what belongs to one game, with the awards returning to the empty list and its -1 ids.
    // The lifetime kills keep their 9.
    mStatistics->ResetGameStatistics();
    EXPECT_EQ(mStatistics->mKills, 0);
    EXPECT_EQ(mStatistics->mDeaths, 0);
    EXPECT_EQ(mStatistics->mHeadShots, 0);
    EXPECT_EQ(mStatistics->mPoints, 0);
    EXPECT_EQ(mStatistics->mAwards, AwardList{});
    EXPECT_EQ(mStatistics->mTotalKills, 9);
    mStatistics->AddGameWon();
    EXPECT_EQ(mStatistics->GetTotalGamesWon(), 1);
}

TEST_F(OnlinePlayerStatsTest, TheMenuScriptsReadThePlayer)
{
    mStatistics->SetPlayerName(String("Vesk"));
    mStatistics->mStatus = kPlayerChatting;
    mStatistics->mGame = String("Alpha");
    mStatistics->mChannel = String("Lobby");
    mStatistics->mPlayerId = 12;
    mStatistics->mRank.mRank = 4;
    mStatistics->mTotalTime = 125;
    mStatistics->mGamesPlayed = 6;
    mStatistics->mTotalAwards = AwardTotals{{1, 2, 3, 4, 5}};
    CoreScript script;
    // The functions look up gPlayer when they run, not when they are loaded, so the global may be
    // set after loading but must be set before the call.
    ASSERT_TRUE(LoadScriptSource(script.GetContext(), R"(
function read()
  return gPlayer:GetPlayerName() .. " " .. gPlayer:GetPlayerStatus() .. " " .. gPlayer:GetGame() .. " " ..
         gPlayer:GetChannel() .. " " .. gPlayer:GetPlayerId() .. " " .. gPlayer:GetRank() .. " [" ..
         gPlayer:GetRankString() .. "] " .. gPlayer:GetTotalTime() .. " " .. gPlayer:GetTotalGamesPlayed() .. " " ..
         gPlayer:GetTotalGamesWon() .. " " .. gPlayer:GetTotalKills() .. " " .. gPlayer:GetTotalHeadshots() .. " " ..
         gPlayer:GetTotalDeaths() .. " " .. gPlayer:GetTotalBeserkerAwards() .. gPlayer:GetTotalBrutalAwards() ..
         gPlayer:GetTotalHawkAwards() .. gPlayer:GetTotalFodderAwards() .. gPlayer:GetTotalCowardAwards() ..
         " " .. gPlayer:GetKills()
end)"));
    script.SetGlobalObject(String("gPlayer"), mStatistics.Get());
    const char* result = nullptr;
    ASSERT_TRUE(script.GetContext().CallFunctionWithResult("read", 's', &result))
        << script.GetContext().GetLastError().GetText();
    // The status arrives as its number, 2, and rank 4 as the title Rank3 with its trailing space.
    // The four zeros are games won, kills, head shots and deaths, the award totals are joined
    // without spaces as 12345, and the last 0 is this game's kills.
    EXPECT_STREQ(result, "Vesk 2 Alpha Lobby 12 4 [$Online.Rank3$ ] 2:5 6 0 0 0 0 12345 0");
}

} // namespace

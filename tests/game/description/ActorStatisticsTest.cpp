/*
 * Checks how a player's statistics react to game messages, how they are saved and turned into
 * text, and how the best player and the winning team are chosen. The fixture starts an
 * application, makes it the current one and gives an ActorStatistics object a UCF player as its
 * owner. Messages go straight to that object, and the results are read from its counters and from
 * the faction statistics kept by the application's GamePlayInfo. The game mode and whether this
 * machine is the host lie outside the counters but decide what a kill adds, so the tests set them
 * before they send messages.
 */
#include "game/description/ActorStatistics.h"

#include "core/object/CheckpointStream.h"
#include "core/object/MsgBase.h"
#include "core/script/CoreScript.h"
#include "entity/actor/Actor.h"
#include "entity/core/EntityFlags.h"
#include "entity/core/GameEventMessages.h"
#include "game/description/FactionStatistics.h"
#include "game/description/GamePlayInfo.h"
#include "game/description/MatchStandings.h"
#include "game/script/ScriptInterface.h"
#include "game/system/GameSystem.h"
#include "game/system/LumpLoader.h"
#include "game/system/NetworkGameManagerService.h"
#include "tests/game/LumpTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace stats_test
{

// Victims of the classes the statistics tell apart by name.
class HumanoidActor : public Actor
{
    DROVMARK_DECLARE_CLASS(HumanoidActor)
};
// Shows that head shots depend on the class: a hit in zone 4 counts as one on a HumanoidActor but
// not on this.
class SentryBotActor : public Actor
{
    DROVMARK_DECLARE_CLASS(SentryBotActor)
};
// An enemy one is worth 5 points to the player and to the faction but is no kill; one of the
// player's own side gives nothing.
class DestructibleObjectiveInstance : public Actor
{
    DROVMARK_DECLARE_CLASS(DestructibleObjectiveInstance)
};

DROVMARK_DEFINE_CLASS(HumanoidActor, Actor) {}
DROVMARK_DEFINE_CLASS(SentryBotActor, Actor) {}
DROVMARK_DEFINE_CLASS(DestructibleObjectiveInstance, Actor) {}

} // namespace stats_test

namespace
{

// A network game this machine joined: it does not decide kills.
class JoinedGame : public NetworkGameManagerService
{
public:
    // Install hands back the service that was there before, and the destructor puts it back. An
    // object of this class therefore has to live in a block that ends before the earlier service
    // is needed again.
    JoinedGame() { mPrevious = Install(this); }
    ~JoinedGame() override { Install(mPrevious); }
    bool IsHost() override { return false; }
    int GetGameLoopState() override { return 0; }

private:
    NetworkGameManagerService* mPrevious = nullptr;
};

// The application object (with its game description and both factions' statistics) and a UCF player's statistics.
class ActorStatisticsTest : public LumpWorld
{
protected:
    // The application is made current before it starts and before the statistics get their owner.
    // Google Test's fatal ASSERT macros cannot be used in a constructor, hence the EXPECT.
    ActorStatisticsTest() : mApplication(RttiCast<ScriptInterface>(CreateApplication()))
    {
        SetApplication(mApplication.Get());
        mApplication->Start();
        EXPECT_TRUE(mApplication->ReadUserSettings());
        mOwner.Reset(new stats_test::HumanoidActor());
        mOwner->SetFlags(kEntityActor | kEntityPlayer | kEntityUCF);
        mStatistics.Reset(new ActorStatistics());
        mStatistics->SetOwner(mOwner.Get());
    }
    ~ActorStatisticsTest() override
    {
        // The global pointer is cleared before the fixture gives up its reference, so it does not
        // outlast that reference. The statistics and their owner are members and go after this
        // body has run.
        SetApplication(nullptr);
        mApplication = nullptr;
    }

    // Takes the same side bit that marks an actor's flags, such as kEntityUCF, and looks up that
    // side's statistics in the game description.
    FactionStatistics* Faction(uint32_t bits)
    {
        return RttiCast<FactionStatistics>(mApplication->GetGamePlayInfo()->GetFactionStatistics(int32_t(bits)));
    }

    // Sends the message a killer would get, without harming the victim: the statistics see just
    // the victim and the zone that was hit.
    void Kill(Entity* victim, int32_t zone)
    {
        MsgHasKilledEntity message;
        message.mVictim = victim;
        message.mZone = zone;
        mStatistics->SendMessage(message);
    }

    Counted<ScriptInterface> mApplication;
    Counted<Actor> mOwner;
    Counted<ActorStatistics> mStatistics;
};

// Kills count by the victim's class and side: enemies as kills (head shots only on humanoids), team mates and the
// player itself against the player; the faction's point follows, except in Deathmatch.
TEST_F(ActorStatisticsTest, KillsCountByTheVictimsClassAndSide)
{
    enum class Victim
    {
        Humanoid,
        SentryBot,
        Objective,
        PlainActor,
        Self
    };
    struct Case
    {
        const char* mName;
        int32_t mMode;
        Victim mVictim;
        uint32_t mFaction;
        int32_t mZone;
        // The expected values in the order the rows list them. For example, "a team mate" reads -1
        // kills, 0 enemy kills, 1 team kill, 0 head shots, 0 points and -1 for the UCF faction.
        int32_t mKills, mEnemyKills, mTeamKills, mHeadShots, mPoints, mFactionPoints;
    };
    // Zones 4 and 9 count as the head, zone 3 does not. The deathmatch rows repeat a team kill and
    // an enemy kill to show that the player's own counters move as in the team mode while the
    // faction stays at 0.
    const Case cases[] = {
        {"an enemy soldier in the head", kGameModeTeamDeathmatch, Victim::Humanoid, kEntityDraskari, 4, 1, 1, 0, 1, 0,
         1},
        {"an enemy soldier, zone 9", kGameModeTeamDeathmatch, Victim::Humanoid, kEntityDraskari, 9, 1, 1, 0, 1, 0, 1},
        {"an enemy soldier in the body", kGameModeTeamDeathmatch, Victim::Humanoid, kEntityDraskari, 3, 1, 1, 0, 0, 0,
         1},
        {"an enemy sentry bot in zone 4", kGameModeTeamDeathmatch, Victim::SentryBot, kEntityDraskari, 4, 1, 1, 0, 0, 0,
         1},
        {"a team mate", kGameModeTeamDeathmatch, Victim::Humanoid, kEntityUCF, 4, -1, 0, 1, 0, 0, -1},
        {"a team mate in deathmatch", kGameModeDeathmatch, Victim::Humanoid, kEntityUCF, 3, -1, 0, 1, 0, 0, 0},
        {"an enemy in deathmatch", kGameModeDeathmatch, Victim::Humanoid, kEntityDraskari, 3, 1, 1, 0, 0, 0, 0},
        {"the player itself", kGameModeTeamDeathmatch, Victim::Self, 0, 3, -1, 0, 1, 0, 0, -1},
        {"an enemy objective", kGameModeTeamDeathmatch, Victim::Objective, kEntityDraskari, 3, 0, 0, 0, 0, 5, 5},
        {"an own objective", kGameModeTeamDeathmatch, Victim::Objective, kEntityUCF, 3, 0, 0, 0, 0, 0, 0},
        {"an enemy of another class", kGameModeTeamDeathmatch, Victim::PlainActor, kEntityDraskari, 4, 0, 0, 0, 0, 0,
         0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mName);
        mApplication->GetGamePlayInfo()->SetGameMode(c.mMode);
        mApplication->GetGamePlayInfo()->ResetFactionStatistics();
        // A new object for each row, since Reset() would not do: it keeps mEnemyKills and
        // mTeamKills, which would then add up from row to row. The new object has to be given the
        // owner again before the kill is sent.
        mStatistics.Reset(new ActorStatistics());
        mStatistics->SetOwner(mOwner.Get());
        Counted<Actor> victim;
        switch (c.mVictim)
        {
            case Victim::Humanoid:
                victim.Reset(new stats_test::HumanoidActor());
                break;
            case Victim::SentryBot:
                victim.Reset(new stats_test::SentryBotActor());
                break;
            case Victim::Objective:
                victim.Reset(new stats_test::DestructibleObjectiveInstance());
                break;
            case Victim::PlainActor:
                victim.Reset(new Actor());
                break;
            // The victim stays null, which makes the player the target below. The row's faction of
            // 0 is not used then.
            case Victim::Self:
                break;
        }
        Entity* target = victim.Get() != nullptr ? victim.Get() : mOwner.Get();
        // The player's own flags must stay as the fixture set them, because its side is what the
        // victim's side is compared with.
        if (victim.Get() != nullptr)
        {
            victim->SetFlags(kEntityActor | kEntityAI | c.mFaction);
        }
        Kill(target, c.mZone);
        EXPECT_EQ(mStatistics->mKills, c.mKills);
        EXPECT_EQ(mStatistics->mEnemyKills, c.mEnemyKills);
        EXPECT_EQ(mStatistics->mTeamKills, c.mTeamKills);
        EXPECT_EQ(mStatistics->mHeadShots, c.mHeadShots);
        EXPECT_EQ(mStatistics->mPoints, c.mPoints);
        EXPECT_EQ(Faction(kEntityUCF)->GetPoints(), c.mFactionPoints);
        // The other side gains nothing in these rows, not even when the player kills a team mate:
        // that costs UCF a point instead.
        EXPECT_EQ(Faction(kEntityDraskari)->GetPoints(), 0);
    }
}

// Firing, hits, deaths, switches and the reset; on a machine that joined a game kills count nothing and faction
// points do not move, while the rest still counts.
TEST_F(ActorStatisticsTest, TheOtherMessagesAndTheAuthority)
{
    Counted<Actor> enemy(new stats_test::HumanoidActor());
    enemy->SetFlags(kEntityActor | kEntityDraskari);
    Counted<Actor> friendly(new stats_test::HumanoidActor());
    friendly->SetFlags(kEntityActor | kEntityUCF);
    // Kind 0 is a bullet, so the two zeros give 2 bullets fired. Of the kinds 1, 2 and 5 just one
    // counts as a projectile, and the others leave both counters alone.
    for (int32_t kind : {0, 0, 1, 2, 5})
    {
        MsgHasFiredWeapon fired;
        fired.mFireKind = kind;
        mStatistics->SendMessage(fired);
    }
    for (Entity* victim : {enemy.Get(), friendly.Get(), enemy.Get()})
    {
        MsgHasHitEntity hit;
        hit.mVictim = victim;
        mStatistics->SendMessage(hit);
    }
    MsgWasKilled died;
    mStatistics->SendMessage(died);
    MsgDomination won;
    mStatistics->SendMessage(won);
    MsgFlag flag;
    mStatistics->SendMessage(flag);
    EXPECT_EQ(mStatistics->mBulletsFired, 2);
    EXPECT_EQ(mStatistics->mProjectilesFired, 1);
    EXPECT_EQ(mStatistics->mEnemyHits, 2);
    EXPECT_EQ(mStatistics->mFriendlyHits, 1);
    EXPECT_EQ(mStatistics->GetDeaths(), 1);
    // The domination and the flag messages bring 5 points each, to the player and to the faction
    // alike.
    EXPECT_EQ(mStatistics->mPoints, 10);
    EXPECT_EQ(Faction(kEntityUCF)->GetPoints(), 10);

    {
        // From here to the end of the block this machine is not the host. The game type is set to
        // joined as well, and is set back before the block ends so that the kills further down
        // count again.
        JoinedGame joined;
        mApplication->GetGamePlayInfo()->SetGameType(kGameTypeJoined);
        Kill(enemy.Get(), 4);
        EXPECT_EQ(mStatistics->GetKills(), 0);
        EXPECT_EQ(mStatistics->GetHeadshots(), 0);
        mStatistics->SendMessage(won);
        // The player's own points still grow, from 10 to 15, while the faction stays at 10.
        EXPECT_EQ(mStatistics->mPoints, 15);
        EXPECT_EQ(Faction(kEntityUCF)->GetPoints(), 10);
        mStatistics->SendMessage(died);
        EXPECT_EQ(mStatistics->GetDeaths(), 2);
        mApplication->GetGamePlayInfo()->SetGameType(kGameTypeSinglePlayer);
    }

    Kill(enemy.Get(), 4);
    Kill(friendly.Get(), 4);
    // The enemy kill adds 1 and the team kill takes 1 away, which leaves 0 kills, and the 15
    // points are added to that. The two deaths do not lower the score.
    EXPECT_EQ(mStatistics->GetScore(), 0 + 15);
    mStatistics->Reset();
    EXPECT_EQ(mStatistics->GetKills(), 0);
    EXPECT_EQ(mStatistics->GetDeaths(), 0);
    EXPECT_EQ(mStatistics->mPoints, 0);
    EXPECT_EQ(mStatistics->mBulletsFired, 0);
    // What the reset keeps.
    EXPECT_EQ(mStatistics->mEnemyKills, 1);
    EXPECT_EQ(mStatistics->mTeamKills, 1);
}

// The record is the eight counters in their order; one cut short changes nothing.
TEST_F(ActorStatisticsTest, TheCheckpointRecordHoldsEightCounters)
{
    ActorStatistics& s = *mStatistics;
    // The eight saved counters get the values 1 to 8 in the order of the record, so the loop below
    // can expect i + 1 at byte 4 * i. The time played and the enemy and team kills get 9 to 11 and
    // must not turn up in the record.
    s.mDeaths = 1, s.mKills = 2, s.mBulletsFired = 3, s.mProjectilesFired = 4, s.mEnemyHits = 5, s.mFriendlyHits = 6;
    s.mHeadShots = 7, s.mPoints = 8, s.mTimePlayed = 9.0f, s.mEnemyKills = 10, s.mTeamKills = 11;
    CheckpointStream stream;
    s.SaveState(stream);
    // Fatal, because the loop copies bytes straight from the stream and must not read past its
    // end.
    ASSERT_EQ(stream.GetSize(), ActorStatistics::kRecordSize);
    for (int32_t i = 0; i < 8; ++i)
    {
        int32_t value = 0;
        std::memcpy(&value, stream.GetBytes() + 4 * i, 4);
        EXPECT_EQ(value, i + 1);
    }

    ActorStatistics restored;
    restored.LoadState(stream);
    EXPECT_EQ(restored.mKills, 2);
    EXPECT_EQ(restored.mPoints, 8);
    // Fields outside the record keep the values of a new object after loading.
    EXPECT_EQ(restored.mTimePlayed, 0.0f);
    EXPECT_EQ(restored.mEnemyKills, 0);

    // The fixture's world records the reports: a second capture here would replace its system object.
    std::unique_ptr<CheckpointStream> cut = stream.CopyWithBytes(stream.GetBytes(), 28);
    ActorStatistics untouched;
    untouched.LoadState(*cut);
    EXPECT_TRUE(cut->HasReadFailed());
    EXPECT_TRUE(SystemReportCapture::Contains("Corrupt save game"));
    EXPECT_EQ(untouched.mDeaths, 0);
    EXPECT_EQ(untouched.mHeadShots, 0);
}

TEST_F(ActorStatisticsTest, StatisticTexts)
{
    (void)mOwner->SetName(String("Hunter"));
    ActorStatistics& s = *mStatistics;
    // The fractions show the rounding: 100.4 gives "100" and 250.6 gives "251". Statistic 3 is
    // distance over time, 250.6 / 100.4 or about 2.5 and just below it, so "2"; statistic 12 is
    // hits over bullets, 2 / 3, so "67".
    s.mTimePlayed = 100.4f, s.mDistance = 250.6f, s.mBulletsFired = 3, s.mEnemyHits = 2, s.mKills = -1;
    s.mHeadShots = 4, s.mDeaths = 5;
    const std::pair<int32_t, const char*> rows[] = {
        {0, "Hunter"},
        {1, "100"},
        {2, "251"},
        {3, "2"},
        {9, "3"},
        {10, "2"},
        {11, "-1"},
        {12, "67"},
        {13, "4"},
        {14, "5"},
        {4, "Unsupported statistic."},
        {8, "Unsupported statistic."},
        {15, "Unsupported statistic."},
        {-1, "Unsupported statistic."},
    };
    for (const auto& [statistic, text] : rows)
    {
        EXPECT_STREQ(s.GetStatisticText(statistic).GetText(), text) << statistic;
    }
    // No shot, or more hits than shots: the accuracy stays within 0 to 100; no time played gives no speed.
    s.mBulletsFired = 0;
    EXPECT_STREQ(s.GetStatisticText(12).GetText(), "0");
    // Two hits from one bullet would be 200 percent, which is held at 100.
    s.mBulletsFired = 1;
    EXPECT_STREQ(s.GetStatisticText(12).GetText(), "100");
    s.mTimePlayed = 0.0f;
    EXPECT_STREQ(s.GetStatisticText(3).GetText(), "0");
}

TEST(MatchStandings, TheBestPlayerByScoreDeathsAndTheSpawnLimit)
{
    struct Case
    {
        const char* mName;
        std::vector<std::pair<int32_t, int32_t>> mPlayers; // score, deaths
        // A flag that says whether the limit applies, then the number of deaths at which a player
        // is out. With {true, 5} a player with 5 deaths is out and one with 4 is still in; {}
        // means no limit.
        SpawnLimit mLimit;
        int32_t mBest;
    };
    // The answer is an index, or -1 without players, and a full tie keeps the earlier player.
    // Being out matters as much as the score: 20 points with 5 deaths lose to 10 points with none.
    // Yet a leader who is out is not replaced by a player with a lower score, as the last row
    // shows.
    const Case cases[] = {
        {"no players", {}, {}, -1},
        {"one player", {{0, 9}}, {}, 0},
        {"equal scores, fewer deaths", {{10, 3}, {10, 2}}, {}, 1},
        {"equal scores and deaths", {{10, 2}, {10, 2}}, {}, 0},
        {"a higher score", {{10, 0}, {11, 9}, {11, 9}}, {}, 1},
        {"a higher score that is out", {{10, 0}, {20, 5}}, {true, 5}, 0},
        {"the leader out, an equal score in", {{10, 5}, {10, 6}, {10, 1}}, {true, 5}, 2},
        {"both in, fewer deaths", {{10, 4}, {10, 3}}, {true, 5}, 1},
        {"the first out, a lower score in", {{10, 5}, {5, 0}}, {true, 5}, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mName);
        std::vector<PlayerStanding> players;
        for (const auto& [score, deaths] : c.mPlayers)
        {
            players.push_back(PlayerStanding{score, deaths, String("UCF")});
        }
        EXPECT_EQ(ChooseBestPlayer(players.data(), int32_t(players.size()), c.mLimit), c.mBest);
    }
}

// The winning team by mode; the scripted modes ask the game-mode script, and a script without those functions
// answers with zeros rather than whatever the results held.
TEST_F(ActorStatisticsTest, TheBestTeamByModeAndScript)
{
    // Team 1 is UCF and defends, team 2 is DRASKARI and attacks. Team 2 has 2 objectives at all
    // times; team 1 has gLeft, which starts at 0 and which the test changes through SetLeft. The
    // lumps must be set before StartLevel, which loads the scripts.
    SetLump(kLumpCategoryGameMode, "T",
            ScriptLump(1, "function GetSupplyCount() return 3 end\n"
                          "function GetDefensiveTeam() return 1 end\n"
                          "function GetOffensiveTeam() return 2 end\n"
                          "function GetTeamObjectiveCount(t) if t == 1 then return gLeft else return 2 end end\n"
                          "function GetTeamFaction(t) if t == 1 then return 'UCF' else return 'DRASKARI' end end\n"
                          "function SetLeft(n) gLeft = n end\n"
                          "gLeft = 0\n"));
    SetLump(kLumpCategoryMission, "T", ScriptLump(1, ""));
    GamePlayInfo* game = mApplication->GetGamePlayInfo();
    (void)game->SetLevelFile(String("T"));
    (void)game->SetModeScript(String("T"));
    (void)game->SetMissionScript(String("T"));
    GameSystemService* previous = GameSystemService::Install(mApplication.Get());
    mApplication->StartLevel();
    CoreScript* script = mApplication->GetGameModeScript();
    ASSERT_NE(script, nullptr);

    // The deaths of 5, 4 and 2 decide who is still in. A limit of 3 leaves just the last UCF
    // player, a limit of 1 leaves nobody, and a limit of 5 leaves one player on each side.
    const PlayerStanding players[] = {{0, 5, String("ucf")}, {0, 4, String("Draskari")}, {0, 2, String("UCF")}};
    struct Case
    {
        const char* mName;
        int32_t mMode;
        SpawnLimit mLimit;
        int32_t mUcfPoints, mDraskariPoints, mUcfObjectives, mDraskariObjectives;
        const char* mWinner;
    };
    // A side that alone has players left wins even at 0 points to 9; with both or neither left the
    // points decide. In the supply mode UCF's 3 deliveries reach the script's count of 3 and win
    // against 9 points, while 2 and 1 fall short and the points decide.
    const Case cases[] = {
        {"team deathmatch by points", kGameModeTeamDeathmatch, {}, 3, 4, 0, 0, "DRASKARI"},
        {"team deathmatch, a draw", kGameModeTeamDeathmatch, {}, 4, 4, 0, 0, ""},
        {"only UCF players in", kGameModeTeamDeathmatch, {true, 3}, 0, 9, 0, 0, "UCF"},
        {"nobody in, by points", kGameModeTeamDeathmatch, {true, 1}, 0, 9, 0, 0, "DRASKARI"},
        {"both still in, by points", kGameModeTeamDeathmatch, {true, 5}, 9, 0, 0, 0, "UCF"},
        {"all supplies delivered", kGameModeSupplyDrop, {}, 0, 9, 3, 1, "UCF"},
        {"supplies short, by points", kGameModeSupplyDrop, {}, 1, 2, 2, 1, "DRASKARI"},
        {"assault, the defence has nothing left", kGameModeAssault, {}, 0, 0, 0, 0, "DRASKARI"},
        {"defend and destroy", kGameModeDefendAndDestroy, {}, 0, 0, 0, 0, "DRASKARI"},
        {"story", kGameModeStory, {}, 5, 0, 0, 0, ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mName);
        EXPECT_STREQ(ChooseBestTeam(players, 3, c.mLimit, c.mMode, c.mUcfPoints, c.mDraskariPoints, c.mUcfObjectives,
                                    c.mDraskariObjectives, script)
                         .GetText(),
                     c.mWinner);
    }
    // The defenders with objectives left win the assault; in defend and destroy the team with more.
    ASSERT_TRUE(script->GetContext().CallFunctionWithArgs("SetLeft", "i", 3));
    EXPECT_STREQ(ChooseBestTeam(players, 3, {}, kGameModeAssault, 0, 0, 0, 0, script).GetText(), "UCF");
    EXPECT_STREQ(ChooseBestTeam(players, 3, {}, kGameModeDefendAndDestroy, 0, 0, 0, 0, script).GetText(), "UCF");

    // Without the functions every count is 0 and a team's faction is not "UCF".
    CoreScript bare;
    const struct
    {
        int32_t mMode;
        int32_t mUcfObjectives;
        const char* mWinner;
    } bareCases[] = {
        {kGameModeSupplyDrop, 0, "UCF"},
        {kGameModeDomination, 1, "DRASKARI"},
        {kGameModeAssault, 0, "DRASKARI"},
        {kGameModeDefendAndDestroy, 0, ""},
    };
    for (const auto& c : bareCases)
    {
        SCOPED_TRACE(c.mMode);
        EXPECT_STREQ(ChooseBestTeam(players, 3, {}, c.mMode, 2, 1, c.mUcfObjectives, 0, &bare).GetText(), c.mWinner);
        // Having no script at all must give the same answers as a script without the functions.
        EXPECT_STREQ(ChooseBestTeam(players, 3, {}, c.mMode, 2, 1, c.mUcfObjectives, 0, nullptr).GetText(), c.mWinner);
    }
    // The game description asks with its own factions; it has no player entries yet.
    game->SetGameMode(kGameModeTeamDeathmatch);
    // Faction points come from the GamePlayInfo's own statistics here, not from arguments: 2
    // against 0 makes UCF the winner.
    Faction(kEntityUCF)->AddPoints(2);
    EXPECT_STREQ(game->GetBestTeam().GetText(), "UCF");
    EXPECT_EQ(game->GetBestPlayer(), -1);
    // The fixture's destructor clears the application but not this service, so the test puts the
    // earlier one back itself.
    GameSystemService::Install(previous);
}

} // namespace

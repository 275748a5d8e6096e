/*
 * Checks the player list of a game description and what the running game does with it. The plain
 * tests use a bare GamePlayInfo for list handling, teams and profiles. The PlayersTest ones call
 * StartGame first and then work through mGame, the description, and mApplication, the game system,
 * which must agree on players, actors, views and profiles. Entries are addressed by index, and an
 * index can change its player when another is removed. The actor and squad names come from running
 * sequences shared between calls, so those tests compare with the first name drawn rather than a
 * fixed one.
 */
#include "game/description/PlayerEntry.h"

#include "base/math/Random.h"
#include "core/object/ClassRegistry.h"
#include "core/object/GlobalContext.h"
#include "core/object/ObjectDatabase.h"
#include "entity/animated/EntityResource.h"
#include "entity/control/PadKeys.h"
#include "entity/core/EntityFlags.h"
#include "game/description/GamePlayInfo.h"
#include "game/profile/PlayerProfileRecord.h"
#include "game/script/ScriptInterface.h"
#include "game/system/GameSystem.h"
#include "game/system/LumpLoader.h"
#include "level/cameras/CameraManager.h"
#include "tests/game/LumpTestSupport.h"
#include "tests/game/PlayersTestSupport.h"
#include "weapons/SpawnPoint.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
using PlayersTestSupport::PlayersTest;

TEST(PlayerEntries, NewEntriesAndTheirNeutralAnswersOutsideTheList)
{
    GamePlayInfo info;
    info.SetNrOfPlayers(1);
    ASSERT_EQ(info.GetNrOfPlayers(), 1);
    EXPECT_STREQ(info.GetPlayerFaction(0).GetText(), "UCF");
    EXPECT_STREQ(info.GetPlayerControlType(0).GetText(), "Human");
    EXPECT_EQ(info.GetPlayer(0)->mJoystick, -1);
    EXPECT_EQ(info.GetNetId(0), -1);
    EXPECT_NE(info.GetPlayerStatistics(0), nullptr);
    // A new entry counts as "Human", but with its joystick still at -1 it is not a local player.
    EXPECT_FALSE(info.IsLocalHumanControlled(0));

    // The call returns the index of the new entry, here 1 because one entry exists already. The
    // control type is recognised in any case, so "ai" makes a bot.
    const int32_t bot = info.AddPlayerConfiguration(String("Bot"), String("Velnir"), String("DRASKARI"),
                                                    String("AddNetPlayer"), String("ai"), -1);
    EXPECT_EQ(bot, 1);
    EXPECT_TRUE(info.IsAIControlled(bot));
    EXPECT_FALSE(info.IsHumanControlled(bot));
    EXPECT_NE(info.GetPlayerStatistics(bot), info.GetPlayerStatistics(0));
    info.SetPlayerJoystick(bot, 1);
    // Having a joystick is what makes an entry local; the bot now qualifies although no human
    // controls it.
    EXPECT_TRUE(info.IsLocalControlled(bot));
    EXPECT_EQ(info.IsPlayerFirstPerson(bot), info.IsLocalHumanControlled(bot));

    // Indexes from scripts outside the list read neutral values and write nothing.
    for (int32_t index : {-1, 2, 1000})
    {
        SCOPED_TRACE(index);
        // The list holds two entries, so 2 is the first index past its end. The writes come before
        // the reads, so one that grew the list would show up in the reads here or in the count
        // after the loop.
        info.SetPlayerFaction(index, String("UCF"));
        info.SetPlayerCharacter(index, String("X"));
        info.CreatePlayerProfile(index, String("A"), String("B"), String("C"), String("D"), 1);
        EXPECT_EQ(info.GetPlayerName(index).GetLength(), 0);
        EXPECT_EQ(info.GetPlayerStatistics(index), nullptr);
        EXPECT_EQ(info.GetPlayerActor(index), nullptr);
        // Counts answer -1 outside the list, since 0 would look like a real player without kills.
        EXPECT_EQ(info.GetPlayerKills(index), -1);
        EXPECT_EQ(info.GetPlayerSpawnCount(index), -1);
        EXPECT_FALSE(info.IsLocalControlled(index));
    }
    EXPECT_EQ(info.GetNrOfPlayers(), 2);
    info.SetNrOfPlayers(0);
    EXPECT_EQ(info.GetNrOfPlayers(), 0);
}

TEST(PlayerEntries, RemovingTheFirstOfThreeMovesTheLastToItsPlace)
{
    GamePlayInfo info;
    for (const char* name : {"A", "B", "C"})
    {
        (void)info.AddPlayerConfiguration(String(name), String(), String("UCF"), String(), String("Human"), -1);
    }
    // The gap is filled by the last entry instead of closing up: A, B, C becomes C, B. Any index
    // held for the last player is out of date after a removal; C goes from 2 to 0.
    info.RemovePlayer(0);
    ASSERT_EQ(info.GetNrOfPlayers(), 2);
    EXPECT_STREQ(info.GetPlayerName(0).GetText(), "C");
    EXPECT_STREQ(info.GetPlayerName(1).GetText(), "B");
    // An index past the end removes nothing.
    info.RemovePlayer(5);
    EXPECT_EQ(info.GetNrOfPlayers(), 2);
}

TEST(PlayerEntries, SwitchingTeamTogglesTheFactionExactlyOutsideDeathmatch)
{
    struct Case
    {
        int32_t mMode;
        const char* mFaction;
        const char* mCharacter;
        const char* mExpected;
    };
    // Only the exact text "UCF" turns into "DRASKARI"; "ucf" does not match and becomes "UCF",
    // just as "DRASKARI" does. Passing the entry's own character, Velnir, or playing deathmatch
    // leaves the faction alone.
    const Case cases[] = {
        {kGameModeTeamDeathmatch, "UCF", "Kovra", "DRASKARI"}, {kGameModeTeamDeathmatch, "DRASKARI", "Kovra", "UCF"},
        {kGameModeTeamDeathmatch, "ucf", "Kovra", "UCF"},      {kGameModeTeamDeathmatch, "UCF", "Velnir", "UCF"},
        {kGameModeDeathmatch, "UCF", "Kovra", "UCF"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.mFaction) + " " + c.mCharacter);
        GamePlayInfo info;
        info.SetGameMode(c.mMode);
        (void)info.AddPlayerConfiguration(String("P"), String("Velnir"), String(c.mFaction), String(), String(), -1);
        info.SwitchTeam(0, String(c.mCharacter));
        EXPECT_STREQ(info.GetPlayerFaction(0).GetText(), c.mExpected);
        // The character passed to SwitchTeam is not stored; the entry keeps the one it was added
        // with.
        EXPECT_STREQ(info.GetPlayerCharacter(0).GetText(), "Velnir");
    }
}

TEST(PlayerEntries, AProfilesPasswordKeepsItsFirst32Characters)
{
    GamePlayInfo info;
    info.SetNrOfPlayers(1);
    const std::string password(40, 'p');
    info.CreatePlayerProfile(0, String("Online"), String(password.c_str()), String("U"), String("S"), 1344);
    auto* profile = RttiCast<PlayerProfile>(info.GetPlayerProfile(0));
    ASSERT_NE(profile, nullptr);
    // Forty characters go in and 32 come out. Reading the text as a C string also shows that the
    // stored password ends right after the 32nd character.
    EXPECT_EQ(std::string(profile->GetRecord()->GetPassword().GetText()), password.substr(0, 32));
    EXPECT_STREQ(profile->GetRecord()->GetUniverseName().GetText(), "U");
}

// The pad controllers find a player's bindings through the game system: the entry's profile.
TEST_F(PlayersTest, ThePadControllersReachAnEntrysProfileThroughTheGameSystem)
{
    StartGame();
    mGame->SetNrOfPlayers(2);
    GameSystemService& game = *mApplication;
    // The entry exists but has no profile until CreatePlayerProfile is called, so null is a normal
    // answer even for a valid index.
    EXPECT_EQ(game.GetPlayerProfile(1), nullptr);
    mGame->CreatePlayerProfile(1, String("Pad"), String(), String(), String(), 0);
    PlayerProfileService* profile = game.GetPlayerProfile(1);
    ASSERT_NE(profile, nullptr);
    // The cast to the interface comes before the comparison because a base class may lie at
    // another address inside the object; both sides must point to the same part.
    EXPECT_EQ(profile, static_cast<PlayerProfileService*>(RttiCast<PlayerProfile>(mGame->GetPlayerProfile(1))));
    EXPECT_EQ(profile->GetBinding(0), PadKeys::kDefaultBindings[0]);
    // Index 0 is inside the list but without a profile, while -1 and 2 lie outside it. All three
    // give null.
    for (int index : {-1, 0, 2})
    {
        EXPECT_EQ(game.GetPlayerProfile(index), nullptr) << index;
    }
}

// Entries removed by lowering the count are unbound first: a viewed player's camera leaves the level with it, and
// the camera manager's list of cameras in use, which it joined when it was made.
TEST_F(PlayersTest, LoweringTheCountTakesAViewedPlayersCameraOutOfTheLevel)
{
    StartGame();
    mGame->SetNrOfPlayers(2);
    // The test holds its own reference, so the view outlives the entry and can still be looked up
    // after the count is lowered.
    Counted<FirstPerson> view = NewView();
    // A view is enough to give the entry a camera; no actor is needed.
    mGame->SetPlayerActor(1, nullptr, view.Get());
    EXPECT_EQ(CamerasInLevel(), 1);
    CameraManager* cameras = mApplication->GetCameraManager();
    ASSERT_NE(cameras, nullptr);
    ASSERT_EQ(cameras->GetCameras().GetCount(), 1);
    EXPECT_EQ(cameras->GetCameras()[0], mGame->GetPlayer(1)->mCamera.Get());
    EXPECT_EQ(mGame->CountLocalPlayers(), 1);
    EXPECT_EQ(mGame->GetPlayerIndexOfFirstPerson(view.Get()), 1);
    mGame->SetNrOfPlayers(1);
    EXPECT_EQ(CamerasInLevel(), 0);
    EXPECT_TRUE(cameras->GetCameras().IsEmpty());
    // The view itself still exists, but no entry refers to it any more, so the lookup gives -1.
    EXPECT_EQ(mGame->GetPlayerIndexOfFirstPerson(view.Get()), -1);
    EXPECT_EQ(mGame->GetPlayerSlot(nullptr), -1);
}

// Creating a player's actor twice leaves two spawns, the first actor gone from the level and unlinked, the second
// linked to the player's statistics and viewed from a pad.
TEST_F(PlayersTest, CreatingAPlayerTwiceLinksOnlyTheSecondActor)
{
    StartGame();
    mGame->SetNrOfPlayers(1);
    // The creation function and the joystick are set before CreatePlayer, which makes the actor
    // and, for a player on a pad, the view checked at the end.
    mGame->SetPlayerCreationFunction(0, String("MakePlayer"));
    mGame->SetPlayerJoystick(0, 0);
    mGame->CreatePlayer(0, String("North"), false);
    // This reference keeps the first actor alive after the game lets go of it, so its name and
    // statistics link can still be read below.
    Counted<Actor> first(RttiCast<Actor>(mGame->GetPlayerActor(0)));
    ASSERT_NE(first.Get(), nullptr);
    mGame->CreatePlayer(0, String("South"), false);
    auto* second = RttiCast<Actor>(mGame->GetPlayerActor(0));
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first.Get());
    EXPECT_EQ(mGame->GetPlayerSpawnCount(0), 2);
    auto* statistics = RttiCast<ActorStatistics>(mGame->GetPlayerStatistics(0));
    // The link runs both ways and both ends must move: the statistics name the second actor as
    // owner, the second actor points to them, and the first points to nothing.
    EXPECT_EQ(statistics->GetOwner(), second);
    EXPECT_EQ(second->GetStatistics(), statistics);
    EXPECT_EQ(first->GetStatistics(), nullptr);
    // The lookup fails because the actor has left the world database, not because it was
    // destroyed; the reference above still holds it.
    EXPECT_EQ(
        mApplication->GetWorldDatabase()->FindObject(&Actor::StaticClassDescriptor, first->GetName(), String(), false),
        nullptr);
    // Masking first and comparing with the whole mask demands all three flags and ignores any
    // others. A plain non-zero test would pass with just one.
    EXPECT_EQ(second->GetFlags() & (kEntityPlayer | kEntityLocalPlayer | kEntityActor),
              kEntityPlayer | kEntityLocalPlayer | kEntityActor);
    // South lies at x = 20, so the position proves that the second call used its own spawn point.
    EXPECT_EQ(second->GetWorldTransform().GetTranslation(), Vector3(20.0f, 0.0f, 0.0f));
    ASSERT_NE(mGame->GetPlayer(0)->mView.Get(), nullptr);
    EXPECT_EQ(mGame->GetPlayer(0)->mView->GetOwner(), second);
    EXPECT_EQ(mApplication->GetPlayerEntry(0).mActor, second);
}

TEST_F(PlayersTest, CreateActorNamesFromTheTableAndRefusesWhatItCannotMake)
{
    StartGame();
    // An unknown resource or spawn point creates nothing.
    Array<CoreObject*> before;
    // Counting the actors before and after shows that a refused request leaves no half-made actor
    // behind in the database, which a null result alone would not.
    mApplication->GetWorldDatabase()->FindAllObjectsOfClass(&Actor::StaticClassDescriptor, before);
    EXPECT_EQ(mApplication->CreateActor(String(), String(), String("Nobody"), String(), String("UCF"), String(),
                                        String("North")),
              nullptr);
    EXPECT_EQ(mApplication->CreateActor(String(), String(), String("Soldier"), String(), String("UCF"), String(),
                                        String("Nowhere")),
              nullptr);
    Array<CoreObject*> after;
    mApplication->GetWorldDatabase()->FindAllObjectsOfClass(&Actor::StaticClassDescriptor, after);
    EXPECT_EQ(after.GetCount(), before.GetCount());

    // The table runs on whatever was drawn before: 100 names later the same one comes again.
    auto* named = RttiCast<Actor>(mApplication->CreateActor(String(), String(), String("Soldier"), String(),
                                                            String("UCF"), String(), String("North")));
    ASSERT_NE(named, nullptr);
    const std::string firstName = named->GetName().GetText();
    // Both CreateActor calls pass an empty name and so draw one from the table. With 99 drawn
    // here, the second actor gets the hundredth name after the first actor's, one full turn of the
    // table.
    for (int i = 0; i < 99; ++i)
    {
        (void)ScriptInterface::NextActorName();
    }
    auto* again = RttiCast<Actor>(mApplication->CreateActor(String(), String(), String("Soldier"), String(),
                                                            String("UCF"), String(), String("North")));
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(std::string(again->GetName().GetText()), firstName);
    // The actor was made for "UCF", and 0x100 is the value under which the description keeps that
    // faction's statistics.
    EXPECT_EQ(named->GetFlags() & (kEntityActor | 0x100u), kEntityActor | 0x100u);
}

// A player's actor 5.0 from the spawn point leaves it where it is; nearer, the point is drawn again.
TEST_F(PlayersTest, AnActorKeepsItsPointAtExactlyFiveFromAPlayer)
{
    StartGame();
    mGame->SetNrOfPlayers(1);
    auto* player = RttiCast<Actor>(mApplication->CreateActor(String("P"), String(), String("Soldier"), String(),
                                                             String("UCF"), String(), String("South")));
    ASSERT_NE(player, nullptr);
    // The distance rule concerns players' actors, so this one has to be tied to an entry first.
    mGame->SetPlayerActor(0, player, nullptr);
    struct Case
    {
        float mPlayerX;
        float mExpectedX;
    };
    // The redraw draws South (seeded) when North is too near.
    for (const Case c : {Case{5.0f, 0.0f}, Case{4.9f, 20.0f}})
    {
        SCOPED_TRACE(c.mPlayerX);
        player->SetTranslation(c.mPlayerX, 0.0f, 0.0f);
        // Seeded again in each round, right before the call, so that the redraw does not depend on
        // how many random numbers were used earlier.
        SetRandomSeed(0x100);
        auto* actor = RttiCast<Actor>(mApplication->CreateActor(String(), String(), String("Soldier"), String(),
                                                                String("UCF"), String(), String("North")));
        ASSERT_NE(actor, nullptr);
        EXPECT_EQ(actor->GetWorldTransform().GetTranslation().x, c.mExpectedX);
    }
}

TEST(ScriptInterfaceNames, SquadNamesRunThroughTheAlphabetAndStartAgain)
{
    // Whatever name comes next serves as the start, as the sequence keeps its place between calls.
    // With 25 more drawn below, the 27th call overall must repeat the first after all 26 letters.
    std::string first = ScriptInterface::NextSquadName().GetText();
    for (int i = 0; i < 25; ++i)
    {
        (void)ScriptInterface::NextSquadName();
    }
    EXPECT_EQ(std::string(ScriptInterface::NextSquadName().GetText()), first);
}

} // namespace

// The level's end records it, once, into the profile of every player seen through a view: the mission script numbers
// the level just played (now the previous level file) and the one that follows; an entry without a view is passed by.
TEST_F(PlayersTest, TheLevelEndRecordsTheLevelIntoTheProfilesOfViewedPlayersOnce)
{
    // The script numbers the level just played, T, as 3 and the following one, Next, as 4, with 0
    // for anything else, so the checks can tell which file was asked about.
    StartGame("function GetLevelIndex(file) if file == 'T' then return 3 elseif file == 'Next' then return 4 end "
              "return 0 end "
              "function GetMainLevelIndex(file) return 0 end "
              "function GetSubLevelIndex(file) return 0 end");
    mGame->SetNrOfPlayers(2);
    mGame->SetPlayerCreationFunction(0, String("MakePlayer"));
    mGame->SetPlayerJoystick(0, 0);
    mGame->CreatePlayer(0, String("North"), false);
    // The view is what separates the two entries. Both get profiles below, but only player 0 was
    // created in the level and can be seen through one.
    ASSERT_NE(mGame->GetPlayer(0)->mView.Get(), nullptr);
    mGame->CreatePlayerProfile(0, String("Seen"), String(), String(), String(), 0);
    mGame->CreatePlayerProfile(1, String("Unseen"), String(), String(), String(), 0);
    ActorStatistics* statistics = mGame->GetPlayer(0)->mStatistics.Get();
    ASSERT_NE(statistics, nullptr);
    // The values are set by hand on the live statistics and must turn up in the matching fields of
    // the profile record.
    statistics->mTimePlayed = 30.0f;
    statistics->mDistance = 12.5f;
    statistics->mBulletsFired = 7;
    statistics->mEnemyHits = 5;
    statistics->mKills = 2;
    statistics->mHeadShots = 1;
    statistics->mDeaths = 1;
    (void)mGame->SetLevelFile(String("Next"));
    // The level file has already moved on to Next at this point, so T is found as the previous
    // level when the end is recorded.
    mGame->SetGameStatus(1);
    mApplication->SetLevelFinished(true);
    // The second call must add nothing: recording twice would give 2 levels played and 14 shots
    // instead of 1 and 7.
    mApplication->SetLevelFinished(true);

    namespace Layout = ProfileRecordLayout;
    const PlayerProfileRecord* seen = mGame->GetPlayer(0)->mProfile->GetRecord();
    ASSERT_NE(seen, nullptr);
    EXPECT_EQ(seen->GetInt(Layout::kLevelsPlayed), 1);
    EXPECT_EQ(seen->GetInt(Layout::kLevelsWon), 1);
    // The counters per level are four bytes each and start with level 1, so level 3 is found at (3
    // - 1) * 4 = 8 bytes into the table.
    EXPECT_EQ(seen->GetInt(Layout::kPlaysPerLevel + 4 * 2), 1);
    EXPECT_EQ(seen->GetInt(Layout::kShots), 7);
    EXPECT_EQ(seen->GetInt(Layout::kHits), 5);
    EXPECT_EQ(seen->GetInt(Layout::kKills), 2);
    EXPECT_EQ(seen->GetInt(Layout::kHeadshots), 1);
    EXPECT_EQ(seen->GetInt(Layout::kDeaths), 1);
    EXPECT_EQ(seen->GetFloat(Layout::kCampaignTime), 30.0f);
    EXPECT_EQ(seen->GetFloat(Layout::kCampaignDistance), 12.5f);
    // The saved level is the one to continue with, Next, and not the level just finished.
    EXPECT_EQ(seen->GetInt(Layout::kSavedLevel), 4);
    EXPECT_EQ(seen->GetFloat(Layout::kSavedHealth), mGame->GetPlayer(0)->mActor->GetHealth());
    // Player 1 has a profile but no view, so its record must stay untouched.
    const PlayerProfileRecord* unseen = mGame->GetPlayer(1)->mProfile->GetRecord();
    ASSERT_NE(unseen, nullptr);
    EXPECT_EQ(unseen->GetInt(Layout::kLevelsPlayed), 0);
}

/*
 * Drives GamePlayInfo through its public calls: level and script names, the lump queue, limits,
 * mode names, briefing texts, faction statistics, level indexes, end-game handling, checkpoints
 * and attributes. Nearly every test builds its own description on the stack, so no state passes
 * from one to the next through it. Many checks depend on the order of calls within a test, because
 * a setter may shift an older value aside or a getter may store what a later text uses. The last
 * test instead makes the object through the class registry, which is where the attribute defaults
 * come from.
 */
#include "game/description/GamePlayInfo.h"

#include "core/object/CheckpointStream.h"
#include "core/script/CoreScript.h"
#include "game/description/FactionStatistics.h"
#include "game/description/PlayerEntry.h"
#include "tests/game/LumpTestSupport.h"
#include "tests/support/RecordingServices.h"
#include "tests/support/ScriptTestSupport.h"

#include <algorithm>
#include <cfloat>
#include <gtest/gtest.h>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace
{
// Flattens each request to "category|name" in list order, so whole lists can be compared at once.
// The flag is left out, so a test that cares about it has to read mFlag itself.
std::vector<std::string> LumpKeys(const Array<LumpRequest>& lumps)
{
    std::vector<std::string> keys;
    for (const LumpRequest& request : lumps)
    {
        keys.push_back(std::string(request.mCategory.GetText()) + "|" + request.mName.GetText());
    }
    return keys;
}

TEST(GamePlayInfo, ALevelFileThatDiffersOnlyInCaseChangesNothing)
{
    // Two different names leave Harbour current and Town previous. Had "HARBOUR" counted as a
    // change, Harbour would have moved to previous and Town would be lost. Bridge then shows that
    // a real change still shifts the names.
    GamePlayInfo info;
    (void)info.SetLevelFile(String("Town"));
    (void)info.SetLevelFile(String("Harbour"));
    (void)info.SetLevelFile(String("HARBOUR"));
    EXPECT_STREQ(info.GetLevelFile().GetText(), "Harbour");
    EXPECT_STREQ(info.GetPreviousLevelFile().GetText(), "Town");
    (void)info.SetLevelFile(String("Bridge"));
    EXPECT_STREQ(info.GetPreviousLevelFile().GetText(), "Harbour");
}

TEST(GamePlayInfo, BothMissionSettersChangeOnlyTheMissionScript)
{
    // SetGameScript and SetMissionScript write the same field, so the later call wins, while the
    // mode script keeps "Story" throughout.
    GamePlayInfo info;
    (void)info.SetModeScript(String("Story"));
    (void)info.SetGameScript(String("One"));
    EXPECT_STREQ(info.GetMissionScript().GetText(), "One");
    (void)info.SetMissionScript(String("Two"));
    EXPECT_STREQ(info.GetMissionScript().GetText(), "Two");
    EXPECT_STREQ(info.GetModeScript().GetText(), "Story");
}

TEST(GamePlayInfo, ALumpQueuedTwiceIsQueuedOnce)
{
    GamePlayInfo info;
    // A request counts as a duplicate when category, name and flag all agree, with the case of the
    // name ignored. The second call is therefore dropped, while a new category or a new flag makes
    // a new entry. LoadLump with "crate" adds no fourth one.
    info.AddLump(String("Entity"), String("Crate"), 0);
    info.AddLump(String("Entity"), String("CRATE"), 0);
    info.AddLump(String("Custom"), String("Crate"), 0);
    info.AddLump(String("Entity"), String("Crate"), 1);
    info.LoadLump(String("crate"));
    EXPECT_EQ(LumpKeys(info.GetLumps()), (std::vector<std::string>{"Entity|Crate", "Custom|Crate", "Entity|Crate"}));
    // The first and third keys look alike in the list above; only the flag tells them apart.
    EXPECT_EQ(info.GetLumps()[2].mFlag, 1);
    info.ClearLumps();
    EXPECT_EQ(info.GetLumps().GetCount(), 0);
    // Clearing gives back the storage as well as the entries, so the capacity falls to 0 too.
    EXPECT_EQ(info.GetLumps().GetCapacity(), 0);
}

TEST(GamePlayInfo, SortedLumpsGoByCategoryThenNameInByteOrder)
{
    GamePlayInfo info;
    // In byte order capitals come before small letters: 'Z' is 0x5A and 'a' is 0x61, so "Zed"
    // sorts ahead of "apple" and "Zulu" ahead of "b". A sort that ignored case would swap both
    // pairs.
    const char* const requests[][2] = {{"Menu", "b"},         {"Level", "Town"},  {"Entity", "b"},    {"Custom", "Zed"},
                                       {"AllWeapons", "All"}, {"Entity", "Zulu"}, {"Custom", "apple"}};
    for (const auto& request : requests)
    {
        info.AddLump(String(request[0]), String(request[1]), 0);
    }
    EXPECT_EQ(LumpKeys(info.SortLumps()),
              (std::vector<std::string>{"AllWeapons|All", "Custom|Zed", "Custom|apple", "Entity|Zulu", "Entity|b",
                                        "Level|Town", "Menu|b"}));
}

// Random lists against a reference sort: the keys come out in order and none is lost or made up.
TEST(GamePlayInfo, SortingKeepsEveryRequestAndOrdersThem)
{
    // The fixed seed gives the same lists on every run, so a failing round number can be
    // reproduced.
    std::mt19937 random(45);
    const char* const categories[] = {"AllWeapons", "Custom", "Entity", "Level", "Menu"};
    for (int round = 0; round < 200; ++round)
    {
        SCOPED_TRACE(round);
        GamePlayInfo info;
        // Between 0 and 39 requests, which lets the empty list come up as well.
        int count = static_cast<int>(random() % 40);
        for (int i = 0; i < count; ++i)
        {
            // Four first letters and three second ones give 12 names; with 5 categories and 2
            // flags there are 120 different requests, few enough for repeats to turn up in the
            // longer lists.
            std::string name(1, static_cast<char>('A' + random() % 4));
            name += static_cast<char>('a' + random() % 3);
            info.AddLump(String(categories[random() % 5]), String(name.c_str()), static_cast<int32_t>(random() % 2));
        }
        // Read after queueing, so duplicates that AddLump dropped are not expected back, and
        // before SortLumps, so the reference does not depend on the sort under test.
        std::vector<std::string> expected = LumpKeys(info.GetLumps());
        // Sorting the joined keys equals sorting by category and then name here, because the five
        // categories start with different letters and the separator never decides the order.
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(LumpKeys(info.SortLumps()), expected);
    }
}

TEST(GamePlayInfo, LimitChoicesSetTheLimitAndItsFlag)
{
    GamePlayInfo info;
    // Each setter takes the index of a choice, not the limit itself: choice 16 means 900. A finite
    // limit raises its flag, and choice 40 sets FLT_MAX and takes the flag away again.
    info.SetTimeLimitIndex(16);
    EXPECT_EQ(info.GetMaxPlayTime(), 900.0f);
    EXPECT_EQ(info.GetLimitFlags(), kLimitTime);
    info.SetTimeLimitIndex(40);
    EXPECT_EQ(info.GetMaxPlayTime(), FLT_MAX);
    EXPECT_EQ(info.GetLimitFlags(), 0u);
    EXPECT_EQ(info.GetTimeLimit(), 40);

    info.SetKillLimitIndex(1);
    EXPECT_EQ(info.GetMaxKillCount(), 50);
    // Choice 7 is stored, but it changes neither the count of 50 nor the flag left by choice 1.
    // The stored index and the limit in force can therefore disagree.
    info.SetKillLimitIndex(7);
    EXPECT_EQ(info.GetKillLimit(), 7);
    EXPECT_EQ(info.GetMaxKillCount(), 50);
    EXPECT_EQ(info.GetLimitFlags(), kLimitKills);

    info.SetSpawnLimitIndex(2);
    EXPECT_EQ(info.GetMaxSpawnCount(), 10);
    // Unlimited spawns are held as the largest int32_t, and the spawn flag is absent from the
    // flags checked below.
    info.SetSpawnLimitIndex(4);
    EXPECT_EQ(info.GetMaxSpawnCount(), 0x7FFFFFFF);
    info.SetPointsLimitIndex(16);
    EXPECT_EQ(info.GetMaxPointCount(), 100);
    EXPECT_EQ(info.GetLimitFlags(), kLimitKills | kLimitPoints);

    EXPECT_TRUE(info.IsEndOfGameCondition(6));
    // Kills and points are the flags now set, so a mask of only time and spawns meets neither and
    // answers false.
    EXPECT_FALSE(info.IsEndOfGameCondition(kLimitTime | kLimitSpawns));
}

TEST(GamePlayInfo, GameModeNamesGoBothWays)
{
    const struct
    {
        int32_t mMode;
        const char* mName;
    } cases[] = {{-1, "Invalid"},    {0, "Story"},      {2, "Team deathmatch"},
                 {3, "Supply drop"}, {4, "Domination"}, {6, "Defend and destroy"}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.mName);
        String text;
        EXPECT_TRUE(GameModeToString(c.mMode, text));
        EXPECT_STREQ(text.GetText(), c.mName);
        int32_t mode = 99;
        // The upper-case name must still be found, so parsing ignores case. The 99 seeded above is
        // no row's mode, which shows that the value was written.
        EXPECT_TRUE(GameModeFromString(String(c.mName).GetUpper(), mode));
        EXPECT_EQ(mode, c.mMode);
    }
    String text("stale");
    // An unknown mode still returns true and only empties the text, unlike the option tables,
    // where an unknown value returns false. Callers have to look at the text.
    EXPECT_TRUE(GameModeToString(7, text));
    EXPECT_STREQ(text.GetText(), "");
    int32_t mode = 99;
    // An unknown name also returns true and gives mode 0, the same as "Story", so neither the
    // result nor the value reveals that the name was not recognised.
    EXPECT_TRUE(GameModeFromString(String("Capture"), mode));
    EXPECT_EQ(mode, 0);
}

TEST(GamePlayInfo, BriefingTextUsesTheLastFetchedModeName)
{
    GamePlayInfo info;
    info.SetGameMode(kGameModeDomination);
    info.SetGameMap(String("Harbour"));
    info.SetGameObjectives(String("Hold"));
    info.SetBriefing(String("Go"));
    // SetGameMode alone does not fill in the mode name, hence the two spaces before Harbour.
    // GetGameModeName below fetches and keeps it, and only then does the results text contain
    // "Domination". Calling it earlier would change this first text.
    EXPECT_STREQ(
        info.GetBriefingText().GetText(),
        "<line>$Online.BriefingGameType$  Harbour<line>$Online.BriefingGameType$ Hold<line>$Online.Briefing$ Go");
    EXPECT_STREQ(info.GetGameModeName().GetText(), "Domination");
    info.SetResults(String("Won"));
    EXPECT_STREQ(info.GetResultsText().GetText(),
                 "<line>$Online.BriefingGameType$ Domination Harbour<line>$Online.BriefingGameType$ "
                 "Hold<line>$Online.BriefingResults$ Won");
}

// Each faction has its statistics; a text that names no faction, or both, answers nothing.
TEST(GamePlayInfo, FactionQueriesAnswerEachFactionsStatistics)
{
    RegisterGameClasses();
    GamePlayInfo info;
    EXPECT_EQ(info.GetFactionStatistics(0x300), nullptr);
    // -1 stands for no such faction, since 0 is what a real faction without objectives answers.
    EXPECT_EQ(info.GetFactionObjectives(String("nonsense")), -1);
    auto* ucf = RttiCast<FactionStatistics>(info.GetFactionStatistics(0x100));
    auto* draskari = RttiCast<FactionStatistics>(info.GetFactionStatistics(0x200));
    ASSERT_NE(ucf, nullptr);
    ASSERT_NE(draskari, nullptr);
    EXPECT_EQ(ucf->GetFaction(), 0x100u);
    EXPECT_EQ(draskari->GetFaction(), 0x200u);
    // Different amounts go to different counters of the two factions, so a mix-up of faction or of
    // counter would show in the three queries that follow.
    ucf->AddPoints(3);
    draskari->AddObjectives(2);
    EXPECT_EQ(info.GetFactionPoints(String("UCF")), 3);
    EXPECT_EQ(info.GetFactionObjectives(String("Draskari")), 2);
    EXPECT_EQ(info.GetFactionPoints(String("Draskari")), 0);
    info.ResetFactionStatistics();
    EXPECT_EQ(info.GetFactionPoints(String("UCF")), 0);
    EXPECT_EQ(info.GetFactionObjectives(String("Draskari")), 0);
}

// Only GetLevelIndex looks at the file: Town gives 12 and anything else 7, which is enough to tell
// the current level's call from the previous level's.
const char* const kLevelIndexes = R"(
function GetLevelIndex(file) if file == "Town" then return 12 else return 7 end end
function GetMainLevelIndex(file) return 3 end
function GetSubLevelIndex(file) return 4 end
)";

// The level indexes come from the mission script's functions, so it is the mission script that must be loaded;
// with only a game-mode script there is nothing to ask.
TEST(GamePlayInfo, LevelIndexesAreAskedOfTheMissionScript)
{
    RecordingServices services;
    GamePlayInfo info;
    (void)info.SetLevelFile(String("Harbour"));
    (void)info.SetLevelFile(String("Town"));
    CoreScript mission;
    ASSERT_TRUE(LoadScriptSource(mission.GetContext(), kLevelIndexes));
    CoreScript gameMode;
    ASSERT_TRUE(LoadScriptSource(gameMode.GetContext(), "function OnLoad() end"));

    // None of the script functions returns -5, so an output still at -5 was not written. The
    // failed call below must leave all six that way.
    int32_t out[6] = {-5, -5, -5, -5, -5, -5};
    services.mGameSystem.mGameModeScript = &gameMode;
    EXPECT_FALSE(info.GetLevelIndexes(out[0], out[1], out[2], out[3], out[4], out[5]));
    EXPECT_EQ(std::vector<int32_t>(out, out + 6), std::vector<int32_t>(6, -5));

    services.mGameSystem.mMissionScript = &mission;
    EXPECT_TRUE(info.GetLevelIndexes(out[0], out[1], out[2], out[3], out[4], out[5]));
    // The first three values belong to the current level, Town, and the last three to the previous
    // one, Harbour: 12 against 7 shows the order, while 3 and 4 are constants of the script.
    EXPECT_EQ(std::vector<int32_t>(out, out + 6), (std::vector<int32_t>{12, 3, 4, 7, 3, 4}));
}

TEST(GamePlayInfo, TheEndGameOptionPromotesOrDeletesEveryPlayersCheckpointStreams)
{
    const struct
    {
        int32_t mOption;
        bool mFirstKept;  // the first stream stays in its place
        bool mPromoted;   // the second stream took the first one's place
        bool mSecondKept; // the second stream stays in its place
    } kRows[] = {
        {0, true, false, true},
        {1, false, false, false},
        {2, false, true, false},
        {3, true, false, true},
    };
    for (const auto& row : kRows)
    {
        SCOPED_TRACE(row.mOption);
        GamePlayInfo info;
        info.SetNrOfPlayers(2);
        // Plain addresses kept for comparison only. The entries own the streams, and setting the
        // option may delete them, so these pointers must not be dereferenced afterwards.
        CheckpointStream* first[2];
        CheckpointStream* second[2];
        for (int i = 0; i < 2; ++i)
        {
            PlayerEntry* entry = info.GetPlayer(i);
            entry->mCheckpointStream = std::make_unique<CheckpointStream>();
            entry->mPendingCheckpointStream = std::make_unique<CheckpointStream>();
            first[i] = entry->mCheckpointStream.get();
            second[i] = entry->mPendingCheckpointStream.get();
        }
        info.SetEndGameOption(row.mOption);
        EXPECT_EQ(info.GetEndGameOption(), row.mOption);
        for (int i = 0; i < 2; ++i)
        {
            const PlayerEntry* entry = info.GetPlayer(i);
            CheckpointStream* expectedFirst = row.mFirstKept ? first[i] : (row.mPromoted ? second[i] : nullptr);
            EXPECT_EQ(entry->mCheckpointStream.get(), expectedFirst);
            EXPECT_EQ(entry->mPendingCheckpointStream.get(), row.mSecondKept ? second[i] : nullptr);
        }
    }
}

TEST(GamePlayInfo, CheckpointHoldsTheStatusThenTheEndGameOption)
{
    GamePlayInfo info;
    info.SetGameStatus(1);
    info.SetEndGameOption(2);
    CheckpointStream stream;
    info.WriteCheckpoint(stream);
    // This has to stop the test on a wrong size, because the comparison below reads eight bytes
    // from the buffer. They are two 32-bit values, low byte first: status 1 as 1, 0, 0, 0 and
    // option 2 as 2, 0, 0, 0.
    ASSERT_EQ(stream.GetSize(), 8);
    const uint8_t expected[] = {1, 0, 0, 0, 2, 0, 0, 0};
    EXPECT_EQ(std::vector<uint8_t>(stream.GetBytes(), stream.GetBytes() + 8),
              std::vector<uint8_t>(expected, expected + 8));
}
} // namespace

namespace
{
// Adds nothing to LumpWorld; TEST_F names a suite after its fixture class, so the type gives this
// test a suite of its own.
class GamePlayInfoAttributes : public LumpWorld
{
};

// The battlefield attributes are option words: made through the registry, the description holds the defaults
// "Unlimited" and "Indefinite", and a word stores its choice without applying the limit.
TEST_F(GamePlayInfoAttributes, LimitAttributesAreOptionWordsThatStoreTheChoiceOnly)
{
    SendCreateInitCallback callback(nullptr);
    Counted<CoreObject> object(ClassRegistry::CreateObjectByName(String("GamePlayInfo"), callback));
    auto* info = RttiCast<GamePlayInfo>(object.Get());
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->GetKillLimit(), 3);
    EXPECT_EQ(info->GetTimeLimit(), 40);
    String text;
    EXPECT_TRUE(info->GetAttributeText("Battlefields.Kill limit", text));
    EXPECT_STREQ(text.GetText(), "Unlimited");
    EXPECT_TRUE(info->SetAttributeText("Battlefields.Time limit", String("5")));
    // "5" is choice 0, which is now stored, but the play time and flags below are not recomputed
    // as they are when SetTimeLimitIndex is called.
    EXPECT_EQ(info->GetTimeLimit(), 0);
    EXPECT_EQ(info->GetMaxPlayTime(), 900.0f);
    EXPECT_EQ(info->GetLimitFlags(), 0u);
    EXPECT_FALSE(info->SetAttributeText("Battlefields.Time limit", String("45")));
    // The refused word leaves the earlier choice in place, although ParseTimeLimit on its own
    // writes -1 when it fails.
    EXPECT_EQ(info->GetTimeLimit(), 0);
    EXPECT_TRUE(info->GetAttributeText("Game settings.AutoSave", text));
    EXPECT_STREQ(text.GetText(), "True");
}
} // namespace

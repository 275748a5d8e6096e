#include "game/system/GameSystem.h"

#include "base/system/Timer.h"
#include "core/object/CountedLists.h"
#include "core/object/GlobalContext.h"
#include "core/object/ObjectDatabase.h"
#include "core/streaming/BlockPool.h"
#include "core/streaming/SoundPool.h"
#include "core/streaming/StreamingManager.h"
#include "effects/game/Fade.h"
#include "effects/game/FunctionResource.h"
#include "entity/core/EntityManager.h"
#include "game/description/GamePlayInfo.h"
#include "game/script/DrovMarkScript.h"
#include "game/script/ScriptInterface.h"
#include "game/system/LumpLoader.h"
#include "game/system/MenuHooks.h"
#include "game/system/NetworkGameManagerService.h"
#include "sound/SoundResource.h"
#include "tests/game/GameTestEntity.h"
#include "tests/game/LumpTestSupport.h"
#include "tools/corefile/CoreFileText.h"
#include "tools/corefile/CoreFileWriter.h"
#include "weapons/WeaponModelSetResource.h"
#include "weapons/WeaponResource.h"

#include <array>
#include <gtest/gtest.h>
#include <string>

namespace
{

// Each callback of a level script appends "<tag>:<name>;" to the application's result text.
std::string TracingScript(const std::string& tag, const std::string& extra = "")
{
    std::string source;
    for (const char* callback : {"OnIntro", "OnLoad", "OnInitialize", "OnUpdate", "OnFinish", "OnOutro"})
    {
        source += std::string("function ") + callback +
                  "() gGameInterface:SetResultText(gGameInterface:GetResultText()"
                  " .. '" +
                  tag + ":" + callback + ";') end\n";
    }
    return source + extra;
}

// A world with the application object built, its game description naming the level "T" and its scripts, and the
// script lumps the test writes on the in-memory cache.
class GameSystemLevelTest : public LumpWorld
{
protected:
    GameSystemLevelTest() : mApplication(RttiCast<ScriptInterface>(CreateApplication()))
    {
        SetApplication(mApplication.Get());
        mApplication->Start();
        EXPECT_TRUE(mApplication->ReadUserSettings());
        GamePlayInfo* game = mApplication->GetGamePlayInfo();
        (void)game->SetLevelFile(String("T"));
        (void)game->SetModeScript(String("T"));
        (void)game->SetMissionScript(String("T"));
    }
    ~GameSystemLevelTest() override
    {
        SetApplication(nullptr);
        mApplication = nullptr;
    }

    void WriteScripts(const std::string& gameMode, const std::string& mission)
    {
        if (!gameMode.empty())
        {
            SetLump(kLumpCategoryGameMode, "T", ScriptLump(1, gameMode));
        }
        if (!mission.empty())
        {
            SetLump(kLumpCategoryMission, "T", ScriptLump(1, mission));
        }
    }

    std::string Trace() { return mApplication->GetResultText().GetText(); }

    Counted<ScriptInterface> mApplication;
};

class StateNetworkGameManager : public NetworkGameManagerService
{
public:
    explicit StateNetworkGameManager(int state) : mState(state) { mPrevious = Install(this); }
    ~StateNetworkGameManager() override { Install(mPrevious); }
    bool IsHost() override { return true; }
    int GetGameLoopState() override { return mState; }

private:
    int mState;
    NetworkGameManagerService* mPrevious = nullptr;
};

} // namespace

// The level start calls the scripts' callbacks in their order: the mission's first, except where only one defines
// it.
TEST_F(GameSystemLevelTest, StartingALevelCallsTheScriptsInTheirOrder)
{
    WriteScripts(TracingScript("G"), TracingScript("M"));
    mApplication->StartLevel();
    ASSERT_NE(mApplication->GetGameModeScript(), nullptr);
    ASSERT_NE(mApplication->GetMissionScript(), nullptr);
    EXPECT_EQ(Trace(), "M:OnIntro;M:OnLoad;G:OnLoad;M:OnInitialize;G:OnInitialize;");
    EXPECT_EQ(mApplication->GetGamePlayInfo()->GetGameStatus(), 1);
    EXPECT_FALSE(mApplication->IsLevelFinished());
    // The level's lumps were queued, sorted, and each looked for (missing ones load nothing).
    EXPECT_EQ(mApplication->GetGamePlayInfo()->GetLumps().GetCount(), 7);
}

// A script lump must hold exactly one script; the count is reported in the system's words, and the level goes on
// without the script.
TEST_F(GameSystemLevelTest, AScriptLumpWithoutExactlyOneScriptIsReported)
{
    struct Case
    {
        int mGameModeCount;
        int mMissionCount;
        const char* mReport;
    };
    const Case cases[] = {
        {0, 1, "(Error) 1 Gameplay-mode script needed, 0 found..!"},
        {2, 1, "(Error) 1 Gameplay-mode script needed, 2 found..!"},
        {1, 0, "(Error) 1 Gameplay-script needed, 0 found..!"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mReport);
        (void)mDevice->DeleteFile(PathString("cache:Lumps/GameMode.T.core"));
        (void)mDevice->DeleteFile(PathString("cache:Lumps/Mission.T.core"));
        if (c.mGameModeCount > 0)
        {
            SetLump(kLumpCategoryGameMode, "T", ScriptLump(c.mGameModeCount, TracingScript("G")));
        }
        if (c.mMissionCount > 0)
        {
            SetLump(kLumpCategoryMission, "T", ScriptLump(c.mMissionCount, TracingScript("M")));
        }
        SystemReportCapture::Clear();
        mApplication->StartLevel();
        int matches = 0;
        for (const std::string& report : SystemReportCapture::Reports())
        {
            matches += report == c.mReport ? 1 : 0;
        }
        EXPECT_EQ(matches, 1);
        EXPECT_EQ(mApplication->GetGameModeScript() == nullptr, c.mGameModeCount != 1);
        EXPECT_EQ(mApplication->GetMissionScript() == nullptr, c.mMissionCount != 1);
        mApplication->EndLevel();
    }
}

// Without an online game loop the game-mode script decides when the level is over: it was never asked, so a level
// played alone could not end. "OnFinish" runs once, on the first change to finished.
TEST_F(GameSystemLevelTest, WithoutAnOnlineLoopTheGameModeScriptEndsTheLevel)
{
    WriteScripts(TracingScript("G", "gUpdates = 0\n"
                                    "function OnUpdate() gUpdates = gUpdates + 1 end\n"
                                    "function IsFinished() if gUpdates >= 2 then return 1 end end\n"),
                 TracingScript("M"));
    mApplication->StartLevel();
    mApplication->SetResultText(String());
    mApplication->UpdateLevelScripts();
    EXPECT_FALSE(mApplication->IsLevelFinished());
    mApplication->UpdateLevelScripts();
    EXPECT_TRUE(mApplication->IsLevelFinished());
    mApplication->UpdateLevelScripts();
    EXPECT_EQ(Trace(), "M:OnUpdate;M:OnUpdate;G:OnFinish;M:OnFinish;M:OnUpdate;");
}

// With an online loop, its state decides: a loop that is not running ends the level only once it is over.
TEST_F(GameSystemLevelTest, AnOnlineLoopThatIsNotRunningEndsTheLevelWhenItIsOver)
{
    WriteScripts(TracingScript("G", "function IsFinished() return 1 end\n"), TracingScript("M"));
    mApplication->StartLevel();
    {
        StateNetworkGameManager loop(NetworkGameManagerService::kLoopStateNone);
        mApplication->UpdateLevelScripts();
        EXPECT_FALSE(mApplication->IsLevelFinished());
    }
    {
        StateNetworkGameManager loop(NetworkGameManagerService::kLoopStateOver);
        mApplication->UpdateLevelScripts();
        EXPECT_TRUE(mApplication->IsLevelFinished());
    }
}

// "OnFinish" runs on the first change to finished only, whether by the operation or the "Quit Game" attribute;
// clearing the flag arms it again.
TEST_F(GameSystemLevelTest, OnFinishRunsOnceUntilTheFlagIsCleared)
{
    WriteScripts(TracingScript("G"), TracingScript("M"));
    mApplication->StartLevel();
    mApplication->SetResultText(String());
    mApplication->SetLevelFinished(true);
    mApplication->SetLevelFinished(true);
    EXPECT_EQ(Trace(), "G:OnFinish;M:OnFinish;");
    mApplication->SetLevelFinished(false);
    ASSERT_TRUE(mApplication->SetAttributeText("Overrides.Quit Game", String("true")));
    ASSERT_TRUE(mApplication->SetAttributeText("Overrides.Quit Game", String("true")));
    EXPECT_EQ(Trace(), "G:OnFinish;M:OnFinish;G:OnFinish;M:OnFinish;");
    EXPECT_TRUE(mApplication->IsLevelFinished());
}

// A callback that raises an error is reported; the other callbacks and the level go on.
TEST_F(GameSystemLevelTest, AFailingCallbackIsReportedAndTheLevelGoesOn)
{
    WriteScripts(TracingScript("G"), "function OnLoad() error('broken') end\n"
                                     "function OnInitialize() gGameInterface:SetResultText('M:OnInitialize;') end");
    mApplication->StartLevel();
    EXPECT_TRUE(SystemReportCapture::Contains("failed in \"OnLoad\""));
    EXPECT_EQ(Trace(), "M:OnInitialize;G:OnInitialize;");
}

// A second request for one player keeps the first request's place and argument with the second set; running the
// queue empties it, requests for players without an entry included.
TEST_F(GameSystemLevelTest, QueuedMenusKeepOneRequestPerPlayer)
{
    mApplication->QueueMenu(0, 3, 11);
    mApplication->QueueMenu(1, 4, 12);
    mApplication->QueueMenu(0, 5, 13);
    ASSERT_EQ(mApplication->GetMenuRequests().GetCount(), 2);
    EXPECT_EQ(mApplication->GetMenuRequests()[0].mPlayer, 0);
    EXPECT_EQ(mApplication->GetMenuRequests()[0].mMenuSet, 5);
    EXPECT_EQ(mApplication->GetMenuRequests()[0].mArgument, 11);
    mApplication->QueueMenu(-7, 1, 1);
    mApplication->RunQueuedMenus();
    EXPECT_EQ(mApplication->GetMenuRequests().GetCount(), 0);
}

namespace
{

std::string gMenuRuns;

void RecordMenuRun(int player, int menuSet, int argument, bool fadeIn, bool fadeOut)
{
    gMenuRuns += std::to_string(player) + ":" + std::to_string(menuSet) + ":" + std::to_string(argument) +
                 (fadeIn ? ":in" : "") + (fadeOut ? ":out" : "") + ";";
    // What a set's script may do: queue the next request, which waits for the next frame.
    if (menuSet == 5)
    {
        GetApplication()->QueueMenu(player, 6, 0);
    }
}

// The disc has every set but 7.
bool CanRunMenu(int menuSet)
{
    return menuSet != 7;
}

} // namespace

// The queue runs through the menus' hook: the first request of an entry with a pad, with both fades; requests of
// entries without a pad or outside the entries are dropped with the others; a request queued while a set runs waits.
TEST_F(GameSystemLevelTest, QueuedMenusRunTheFirstRequestOfAnEntryWithAPad)
{
    struct Case
    {
        std::vector<int32_t> mJoysticks;
        std::vector<std::array<int32_t, 3>> mRequests;
        const char* mRuns;
        int32_t mLeft;
    };
    const Case cases[] = {
        {{0}, {{0, 3, 11}}, "0:3:11:in:out;", 0},
        {{-1, 1}, {{0, 3, 11}, {1, 4, 12}, {1, 2, 2}}, "1:2:12:in:out;", 0},
        {{-1}, {{0, 3, 11}, {-7, 1, 1}, {4, 1, 1}}, "", 0},
        {{0}, {{0, 5, 1}}, "0:5:1:in:out;", 1},
        // A set the disc lacks is not run, and the queue is emptied all the same.
        {{0, 1}, {{0, 7, 1}, {1, 3, 2}}, "", 0},
    };
    const MenuHooks before = SetMenuHooks(MenuHooks{&RecordMenuRun, &CanRunMenu});
    GamePlayInfo* game = mApplication->GetGamePlayInfo();
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.mRuns);
        gMenuRuns.clear();
        game->SetNrOfPlayers(int32_t(test.mJoysticks.size()));
        for (size_t index = 0; index < test.mJoysticks.size(); ++index)
        {
            game->SetPlayerJoystick(int32_t(index), test.mJoysticks[index]);
        }
        for (const auto& [player, set, argument] : test.mRequests)
        {
            mApplication->QueueMenu(player, set, argument);
        }
        mApplication->RunQueuedMenus();
        EXPECT_EQ(gMenuRuns, test.mRuns);
        EXPECT_EQ(mApplication->GetMenuRequests().GetCount(), test.mLeft);
        mApplication->RunQueuedMenus();
    }
    (void)SetMenuHooks(before);
}

// The loading screen's background: the number a level file name begins with, else the whole name.
TEST(GameSystemBackground, TheBackgroundIsNamedAfterTheLevelsNumberOrItsName)
{
    struct Case
    {
        const char* mLevel;
        const char* mBackground;
    };
    const Case cases[] = {
        {"12.Town", "Load.12"},   {"Town", "Load.Town"}, {"0x1A.Town", "Load.26"}, {"A.Town", "Load.A.Town"},
        {"12.3.Town", "Load.12"}, {"12", "Load.12"},     {".Town", "Load..Town"},  {"-3.Town", "Load.-3.Town"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mLevel);
        EXPECT_EQ(std::string(GameSystem::GetBackgroundName(String(c.mLevel)).GetText()), c.mBackground);
    }
}

// After a level the world is built afresh and the next level starts in it, its scripts loaded again.
TEST_F(GameSystemLevelTest, EndingALevelRebuildsTheWorldForTheNext)
{
    WriteScripts(TracingScript("G"), TracingScript("M"));
    mApplication->StartLevel();
    mApplication->SetLevelFinished(true);
    mApplication->EndLevel();
    EXPECT_EQ(mApplication->GetGameModeScript(), nullptr);
    EXPECT_NE(mApplication->GetWorldDatabase(), nullptr);
    EXPECT_EQ(gGlobalContext.mDatabase, mApplication->GetWorldDatabase());
    mApplication->SetResultText(String());
    mApplication->StartLevel();
    EXPECT_FALSE(mApplication->IsLevelFinished());
    EXPECT_EQ(Trace(), "M:OnIntro;M:OnLoad;G:OnLoad;M:OnInitialize;G:OnInitialize;");
}

TEST_F(GameSystemLevelTest, EachLevelGivesTheResourcesAndTheSoundsPoolsOfTheirOwn)
{
    WriteScripts(TracingScript("G"), TracingScript("M"));
    for (int level = 0; level < 2; ++level)
    {
        SCOPED_TRACE(level);
        mApplication->StartLevel();
        StreamingManager* streaming = gGlobalContext.mStreamingManager;
        ASSERT_NE(streaming, nullptr);
        BlockPool* resources = mApplication->GetResourcePool();
        SoundPool* sounds = mApplication->GetSoundPool();
        ASSERT_NE(resources, nullptr);
        ASSERT_NE(sounds, nullptr);
        EXPECT_GT(resources->GetPoolSize(), 0u);
        EXPECT_LE(int64_t(resources->GetPoolSize()), mApplication->GetResourcePoolBytesGiven() + BlockPool::kBlockSize);
        EXPECT_EQ(sounds->GetPoolSize(), 1835008u);
        const struct
        {
            ClassDescriptor* mClass;
            StreamingClient* mProvider;
            uint32_t mReserve;
        } kClasses[] = {
            {&Resource::StaticClassDescriptor, resources, 0x20000},
            {&SoundResource::StaticClassDescriptor, sounds, 0},
        };
        for (const auto& c : kClasses)
        {
            const int index = streaming->FindClass(c.mClass);
            ASSERT_GE(index, 0);
            EXPECT_EQ(streaming->GetClass(index).mProvider, c.mProvider);
            EXPECT_EQ(streaming->GetClass(index).mReserveBytes, c.mReserve);
        }
        mApplication->SetLevelFinished(true);
        mApplication->EndLevel();
    }
}

TEST_F(GameSystemLevelTest, TheKeepAliveRunsTheNetworkIdleUpdateAtMostOnceASecond)
{
    class IdleCounting : public StateNetworkGameManager
    {
    public:
        IdleCounting() : StateNetworkGameManager(0) {}
        void IdleUpdate() override { ++mIdleUpdates; }
        int mIdleUpdates = 0;
    };
    IdleCounting network;
    const auto later = [](uint64_t ms) { gTickCounter.mTicks += ms * kTicksPerMs; };
    GameSystem::NetworkKeepAlive(0);
    const struct
    {
        uint64_t mAfterMs;
        int mFlag;
        int mIdleUpdates; // so far
    } kCalls[] = {
        {0, 1, 0}, {500, 1, 0}, {600, 1, 1}, {10, 1, 1}, {1000, 0, 1}, {900, 1, 1}, {200, 1, 2},
    };
    for (const auto& call : kCalls)
    {
        SCOPED_TRACE(testing::Message() << "+" << call.mAfterMs << " ms, flag " << call.mFlag);
        later(call.mAfterMs);
        GameSystem::NetworkKeepAlive(call.mFlag);
        EXPECT_EQ(network.mIdleUpdates, call.mIdleUpdates);
    }
}

// A checkpoint tells the mission script its name; from the second checkpoint of a level on, the entities that are
// finished or queued for removal leave the level first. The first removes nothing.
TEST_F(GameSystemLevelTest, TheSecondCheckpointPrunesTheLevel)
{
    WriteScripts(TracingScript("G"),
                 TracingScript("M", "function OnCheckPoint(name, checkpoint) "
                                    "gGameInterface:SetResultText(gGameInterface:GetResultText() .. 'M:OnCheckPoint:' "
                                    ".. name .. ';') end\n"));
    // A game of many takes no checkpoint at its start, so the first one here is the level's first.
    mApplication->GetGamePlayInfo()->SetGameType(1);
    mApplication->StartLevel();
    mApplication->SetResultText(String());
    ObjectDatabase* world = mApplication->GetWorldDatabase();
    Counted<GameTestEntity> entity(new GameTestEntity());
    world->AddObject(entity.Get());
    mApplication->GetEntityManager()->QueueRemoval(entity.Get());
    Counted<CoreObject> checkpoint(mApplication->GetDeadObject());

    mApplication->TakeCheckpoint(checkpoint.Get());
    EXPECT_TRUE(world->Contains(entity.Get()));
    mApplication->TakeCheckpoint(checkpoint.Get());
    EXPECT_FALSE(world->Contains(entity.Get()));
    EXPECT_EQ(Trace(), "M:OnCheckPoint:DeadObject;M:OnCheckPoint:DeadObject;");
    mApplication->TakeCheckpoint(nullptr);
    EXPECT_EQ(Trace(), "M:OnCheckPoint:DeadObject;M:OnCheckPoint:DeadObject;");
}

namespace
{

Counted<FunctionResource> MakeConstant(float value)
{
    Counted<FunctionResource> function(new FunctionResource());
    function->SetType(FunctionResource::kConstant);
    function->mAmplitude = value;
    function->mOffset = 0.0f;
    return function;
}

// A fade of that duration in the level's database under the name, its faders constants (-1 for a null entry).
FadeResource* AddFade(const char* name, float duration, std::initializer_list<float> faders)
{
    Counted<FadeResource> fade(new FadeResource());
    (void)fade->SetName(String(name));
    fade->mDuration = duration;
    for (float value : faders)
    {
        AddCounted<FunctionResource>(fade->mFaders, value < 0.0f ? nullptr : MakeConstant(value).Get());
    }
    gGlobalContext.mDatabase->AddObject(fade.Get());
    return fade.Get();
}

// A lump that is on the disc but cannot be read (cut short, or no object file) is kept as unread, so that the level is
// not played as if it were whole; a lump that is missing is not, and the next start forgets the last one's.
TEST_F(GameSystemLevelTest, ALevelLumpThatCannotBeReadIsKeptAsUnread)
{
    WriteScripts(TracingScript("G"), TracingScript("M"));
    const char empty[] = "Core<1.77><PSX2>\0\0\0\0\x04\0\0\0\0\0\0\0\xFF\xFF\xFF\xFF";
    const std::string whole(empty, 32);
    struct Row
    {
        const char* mName;
        std::string mBytes;
        bool mUnread;
    };
    const Row rows[] = {
        {"cut in its string table", whole.substr(0, 22), true},
        {"with a wrong magic", "Kore" + whole.substr(4), true},
        {"whole", whole, false},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.mName);
        SetLump(kLumpCategoryLevel, "T", row.mBytes);
        SystemReportCapture reports;
        mApplication->StartLevel();
        if (row.mUnread)
        {
            ASSERT_EQ(mApplication->GetUnreadLumps().GetCount(), 1);
            EXPECT_STREQ(mApplication->GetUnreadLumps()[0].GetText(), "Level.T");
            EXPECT_TRUE(SystemReportCapture::Contains("Error in object file 'cache:Lumps/Level.T.core'"));
        }
        else
        {
            EXPECT_TRUE(mApplication->GetUnreadLumps().IsEmpty());
        }
        mApplication->EndLevel();
    }
}

} // namespace

// Fader 0 drives the music, 1 the other groups, 2 speech; what a fade does not name (no entry, a null entry, no
// filter fader) leaves its channel at 1.0 and the filter at 0 instead of reading a missing function.
TEST_F(GameSystemLevelTest, AFadesFadersDriveTheVolumesAndMissingOnesChangeNothing)
{
    struct Case
    {
        std::initializer_list<float> mFaders;
        float mMusic;
        float mOthers;
        float mSpeech;
        float mHud;
    };
    const Case cases[] = {
        {{}, 1.0f, 1.0f, 1.0f, 1.0f},
        {{0.25f, 0.5f}, 0.25f, 0.5f, 1.0f, 1.0f},
        {{0.25f, -1.0f, 0.75f, 0.125f}, 0.25f, 1.0f, 0.75f, 0.125f},
    };
    mApplication->StartLevel();
    for (const Case& c : cases)
    {
        mApplication->SetFading(AddFade("Fade", 2.0f, c.mFaders));
        mApplication->UpdateFading(0.5f);
        EXPECT_EQ(mApplication->GetMusicVolume(), c.mMusic);
        EXPECT_EQ(mApplication->GetEffectsVolume(), c.mOthers);
        EXPECT_EQ(mApplication->GetSpeechVolume(), c.mSpeech);
        EXPECT_EQ(mApplication->GetHudFade(), c.mHud);
        EXPECT_EQ(mApplication->GetFilterFade(), 0.0f);
        EXPECT_FALSE(mApplication->IsFadingDone());
    }
    // Clearing the fade puts the volumes back.
    mApplication->SetFading(nullptr);
    EXPECT_EQ(mApplication->GetMusicVolume(), 1.0f);
    EXPECT_TRUE(mApplication->IsFadingDone());
}

// A fade of no duration is over at once; an unknown name keeps the fade that plays.
TEST_F(GameSystemLevelTest, AFadeOfNoDurationIsOverAtOnceAndAnUnknownNameKeepsTheFade)
{
    mApplication->StartLevel();
    AddFade("Instant", 0.0f, {0.5f});
    AddFade("Long", 5.0f, {0.5f});
    mApplication->SetFadingByName(String("Instant"));
    EXPECT_TRUE(mApplication->IsFadingDone());
    mApplication->UpdateFading(0.1f);
    EXPECT_EQ(mApplication->GetMusicVolume(), 0.5f);
    mApplication->SetFadingByName(String("Long"));
    mApplication->SetFadingByName(String("Nobody"));
    EXPECT_FALSE(mApplication->IsFadingDone());
}

// A fade started by "OnFinish" holds the level's end until it has run: 3 s of half-second frames.
TEST_F(GameSystemLevelTest, AFadeStartedWhenTheLevelFinishesHoldsItsEndForItsDuration)
{
    WriteScripts(TracingScript("G", "function OnFinish() gGameInterface:SetFading('End') end\n"), TracingScript("M"));
    mApplication->StartLevel();
    AddFade("End", 3.0f, {1.0f});
    mApplication->SetLevelFinished(true);
    int frames = 0;
    while (!mApplication->IsFadingDone() && frames < 100)
    {
        mApplication->UpdateFading(0.5f);
        ++frames;
    }
    EXPECT_EQ(frames, 6);
}

// The weapons' lump holds a weapon and its two model sets: the level start attaches them to it.
TEST_F(GameSystemLevelTest, TheLevelStartLinksTheWeaponModelSetsToTheirWeapons)
{
    WriteScripts(TracingScript("G"), TracingScript("M"));
    CoreFileWriter writer;
    std::string error;
    ASSERT_TRUE(ParseCoreFileText("record \"WeaponResource\"\n"
                                  "entry \"General.Name\" string\n"
                                  "object 1\n"
                                  "set \"General.Name\" \"Rifle\"\n"
                                  "record \"WeaponModelSetResource\"\n"
                                  "entry \"General.Name\" string\n"
                                  "entry \"General.First person\" bool\n"
                                  "object 2\n"
                                  "set \"General.Name\" \"Rifle\"\n"
                                  "set \"General.First person\" 1\n"
                                  "object 3\n"
                                  "set \"General.Name\" \"Rifle\"\n",
                                  writer, error))
        << error;
    std::string bytes;
    ASSERT_TRUE(writer.Build(bytes, error)) << error;
    SetLump(kLumpCategoryAllWeapons, "Default", bytes);
    mApplication->StartLevel();
    ObjectDatabase* world = mApplication->GetWorldDatabase();
    ASSERT_NE(world, nullptr);
    auto* rifle = RttiCast<WeaponResource>(
        world->FindObject(&WeaponResource::StaticClassDescriptor, String("Rifle"), String(), true));
    ASSERT_NE(rifle, nullptr);
    ASSERT_NE(rifle->GetFirstPersonModelSet(), nullptr);
    ASSERT_NE(rifle->GetThirdPersonModelSet(), nullptr);
    EXPECT_TRUE(rifle->GetFirstPersonModelSet()->IsFirstPerson());
    EXPECT_FALSE(rifle->GetThirdPersonModelSet()->IsFirstPerson());
}

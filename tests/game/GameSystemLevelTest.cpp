#include "game/GameSystem.h"

#include "core/object/GlobalContext.h"
#include "core/object/ObjectDatabase.h"
#include "entity/EntityManager.h"
#include "game/DrovMarkScript.h"
#include "game/GamePlayInfo.h"
#include "game/LumpLoader.h"
#include "game/NetworkGameManagerService.h"
#include "game/ScriptInterface.h"
#include "tests/game/GameTestEntity.h"
#include "tests/game/LumpTestSupport.h"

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

// A checkpoint tells the mission script its name; from the second checkpoint of a level on, the entities that are
// finished or queued for removal leave the level first. The first removes nothing.
TEST_F(GameSystemLevelTest, TheSecondCheckpointPrunesTheLevel)
{
    WriteScripts(TracingScript("G"),
                 TracingScript("M", "function OnCheckPoint(name, checkpoint) "
                                    "gGameInterface:SetResultText(gGameInterface:GetResultText() .. 'M:OnCheckPoint:' "
                                    ".. name .. ';') end\n"));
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

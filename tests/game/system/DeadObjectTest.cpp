/*
 * Runs a level whose game mode and mission scripts share one probe function, points two globals in
 * each at two entities and takes those entities out of the world. The probe then reports what the
 * globals lead to. Script names and lumps are set before StartLevel, because both scripts are
 * fetched and used right after it.
 */
#include "game/system/DeadObject.h"

#include "core/object/ObjectDatabase.h"
#include "entity/core/Entity.h"
#include "game/description/GamePlayInfo.h"
#include "game/script/ScriptInterface.h"
#include "game/system/LumpLoader.h"
#include "tests/game/GameTestEntity.h"
#include "tests/game/LumpTestSupport.h"

#include "core/script/CoreScript.h"

#include <gtest/gtest.h>

// An entity that leaves the level leaves the level scripts too: every variable that held it holds the game system's
// one dead object afterwards, which answers as a dead entity does, on every later call.
TEST_F(LumpWorld, ARemovedEntityIsTheDeadObjectInTheLevelScripts)
{
    Counted<ScriptInterface> application(RttiCast<ScriptInterface>(CreateApplication()));
    ASSERT_NE(application, nullptr);
    SetApplication(application.Get());
    // Install hands back the service that was there before, kept so the end of the test can put it
    // back.
    GameSystemService* previous = GameSystemService::Install(application.Get());
    application->Start();
    ASSERT_TRUE(application->ReadUserSettings());
    GamePlayInfo* game = application->GetGamePlayInfo();
    (void)game->SetModeScript(String("T"));
    (void)game->SetMissionScript(String("T"));
    const std::string probe =
        "function Probe() local a = gFirst:IsAlive() local b = gSecond:GetAI() "
        "if a == nil and b == nil and gFirst[0] == gSecond[0] then return 'dead' end return 'alive' "
        "end\n";
    SetLump(kLumpCategoryGameMode, "T", ScriptLump(1, probe));
    SetLump(kLumpCategoryMission, "T", ScriptLump(1, probe));
    application->StartLevel();
    ObjectDatabase* world = application->GetWorldDatabase();

    Counted<GameTestEntity> first(new GameTestEntity());
    Counted<GameTestEntity> second(new GameTestEntity());
    world->AddObject(first.Get());
    world->AddObject(second.Get());
    for (CoreScript* script : {application->GetGameModeScript(), application->GetMissionScript()})
    {
        ASSERT_NE(script, nullptr);
        script->SetGlobalObject(String("gFirst"), first.Get());
        script->SetGlobalObject(String("gSecond"), second.Get());
    }
    // The Counted handles still own both entities here, so it is the removal, not their
    // destruction, that has to change the globals.
    world->RemoveObject(first.Get());
    world->RemoveObject(second.Get());
    for (CoreScript* script : {application->GetGameModeScript(), application->GetMissionScript()})
    {
        for (int call = 0; call < 2; ++call)
        {
            const char* answer = nullptr;
            ASSERT_TRUE(script->GetContext().CallFunctionWithResult("Probe", 's', &answer))
                << script->GetContext().GetLastError().GetText();
            EXPECT_STREQ(answer, "dead");
        }
    }
    GameSystemService::Install(previous);
    SetApplication(nullptr);
}

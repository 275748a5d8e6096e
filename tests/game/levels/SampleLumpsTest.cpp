#include "game/script/DrovMarkScript.h"
#include "game/script/ScriptInterface.h"
#include "game/system/LumpLoader.h"

#include "core/object/GlobalContext.h"
#include "core/object/ObjectDatabase.h"
#include "core/script/ScriptMessage.h"
#include "effects/particles/ParticleSystemInstance.h"
#include "effects/particles/ParticleSystemResource.h"
#include "entity/core/EntityManager.h"
#include "entity/services/GameSystemService.h"
#include "game/description/GamePlayInfo.h"
#include "level/objects/CheckPoint.h"
#include "render/texture/Texture.h"
#include "tests/game/LumpTestSupport.h"
#include "tools/corefile/CoreFileText.h"
#include "weapons/SpawnPoint.h"
#include "weapons/triggers/AreaTrigger.h"
#include "weapons/triggers/ParticleEventFunction.h"
#include "weapons/triggers/SphereArea.h"
#include "weapons/triggers/TriggerManager.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>

namespace
{
// The sample disc's lumps, built from their text sources as the data build builds them, and played through the level
// callbacks in the order the level start and the frames call them.
class SampleLumps : public LumpWorld
{
protected:
    void AddSampleLump(const std::string& category, const std::string& name)
    {
        std::string bytes;
        Build("lumps", category + "." + name, bytes);
        SetLump(category, name, bytes);
    }

    // The disc's particle systems where the level's objects find them, beside the lumps: "cache:effects/particles".
    void AddSampleParticles()
    {
        std::string bytes;
        Build("effects", "particles", bytes);
        mDevice->SetFile("effects/particles.Core", bytes);
    }

    // The one script object of the lump, as the level start requires.
    DrovMarkScript* LoadScript(const char* category)
    {
        Array<Counted<CoreObject>> objects;
        LoadLumpObjects(String(category), String("Test"), false, 0, nullptr, &objects, nullptr, 0.0f, 0.0f);
        EXPECT_EQ(objects.GetCount(), 1);
        return objects.GetCount() == 1 ? RttiCast<DrovMarkScript>(objects[0].Get()) : nullptr;
    }

    static void Call(DrovMarkScript* script, const char* function)
    {
        EXPECT_TRUE(script->GetContext().CallFunction(function))
            << function << ": " << script->GetContext().GetLastError().GetText();
    }

    static bool IsFinished(DrovMarkScript* script)
    {
        bool finished = true;
        EXPECT_TRUE(script->GetContext().CallFunctionWithResult("IsFinished", 'b', &finished));
        return finished;
    }
};

TEST_F(SampleLumps, TheTestLevelsScriptsTraceTheirCallbacksAndTheGameModeEndsAfterTwoSeconds)
{
    AddSampleLump("GameMode", "Test");
    AddSampleLump("Mission", "Test");
    DrovMarkScript* gameMode = LoadScript("GameMode");
    DrovMarkScript* mission = LoadScript("Mission");
    ASSERT_NE(gameMode, nullptr);
    ASSERT_NE(mission, nullptr);
    Counted<ScriptInterface> application(new ScriptInterface());
    // Without a level the mission's player cannot be made: it walks nobody.
    Counted<GamePlayInfo> game(new GamePlayInfo());
    Counted<ScriptMessageQueue> messages(new ScriptMessageQueue());
    ScriptGlobalObjects objects;
    objects.mGameInterface = application.Get();
    objects.mGamePlayInfo = game.Get();
    objects.mMessageQueue = messages.Get();
    PublishScriptGlobals(mission, objects);
    PublishScriptGlobals(gameMode, objects);

    application->GetClock().mTime = 10.0f;
    Call(mission, "OnIntro");
    Call(mission, "OnLoad");
    Call(gameMode, "OnLoad");
    Call(mission, "OnInitialize");
    Call(gameMode, "OnInitialize");
    EXPECT_EQ(game->GetNrOfPlayers(), 1);
    ASSERT_TRUE(mission->GetContext().CallFunctionWithArgs("OnCheckPoint", "so", "Start", nullptr));
    for (float time : {10.0f, 11.9f})
    {
        application->GetClock().mTime = time;
        Call(gameMode, "OnUpdate");
        Call(mission, "OnUpdate");
        EXPECT_FALSE(IsFinished(gameMode));
    }
    application->GetClock().mTime = 12.0f;
    EXPECT_TRUE(IsFinished(gameMode));
    Call(gameMode, "OnFinish");
    Call(mission, "OnFinish");
    EXPECT_STREQ(application->GetResultText().GetText(),
                 "M:OnIntro;M:OnLoad;G:OnLoad;M:OnInitialize;G:OnInitialize;M:OnCheckPoint:Start;G:OnUpdate;M:OnUpdate;"
                 "G:OnUpdate;M:OnUpdate;G:OnFinish;M:OnFinish;");
}

template <typename T>
T* FindIn(const Array<Counted<CoreObject>>& objects, const char* name)
{
    for (const Counted<CoreObject>& object : objects)
    {
        T* found = RttiCast<T>(object.Get());
        if (found != nullptr && found->GetName() == name)
        {
            return found;
        }
    }
    return nullptr;
}

// The level: the path's seven spawn points, the player's resource, the two spheres, the trigger "UpAndDown" with the
// function that lights the fire beside it, the fire (out), the checkpoint "Bridge"; the background is one texture.
TEST_F(SampleLumps, TheLevelHoldsItsPathTriggersAndFireAndTheBackgroundIsOneTexture)
{
    // The level's pickups link to the disc's "weapons/pickups", which this world does not have: the level is loaded
    // from the disc itself by the pickups' on-disc test.
    AddSampleLump("Level", "Test");
    AddSampleLump("Background", "Load.Test");
    AddSampleParticles();
    AddSamplePickups();
    AddSampleScenery();
    Array<Counted<CoreObject>> objects;
    LoadLumpObjects(String("Level"), String("Test"), false, 0, nullptr, &objects, nullptr, 0.0f, 0.0f);
    // With the particle systems the fire's reference brought in.
    EXPECT_NE(FindIn<ParticleSystemResource>(objects, "fire"), nullptr);
    for (const char* name : {"Path0", "Path1", "Path2", "Path3", "Path4", "Path5", "Path6"})
    {
        SCOPED_TRACE(name);
        EXPECT_NE(FindIn<SpawnPoint>(objects, name), nullptr);
    }
    auto* crossing = FindIn<SphereArea>(objects, "Crossing");
    auto* trigger = FindIn<AreaTrigger>(objects, "UpAndDown");
    auto* checkpoint = FindIn<CheckPoint>(objects, "Bridge");
    auto* fire = FindIn<ParticleSystemInstance>(objects, "Fire");
    auto* lighter = FindIn<ParticleEventFunction>(objects, "LightTheFire");
    ASSERT_NE(crossing, nullptr);
    ASSERT_NE(trigger, nullptr);
    ASSERT_NE(checkpoint, nullptr);
    ASSERT_NE(fire, nullptr);
    ASSERT_NE(lighter, nullptr);
    EXPECT_EQ(trigger->GetArea(), crossing);
    EXPECT_EQ(trigger->mFlank, Trigger::kFlankUpAndDown);
    EXPECT_EQ(checkpoint->GetArea(), FindIn<SphereArea>(objects, "BridgeArea"));
    EXPECT_FALSE(fire->IsActive());
    ASSERT_EQ(lighter->mInputTriggers.GetCount(), 1);
    EXPECT_EQ(lighter->mInputTriggers[0], trigger);
    Sphere sphere;
    crossing->GetBoundingSphere(sphere);
    EXPECT_EQ(sphere.mRadius, 1.5f);

    LoadLumpObjects(String("Background"), String("Load.Test"), false, 0, nullptr, &objects, nullptr, 0.0f, 0.0f);
    ASSERT_EQ(objects.GetCount(), 1);
    EXPECT_NE(RttiCast<Texture>(objects[0].Get()), nullptr);
}

// The level played through the game system, its frames cut down to what the path needs (the clock, the scripts'
// update, the trigger manager, the entity tree): the player walks through "UpAndDown", which lights the fire, and
// onto "Bridge", whose checkpoint is taken once.
TEST_F(SampleLumps, ThePlayersPathCrossesTheTriggerLightsTheFireAndTakesTheCheckpointOnce)
{
    AddSampleLump("GameMode", "Test");
    AddSampleLump("Mission", "Test");
    AddSampleLump("Level", "Test");
    AddSampleParticles();
    AddSamplePickups();
    AddSampleScenery();
    Counted<ScriptInterface> application(RttiCast<ScriptInterface>(CreateApplication()));
    SetApplication(application.Get());
    GameSystemService* previous = GameSystemService::Install(application.Get());
    application->Start();
    ASSERT_TRUE(application->ReadUserSettings());
    GamePlayInfo* game = application->GetGamePlayInfo();
    (void)game->SetLevelFile(String("Test"));
    (void)game->SetModeScript(String("Test"));
    (void)game->SetMissionScript(String("Test"));
    application->StartLevel();
    ObjectDatabase* world = application->GetWorldDatabase();
    auto* fire = RttiCast<ParticleSystemInstance>(
        world->FindObject(&ParticleSystemInstance::StaticClassDescriptor, String("Fire"), String(), true));
    ASSERT_NE(fire, nullptr);
    ASSERT_NE(game->GetPlayerActor(0), nullptr);
    EXPECT_FALSE(fire->IsActive());

    const float dt = 1.0f / 30.0f;
    for (int frame = 0; frame < 75; ++frame)
    {
        application->GetClock().mTime += dt;
        application->UpdateLevelScripts();
        application->GetScriptMessageQueue()->ClearReadyMessages();
        application->GetEntityManager()->RebuildTree();
        TriggerManager::GetCurrent()->Update(dt);
    }
    const std::string trace = application->GetResultText().GetText();
    const auto at = [&trace](const char* text) { return trace.find(text); };
    EXPECT_NE(at("M:OnCheckPoint:Start;"), std::string::npos) << trace;
    EXPECT_LT(at("M:Trigger_Up:UpAndDown;"), at("M:Trigger_Down:UpAndDown;")) << trace;
    EXPECT_LT(at("M:Trigger_Down:UpAndDown;"), at("M:OnCheckPoint:Bridge;")) << trace;
    EXPECT_NE(at("M:Trigger_Up:Bridge;"), std::string::npos) << trace;
    EXPECT_EQ(trace.find("M:OnCheckPoint:Bridge;", at("M:OnCheckPoint:Bridge;") + 1), std::string::npos) << trace;
    EXPECT_EQ(trace.find("Trigger_Down:Bridge"), std::string::npos) << trace;
    EXPECT_TRUE(fire->IsActive());
    EXPECT_STREQ(application->GetLastCheckpoint()->GetName().GetText(), "Bridge");

    application->SetLevelFinished(true);
    application->EndLevel();
    GameSystemService::Install(previous);
    SetApplication(nullptr);
}
} // namespace

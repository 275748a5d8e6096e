// A Domination game on the sample disc's test level, played through the game system with the frames cut down to what
// the switch needs (the clock, the scripts' update, the trigger manager, the entity tree): the mission walks its UCF
// player along the path onto the hill at its end, the switch there becomes UCF and the faction scores.

#include "game/description/FactionStatistics.h"
#include "game/description/GamePlayInfo.h"
#include "game/description/GamePlayInfoObjectives.h"
#include "game/script/DrovMarkScript.h"
#include "game/script/ScriptInterface.h"
#include "game/system/LumpLoader.h"

#include "core/object/GlobalContext.h"
#include "core/object/ObjectDatabase.h"
#include "core/script/ScriptMessage.h"
#include "entity/core/EntityFlags.h"
#include "entity/core/EntityManager.h"
#include "entity/services/GameSystemService.h"
#include "tests/game/LumpTestSupport.h"
#include "tools/corefile/CoreFileText.h"
#include "weapons/objects/DominationSwitch.h"
#include "weapons/objects/FlagInstance.h"
#include "weapons/objects/HomeBase.h"
#include "weapons/triggers/TriggerManager.h"

#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>

namespace
{

class DominationGameTest : public LumpWorld
{
protected:
    DominationGameTest()
    {
        for (const char* lump : {"GameMode.Domination", "Mission.Test", "Level.Test", "Entity.Objectives.Test"})
        {
            std::string bytes;
            Build("lumps", lump, bytes);
            mDevice->SetFile(std::string("Lumps/") + lump + ".core", bytes);
        }
        std::string bytes;
        Build("effects", "particles", bytes);
        mDevice->SetFile("effects/particles.Core", bytes);
        AddSamplePickups();
        Build("weapons", "objectives", bytes);
        mDevice->SetFile("weapons/objectives.Core", bytes);
        // The objectives' meshes, which the data build packs beside the destructibles.
        for (const char* mesh : {"flag_neutral", "flag_ucf", "flag_ucf_carried", "flag_drk", "flag_drk_carried",
                                 "switch_neutral", "switch_ucf", "switch_drk"})
        {
            CopyBuilt("/../weapons/", std::string(mesh) + ".Core", "weapons/");
        }
        // The scenery the test level places on the player's path.
        AddSampleScenery();
        mPreviousScoring = GamePlayInfoService::Install(&GetGamePlayInfoService());
    }
    ~DominationGameTest() override { GamePlayInfoService::Install(mPreviousScoring); }

    void CopyBuilt(const std::string& below, const std::string& name, const std::string& to)
    {
        std::ifstream file(std::string(DROVMARK_SAMPLE_MESHES) + below + name, std::ios::binary);
        ASSERT_TRUE(file.good()) << name;
        std::stringstream packed;
        packed << file.rdbuf();
        mDevice->SetFile(to + name, packed.str());
    }

    GamePlayInfoService* mPreviousScoring = nullptr;
};

TEST_F(DominationGameTest, TheHolderOfTheSwitchScoresAPointEveryAwardTimeAfterItsCapture)
{
    Counted<ScriptInterface> application(RttiCast<ScriptInterface>(CreateApplication()));
    SetApplication(application.Get());
    GameSystemService* previous = GameSystemService::Install(application.Get());
    application->Start();
    ASSERT_TRUE(application->ReadUserSettings());
    GamePlayInfo* game = application->GetGamePlayInfo();
    (void)game->SetLevelFile(String("Test"));
    (void)game->SetModeScript(String("Domination"));
    (void)game->SetMissionScript(String("Test"));
    game->SetGameMode(kGameModeDomination);
    application->StartLevel();
    ObjectDatabase* world = application->GetWorldDatabase();
    auto* domination = RttiCast<DominationSwitchInstance>(
        world->FindObject(&DominationSwitchInstance::StaticClassDescriptor, String("HillSwitch"), String(), true));
    ASSERT_NE(domination, nullptr);
    ASSERT_NE(domination->GetResource(), nullptr);
    ASSERT_NE(domination->GetArea(), nullptr);
    EXPECT_EQ(domination->GetResource()->mAwardTime, 15.0f);
    EXPECT_TRUE(domination->IsFree());
    EXPECT_EQ(domination->GetCurrentMesh(), domination->GetResource()->mNeutralMesh.Get());
    // The flags and bases came with the mode too, of their kinds' sides.
    auto* base = RttiCast<HomeBaseInstance>(
        world->FindObject(&HomeBaseInstance::StaticClassDescriptor, String("DraskariBase"), String(), true));
    ASSERT_NE(base, nullptr);
    EXPECT_EQ(base->GetFaction(), kEntityDraskari);
    EXPECT_EQ(base->GetRadius(), 1.5f);
    auto* flag = RttiCast<FlagInstance>(
        world->FindObject(&FlagInstance::StaticClassDescriptor, String("Flag1"), String(), true));
    ASSERT_NE(flag, nullptr);
    EXPECT_EQ(flag->GetState(), FlagState::Lying);
    EXPECT_EQ(flag->GetFlags() & kEntityFactionMask, FlagInstance::kNeutral);
    ASSERT_NE(game->GetPlayerActor(0), nullptr);
    auto* ucf = RttiCast<FactionStatistics>(game->GetFactionStatistics(int32_t(kEntityUCF)));
    ASSERT_NE(ucf, nullptr);

    const float dt = 1.0f / 30.0f;
    const auto frame = [&]()
    {
        application->GetClock().mTime += dt;
        application->UpdateLevelScripts();
        application->GetScriptMessageQueue()->ClearReadyMessages();
        application->GetEntityManager()->RebuildTree();
        TriggerManager::GetCurrent()->Update(dt);
    };
    // The player reaches the hill 1.5 s after the start.
    int frames = 0;
    while (domination->GetSide() != kEntityUCF && frames < 150)
    {
        frame();
        ++frames;
    }
    ASSERT_EQ(domination->GetSide(), kEntityUCF) << application->GetResultText().GetText();
    EXPECT_GE(frames, 45);
    EXPECT_EQ(game->GetFactionObjectives(String("UCF")), 1);
    // The taker's statistics credit it and its faction with 5 each.
    const int32_t atCapture = ucf->GetPoints();
    EXPECT_EQ(atCapture, 5);

    // Nothing until AwardTime has passed since the capture, then one point every AwardTime.
    for (int i = 0; i < 447; ++i)
    {
        frame();
    }
    EXPECT_EQ(ucf->GetPoints(), atCapture) << "14.9 s after the capture";
    for (int i = 0; i < 6; ++i)
    {
        frame();
    }
    EXPECT_EQ(ucf->GetPoints(), atCapture + 1) << "15.1 s after the capture";
    for (int i = 0; i < 450; ++i)
    {
        frame();
    }
    EXPECT_EQ(ucf->GetPoints(), atCapture + 2);
    EXPECT_EQ(game->GetFactionPoints(String("DRASKARI")), 0);
    const std::string trace = application->GetResultText().GetText();
    // The mode's script saw each score as it came.
    const size_t five = trace.find("D:5:0;");
    const size_t six = trace.find("D:6:0;");
    const size_t seven = trace.find("D:7:0;");
    EXPECT_TRUE(five != std::string::npos && five < six && six < seven && seven != std::string::npos);
    EXPECT_EQ(trace.find("D:8:0;"), std::string::npos);

    application->SetLevelFinished(true);
    application->EndLevel();
    GameSystemService::Install(previous);
    SetApplication(nullptr);
}

} // namespace

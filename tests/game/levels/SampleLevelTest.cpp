// The sample disc's level "Sample" played by its story mode and its mission, headless through the game system's
// frames: what the level holds once it has started (the player made by the mode's creation function at the spawn
// point with his view, pistol and grenades; the three guards the level places at their posts on the disc's soldier;
// the sentry bot, the crate, the window, the pickups, the triggers and the checkpoint), the mission's trace and
// objectives as the player crosses the level, and a level whose game-mode script is missing. The level's world comes
// from another text; here a floor of the fixture's own stands under the player's way.

#include "tests/game/levels/SampleLevelFixture.h"

#include "ai/bodies/game/AIManagerZor.h"
#include "base/files/FileSystem.h"
#include "base/files/MemoryBufferStream.h"
#include "base/math/Random.h"
#include "base/system/ApplicationVersion.h"
#include "base/system/ScratchpadStack.h"
#include "collision/resources/CollisionResourceAABBTree.h"
#include "collision/world/CollisionInstance.h"
#include "collision/world/CollisionWorld.h"
#include "core/object/ClassRegistry.h"
#include "core/object/GlobalContext.h"
#include "core/object/ObjectDatabase.h"
#include "core/object/ObjectReferenceTracker.h"
#include "core/object/ResourceLocator.h"
#include "core/world/RendererFrameCounter.h"
#include "entity/animated/EntityResource.h"
#include "entity/animated/ModelSetBinding.h"
#include "entity/control/DummyControllerImp.h"
#include "entity/control/PadKeys.h"
#include "entity/core/EntityFlags.h"
#include "entity/humanoid/ThirdPersonHumanoidActor.h"
#include "entity/sentry/SentryBotActor.h"
#include "entity/services/BulletTrailsService.h"
#include "entity/services/ExplosionBlastService.h"
#include "entity/services/GameSystemService.h"
#include "entity/services/HitQueueService.h"
#include "entity/services/ImpactEffectsService.h"
#include "entity/services/LaserDesignatorService.h"
#include "entity/services/MaterialInfoService.h"
#include "entity/services/WeaponFunctionService.h"
#include "entity/services/WeaponInstanceService.h"
#include "entity/services/WeaponLookupService.h"
#include "entity/view/FirstPerson.h"
#include "game/GameLibrary.h"
#include "game/description/GamePlayInfo.h"
#include "game/script/ScriptInterface.h"
#include "game/system/NetworkGameManagerService.h"
#include "host/adapters/HostFolderDevice.h"
#include "host/gs/GraphicsPath.h"
#include "host/pad/HostPadScript.h"
#include "level/objects/CheckPoint.h"
#include "render/RasterizerStartup.h"
#include "render/core/HwRenderer.h"
#include "render/core/MicroprogramCache.h"
#include "tests/support/GlobalStateGuards.h"
#include "tests/support/RecordingPadServices.h"
#include "tests/support/ServiceTranscript.h"
#include "tests/support/SystemReportCapture.h"
#include "tools/collpack/CollisionPacker.h"
#include "weapons/SpawnPoint.h"
#include "weapons/WeaponLookup.h"
#include "weapons/damage/BulletTrails.h"
#include "weapons/damage/ExplosionBlast.h"
#include "weapons/damage/HitQueue.h"
#include "weapons/damage/ImpactEffects.h"
#include "weapons/damage/MaterialInfoLookup.h"
#include "weapons/devices/LaserDesignator.h"
#include "weapons/objects/BreakableObject.h"
#include "weapons/objects/DestructibleObject.h"
#include "weapons/pickups/Pickup.h"
#include "weapons/pickups/WeaponPickup.h"
#include "weapons/projectiles/ProjectileLauncher.h"
#include "weapons/triggers/AreaTrigger.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace
{

// The level's own fixture under the name its tests carry.
class SampleLevel : public SampleLevelFixture
{
};

TEST_F(SampleLevel, TheStoryModeMakesThePlayerAtTheSpawnPointWithHisViewAndWeapons)
{
    StartLevel();
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_NE(mPlayer, nullptr) << "the player's soldier";
    ASSERT_NE(mView, nullptr) << "his first-person view";
    EXPECT_EQ(mView->GetOwner(), mPlayer);
    EXPECT_NE(mView->GetBinding(), nullptr) << "the soldier's hands";
    ASSERT_NE(mPlayer->GetResource(), nullptr);
    EXPECT_EQ(mPlayer->GetResource()->GetName(), String("Soldier_3rd"));
    EXPECT_EQ(mPlayer->GetFlags() & (kEntityLocalPlayer | kEntityFactionMask), kEntityLocalPlayer | kEntityUCF);
    Run(Idle(), 10);
    const Vector3 at = mPlayer->GetPosition();
    EXPECT_NEAR(at.x, 0.0f, 0.05f);
    EXPECT_NEAR(at.y, 2.0f, 0.05f);
    EXPECT_NEAR(at.z, 0.0f, 0.05f);
    ASSERT_EQ(mPlayer->GetWeaponCount(), 2);
    EXPECT_EQ(mPlayer->GetWeapon(0)->GetResourceName(), String("HandGrenade"));
    EXPECT_EQ(mPlayer->GetWeapon(1)->GetResourceName(), String("Pistol"));
    EXPECT_EQ(mPlayer->GetCurrentWeaponIndex(), 1) << "the pistol in hand";
    EXPECT_NE(mApplication->GetGamePlayInfo()->GetPlayerProfile(0), nullptr) << "the default bindings";
}

TEST_F(SampleLevel, TheLevelHoldsItsGuardsBotSceneryPickupsTriggersAndCheckpoint)
{
    StartLevel();
    ASSERT_FALSE(HasFatalFailure());
    struct Guard
    {
        const char* mName;
        Vector3 mPost;
    };
    const Guard guards[] = {{"Guard1", Vector3(-0.3f, 13.0f, 0.0f)},
                            {"Guard2", Vector3(3.0f, 14.5f, 0.0f)},
                            {"Guard3", Vector3(-3.0f, 23.0f, 0.0f)}};
    for (const Guard& guard : guards)
    {
        SCOPED_TRACE(guard.mName);
        auto* soldier = Find<ThirdPersonHumanoidActor>(guard.mName);
        ASSERT_NE(soldier, nullptr);
        ASSERT_NE(soldier->GetResource(), nullptr);
        EXPECT_EQ(soldier->GetResource()->GetName(), String("Soldier")) << "the disc's soldier";
        EXPECT_NE(soldier->GetBinding(), nullptr) << "his model set";
        EXPECT_EQ(soldier->GetFlags() & kEntityFactionMask, kEntityDraskari);
        EXPECT_EQ(soldier->GetFlags() & kEntityKindMask, 0u) << "neither a player nor driven by the AI";
        ASSERT_EQ(soldier->GetControllers().GetCount(), 1) << "the dummy controller his record names";
        EXPECT_NE(RttiCast<DummyControllerImp>(soldier->GetControllers().GetTop()), nullptr);
        EXPECT_LT((soldier->GetPosition() - guard.mPost).Length(), 1e-3f);
        EXPECT_TRUE(soldier->IsAlive());
        EXPECT_TRUE(soldier->HasWeapon(String("Rifle")));
    }

    auto* bot = Find<SentryBotActor>("Yard sentry");
    ASSERT_NE(bot, nullptr);
    EXPECT_NE(bot->GetBinding(), nullptr);
    auto* crate = Find<DestructibleObjectInstance>("SupplyCrate");
    ASSERT_NE(crate, nullptr);
    EXPECT_FALSE(crate->IsDestructed());
    auto* window = Find<BreakableObject>("RoomWindow");
    ASSERT_NE(window, nullptr);
    EXPECT_FALSE(window->IsBroken());
    for (const char* name : {"PistolClips", "Medkit"})
    {
        SCOPED_TRACE(name);
        EXPECT_NE(Find<Pickup>(name), nullptr);
    }
    EXPECT_NE(Find<WeaponPickupInstance>("YardRifle"), nullptr);
    for (const char* name : {"Doorway", "Exit"})
    {
        SCOPED_TRACE(name);
        EXPECT_NE(Find<AreaTrigger>(name), nullptr);
    }
    EXPECT_NE(Find<CheckPoint>("YardGate"), nullptr);
    for (const char* name : {"SampleStart", "GuardPost1", "GuardPost2", "GuardPost3"})
    {
        SCOPED_TRACE(name);
        EXPECT_NE(Find<SpawnPoint>(name), nullptr);
    }

    // With their dummy controllers the guards hold their places while the level runs, and so does the bot.
    const Vector3 botPlace = bot->GetPosition();
    Run(Idle(), 50);
    for (const Guard& guard : guards)
    {
        SCOPED_TRACE(guard.mName);
        EXPECT_LT((Find<ThirdPersonHumanoidActor>(guard.mName)->GetPosition() - guard.mPost).Length(), 0.05f);
    }
    EXPECT_LT((bot->GetPosition() - botPlace).Length(), 0.25f);
}

// Carried across the level, the player sets off the doorway's subtitle, the crate's destruction completes its
// objective, the checkpoint the other, and the exit finishes the level: the scripts' trace holds each in order.
TEST_F(SampleLevel, TheMissionTracesItsCallbacksAndObjectivesInOrderToTheLevelsEnd)
{
    StartLevel();
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_NE(mPlayer, nullptr);
    EXPECT_EQ(ResultText(), "M:OnIntro;M:OnLoad;G:OnLoad;M:OnInitialize;G:OnInitialize;M:OnCheckPoint:Start;");
    ASSERT_EQ(mApplication->GetNumObjectives(), 2);
    struct Objective
    {
        const char* mName;
        const char* mDescription;
    };
    const Objective objectives[] = {{"ReachCheckpoint", "Reach the checkpoint in the yard"},
                                    {"DestroyCrate", "Destroy the supply crate"}};
    for (int i = 0; i < 2; ++i)
    {
        SCOPED_TRACE(objectives[i].mName);
        EXPECT_EQ(mApplication->GetObjectiveIndex(String(objectives[i].mName)), i);
        EXPECT_TRUE(mApplication->IsObjectivePrimary(i));
        EXPECT_EQ(mApplication->GetObjectiveDescription(i), String(objectives[i].mDescription));
        EXPECT_EQ(mApplication->GetObjectiveState(i), ScriptInterface::kObjectiveActive);
    }
    ASSERT_TRUE(Run(Idle(), 5));
    EXPECT_EQ(ResultText().substr(ResultText().size() - 22), "G:OnUpdate;M:OnUpdate;") << "the first update only";

    // With the subtitles switched on (the disc's settings have them off), the doorway's line is shown.
    ASSERT_TRUE(mApplication->SetAttributeText("Audio settings.SubTitles", String("True")));
    PutPlayerAt(0.0f, 8.5f);
    ASSERT_TRUE(Run(Idle(), 25));
    ASSERT_FALSE(mApplication->GetSubtitleQueue().IsEmpty());
    EXPECT_STREQ(mApplication->GetSubtitleQueue()[0].mText.GetText(),
                 "Guards ahead. Take them down and blow that crate.");

    auto* crate = Find<DestructibleObjectInstance>("SupplyCrate");
    ASSERT_NE(crate, nullptr);
    crate->Destruct();
    ASSERT_TRUE(Run(Idle(), 50));
    EXPECT_EQ(mApplication->GetObjectiveState(1), ScriptInterface::kObjectiveSucceeded);
    EXPECT_EQ(mApplication->GetObjectiveState(0), ScriptInterface::kObjectiveActive);

    PutPlayerAt(0.0f, 17.5f);
    ASSERT_TRUE(Run(Idle(), 25));
    EXPECT_EQ(mApplication->GetObjectiveState(0), ScriptInterface::kObjectiveSucceeded);

    PutPlayerAt(0.0f, 24.5f);
    EXPECT_FALSE(Run(Idle(), 25)) << "the exit finishes the level";
    EXPECT_EQ(ResultText(), "M:OnIntro;M:OnLoad;G:OnLoad;M:OnInitialize;G:OnInitialize;M:OnCheckPoint:Start;"
                            "G:OnUpdate;M:OnUpdate;M:Subtitle;M:Objective:DestroyCrate;"
                            "M:OnCheckPoint:YardGate;M:Objective:ReachCheckpoint;M:Exit;G:OnFinish;M:OnFinish;");
}

// The level runs the game's AI manager: made at its start, current (and the entities' AI service) while it plays, at
// the game time of its last step, and gone with the level.
TEST_F(SampleLevel, TheLevelRunsTheGamesAIManager)
{
    StartLevel();
    ASSERT_FALSE(HasFatalFailure());
    AIManager* ai = mApplication->GetAIManager();
    ASSERT_NE(RttiCast<AIManagerZor>(ai), nullptr);
    EXPECT_EQ(AIManager::Get(), ai);
    EXPECT_EQ(AIManagerService::Get(), ai);
    ASSERT_TRUE(Run(Idle(), 10));
    EXPECT_EQ(ai->GetGameTime(), mApplication->GetTime());
    EXPECT_GT(ai->GetGameTime(), 0.0f);
    mApplication->EndLevel();
    EXPECT_EQ(mApplication->GetAIManager(), nullptr);
    EXPECT_EQ(AIManager::Get(), nullptr);
    EXPECT_NE(AIManagerService::Get(), ai);
}

TEST_F(SampleLevel, AMissingGameModeScriptIsCountedAndTheLevelHasNoScriptToEndIt)
{
    StartLevel("Missing", "Sample");
    EXPECT_EQ(mApplication->GetGameModeScript(), nullptr);
    EXPECT_NE(mApplication->GetMissionScript(), nullptr);
    EXPECT_TRUE(mReports.Contains("1 Gameplay-mode script needed, 0 found..!"));
}

} // namespace
namespace
{

// The disc's pad script for the level, replayed on the pad frame by frame, plays the player along the whole way: out
// of the spawn and over the box of pistol clips (taken), a look round, a sprint and a crouch in the doorway (where the
// subtitle's trigger goes up), six pistol shots and a reload, a grenade thrown at the crate, which it destroys while
// the player has run out of its reach, then through the second room, across the checkpoint, over the rifle (taken)
// and to the exit, which ends the level with both objectives done.
TEST_F(SampleLevel, ThePadScriptPlaysThePlayerAlongTheWholeWayToTheExit)
{
    StartLevel();
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_NE(mPlayer, nullptr);
    HostPadScript script;
    std::vector<std::string> faults;
    ASSERT_TRUE(script.Load(std::string(DROVMARK_TEST_DATA) + "/../../data/level/Sample.pad", faults))
        << (faults.empty() ? std::string() : faults[0]);
    auto* crate = Find<DestructibleObjectInstance>("SupplyCrate");
    ASSERT_NE(crate, nullptr);
    WeaponFunctionService* pistol = mPlayer->GetWeapon(1)->GetFireMode(0);
    ASSERT_NE(pistol, nullptr);
    const int32_t spareAtStart = pistol->GetSpareAmmo();
    int frame = 0;
    auto playTo = [&](int last)
    {
        for (; frame <= last; ++frame)
        {
            ASSERT_TRUE(Run(Reading(script.GetInput(frame)), 1)) << "the level ended at frame " << frame;
        }
    };

    playTo(69);
    EXPECT_GT(mPlayer->GetPosition().y, 3.5f) << "out of the spawn";
    EXPECT_GT(pistol->GetSpareAmmo(), spareAtStart) << "the box of pistol clips walked over";
    playTo(119);
    EXPECT_GT(mPlayer->GetPosition().y, 7.0f) << "the sprint to the doorway";
    EXPECT_NE(ResultText().find("M:Subtitle;"), std::string::npos);
    playTo(145);
    EXPECT_EQ(mView->GetStance(), FirstPerson::kStanceCrouched);
    playTo(235);
    EXPECT_EQ(mView->GetStance(), FirstPerson::kStanceStanding);
    EXPECT_EQ(pistol->GetClipCount(), pistol->GetClipSize() - 6) << "six shots";
    const int32_t spare = pistol->GetSpareAmmo();
    playTo(289);
    EXPECT_EQ(pistol->GetClipCount(), pistol->GetClipSize()) << "reloaded";
    EXPECT_EQ(pistol->GetSpareAmmo(), spare - 6);
    const int grenades = mView->GetGrenadeCount();
    playTo(479);
    EXPECT_EQ(mView->GetGrenadeCount(), grenades - 1) << "a grenade thrown";
    EXPECT_TRUE(crate->IsDestructed());
    EXPECT_EQ(mApplication->GetObjectiveState(1), ScriptInterface::kObjectiveSucceeded);
    EXPECT_TRUE(mPlayer->IsAlive()) << "out of the blast's reach";
    EXPECT_FALSE(Find<ThirdPersonHumanoidActor>("Guard1")->IsAlive()) << "the first guard, down";

    for (; frame < 800 && Run(Reading(script.GetInput(frame)), 1); ++frame)
    {
    }
    EXPECT_TRUE(mApplication->IsLevelFinished()) << "the exit reached by frame 800";
    EXPECT_TRUE(mPlayer->IsAlive());
    EXPECT_TRUE(mPlayer->HasWeapon(String("Rifle"))) << "the rifle walked over";
    EXPECT_EQ(mApplication->GetObjectiveState(0), ScriptInterface::kObjectiveSucceeded);
    EXPECT_EQ(ResultText(), "M:OnIntro;M:OnLoad;G:OnLoad;M:OnInitialize;G:OnInitialize;M:OnCheckPoint:Start;"
                            "G:OnUpdate;M:OnUpdate;M:Subtitle;M:Objective:DestroyCrate;"
                            "M:OnCheckPoint:YardGate;M:Objective:ReachCheckpoint;M:Exit;G:OnFinish;M:OnFinish;");
}

} // namespace

// The game system with the level's checkpoints: the "Start" checkpoint it makes at start-up and takes when a
// single-player level starts, and a CheckPoint placed in the level that the player walks into.
#include "core/object/MsgBase.h"
#include "core/script/CoreScript.h"
#include "entity/actor/Actor.h"
#include "entity/core/EntityFlags.h"
#include "entity/core/EntityManager.h"
#include "level/objects/CheckPoint.h"
#include "tests/game/GameTestEntity.h"
#include "tests/game/PlayersTestSupport.h"
#include "weapons/triggers/SphereArea.h"
#include "weapons/triggers/TriggerManager.h"

#include <string>

namespace
{

using PlayersTestSupport::PlayersTest;

// The mission script traces each checkpoint's name, and "Spare" makes an actor a member of a checkpoint.
const char* const kMission = "function OnCheckPoint(name, checkpoint) "
                             "gGameInterface:SetResultText(gGameInterface:GetResultText() .. 'M:OnCheckPoint:' "
                             ".. name .. ';') end\n"
                             "function Spare(checkpoint, actor) checkpoint:AddMember(actor, 'South') end\n";

// Both tests share the base fixture's mApplication and mGame. The helpers place objects directly
// in the world database, and time passes for triggers only through Step, so a checkpoint can react
// only after Walk and Step.
class GameSystemLevelCheckPointsTest : public PlayersTest
{
protected:
    std::string Trace() { return mApplication->GetResultText().GetText(); }

    // A checkpoint watching a sphere of radius 2 around (x, 0, 0), initialised as the level's objects are.
    CheckPoint* AddCheckPoint(const char* name, float x)
    {
        ObjectDatabase* world = mApplication->GetWorldDatabase();
        AddToDatabaseCallback add(world);
        auto* area = RttiCast<SphereArea>(ClassRegistry::CreateObject(&SphereArea::StaticClassDescriptor, add));
        area->SetTranslation(x, 0.0f, 0.0f);
        // The transform is read back after SetTranslation, so replacing one row keeps the position
        // already set.
        Matrix4x4 transform = area->GetLocalTransform();
        transform.SetRow3(2, Vector3(0.0f, 0.0f, 4.0f));
        area->SetLocalTransform(transform);
        area->SetChanged();
        auto* point = RttiCast<CheckPoint>(ClassRegistry::CreateObject(&CheckPoint::StaticClassDescriptor, add));
        (void)point->SetName(String(name));
        // The name and area are set before MsgInit is sent, so the checkpoint already has both
        // when it initialises.
        point->SetArea(area);
        MsgInit init;
        (void)point->SendMessage(init);
        return point;
    }
    // A soldier of the enemy, whom the pruning of a checkpoint removes unless the checkpoint spares him.
    GameTestEntity* AddEnemy(const char* name, float x)
    {
        // The local reference ends with this function. The returned plain pointer then relies on
        // the world's hold on the entity, so AddObject must come first.
        Counted<GameTestEntity> enemy(new GameTestEntity());
        (void)enemy->SetName(String(name));
        enemy->SetFlags(kEntityActor | kEntityAI | kEntityDraskari);
        // At y = 40 the enemy is far outside a sphere of radius 2 on the x axis, so only the
        // player can enter it.
        enemy->Teleport(Vector3(x, 40.0f, 0.0f), Quaternion::Identity, true);
        mApplication->GetWorldDatabase()->AddObject(enemy.Get());
        return enemy.Get();
    }
    Actor* MakeLocalPlayer(const char* spawnPoint)
    {
        // The player count, creation function and joystick for entry 0 are set up before
        // CreatePlayer uses that entry. The cast gives null if the result is no Actor, which the
        // caller checks.
        mGame->SetNrOfPlayers(1);
        mGame->SetPlayerCreationFunction(0, String("MakePlayer"));
        mGame->SetPlayerJoystick(0, 0);
        mGame->CreatePlayer(0, String(spawnPoint), false);
        return RttiCast<Actor>(mGame->GetPlayerActor(0));
    }
    void Walk(Actor* actor, float x)
    {
        actor->Teleport(Vector3(x, 0.0f, 0.0f), Quaternion::Identity, true);
        // The tree is rebuilt after the teleport so that the next trigger update works with the
        // new position.
        mApplication->GetEntityManager()->RebuildTree();
    }
    void Step(int updates)
    {
        for (int i = 0; i < updates; ++i)
        {
            // Only the triggers advance, by 0.1 each time: Step(5) covers 0.5 and Step(300) covers
            // 30.
            TriggerManager::GetCurrent()->Update(0.1f);
        }
    }
};

} // namespace

// Each case builds and tears down its own application, because the game type must be chosen after
// the settings are read and before StartLevel.
TEST_F(GameSystemLevelCheckPointsTest, TheStartCheckpointExistsAfterStartUpAndIsTakenWhenASinglePlayerLevelStarts)
{
    struct Case
    {
        const char* name;
        int gameType;
        bool taken;
    };
    const Case cases[] = {
        {"single player", 0, true},
        {"split screen", 1, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ClassRegistry::RegisterClass(&PlayersTestSupport::PlainActorResource::StaticClassDescriptor);
        mApplication = Counted<ScriptInterface>(RttiCast<ScriptInterface>(CreateApplication()));
        SetApplication(mApplication.Get());
        mPreviousService = GameSystemService::Install(mApplication.Get());
        mApplication->Start();
        // Start-up alone makes this checkpoint current. It becomes the last checkpoint, with a
        // stream, only when a level start takes it.
        auto* start = RttiCast<CheckPoint>(mApplication->GetCurrentCheckpoint());
        ASSERT_NE(start, nullptr);
        EXPECT_STREQ(start->GetName().GetText(), "Start");
        EXPECT_TRUE(start->IsNameIdentifier());
        EXPECT_EQ(start->GetState(), Trigger::kIdle);

        EXPECT_TRUE(mApplication->ReadUserSettings());
        mGame = mApplication->GetGamePlayInfo();
        mGame->SetGameType(c.gameType);
        (void)mGame->SetLevelFile(String("T"));
        (void)mGame->SetModeScript(String("T"));
        (void)mGame->SetMissionScript(String("T"));
        // The game mode script traces nothing, so an empty trace means the mission's OnCheckPoint
        // was not called.
        SetLump(kLumpCategoryGameMode, "T", ScriptLump(1, "function OnUpdate() end"));
        SetLump(kLumpCategoryMission, "T", ScriptLump(1, kMission));
        mApplication->StartLevel();
        EXPECT_EQ(Trace(), c.taken ? "M:OnCheckPoint:Start;" : "");
        EXPECT_EQ(mApplication->GetLastCheckpoint(), c.taken ? start : nullptr);
        EXPECT_EQ(mApplication->GetCheckpointStream() != nullptr, c.taken);
        mGame->SetGameType(0);
        // The service and the application global are reset before the last reference is dropped,
        // so neither is left pointing at a destroyed object.
        GameSystemService::Install(mPreviousService);
        SetApplication(nullptr);
        mApplication = nullptr;
        // The game description went with its application.
        mGame = nullptr;
    }
}

TEST_F(GameSystemLevelCheckPointsTest, EnteringACheckPointTakesItsCheckpointOnceSparingItsMembers)
{
    StartGame(kMission);
    // Pruning begins with a level's second checkpoint. "Start" must therefore count as the first,
    // or "Bridge" would remove nobody.
    ASSERT_EQ(Trace(), "M:OnCheckPoint:Start;");
    mApplication->SetResultText(String());
    CheckPoint* bridge = AddCheckPoint("Bridge", 10.0f);
    // These references keep both enemies alive after pruning, so their pointers can still be
    // looked up in the world.
    Counted<GameTestEntity> spared(AddEnemy("Spared", 0.0f));
    Counted<GameTestEntity> pruned(AddEnemy("Pruned", 5.0f));
    ASSERT_TRUE(
        mApplication->GetMissionScript()->GetContext().CallFunctionWithArgs("Spare", "oo", bridge, spared.Get()));
    ASSERT_TRUE(bridge->IsMember(spared.Get()));
    Actor* player = MakeLocalPlayer("North");
    ASSERT_NE(player, nullptr);
    mApplication->GetEntityManager()->RebuildTree();

    // Outside the sphere nothing happens; the player's path then crosses it and goes on beyond.
    Step(10);
    EXPECT_EQ(Trace(), "");
    // With the centre at 10 and radius 2, 4 is outside, 9, 10.5 and 11.5 are inside, and 16 and 30
    // are outside again. The final 10 re-enters, which must not take the checkpoint twice.
    const float path[] = {4.0f, 9.0f, 10.5f, 11.5f, 16.0f, 30.0f, 10.0f};
    for (float x : path)
    {
        Walk(player, x);
        Step(5);
    }
    // The player now stands at the centre for 300 more updates, so a trigger that rearmed with
    // time would show up as a second trace.
    Step(300);

    EXPECT_EQ(Trace(), "M:OnCheckPoint:Bridge;");
    EXPECT_EQ(mApplication->GetLastCheckpoint(), bridge);
    EXPECT_TRUE(bridge->IsReached());
    EXPECT_EQ(bridge->GetState(), Trigger::kExhausted);
    ObjectDatabase* world = mApplication->GetWorldDatabase();
    EXPECT_TRUE(world->Contains(spared.Get()));
    EXPECT_FALSE(world->Contains(pruned.Get()));
    // The player was never made a member, yet pruning leaves him in the world.
    EXPECT_TRUE(world->Contains(player));
    // Once reached it forgets its members: they are pruned like anyone at the checkpoint after.
    EXPECT_FALSE(bridge->IsMember(spared.Get()));
}

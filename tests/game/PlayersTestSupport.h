#pragma once

#include "core/object/ClassRegistry.h"
#include "core/object/ObjectDatabase.h"
#include "entity/animated/EntityResource.h"
#include "entity/services/GameSystemService.h"
#include "game/description/GamePlayInfo.h"
#include "game/description/PlayerEntry.h"
#include "game/script/ScriptInterface.h"
#include "game/system/GameSystem.h"
#include "game/system/LumpLoader.h"
#include "level/cameras/Camera.h"
#include "tests/game/LumpTestSupport.h"
#include "weapons/SpawnPoint.h"

#include <gtest/gtest.h>

#include <string>

// A started application with a level for the tests of players and of the script functions that act on them.
namespace PlayersTestSupport
{
// An entity resource whose instances are plain actors.
class PlainActorResource : public EntityResource
{
    DROVMARK_DECLARE_CLASS(PlainActorResource)

public:
    CoreObject* CreateInstance(ObjectDatabase* database, bool) override
    {
        SendCreateCallback callback(database);
        return ClassRegistry::CreateObject(&Actor::StaticClassDescriptor, callback);
    }
};

// A started application with a level: spawn points, an actor resource "Soldier" and a game-mode script whose
// "MakePlayer" creates the player's actor through the script interface.
class PlayersTest : public LumpWorld
{
protected:
    // The level's camera class, which the player's view companions make by name, comes with the level library.
    void StartGame(const std::string& missionSource = "")
    {
        ClassRegistry::RegisterClass(&PlainActorResource::StaticClassDescriptor);
        mApplication = Counted<ScriptInterface>(RttiCast<ScriptInterface>(CreateApplication()));
        SetApplication(mApplication.Get());
        mPreviousService = GameSystemService::Install(mApplication.Get());
        mApplication->Start();
        EXPECT_TRUE(mApplication->ReadUserSettings());
        mGame = mApplication->GetGamePlayInfo();
        (void)mGame->SetLevelFile(String("T"));
        (void)mGame->SetModeScript(String("T"));
        (void)mGame->SetMissionScript(String("T"));
        SetLump(kLumpCategoryGameMode, "T",
                ScriptLump(1, "function MakePlayer(spawn, index) "
                              "return gGameInterface:CreatePlayer(index, '', 'Soldier', 'UCF', spawn) end"));
        SetLump(kLumpCategoryMission, "T", ScriptLump(1, missionSource));
        ObjectDatabase* world = mApplication->GetWorldDatabase();
        AddSpawnPoint("North", 0.0f);
        AddSpawnPoint("South", 20.0f);
        AddToDatabaseInitCallback callback(world);
        auto* resource = ClassRegistry::CreateObject(&PlainActorResource::StaticClassDescriptor, callback);
        (void)resource->SetName(String("Soldier"));
        mApplication->StartLevel();
    }

    SpawnPoint* AddSpawnPoint(const char* name, float x)
    {
        AddToDatabaseInitCallback callback(mApplication->GetWorldDatabase());
        auto* point = RttiCast<SpawnPoint>(ClassRegistry::CreateObject(&SpawnPoint::StaticClassDescriptor, callback));
        (void)point->SetName(String(name));
        point->SetTranslation(x, 0.0f, 0.0f);
        return point;
    }

    Counted<FirstPerson> NewView()
    {
        SendCreateCallback callback(nullptr);
        return Counted<FirstPerson>(
            RttiCast<FirstPerson>(ClassRegistry::CreateObject(&FirstPerson::StaticClassDescriptor, callback)));
    }

    int CamerasInLevel()
    {
        Array<CoreObject*> cameras;
        mApplication->GetWorldDatabase()->FindAllObjectsOfClass(&Camera::StaticClassDescriptor, cameras);
        return cameras.GetCount();
    }

    void TearDown() override
    {
        if (mGame != nullptr)
        {
            mGame->SetNrOfPlayers(0);
        }
        if (mApplication.Get() != nullptr)
        {
            GameSystemService::Install(mPreviousService);
        }
        SetApplication(nullptr);
    }

    Counted<ScriptInterface> mApplication;
    GamePlayInfo* mGame = nullptr;
    GameSystemService* mPreviousService = nullptr;
};
} // namespace PlayersTestSupport

#pragma once

#include "base/containers/String.h"
#include "entity/services/GameSystemService.h"

#include <vector>

// The game system as the entity benchmarks ask it: the game time, the level's entity manager and a sound player; an
// authoritative single-player game without scripts, triggers or a checkpoint, and with the players a benchmark adds.
class EntityBenchGameSystem : public GameSystemService
{
public:
    float GetTime() override { return mTime; }
    bool IsInCheckpoint(CoreObject*) override { return false; }
    bool IsCheckpointClass(CoreObject*) override { return false; }
    void ForgetParkedEntity(Entity*) override {}
    EntityManager* GetEntityManager() override { return mEntityManager; }
    GameSoundPlayerService* GetSoundPlayer() override { return mSoundPlayer; }
    TriggerManagerService* GetTriggerManager() override { return nullptr; }
    CoreScript* GetGameModeScript() override { return nullptr; }
    CoreScript* GetMissionScript() override { return nullptr; }
    CoreObject* GetDeadObject() override { return nullptr; }
    ScriptMessageQueue* GetScriptMessageQueue() override { return nullptr; }
    int GetPlayerCount() override { return int(mPlayers.size()); }
    GamePlayerEntry GetPlayerEntry(int index) override
    {
        return index >= 0 && size_t(index) < mPlayers.size() ? mPlayers[size_t(index)] : GamePlayerEntry();
    }
    PlayerProfileService* GetPlayerProfile(int index) override { return index == 0 ? mProfile : nullptr; }
    String GetPlayerName(int) override { return String(); }
    void QueueMenu(int, int, int) override {}
    bool IsAuthoritative() override { return true; }
    int GetGameDifficulty() override { return 0; }
    float GetEffectsVolume() override { return 1.0f; }

    float mTime = 0.0f;
    EntityManager* mEntityManager = nullptr;
    GameSoundPlayerService* mSoundPlayer = nullptr;
    std::vector<GamePlayerEntry> mPlayers;
    PlayerProfileService* mProfile = nullptr;
};

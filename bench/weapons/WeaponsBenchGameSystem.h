/*
 * Answers each call it overrides with a fixed value, except the entity manager, which is whatever
 * the public pointer holds at that moment. No answer depends on earlier calls, so repeated runs
 * meet the same game state.
 */
#pragma once

#include "base/containers/String.h"
#include "entity/services/GameSystemService.h"

// The game system as the weapons' benchmarks need it: the level's entity manager, an authoritative offline game,
// nothing else (no sounds, scripts, triggers or players).
class WeaponsBenchGameSystem : public GameSystemService
{
public:
    // The clock stands at 0: the difference of two readings is 0, and a wait measured by it does
    // not end.
    float GetTime() override { return 0.0f; }
    bool IsInCheckpoint(CoreObject*) override { return false; }
    bool IsCheckpointClass(CoreObject*) override { return false; }
    void ForgetParkedEntity(Entity*) override {}
    EntityManager* GetEntityManager() override { return mEntityManager; }
    GameSoundPlayerService* GetSoundPlayer() override { return nullptr; }
    TriggerManagerService* GetTriggerManager() override { return nullptr; }
    CoreScript* GetGameModeScript() override { return nullptr; }
    CoreScript* GetMissionScript() override { return nullptr; }
    CoreObject* GetDeadObject() override { return nullptr; }
    ScriptMessageQueue* GetScriptMessageQueue() override { return nullptr; }
    int GetPlayerCount() override { return 0; }
    GamePlayerEntry GetPlayerEntry(int) override { return {}; }
    String GetPlayerName(int) override { return String(); }
    void QueueMenu(int, int, int) override {}
    bool IsAuthoritative() override { return true; }
    int GetGameDifficulty() override { return 0; }
    float GetEffectsVolume() override { return 1.0f; }

    // Set it before code asks for the manager, which is null until then. Nothing here creates or
    // deletes it.
    EntityManager* mEntityManager = nullptr;
};

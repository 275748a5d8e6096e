#pragma once

#include "base/containers/String.h"
#include "core/world/InstalledService.h"

#include <cstdint>

class CoreObject;
class CoreScript;
class Entity;
class EntityManager;
class GameSoundPlayerService;
class PlayerProfileService;
class PostProcessState;
class ScriptMessageQueue;
class TriggerManagerService;

// A player entry of the game description as the entities see it: the player's actor and first-person view, either
// null. The local human players are the entries with both.
struct GamePlayerEntry
{
    Entity* mActor = nullptr;
    CoreObject* mView = nullptr;
    // The player's id in a network game, -1 for a player of this machine alone.
    int32_t mNetId = -1;
};

// The game system (the application object) as the folders beneath it call it: the game time, the current checkpoint,
// the level's entity manager, sound player and trigger manager, the level scripts, the players, the authority over
// hits and the difficulty. game/ implements
// it (GameSystem) and the start-up table installs it; "the game system exists" means Get() is not null, and callers
// skip their step while it is. Main thread only.
// The designers' damage factors between sides and the two overrides, with the game mode they apply in (0 the story
// mode; any other a multiplayer mode). The defaults are those of a game system whose files set none.
struct DamageModifiers
{
    float mPlayerToEnemy = 1000.0f;
    float mPlayerToBuddy = 1000.0f;
    float mPlayerToFriendly = 1000.0f;
    float mEnemyToEnemy = 0.1f;
    float mEnemyToPlayer = 1000.0f;
    float mEnemyToBuddy = 1000.0f;
    float mEnemyToFriendly = 1.0f;
    float mBuddyToEnemy = 1000.0f;
    float mBuddyToPlayer = 1000.0f;
    float mFriendlyToPlayer = 1000.0f;
    float mFriendlyToFriendly = 0.1f;
    float mFriendlyToEnemy = 1.0f;
    bool mFriendlyFire = true;
    bool mGodMode = false;
    int32_t mGameMode = 0;
};

class GameSystemService : public InstalledService<GameSystemService>
{
public:
    virtual ~GameSystemService() = default;

    // The current game time in seconds, published each frame before the entity passes.
    virtual float GetTime() = 0;
    // Whether the current checkpoint holds the object's state; false without a checkpoint.
    virtual bool IsInCheckpoint(CoreObject* object) = 0;
    // Whether the object's class is one of those whose objects checkpoints save.
    virtual bool IsCheckpointClass(CoreObject* object) = 0;
    // Drops the entity from the list of entities that wait for activation.
    virtual void ForgetParkedEntity(Entity* entity) = 0;
    // The level's entity manager, sound player and trigger manager; each may be null.
    virtual EntityManager* GetEntityManager() = 0;
    virtual GameSoundPlayerService* GetSoundPlayer() = 0;
    virtual TriggerManagerService* GetTriggerManager() = 0;
    // The level scripts; each may be null.
    virtual CoreScript* GetGameModeScript() = 0;
    virtual CoreScript* GetMissionScript() = 0;
    // The placeholder that scripts see in place of a removed object.
    virtual CoreObject* GetDeadObject() = 0;
    virtual ScriptMessageQueue* GetScriptMessageQueue() = 0;
    // The player entries of the game description, in order.
    virtual int GetPlayerCount() = 0;
    virtual GamePlayerEntry GetPlayerEntry(int index) = 0;
    // The name of the entry's player (in a network game it comes from that player's machine); empty when none.
    virtual String GetPlayerName(int index) = 0;
    // The profile of the player entry; null when it has none (or the game keeps no profiles).
    virtual PlayerProfileService* GetPlayerProfile(int index)
    {
        (void)index;
        return nullptr;
    }
    // One of the four volume factors the game evaluates each frame from its audio fade curves (index 1 fades the
    // effects); 1 while it evaluates none.
    virtual float GetVolumeFactor(int index)
    {
        (void)index;
        return 1.0f;
    }
    // Queues a menu set (3 the pause menu, 7 the lobby) for the player entry, with its argument; a request for a player
    // who has one queued replaces its menu set.
    virtual void QueueMenu(int player, int menuSet, int argument) = 0;
    // Whether this machine decides hits (game/'s IsAuthoritative: true in every single-player game).
    virtual bool IsAuthoritative() = 0;
    // The game description's game type: 0 a game played alone (also while the game has no description).
    virtual int GetGameType() const { return 0; }
    // The damage factors and overrides in force, with the running game's mode; the defaults while the game sets none.
    virtual DamageModifiers GetDamageModifiers() { return DamageModifiers(); }
    // The game description's difficulty: 1 medium, 2 hard, anything else easy.
    virtual int GetGameDifficulty() = 0;
    // The user's "Effects volume" setting (0 to 1).
    virtual float GetEffectsVolume() = 0;
    // The subtitle text an actor's controller asked for replaces the queued one; a game without subtitles ignores it.
    virtual void SetSubtitleText(const String& text) { (void)text; }
    // Notes an actor that pressed its use button in this update (the game holds it counted until its use pass); a game
    // without usable objects ignores it.
    virtual void AddUseButtonActor(Entity* actor) { (void)actor; }
    // The display-mode word: set while the picture is shown wide (16:9), when the player's camera widens its aspect
    // by 4/3; 0 otherwise.
    virtual uint32_t GetDisplayMode() { return 0; }
    // The game's base field of view in degrees (75 at start; the emplaced gun's code writes it), from which the
    // player's camera takes its own.
    virtual float GetBaseFieldOfView() { return 75.0f; }
    // Sets that field of view (the emplaced gun narrows it while manned); a game without views ignores it.
    virtual void SetBaseFieldOfView(float degrees) { (void)degrees; }
    // Takes a checkpoint of the level for the checkpoint object a player reached (a level's CheckPoint); a game
    // without checkpoints ignores it.
    virtual void TakeCheckpoint(CoreObject* checkpoint) { (void)checkpoint; }

    // The post-process state of the player entry whose first-person view is the object, made on first use; null when
    // no entry has that view (or the game draws no post-process).
    virtual PostProcessState* GetPostProcessState(CoreObject* view)
    {
        (void)view;
        return nullptr;
    }

protected:
    GameSystemService() = default;
};

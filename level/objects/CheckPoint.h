#pragma once

#include "base/containers/Array.h"
#include "base/containers/Counted.h"
#include "base/containers/String.h"
#include "entity/core/CheckpointMembers.h"
#include "weapons/triggers/AreaTrigger.h"

#include <cstdint>

class FirstPerson;
class SpawnPoint;

// A place in a single-player level: an area trigger that fires once, for a player, and then has the game take a
// checkpoint for it. Level scripts give it the actors ("AddMember", each with the name of a spawn point) and the AI
// squads ("AddSquad") that belong to it; the game's pruning before that checkpoint spares them. Once reached it
// forgets its members and their spawn points and keeps its squads. Its checkpoint record is the trigger's; the lists
// are not saved.
//
// The lists hold their objects counted, and an object that leaves the level leaves them: a plain pointer would let a
// new object at the same address pass for a member. Registered as "CheckPoint". Main thread only.
class CheckPoint : public AreaTrigger, public CheckpointMembers
{
    DROVMARK_DECLARE_CLASS(CheckPoint)

public:
    static constexpr uint32_t kClassFlags = 3;
    // The "TriggeredBy" bits a checkpoint clears (every faction) and the one it keeps (the player).
    static constexpr uint32_t kFactionBits = 0x7f00;

    CheckPoint() = default;
    ~CheckPoint() override;

    // Forces the trigger into a one-shot player trigger, drops what was added before, then the trigger's start.
    void OnInit(MsgInit& message) override;
    // The trigger's update; a checkpoint reached in it is taken once the update is over, so that the trigger's
    // record in it is the fired one.
    void Update(float dt) override;
    // Fired for a player's actor, the checkpoint is reached: the game takes its checkpoint after this update.
    void Fire(Entity* instigator, int32_t flank) override;
    void ReplaceReferences(CoreObject* oldObject, CoreObject* newObject) override;

    // The script methods. A member is listed once, with the spawn point of the first call (an empty entry when no
    // spawn point has the name); a squad is anything of the AI's squad class, listed once; anything else is ignored.
    void AddMember(CoreObject* object, const String& spawnPointName);
    void AddSquad(CoreObject* object);

    // Members count only while they are actors.
    bool IsMember(Entity* entity) override;
    bool HasSquad(CoreObject* squad) override;

    // The first spawn point of the level's database with the name, regardless of case; null when none.
    static SpawnPoint* FindSpawnPoint(const String& name);

    int GetMemberCount() const { return mMembers.GetCount(); }
    // The spawn point named with the member at the index; null when none was found.
    SpawnPoint* GetMemberSpawnPoint(int index) const;
    int GetSquadCount() const { return mSquads.GetCount(); }
    bool IsReached() const { return mReached; }
    FirstPerson* GetReachedBy() const { return mReachedBy.Get(); }

private:
    // Takes the checkpoint (a single-player game only), then forgets the members and their spawn points.
    void TakeReached();
    void ClearMembers();

    Array<Counted<CoreObject>> mMembers;
    // One entry per member, in step with mMembers.
    Array<Counted<SpawnPoint>> mMemberSpawnPoints;
    Array<Counted<CoreObject>> mSquads;
    bool mReached = false;
    Counted<FirstPerson> mReachedBy;
    // Reached in the running update and not yet taken.
    bool mTakePending = false;
};

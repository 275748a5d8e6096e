/*
 * Remembers which objects and squads belong to a checkpoint and reports it to the game system when
 * a player reaches it. Fire notes the player's view and sets a pending flag; the next pass through
 * Update takes the checkpoint, then empties the member list and marks it reached. Members and
 * their spawn points sit in two parallel lists that must change together, index by index.
 * ReplaceReferences keeps the lists right when objects are replaced or leave the level.
 */
#include "level/objects/CheckPoint.h"

#include "core/object/ClassDescriptor.h"
#include "core/object/GlobalContext.h"
#include "core/object/ObjectDatabase.h"
#include "entity/core/Entity.h"
#include "entity/core/EntityFlags.h"
#include "entity/services/GameSystemService.h"
#include "entity/view/FirstPerson.h"
#include "weapons/SpawnPoint.h"
#include "weapons/triggers/Area.h"

namespace
{

// The AI's squad class is known to checkpoints by name alone: nothing else can be a squad.
const char* const kSquadClassName = "AISquad";

// Compares addresses as CoreObject pointers, whatever type the list holds, and returns the first
// match or -1. A null object matches the first empty entry.
template <typename T>
int IndexOf(const Array<Counted<T>>& list, const CoreObject* object)
{
    for (int i = 0; i < list.GetCount(); ++i)
    {
        if (static_cast<const CoreObject*>(list[i].Get()) == object)
        {
            return i;
        }
    }
    return -1;
}

} // namespace

DROVMARK_DEFINE_CLASS(CheckPoint, AreaTrigger)
{
    DROVMARK_BASE(CheckpointMembers);
    DROVMARK_CLASS_FLAGS(CheckPoint::kClassFlags);
    DROVMARK_ATTRIBUTE_DEFAULT("General.Name is identifier", true);
    DROVMARK_SCRIPT_METHOD(AddMember, "o{CoreObject}s", "");
    DROVMARK_SCRIPT_METHOD(AddSquad, "o", "");
}

CheckPoint::~CheckPoint()
{
    ClearMembers();
    mSquads.Clear(false);
    mReachedBy.Reset();
}

void CheckPoint::OnInit(MsgInit& message)
{
    mToggleMode = false;
    mAllowedActivationCount = 1;
    // Clears the faction bits and sets the player's, leaving the mask's other bits as they were.
    mMask = (mMask & ~kFactionBits) | uint32_t(kByPlayer);
    // What scripts added before the level's objects were initialised is dropped, the members' spawn points with them
    // so that the two lists stay in step.
    ClearMembers();
    mSquads.Clear(false);
    // The base initialisation comes last, so it runs with the forced settings above already in
    // place.
    Trigger::OnInit(message);
}

void CheckPoint::Update(float dt)
{
    Trigger::Update(dt);
    if (mTakePending)
    {
        // Cleared before the take, so one Fire leads to one take even if Update is entered again
        // meanwhile.
        mTakePending = false;
        TakeReached();
    }
}

void CheckPoint::Fire(Entity* instigator, int32_t flank)
{
    Trigger::Fire(instigator, flank);
    mReachedBy.Reset(FirstPerson::FindForActor(instigator));
    // An instigator without a first-person view still fires the trigger but does not take the
    // checkpoint.
    if (mReachedBy)
    {
        mTakePending = true;
    }
}

void CheckPoint::TakeReached()
{
    // Taken while the members are still listed: they are the ones its pruning spares.
    GameSystemService* game = GameSystemService::Get();
    if (game != nullptr && game->GetGameType() == 0)
    {
        Counted<CheckPoint> self(this);
        game->TakeCheckpoint(this);
    }
    // Done for every game type, though the game system is told only for type 0.
    ClearMembers();
    mReached = true;
}

void CheckPoint::ClearMembers()
{
    mMembers.Clear(false);
    mMemberSpawnPoints.Clear(false);
}

void CheckPoint::ReplaceReferences(CoreObject* oldObject, CoreObject* newObject)
{
    AreaTrigger::ReplaceReferences(oldObject, newObject);
    // Null has to stop here: members without a spawn point have empty entries, which a search for
    // null would find.
    if (oldObject == nullptr)
    {
        return;
    }
    // A member or squad that leaves the level leaves the lists; one replaced by another object of its kind is that
    // object from now on, unless the replacement is listed already.
    const bool memberTaken =
        newObject != nullptr && RttiCast<Entity>(newObject) != nullptr && IndexOf(mMembers, newObject) < 0;
    if (const int index = IndexOf(mMembers, oldObject); index >= 0)
    {
        if (memberTaken)
        {
            mMembers[index].Reset(newObject);
        }
        else
        {
            // Removed at the same index from both lists: members A, B, C with points p, q, r
            // become A, C with p, r when B goes.
            mMembers.RemoveAt(index);
            mMemberSpawnPoints.RemoveAt(index);
        }
    }
    const bool squadTaken = newObject != nullptr && newObject->GetClassDescriptor()->IsKindOfName(kSquadClassName) &&
                            IndexOf(mSquads, newObject) < 0;
    // Squads have no parallel list, so removing the entry is enough.
    if (const int index = IndexOf(mSquads, oldObject); index >= 0)
    {
        if (squadTaken)
        {
            mSquads[index].Reset(newObject);
        }
        else
        {
            mSquads.RemoveAt(index);
        }
    }
    if (const int index = IndexOf(mMemberSpawnPoints, oldObject); index >= 0)
    {
        mMemberSpawnPoints[index].Reset(RttiCast<SpawnPoint>(newObject));
    }
    if (mReachedBy && static_cast<CoreObject*>(mReachedBy.Get()) == oldObject)
    {
        mReachedBy.Reset(RttiCast<FirstPerson>(newObject));
    }
}

void CheckPoint::AddMember(CoreObject* object, const String& spawnPointName)
{
    // A repeated add is ignored, and the spawn point given first stays.
    if (object == nullptr || IndexOf(mMembers, object) >= 0)
    {
        return;
    }
    mMembers.Add(Counted<CoreObject>(object));
    // Added even when no point of that name is found: the empty entry keeps the two lists equally
    // long.
    mMemberSpawnPoints.Add(Counted<SpawnPoint>(FindSpawnPoint(spawnPointName)));
}

void CheckPoint::AddSquad(CoreObject* object)
{
    // The null test must come first, as the class test calls through the object.
    if (object == nullptr || !object->GetClassDescriptor()->IsKindOfName(kSquadClassName) ||
        IndexOf(mSquads, object) >= 0)
    {
        return;
    }
    mSquads.Add(Counted<CoreObject>(object));
}

bool CheckPoint::IsMember(Entity* entity)
{
    // Being listed is not enough: an entity without the actor flag is turned down.
    return entity != nullptr && (entity->GetFlags() & kEntityActor) != 0 && IndexOf(mMembers, entity) >= 0;
}

bool CheckPoint::HasSquad(CoreObject* squad)
{
    return squad != nullptr && IndexOf(mSquads, squad) >= 0;
}

SpawnPoint* CheckPoint::FindSpawnPoint(const String& name)
{
    ObjectDatabase* database = gGlobalContext.mDatabase;
    if (database == nullptr)
    {
        return nullptr;
    }
    Array<CoreObject*> points;
    database->FindAllObjectsOfClass(&SpawnPoint::StaticClassDescriptor, points);
    for (CoreObject* point : points)
    {
        // Case is ignored, and if several points share the name the first one the database lists
        // wins.
        if (point->GetName().EqualsNoCase(name))
        {
            return static_cast<SpawnPoint*>(point);
        }
    }
    return nullptr;
}

SpawnPoint* CheckPoint::GetMemberSpawnPoint(int index) const
{
    // Null means either an index out of range or a member without a spawn point; callers cannot
    // tell the two apart.
    return index >= 0 && index < mMemberSpawnPoints.GetCount() ? mMemberSpawnPoints[index].Get() : nullptr;
}

// The game system's checkpoint pruning and the restore of a checkpoint into the running level.
#include "ai/agents/AIAgent.h"
#include "ai/agents/AIManager.h"
#include "base/containers/Counted.h"
#include "base/containers/HashBytes.h"
#include "base/containers/HashMap.h"
#include "core/object/CheckpointStream.h"
#include "core/object/ClassDescriptor.h"
#include "core/object/StateObject.h"
#include "effects/game/GameEffect.h"
#include "entity/core/CheckpointMembers.h"
#include "entity/core/Entity.h"
#include "entity/core/EntityFlags.h"
#include "entity/core/EntityManager.h"
#include "entity/view/FirstPerson.h"
#include "game/description/ActorStatistics.h"
#include "game/description/GamePlayInfo.h"
#include "game/description/PlayerEntry.h"
#include "game/script/DrovMarkScript.h"
#include "game/system/DeadObject.h"
#include "game/system/GameSystem.h"
#include "level/objects/CountdownTimer.h"
#include "level/objects/ToggleObject.h"
#include "weapons/triggers/TriggerManager.h"

namespace
{

// The entities of the manager, collected first: removals change the buckets.
void CollectEntities(EntityManager& manager, Array<Entity*>& entities)
{
    for (const ObjectManagerBucket& bucket : manager.GetBuckets())
    {
        for (CoreObject* object : bucket.mObjects)
        {
            entities.Add(static_cast<Entity*>(object));
        }
    }
}

// A section's count, which no record can make larger than the bytes left allow.
bool ReadCount(CheckpointStream& stream, int leastRecordBytes, const char* section, int& count)
{
    uint32_t value = 0;
    if (!stream.ReadBytes(&value, 4))
    {
        return false;
    }
    const int left = stream.GetSize() - stream.GetReadPosition();
    if (value > uint32_t(left / leastRecordBytes))
    {
        return stream.FailRead("Corrupt save game, %u %s in the %d bytes left", value, section, left);
    }
    count = int(value);
    return true;
}

// The section of owners the level has no objects of yet: what they write with nothing registered.
bool ReadEmptySection(CheckpointStream& stream, const char* section)
{
    uint32_t count = 0;
    if (!stream.ReadBytes(&count, 4))
    {
        return false;
    }
    return count == 0 || stream.FailRead("Corrupt save game, %u %s where the level has none", count, section);
}

// A section of registered records: the count, then each object's identifier and its state, and after each what
// readAfter(object) reads (nothing unless given). Each object must be one of the kind with a state part, and must still
// exist: its record cannot be passed over otherwise. A record takes at least leastRecordBytes.
template <typename ReadAfter>
bool LoadRegisteredObjects(CheckpointStream& stream, const ClassDescriptor& kind, const char* section,
                           HashMap<const CoreObject*, bool>& loaded, int leastRecordBytes, ReadAfter&& readAfter)
{
    int count = 0;
    if (!ReadCount(stream, leastRecordBytes, section, count))
    {
        return false;
    }
    for (int i = 0; i < count; ++i)
    {
        const int position = stream.GetReadPosition();
        CoreObject* object = stream.ReadObjectId();
        if (stream.HasReadFailed())
        {
            return false;
        }
        StateObject* state = RttiCast<StateObject>(object);
        if (state == nullptr || !object->GetClassDescriptor()->IsKindOf(&kind))
        {
            return stream.FailRead("Corrupt save game, record %d of the %s (byte %d) names no object that takes it", i,
                                   section, position);
        }
        state->LoadState(stream);
        if (stream.HasReadFailed())
        {
            return false;
        }
        loaded.FindOrInsert(object, true);
        readAfter(object);
        if (stream.HasReadFailed())
        {
            return false;
        }
    }
    return true;
}

bool LoadRegisteredObjects(CheckpointStream& stream, const ClassDescriptor& kind, const char* section,
                           HashMap<const CoreObject*, bool>& loaded)
{
    return LoadRegisteredObjects(stream, kind, section, loaded, 4, [](CoreObject*) {});
}

// The player views' records, each followed by the statistics of the player whose view it is; a view no entry holds any
// more has its statistics passed over.
bool LoadPlayerViews(CheckpointStream& stream, GamePlayInfo* game, HashMap<const CoreObject*, bool>& loaded)
{
    return LoadRegisteredObjects(
        stream, FirstPerson::StaticClassDescriptor, "player views", loaded, ActorStatistics::kRecordSize,
        [&](CoreObject* object)
        {
            const FirstPerson* view = RttiCast<FirstPerson>(object);
            const PlayerEntry* entry =
                game != nullptr ? game->GetPlayer(game->GetPlayerIndexOfFirstPerson(view)) : nullptr;
            if (ActorStatistics* statistics = entry != nullptr ? entry->mStatistics.Get() : nullptr)
            {
                statistics->LoadState(stream);
            }
            else
            {
                uint8_t skipped[ActorStatistics::kRecordSize];
                (void)stream.ReadBytes(skipped, ActorStatistics::kRecordSize);
            }
        });
}

bool LoadScriptGlobals(CheckpointStream& stream, DrovMarkScript* script)
{
    if (script == nullptr)
    {
        return true;
    }
    int position = stream.GetReadPosition();
    if (!script->LoadGlobals(stream, position))
    {
        return stream.FailRead("Corrupt save game, the globals of the script \"%s\" cannot be read",
                               script->GetName().GetText());
    }
    return stream.SetReadPosition(position);
}

} // namespace

void GameSystem::PruneForCheckpoint(CoreObject* checkpoint)
{
    CheckpointMembers* members = RttiCast<CheckpointMembers>(checkpoint);
    Array<Entity*> entities;
    CollectEntities(*mEntityManager, entities);
    for (Entity* entity : entities)
    {
        if (members != nullptr && members->IsMember(entity))
        {
            continue;
        }
        if (entity->IsRemovable() || ((entity->GetFlags() & kEntityAI) != 0 && entity->IsEnemyOf(kEntityUCF)))
        {
            mEntityManager->QueueRemoval(entity);
        }
    }
}

void GameSystem::PruneAIObjects(CoreObject* checkpoint, const CheckpointStream& stream)
{
    if (!mAIManager)
    {
        return;
    }
    CheckpointMembers* members = RttiCast<CheckpointMembers>(checkpoint);
    Array<AIAgent*> listed;
    mAIManager->CollectObjects(listed);
    // Held while the list is walked: a removal may drop the last reference of an agent further on.
    Array<Counted<AIAgent>> agents;
    for (AIAgent* agent : listed)
    {
        agents.Add(Counted<AIAgent>(agent));
    }
    for (const Counted<AIAgent>& agent : agents)
    {
        if ((members != nullptr && members->HasSquad(agent.Get())) || stream.ContainsObject(agent.Get()))
        {
            continue;
        }
        for (DrovMarkScript* script : {mGameModeScript, mMissionScript})
        {
            if (script != nullptr)
            {
                script->ReplaceReferences(agent.Get(), mDeadObject.Get());
            }
        }
        mAIManager->RemoveAgent(agent.Get());
        mAIManager->RemoveSquad(agent.Get());
    }
}

void GameSystem::AddCheckpointClass(ClassDescriptor* descriptor)
{
    if (descriptor != nullptr)
    {
        mCheckpointClasses.FindOrInsert(HashBytes(&descriptor, int(sizeof(descriptor)), 0), descriptor);
    }
}

bool GameSystem::RestoreCheckpoint()
{
    if (mCheckpointStream == nullptr)
    {
        return false;
    }
    mCheckpointStream->StartReading();
    return RestoreCheckpoint(*mCheckpointStream);
}

bool GameSystem::RestoreCheckpoint(CheckpointStream& stream)
{
    // The restore flag stays up while the records are read, as it would in a level that restores.
    mCheckpointFlags[1] = 1;
    HashMap<const CoreObject*, bool> loaded{2};
    const bool read = [&]
    {
        int spawnCount = 0;
        if (!ReadCount(stream, 4, "pending spawns", spawnCount))
        {
            return false;
        }
        Array<PendingSpawn> spawns;
        for (int i = 0; i < spawnCount; ++i)
        {
            const int position = stream.GetReadPosition();
            CoreObject* object = stream.ReadObjectId();
            if (stream.HasReadFailed())
            {
                return false;
            }
            Entity* entity = RttiCast<Entity>(object);
            if (entity == nullptr)
            {
                return stream.FailRead("Corrupt save game, pending spawn %d (byte %d) is no entity", i, position);
            }
            PendingSpawn spawn;
            spawn.mEntity.Reset(entity);
            // The checkpoint keeps who waits, not since when: an entity that still waits keeps its time.
            for (const PendingSpawn& pending : mPendingSpawns)
            {
                if (pending.mEntity.Get() == entity)
                {
                    spawn.mTime = pending.mTime;
                }
            }
            spawns.Add(std::move(spawn));
        }
        mPendingSpawns = std::move(spawns);

        if (!LoadRegisteredObjects(stream, ToggleObject::StaticClassDescriptor, "toggle objects", loaded) ||
            !LoadRegisteredObjects(stream, CountdownTimer::StaticClassDescriptor, "countdown timers", loaded))
        {
            return false;
        }
        if (GamePlayInfo* game = mGamePlayInfo.Get())
        {
            game->ReadCheckpoint(stream);
            if (stream.HasReadFailed())
            {
                return false;
            }
        }
        if (mEntityManager != nullptr &&
            !LoadRegisteredObjects(stream, Entity::StaticClassDescriptor, "entities", loaded))
        {
            return false;
        }
        if (mTriggerManager != nullptr ? !mTriggerManager->LoadState(stream) : !ReadEmptySection(stream, "triggers"))
        {
            return false;
        }
        if (mGameEffectManager != nullptr)
        {
            for (const Counted<GameEffectInstance>& instance : mGameEffectManager->GetCheckpointList())
            {
                instance->LoadState(stream);
                if (stream.HasReadFailed())
                {
                    return false;
                }
            }
        }
        if (!LoadPlayerViews(stream, mGamePlayInfo.Get(), loaded) ||
            !LoadRegisteredObjects(stream, AIAgent::StaticClassDescriptor, "AI objects", loaded))
        {
            return false;
        }
        if (!LoadScriptGlobals(stream, mGameModeScript) || !LoadScriptGlobals(stream, mMissionScript))
        {
            return false;
        }
        if (stream.GetReadPosition() != stream.GetSize())
        {
            return stream.FailRead("Corrupt save game, %d bytes follow the last section",
                                   stream.GetSize() - stream.GetReadPosition());
        }
        return true;
    }();
    mCheckpointFlags[1] = 0;
    if (!read)
    {
        return false;
    }

    // An entity of the classes checkpoints hold that this one does not hold did not exist when it was taken. The
    // entities of other classes are never written, and stay.
    if (mEntityManager != nullptr)
    {
        Array<Entity*> entities;
        CollectEntities(*mEntityManager, entities);
        for (Entity* entity : entities)
        {
            if (IsCheckpointClass(entity) && !loaded.Contains(entity))
            {
                mEntityManager->QueueRemoval(entity);
            }
        }
        mEntityManager->RemoveFinished(true, false);
    }
    return true;
}

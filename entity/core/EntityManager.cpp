/*
 * Keeps the level's entities consistent across the inherited buckets, three plain pointer lists
 * and a kd-tree, and drives their frame updates. Removal is deferred: finished entities are found
 * in the update list and scripted ones wait in a queue, until RemoveFinished, run first by
 * UpdatePass, asks the object database to drop them. RemoveObject then clears the pointers to an
 * entity before the base releases it. Two flags steer the rest: mTreeBuilt opens the queries and
 * lets moved entities enter the tree, and mPhaseStarted, raised by PhaseZeroPass, lets ViewPass
 * run.
 */
#include "entity/core/EntityManager.h"

#include "base/containers/Counted.h"
#include "base/math/Box.h"
#include "core/object/CheckpointStream.h"
#include "core/object/GlobalContext.h"
#include "core/object/ObjectDatabase.h"
#include "core/object/QuickSort.h"
#include "core/script/CoreScript.h"
#include "core/script/ScriptMessage.h"
#include "core/world/GameSoundPlayerService.h"
#include "entity/core/Entity.h"
#include "entity/core/ObjectMover.h"
#include "entity/services/AIManagerService.h"
#include "entity/services/BulletTrailsService.h"
#include "entity/services/CameraManagerService.h"
#include "entity/services/ExplosionBlastService.h"
#include "entity/services/GameSystemService.h"
#include "entity/services/HitQueueService.h"
#include "entity/services/ImpactEffectsService.h"
#include "entity/services/InGameNotificationsService.h"
#include "entity/services/TriggerManagerService.h"

#include <cfloat>

DROVMARK_DEFINE_CLASS(EntityManager, ObjectManager) {}

namespace
{
// Swap removal: the last element takes the place of the one that goes, so the order changes.
template <typename T>
bool RemoveSwapped(Array<T>& list, const T& value)
{
    int index = list.Find(value);
    if (index < 0)
    {
        return false;
    }
    // Removing B from A, B, C, D leaves A, D, C. A value in the last place is copied onto itself
    // and then cut off, so it needs no case of its own.
    list[index] = list.GetLast();
    list.SetCount(list.GetCount() - 1);
    return true;
}

// The state of one query, handed to the tree as an untyped context pointer. It lives on the stack
// of the query method and writes straight into the caller's array.
struct QueryFilter
{
    Array<Entity*>* mOut;
    uint32_t mMask;
    bool mAliveOnly;

    void Offer(KdTreeObject* object) const
    {
        // The cast is unchecked. It holds because this manager inserts only EntityKdRecord objects
        // into its tree; another kind of record there would break it.
        Entity* entity = static_cast<EntityKdRecord*>(object)->GetOwner();
        // One shared bit is enough: a mask of player | AI (0x5) reports both kinds. A mask of 0
        // reports nothing.
        if ((entity->GetFlags() & mMask) != 0 && (!mAliveOnly || entity->IsAlive()))
        {
            mOut->Add(entity);
        }
    }

    static bool Visit(void* context, KdTreeObject* object)
    {
        static_cast<const QueryFilter*>(context)->Offer(object);
        return true;
    }
};

// The smallest squared distance from the body to any player: the largest float without players.
float DistanceToPlayers(const Entity* body, const Array<Entity*>& players)
{
    Vector3 position = body->GetLocalTransform().GetTranslation();
    float best = FLT_MAX;
    for (const Entity* player : players)
    {
        Vector3 offset = position - player->GetLocalTransform().GetTranslation();
        // The square root is left out because only the order of distances matters: an offset of
        // (3, 0, 4) counts as 25.
        float distance = offset.x * offset.x + offset.y * offset.y + offset.z * offset.z;
        if (distance < best)
        {
            best = distance;
        }
    }
    return best;
}

// Callers must allow for null, as RemoveObject and RemoveFinished do.
ObjectDatabase* CurrentDatabase()
{
    return gGlobalContext.mDatabase;
}
} // namespace

EntityManager::EntityManager() : ObjectManager(&Entity::StaticClassDescriptor) {}

// The members go in reverse order: the dead list, the removal queue and the update list, then the tree, which lets go
// of every record, and only then does the base release the entities.
EntityManager::~EntityManager() = default;

void EntityManager::RemoveAllObjects()
{
    // The tree and the lists hold plain pointers, so they are emptied while the entities still
    // exist. The tree also stays closed to queries and inserts until the next RebuildTree.
    ClearTree();
    mUpdateList.Clear(false);
    mRemovalQueue.Clear(false);
    mDeadList.Clear(false);
    ObjectManager::RemoveAllObjects();
}

void EntityManager::AddObject(CoreObject* object)
{
    Entity* entity = RttiCast<Entity>(object);
    if (entity != nullptr)
    {
        // The entity is not put into the tree here. It gets there by RefreshKdRecord when its
        // bounds are refreshed, or by RebuildTree.
        if (entity->IsUpdated())
        {
            mUpdateList.Add(entity);
        }
        GameSystemService* gameSystem = GameSystemService::Get();
        if (gameSystem != nullptr && gameSystem->GetTriggerManager() != nullptr)
        {
            gameSystem->GetTriggerManager()->AddNewEntity(entity);
        }
    }
    ObjectManager::AddObject(object);
}

bool EntityManager::RemoveObject(CoreObject* object)
{
    Entity* entity = RttiCast<Entity>(object);
    if (entity == nullptr)
    {
        return ObjectManager::RemoveObject(object);
    }
    // While the sweep runs, a move it causes must not put the entity back into the tree. The flag comes back as it
    // was, so that a removal before RebuildTree does not open the queries on a tree that holds only some entities.
    bool treeBuilt = mTreeBuilt;
    // Until the flag is restored the queries return nothing, and RefreshKdRecord still moves
    // records that are in the tree but inserts none.
    mTreeBuilt = false;

    RemoveSwapped(mUpdateList, entity);
    RemoveSwapped(mRemovalQueue, entity);
    RemoveSwapped(mDeadList, entity);

    if (InGameNotificationsService* notifications = InGameNotificationsService::Get())
    {
        notifications->ForgetEntity(entity);
    }
    if (AIManagerService* aiManager = AIManagerService::Get())
    {
        AIObjectRef reference = entity->GetAIObjectRef();
        if (reference.IsValid())
        {
            aiManager->RemoveObject(reference);
        }
        // Done whether or not the entity had a valid AI reference of its own.
        aiManager->ReplaceReferences(entity, nullptr);
    }
    if (ExplosionBlastService* blasts = ExplosionBlastService::Get())
    {
        blasts->ReplaceExplosionBlastReference(entity, nullptr);
    }
    if (HitQueueService* hits = HitQueueService::Get())
    {
        hits->ReplaceHitQueueReference(entity, nullptr);
    }
    if (BulletTrailsService* trails = BulletTrailsService::Get())
    {
        trails->ReplaceReference(entity, nullptr);
    }
    if (ImpactEffectsService* impacts = ImpactEffectsService::Get())
    {
        impacts->RemoveDecalsOf(entity);
    }
    // Asking about a class that no manager took yet would bind it: only a bound mover class is looked at.
    ObjectDatabase* database = CurrentDatabase();
    if (database != nullptr && database->HasClassManager(&ObjectMover::StaticClassDescriptor))
    {
        if (ObjectManager* movers = database->GetClassManager(&ObjectMover::StaticClassDescriptor))
        {
            movers->ReplaceReferences(entity, nullptr);
        }
    }
    if (GameSystemService* gameSystem = GameSystemService::Get())
    {
        // The two scripts get the game system's dead object in the entity's place, whereas the
        // other holders in this sweep get null.
        CoreObject* placeholder = gameSystem->GetDeadObject();
        if (CoreScript* script = gameSystem->GetGameModeScript())
        {
            script->ReplaceReferences(entity, placeholder);
        }
        if (CoreScript* script = gameSystem->GetMissionScript())
        {
            script->ReplaceReferences(entity, placeholder);
        }
        gameSystem->ForgetParkedEntity(entity);
        if (TriggerManagerService* triggers = gameSystem->GetTriggerManager())
        {
            triggers->ReplaceReference(entity, nullptr);
        }
        if (GameSoundPlayerService* sounds = gameSystem->GetSoundPlayer())
        {
            sounds->ReplaceOwner(entity, nullptr);
        }
        if (ScriptMessageQueue* messages = gameSystem->GetScriptMessageQueue())
        {
            messages->ReplaceReferences(entity, nullptr);
        }
    }
    ReplaceReferences(entity, nullptr);
    // The record may be absent, for example when the tree was not built yet. It is a part of the
    // entity, so it must be unlinked before the entity can be destroyed.
    mTree.RemoveIfPresent(&entity->GetKdRecord());
    mTreeBuilt = treeBuilt;

    // This comes last because the base gives up the bucket's reference, which may be the final
    // one; the entity must not be touched afterwards.
    return ObjectManager::RemoveObject(object);
}

void EntityManager::SetUpdated(Entity* entity, bool updated)
{
    if (updated)
    {
        // A second entry would have the entity updated twice in a frame.
        if (!mUpdateList.Contains(entity))
        {
            mUpdateList.Add(entity);
        }
    }
    else
    {
        RemoveSwapped(mUpdateList, entity);
    }
}

void EntityManager::QueueRemoval(Entity* entity)
{
    // Nothing is removed yet: the entity stays in the level, and in the update list if it was
    // there, until the next RemoveFinished.
    if (!mRemovalQueue.Contains(entity))
    {
        mRemovalQueue.Add(entity);
    }
}

void EntityManager::RefreshKdRecord(EntityKdRecord& record)
{
    const Box* bounds = record.GetOwner()->GetWorldBounds();
    // A record with a node is moved even while mTreeBuilt is false; the flag and the validity test
    // guard only the first insertion.
    if (record.GetNode() != nullptr)
    {
        mTree.Update(&record, *bounds);
    }
    else if (mTreeBuilt && bounds->IsValid())
    {
        mTree.Insert(&record, *bounds);
    }
}

void EntityManager::RemoveKdRecord(EntityKdRecord& record)
{
    mTree.RemoveIfPresent(&record);
}

void EntityManager::ClearTree()
{
    mTreeBuilt = false;
    mTree.Clear();
}

void EntityManager::RebuildTree()
{
    mTreeBuilt = true;
    // Records inserted by earlier moves are dropped first, or the loop would insert them a second
    // time.
    mTree.Clear();
    for (const ObjectManagerBucket& bucket : mBuckets)
    {
        for (CoreObject* object : bucket.mObjects)
        {
            Entity* entity = static_cast<Entity*>(object);
            mTree.Insert(&entity->GetKdRecord(), *entity->GetWorldBounds());
        }
    }
    mTree.Rebuild();
}

void EntityManager::QueryBox(const Box& box, Array<Entity*>& out, uint32_t mask, bool aliveOnly)
{
    // Emptied before the test below, so a caller never reads the results of an earlier query when
    // the tree is not built.
    out.Clear(true);
    if (!mTreeBuilt)
    {
        return;
    }
    QueryFilter filter{&out, mask, aliveOnly};
    mTree.QueryBoxFiltered(box, &QueryFilter::Visit, &filter);
}

void EntityManager::QuerySphere(const Sphere& sphere, Array<Entity*>& out, uint32_t mask, bool aliveOnly)
{
    out.Clear(true);
    if (!mTreeBuilt)
    {
        return;
    }
    QueryFilter filter{&out, mask, aliveOnly};
    mTree.VisitSphere(sphere, &QueryFilter::Visit, &filter);
}

void EntityManager::QueryVolume(const ConvexVolume& volume, Array<Entity*>& out, uint32_t mask, bool aliveOnly)
{
    out.Clear(true);
    if (!mTreeBuilt)
    {
        return;
    }
    Array<KdTreeObject*> found;
    mTree.QueryVolume(volume, found);
    // The count is taken before the filter, so it is an upper bound on what the loop can add.
    out.Reserve(found.GetCount());
    QueryFilter filter{&out, mask, aliveOnly};
    for (KdTreeObject* object : found)
    {
        filter.Offer(object);
    }
}

void EntityManager::RemoveFinished(bool ignoreCheckpoint, bool dropDeadList)
{
    GameSystemService* gameSystem = GameSystemService::Get();
    // Counted references keep these entities alive while the database and the manager let go of
    // them, so the pointers used below stay valid.
    Array<Counted<Entity>> removals;
    // Runs from the end because of the swap removal: with four entries, dropping index 1 moves
    // entry 3 there, and that one has already been tested.
    for (int i = mUpdateList.GetCount() - 1; i >= 0; --i)
    {
        Entity* entity = mUpdateList[i];
        if (!entity->IsRemovable())
        {
            continue;
        }
        // An entity held by the checkpoint stays in the update list and is tested again in the
        // next removal pass.
        if (!ignoreCheckpoint && gameSystem != nullptr && gameSystem->IsInCheckpoint(entity))
        {
            continue;
        }
        if (entity->KeepAfterDeath())
        {
            // The body only leaves the update list. It remains in its bucket, and so in the level,
            // until a trim picks it.
            mDeadList.Add(entity);
        }
        else
        {
            removals.Add(Counted<Entity>(entity));
        }
        mUpdateList[i] = mUpdateList.GetLast();
        mUpdateList.SetCount(mUpdateList.GetCount() - 1);
    }

    if (dropDeadList)
    {
        // Only the list is emptied: its bodies do not join the removals, so this pass does not
        // take them out of the level.
        mDeadList.Clear(false);
    }
    else
    {
        TrimDeadList(removals);
    }

    ObjectDatabase* database = CurrentDatabase();
    if (database != nullptr)
    {
        // The removals are a separate array, so the sweep in RemoveObject can change the manager's
        // lists during this loop.
        for (const Counted<Entity>& entity : removals)
        {
            database->RemoveObject(entity.Get());
        }
    }
    // Each queued entity leaves the queue before the database is asked: a database that is being cleared, holds its
    // changes back in a batch or no longer has the entity does not come back to RemoveObject, and the queue would
    // never empty.
    while (!mRemovalQueue.IsEmpty())
    {
        // The counted reference holds the entity through the database call. As the loop runs until
        // the queue is empty, an entity queued by a removal is handled in the same pass.
        Counted<Entity> entity(mRemovalQueue[0]);
        mRemovalQueue[0] = mRemovalQueue.GetLast();
        mRemovalQueue.SetCount(mRemovalQueue.GetCount() - 1);
        if (database != nullptr)
        {
            database->RemoveObject(entity.Get());
        }
    }
    // The removal list's references go last; for most entities they are the last ones.
}

void EntityManager::TrimDeadList(Array<Counted<Entity>>& removals)
{
    if (mDeadList.GetCount() <= kDeadBodiesKept)
    {
        return;
    }
    Array<Entity*> players;
    if (GameSystemService* gameSystem = GameSystemService::Get())
    {
        int count = gameSystem->GetPlayerCount();
        for (int i = 0; i < count; ++i)
        {
            GamePlayerEntry entry = gameSystem->GetPlayerEntry(i);
            // A player counts only with both an actor and a view; the others do not affect which
            // bodies are kept.
            if (entry.mActor != nullptr && entry.mView != nullptr)
            {
                players.Add(entry.mActor);
            }
        }
    }
    SortDeadBodies(mDeadList.GetData(), mDeadList.GetCount(), players);
    while (mDeadList.GetCount() > kDeadBodiesKept)
    {
        // The slot is fixed, so the best five at 0 to 4 are never touched. With eight bodies, slot
        // 5 is taken three times: first its own body, then the former 7, then the former 6. The
        // order past the fifth is lost, which does not matter as all of them go.
        removals.Add(Counted<Entity>(mDeadList[kDeadBodiesKept]));
        mDeadList[kDeadBodiesKept] = mDeadList.GetLast();
        mDeadList.SetCount(mDeadList.GetCount() - 1);
    }
}

void EntityManager::SortDeadBodies(Entity** bodies, int count, const Array<Entity*>& players)
{
    if (count < 2)
    {
        return;
    }
    auto before = [&players](Entity* a, Entity* b)
    {
        bool aVisible = a->IsVisible();
        // Visibility outranks distance: a visible body far away is kept before a hidden one beside
        // a player.
        if (aVisible != b->IsVisible())
        {
            return aVisible;
        }
        // Distances are computed anew for each comparison, at a cost that grows with the number of
        // players. Without players they are all equal and only visibility orders the bodies.
        return DistanceToPlayers(a, players) < DistanceToPlayers(b, players);
    };
    // The bounds are the first and last index, hence count - 1.
    QuickSort(bodies, 0, count - 1, before);
}

void EntityManager::UpdatePass(float dt)
{
    // Entities that finished since the last pass leave before anything is updated. Checkpoint
    // entities are respected and the dead list is trimmed.
    RemoveFinished(false, false);
    for (int i = mUpdateList.GetCount() - 1; i >= 0; --i)
    {
        // An update may take other entities out of the list.
        if (i >= mUpdateList.GetCount())
        {
            // If the list shrinks from 10 to 6 during the update at index 9, the indices 8, 7 and
            // 6 are passed over and the pass resumes at 5.
            continue;
        }
        Entity* entity = mUpdateList[i];
        // An entity can be removable and still listed: the checkpoint holds it, or it finished
        // during this pass.
        if (!entity->IsRemovable())
        {
            entity->Update(dt);
        }
    }
}

void EntityManager::PhaseZeroPass(float dt)
{
    mPhaseStarted = true;
    // The count is read again at each step, so an entity appended during the pass still gets its
    // phase 0 in it. The later forward passes work the same way.
    for (int i = 0; i < mUpdateList.GetCount(); ++i)
    {
        mUpdateList[i]->UpdatePhase(0, dt);
    }
}

void EntityManager::LatePass(float dt)
{
    for (int i = 0; i < mUpdateList.GetCount(); ++i)
    {
        mUpdateList[i]->LateUpdate(dt);
    }
}

void EntityManager::PostPass(float dt)
{
    for (int i = 0; i < mUpdateList.GetCount(); ++i)
    {
        mUpdateList[i]->PostUpdate(dt);
    }
}

void EntityManager::ViewPass(float dt)
{
    // The flag is lowered at the end, so a second call does nothing until PhaseZeroPass has run
    // again.
    if (!mPhaseStarted)
    {
        return;
    }
    mCameras.Clear(true);
    if (CameraManagerService* cameraManager = CameraManagerService::Get())
    {
        cameraManager->GetActiveCameras(mCameras);
    }
    // Each camera's frame is taken once: the entities' view updates do not move the cameras.
    mCameraFrames.Clear(true);
    for (WorldNode* camera : mCameras)
    {
        Matrix4x4 world = camera->GetWorldTransform();
        // Two entries per camera, position then viewing axis: camera 0 has slots 0 and 1, camera 1
        // has slots 2 and 3. The loop below relies on this layout.
        mCameraFrames.Add(world.GetTranslation());
        mCameraFrames.Add(world.GetRow3(1));
    }
    for (int i = 0; i < mUpdateList.GetCount(); ++i)
    {
        Entity* entity = mUpdateList[i];
        // Without active cameras this loop is empty, but the entity still gets its phase 1.
        for (int camera = 0; camera < mCameras.GetCount(); ++camera)
        {
            // UpdateForView needs a place for its result; the value is not used here.
            float result = 0.0f;
            entity->UpdateForView(mCameraFrames[2 * camera], mCameraFrames[2 * camera + 1], camera == 0, &result);
        }
        entity->UpdatePhase(1, dt);
    }
    mPhaseStarted = false;
}

void EntityManager::FinalPhasePass(float dt)
{
    for (int i = 0; i < mUpdateList.GetCount(); ++i)
    {
        mUpdateList[i]->UpdatePhase(3, dt);
    }
    // Lowered here too, for a frame in which ViewPass did not run: the flag must not carry over
    // and open the next frame's view pass early.
    mPhaseStarted = false;
}

void EntityManager::SaveCheckpoint(CheckpointStream& stream)
{
    // Collected first because the count is written ahead of the entities. Without a game system
    // the list stays empty and a count of 0 is written.
    Array<Entity*> saved;
    if (GameSystemService* gameSystem = GameSystemService::Get())
    {
        for (const ObjectManagerBucket& bucket : mBuckets)
        {
            for (CoreObject* object : bucket.mObjects)
            {
                if (gameSystem->IsCheckpointClass(object))
                {
                    saved.Add(static_cast<Entity*>(object));
                }
            }
        }
    }
    uint32_t count = static_cast<uint32_t>(saved.GetCount());
    // The low byte goes first whatever the machine's byte order: 300 (0x12c) is written as 2c 01
    // 00 00.
    const uint8_t bytes[4] = {uint8_t(count), uint8_t(count >> 8), uint8_t(count >> 16), uint8_t(count >> 24)};
    stream.WriteBytes(bytes, 4);
    for (Entity* entity : saved)
    {
        stream.RegisterObject(entity);
    }
}

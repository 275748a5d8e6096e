#pragma once

#include "base/containers/Array.h"
#include "base/containers/Counted.h"
#include "base/math/Vector.h"
#include "collision/spatial/KdTree.h"
#include "core/object/ObjectManager.h"

#include <cstdint>

class CheckpointStream;
class ConvexVolume;
class Entity;
class EntityKdRecord;
class WorldNode;
struct Box;
struct Sphere;

// The object manager of the class Entity: the level's object database hands it every entity that joins or leaves the
// level. It keeps three plain lists beside the references its buckets hold: the entities updated each frame, the
// entities scripts asked to remove, and at most five dead bodies that stay in the world. It runs the frame's six
// passes in the order the game system calls them, removes finished entities, answers box, sphere and volume queries by
// flag mask on a kd-tree of every entity's world bounds, and writes the entities into a checkpoint.
//
// Every entity leaves all three lists, the kd-tree and every service that may still point at it (the ten steps of
// RemoveObject) before the manager drops its reference. Services above the entity layer (game system, AI manager,
// triggers, weapons' tables, notifications, cameras) are reached through their installed service interfaces; a
// missing one is skipped silently. The removal pass takes each queued entity out of the queue before it asks the
// database to remove it, so a database that does not call back at once (in a batch, being cleared, or no longer
// holding the entity) cannot stall it.
//
// Main thread only. Queries return entities unsorted, each once; they are empty until RebuildTree (a removal in the
// meantime does not change that) and after ClearTree.
class EntityManager : public ObjectManager
{
    DROVMARK_DECLARE_CLASS(EntityManager)

public:
    // The dead bodies a trim keeps.
    static constexpr int kDeadBodiesKept = 5;

    EntityManager();
    ~EntityManager() override;

    // ClearTree, the three lists emptied, then every entity released.
    void RemoveAllObjects() override;
    // An updated entity (IsUpdated) joins the update list, without a duplicate test; the trigger manager is told.
    void AddObject(CoreObject* object) override;
    // The ten-step sweep (lists, notifications, AI, weapons' tables, movers, scripts and game system, the other
    // entities, the tree), then the bucket's reference is released.
    bool RemoveObject(CoreObject* object) override;

    // True appends the entity to the update list unless it is there; false takes it out.
    void SetUpdated(Entity* entity, bool updated);
    // Appends the entity to the removal queue unless it is there.
    void QueueRemoval(Entity* entity);
    // Moves the record to its owner's world bounds; a record not in the tree is inserted while the tree is built and
    // the bounds are valid.
    void RefreshKdRecord(EntityKdRecord& record);
    // Takes the record out of the tree, if it is there: for an entity that goes without having left the level
    // through RemoveObject (it moved while the tree was built, but never joined the level).
    void RemoveKdRecord(EntityKdRecord& record);
    void ClearTree();
    // Every entity held goes into the tree afresh, whose splits are then chosen again; queries answer from now on.
    void RebuildTree();

    // Each empties the output first. An entity is reported when its flag word shares a bit with the mask and, with
    // aliveOnly, when it is alive.
    void QueryBox(const Box& box, Array<Entity*>& out, uint32_t mask, bool aliveOnly);
    void QuerySphere(const Sphere& sphere, Array<Entity*>& out, uint32_t mask, bool aliveOnly);
    void QueryVolume(const ConvexVolume& volume, Array<Entity*>& out, uint32_t mask, bool aliveOnly);

    // The removal pass: removable updated entities leave the update list (bodies kept after death for the dead list,
    // unless the current checkpoint holds them and ignoreCheckpoint is clear), the dead list is emptied or trimmed,
    // then the finished entities and the queued ones leave the object database.
    void RemoveFinished(bool ignoreCheckpoint, bool dropDeadList);

    // The frame's passes, in the order the game system calls them.
    void UpdatePass(float dt);
    void PhaseZeroPass(float dt);
    void LatePass(float dt);
    void PostPass(float dt);
    // Runs only after a PhaseZeroPass in the same frame: every entity meets every active camera, then phase 1.
    void ViewPass(float dt);
    void FinalPhasePass(float dt);

    // The count of entities whose class takes part in checkpoints (4 bytes), then each one's id and state.
    void SaveCheckpoint(CheckpointStream& stream);

    // Orders the bodies for the trim: visible ones first, then by the smallest squared distance from a body's position
    // to any player's. The same bodies in the same order always come out in the same order.
    static void SortDeadBodies(Entity** bodies, int count, const Array<Entity*>& players);

    bool IsTreeBuilt() const { return mTreeBuilt; }
    const KdTree& GetTree() const { return mTree; }
    const Array<Entity*>& GetUpdateList() const { return mUpdateList; }
    const Array<Entity*>& GetRemovalQueue() const { return mRemovalQueue; }
    const Array<Entity*>& GetDeadList() const { return mDeadList; }

private:
    // The dead list keeps the kDeadBodiesKept best bodies; the others join the removal list.
    void TrimDeadList(Array<Counted<Entity>>& removals);

    bool mTreeBuilt = false;
    // Destroyed after the lists and before the base releases the entities: no record points into it then.
    KdTree mTree;
    // Plain pointers: the buckets hold the references, and an entity leaves every list before its bucket lets go.
    Array<Entity*> mUpdateList;
    Array<Entity*> mRemovalQueue;
    Array<Entity*> mDeadList;
    bool mPhaseStarted = false;
    // The cameras of one view pass and their positions and viewing axes, kept to reuse the buffers.
    Array<WorldNode*> mCameras;
    Array<Vector3> mCameraFrames;
};

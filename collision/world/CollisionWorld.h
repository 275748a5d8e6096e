#pragma once

#include "base/containers/Array.h"
#include "base/containers/Counted.h"
#include "collision/spatial/KdTree.h"
#include "core/object/ClassRegistration.h"
#include "core/object/CoreObject.h"
#include "core/world/CollisionInterface.h"

class MsgInit;

// Every collidable object of the running level, filed in a kd-tree by its world box, answering the collision queries
// for all of them at once: candidates come from the tree, the caller's filter chooses among them, each chosen object
// answers the same question, and the answers are combined as the first hit (no hit array, or max hits below 1), all
// hits up to max hits, or the nearest hit (the sweeps, and the line query with max hits 1). Hits pass through as the
// candidates wrote them, already in world space.
//
// The world does not own its collidables but holds one reference on the engine object behind each (the collidable
// cast to CoreObject) from Add to Remove. The game system makes one world and publishes it as the current collision
// world (GlobalContext). Main thread only; a candidate's answer must not start another query on the same world, whose
// working lists it would overwrite.
class CollisionWorld : public CoreObject, public CollisionInterface
{
    DROVMARK_DECLARE_CLASS(CollisionWorld)

public:
    CollisionWorld() = default;
    ~CollisionWorld() override;

    // The current collision world, or null when the current world's collision interface is none or not a world.
    static CollisionWorld* GetCurrent();

    // Files the collidable with its bounds and takes a reference on its owner.
    void Add(CollidableObject* collidable);
    // Takes it out of the tree and the list and gives the owner's reference back; nothing for one never added.
    void Remove(CollidableObject* collidable);
    // Refiles it with its current bounds.
    void Update(CollidableObject* collidable);
    // Refreshes every object's box, then rebuilds the tree's splits from them.
    void Rebuild();
    // The MsgInit handler: the attributes, then Rebuild.
    void OnInit(MsgInit& message);

    int GetObjectCount() const { return mObjects.GetCount(); }
    CollidableObject* GetObject(int index) const { return mObjects[index].mCollidable; }
    const KdTree& GetTree() const { return mTree; }

    // The whole of space.
    Box GetBounds() const override { return Box::Infinite; }

    // A segment of no length finds nothing.
    int QueryLine(const Segment& segment, HitResultLine* hits, int maxHits, const CollisionFilter& filter) override;
    // The collidable the cache names is tried first (with the default filter); a new blocker is named in the cache.
    bool TestLine(CollisionBlockerCache& cache, const Segment& segment, const CollisionFilter& filter) override;
    int QuerySphere(const Sphere& sphere, HitResultObject* hits, int maxHits, const CollisionFilter& filter) override;
    bool SweepSphere(const Vector3& start, const Vector3& end, HitResultSweptObject* hit, const CollisionFilter& filter,
                     float radius) override;
    int QueryEllipsoid(const Matrix4x3& ellipsoid, HitResultObject* hits, int maxHits,
                       const CollisionFilter& filter) override;
    bool SweepEllipsoid(const Vector3& start, const Vector3& end, const Matrix3x3& axes, HitResultSweptObject* hit,
                        const CollisionFilter& filter) override;
    int QueryOrientedBox(const OrientedBox& box, HitResultObject* hits, int maxHits,
                         const CollisionFilter& filter) override;
    // -1 as soon as a candidate gives no answer.
    int QueryObject(const Matrix4x4& placement, CollisionInterface& other, HitResultObject* hits, int maxHits,
                    const CollisionFilter& filter) override;
    int QueryPolygons(const Box& box, PolygonHitResult* polygons, int maxPolygons,
                      const CollisionFilter& filter) override;
    // Empties the stream, then gathers one block per accepted candidate and the end word.
    bool GatherCandidates(const Box& box, CollisionCandidateStream& stream, const CollisionFilter& filter) override;
    int QueryGatheredSphere(CollisionCandidateStream& stream, const Sphere& sphere, HitResultObject* hits, int maxHits,
                            const CollisionFilter& filter) override;
    bool SweepGatheredSphere(CollisionCandidateStream& stream, const Vector3& start, const Vector3& end,
                             HitResultSweptObject* hit, const CollisionFilter& filter, float radius) override;

private:
    // Fills the candidates list with the objects whose boxes overlap the box, in tree order.
    void FindCandidates(const Box& box);
    // A collidable and the reference on the engine object behind it (none when it is not one).
    struct Entry
    {
        CollidableObject* mCollidable = nullptr;
        Counted<CoreObject> mOwner;
    };

    Array<Entry> mObjects;
    KdTree mTree;
    Array<KdTreeObject*> mCandidates;
    Array<HitResultLine> mLineHits;
};

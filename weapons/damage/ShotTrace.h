#pragma once

#include "base/math/Vector.h"

#include <cstdint>

class CollisionInterface;
class Entity;
class WorldNode;

// One straight segment traced once: what a shot, a projectile step or a laser beam meets first, entity or world, and
// where. A caller fills it with Set (a start, a unit direction, a length) and calls Trace. Live entities whose flag
// word shares a bit with the mask are asked first through their own ray tests (which know hit zones), nearest box
// first; then the collision world is asked on what is left of the segment, in front of the entity hit. The hit is then
// expressed in the space of the node that was hit and, for a skinned collision object, of the bone that was hit, so
// that decals and effects can stick to things that move.
//
// An entity hit has a hit zone other than kNoZone (the hit node is then the entity); a world hit has kNoZone and a
// hit node. The hit node is not counted: holders of a trace that outlives the frame (bullets, projectiles) mend it
// when the entity manager removes an entity.
//
// The entity phase shares one candidate array among all traces, so Trace is not re-entrant: an entity's ray test must
// never start another trace. Main thread only.
class ShotTrace
{
public:
    static constexpr int32_t kStateUnset = -1;
    static constexpr int32_t kStateSet = 0;
    static constexpr int32_t kStateTraced = 1;
    static constexpr int32_t kNoZone = -1;
    static constexpr int32_t kNoSurface = -1;
    static constexpr int32_t kNoBone = -1;
    // The collision groups the world phase asks: shapes that block shots.
    static constexpr uint32_t kWorldGroupMask = 0x08000000u;

    // Every vector zero, then Reset.
    ShotTrace();

    void Reset();
    // Ready to trace from start along the unit direction (not normalised here) for length; no hit yet. Always true.
    bool Set(const Vector3& start, const Vector3& direction, float length);
    // Runs once per Set; a traced record is left as it is. ignore (usually the shooter) is never hit; a mask of 0
    // skips the entities, checkWorld false the collision world.
    void Trace(Entity* ignore, uint32_t entityMask, bool checkWorld);
    // Squared distance from the point to the nearest point of the segment from the start to the hit point.
    float DistanceSqToPoint(const Vector3& point) const;

    bool IsTraced() const { return mState == kStateTraced; }
    bool IsEntityHit() const { return mHitZone != kNoZone; }
    bool IsWorldHit() const { return mHitZone == kNoZone && mHitNode != nullptr; }

    // Frees the candidate array shared by all traces (at program exit; a later trace makes it again).
    static void ReleaseCandidates();
    // The candidate array's capacity (for tests: it is kept from trace to trace).
    static int GetCandidateCapacity();

    int32_t mState = kStateUnset;
    Vector3 mStart;
    Vector3 mDirection;
    // The segment's end until something is hit, then the hit point.
    Vector3 mHitPoint;
    // The direction until something is hit.
    Vector3 mHitNormal;
    Vector3 mLocalHitPoint;
    Vector3 mLocalHitNormal;
    // In the space of the bone that was hit; the local values when no bone applies.
    Vector3 mBoneHitPoint;
    Vector3 mBoneHitNormal;
    // After a hit: from the start to the hit point.
    float mLength = 0.0f;
    WorldNode* mHitNode = nullptr;
    CollisionInterface* mCollisionObject = nullptr;
    int32_t mBoneIndex = kNoBone;
    // The 16-bit material number of the surface hit.
    int32_t mSurfaceId = kNoSurface;
    int32_t mHitZone = kNoZone;
};

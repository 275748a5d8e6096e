/*
 * Follows a straight shot and records the nearest thing it meets, with the hit point and normal in
 * world, object and bone space. Set describes the segment, Trace does the work once, and the
 * members then hold the result. Trace asks entities first, in order of distance, and shortens the
 * segment to the nearest hit; the world's collision is then tested along what remains, and bone
 * space is worked out last. The candidate arrays are shared by all traces, so traces must not
 * overlap.
 */
#include "weapons/damage/ShotTrace.h"

#include "anim/skeletal/CollisionSkinnedObject.h"
#include "anim/skeletal/Pose.h"
#include "base/containers/Array.h"
#include "base/math/Box.h"
#include "base/math/Matrix.h"
#include "base/system/SystemServices.h"
#include "collision/world/CollisionWorld.h"
#include "core/world/CollisionInterface.h"
#include "core/world/WorldNode.h"
#include "entity/core/Entity.h"
#include "entity/core/EntityHitQuery.h"
#include "entity/core/EntityManager.h"
#include "entity/services/GameSystemService.h"
#include "render/screen/Draw2D.h"

#include <algorithm>
#include <cfloat>
#include <utility>

namespace
{

// An entity whose box the segment crosses. The pointer is not owned and is used only within the
// trace that added it.
struct TraceCandidate
{
    Entity* mEntity;
    // Where the segment enters the entity's world box.
    float mDistance;
};

// Shared by every trace and kept from one to the next, so that a trace does not allocate once the array has grown.
Array<TraceCandidate>* gCandidates = nullptr;
// The entity query's answer, kept likewise.
Array<Entity*>* gFound = nullptr;

void ReleaseCandidatesAtExit()
{
    ShotTrace::ReleaseCandidates();
}

// Makes both arrays together, so this must be called before gFound is used; Trace does so first.
Array<TraceCandidate>& Candidates()
{
    if (gCandidates == nullptr)
    {
        gCandidates = new Array<TraceCandidate>();
        gFound = new Array<Entity*>();
        // Once per program: the exit list is short, and a trace after ReleaseCandidates makes the arrays again.
        static bool registered = false;
        if (!registered)
        {
            registered = true;
            AddExitCallback(&ReleaseCandidatesAtExit);
        }
    }
    return *gCandidates;
}

// A quicksort by box distance whose pivots come from a generator that starts afresh at each sort, so that one input
// always sorts the same way; equal distances end in no particular order.
void SortCandidates(TraceCandidate* items, int count, uint32_t& seed)
{
    while (count > 1)
    {
        const uint32_t draw = seed;
        seed = seed * 1664525u + 1013904223u;
        // The pivot is copied as a value because the swaps below move elements. A seed of 0 makes
        // the first pivot index 0; the next draw is 1013904223, which in a part of three picks
        // index 1.
        const float pivot = items[draw % uint32_t(count)].mDistance;
        int low = 0;
        int high = count - 1;
        // Both scans stop at values equal to the pivot, which keeps them inside the range. For 5,
        // 2, 9, 1 with pivot 5, the ends swap to give 1, 2, 9, 5; low then stops at 2 and high at
        // 1, leaving {1, 2} and {9, 5} to sort.
        while (low <= high)
        {
            while (items[low].mDistance < pivot)
            {
                ++low;
            }
            while (items[high].mDistance > pivot)
            {
                --high;
            }
            if (low <= high)
            {
                std::swap(items[low], items[high]);
                ++low;
                --high;
            }
        }
        // The smaller part by recursion, the larger by the loop: the depth stays logarithmic.
        if (high + 1 < count - low)
        {
            SortCandidates(items, high + 1, seed);
            items += low;
            count -= low;
        }
        else
        {
            SortCandidates(items + low, count - low, seed);
            count = high + 1;
        }
    }
}

// The direction taken into a frame's space by the transposed rotation of the frame's matrix, made unit length.
Vector3 RotateIntoFrame(const Matrix4x4& frame, const Vector3& direction)
{
    // Each dot product measures the direction along one of the frame's axes. A scaled frame
    // stretches the result, hence the normalising: with axes of length 2 and no rotation, (0, 0,
    // 1) becomes (0, 0, 2) and then (0, 0, 1) again.
    Vector3 local(Vector3::Dot(direction, frame.GetRow3(0)), Vector3::Dot(direction, frame.GetRow3(1)),
                  Vector3::Dot(direction, frame.GetRow3(2)));
    local.Normalise();
    return local;
}

EntityManager* CurrentEntityManager()
{
    GameSystemService* game = GameSystemService::Get();
    return game != nullptr ? game->GetEntityManager() : nullptr;
}

} // namespace

ShotTrace::ShotTrace()
{
    Reset();
}

void ShotTrace::Reset()
{
    mState = kStateUnset;
    mStart = Vector3();
    mDirection = Vector3();
    mLength = 0.0f;
    mHitNode = nullptr;
    mCollisionObject = nullptr;
    mBoneIndex = kNoBone;
    mSurfaceId = kNoSurface;
    mHitZone = kNoZone;
}

// Fills in the result of a miss in advance: the hit point is the segment's end and the normal is
// the shot's direction. The direction must be of unit length, because Trace replaces the length
// with a measured distance and multiplies it by the direction again. With direction (2, 0, 0), a
// hit 6 away would make the world segment end at 12.
bool ShotTrace::Set(const Vector3& start, const Vector3& direction, float length)
{
    mStart = start;
    mDirection = direction;
    mLength = length;
    mHitPoint = start + direction * length;
    mHitNormal = direction;
    mLocalHitPoint = mHitPoint;
    mLocalHitNormal = mHitNormal;
    mHitNode = nullptr;
    mCollisionObject = nullptr;
    mSurfaceId = kNoSurface;
    mHitZone = kNoZone;
    mState = kStateSet;
    return true;
}

void ShotTrace::Trace(Entity* ignore, uint32_t entityMask, bool checkWorld)
{
    // A second call returns at once and keeps the first result, even if its arguments differ; Set
    // or Reset makes the object ready to trace again.
    if (mState == kStateTraced)
    {
        return;
    }
    mState = kStateTraced;

    if (entityMask != 0)
    {
        Array<TraceCandidate>& candidates = Candidates();
        candidates.Clear(true);
        const Vector3 end = mStart + mDirection * mLength;
        if (EntityManager* entities = CurrentEntityManager())
        {
            // The shot may run toward negative coordinates, so the corners are sorted per axis:
            // from x = 5 to x = -3 the box spans -3 to 5.
            const Box span(Vector3(std::min(mStart.x, end.x), std::min(mStart.y, end.y), std::min(mStart.z, end.z)),
                           Vector3(std::max(mStart.x, end.x), std::max(mStart.y, end.y), std::max(mStart.z, end.z)));
            entities->QueryBox(span, *gFound, entityMask, true);
        }
        else
        {
            // No query runs in this case, so the previous trace's entities must be dropped or they
            // would be tested again.
            gFound->Clear(true);
        }
        const Segment segment(mStart, end);
        for (Entity* entity : *gFound)
        {
            // The ignored entity is treated like one without bounds, and both drop out at the test
            // below.
            const Box* box = entity != ignore ? entity->GetWorldBounds() : nullptr;
            SegmentHit entry;
            if (box != nullptr && Box::IntersectSegment(*box, segment, &entry, nullptr))
            {
                candidates.Add(TraceCandidate{entity, entry.mDistance});
            }
        }
        if (candidates.GetCount() >= 2)
        {
            uint32_t seed = 0;
            SortCandidates(&candidates[0], candidates.GetCount(), seed);
        }

        // The entry distance of a box is the least at which its entity can be hit, so a box
        // entered beyond the best hit is skipped. With boxes entered at 3, 5 and 9 and a hit at 6
        // in the first, the second is still asked but the third is not.
        float best = FLT_MAX;
        for (const TraceCandidate& candidate : candidates)
        {
            if (!(candidate.mDistance < best))
            {
                continue;
            }
            Entity* entity = candidate.mEntity;
            EntityHitQuery query;
            query.mKind = EntityHitQuery::kSegment;
            query.mStart = mStart;
            query.mEnd = end;
            const bool answered = entity->IntersectRay(query);
            // The comparison is strict, so of two hits at the same distance the one found first
            // stays.
            if (!answered || !query.mHit || !(query.mDistance < best))
            {
                continue;
            }
            const Matrix4x4 world = entity->GetWorldTransform();
            Matrix4x4 inverse;
            world.InverseAffineInto(inverse);
            mHitPoint = query.mPoint;
            mHitNormal = query.mNormal;
            mLocalHitPoint = inverse.TransformPoint(mHitPoint);
            mLocalHitNormal = RotateIntoFrame(world, mHitNormal);
            mHitNode = entity;
            mHitZone = query.mZone;
            mSurfaceId = query.mSurface;
            mCollisionObject = query.mCollisionObject;
            mBoneIndex = query.mBone;
            // Shortens the segment for the world test below; the remaining candidates are still
            // asked with the full one.
            mLength = (mHitPoint - mStart).Length();
            best = query.mDistance;
        }
    }

    if (checkWorld)
    {
        CollisionWorld* world = CollisionWorld::GetCurrent();
        HitResultLine hit;
        const CollisionFilter filter(kWorldGroupMask);
        // Only up to an entity hit found before: a wall behind the entity is never asked.
        if (world != nullptr && world->QueryLine(Segment(mStart, mStart + mDirection * mLength), &hit, 1, filter) > 0)
        {
            WorldNode* node = RttiCast<WorldNode>(hit.GetCoreObject());
            // An entity hit without a zone stands against the world's answer. A hit with a zone
            // gives way to geometry met earlier on the segment, unless that geometry belongs to
            // the same entity, in which case the zone is kept.
            const bool noEntityHit = mHitNode == nullptr && mHitZone == kNoZone;
            const bool otherThanZoneHit = mHitZone != kNoZone && node != mHitNode;
            if (noEntityHit || otherThanZoneHit)
            {
                mHitNode = node;
                mHitZone = kNoZone;
                mHitPoint = hit.mPoint;
                mHitNormal = hit.mNormal;
                if (node != nullptr)
                {
                    mLocalHitPoint = node->GetInverseWorldTransform().TransformPoint(mHitPoint);
                    mLocalHitNormal = RotateIntoFrame(node->GetWorldTransform(), mHitNormal);
                }
                else
                {
                    // Geometry without an owner has no space of its own: the world's stands for it.
                    mLocalHitPoint = mHitPoint;
                    mLocalHitNormal = mHitNormal;
                }
                mLength = (mHitPoint - mStart).Length();
                mSurfaceId = int32_t(hit.mMaterial);
                mCollisionObject = hit.mCollidable;
                // The part index is read as a signed 16-bit number, so 0xFFFF becomes -1 and the
                // bone step below is skipped.
                mBoneIndex = mCollisionObject != nullptr ? int32_t(int16_t(hit.mPartIndex)) : kNoBone;
            }
        }
    }

    // Bone space starts out equal to object space and stays so for hits without a usable pose.
    // Bone matrices are relative to the object, so it is the local point that is taken through the
    // inverse.
    mBoneHitPoint = mLocalHitPoint;
    mBoneHitNormal = mLocalHitNormal;
    if (mCollisionObject != nullptr && mBoneIndex >= 0)
    {
        auto* skinned = RttiCast<CollisionSkinnedObject>(mCollisionObject);
        const Pose* pose = skinned != nullptr ? skinned->GetPose() : nullptr;
        if (pose != nullptr && pose->GetMatrices() != nullptr && mBoneIndex < pose->GetMatrixCount())
        {
            const Matrix4x4& bone = pose->GetMatrices()[mBoneIndex];
            Matrix4x4 inverse;
            bone.InverseAffineInto(inverse);
            mBoneHitPoint = inverse.TransformPoint(mLocalHitPoint);
            mBoneHitNormal = RotateIntoFrame(bone, mLocalHitNormal);
        }
    }
}

// Measures to the part of the shot actually travelled, ending at the hit point. For a shot from
// (0, 0, 0) to a hit at (10, 0, 0), the point (12, 3, 0) is nearest to the hit itself and gives 4
// + 9 = 13.
float ShotTrace::DistanceSqToPoint(const Vector3& point) const
{
    Vector3 nearest;
    (void)ClosestPointOnSegment(nearest, Segment(mStart, mHitPoint), point);
    return (point - nearest).LengthSquared();
}

// Both arrays go together because Candidates tests only the first before making the pair. It must
// not run during a trace, which holds a reference to the array.
void ShotTrace::ReleaseCandidates()
{
    delete gCandidates;
    gCandidates = nullptr;
    delete gFound;
    gFound = nullptr;
}

int ShotTrace::GetCandidateCapacity()
{
    return gCandidates != nullptr ? gCandidates->GetCapacity() : 0;
}

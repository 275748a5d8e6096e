/*
 * Keeps collidables in a kd-tree and answers queries by finding those whose boxes meet the shape
 * and asking the ones the filter accepts. The tree files the boxes while mObjects holds references
 * to the owners, so Add and Remove change both. Counting queries merge their answers through
 * HitResultCollector and sweeps through NearestContact; QueryLine merges its own. Gathered queries
 * replay a stream instead of searching the tree, so GatherCandidates has to fill it first. A moved
 * object is found by its old box until Update or Rebuild runs.
 */
#include "collision/world/CollisionWorld.h"

#include "collision/spatial/KdTreeQuery.h"
#include "collision/spatial/OrientedBox.h"
#include "collision/world/CollisionInstance.h"
#include "core/object/GlobalContext.h"
#include "core/object/MsgBase.h"
#include "core/streaming/Resource.h"

#include <cfloat>
#include <cmath>
#include <utility>

DROVMARK_DEFINE_CLASS(CollisionWorld, CoreObject)
{
    DROVMARK_BASE(CollisionInterface);
    DROVMARK_MESSAGE_HANDLER(MsgInit, OnInit);
    // The world's boxes come from resources and instances that are set up first.
    DROVMARK_RELATION(MsgInit, Resource);
    DROVMARK_RELATION(MsgInit, CollisionInstance);
}

namespace
{
CollidableObject* Candidate(KdTreeObject* item)
{
    // The way back from tree to collidable holds because Add files the collidable's own
    // KdTreeObject.
    return CollidableObject::FromKdTreeObject(item);
}

float DistanceSquared(const Vector3& a, const Vector3& b)
{
    // Squared distances sort in the same order as distances, so finding the nearest hit needs no
    // square root.
    Vector3 d = a - b;
    return Vector3::Dot(d, d);
}

// The box around a sphere moving from start to end.
Box SweptBox(const Vector3& start, const Vector3& end, float radius)
{
    Box box;
    for (int axis = 0; axis < 3; ++axis)
    {
        // Each axis is ordered on its own, since the path may run backwards: from 5 to 2 with
        // radius 1 the range is 1 to 6.
        float lo = start[axis] < end[axis] ? start[axis] : end[axis];
        float hi = start[axis] < end[axis] ? end[axis] : start[axis];
        box.mMin[axis] = lo - radius;
        box.mMax[axis] = hi + radius;
    }
    return box;
}

// The radius of the sphere around an ellipsoid: its longest semi-axis row.
float EllipsoidReach(const Vector3& a0, const Vector3& a1, const Vector3& a2)
{
    // Lengths are compared squared and only the longest is rooted: rows of length 1, 3 and 2
    // compare as 1, 9 and 4 and give 3.
    float longest = a0.LengthSquared();
    longest = a1.LengthSquared() > longest ? a1.LengthSquared() : longest;
    longest = a2.LengthSquared() > longest ? a2.LengthSquared() : longest;
    return std::sqrt(longest);
}

// Combines the answers of the counting queries. With no hit array (or max hits below 1) the first candidate that hits
// ends the search with 1 and candidates are asked with no array and max hits 1; otherwise the candidates write one
// after the other into the caller's array until it is full. A candidate that gives no answer (a negative count) ends
// the search with CollisionInterface::kNoObjectAnswer.
template <typename Hit>
class HitResultCollector
{
public:
    HitResultCollector(Hit* hits, int maxHits) : mHits(hits), mMaxHits(maxHits), mAny(hits == nullptr || maxHits < 1) {}

    // Where the next candidate writes, and how many records it may write.
    Hit* GetNext() const { return mAny ? nullptr : mHits + mWritten; }
    // With a maximum of 4 and 3 records written, the next candidate gets mHits + 3 and room for 1.
    // Room stays above zero while the search runs, because Take ends it when the array is full.
    int GetRoom() const { return mAny ? 1 : mMaxHits - mWritten; }
    // Takes one candidate's count; true when the search is over.
    bool Take(int count)
    {
        // Tested before either mode, so a negative count replaces any hits counted so far.
        if (count < 0)
        {
            mResult = CollisionInterface::kNoObjectAnswer;
            return true;
        }
        if (mAny)
        {
            mResult = count != 0 ? 1 : 0;
            return count != 0;
        }
        // A candidate has to keep within GetRoom, because the sum goes back to the caller without
        // a clamp.
        mWritten += count;
        mResult = mWritten;
        return mWritten >= mMaxHits;
    }
    int GetResult() const { return mResult; }

private:
    Hit* mHits;
    int mMaxHits;
    bool mAny;
    int mWritten = 0;
    int mResult = 0;
};

// Combines the answers of the sweeps: with no hit record the first contact ends the search; otherwise each candidate
// writes into a working record and the contact whose centre lies nearest the start is kept (the earlier candidate on
// ties).
class NearestContact
{
public:
    NearestContact(const Vector3& start, HitResultSweptObject* hit) : mStart(start), mHit(hit) {}

    HitResultSweptObject* GetNext()
    {
        if (mHit == nullptr)
        {
            return nullptr;
        }
        // Cleared for each candidate, so nothing from an earlier contact carries over into the
        // next.
        mWork = HitResultSweptObject();
        return &mWork;
    }
    // Takes one candidate's answer; true when the search is over.
    bool Take(bool hit)
    {
        if (!hit)
        {
            return false;
        }
        // Without a record there is no position to compare, so the first contact settles the
        // answer.
        if (mHit == nullptr)
        {
            mFound = true;
            return true;
        }
        // The position must be in world space like mStart; CollisionTransformObject carries it
        // back before it answers. With squared distances 9, 4 and 4 the second contact is kept, as
        // the third is not strictly nearer.
        float distance = DistanceSquared(mWork.mPosition, mStart);
        if (distance < mBest)
        {
            mBest = distance;
            *mHit = mWork;
            mFound = true;
        }
        return false;
    }
    bool GetResult() const { return mFound; }

private:
    Vector3 mStart;
    HitResultSweptObject* mHit;
    HitResultSweptObject mWork;
    float mBest = FLT_MAX;
    bool mFound = false;
};
} // namespace

CollisionWorld::~CollisionWorld()
{
    // The tree holds plain pointers to parts of the objects, so it is emptied while the references
    // still keep them alive.
    mTree.Clear();
    // The references go with the list taken out first, so that an owner going with them finds itself in no list.
    Array<Entry> objects = std::move(mObjects);
}

CollisionWorld* CollisionWorld::GetCurrent()
{
    return RttiCast<CollisionWorld>(gGlobalContext.mCollisionInterface);
}

void CollisionWorld::Add(CollidableObject* collidable)
{
    // The box is filed as it is now, so a collidable that moves later needs Update. The entry's
    // reference holds the owning object until Remove or the end of the world. No earlier entry is
    // looked for, and Remove drops the first match, so each Add pairs with one Remove.
    mTree.Insert(collidable->GetKdTreeObject(), collidable->GetBounds());
    mObjects.Add(Entry{collidable, Counted<CoreObject>(RttiCast<CoreObject>(collidable))});
}

void CollisionWorld::Remove(CollidableObject* collidable)
{
    int index = 0;
    while (index < mObjects.GetCount() && mObjects[index].mCollidable != collidable)
    {
        ++index;
    }
    if (index == mObjects.GetCount())
    {
        // A collidable that is not in the list leaves both the tree and the list as they are.
        return;
    }
    // Given back last: this may destroy the collidable.
    Counted<CoreObject> owner = std::move(mObjects[index].mOwner);
    mTree.RemoveIfPresent(collidable->GetKdTreeObject());
    mObjects.RemoveAt(index);
}

void CollisionWorld::Update(CollidableObject* collidable)
{
    // Only the tree changes, since the entry in mObjects holds no bounds.
    mTree.Update(collidable->GetKdTreeObject(), collidable->GetBounds());
}

void CollisionWorld::Rebuild()
{
    Array<KdTreeObject*> filed;
    // The objects are listed first, because updating them while walking the tree could move items
    // under the walk. Every box is refreshed before the tree is rebuilt, so the new tree is made
    // from current bounds.
    mTree.CollectObjects(filed);
    for (KdTreeObject* item : filed)
    {
        mTree.Update(item, Candidate(item)->GetBounds());
    }
    mTree.Rebuild();
}

void CollisionWorld::OnInit(MsgInit& message)
{
    ApplyAttributes(message);
    // Objects added before this message may have been filed with bounds that were not yet set up,
    // so all are filed again.
    Rebuild();
}

void CollisionWorld::FindCandidates(const Box& box)
{
    // The list is a member shared by the box-based queries. A candidate must not start another of
    // them on this world while the list is being walked, or the loop would run over changed
    // contents.
    mTree.QueryBox(box, mCandidates);
}

int CollisionWorld::QueryLine(const Segment& segment, HitResultLine* hits, int maxHits, const CollisionFilter& filter)
{
    // A segment without length has no direction to sort hits along, so it is answered before the
    // tree is searched.
    if (segment.mStart == segment.mEnd)
    {
        return 0;
    }
    // The result is local, so line queries leave the shared candidate list alone.
    KdTreeSegmentQuery query;
    mTree.QuerySegment(segment, query);
    int candidates = query.GetCount();

    if (hits == nullptr || maxHits < 1)
    {
        for (int i = 0; i < candidates; ++i)
        {
            CollidableObject* candidate = Candidate(query.GetObject(i));
            if (filter.Accept(candidate) && candidate->QueryLine(segment, nullptr, 1, filter) != 0)
            {
                return 1;
            }
        }
        return 0;
    }

    if (maxHits == 1)
    {
        // With room for one hit, the nearest is kept as the answers come in, and neither buffer
        // nor sort is needed. All candidates are asked, because a later one may hold a nearer hit.
        HitResultLine work;
        float best = FLT_MAX;
        bool found = false;
        for (int i = 0; i < candidates; ++i)
        {
            CollidableObject* candidate = Candidate(query.GetObject(i));
            if (!filter.Accept(candidate))
            {
                continue;
            }
            work = HitResultLine();
            if (candidate->QueryLine(segment, &work, 1, filter) > 0)
            {
                float distance = DistanceSquared(work.mPoint, segment.mStart);
                if (distance < best)
                {
                    best = distance;
                    hits[0] = work;
                    found = true;
                }
            }
        }
        return found ? 1 : 0;
    }

    // Every candidate may write max hits records after those written so far; the buffer is kept between calls.
    int count = 0;
    for (int i = 0; i < candidates; ++i)
    {
        CollidableObject* candidate = Candidate(query.GetObject(i));
        if (!filter.Accept(candidate))
        {
            continue;
        }
        // Grown before the call, and the address is taken afterwards because growing may move the
        // storage. With a maximum of 3 and 2 records so far, the buffer holds 5 and the candidate
        // writes from index 2.
        mLineHits.SetCount(count + maxHits);
        int written = candidate->QueryLine(segment, &mLineHits[count], maxHits, filter);
        if (written > 0)
        {
            // Clamped to the space reserved for this candidate, so count never runs past the
            // buffer.
            count += written < maxHits ? written : maxHits;
        }
    }
    // The sort takes the addresses of the first and last records; with a count of 0 the last index
    // would be -1.
    if (count == 0)
    {
        return 0;
    }
    // Sorted only after all have answered, since the last candidate may hold the first hit along
    // the segment. Of 5 records with a maximum of 3, the first 3 in sorted order are copied out.
    SortHitsAlongDirection(&mLineHits[0], &mLineHits[count - 1], segment.mEnd - segment.mStart);
    int kept = count < maxHits ? count : maxHits;
    for (int i = 0; i < kept; ++i)
    {
        hits[i] = mLineHits[i];
    }
    return kept;
}

bool CollisionWorld::TestLine(CollisionBlockerCache& cache, const Segment& segment, const CollisionFilter& filter)
{
    if (segment.mStart == segment.mEnd)
    {
        return false;
    }
    KdTreeSegmentQuery query;
    mTree.QuerySegment(segment, query);
    int candidates = query.GetCount();
    // The cached collidable is only compared with the candidates, never followed on its own: the caller keeps the
    // cache across frames, and the object it names may have left the world (and memory) since. One whose box the
    // segment misses could not block it anyway.
    CollisionInterface* cached = cache.GetCollidable();
    for (int i = 0; cached != nullptr && i < candidates; ++i)
    {
        CollidableObject* candidate = Candidate(query.GetObject(i));
        // Compared as CollisionInterface pointers, because one object can have different addresses
        // through different bases.
        if (static_cast<CollisionInterface*>(candidate) == cached)
        {
            if (filter.Accept(candidate) && candidate->TestLine(cache, segment, gDefaultCollisionFilter))
            {
                return true;
            }
            break;
        }
    }
    for (int i = 0; i < candidates; ++i)
    {
        CollidableObject* candidate = Candidate(query.GetObject(i));
        if (static_cast<CollisionInterface*>(candidate) == cached || !filter.Accept(candidate))
        {
            continue;
        }
        if (candidate->TestLine(cache, segment, filter))
        {
            // Set only on a block, so a miss leaves the remembered collidable in place for the
            // next call.
            cache.SetCollidable(candidate);
            return true;
        }
    }
    return false;
}

int CollisionWorld::QuerySphere(const Sphere& sphere, HitResultObject* hits, int maxHits, const CollisionFilter& filter)
{
    // The tree knows only boxes, so the cube around the sphere picks the candidates and each of
    // them tests the sphere itself.
    Vector3 reach(sphere.mRadius, sphere.mRadius, sphere.mRadius);
    FindCandidates(Box(sphere.mCentre - reach, sphere.mCentre + reach));
    HitResultCollector<HitResultObject> collector(hits, maxHits);
    for (KdTreeObject* item : mCandidates)
    {
        CollidableObject* candidate = Candidate(item);
        // The filter is tested first, so a refused candidate is neither asked nor counted. GetNext
        // and GetRoom are read before Take runs and so describe the state left by the candidate
        // before.
        if (filter.Accept(candidate) &&
            collector.Take(candidate->QuerySphere(sphere, collector.GetNext(), collector.GetRoom(), filter)))
        {
            break;
        }
    }
    return collector.GetResult();
}

bool CollisionWorld::SweepSphere(const Vector3& start, const Vector3& end, HitResultSweptObject* hit,
                                 const CollisionFilter& filter, float radius)
{
    // The box covers the whole path, so an object touched only midway is found too.
    FindCandidates(SweptBox(start, end, radius));
    NearestContact nearest(start, hit);
    for (KdTreeObject* item : mCandidates)
    {
        CollidableObject* candidate = Candidate(item);
        // When a record is wanted, a contact does not end the loop: a later candidate may be
        // touched nearer the start.
        if (filter.Accept(candidate) &&
            nearest.Take(candidate->SweepSphere(start, end, nearest.GetNext(), filter, radius)))
        {
            break;
        }
    }
    return nearest.GetResult();
}

int CollisionWorld::QueryEllipsoid(const Matrix4x3& ellipsoid, HitResultObject* hits, int maxHits,
                                   const CollisionFilter& filter)
{
    // The longest semi-axis is used in all three directions, so the box holds the ellipsoid
    // however it is turned. Semi-axes of 1, 2 and 3 give a cube of half-size 3; candidates this
    // brings in needlessly just report no hit.
    float r = EllipsoidReach(ellipsoid.GetRow(0), ellipsoid.GetRow(1), ellipsoid.GetRow(2));
    Vector3 reach(r, r, r);
    Vector3 centre = ellipsoid.GetTranslation();
    FindCandidates(Box(centre - reach, centre + reach));
    HitResultCollector<HitResultObject> collector(hits, maxHits);
    for (KdTreeObject* item : mCandidates)
    {
        CollidableObject* candidate = Candidate(item);
        if (filter.Accept(candidate) &&
            collector.Take(candidate->QueryEllipsoid(ellipsoid, collector.GetNext(), collector.GetRoom(), filter)))
        {
            break;
        }
    }
    return collector.GetResult();
}

bool CollisionWorld::SweepEllipsoid(const Vector3& start, const Vector3& end, const Matrix3x3& axes,
                                    HitResultSweptObject* hit, const CollisionFilter& filter)
{
    // For the search the ellipsoid counts as the sphere around it; the candidates still get the
    // real axes.
    FindCandidates(SweptBox(start, end, EllipsoidReach(axes.GetRow(0), axes.GetRow(1), axes.GetRow(2))));
    NearestContact nearest(start, hit);
    for (KdTreeObject* item : mCandidates)
    {
        CollidableObject* candidate = Candidate(item);
        if (filter.Accept(candidate) &&
            nearest.Take(candidate->SweepEllipsoid(start, end, axes, nearest.GetNext(), filter)))
        {
            break;
        }
    }
    return nearest.GetResult();
}

int CollisionWorld::QueryOrientedBox(const OrientedBox& box, HitResultObject* hits, int maxHits,
                                     const CollisionFilter& filter)
{
    Box bounds;
    // The axis-aligned bounds only choose the candidates, which are then asked with the oriented
    // box itself.
    FindCandidates(BoundingBox::FromOrientedBox(bounds, box));
    HitResultCollector<HitResultObject> collector(hits, maxHits);
    for (KdTreeObject* item : mCandidates)
    {
        CollidableObject* candidate = Candidate(item);
        if (filter.Accept(candidate) &&
            collector.Take(candidate->QueryOrientedBox(box, collector.GetNext(), collector.GetRoom(), filter)))
        {
            break;
        }
    }
    return collector.GetResult();
}

int CollisionWorld::QueryObject(const Matrix4x4& placement, CollisionInterface& other, HitResultObject* hits,
                                int maxHits, const CollisionFilter& filter)
{
    // The other object's bounds are local to it, so the placement has to carry them into the world
    // before the tree is searched.
    Box bounds = other.GetBounds();
    bounds.Transform(placement);
    FindCandidates(bounds);
    HitResultCollector<HitResultObject> collector(hits, maxHits);
    for (KdTreeObject* item : mCandidates)
    {
        CollidableObject* candidate = Candidate(item);
        // One accepted candidate with a negative count ends the search, so the caller can tell no
        // answer from 0, no hit.
        if (filter.Accept(candidate) &&
            collector.Take(candidate->QueryObject(placement, other, collector.GetNext(), collector.GetRoom(), filter)))
        {
            break;
        }
    }
    return collector.GetResult();
}

int CollisionWorld::QueryPolygons(const Box& box, PolygonHitResult* polygons, int maxPolygons,
                                  const CollisionFilter& filter)
{
    // Needs no conversion: the box is already axis-aligned and in world space.
    FindCandidates(box);
    HitResultCollector<PolygonHitResult> collector(polygons, maxPolygons);
    for (KdTreeObject* item : mCandidates)
    {
        CollidableObject* candidate = Candidate(item);
        if (filter.Accept(candidate) &&
            collector.Take(candidate->QueryPolygons(box, collector.GetNext(), collector.GetRoom(), filter)))
        {
            break;
        }
    }
    return collector.GetResult();
}

bool CollisionWorld::GatherCandidates(const Box& box, CollisionCandidateStream& stream, const CollisionFilter& filter)
{
    // Earlier contents are dropped first. The box should cover every query that will use the
    // stream, since those see only what is gathered here.
    stream.Reset();
    FindCandidates(box);
    bool gathered = false;
    for (KdTreeObject* item : mCandidates)
    {
        CollidableObject* candidate = Candidate(item);
        // The loop has no early end, because later queries need every object that adds something.
        if (filter.Accept(candidate) && stream.GatherObject(candidate, box, filter))
        {
            gathered = true;
        }
    }
    // Called even when nothing was gathered, so a later query still reads a finished stream.
    stream.Finish();
    return gathered;
}

int CollisionWorld::QueryGatheredSphere(CollisionCandidateStream& stream, const Sphere& sphere, HitResultObject* hits,
                                        int maxHits, const CollisionFilter& filter)
{
    // Starting over each time lets one stream serve many queries, even after one that stopped
    // halfway.
    stream.Rewind();
    HitResultCollector<HitResultObject> collector(hits, maxHits);
    // The filter is applied again here and may be narrower than the one used for gathering. Each
    // object must read past its own part of the stream, because the next one is found from the
    // cursor.
    while (CollisionInterface* object = stream.NextAccepted(filter))
    {
        if (collector.Take(
                object->QueryGatheredSphere(stream, sphere, collector.GetNext(), collector.GetRoom(), filter)))
        {
            break;
        }
    }
    return collector.GetResult();
}

bool CollisionWorld::SweepGatheredSphere(CollisionCandidateStream& stream, const Vector3& start, const Vector3& end,
                                         HitResultSweptObject* hit, const CollisionFilter& filter, float radius)
{
    stream.Rewind();
    // The nearest contact is chosen as in SweepSphere, but only among the gathered objects, so the
    // gathered box has to cover the whole path widened by the radius.
    NearestContact nearest(start, hit);
    while (CollisionInterface* object = stream.NextAccepted(filter))
    {
        if (nearest.Take(object->SweepGatheredSphere(stream, start, end, nearest.GetNext(), filter, radius)))
        {
            break;
        }
    }
    return nearest.GetResult();
}

/*
 * Merges the answers of a list of member resources, with a null record pointer or a capacity below
 * 1 turning a query into a yes-or-no test that ends at the first touch. Overlap queries write
 * straight into the caller's array through Concatenate, while sweeps and single-hit lines go
 * through NearestHit, which compares one scratch record at a time. The gathered queries work in
 * two steps: GatherCandidates fills a stream with the members that found something, and
 * QueryGatheredSphere or SweepGatheredSphere then reads the members back from that stream instead
 * of walking the list. The list must be filled before the bounds and group are combined.
 */
#include "collision/resources/CollisionMultiResource.h"

#include "collision/world/CollisionInstance.h"
#include "core/object/CountedLists.h"
#include "core/object/MsgBase.h"
#include "core/streaming/StreamingRequest.h"

#include <cfloat>

DROVMARK_DEFINE_CLASS(CollisionMultiResource, CollisionResource)
{
    DROVMARK_ATTRIBUTE_CATEGORY("General");
    DROVMARK_RESOURCE_REFERENCE_LIST_ATTRIBUTE("Resources", CollisionResource, DROVMARK_MEMBER(mResources));
    DROVMARK_MESSAGE_HANDLER(MsgInit, OnInit);
    DROVMARK_RELATION(MsgInit, CollisionResource);
    DROVMARK_RELATION(MsgInit, CollisionInstance);
}

namespace
{
// Keeps, of the members' answers, the contact nearest the start. Without a record to fill (test mode) the first member
// that touches answers the whole query. Position names the hit's member that the distance is measured to.
template <typename Hit, auto Position>
class NearestHit
{
public:
    NearestHit(const Vector3& start, Hit* hit) : mStart(start), mHit(hit) {}

    // Where a member writes its answer: nowhere in test mode.
    Hit* Record() { return mHit == nullptr ? nullptr : &mScratch; }

    // Takes a member's answer; true when it answers the whole query.
    bool Take(bool touched)
    {
        // The scratch record is read only after a touch, so whatever an earlier member left in it
        // cannot be taken for this member's answer.
        if (!touched)
        {
            return false;
        }
        if (mHit == nullptr)
        {
            return true;
        }
        // Squared lengths order the same way as lengths, so no square root is needed. With hits 3
        // and 2 units from the start, 9 is kept first and then replaced by 4.
        float d2 = (mScratch.*Position - mStart).LengthSquared();
        // Strictly less: of two hits at the same distance, the member earlier in the list wins.
        // The caller's record is written only here, so it stays untouched when nothing is hit.
        if (d2 < mBest)
        {
            *mHit = mScratch;
            mBest = d2;
            mFound = true;
        }
        // With a record to fill, no single touch settles the query, because a later member may be
        // nearer; the caller has to go on and read Found() at the end.
        return false;
    }

    // Stays false in test mode, where a touch is reported by Take alone.
    bool Found() const { return mFound; }

private:
    Vector3 mStart;
    Hit* mHit;
    Hit mScratch;
    float mBest = FLT_MAX;
    bool mFound = false;
};

using NearestLine = NearestHit<HitResultLine, &HitResultLine::mPoint>;
using NearestSweep = NearestHit<HitResultSweptObject, &HitResultSweptObject::mPosition>;
} // namespace

CollisionMultiResource::~CollisionMultiResource()
{
    ReleaseCounted(mResources);
}

void CollisionMultiResource::AddResource(CollisionResource* resource)
{
    AddCounted(mResources, resource);
}

void CollisionMultiResource::OnInit(MsgInit& message)
{
    // Must come first: the attributes fill mResources, which the combining step reads.
    ApplyAttributes(message);
    CombineBoundsAndGroup();
}

void CollisionMultiResource::CombineBoundsAndGroup()
{
    // Both values restart from nothing, so calling this again after a change to the list gives a
    // fresh result instead of adding to the old one. Members in groups 1 and 4 give group 5.
    mLocalBounds = Box::Empty;
    mGroup = 0;
    for (CollisionResource* resource : mResources)
    {
        if (resource != nullptr)
        {
            mGroup |= resource->mGroup;
            mLocalBounds.Extend(resource->GetLocalBounds());
        }
    }
}

uint32_t CollisionMultiResource::GetMemorySize()
{
    // Counts the list's entries but not the members' own memory, nor spare capacity in the array.
    return uint32_t(sizeof(*this) + size_t(mResources.GetCount()) * sizeof(CollisionResource*));
}

void CollisionMultiResource::CountMaterialUse(uint32_t* counters, int count)
{
    for (CollisionResource* resource : mResources)
    {
        if (resource != nullptr)
        {
            // All members share the caller's counters, so a member listed twice is asked twice.
            resource->CountMaterialUse(counters, count);
        }
    }
}

void CollisionMultiResource::SubmitStreaming(StreamingRequest& request, const Matrix4x4&)
{
    request.Submit(this);
}

int CollisionMultiResource::QueryLine(const Segment& segment, HitResultLine* hits, int maxHits,
                                      const CollisionFilter& filter)
{
    if (hits == nullptr || maxHits < 1)
    {
        for (CollisionResource* resource : mResources)
        {
            if (filter.Accept(resource) && resource->QueryLine(segment, nullptr, 1, filter) != 0)
            {
                return 1;
            }
        }
        return 0;
    }
    // One record needs neither the temporary array nor the sort below.
    if (maxHits == 1)
    {
        NearestLine nearest(segment.mStart, hits);
        for (CollisionResource* resource : mResources)
        {
            if (filter.Accept(resource))
            {
                // Take's result can be ignored because hits is not null here, and Take then
                // returns false every time.
                nearest.Take(resource->QueryLine(segment, nearest.Record(), 1, filter) != 0);
            }
        }
        return nearest.Found() ? 1 : 0;
    }
    // Room for every member to return its full maxHits, since the hits that come first along the
    // segment may all belong to the last member. Three members and maxHits 4 make 12 records.
    Array<HitResultLine> gathered(mResources.GetCount() * maxHits, HitResultLine());
    int total = 0;
    for (CollisionResource* resource : mResources)
    {
        if (filter.Accept(resource))
        {
            total += resource->QueryLine(segment, gathered.GetData() + total, maxHits, filter);
        }
    }
    // The sort has to precede the cut to maxHits. If 7 hits were gathered for a capacity of 4, the
    // first 4 along the segment are copied out, whichever members they came from.
    HitResultLine::SortAlongDirection(gathered.GetData(), gathered.GetData() + total, segment.mEnd - segment.mStart);
    int count = total < maxHits ? total : maxHits;
    for (int i = 0; i < count; ++i)
    {
        hits[i] = gathered[i];
    }
    return count;
}

bool CollisionMultiResource::TestLine(CollisionBlockerCache& cache, const Segment& segment,
                                      const CollisionFilter& filter)
{
    CollisionResource* cached = nullptr;
    // The member word means something to this resource only if the cache's last blocker was this
    // very resource.
    if (cache.mWords[CollisionBlockerCache::kCollidable] != 0 && cache.GetResource() == this)
    {
        for (CollisionResource* resource : mResources)
        {
            // The remembered word is only compared with the current members and never followed as
            // a pointer, so a member that has left the list simply isn't found. Both sides go
            // through the CollisionInterface cast, as a base pointer may differ from the derived
            // one.
            if (resource != nullptr && reinterpret_cast<uintptr_t>(static_cast<CollisionInterface*>(resource)) ==
                                           cache.mWords[CollisionBlockerCache::kMember])
            {
                cached = resource;
                break;
            }
        }
        if (cached != nullptr && filter.Accept(cached) && cached->TestLine(cache, segment, gDefaultCollisionFilter))
        {
            return true;
        }
    }
    for (CollisionResource* resource : mResources)
    {
        // The remembered member has already been asked or turned down above, so it is not tried a
        // second time.
        if (resource != cached && filter.Accept(resource) && resource->TestLine(cache, segment, filter))
        {
            // Written after the member's own TestLine has returned, so that this level's member is
            // what remains if a nested multi-resource stored one of its own in the same word.
            cache.mWords[CollisionBlockerCache::kMember] =
                reinterpret_cast<uintptr_t>(static_cast<CollisionInterface*>(resource));
            return true;
        }
    }
    return false;
}

template <typename Ask>
int CollisionMultiResource::Concatenate(HitResultObject* hits, int maxHits, const CollisionFilter& filter, Ask&& ask)
{
    if (hits == nullptr || maxHits < 1)
    {
        for (CollisionResource* resource : mResources)
        {
            if (filter.Accept(resource) && ask(resource, nullptr, 1) != 0)
            {
                return 1;
            }
        }
        return 0;
    }
    int total = 0;
    for (CollisionResource* resource : mResources)
    {
        // Must stop before asking with no room left: a capacity of 0 means test mode, so a nested
        // multi-resource would answer 1 without writing a record and push the total past maxHits.
        if (total == maxHits)
        {
            break;
        }
        if (filter.Accept(resource))
        {
            // Each member sees only the unused tail of the array. With maxHits 8 and 3 records
            // from the first member, the second writes from hits + 3 with room for 5.
            total += ask(resource, hits + total, maxHits - total);
        }
    }
    return total;
}

template <typename Ask>
bool CollisionMultiResource::Nearest(const Vector3& start, HitResultSweptObject* hit, const CollisionFilter& filter,
                                     Ask&& ask)
{
    NearestSweep nearest(start, hit);
    for (CollisionResource* resource : mResources)
    {
        // Take returns true only in test mode, so a sweep with a record visits every accepted
        // member.
        if (filter.Accept(resource) && nearest.Take(ask(resource, nearest.Record())))
        {
            return true;
        }
    }
    return nearest.Found();
}

int CollisionMultiResource::QuerySphere(const Sphere& sphere, HitResultObject* hits, int maxHits,
                                        const CollisionFilter& filter)
{
    return Concatenate(hits, maxHits, filter,
                       [&](CollisionResource* resource, HitResultObject* at, int room)
                       { return resource->QuerySphere(sphere, at, room, filter); });
}

bool CollisionMultiResource::SweepSphere(const Vector3& start, const Vector3& end, HitResultSweptObject* hit,
                                         const CollisionFilter& filter, float radius)
{
    // The filter is used twice: Nearest applies it to the members, and each member receives it for
    // whatever it holds itself.
    return Nearest(start, hit, filter,
                   [&](CollisionResource* resource, HitResultSweptObject* record)
                   { return resource->SweepSphere(start, end, record, filter, radius); });
}

int CollisionMultiResource::QueryEllipsoid(const Matrix4x3& ellipsoid, HitResultObject* hits, int maxHits,
                                           const CollisionFilter& filter)
{
    return Concatenate(hits, maxHits, filter,
                       [&](CollisionResource* resource, HitResultObject* at, int room)
                       { return resource->QueryEllipsoid(ellipsoid, at, room, filter); });
}

bool CollisionMultiResource::SweepEllipsoid(const Vector3& start, const Vector3& end, const Matrix3x3& axes,
                                            HitResultSweptObject* hit, const CollisionFilter& filter)
{
    return Nearest(start, hit, filter,
                   [&](CollisionResource* resource, HitResultSweptObject* record)
                   { return resource->SweepEllipsoid(start, end, axes, record, filter); });
}

int CollisionMultiResource::QueryOrientedBox(const OrientedBox& box, HitResultObject* hits, int maxHits,
                                             const CollisionFilter& filter)
{
    return Concatenate(hits, maxHits, filter,
                       [&](CollisionResource* resource, HitResultObject* at, int room)
                       { return resource->QueryOrientedBox(box, at, room, filter); });
}

int CollisionMultiResource::QueryObject(const Matrix4x4& placement, CollisionInterface& other, HitResultObject* hits,
                                        int maxHits, const CollisionFilter& filter)
{
    // Concatenate does not fit here, since an answer can be negative and must end the whole query.
    bool listing = hits != nullptr && maxHits >= 1;
    int total = 0;
    for (CollisionResource* resource : mResources)
    {
        if (listing && total == maxHits)
        {
            break;
        }
        if (!filter.Accept(resource))
        {
            continue;
        }
        int answer = listing ? resource->QueryObject(placement, other, hits + total, maxHits - total, filter)
                             : resource->QueryObject(placement, other, nullptr, 1, filter);
        // Checked before the sum, or a -1 after 2 records would pass for a total of 1. Records
        // already written stay in the caller's array, but the result gives no count for them.
        if (answer < 0)
        {
            return -1;
        }
        total += answer;
        // In test mode a touch ends the query, so a later member that cannot answer goes
        // unnoticed; one earlier in the list still gives -1.
        if (!listing && answer > 0)
        {
            return 1;
        }
    }
    return total;
}

int CollisionMultiResource::QueryPolygons(const Box& box, PolygonHitResult* polygons, int maxPolygons,
                                          const CollisionFilter& filter)
{
    bool listing = polygons != nullptr && maxPolygons >= 1;
    int total = 0;
    for (CollisionResource* resource : mResources)
    {
        if (listing && total == maxPolygons)
        {
            break;
        }
        if (!filter.Accept(resource))
        {
            continue;
        }
        if (!listing)
        {
            if (resource->QueryPolygons(box, nullptr, 1, filter) != 0)
            {
                return 1;
            }
            continue;
        }
        // The room left is at least 1 here, because a full array ended the loop above.
        total += resource->QueryPolygons(box, polygons + total, maxPolygons - total, filter);
    }
    return total;
}

bool CollisionMultiResource::GatherCandidates(const Box& box, CollisionCandidateStream& stream,
                                              const CollisionFilter& filter)
{
    bool any = false;
    for (CollisionResource* resource : mResources)
    {
        // There is no early exit on success: a member left out of the stream could not be found by
        // the gathered queries.
        if (filter.Accept(resource) && stream.GatherObject(resource, box, filter))
        {
            any = true;
        }
    }
    // Closes the list even when no member added anything, so that a reader finds its end.
    stream.Finish();
    return any;
}

int CollisionMultiResource::QueryGatheredSphere(CollisionCandidateStream& stream, const Sphere& sphere,
                                                HitResultObject* hits, int maxHits, const CollisionFilter& filter)
{
    bool listing = hits != nullptr && maxHits >= 1;
    int total = 0;
    // The stream decides which members are asked, so it must have been filled by GatherCandidates
    // beforehand. The filter is applied again while reading.
    while (CollisionInterface* member = stream.NextAccepted(filter))
    {
        if (!listing)
        {
            if (member->QueryGatheredSphere(stream, sphere, nullptr, 1, filter) != 0)
            {
                return 1;
            }
            continue;
        }
        total += member->QueryGatheredSphere(stream, sphere, hits + total, maxHits - total, filter);
        // Stopping here leaves any remaining blocks of the stream unread.
        if (total == maxHits)
        {
            break;
        }
    }
    return total;
}

bool CollisionMultiResource::SweepGatheredSphere(CollisionCandidateStream& stream, const Vector3& start,
                                                 const Vector3& end, HitResultSweptObject* hit,
                                                 const CollisionFilter& filter, float radius)
{
    NearestSweep nearest(start, hit);
    while (CollisionInterface* member = stream.NextAccepted(filter))
    {
        // Passing the stream on lets the member read its own candidates from it. In test mode the
        // first touch returns at once, with the rest of the stream unread.
        if (nearest.Take(member->SweepGatheredSphere(stream, start, end, nearest.Record(), filter, radius)))
        {
            return true;
        }
    }
    return nearest.Found();
}

#pragma once

#include "collision/world/CollisionResource.h"
#include "core/object/ClassRegistration.h"

class MsgInit;

// A collision shape made of other collision resources in the same local space (boxes, spheres, trees, further
// multi-resources). Every query asks the members the caller's filter accepts, in list order, and combines their
// answers: the nearest hit (one line record, or a sweep), all line hits sorted along the segment, the records of every
// member one after another up to the caller's capacity, or the first yes. On MsgInit its LocalBounds become the union
// of the members' and its group the OR of theirs (an empty list: the empty box and group 0, which no filter accepts);
// later changes to the list are not followed. Each member holds one reference. Main thread only.
class CollisionMultiResource : public CollisionResource
{
    DROVMARK_DECLARE_CLASS(CollisionMultiResource)

public:
    CollisionMultiResource() = default;
    ~CollisionMultiResource() override;

    uint32_t GetMemorySize() override;
    void CountMaterialUse(uint32_t* counters, int count) override;
    // The request is submitted for this resource; the members are not visited.
    void SubmitStreaming(StreamingRequest& request, const Matrix4x4& world) override;

    int QueryLine(const Segment& segment, HitResultLine* hits, int maxHits, const CollisionFilter& filter) override;
    // The member that blocked last (the cache's member word) first, then the others; the blocker is remembered.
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
    // -1 as soon as a member cannot answer.
    int QueryObject(const Matrix4x4& placement, CollisionInterface& other, HitResultObject* hits, int maxHits,
                    const CollisionFilter& filter) override;
    int QueryPolygons(const Box& box, PolygonHitResult* polygons, int maxPolygons,
                      const CollisionFilter& filter) override;
    // One nested block per member that added one, then a 0 word; true when any member did.
    bool GatherCandidates(const Box& box, CollisionCandidateStream& stream, const CollisionFilter& filter) override;
    int QueryGatheredSphere(CollisionCandidateStream& stream, const Sphere& sphere, HitResultObject* hits, int maxHits,
                            const CollisionFilter& filter) override;
    bool SweepGatheredSphere(CollisionCandidateStream& stream, const Vector3& start, const Vector3& end,
                             HitResultSweptObject* hit, const CollisionFilter& filter, float radius) override;

    const Array<CollisionResource*>& GetResources() const { return mResources; }
    // Appends a member, taking a reference.
    void AddResource(CollisionResource* resource);
    // The MsgInit handler: the attributes, then the combined bounds and group.
    void OnInit(MsgInit& message);
    void CombineBoundsAndGroup();

private:
    template <typename Ask>
    int Concatenate(HitResultObject* hits, int maxHits, const CollisionFilter& filter, Ask&& ask);
    template <typename Ask>
    bool Nearest(const Vector3& start, HitResultSweptObject* hit, const CollisionFilter& filter, Ask&& ask);

    // Counted by the reference list attribute that writes it (and by AddResource); the destructor gives the
    // references back through CountedLists.h.
    Array<CollisionResource*> mResources;
};

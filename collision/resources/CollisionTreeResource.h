#pragma once

#include "base/containers/Counted.h"
#include "collision/world/CollisionResource.h"

#include <cstdint>

// The line test of a resource that wraps a tree, with the caller's blocker cache. When the cache's last blocker was
// this resource (its collidable word set, and this resource in its resource or member word) the tree tests with the
// cache itself, so it can try its last blocking polygon first. Otherwise the tree tests with a fresh zeroed record,
// and only a block replaces the caller's five words with it; a line that is not blocked leaves the cache as it was.
template <typename LineTest>
bool TestLineWithBlockerRecord(const CollisionInterface* resource, CollisionBlockerCache& cache, LineTest&& test)
{
    const uintptr_t self = reinterpret_cast<uintptr_t>(resource);
    if (cache.mWords[CollisionBlockerCache::kCollidable] != 0 &&
        (cache.mWords[CollisionBlockerCache::kResource] == self ||
         cache.mWords[CollisionBlockerCache::kMember] == self))
    {
        return test(cache);
    }
    CollisionBlockerCache fresh;
    if (!test(fresh))
    {
        return false;
    }
    cache = fresh;
    return true;
}

// The collision resources that wrap a tree (mesh BSP, AABB tree). The resource owns one tree, made with it and
// destroyed with it, whose record follows the resource's own in the object file; materials are counted by the tree.
// The shape queries go to the tree in the resource's local space, without the filter (the transform object has tested
// it), and the line test through TestLineWithBlockerRecord. A tree cannot be placed into another shape's question, so
// object queries keep the interface's answer (no answer). A kind supplies the tree's line test with a blocker record
// and whatever more its tree answers (polygons, gathered queries). Main thread only.
template <typename Tree>
class CollisionTreeResource : public CollisionResource
{
public:
    void ReadBinary(CoreStreamReader& reader) override
    {
        CollisionResource::ReadBinary(reader);
        mTree->ReadBinary(reader);
    }
    void CountMaterialUse(uint32_t* counters, int count) override { mTree->CountMaterials(counters, count); }

    int QueryLine(const Segment& segment, HitResultLine* hits, int maxHits, const CollisionFilter&) override
    {
        return mTree->QuerySegment(segment, hits, maxHits);
    }
    bool TestLine(CollisionBlockerCache& cache, const Segment& segment, const CollisionFilter&) override
    {
        return TestLineWithBlockerRecord(
            this, cache, [&](CollisionBlockerCache& record) { return TestTreeSegment(record, segment); });
    }
    int QuerySphere(const Sphere& sphere, HitResultObject* hits, int maxHits, const CollisionFilter&) override
    {
        return mTree->QuerySphere(sphere, hits, maxHits);
    }
    bool SweepSphere(const Vector3& start, const Vector3& end, HitResultSweptObject* hit, const CollisionFilter&,
                     float radius) override
    {
        return mTree->SweepSphere(start, end, hit, radius);
    }
    int QueryEllipsoid(const Matrix4x3& ellipsoid, HitResultObject* hits, int maxHits, const CollisionFilter&) override
    {
        return mTree->QueryEllipsoid(ellipsoid, hits, maxHits);
    }
    bool SweepEllipsoid(const Vector3& start, const Vector3& end, const Matrix3x3& axes, HitResultSweptObject* hit,
                        const CollisionFilter&) override
    {
        return mTree->SweepEllipsoid(start, end, axes, hit);
    }
    int QueryOrientedBox(const OrientedBox& box, HitResultObject* hits, int maxHits, const CollisionFilter&) override
    {
        return mTree->QueryOrientedBox(box, hits, maxHits);
    }

    Tree& GetTree() { return *mTree; }

protected:
    // The tree's line test with a blocker record it may read and rewrite.
    virtual bool TestTreeSegment(CollisionBlockerCache& record, const Segment& segment) = 0;

    Counted<Tree> mTree{new Tree()};
};

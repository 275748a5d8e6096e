#pragma once

#include "base/containers/Counted.h"
#include "collision/trees/MeshBSP.h"
#include "collision/world/CollisionResource.h"
#include "core/object/ClassRegistration.h"

// Level geometry as a mesh BSP: the resource owns one MeshBSP, made with it and destroyed with it, whose record
// follows the resource's own in the object file. Every query goes to the tree in the resource's local space, without
// the filter (the transform object has tested it). Every polygon counts under material 0. It answers no object
// queries (-1) and no polygon queries (0), and keeps the interface's gathered defaults. Main thread only.
class CollisionResourceMeshBSP : public CollisionResource
{
    DROVMARK_DECLARE_CLASS(CollisionResourceMeshBSP)

public:
    CollisionResourceMeshBSP();
    ~CollisionResourceMeshBSP() override;

    void ReadBinary(CoreStreamReader& reader) override;
    // The resource alone: the tree is not counted.
    uint32_t GetMemorySize() override { return sizeof(CollisionResourceMeshBSP); }
    void CountMaterialUse(uint32_t* counters, int count) override;
    // Nothing streams: the tree is read with the level.
    void SubmitStreaming(StreamingRequest& request, const Matrix4x4& world) override;

    int QueryLine(const Segment& segment, HitResultLine* hits, int maxHits, const CollisionFilter& filter) override;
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

    MeshBSP& GetTree() { return *mTree; }

private:
    Counted<MeshBSP> mTree;
};

#pragma once

#include "base/containers/Array.h"
#include "base/containers/Counted.h"
#include "base/math/Box.h"
#include "base/math/Matrix.h"
#include "core/object/ClassRegistration.h"
#include "mesh/drawable/DrawableObject.h"
#include "mesh/drawable/MeshResource.h"

#include <cstdint>

class Material;
class MsgInit;
class ObjectDatabase;
class Skeleton;
struct RenderView;
struct StreamingRequest;

// The abstract base of the skinned mesh resources: geometry deformed by the bones of a skeleton. It holds the
// skeleton (and an optional shadow mesh) by counted reference and implements the record protocol every skinned
// resource shares: a placement appends a DrawRecord carrying its bone matrices (64 bytes per bone, model space) and
// the skeleton they belong to; when the queue hands the records back, each is drawn with the record's skeleton swapped
// in for the resource's own, which is restored afterwards. Instances of one resource may thus use different skeletons
// with the same bone layout. The geometry and the actual drawing belong to the concrete classes. Main thread only.
class SkinnedMeshResource : public MeshResource
{
    DROVMARK_DECLARE_CLASS(SkinnedMeshResource)

public:
    static constexpr uint32_t kClassFlags = 0x109;

    // The DrawRecord user words as skinned meshes use them.
    enum RecordWord : int
    {
        kWordMaterialOverride = 0, // Material drawn in place of every batch's own
        kWordSkeleton = 1,         // the skeleton the bone matrices belong to; null: the resource's own
        kWordBoneMatrices = 2,     // Matrix4x4 per bone
        kWordShapeWeights = 3,     // one float per blend-shape channel
    };
    static Material* GetMaterialOverride(const ::DrawRecord& record);
    static Skeleton* GetRecordSkeleton(const ::DrawRecord& record);
    static const Matrix4x4* GetBoneMatrices(const ::DrawRecord& record);
    static const float* GetShapeWeights(const ::DrawRecord& record);
    static void SetRecordSkeleton(::DrawRecord& record, Skeleton* skeleton);
    static void SetBoneMatrices(::DrawRecord& record, const void* matrices);
    static void SetShapeWeights(::DrawRecord& record, const float* weights);
    static void SetMaterialOverride(::DrawRecord& record, Material* material);

    SkinnedMeshResource() = default;
    // The shadow mesh is released first, then the skeleton.
    ~SkinnedMeshResource() override;

    // A SkinnedMeshInstance of this mesh, initialised for the database and added to it when asked.
    CoreObject* CreateInstance(ObjectDatabase* database, bool addToDatabase) override;

    // Draws one record with the record's bone matrices and the resource's current skeleton.
    virtual void DrawRecord(RenderView* view, ::DrawRecord& record) = 0;
    // Asks for the data the mesh needs to draw; nothing here. The pose data is the bone matrices, or null while the
    // pose has none.
    virtual void Prefetch(StreamingRequest* request, const Matrix4x4& world, const Box& worldBounds,
                          const void* poseData);
    // Replaces the skeleton reference; passing the current skeleton is safe.
    virtual void SetSkeleton(Skeleton* skeleton);

    // One record at the matrix with the given bounds and bone matrices; no skeleton word (the instance sets it).
    void AddToDrawList(RenderView* view, const Matrix4x4& world, const Box& worldBounds, Array<::DrawRecord>& records,
                       LightingRecord* lightInfo, const void* boneMatrices) override;
    // Each listed record under its scissor and clip flags, drawn with the record's skeleton when it names one.
    void DrawRecords(RenderView* view, ::DrawRecord* records, const uint32_t* indices, int count) override;

    Skeleton* GetSkeleton() const { return mSkeleton.Get(); }
    void SetSkeletonAttribute(Skeleton* const& skeleton, int reason);
    SkinnedMeshResource* GetShadowMesh() const { return mShadowMesh.Get(); }
    void SetShadowMesh(SkinnedMeshResource* const& mesh, int reason);

protected:
    Counted<Skeleton> mSkeleton;
    Counted<SkinnedMeshResource> mShadowMesh;
};

// The plain skinned mesh of the data tools. It has no geometry of its own: the console class installed at start-up
// (SkinnedMeshResourcePS2) replaces it and draws. Its instances take their bounds from their pose, so its local bounds
// are a shared box nothing reads.
class RegularSkinnedMeshResource : public SkinnedMeshResource
{
    DROVMARK_DECLARE_CLASS(RegularSkinnedMeshResource)

public:
    static constexpr uint32_t kClassFlags = 0x1007;

    RegularSkinnedMeshResource() = default;
    ~RegularSkinnedMeshResource() override;

    uint32_t GetMemorySize() override { return uint32_t(sizeof(*this)); }
    const Box* GetLocalBounds() override;
    // Nothing without the console class.
    void DrawRecord(RenderView* view, ::DrawRecord& record) override;
    // The MsgInit handler: the attribute defaults; the console class extends it.
    virtual void OnInit(MsgInit& message);
};

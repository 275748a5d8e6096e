#pragma once

#include "base/containers/Counted.h"
#include "base/containers/String.h"
#include "base/math/Matrix.h"
#include "core/object/ClassRegistration.h"
#include "mesh/skinned/SkinnedMeshResource.h"

#include <cstdint>

class StaticMeshResource;

// A static mesh attached to a named bone of a skeleton (a weapon in a hand, a helmet on a head). Placed like any
// skinned mesh, its instance poses the skeleton, and every draw, draw-list and prefetch request is handed to the
// static mesh with a matrix that puts it on the bone: the local matrix first, then the bone's, then the instance's
// world matrix. Without a bone (no skeleton, an empty or unknown name, no bone matrices) the mesh sits at the world
// matrix and the local matrix is not applied. The bone is looked up, ignoring case, whenever a skeleton is set and at
// MsgInit; changing "Bone Name" alone does not look it up again. Main thread only.
class LinkedStaticMeshResource : public SkinnedMeshResource
{
    DROVMARK_DECLARE_CLASS(LinkedStaticMeshResource)

public:
    static constexpr int32_t kNoBone = -1;

    LinkedStaticMeshResource() = default;
    ~LinkedStaticMeshResource() override;

    uint32_t GetMemorySize() override { return uint32_t(sizeof(*this)); }
    // Stores the skeleton and resolves the bone.
    void SetSkeleton(Skeleton* skeleton) override;
    void OnInit(MsgInit& message);

    // The static mesh's bounds; the invalid box without one.
    const Box* GetLocalBounds() override;
    void CollectMaterials(Array<Material*>& materials) override;
    void DrawRecord(RenderView* view, ::DrawRecord& record) override;
    void Prefetch(StreamingRequest* request, const Matrix4x4& world, const Box& worldBounds,
                  const void* poseData) override;
    void AddToDrawList(RenderView* view, const Matrix4x4& world, const Box& worldBounds, Array<::DrawRecord>& records,
                       LightingRecord* lightInfo, const void* boneMatrices) override;

    // The matrix that puts the static mesh on the bone (see above).
    Matrix4x4 GetLinkedMatrix(const Matrix4x4& world, const Matrix4x4* boneMatrices) const;

    StaticMeshResource* GetStaticMesh() const { return mStaticMesh.Get(); }
    void SetStaticMesh(StaticMeshResource* const& mesh, int reason);
    int32_t GetBoneIndex() const { return mBoneIndex; }

    Matrix4x4 mLocalMatrix = Matrix4x4::Identity;
    String mBoneName;
    // Stored for the editor; nothing reads it.
    bool mHierarchicalVisibility = true;

private:
    Counted<StaticMeshResource> mStaticMesh;
    int32_t mBoneIndex = kNoBone;
};

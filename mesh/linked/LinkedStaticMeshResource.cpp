/*
 * Draws a static mesh as if it were part of a skeleton by replacing the world matrix on each
 * request. SetSkeleton turns the bone name into an index, GetLinkedMatrix combines that index with
 * the pose's bone matrices, and the draw, prefetch and draw-list methods forward the result to the
 * static mesh. Without a static mesh those requests do nothing.
 */
#include "mesh/linked/LinkedStaticMeshResource.h"

#include "anim/skeletal/Skeleton.h"
#include "core/object/AttributeTypes.h"
#include "core/object/MsgBase.h"
#include "core/object/ReferenceAttributes.h"
#include "mesh/static/StaticMeshResource.h"

DROVMARK_DEFINE_CLASS(LinkedStaticMeshResource, SkinnedMeshResource)
{
    DROVMARK_ATTRIBUTE_CATEGORY("Linked Object");
    DROVMARK_RESOURCE_REFERENCE_ATTRIBUTE("Static Mesh", StaticMeshResource,
                                          DROVMARK_ACCESSORS(GetStaticMesh, SetStaticMesh));
    DROVMARK_ATTRIBUTE(MatrixAttribute, "Local Matrix", DROVMARK_MEMBER(mLocalMatrix), Matrix4x4::Identity);
    DROVMARK_ATTRIBUTE(StringAttribute, "Bone Name", DROVMARK_MEMBER(mBoneName), String());
    DROVMARK_BOOL_ATTRIBUTE("Hierarchical Visibility", mHierarchicalVisibility, true);
    DROVMARK_MESSAGE_HANDLER(MsgInit, OnInit);
}

LinkedStaticMeshResource::~LinkedStaticMeshResource() = default;

void LinkedStaticMeshResource::SetStaticMesh(StaticMeshResource* const& mesh, int)
{
    mStaticMesh.Reset(mesh);
}

void LinkedStaticMeshResource::SetSkeleton(Skeleton* skeleton)
{
    SkinnedMeshResource::SetSkeleton(skeleton);
    // Cleared first, so an index found in the previous skeleton cannot outlive a switch to no
    // skeleton or an empty name.
    mBoneIndex = kNoBone;
    if (mSkeleton != nullptr && mBoneName.GetLength() != 0)
    {
        mBoneIndex = mSkeleton->FindBone(mBoneName);
    }
}

void LinkedStaticMeshResource::OnInit(MsgInit&)
{
    // Setting the same skeleton again repeats the lookup, which picks up a bone name written since
    // the last one.
    SetSkeleton(mSkeleton.Get());
}

const Box* LinkedStaticMeshResource::GetLocalBounds()
{
    return mStaticMesh != nullptr ? mStaticMesh->GetLocalBounds() : &Box::Empty;
}

void LinkedStaticMeshResource::CollectMaterials(Array<Material*>& materials)
{
    if (mStaticMesh != nullptr)
    {
        mStaticMesh->CollectMaterials(materials);
    }
}

Matrix4x4 LinkedStaticMeshResource::GetLinkedMatrix(const Matrix4x4& world, const Matrix4x4* boneMatrices) const
{
    // The index only has meaning for the skeleton it was looked up in, so the matrices must come
    // from a pose of that skeleton.
    if (boneMatrices == nullptr || mBoneIndex == kNoBone)
    {
        return world;
    }
    // Mesh space -> bone space -> skeleton space -> world.
    return mLocalMatrix * boneMatrices[mBoneIndex] * world;
}

void LinkedStaticMeshResource::DrawRecord(RenderView* view, ::DrawRecord& record)
{
    if (mStaticMesh == nullptr)
    {
        return;
    }
    ::DrawRecord copy = record;
    // Only the copy gets the bone's matrix; the caller's record keeps the instance's world matrix,
    // so using it again does not apply the bone twice.
    copy.mWorldMatrix = GetLinkedMatrix(record.mWorldMatrix, GetBoneMatrices(record));
    mStaticMesh->DrawRecord(view, copy);
}

void LinkedStaticMeshResource::Prefetch(StreamingRequest* request, const Matrix4x4& world, const Box& worldBounds,
                                        const void* poseData)
{
    if (mStaticMesh != nullptr)
    {
        // The pose data is read as an array of bone matrices. The world bounds pass through
        // unchanged.
        mStaticMesh->Prefetch(request, GetLinkedMatrix(world, static_cast<const Matrix4x4*>(poseData)), worldBounds);
    }
}

void LinkedStaticMeshResource::AddToDrawList(RenderView* view, const Matrix4x4& world, const Box& worldBounds,
                                             Array<::DrawRecord>& records, LightingRecord* lightInfo,
                                             const void* boneMatrices)
{
    if (mStaticMesh != nullptr)
    {
        mStaticMesh->AddToDrawList(view, GetLinkedMatrix(world, static_cast<const Matrix4x4*>(boneMatrices)),
                                   worldBounds, records, lightInfo, boneMatrices);
    }
}

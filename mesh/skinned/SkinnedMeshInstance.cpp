/*
 * Places a skinned mesh in the world and carries its pose from animation to drawing. Setting the
 * resource binds the pose to that resource's skeleton, an update turns an evaluated pose into bone
 * matrices and fresh bounds, and the draw, shadow and queue paths then hand those matrices to the
 * resource by pointer. The pose's state is the gate between the steps: ComputePose acts only on an
 * evaluated pose, and drawing needs one that has reached the matrices state.
 */
#include "mesh/skinned/SkinnedMeshInstance.h"

#include "anim/skeletal/Skeleton.h"
#include "core/object/AttributeRecord.h"
#include "core/object/AttributeTypes.h"
#include "core/object/MsgBase.h"
#include "mesh/skinned/SkinnedMeshResource.h"
#include "render/DrawList.h"
#include "render/core/LightingRecord.h"
#include "render/material/DrawableRenderState.h"

#include <cfloat>

namespace
{

// The bounds an instance has before its pose first computes its own.
constexpr float kInitialHalfSize = 0.01f;

} // namespace

DROVMARK_DEFINE_CLASS(SkinnedMeshInstance, GeometryObject)
{
    DROVMARK_ATTRIBUTE_CATEGORY("General");
    DROVMARK_RESOURCE_REFERENCE_ATTRIBUTE("Resource", SkinnedMeshResource,
                                          DROVMARK_ACCESSORS(GetResource, SetResource));
    DROVMARK_MESSAGE_HANDLER(MsgInit, OnInit);
    DROVMARK_MESSAGE_HANDLER(MsgUpdate, OnUpdate);
}

SkinnedMeshInstance::SkinnedMeshInstance()
    : mLocalBounds(Vector3(-kInitialHalfSize, -kInitialHalfSize, -kInitialHalfSize),
                   Vector3(kInitialHalfSize, kInitialHalfSize, kInitialHalfSize))
{
}

SkinnedMeshInstance::~SkinnedMeshInstance()
{
    // Runs before the members are destroyed, so the pose lets go of the skeleton while mResource
    // still holds its reference.
    mPose.SetSkeleton(nullptr, true);
}

String SkinnedMeshInstance::GetName() const
{
    return mName.GetLength() != 0 ? mName : GeometryObject::GetName();
}

bool SkinnedMeshInstance::SetName(const String& name)
{
    mName = name;
    return true;
}

bool SkinnedMeshInstance::HasOwnName() const
{
    return mName.GetLength() != 0;
}

void SkinnedMeshInstance::ReplaceReferences(CoreObject* oldObject, CoreObject* newObject)
{
    GeometryObject::ReplaceReferences(oldObject, newObject);
    if (oldObject != nullptr && oldObject == static_cast<CoreObject*>(mPose.GetSkeleton()))
    {
        // A replacement that is null or not a Skeleton leaves the pose bound to no skeleton.
        Skeleton* replacement = newObject != nullptr ? RttiCast<Skeleton>(newObject) : nullptr;
        mPose.SetSkeleton(replacement, true);
    }
}

void SkinnedMeshInstance::SetResource(SkinnedMeshResource* const& resource, int)
{
    mResource.Reset(resource);
    if (mResource != nullptr)
    {
        mPose.SetSkeleton(mResource->GetSkeleton(), true);
    }
    else
    {
        // Without a resource there is no skeleton to pose, so the whole pose is reset and not just
        // unbound.
        mPose.Reset();
    }
}

float SkinnedMeshInstance::GetDrawDistance()
{
    if (mResource == nullptr)
    {
        return 0.0f;
    }
    const float distance = mResource->GetMaximumVisibleDistance();
    // Both markers for an unlimited distance are returned as they are, because scaling could
    // change the very value that marks them. An ordinary limit of 100 at a scale of 0.5 becomes
    // 50.
    if (distance == MeshResource::kUnlimitedDistance || distance == FLT_MAX)
    {
        return distance;
    }
    return distance * DrawList::GetDistanceScale();
}

void SkinnedMeshInstance::OnInit(MsgInit& message)
{
    Refresh(message);
    if (mResource != nullptr)
    {
        // SetResource bound the skeleton the resource had at that time; binding again after
        // Refresh picks up the one it has now.
        mPose.SetSkeleton(mResource->GetSkeleton(), true);
    }
}

void SkinnedMeshInstance::ComputePose()
{
    if (mPose.GetState() != Pose::kStateEvaluated)
    {
        return;
    }
    mPose.ComputeBoneMatrices(true);
    mLocalBounds = mPose.GetBounds();
    // Must follow the assignment, since bounds worked out from the old local box are out of date
    // from here on.
    InvalidateBounds();
}

void SkinnedMeshInstance::OnUpdate(MsgUpdate&)
{
    ComputePose();
}

void SkinnedMeshInstance::AddToDrawList(RenderView* view, Array<DrawRecord>& records)
{
    if (mResource == nullptr || mPose.GetState() != Pose::kStateMatrices)
    {
        return;
    }
    Box bounds = Box::Empty;
    GetBounds(bounds);
    const Matrix4x4& world = GetWorldTransform();
    // The resource decides how many records it appends, so the count before the call marks where
    // this instance's records begin. With 5 already queued and 2 appended, only records 5 and 6
    // get this skeleton; the earlier ones keep theirs.
    const int first = records.GetCount();
    mResource->AddToDrawList(view, world, bounds, records, &GetLightInfo(), mPose.GetMatrices());
    for (int i = first; i < records.GetCount(); ++i)
    {
        SkinnedMeshResource::SetRecordSkeleton(records[i], mPose.GetSkeleton());
    }
}

// The record borrows the light info and the bone matrices by pointer, so both must outlive the
// draw call it is passed to.
void SkinnedMeshInstance::FillDirectRecord(DrawRecord& record, LightingRecord* lightInfo)
{
    record.mWorldMatrix = GetWorldTransform();
    record.mBounds = *GetWorldBounds();
    record.mLightInfo = lightInfo;
    SkinnedMeshResource::SetBoneMatrices(record, mPose.GetMatrices());
}

void SkinnedMeshInstance::Draw(RenderView* view)
{
    if (mResource == nullptr || mResource->GetSkeleton() == nullptr || mPose.GetState() != Pose::kStateMatrices)
    {
        return;
    }
    DrawRecord record;
    FillDirectRecord(record, &GetLightInfo());
    mResource->DrawRecord(view, record);
}

void SkinnedMeshInstance::DrawForShadow(RenderView* view)
{
    if (mResource == nullptr || mResource->GetSkeleton() == nullptr || mResource->GetShadowMesh() == nullptr ||
        mPose.GetState() != Pose::kStateMatrices)
    {
        return;
    }
    // A fresh lighting record takes the place of GetLightInfo, so the instance's own lights play
    // no part in the shadow draw.
    LightingRecord unlit;
    DrawRecord record;
    FillDirectRecord(record, &unlit);
    mResource->GetShadowMesh()->DrawRecord(view, record);
}

void SkinnedMeshInstance::Prefetch(StreamingRequest* request)
{
    if (mResource == nullptr || mResource->GetSkeleton() == nullptr)
    {
        return;
    }
    // Data may be requested before the pose has matrices; null then tells the resource so.
    const void* poseData = mPose.GetState() == Pose::kStateMatrices ? mPose.GetMatrices() : nullptr;
    mResource->Prefetch(request, GetWorldTransform(), *GetWorldBounds(), poseData);
}

const DrawableRenderState* SkinnedMeshInstance::GetRenderState() const
{
    return mResource != nullptr ? &mResource->GetResourceRenderState() : &DrawableRenderState::GetDefault();
}

bool SkinnedMeshInstance::SetRenderState(const DrawableRenderState& state)
{
    if (mResource == nullptr)
    {
        return false;
    }
    mResource->GetResourceRenderState() = state;
    return true;
}

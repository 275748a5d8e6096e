/*
 * Moves child nodes along with a skinned mesh. On update a node finds its parent instance, reads
 * the pose held there and writes its own local transform: a bone node copies the matrix of the
 * bone it names, a skin node evaluates its point and builds axes around the normal. Both declare a
 * MsgUpdate relation to SkinnedMeshInstance, because they need the matrices the parent computes in
 * its own update.
 */
#include "mesh/skinned/SkinnedMeshNodes.h"

#include "anim/skeletal/Skeleton.h"
#include "core/object/MsgBase.h"
#include "mesh/skinned/SkinnedMeshInstance.h"
#include "mesh/skinned/SkinnedMeshResource.h"

#include <cmath>

SkinnedMeshInstance* GetSkinnedParent(WorldNode& node)
{
    CoreObject* parent = node.GetHierarchyParent();
    SkinnedMeshInstance* instance = parent != nullptr ? RttiCast<SkinnedMeshInstance>(parent) : nullptr;
    // Checking the resource and the skeleton here lets callers use both without testing them
    // again.
    if (instance == nullptr || instance->GetResource() == nullptr || instance->GetResource()->GetSkeleton() == nullptr)
    {
        return nullptr;
    }
    return instance;
}

Matrix4x4 MakeBasisFromYAxis(const Vector3& yAxis, const Vector3& translation)
{
    const float ax = std::fabs(yAxis.x);
    const float ay = std::fabs(yAxis.y);
    const float az = std::fabs(yAxis.z);
    Vector3 reference(1.0f, 0.0f, 0.0f);
    // Crossing with the world axis that yAxis leans on least keeps the product well away from zero
    // length. For yAxis (0, 1, 0) the first test fails and the second holds, so the reference is
    // (0, 0, 1), which gives z = (-1, 0, 0) and x = (0, 0, 1).
    if (ay <= ax && ay <= az)
    {
        reference = Vector3(0.0f, 1.0f, 0.0f);
    }
    else if (az <= ax && az <= ay)
    {
        reference = Vector3(0.0f, 0.0f, 1.0f);
    }
    Matrix4x4 m = Matrix4x4::Identity;
    Vector3 z = Vector3::Cross(reference, yAxis);
    const float zLength = z.Length();
    // A zero yAxis makes the cross product zero; the rotation then stays the identity and no
    // division by zero takes place.
    if (zLength > 0.0f)
    {
        z = z * (1.0f / zLength);
        // Needs no normalising as long as yAxis has unit length, because z is already a unit
        // vector at right angles to it.
        const Vector3 x = Vector3::Cross(yAxis, z);
        m.SetRow3(0, x);
        m.SetRow3(1, yAxis);
        m.SetRow3(2, z);
    }
    m.SetRow3(3, translation);
    return m;
}

String SkinnedMeshAttachmentNode::GetName() const
{
    return mName.GetLength() != 0 ? mName : WorldNode::GetName();
}

bool SkinnedMeshAttachmentNode::SetName(const String& name)
{
    mName = name;
    return true;
}

bool SkinnedMeshAttachmentNode::HasOwnName() const
{
    return mName.GetLength() != 0;
}

DROVMARK_DEFINE_CLASS(SkinnedMesh_BoneNode, WorldNode)
{
    DROVMARK_ATTRIBUTE_CATEGORY("General");
    DROVMARK_ATTRIBUTE(StringAttribute, "Bone Name", DROVMARK_MEMBER(mBoneName), String());
    DROVMARK_MESSAGE_HANDLER(MsgInit, OnInit);
    DROVMARK_MESSAGE_HANDLER(MsgUpdate, OnUpdate);
    DROVMARK_RELATION(MsgUpdate, SkinnedMeshInstance);
}

SkinnedMesh_BoneNode::~SkinnedMesh_BoneNode() = default;

void SkinnedMesh_BoneNode::OnInit(MsgInit& message)
{
    ApplyAttributes(message);
    SetChanged();
}

void SkinnedMesh_BoneNode::OnUpdate(MsgUpdate&)
{
    SkinnedMeshInstance* parent = GetSkinnedParent(*this);
    if (parent == nullptr)
    {
        return;
    }
    const Skeleton* skeleton = parent->GetResource()->GetSkeleton();
    const Pose& pose = parent->GetPose();
    const Array<StaticBone>& bones = skeleton->GetBones();
    for (int i = 0; i < skeleton->GetBoneCount(); ++i)
    {
        if (bones[i].mName.EqualsNoCase(mBoneName))
        {
            // A pose without matrices for the bone (not yet computed, or another skeleton) leaves the node put.
            if (pose.GetMatrices() != nullptr && i < pose.GetMatrixCount())
            {
                // Bone matrices are in model space, which is the local space of the parent
                // instance, so the matrix serves unchanged as the child's local transform.
                SetLocalTransform(pose.GetMatrices()[i]);
            }
            break;
        }
    }
    // Reached with any skinned parent, even when no bone matched and the transform stayed as it
    // was.
    SetChanged();
}

DROVMARK_DEFINE_CLASS(SkinnedMesh_SkinNode, WorldNode)
{
    DROVMARK_ATTRIBUTE_CATEGORY("General");
    DROVMARK_ATTRIBUTE(PointOnSkinAttribute, "Skin Point", DROVMARK_MEMBER(mSkinPoint), PointOnSkin());
    DROVMARK_MESSAGE_HANDLER(MsgInit, OnInit);
    DROVMARK_MESSAGE_HANDLER(MsgUpdate, OnUpdate);
    DROVMARK_RELATION(MsgUpdate, SkinnedMeshInstance);
}

SkinnedMesh_SkinNode::~SkinnedMesh_SkinNode() = default;

void SkinnedMesh_SkinNode::OnInit(MsgInit& message)
{
    ApplyAttributes(message);
    SetChanged();
}

void SkinnedMesh_SkinNode::OnUpdate(MsgUpdate&)
{
    SkinnedMeshInstance* parent = GetSkinnedParent(*this);
    if (parent == nullptr || parent->GetClassDescriptor() != &SkinnedMeshInstance::StaticClassDescriptor)
    {
        return;
    }
    Vector3 position;
    Vector3 normal;
    mSkinPoint.Evaluate(parent->GetPose(), position, normal);
    SetLocalTransform(MakeBasisFromYAxis(normal, position));
    SetChanged();
}

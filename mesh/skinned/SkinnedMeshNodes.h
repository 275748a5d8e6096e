#pragma once

#include "base/containers/String.h"
#include "core/object/ClassRegistration.h"
#include "core/world/WorldNode.h"
#include "mesh/skinned/PointOnSkin.h"

class MsgInit;
class MsgUpdate;
class SkinnedMeshInstance;

// World nodes that let other objects ride on a skinned character. Placed as children of a SkinnedMeshInstance, a
// bone node follows one named bone and a skin node follows a point on the deformed skin, its Y axis along the skin's
// normal; whatever hangs below them moves with the character. Both read the parent's bone matrices as its last update
// left them (the class relation makes the instances update first) and do nothing while they have no skinned parent
// with a skeleton. Main thread only.

// The skinned parent of a node, or null when the node has none with a resource and a skeleton.
SkinnedMeshInstance* GetSkinnedParent(WorldNode& node);

// What both node kinds share beyond the world node: a name of their own (the class name while it is empty). Not a
// registered class: the nodes register as world nodes.
class SkinnedMeshAttachmentNode : public WorldNode
{
public:
    String GetName() const override;
    bool SetName(const String& name) override;
    bool HasOwnName() const override;

protected:
    String mName;
};

class SkinnedMesh_BoneNode : public SkinnedMeshAttachmentNode
{
    DROVMARK_DECLARE_CLASS(SkinnedMesh_BoneNode)

public:
    SkinnedMesh_BoneNode() = default;
    ~SkinnedMesh_BoneNode() override;

    void OnInit(MsgInit& message);
    // The local transform becomes the named bone's matrix (the first bone, in bone order, whose name matches ignoring
    // case); it is left alone when no bone matches.
    void OnUpdate(MsgUpdate& message);

    const String& GetBoneName() const { return mBoneName; }
    void SetBoneName(const String& name) { mBoneName = name; }

private:
    String mBoneName;
};

class SkinnedMesh_SkinNode : public SkinnedMeshAttachmentNode
{
    DROVMARK_DECLARE_CLASS(SkinnedMesh_SkinNode)

public:
    SkinnedMesh_SkinNode() = default;
    ~SkinnedMesh_SkinNode() override;

    void OnInit(MsgInit& message);
    // The local transform becomes the skin point's place, with the skin normal as its Y axis. Only a parent of
    // exactly the plain instance class counts: the self-animating kinds keep their pose elsewhere.
    void OnUpdate(MsgUpdate& message);

    PointOnSkin& GetSkinPoint() { return mSkinPoint; }

private:
    PointOnSkin mSkinPoint;
};

// An orthonormal rotation whose Y row is the given unit axis, with the translation given; the X and Z rows are
// chosen from the world axis least aligned with it.
Matrix4x4 MakeBasisFromYAxis(const Vector3& yAxis, const Vector3& translation);

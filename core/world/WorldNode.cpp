/*
 * Keeps each node's transform relative to its parent and works out world transforms on demand by
 * walking up the hierarchy; nothing is cached. SetTranslation and SetLookAt edit the local matrix
 * and then spread the changed flag down the subtree, while SetOrientation only stores the matrix
 * and leaves the flag alone. Vectors are rows here, so the translation sits in row 3.
 */
#include "core/world/WorldNode.h"

#include "base/math/Matrix.h"
#include "base/math/Quaternion.h"
#include "core/object/ClassRegistry.h"
#include "core/objectfile/CoreStreamReader.h"

DROVMARK_DEFINE_CLASS(WorldNode, CoreObject)
{
    DROVMARK_ATTRIBUTE_CATEGORY("General");
    DROVMARK_ATTRIBUTE(MatrixAttribute, "Orientation", DROVMARK_ACCESSORS(GetOrientation, SetOrientation),
                       Matrix4x4::Identity);
    DROVMARK_BIT_FLAG_ATTRIBUTE("Visible", DROVMARK_MEMBER_SETTER(mFlags, SetVisibleAttribute), kFlagVisible,
                                kFlagVisible);
    DROVMARK_SCRIPT_METHOD(SetTranslation, "fff", "");
    DROVMARK_SCRIPT_METHOD(SetChanged, "", "");
}

WorldNode::~WorldNode()
{
    // Both steps belong here, since the extra block pointer and the links are members of this
    // class and are gone once the base destructor runs.
    StaticClassDescriptor.FreeExtraBlock(this);
    DetachFromHierarchy();
}

void WorldNode::RegisterClass()
{
    ClassRegistry::RegisterClass(&StaticClassDescriptor);
}

void WorldNode::ReadBinary(CoreStreamReader& reader)
{
    CoreObject::ReadBinary(reader);
    uint32_t flags = 0;
    if (!reader.ReadAlignedWord(flags))
    {
        return;
    }
    // The stored word replaces every flag; the virtual SetVisible then lets an override react to
    // the visible bit. A failed read leaves the old flags.
    mFlags = flags;
    SetVisible((flags & kFlagVisible) != 0);
}

float WorldNode::GetWorldHeading()
{
    Matrix3x3 rotation;
    rotation.FromMatrix4x4(GetWorldTransform());
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    rotation.ToEulerOrder(x, y, z, 5);
    return WrapAngle(z);
}

Matrix4x4 WorldNode::GetWorldTransform()
{
    // A parent that is not a WorldNode ends the walk, and this node then counts as a root.
    WorldNode* parent = RttiCast<WorldNode>(GetHierarchyParent());
    if (parent == nullptr)
    {
        return mLocalTransform;
    }
    return mLocalTransform * parent->GetWorldTransform();
}

Matrix4x4 WorldNode::GetInverseWorldTransform()
{
    Matrix4x4 inverse;
    inverse.InverseAffine(GetWorldTransform());
    return inverse;
}

void WorldNode::SetVisible(bool visible)
{
    mFlags = visible ? (mFlags | kFlagVisible) : (mFlags & ~kFlagVisible);
}

void WorldNode::SetChanged()
{
    // There is no early exit on a node already marked, because children attached since may still
    // be unmarked.
    mFlags |= kFlagChanged;
    for (CoreObject* child = GetFirstChild(); child != nullptr; child = child->GetNextSibling())
    {
        if (WorldNode* node = RttiCast<WorldNode>(child))
        {
            node->SetChanged();
        }
    }
}

void WorldNode::SetTranslation(float x, float y, float z)
{
    mLocalTransform(3, 0) = x;
    mLocalTransform(3, 1) = y;
    mLocalTransform(3, 2) = z;
    SetChanged();
}

void WorldNode::SetLookAt(const Vector3& forward, const Vector3& position, const Vector3& up)
{
    Vector3 f = forward;
    f.Normalise();
    Vector3 s = Vector3::Cross(f, up);
    if (s.LengthSquared() > 0.0f)
    {
        s.Normalise();
        // Up is rebuilt from side and forward, so the given vector need not be perpendicular.
        // Forward (0, 1, 0) with up (0, 0, 1) gives side (1, 0, 0) and up (0, 0, 1), the identity
        // rotation.
        Vector3 u = Vector3::Cross(s, f);
        u.Normalise();
        Matrix3x3 rotation;
        rotation.SetRow(0, s);
        rotation.SetRow(1, f);
        rotation.SetRow(2, u);
        mLocalTransform.SetRotationPart(rotation);
    }
    mLocalTransform(3, 0) = position.x;
    mLocalTransform(3, 1) = position.y;
    mLocalTransform(3, 2) = position.z;
    SetChanged();
}

void WorldNode::GetLocalAngles(float& x, float& y, float& z, int order) const
{
    Matrix3x3 rotation;
    rotation.FromMatrix4x4(mLocalTransform);
    rotation.ToEulerOrder(x, y, z, order);
}

void WorldNode::SetOrientation(const Matrix4x4& transform, int)
{
    mLocalTransform = transform;
}

void WorldNode::SetVisibleAttribute(const uint32_t& word, int reason)
{
    if (reason == kAttributeReasonDefault)
    {
        mFlags = (mFlags & ~kFlagVisible) | (word & kFlagVisible);
        return;
    }
    SetVisible((word & kFlagVisible) != 0);
}

#pragma once

#include "base/math/Matrix.h"
#include "base/math/Vector.h"
#include "core/object/ClassRegistration.h"
#include "core/object/CoreObject.h"

#include <cstdint>

class CoreStreamReader;

// The scene-graph node: an object with a place in the object hierarchy, a transform relative to its parent, a visible
// flag and a changed flag that spreads to the whole subtree. Everything placed in a level derives from it.
class WorldNode : public CoreObject
{
    DROVMARK_DECLARE_CLASS(WorldNode)

public:
    static constexpr uint32_t kFlagVisible = 0x1;
    static constexpr uint32_t kFlagChanged = 0x20000;

    WorldNode() = default;
    // Frees the extra block, leaves the parent and orphans the children.
    ~WorldNode() override;

    // The flags word of the object's own data, then the visible bit through SetVisible.
    void ReadBinary(CoreStreamReader& reader) override;
    void** GetExtraBlock() override { return &mExtraBlock; }
    HierarchyLinks* GetHierarchyLinks() override { return &mLinks; }

    // local . parent's world transform (the local transform applies first); the local transform at a root.
    virtual Matrix4x4 GetWorldTransform();
    virtual Matrix4x4 GetInverseWorldTransform();
    // The heading of the world rotation: its third Euler angle in the order 5 (Matrix3x3::ToEulerOrder), wrapped into
    // [0, 2 pi). Tilt and roll do not change it.
    float GetWorldHeading();
    virtual void SetVisible(bool visible);
    // Marks this node and its whole subtree changed.
    virtual void SetChanged();

    void SetTranslation(float x, float y, float z);
    // Rows 0-2 become side, forward and up built from the forward and up vectors, row 3 the position. A forward
    // vector parallel to up gives no side vector: the rotation is then left as it was.
    void SetLookAt(const Vector3& forward, const Vector3& position, const Vector3& up);
    void GetLocalAngles(float& x, float& y, float& z, int order) const;

    // Registers the class under its name with the class registry.
    static void RegisterClass();

    bool IsVisible() const { return (mFlags & kFlagVisible) != 0; }
    bool IsChanged() const { return (mFlags & kFlagChanged) != 0; }
    uint32_t GetFlags() const { return mFlags; }
    void SetFlags(uint32_t flags) { mFlags = flags; }
    const Matrix4x4& GetLocalTransform() const { return mLocalTransform; }
    void SetLocalTransform(const Matrix4x4& transform) { mLocalTransform = transform; }

    // The "Orientation" accessors.
    void GetOrientation(Matrix4x4& transform) const { transform = mLocalTransform; }
    void SetOrientation(const Matrix4x4& transform, int reason);
    // The "Visible" setter: defaults (reason 0) change the bit, every other write goes through SetVisible.
    void SetVisibleAttribute(const uint32_t& word, int reason);

protected:
    HierarchyLinks mLinks;
    void* mExtraBlock = nullptr;
    uint32_t mFlags = 0;
    Matrix4x4 mLocalTransform = Matrix4x4::Identity;
};

#pragma once

#include "base/containers/Array.h"
#include "base/containers/Counted.h"
#include "base/containers/String.h"
#include "base/math/Box.h"
#include "base/math/Matrix.h"
#include "base/math/Vector.h"
#include "core/object/ClassRegistration.h"
#include "core/object/CoreStruct.h"
#include "mesh/drawable/GeometryObject.h"
#include "render/material/DrawableRenderState.h"

#include <cstdint>

class MeshResource;
class MsgPostLoad;

// One node of a grass field's two-dimensional culling tree, two words as stored. A leaf (bits 31 and 30 of A clear)
// names a run of instances: first in bits 0-19, count in bits 20-29. An inner node has child 1 (bit 31 of A, its index
// in A's bits 0-29) and child 2 (bit 30 of A, its index in B's bits 0-29), split in halves of its box on x (B's bits
// 30-31 equal to 1) or y (any other value); child 1 takes the lower half.
class GrassNode : public CoreStruct
{
    DROVMARK_DECLARE_DERIVED_TYPE_RECORD(GrassNode)

public:
    static constexpr uint32_t kFileWidth = 8;
    static constexpr uint32_t kHasChild1 = 0x80000000u;
    static constexpr uint32_t kHasChild2 = 0x40000000u;
    static constexpr uint32_t kIndexMask = 0x3FFFFFFFu;

    GrassNode() = default;
    GrassNode(uint32_t a, uint32_t b) : mA(a), mB(b) {}
    void ReadBinary(CoreStreamReader& reader) override;

    bool IsLeaf() const { return (mA & (kHasChild1 | kHasChild2)) == 0; }
    uint32_t GetFirst() const { return mA & 0xFFFFFu; }
    uint32_t GetCount() const { return (mA >> 20) & 0x3FFu; }
    bool SplitsOnX() const { return (mB >> 30) == 1; }

    uint32_t mA = 0;
    uint32_t mB = 0;
};

// One placed copy of the grass mesh, 16 bytes as stored and copied raw: position in steps of 0.02, scale / 64,
// heading in 255ths of a turn about the ground normal (components / 127), unused byte, colour, unused byte.
class GrassInstance : public CoreStruct
{
    DROVMARK_DECLARE_DERIVED_TYPE_RECORD(GrassInstance)

public:
    static constexpr uint32_t kFileWidth = 16;
    static constexpr float kPositionStep = 0.02f;

    void ReadBinary(CoreStreamReader& reader) override;
    Vector3 GetPosition() const { return Vector3(float(mX), float(mY), float(mZ)) * kPositionStep; }

    int16_t mX = 0;
    int16_t mY = 0;
    int16_t mZ = 0;
    uint8_t mScale = 64;
    uint8_t mHeading = 0;
    int8_t mNormal[3] = {0, 0, 127};
    uint8_t mUnused1 = 0;
    uint8_t mColour[3] = {255, 255, 255};
    uint8_t mUnused2 = 0;
};

// A field of many copies of one mesh over a level's ground: the placement is generated beforehand and stored with
// the object (instances and a culling tree over them). Each draw walks the tree against the view's distance limit and
// view volume, farther halves first, gathers at most kMaxEntries visible instances with their transforms, colours and
// clip flags, and has the mesh draw them. The tree is checked once after loading (every child and instance index in
// range, no path deeper than log2 of the node count + 1, which also rules out cycles); a tree that fails is reported
// and the grass draws nothing. Main thread only.
class Grass : public GeometryObject
{
    DROVMARK_DECLARE_CLASS(Grass)

public:
    static constexpr uint32_t kClassFlags = 0x1002;
    static constexpr int32_t kMaxEntries = 1000;

    // One gathered instance, in the order the mesh draws them (back to front by tree order).
    struct Entry
    {
        Matrix4x4 mMatrix;
        uint32_t mColour = 0;
        int32_t mClipFlags = 0;
    };

    // What a walk tests against: the eye, the distance limit (already scaled) and the matrix to clip space; no clip
    // matrix means everything lies inside the view.
    struct Walk
    {
        Vector3 mEye;
        float mMaxDistance = 0.0f;
        const Matrix4x4* mToClip = nullptr;
        Entry* mEntries = nullptr;
        int32_t mCapacity = 0;
        int32_t mCount = 0;
    };

    Grass();
    ~Grass() override;

    // Empty when the tree is sound, else why not.
    static String ValidateTree(const Array<GrassNode>& nodes, int32_t instanceCount);
    static void BuildInstanceMatrix(const GrassInstance& instance, Matrix4x4& out);

    // Checks the loaded tree; a bad one is reported and dropped.
    void OnPostLoad(MsgPostLoad& message);
    // The whole walk from the root; the number of entries gathered. Nothing without a sound tree.
    int32_t Collect(Walk& walk);

    String GetName() const override { return mName; }
    bool SetName(const String& name) override;
    bool HasOwnName() const override { return true; }

    const Box* GetLocalBounds() override { return &mDrawBounds; }
    void Draw(RenderView* view) override;
    const DrawableRenderState* GetRenderState() const override { return &mRenderState; }
    bool SetRenderState(const DrawableRenderState& state) override;

    MeshResource* GetResource() const { return mResource.Get(); }
    void SetResource(MeshResource* const& resource, int reason = 0);
    void SetMeshBounds(const Box& bounds);
    int32_t GetSortOrderAttribute() const { return int32_t(mRenderState.GetSortOrder()); }
    void SetSortOrderAttribute(const int32_t& order, int) { mRenderState.SetSortOrder(order); }
    int32_t GetSortModeAttribute() const { return int32_t(mRenderState.GetSortMode()); }
    void SetSortModeAttribute(const int32_t& mode, int) { mRenderState.SetSortMode(mode); }
    bool IsTreeValid() const { return mTreeValid; }
    int32_t GetVisibleCount() const { return mVisibleCount; }

    String mName;
    Array<GrassNode> mNodes;
    Array<GrassInstance> mInstances;
    Box mAABB = Box(Vector3(-1.0f, -1.0f, -1.0f), Vector3(1.0f, 1.0f, 1.0f));
    Box mDrawBounds = Box(Vector3(-1.0f, -1.0f, -1.0f), Vector3(1.0f, 1.0f, 1.0f));
    float mObjectDensity = 1.0f;
    int32_t mDensityCutOff = 16;
    float mMaxViewDistance = 20.0f;
    float mMaxAnimateDistance = 20.0f;
    float mAlignWithNormal = 1.0f;
    float mNormalJitter = 10.0f;
    float mMinimumScaling = 0.9f;
    float mMaximumScaling = 1.1f;
    float mMaximumWindAngle = 10.0f;

private:
    void CollectNode(Walk& walk, uint32_t node, const Box& box, int32_t clip);

    Box mMeshBounds = Box(Vector3(0.0f, 0.0f, 0.0f), Vector3(0.0f, 0.0f, 0.0f));
    float mInstanceRadius = 0.0f;
    Counted<MeshResource> mResource;
    DrawableRenderState mRenderState;
    int32_t mVisibleCount = 0;
    // Until a MsgPostLoad checks it, a tree counts as sound only after ValidateTree passes on the first walk.
    bool mTreeChecked = false;
    bool mTreeValid = false;
};

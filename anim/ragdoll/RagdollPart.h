#pragma once

#include "base/containers/Array.h"
#include "base/containers/Counted.h"
#include "base/math/Matrix.h"
#include "base/math/Vector.h"

#include <cfloat>
#include <cstdint>

class RagdollPart;

// A particle attached to a body part: where the part's frame puts it.
struct RagdollAttachment
{
    Vector3 mLocalPosition; // in the part's frame
    int32_t mParticle = 0;
};

// One part's state in one ragdoll.
struct RagdollPartState
{
    Matrix4x4 mWorld = Matrix4x4::Identity;    // the part's frame in the ragdoll's space
    Matrix4x4 mRotation = Matrix4x4::Identity; // the joint's rotation in its joint basis; identity for the root
};

// One particle of a ragdoll: moved by the simulation, read and placed by the parts.
struct RagdollParticle
{
    Vector3 mPrevious;
    Vector3 mCurrent;
    uint8_t mResting = 0; // it moved less than the rest distance in the last step
    uint8_t mContact = 0; // its sphere hit something in its last sweep
    Vector3 mContactNormal;
};

// Which part a skeleton bone follows, and where the bone sat in that part's frame at bind time. The part is counted;
// the resource that owns the bindings takes and gives the references.
struct RagdollBoneBinding
{
    Counted<RagdollPart> mPart;
    Matrix4x4 mOffset = Matrix4x4::Identity;
};

// What a bind reads: the skeleton's parent indices and one bind-pose matrix per bone, in the space of the part worlds.
struct RagdollBindPose
{
    const uint8_t* mParentIndices = nullptr;
    const Matrix4x4* mBoneMatrices = nullptr;
    int mBoneCount = 0;
};

// The articulated body of a ragdoll: a tree of parts built once by a RagdollResource and shared, read-only after the
// build, by all its ragdolls, whose per-ragdoll state lives in arrays indexed by each part's state index. The root is
// a rigid frame fitted to four particles; every other part is a joint that hangs from its parent. After each
// simulation step a part derives its joint rotation from where its particles went, clamps it to the joint's limits,
// computes its world frame from its parent's and puts its particles back where the clamped frame says they belong.
//
// A joint's frame is the joint basis B (Z = the joint's forward axis) placed at the joint position, in the parent's
// frame; the rotation is held in B's coordinates. The part's own frame stays aligned with its parent's while the
// rotation is identity: world = inverse(B) x rotation x joint frame x parent's world. Joint positions and attachment
// positions are therefore given in parent-aligned axes, and the rest pose solves to identity rotations.
//
// Parts are counted: a parent holds a reference on each child, bindings hold one on their part, and the count
// reaching 0 deletes the part. Parents are not counted by their children. Main thread only.
class RagdollPart
{
public:
    RagdollPart() = default;
    virtual ~RagdollPart();
    RagdollPart(const RagdollPart&) = delete;
    RagdollPart& operator=(const RagdollPart&) = delete;

    void AddRef() { ++mReferenceCount; }
    void Release();
    int GetReferenceCount() const { return mReferenceCount; }

    // The part's world from its parent's world; nothing for the root, whose solve sets its world.
    virtual void UpdateWorld(RagdollPartState* states) const;
    // The joint rotation (the root: the world) from the current positions of the attached particles.
    virtual void SolveFromParticles(const RagdollParticle* particles, RagdollPartState* states) const;
    // Records where the bones sit relative to this part and its subtree, from the bind pose and the states' worlds,
    // and binds every bone to the deepest part over it.
    virtual void Bind(const RagdollBindPose& pose, const RagdollPartState* states, RagdollBoneBinding* bindings);

    // Hangs the part from its parent at p (in the parent's frame), with the joint basis B built from the forward
    // direction and hint (BasisFromForwardUp).
    void AttachJoint(RagdollPart* parent, const Vector3& position, const Vector3& forward, const Vector3& hint);
    // joint frame = m x joint frame.
    void PreRotate(const Matrix4x4& m) { mJointFrame = m * mJointFrame; }
    void Attach(const Vector3& localPosition, int particle) { mAttachments.Add({localPosition, particle}); }

    // UpdateWorld on the part, then on each child's subtree in child order.
    void UpdateWorldTree(RagdollPartState* states) const;
    // Solve and world update of the part, then of each child's subtree: parents are solved before their children.
    void UpdateTree(const RagdollParticle* particles, RagdollPartState* states) const;
    // Every attached particle's current position from the part's world, then the children's subtrees. Previous
    // positions are not touched.
    void PlaceParticles(RagdollParticle* particles, const RagdollPartState* states) const;

    RagdollPart* GetParent() const { return mParent; }
    int GetChildCount() const { return mChildren.GetCount(); }
    RagdollPart* GetChild(int index) const { return mChildren[index].Get(); }
    int GetStateIndex() const { return mStateIndex; }
    void SetStateIndex(int index) { mStateIndex = index; }
    int GetBone() const { return mBone; }
    void SetBone(int bone) { mBone = bone; }
    const Array<RagdollAttachment>& GetAttachments() const { return mAttachments; }
    const Matrix4x4& GetBoneOffset() const { return mBoneOffset; }
    const Matrix4x4& GetJointFrame() const { return mJointFrame; }
    const Matrix4x4& GetJointRotationInverse() const { return mJointRotationInverse; }
    float GetLimit1() const { return mLimit1; }
    float GetLimit2() const { return mLimit2; }
    void SetLimits(float limit1, float limit2)
    {
        mLimit1 = limit1;
        mLimit2 = limit2;
    }

protected:
    // The joint's frame in the ragdoll's space without its own rotation: joint frame x parent's world.
    Matrix4x4 GetUnrotatedWorld(const RagdollPartState* states) const;
    // Carries a particle's position into the unrotated joint frame (the inverse of GetUnrotatedWorld).
    Matrix4x4 GetLocalFrame(const RagdollPartState* states) const;
    // The attachment's local position in joint-basis coordinates.
    Vector3 GetBasisLocal(int attachment) const;
    // The joint world from a rotation: inverse(B) x rotation x joint frame x parent's world.
    void UpdateJointWorld(RagdollPartState* states) const;
    void BaseBind(const RagdollBindPose& pose, const RagdollPartState* states, RagdollBoneBinding* bindings);

    int32_t mReferenceCount = 0;
    RagdollPart* mParent = nullptr;
    Array<Counted<RagdollPart>> mChildren;
    int32_t mStateIndex = 0;
    Array<RagdollAttachment> mAttachments;
    int32_t mBone = 0;
    Matrix4x4 mBoneOffset = Matrix4x4::Identity;
    // Joints only: the root keeps them at identity and its limits unused.
    Matrix4x4 mJointFrame = Matrix4x4::Identity;
    Matrix4x4 mJointRotationInverse = Matrix4x4::Identity;
    float mLimit1 = 0.0f;
    float mLimit2 = 0.0f;
};

// The rigid frame fitted to four particles (q0 to q3): centred at their mean, Z along q2 - q3, X toward q1 - q0.
class RagdollRootPart : public RagdollPart
{
public:
    void UpdateWorld(RagdollPartState* states) const override;
    void SolveFromParticles(const RagdollParticle* particles, RagdollPartState* states) const override;
    void Bind(const RagdollBindPose& pose, const RagdollPartState* states, RagdollBoneBinding* bindings) override;

    const Matrix4x4& GetParticleFrameInverse() const { return mParticleFrameInverse; }

private:
    Matrix4x4 mParticleFrameInverse = Matrix4x4::Identity;
};

// A joint whose world follows its parent and its rotation, which kinds below solve. A plain joint keeps its
// rotation.
class RagdollJoint : public RagdollPart
{
public:
    void UpdateWorld(RagdollPartState* states) const override;
};

// Turns about the joint's Z axis within [limit 1, limit 2], measured from the reference direction its first
// particle had at bind time. A particle on the axis (or a zero reference) leaves the previous rotation.
class RagdollHingeJoint : public RagdollJoint
{
public:
    RagdollHingeJoint() { SetLimits(FLT_MAX, -FLT_MAX); }
    void SolveFromParticles(const RagdollParticle* particles, RagdollPartState* states) const override;
    void Bind(const RagdollBindPose& pose, const RagdollPartState* states, RagdollBoneBinding* bindings) override;

    Vector2 GetReferenceDirection() const { return mReferenceDirection; }

private:
    Vector2 mReferenceDirection;
};

// Turns freely, within a twist limit (limit 1) and a swing limit (limit 2), so as to follow the plane of its two
// particles.
class RagdollPairJoint : public RagdollJoint
{
public:
    void SolveFromParticles(const RagdollParticle* particles, RagdollPartState* states) const override;
    void Bind(const RagdollBindPose& pose, const RagdollPartState* states, RagdollBoneBinding* bindings) override;

    const Matrix4x4& GetPairFrameInverse() const { return mPairFrameInverse; }

private:
    Matrix4x4 mPairFrameInverse = Matrix4x4::Identity;
};

// Points its Z axis at its particle within the swing limit (limit 2); the twist (within limit 1) follows the twist
// particle, and stays as it was while that particle gives no clear direction.
class RagdollSwivelJoint : public RagdollJoint
{
public:
    static constexpr int kNoTwistParticle = -1;

    void SolveFromParticles(const RagdollParticle* particles, RagdollPartState* states) const override;
    void SetTwist(int particle, float factor)
    {
        mTwistParticle = particle;
        mTwistFactor = factor;
    }
    int GetTwistParticle() const { return mTwistParticle; }
    float GetTwistFactor() const { return mTwistFactor; }

private:
    int32_t mTwistParticle = kNoTwistParticle;
    float mTwistFactor = 0.0f;
};

/*
 * Turns particle positions into the frames of an articulated body and back. UpdateTree walks down
 * from the root: a part reads its particles in its unrotated joint frame, derives and limits a
 * rotation, and rebuilds its world before a child looks at it. PlaceParticles is a second walk
 * that moves the particles onto the limited frames, which is how joint limits reach the
 * simulation. Both share one state array, indexed by state index. Bind records the reference
 * geometry, so it has to run after attachments and worlds exist and before the first solve.
 */
#include "anim/ragdoll/RagdollPart.h"

#include "anim/ragdoll/RagdollFrame.h"
#include "base/system/Assert.h"

#include <cmath>

namespace
{
// A bone index of this value ends a parent chain.
constexpr uint8_t kNoParentBone = 255;
// The root is fitted to this many particles.
constexpr int kRootParticles = 4;
// A swivel's twist particle is trusted only when its direction is more than 10 degrees off the joint's Z axis:
// cos squared of 10 degrees.
constexpr float kTwistHintCosineSquared = 0.96985f;

Matrix4x4 Inverted(const Matrix4x4& m)
{
    Matrix4x4 inverse;
    m.InverseAffineInto(inverse);
    return inverse;
}
} // namespace

RagdollPart::~RagdollPart() = default;

void RagdollPart::Release()
{
    DROVMARK_ASSERT(mReferenceCount > 0);
    if (--mReferenceCount == 0)
    {
        delete this;
    }
}

void RagdollPart::UpdateWorld(RagdollPartState*) const {}

void RagdollPart::SolveFromParticles(const RagdollParticle*, RagdollPartState*) const {}

void RagdollPart::Bind(const RagdollBindPose& pose, const RagdollPartState* states, RagdollBoneBinding* bindings)
{
    BaseBind(pose, states, bindings);
}

void RagdollPart::AttachJoint(RagdollPart* parent, const Vector3& position, const Vector3& forward, const Vector3& hint)
{
    mParent = parent;
    // A new part has a count of 0, so this entry is its first reference and the parent owns it
    // from here on. The link back up is a plain pointer; a counted one would keep both alive
    // forever.
    parent->mChildren.Add(Counted<RagdollPart>(this));
    Matrix4x4 basis = BasisFromForwardUp(hint, forward);
    mJointRotationInverse = Inverted(basis);
    mJointFrame = basis;
    mJointFrame.SetRow3(3, position);
}

void RagdollPart::UpdateWorldTree(RagdollPartState* states) const
{
    UpdateWorld(states);
    for (const Counted<RagdollPart>& child : mChildren)
    {
        child->UpdateWorldTree(states);
    }
}

void RagdollPart::UpdateTree(const RagdollParticle* particles, RagdollPartState* states) const
{
    SolveFromParticles(particles, states);
    // The children's GetLocalFrame reads this world, so it has to be current before the loop.
    UpdateWorld(states);
    for (const Counted<RagdollPart>& child : mChildren)
    {
        child->UpdateTree(particles, states);
    }
}

void RagdollPart::PlaceParticles(RagdollParticle* particles, const RagdollPartState* states) const
{
    const Matrix4x4& world = states[mStateIndex].mWorld;
    for (const RagdollAttachment& attachment : mAttachments)
    {
        // The particle loses whatever the limits or the rigid shape did not allow. Since mPrevious
        // stays, that correction also becomes part of its velocity in the next step.
        particles[attachment.mParticle].mCurrent = world.TransformPoint(attachment.mLocalPosition);
    }
    for (const Counted<RagdollPart>& child : mChildren)
    {
        child->PlaceParticles(particles, states);
    }
}

Matrix4x4 RagdollPart::GetUnrotatedWorld(const RagdollPartState* states) const
{
    return mParent != nullptr ? mJointFrame * states[mParent->mStateIndex].mWorld : mJointFrame;
}

Matrix4x4 RagdollPart::GetLocalFrame(const RagdollPartState* states) const
{
    return Inverted(GetUnrotatedWorld(states));
}

Vector3 RagdollPart::GetBasisLocal(int attachment) const
{
    // What GetLocalFrame would give for this attachment while the joint rotation is identity,
    // hence a reference for the directions solved later.
    return mJointRotationInverse.TransformPoint(mAttachments[attachment].mLocalPosition);
}

void RagdollPart::UpdateJointWorld(RagdollPartState* states) const
{
    RagdollPartState& state = states[mStateIndex];
    state.mWorld = mJointRotationInverse * state.mRotation * GetUnrotatedWorld(states);
}

void RagdollPart::BaseBind(const RagdollBindPose& pose, const RagdollPartState* states, RagdollBoneBinding* bindings)
{
    DROVMARK_ASSERT(mBone >= 0 && mBone < pose.mBoneCount);
    const Matrix4x4& world = states[mStateIndex].mWorld;
    mBoneOffset = world * Inverted(pose.mBoneMatrices[mBone]);
    Matrix4x4 worldInverse = Inverted(world);
    // A bone belongs to this part when the walk up its parents reaches mBone. The children bind
    // afterwards and overwrite the entries of their own subtrees, which leaves the deepest part in
    // place. Bones outside the subtree keep what they had.
    for (int bone = 0; bone < pose.mBoneCount; ++bone)
    {
        // Bounded by the bone count, so a parent table with a cycle cannot hang the walk.
        int link = bone;
        for (int step = 0; step <= pose.mBoneCount && link != kNoParentBone && link != mBone; ++step)
        {
            link = link < pose.mBoneCount ? pose.mParentIndices[link] : kNoParentBone;
        }
        if (link != mBone)
        {
            continue;
        }
        RagdollBoneBinding& binding = bindings[bone];
        binding.mPart.Reset(this);
        binding.mOffset = pose.mBoneMatrices[bone] * worldInverse;
    }
    for (const Counted<RagdollPart>& child : mChildren)
    {
        child->Bind(pose, states, bindings);
    }
}

// Has to stay empty: UpdateTree calls it right after the solve has set the world, and
// UpdateWorldTree relies on it to keep the world stored by the builder.
void RagdollRootPart::UpdateWorld(RagdollPartState*) const {}

void RagdollRootPart::SolveFromParticles(const RagdollParticle* particles, RagdollPartState* states) const
{
    DROVMARK_ASSERT(mAttachments.GetCount() >= kRootParticles);
    Vector3 q[kRootParticles];
    for (int i = 0; i < kRootParticles; ++i)
    {
        q[i] = particles[mAttachments[i].mParticle].mCurrent;
    }
    Vector3 centre = (q[0] + q[1] + q[2] + q[3]) * 0.25f;
    Matrix4x4 fitted = FrameFromForwardSide(q[1] - q[0], q[2] - q[3], centre);
    // If the particles moved rigidly by some W, fitted is their bind-time frame times W, and the
    // product leaves exactly W. A distorted set still gives a rigid frame.
    states[mStateIndex].mWorld = mParticleFrameInverse * fitted;
}

void RagdollRootPart::Bind(const RagdollBindPose& pose, const RagdollPartState* states, RagdollBoneBinding* bindings)
{
    BaseBind(pose, states, bindings);
    DROVMARK_ASSERT(mAttachments.GetCount() >= kRootParticles);
    Vector3 q[kRootParticles];
    for (int i = 0; i < kRootParticles; ++i)
    {
        q[i] = mAttachments[i].mLocalPosition;
    }
    Vector3 centre = (q[0] + q[1] + q[2] + q[3]) * 0.25f;
    mParticleFrameInverse = Inverted(FrameFromForwardSide(q[1] - q[0], q[2] - q[3], centre));
}

void RagdollJoint::UpdateWorld(RagdollPartState* states) const
{
    UpdateJointWorld(states);
}

void RagdollHingeJoint::SolveFromParticles(const RagdollParticle* particles, RagdollPartState* states) const
{
    DROVMARK_ASSERT(mAttachments.GetCount() >= 1);
    Vector3 local = GetLocalFrame(states).TransformPoint(particles[mAttachments[0].mParticle].mCurrent);
    Vector2 u(local.x, local.y);
    const Vector2& r = mReferenceDirection;
    float lengths = r.Length() * u.Length();
    if (!(lengths > 0.0f))
    {
        return;
    }
    float angle = AcosClamped(Vector2::Dot(r, u) / lengths);
    // The arc cosine gives only 0 to 180 degrees; the cross product tells the side. With r = (1,
    // 0) and u = (0, -1) the dot product is 0 and the cross product -1, so the angle is -90
    // degrees, which limits of 0 to 90 then raise to 0.
    if (Vector2::Cross(r, u) < 0.0f)
    {
        angle = -angle;
    }
    if (angle < mLimit1)
    {
        angle = mLimit1;
    }
    if (angle > mLimit2)
    {
        angle = mLimit2;
    }
    Matrix4x4 rotation;
    rotation.SetRotationZ(angle);
    states[mStateIndex].mRotation = rotation;
}

void RagdollHingeJoint::Bind(const RagdollBindPose& pose, const RagdollPartState* states, RagdollBoneBinding* bindings)
{
    BaseBind(pose, states, bindings);
    DROVMARK_ASSERT(mAttachments.GetCount() >= 1);
    Vector3 local = GetBasisLocal(0);
    mReferenceDirection = Vector2(local.x, local.y);
}

void RagdollPairJoint::SolveFromParticles(const RagdollParticle* particles, RagdollPartState* states) const
{
    DROVMARK_ASSERT(mAttachments.GetCount() >= 2);
    Matrix4x4 local = GetLocalFrame(states);
    Vector3 a = local.TransformPoint(particles[mAttachments[0].mParticle].mCurrent);
    Vector3 b = local.TransformPoint(particles[mAttachments[1].mParticle].mCurrent);
    // The stored inverse undoes the pair frame of bind time, so the product is the turn from then
    // to now. a + b lies in the particles' plane and the cross product is normal to it.
    Matrix4x4 rotation = mPairFrameInverse * BasisFromForwardUp(a + b, Vector3::Cross(a, b));
    Matrix4x4 twist = LimitSwing(rotation, mLimit2);
    LimitTwist(rotation, twist, mLimit1);
    states[mStateIndex].mRotation = rotation;
}

void RagdollPairJoint::Bind(const RagdollBindPose& pose, const RagdollPartState* states, RagdollBoneBinding* bindings)
{
    BaseBind(pose, states, bindings);
    DROVMARK_ASSERT(mAttachments.GetCount() >= 2);
    Vector3 a = GetBasisLocal(0);
    Vector3 b = GetBasisLocal(1);
    mPairFrameInverse = Inverted(BasisFromForwardUp(a + b, Vector3::Cross(a, b)));
}

void RagdollSwivelJoint::SolveFromParticles(const RagdollParticle* particles, RagdollPartState* states) const
{
    DROVMARK_ASSERT(mAttachments.GetCount() >= 1);
    RagdollPartState& state = states[mStateIndex];
    Matrix4x4 local = GetLocalFrame(states);
    Vector3 a = local.TransformPoint(particles[mAttachments[0].mParticle].mCurrent);
    Vector3 hint(1.0f, 0.0f, 0.0f);
    if (mTwistParticle != kNoTwistParticle)
    {
        // Points from the part's own particle to the one further down the limb. A straight limb
        // makes this nearly parallel to a, which the test below catches.
        hint = (local.TransformPoint(particles[mTwistParticle].mCurrent) - a) * mTwistFactor;
    }
    Matrix4x4 rotation = BasisFromForwardSide(hint, a);
    Matrix4x4 twist = LimitSwing(rotation, mLimit2);
    Vector3 z = rotation.GetRow3(2);
    float along = Vector3::Dot(hint, z);
    // Compares squared cosines, which needs no root or division. Squaring treats 175 degrees off
    // the axis like 5, and a zero hint takes the other branch because 0 < 0 is false.
    if (along * along < kTwistHintCosineSquared * hint.LengthSquared())
    {
        LimitTwist(rotation, twist, mLimit1);
    }
    else
    {
        // Keeps the old X axis, squared up against the new Z, so the limb can still swing while
        // its twist is undefined.
        rotation = BasisFromForwardSide(state.mRotation.GetRow3(0), z);
    }
    state.mRotation = rotation;
}

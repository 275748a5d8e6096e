/*
 * Checks how ragdoll joints turn particle positions into a clamped rotation, and how skeleton
 * bones are bound to the parts of a tree. JointFixture hangs one joint under a parent that stays
 * at identity and attaches particles at their rest places; a test then moves the particles, solves
 * through the parent and reads the joint's rotation from its state. The states last from one solve
 * to the next, which lets a joint keep its former angle when the particles give none. The bone
 * test builds its two-part tree by hand instead. In matrix products the left factor is applied
 * first.
 */
#include "anim/ragdoll/RagdollPart.h"

#include "anim/ragdoll/RagdollFrame.h"
#include "tests/anim/ragdoll/RagdollTestSupport.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <vector>

namespace
{

// A parent part at the origin (a plain part: no solve, its world stays identity) with one joint hung from it; the
// joint basis is the identity (forward Z, hint Y), so joint-basis coordinates are the parent's.
class JointFixture
{
public:
    // The caller passes a new joint and does not release it: the parent's reference keeps it
    // alive. The points in attached are in the joint's own space; position is where the joint sits
    // on the parent.
    explicit JointFixture(RagdollPart* joint, const std::vector<Vector3>& attached, const Vector3& position = Vector3())
        : mJoint(joint)
    {
        mParent->AddRef();
        mParent->SetStateIndex(0);
        mJoint->SetStateIndex(1);
        mJoint->AttachJoint(mParent, position, Vector3(0, 0, 1), Vector3(0, 1, 0));
        mStates.resize(2);
        // Fills the joint's state first, because the loop below uses that world matrix to put each
        // particle at its rest place.
        mJoint->UpdateWorld(mStates.data());
        for (const Vector3& local : attached)
        {
            mJoint->Attach(local, static_cast<int>(mParticles.size()));
            RagdollParticle particle;
            particle.mCurrent = mStates[1].mWorld.TransformPoint(local);
            mParticles.push_back(particle);
        }
        const uint8_t parents[1] = {255};
        Matrix4x4 bone = Matrix4x4::Identity;
        RagdollBindPose pose{parents, &bone, 1};
        RagdollBoneBinding binding;
        mParent->Bind(pose, mStates.data(), &binding);
    }
    ~JointFixture() { mParent->Release(); }
    JointFixture(const JointFixture&) = delete;
    JointFixture& operator=(const JointFixture&) = delete;

    // Moves the attached particles as the rotation (about the joint position) would, then solves.
    void TurnParticlesAndSolve(const Matrix4x4& rotation)
    {
        for (int i = 0; i < mJoint->GetAttachments().GetCount(); ++i)
        {
            const RagdollAttachment& attachment = mJoint->GetAttachments()[i];
            // Starts from the local rest position each time, so turns do not add up between calls.
            // A hinge particle at (0, -0.4, 0) under a joint at z = -0.5, turned 30 degrees about
            // Z, lands at about (0.2, -0.346, -0.5).
            mParticles[attachment.mParticle].mCurrent =
                (rotation * mJoint->GetJointFrame()).TransformPoint(attachment.mLocalPosition);
        }
        Solve();
    }
    void Solve()
    {
        // UpdateTree derives the state from the particles, then PlaceParticles moves the particles
        // to fit that state. Swapped, the particles would be put back to the former pose before
        // being read.
        mParent->UpdateTree(mParticles.data(), mStates.data());
        mParent->PlaceParticles(mParticles.data(), mStates.data());
    }
    const Matrix4x4& Rotation() const { return mStates[1].mRotation; }

    RagdollPart* mParent = new RagdollPart();
    RagdollPart* mJoint;
    std::vector<RagdollPartState> mStates;
    std::vector<RagdollParticle> mParticles;
};

// The hinge angle of a rotation about Z.
float HingeAngle(const Matrix4x4& rotation)
{
    // Row 0 is where the X axis goes, (cos, sin, 0): for 30 degrees, atan2(0.5, 0.866) gives 30
    // back with its sign.
    return std::atan2(rotation(0, 1), rotation(0, 0));
}
} // namespace

// The turn axis is at right angles to the joint's Z, so this is pure swing without twist. The 10
// degrees too many are cut off about the same diagonal axis, so the direction of the bend is kept.
TEST(RagdollPart, PairJointBentFortyDegreesWithAThirtyDegreeLimitComesOutAtThirty)
{
    auto* pair = new RagdollPairJoint();
    pair->SetLimits(Radians(30), Radians(30));
    JointFixture fixture(pair, {Vector3(-0.2f, 0.0f, -1.0f), Vector3(0.2f, 0.0f, -1.0f)});
    // At rest the pair solves to no rotation.
    fixture.Solve();
    ExpectMatrixNear(fixture.Rotation(), Matrix4x4::Identity);

    const Vector3 axis = Vector3(1.0f, 1.0f, 0.0f) * (1.0f / std::sqrt(2.0f));
    fixture.TurnParticlesAndSolve(RotationAboutAxis(axis, Radians(40)));
    ExpectMatrixNear(fixture.Rotation(), RotationAboutAxis(axis, Radians(30)));
    // The particles are placed back where the clamped joint holds them.
    ExpectNear(fixture.mParticles[0].mCurrent,
               RotationAboutAxis(axis, Radians(30)).TransformPoint(Vector3(-0.2f, 0, -1)));
    ExpectNear(fixture.mParticles[1].mCurrent,
               RotationAboutAxis(axis, Radians(30)).TransformPoint(Vector3(0.2f, 0, -1)));
}

// The midpoint of the pair, (0, 0, -1), lies on the twist axis and stays put; just the line
// between the particles turns, so 50 degrees of twist comes out as 30 with no swing added.
TEST(RagdollPart, PairJointTwistIsClampedToItsTwistLimit)
{
    auto* pair = new RagdollPairJoint();
    pair->SetLimits(Radians(30), Radians(30));
    JointFixture fixture(pair, {Vector3(-0.2f, 0.0f, -1.0f), Vector3(0.2f, 0.0f, -1.0f)});
    Matrix4x4 twist;
    twist.SetRotationZ(Radians(50));
    fixture.TurnParticlesAndSolve(twist);
    Matrix4x4 expected;
    expected.SetRotationZ(Radians(30));
    ExpectMatrixNear(fixture.Rotation(), expected);
}

TEST(RagdollPart, HingeAngleIsMeasuredFromTheBindDirectionAndClamped)
{
    struct Case
    {
        const char* name;
        float turnDegrees;
        float limit1Degrees;
        float limit2Degrees;
        float expectedDegrees;
    };
    const Case cases[] = {
        {"within the limits", 30, -90, 90, 30},
        {"the other way", -30, -90, 90, -30},
        {"above limit 2", 60, -90, 45, 45},
        {"below limit 1", -60, -20, 90, -20},
        {"on the reference, limits above 0", 0, 10, 90, 10},
        {"opposite the reference becomes limit 2", 180, -90, 120, 120},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        auto* hinge = new RagdollHingeJoint();
        hinge->SetLimits(Radians(c.limit1Degrees), Radians(c.limit2Degrees));
        JointFixture fixture(hinge, {Vector3(0.0f, -0.4f, 0.0f)}, Vector3(0.0f, 0.0f, -0.5f));
        EXPECT_NEAR(hinge->GetReferenceDirection().x, 0.0f, 1e-6f);
        EXPECT_NEAR(hinge->GetReferenceDirection().y, -0.4f, 1e-6f);
        Matrix4x4 turn;
        turn.SetRotationZ(Radians(c.turnDegrees));
        // The sign matters: read as 180 the angle clamps to 120, but read as just above -180 it
        // would clamp to -90.
        if (c.turnDegrees == 180)
        {
            // Exactly opposite: sin(pi) in floats would tip the particle to one side.
            turn = Matrix4x4(-1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
        }
        fixture.TurnParticlesAndSolve(turn);
        EXPECT_NEAR(HingeAngle(fixture.Rotation()), Radians(c.expectedDegrees), 1e-4f);
    }
}

TEST(RagdollPart, HingeParticleOnTheAxisKeepsThePreviousAngle)
{
    auto* hinge = new RagdollHingeJoint();
    hinge->SetLimits(Radians(-90), Radians(90));
    JointFixture fixture(hinge, {Vector3(0.0f, -0.4f, 0.0f)});
    Matrix4x4 turn;
    turn.SetRotationZ(Radians(25));
    fixture.TurnParticlesAndSolve(turn);
    // On the hinge's own Z axis the particle has no direction across it, so no angle can be
    // measured and the 25 degrees already in the state must stand.
    fixture.mParticles[0].mCurrent = Vector3(0.0f, 0.0f, 0.3f);
    fixture.Solve();
    EXPECT_NEAR(HingeAngle(fixture.Rotation()), Radians(25), 1e-5f);
    EXPECT_TRUE(IsFinite(fixture.mStates[1].mWorld));
}

TEST(RagdollPart, SwivelPointsAtItsParticleAndFollowsItsTwistParticle)
{
    auto* swivel = new RagdollSwivelJoint();
    // The first limit bounds the twist and the second the swing: in the cases below a twist of 70
    // is cut to 40 and a swing of 100 to 80.
    swivel->SetLimits(Radians(40), Radians(80));
    // The limb along +Z, with a bent lower part whose tip (particle 1) gives the twist toward +X.
    JointFixture fixture(swivel, {Vector3(0.0f, 0.0f, 0.5f), Vector3(0.3f, 0.0f, 0.8f)});
    swivel->SetTwist(1, 1.0f);
    fixture.Solve();
    ExpectMatrixNear(fixture.Rotation(), Matrix4x4::Identity);

    struct Case
    {
        const char* name;
        Matrix4x4 turn;
        Matrix4x4 expected;
    };
    Matrix4x4 swing60 = RotationAboutAxis(Vector3(1, 0, 0), Radians(60));
    Matrix4x4 swing100 = RotationAboutAxis(Vector3(1, 0, 0), Radians(100));
    Matrix4x4 swing80 = RotationAboutAxis(Vector3(1, 0, 0), Radians(80));
    Matrix4x4 twist20, twist70, twist40;
    twist20.SetRotationZ(Radians(20));
    twist70.SetRotationZ(Radians(70));
    twist40.SetRotationZ(Radians(40));
    const Case cases[] = {
        {"swing within the limit", swing60, swing60},
        {"swing above the limit", swing100, swing80},
        {"twist within the limit", twist20, twist20},
        {"twist above the limit", twist70, twist40},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        fixture.TurnParticlesAndSolve(c.turn);
        ExpectMatrixNear(fixture.Rotation(), c.expected, 1e-4f);
    }
}

TEST(RagdollPart, SwivelWhoseTwistParticleLinesUpWithItsLimbKeepsThePreviousTwist)
{
    auto* swivel = new RagdollSwivelJoint();
    swivel->SetLimits(Radians(75), Radians(80));
    // The lower part straight on: the twist particle lies on the limb's axis.
    JointFixture fixture(swivel, {Vector3(0.0f, 0.0f, 0.5f), Vector3(0.0f, 0.0f, 0.9f)});
    swivel->SetTwist(1, -1.0f);
    Matrix4x4 previous;
    previous.SetRotationZ(Radians(30));
    // Gives the joint a past by hand. With both particles on the Z axis nothing shows the twist,
    // and 30 is below the limit of 75, so it must come out untouched.
    fixture.mStates[1].mRotation = previous;
    fixture.Solve();
    ExpectMatrixNear(fixture.Rotation(), previous, 1e-5f);
}

TEST(RagdollPart, BonesBindToTheDeepestPartOverThem)
{
    // Bones: 0 above everything, 1 the root part's bone, 2 the joint's bone, 3 under 2, 4 under 1, 5 alone.
    const uint8_t parents[] = {255, 0, 1, 2, 1, 255};
    Matrix4x4 matrices[6];
    for (int bone = 0; bone < 6; ++bone)
    {
        matrices[bone] = Matrix4x4::Identity;
        matrices[bone].SetTranslation(Vector3(0.0f, 0.0f, float(bone)));
    }
    RagdollPart* root = new RagdollPart();
    root->AddRef();
    root->SetBone(1);
    auto* joint = new RagdollJoint();
    joint->SetStateIndex(1);
    joint->SetBone(2);
    joint->AttachJoint(root, Vector3(0.0f, 0.0f, 1.0f), Vector3(0, 0, 1), Vector3(0, 1, 0));
    RagdollPartState states[2];
    // Bind needs the worlds, since offsets are measured against them: the joint's world is at z =
    // 1, so bone 3 at z = 3 gets an offset of 2.
    root->UpdateWorldTree(states);
    RagdollBoneBinding bindings[6];
    root->Bind(RagdollBindPose{parents, matrices, 6}, states, bindings);

    RagdollPart* expected[6] = {nullptr, root, joint, joint, root, nullptr};
    for (int bone = 0; bone < 6; ++bone)
    {
        SCOPED_TRACE(bone);
        EXPECT_EQ(bindings[bone].mPart, expected[bone]);
        if (bindings[bone].mPart != nullptr)
        {
            // The offset carries the part's bind world back to the bone's matrix.
            Matrix4x4 world = states[bindings[bone].mPart->GetStateIndex()].mWorld;
            ExpectMatrixNear(bindings[bone].mOffset * world, matrices[bone]);
        }
    }
    // GetBoneOffset goes the other way, from the bone to the part: -1 along Z from bone 2 at z = 2
    // gives the joint's world at z = 1.
    ExpectMatrixNear(joint->GetBoneOffset() * matrices[2], states[1].mWorld);
    // One reference per binding, plus the parent's on the joint and the test's on the root.
    EXPECT_EQ(root->GetReferenceCount(), 3);
    EXPECT_EQ(joint->GetReferenceCount(), 3);
    for (RagdollBoneBinding& binding : bindings)
    {
        // Assigning null gives the counted reference back: bones 1 and 4 let go of the root, bones
        // 2 and 3 of the joint, so each count drops from 3 to 1.
        binding.mPart = nullptr;
    }
    EXPECT_EQ(root->GetReferenceCount(), 1);
    EXPECT_EQ(joint->GetReferenceCount(), 1);
    root->Release();
}

/*
 * Builds one body from the tables below and a skeleton's bind pose, then steps ragdolls of it. The
 * build order is fixed: joints give the particles their positions, part worlds carry them into the
 * rest pose, sticks measure them, and binding reads the attachments. Step integrates the
 * particles, corrects them along the sticks, fits the parts to them, collides them and writes the
 * bone matrices. Instances share the built data, which Step does not change; what moves lives in
 * the instance. A null mRoot means unbuilt, and Step then refuses.
 */
#include "anim/ragdoll/RagdollResource.h"

#include "anim/ragdoll/RagdollFrame.h"
#include "anim/ragdoll/RagdollInstance.h"
#include "anim/skeletal/Skeleton.h"
#include "base/math/Box.h"
#include "base/system/Assert.h"
#include "base/system/Report.h"
#include "core/object/AttributeTypes.h"
#include "core/object/GlobalContext.h"
#include "core/object/ListAttributes.h"
#include "core/object/MsgBase.h"
#include "core/world/CollisionInterface.h"

#include <algorithm>
#include <cmath>

DROVMARK_DEFINE_CLASS(RagdollResource, Resource)
{
    DROVMARK_MESSAGE_HANDLER(MsgInit, OnInit);
    DROVMARK_ATTRIBUTE_CATEGORY("General");
    DROVMARK_RESOURCE_REFERENCE_ATTRIBUTE("Skeleton", Skeleton, DROVMARK_ACCESSORS(GetSkeleton, SetSkeleton));
    DROVMARK_LIST_ATTRIBUTE(MatrixListAttribute, "RagdollPoseMatrices", DROVMARK_MEMBER(mPoseMatrices));
    // Each of these names must be found in the skeleton, or Build refuses the whole ragdoll; no
    // part is optional.
    DROVMARK_ATTRIBUTE(StringAttribute, "UpperBodyBone", DROVMARK_MEMBER(mUpperBodyBone), String());
    DROVMARK_ATTRIBUTE(StringAttribute, "HeadBone", DROVMARK_MEMBER(mHeadBone), String());
    DROVMARK_ATTRIBUTE(StringAttribute, "LeftUpperArmBone", DROVMARK_MEMBER(mLeftUpperArmBone), String());
    DROVMARK_ATTRIBUTE(StringAttribute, "LeftLowerArmBone", DROVMARK_MEMBER(mLeftLowerArmBone), String());
    DROVMARK_ATTRIBUTE(StringAttribute, "LeftHandBone", DROVMARK_MEMBER(mLeftHandBone), String());
    DROVMARK_ATTRIBUTE(StringAttribute, "RightUpperArmBone", DROVMARK_MEMBER(mRightUpperArmBone), String());
    DROVMARK_ATTRIBUTE(StringAttribute, "RightLowerArmBone", DROVMARK_MEMBER(mRightLowerArmBone), String());
    DROVMARK_ATTRIBUTE(StringAttribute, "RightHandBone", DROVMARK_MEMBER(mRightHandBone), String());
    DROVMARK_ATTRIBUTE(StringAttribute, "LowerBodyBone", DROVMARK_MEMBER(mLowerBodyBone), String());
    DROVMARK_ATTRIBUTE(StringAttribute, "LeftUpperLegBone", DROVMARK_MEMBER(mLeftUpperLegBone), String());
    DROVMARK_ATTRIBUTE(StringAttribute, "LeftLowerLegBone", DROVMARK_MEMBER(mLeftLowerLegBone), String());
    DROVMARK_ATTRIBUTE(StringAttribute, "LeftFootBone", DROVMARK_MEMBER(mLeftFootBone), String());
    DROVMARK_ATTRIBUTE(StringAttribute, "RightUpperLegBone", DROVMARK_MEMBER(mRightUpperLegBone), String());
    DROVMARK_ATTRIBUTE(StringAttribute, "RightLowerLegBone", DROVMARK_MEMBER(mRightLowerLegBone), String());
    DROVMARK_ATTRIBUTE(StringAttribute, "RightFootBone", DROVMARK_MEMBER(mRightFootBone), String());
}

// Indexed by part number, so the entries have to follow the order of the part constants: FindBones
// fills bones[part] from entry part, and BuildParts reads it back by constant.
String RagdollResource::*const RagdollResource::kBoneNames[kRagdollPartCount] = {
    &RagdollResource::mUpperBodyBone,     &RagdollResource::mLowerBodyBone,     &RagdollResource::mHeadBone,
    &RagdollResource::mLeftUpperLegBone,  &RagdollResource::mLeftLowerLegBone,  &RagdollResource::mLeftFootBone,
    &RagdollResource::mRightUpperLegBone, &RagdollResource::mRightLowerLegBone, &RagdollResource::mRightFootBone,
    &RagdollResource::mLeftUpperArmBone,  &RagdollResource::mLeftLowerArmBone,  &RagdollResource::mLeftHandBone,
    &RagdollResource::mRightUpperArmBone, &RagdollResource::mRightLowerArmBone, &RagdollResource::mRightHandBone,
};

namespace
{
constexpr const char* kReportCategory = "Ragdoll";

// The simulation's constants, per step of the fixed rate the dead bodies run at.
constexpr float kVelocityDamping = 0.95f;
// This exact single-precision value, which is not the float nearest -0.0436.
constexpr float kGravityPerStep = -0.043600008f;
// Correcting one stick disturbs those that share its ends, so the passes repeat to spread the
// error.
constexpr int kRelaxationPasses = 3;
constexpr float kStickTolerance = 0.001f;
// Gravity alone moves a still particle 0.0436 in a step, twice the rest distance of 0.0218, so one
// released without support does not count as resting in its first step.
constexpr float kRestDistanceSquared = 0.00047524f; // 0.0218 squared
constexpr float kContactPushOut = 0.001f;
constexpr float kGatherMargin = 0.001f;

// Joint limits in radians.
constexpr float kDegrees10 = 0.1745329f;
constexpr float kDegrees20 = 0.3490659f;
constexpr float kDegrees30 = 0.5235988f;
constexpr float kDegrees45 = 0.7853982f;
constexpr float kDegrees75 = 1.308997f;
constexpr float kDegrees80 = 1.396264f;
constexpr float kDegrees90 = 1.570796f;
constexpr float kDegrees120 = 2.094395f;
// The legs hang splayed by this angle from their hips.
constexpr float kLegSplay = kDegrees30;

constexpr float kLargeSphere = 0.1f;
constexpr float kSmallSphere = 0.05f;
// The positions of the particles that only give the head, the feet and the hands their direction.
constexpr Vector3 kHeadTop(0.0f, 0.0f, 0.25f);
constexpr Vector3 kToe(0.0f, 0.25f, 0.0f);
constexpr Vector3 kLeftFingerTip(-0.15f, 0.0f, 0.0f);
constexpr Vector3 kRightFingerTip(0.15f, 0.0f, 0.0f);

// Below this the 3x3 part of a pose matrix has no usable inverse.
constexpr float kSmallestDeterminant = 1e-12f;

// A "use the rest distance" stick length.
constexpr float kRestLength = -1.0f;

constexpr Vector3 kAxisX(1.0f, 0.0f, 0.0f);
constexpr Vector3 kAxisY(0.0f, 1.0f, 0.0f);
constexpr Vector3 kAxisZ(0.0f, 0.0f, 1.0f);

// How each joint hangs from its parent. The joint position is made from d, the offset from the parent's bone to the
// part's own bone in the bind pose.
enum JointPlacement
{
    kPlaceZ,       // (0, 0, d.z)
    kPlaceXZ,      // (d.x, 0, d.z)
    kPlaceX,       // (d.x, 0, 0)
    kPlaceSplayed, // (0, 0, w.z) with w = d x RotY(splay): the leg's own axis, which hangs splayed
};

enum JointKind
{
    kPair,
    kSwivel,
    kHinge,
};

// A row's parent has to be the root or appear in an earlier row, since BuildParts attaches each
// part to one it has already made.
struct JointRow
{
    int mPart;
    JointKind mKind;
    int mParent;
    JointPlacement mPlacement;
    float mSplay;
    // Both directions are in the parent's axes; the forward one becomes the joint's Z, about which
    // a hinge turns.
    Vector3 mForward;
    Vector3 mHint;
    // Lower and upper angle for a hinge, twist and swing for the other kinds. The left lower leg
    // turns about -X from 0 to 90 degrees and the right about +X from -90 to 0, which is the same
    // bend.
    float mLimit1;
    float mLimit2;
};

// Every joint in state-index order (the root, state 0, is not a joint).
const JointRow kJoints[] = {
    {kRagdollLowerBody, kPair, kRagdollUpperBody, kPlaceZ, 0.0f, kAxisZ, kAxisX, kDegrees30, kDegrees30},
    {kRagdollHead, kSwivel, kRagdollUpperBody, kPlaceZ, 0.0f, kAxisZ, kAxisX, kDegrees45, kDegrees45},
    {kRagdollLeftUpperLeg, kSwivel, kRagdollLowerBody, kPlaceXZ, 0.0f, -kAxisZ, -kAxisX, kDegrees75, kDegrees30},
    {kRagdollLeftLowerLeg, kHinge, kRagdollLeftUpperLeg, kPlaceSplayed, -kLegSplay, -kAxisX, kAxisZ, 0.0f, kDegrees90},
    {kRagdollLeftFoot, kHinge, kRagdollLeftLowerLeg, kPlaceSplayed, -kLegSplay, -kAxisX, kAxisZ, -kDegrees20,
     kDegrees45},
    {kRagdollRightUpperLeg, kSwivel, kRagdollLowerBody, kPlaceXZ, 0.0f, -kAxisZ, kAxisX, kDegrees75, kDegrees30},
    {kRagdollRightLowerLeg, kHinge, kRagdollRightUpperLeg, kPlaceSplayed, kLegSplay, kAxisX, kAxisZ, -kDegrees90, 0.0f},
    {kRagdollRightFoot, kHinge, kRagdollRightLowerLeg, kPlaceSplayed, kLegSplay, kAxisX, kAxisZ, -kDegrees45,
     kDegrees20},
    {kRagdollLeftUpperArm, kSwivel, kRagdollUpperBody, kPlaceXZ, 0.0f, -kAxisX, kAxisZ, kDegrees75, kDegrees80},
    {kRagdollLeftLowerArm, kHinge, kRagdollLeftUpperArm, kPlaceX, 0.0f, kAxisZ, -kAxisY, -kDegrees120, 0.0f},
    {kRagdollLeftHand, kSwivel, kRagdollLeftLowerArm, kPlaceX, 0.0f, -kAxisX, kAxisZ, kDegrees10, kDegrees45},
    {kRagdollRightUpperArm, kSwivel, kRagdollUpperBody, kPlaceXZ, 0.0f, kAxisX, kAxisZ, kDegrees75, kDegrees80},
    {kRagdollRightLowerArm, kHinge, kRagdollRightUpperArm, kPlaceX, 0.0f, kAxisZ, -kAxisY, 0.0f, kDegrees120},
    {kRagdollRightHand, kSwivel, kRagdollRightLowerArm, kPlaceX, 0.0f, kAxisX, kAxisZ, kDegrees10, kDegrees45},
};

// A particle at the joint position of a child part, or at a fixed position in its part.
struct ParticleRow
{
    int mPart;
    int mJointOf; // the part whose joint position it takes, or -1
    Vector3 mLocalPosition;
};

constexpr int kNoJoint = -1;

// The row number is the particle index that the tables below use as a plain number, so adding or
// moving a row shifts their meaning. Row order also fixes the attachment order within a part: the
// first four rows are the points the root is fitted to, arm joint to arm joint for one direction
// and lower body to head for the other.
const ParticleRow kParticles[RagdollResource::kParticleCount] = {
    {kRagdollUpperBody, kRagdollLeftUpperArm, Vector3()},
    {kRagdollUpperBody, kRagdollRightUpperArm, Vector3()},
    {kRagdollUpperBody, kRagdollHead, Vector3()},
    {kRagdollUpperBody, kRagdollLowerBody, Vector3()},
    {kRagdollLowerBody, kRagdollLeftUpperLeg, Vector3()},
    {kRagdollLowerBody, kRagdollRightUpperLeg, Vector3()},
    {kRagdollHead, kNoJoint, kHeadTop},
    {kRagdollLeftUpperLeg, kRagdollLeftLowerLeg, Vector3()},
    {kRagdollLeftLowerLeg, kRagdollLeftFoot, Vector3()},
    {kRagdollLeftFoot, kNoJoint, kToe},
    {kRagdollRightUpperLeg, kRagdollRightLowerLeg, Vector3()},
    {kRagdollRightLowerLeg, kRagdollRightFoot, Vector3()},
    {kRagdollRightFoot, kNoJoint, kToe},
    {kRagdollLeftUpperArm, kRagdollLeftLowerArm, Vector3()},
    {kRagdollLeftLowerArm, kRagdollLeftHand, Vector3()},
    {kRagdollLeftHand, kNoJoint, kLeftFingerTip},
    {kRagdollRightUpperArm, kRagdollRightLowerArm, Vector3()},
    {kRagdollRightLowerArm, kRagdollRightHand, Vector3()},
    {kRagdollRightHand, kNoJoint, kRightFingerTip},
};

// The swivels whose twist follows a particle further down the limb.
struct TwistRow
{
    int mPart;
    int mParticle;
    float mFactor;
};

// Particle 7 is the left upper leg's own and 8 lies at the foot joint, so a bent knee shows how
// the upper leg is twisted. A factor of -1 reverses the direction. The part has to be a swivel,
// since BuildParticles casts without a check.
const TwistRow kTwists[] = {
    {kRagdollLeftUpperLeg, 8, 1.0f},
    {kRagdollRightUpperLeg, 11, -1.0f},
    {kRagdollLeftUpperArm, 14, -1.0f},
    {kRagdollRightUpperArm, 17, 1.0f},
};

// The first six sticks join every pair of particles 0 to 3 and brace the upper body; the next
// three tie in the hips, and the rest run out to the head and down the limbs. Particles 9, 12, 15
// and 18, the toes and finger tips, have no stick: their own motion and their part's frame move
// them.
const int kStickEnds[RagdollResource::kStickCount][2] = {
    {0, 1}, {0, 2}, {0, 3}, {1, 2},  {1, 3},   {3, 2},  {3, 4},   {3, 5},  {4, 5},
    {2, 6}, {4, 7}, {7, 8}, {5, 10}, {10, 11}, {0, 13}, {13, 14}, {1, 16}, {16, 17},
};

struct SphereRow
{
    int mParticle;
    float mRadius;
};

// The four particles without a stick have no sphere either, so Collide does not sweep them.
const SphereRow kSpheres[RagdollResource::kSphereCount] = {
    {0, kLargeSphere},  {1, kLargeSphere},  {2, kLargeSphere},  {3, kLargeSphere},  {4, kLargeSphere},
    {5, kLargeSphere},  {6, kLargeSphere},  {7, kSmallSphere},  {8, kSmallSphere},  {10, kSmallSphere},
    {11, kSmallSphere}, {13, kSmallSphere}, {14, kSmallSphere}, {16, kSmallSphere}, {17, kSmallSphere},
};

Matrix4x4 Inverted(const Matrix4x4& m)
{
    Matrix4x4 inverse;
    m.InverseAffineInto(inverse);
    return inverse;
}

float Determinant3x3(const Matrix4x4& m)
{
    return m(0, 0) * (m(1, 1) * m(2, 2) - m(1, 2) * m(2, 1)) - m(0, 1) * (m(1, 0) * m(2, 2) - m(1, 2) * m(2, 0)) +
           m(0, 2) * (m(1, 0) * m(2, 1) - m(1, 1) * m(2, 0));
}
} // namespace

RagdollResource::RagdollResource()
{
    Clear();
}

RagdollResource::~RagdollResource()
{
    Clear();
    // Parts that bindings still hold outlive the tree dropped by Clear and go when these
    // references are given back.
    ReleaseBindings();
    SetSkeleton(nullptr, kAttributeReasonDefault);
}

uint32_t RagdollResource::GetMemorySize()
{
    size_t size = sizeof(*this) + sizeof(RagdollPartState) * size_t(mTemplateStates.GetCount()) +
                  sizeof(Vector3) * size_t(mRestPositions.GetCount()) +
                  sizeof(RagdollStick) * size_t(mSticks.GetCount()) +
                  sizeof(RagdollSphere) * size_t(mSpheres.GetCount()) +
                  sizeof(RagdollBoneBinding) * size_t(mBindings.GetCount()) +
                  sizeof(Matrix4x4) * size_t(mPoseMatrices.GetCount());
    return static_cast<uint32_t>(size);
}

// Does not rebuild: a built ragdoll keeps working from its own data until the next OnInit.
void RagdollResource::SetSkeleton(Skeleton* const& skeleton, int)
{
    mSkeleton.Reset(skeleton);
}

void RagdollResource::SetBoneName(int part, const String& name)
{
    DROVMARK_ASSERT(part >= 0 && part < kRagdollPartCount);
    this->*kBoneNames[part] = name;
}

RagdollPart* RagdollResource::GetPart(int stateIndex) const
{
    DROVMARK_ASSERT(stateIndex >= 0 && stateIndex < kRagdollPartCount);
    // mParts holds plain pointers into the tree, so they are handed out only while mRoot keeps it.
    return mRoot != nullptr ? mParts[stateIndex] : nullptr;
}

void RagdollResource::OnInit(MsgInit&)
{
    Clear();
    // Build has reported why it refused; the resource stays without a ragdoll.
    (void)Build();
}

void RagdollResource::Clear()
{
    // Drops the tree, but bindings left from an earlier build still hold counted references on
    // their parts until BindBones replaces them or ReleaseBindings drops them.
    mRoot = nullptr;
    for (RagdollPart*& part : mParts)
    {
        part = nullptr;
    }
    mTemplateStates.Clear(false);
    mSticks.Clear(false);
    mSpheres.Clear(false);
    mRestPositions.Clear(false);
    mLargestRadius = 0.0f;
}

bool RagdollResource::FindBones(int bones[kRagdollPartCount]) const
{
    for (int part = 0; part < kRagdollPartCount; ++part)
    {
        const String& name = this->*kBoneNames[part];
        bones[part] = mSkeleton->FindBone(name);
        if (bones[part] < 0)
        {
            ReportUnder(kReportCategory, "The skeleton of ragdoll resource \"%s\" has no bone \"%s\"",
                        GetName().GetText(), name.GetText());
            return false;
        }
    }
    return true;
}

bool RagdollResource::CheckPoseMatrices() const
{
    int boneCount = mSkeleton->GetBoneCount();
    if (mPoseMatrices.GetCount() < boneCount)
    {
        ReportUnder(kReportCategory, "Ragdoll resource \"%s\" has %d pose matrices for %d bones", GetName().GetText(),
                    mPoseMatrices.GetCount(), boneCount);
        return false;
    }
    for (int bone = 0; bone < boneCount; ++bone)
    {
        const Matrix4x4& m = mPoseMatrices[bone];
        // The negated comparison also refuses a NaN, which finite but huge entries can produce by
        // overflow. A uniform scale of 0.001 gives a determinant of 1e-9 and passes; an axis
        // scaled to 0 gives 0 and fails.
        if (!IsFinite(m) || !(std::fabs(Determinant3x3(m)) >= kSmallestDeterminant))
        {
            ReportUnder(kReportCategory, "Pose matrix %d of ragdoll resource \"%s\" cannot place a bone", bone,
                        GetName().GetText());
            return false;
        }
    }
    return true;
}

bool RagdollResource::Build()
{
    if (mSkeleton == nullptr || mSkeleton->GetBoneCount() == 0)
    {
        ReportUnder(kReportCategory, "Ragdoll resource \"%s\" has no skeleton with bones", GetName().GetText());
        return false;
    }
    int bones[kRagdollPartCount];
    if (!FindBones(bones) || !CheckPoseMatrices())
    {
        return false;
    }
    BuildParts(bones);
    mRoot->UpdateWorldTree(mTemplateStates.GetData());
    BuildParticles();
    BindBones();
    return true;
}

void RagdollResource::BuildParts(const int bones[kRagdollPartCount])
{
    // Only bone positions shape the parts. Bone rotations come in later, through the offsets
    // recorded by BindBones.
    auto position = [&](int part) { return mPoseMatrices[bones[part]].GetTranslation(); };

    mRoot.Reset(new RagdollRootPart());
    mRoot->SetBone(bones[kRagdollUpperBody]);
    mParts[kRagdollUpperBody] = mRoot.Get();
    mTemplateStates.SetCount(kRagdollPartCount);
    for (RagdollPartState& state : mTemplateStates)
    {
        state = RagdollPartState();
    }
    mTemplateStates[kRagdollUpperBody].mWorld.SetTranslation(position(kRagdollUpperBody));

    for (const JointRow& row : kJoints)
    {
        RagdollPart* part;
        switch (row.mKind)
        {
            case kPair:
                part = new RagdollPairJoint();
                break;
            case kSwivel:
                part = new RagdollSwivelJoint();
                break;
            case kHinge:
            default:
                part = new RagdollHingeJoint();
                break;
        }
        Vector3 d = position(row.mPart) - position(row.mParent);
        Vector3 at;
        switch (row.mPlacement)
        {
            case kPlaceZ:
                at = Vector3(0.0f, 0.0f, d.z);
                break;
            case kPlaceXZ:
                at = Vector3(d.x, 0.0f, d.z);
                break;
            case kPlaceX:
                at = Vector3(d.x, 0.0f, 0.0f);
                break;
            case kPlaceSplayed:
            default:
            {
                // Taking d.z alone would shorten a leg that hangs 30 degrees aside: an offset of
                // length 0.4 has a z of only about 0.346. Turning it first puts the length on the
                // leg's axis.
                Matrix4x4 splay;
                splay.SetRotationY(row.mSplay);
                at = Vector3(0.0f, 0.0f, splay.TransformDirection(d).z);
                break;
            }
        }
        part->SetStateIndex(row.mPart);
        part->AttachJoint(mParts[row.mParent], at, row.mForward, row.mHint);
        part->SetLimits(row.mLimit1, row.mLimit2);
        part->SetBone(bones[row.mPart]);
        mParts[row.mPart] = part;
        // The upper legs lean forward; their children's joint positions above are measured before that.
        if (row.mPart == kRagdollLeftFoot || row.mPart == kRagdollRightFoot)
        {
            Matrix4x4 lean;
            // The lean acts in the joint's own axes, which leaves the joint position alone. The
            // stored basis inverse is not changed, so an identity joint rotation now means a
            // leaning leg.
            lean.SetRotationX(-kDegrees30);
            mParts[row.mPart == kRagdollLeftFoot ? kRagdollLeftUpperLeg : kRagdollRightUpperLeg]->PreRotate(lean);
        }
    }
}

void RagdollResource::BuildParticles()
{
    for (const ParticleRow& row : kParticles)
    {
        // The parent's particle sits exactly on the child's pivot, so turning the child does not
        // move it.
        Vector3 local =
            row.mJointOf == kNoJoint ? row.mLocalPosition : mParts[row.mJointOf]->GetJointFrame().GetTranslation();
        AddParticle(mParts[row.mPart], local);
    }
    for (const TwistRow& row : kTwists)
    {
        static_cast<RagdollSwivelJoint*>(mParts[row.mPart])->SetTwist(row.mParticle, row.mFactor);
    }
    for (const auto& ends : kStickEnds)
    {
        AddStick(ends[0], ends[1], kRestLength);
    }
    for (const SphereRow& row : kSpheres)
    {
        AddSphere(row.mParticle, row.mRadius);
    }
}

void RagdollResource::BindBones()
{
    int boneCount = mSkeleton->GetBoneCount();
    ResizeBindings(boneCount);
    const Matrix4x4 rootInverse = Inverted(mTemplateStates[kRagdollUpperBody].mWorld);
    for (int bone = 0; bone < boneCount; ++bone)
    {
        RagdollBoneBinding& binding = mBindings[bone];
        // Every bone starts on the root, so one that is not under any part's bone still moves with
        // the body. Bind then overwrites the entries that have a deeper part.
        binding.mPart.Reset(mRoot.Get());
        binding.mOffset = mPoseMatrices[bone] * rootInverse;
    }
    RagdollBindPose pose;
    pose.mParentIndices = mSkeleton->GetParentIndices().GetData();
    pose.mBoneMatrices = mPoseMatrices.GetData();
    pose.mBoneCount = boneCount;
    mRoot->Bind(pose, mTemplateStates.GetData(), mBindings.GetData());
}

void RagdollResource::ResizeBindings(int count)
{
    // Bindings dropped give their parts back; new ones start empty.
    mBindings.SetCount(count);
}

void RagdollResource::ReleaseBindings()
{
    ResizeBindings(0);
    mBindings.Clear(false);
}

int RagdollResource::AddParticle(RagdollPart* part, const Vector3& localPosition)
{
    int index = mRestPositions.GetCount();
    mRestPositions.Add(mTemplateStates[part->GetStateIndex()].mWorld.TransformPoint(localPosition));
    part->Attach(localPosition, index);
    return index;
}

void RagdollResource::AddStick(int first, int second, float length)
{
    if (length < 0.0f)
    {
        length = (mRestPositions[second] - mRestPositions[first]).Length();
    }
    mSticks.Add({first, second, length});
}

void RagdollResource::AddSphere(int particle, float radius)
{
    mSpheres.Add({radius, particle});
    mLargestRadius = std::max(mLargestRadius, radius);
}

// Runs before Step writes anything, so a refused step leaves the ragdoll and the output as they
// were.
bool RagdollResource::CheckInstance(const RagdollInstance& instance) const
{
    if (mRoot == nullptr)
    {
        ReportUnder(kReportCategory, "Ragdoll resource \"%s\" is not built: its ragdoll does not move",
                    GetName().GetText());
        return false;
    }
    // The step indexes both arrays by the resource's particle and state numbers without further
    // checks, so the counts have to match.
    if (instance.mResource != this || instance.mParticles.GetCount() != mRestPositions.GetCount() ||
        instance.mStates.GetCount() != mTemplateStates.GetCount())
    {
        ReportUnder(kReportCategory, "A ragdoll of \"%s\" is not set up for it (%d particles, %d part states)",
                    GetName().GetText(), instance.mParticles.GetCount(), instance.mStates.GetCount());
        return false;
    }
    if (!IsFinite(instance.mTransform))
    {
        ReportUnder(kReportCategory, "A ragdoll of \"%s\" has a transform with a non-finite entry",
                    GetName().GetText());
        return false;
    }
    for (int i = 0; i < instance.mParticles.GetCount(); ++i)
    {
        const RagdollParticle& particle = instance.mParticles[i];
        // One bad position would spread along the sticks and through the part frames to the rest
        // of the body.
        if (!IsFinite(particle.mCurrent) || !IsFinite(particle.mPrevious))
        {
            ReportUnder(kReportCategory, "Particle %d of a ragdoll of \"%s\" is not at a finite position", i,
                        GetName().GetText());
            return false;
        }
    }
    return true;
}

bool RagdollResource::Step(RagdollInstance& instance, const CollisionFilter& filter, Matrix4x4& root,
                           Array<Matrix4x4>& bones) const
{
    if (!CheckInstance(instance))
    {
        return false;
    }
    for (RagdollParticle& particle : instance.mParticles)
    {
        // A resting particle gets no gravity or velocity, but sticks and fitted parts may still
        // shift it. A shift of at least the rest distance that remains at the end of the step
        // wakes it.
        if (particle.mResting != 0)
        {
            continue;
        }
        // Velocity is not stored; it is the displacement of the last step, so every later
        // correction of mCurrent changes it too.
        Vector3 velocity = particle.mCurrent - particle.mPrevious;
        particle.mPrevious = particle.mCurrent;
        particle.mCurrent = particle.mCurrent + velocity * kVelocityDamping;
        // In free fall the drop per step grows from 0.0436 to 0.95 * 0.0436 + 0.0436 = 0.08502 and
        // levels off near 0.0436 / 0.05 = 0.872.
        particle.mCurrent.z += kGravityPerStep;
    }
    for (int pass = 0; pass < kRelaxationPasses; ++pass)
    {
        RelaxSticks(instance);
    }
    UpdateParts(instance);
    // Comes after the parts have placed their particles, since that may push one into a wall; the
    // sweep then has the last word.
    Collide(instance, filter);
    for (int i = 0; i < mRestPositions.GetCount(); ++i)
    {
        RagdollParticle& particle = instance.mParticles[i];
        bool resting = (particle.mCurrent - particle.mPrevious).LengthSquared() < kRestDistanceSquared;
        particle.mResting = resting ? 1 : 0;
        // Dropping the small motion also zeroes the velocity. A move of 0.02 gives 0.0004 and
        // rests; one of 0.03 gives 0.0009 and goes on.
        if (resting)
        {
            particle.mCurrent = particle.mPrevious;
        }
    }
    // Uses the part frames from UpdateParts, so this step's collision corrections reach the pose
    // only in the next step.
    WritePose(instance, root, bones);
    return true;
}

void RagdollResource::RelaxSticks(RagdollInstance& instance) const
{
    RagdollParticle* particles = instance.mParticles.GetData();
    for (const RagdollStick& stick : mSticks)
    {
        RagdollParticle& i = particles[stick.mFirst];
        RagdollParticle& j = particles[stick.mSecond];
        Vector3 d = j.mCurrent - i.mCurrent;
        float length = d.Length();
        // Two particles in one place give the stick no direction to push along.
        if (std::fabs(length - stick.mRestLength) < kStickTolerance || !(length > 0.0f))
        {
            continue;
        }
        // Each end takes half the error. With a rest length of 1 and a length of 1.2, k is 0.2 /
        // 2.4 = 0.0833, and both ends move 0.1 toward each other.
        float k = (length - stick.mRestLength) / (2.0f * length);
        Vector3 ci = d * k;
        Vector3 cj = d * -k;
        float si = Vector3::Dot(i.mContactNormal, ci);
        float sj = Vector3::Dot(j.mContactNormal, cj);
        // A negative dot product means the correction pushes the end into the surface it touches.
        bool blockedI = i.mContact != 0 && si < 0.0f;
        bool blockedJ = j.mContact != 0 && sj < 0.0f;
        // A contact end slides along its surface; when both ends are blocked, neither surface wins.
        if (blockedI && !blockedJ)
        {
            // Taking the same vector from both ends keeps their difference, so the stick still
            // gets its length. With a normal of (0, 0, 1), ci = (0, 0, -0.1) and cj = (0, 0, 0.1),
            // the first end stays and the second moves 0.2.
            Vector3 into = i.mContactNormal * si;
            ci -= into;
            cj -= into;
        }
        else if (blockedJ && !blockedI)
        {
            Vector3 into = j.mContactNormal * sj;
            ci -= into;
            cj -= into;
        }
        i.mCurrent += ci;
        j.mCurrent += cj;
    }
}

void RagdollResource::UpdateParts(RagdollInstance& instance) const
{
    mRoot->UpdateTree(instance.mParticles.GetData(), instance.mStates.GetData());
    mRoot->PlaceParticles(instance.mParticles.GetData(), instance.mStates.GetData());
}

void RagdollResource::Collide(RagdollInstance& instance, const CollisionFilter& filter) const
{
    Box box = Box::Empty;
    for (const RagdollParticle& particle : instance.mParticles)
    {
        // Both ends of each path count, so one gathering serves the sweeps of all spheres.
        for (const Vector3* p : {&particle.mPrevious, &particle.mCurrent})
        {
            for (int axis = 0; axis < 3; ++axis)
            {
                box.mMin[axis] = std::min(box.mMin[axis], (*p)[axis]);
                box.mMax[axis] = std::max(box.mMax[axis], (*p)[axis]);
            }
        }
    }
    float grow = mLargestRadius + kGatherMargin;
    box.mMin -= Vector3(grow, grow, grow);
    box.mMax += Vector3(grow, grow, grow);

    CollisionInterface* world = gGlobalContext.mCollisionInterface;
    CollisionCandidateStream stream;
    if (world != nullptr)
    {
        world->GatherCandidates(box, stream, filter);
    }
    for (const RagdollSphere& sphere : mSpheres)
    {
        RagdollParticle& particle = instance.mParticles[sphere.mParticle];
        // A sphere that barely moved is put back without a sweep. It keeps its contact flag and
        // normal, so RelaxSticks still resists pushing it into what it lies on.
        if ((particle.mCurrent - particle.mPrevious).LengthSquared() < kRestDistanceSquared)
        {
            particle.mCurrent = particle.mPrevious;
            continue;
        }
        HitResultSweptObject hit;
        bool contact = world != nullptr && world->SweepGatheredSphere(stream, particle.mPrevious, particle.mCurrent,
                                                                      &hit, filter, sphere.mRadius);
        // Cleared on a miss. The old normal stays behind, but it has an effect only while the flag
        // is set.
        particle.mContact = contact ? 1 : 0;
        if (contact)
        {
            // mPrevious stays at the start of the sweep, so the next velocity comes from the
            // distance really covered.
            particle.mCurrent = hit.mPosition + hit.mNormal * kContactPushOut;
            particle.mContactNormal = hit.mNormal;
        }
    }
    stream.Reset();
}

void RagdollResource::WritePose(const RagdollInstance& instance, Matrix4x4& root, Array<Matrix4x4>& bones) const
{
    int count = mBindings.GetCount();
    bones.SetCount(count);
    for (int bone = 0; bone < count; ++bone)
    {
        const RagdollBoneBinding& binding = mBindings[bone];
        // The offset was taken against the part's frame at bind time; applied to the current
        // frame, it carries the bone rigidly with the part.
        bones[bone] = binding.mOffset * instance.mStates[binding.mPart->GetStateIndex()].mWorld;
    }
    // The transform acts in the root bone's own space, before the bone's placement.
    root = instance.mTransform * bones[mRoot->GetBone()];
    Matrix4x4 rootInverse = Inverted(root);
    for (Matrix4x4& bone : bones)
    {
        // The bones become relative to the root, not to their parents. The root bone's own entry
        // ends up as the inverse of mTransform, which is identity when the transform is.
        bone = bone * rootInverse;
    }
}

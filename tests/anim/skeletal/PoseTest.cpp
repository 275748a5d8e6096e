/*
 * Checks how a pose stores, combines and converts the values of its bones: where the channel block
 * lives and how it is laid out, which values a bone kind keeps, and how masks pick the bones of an
 * operation. A test typically builds a small skeleton in code, gives it to a pose, writes channel
 * records, marks the pose evaluated and then reads back records, matrices or bounds. Writing
 * records does not by itself lead to new matrices; the state has to be set to evaluated before
 * ComputeBoneMatrices does its work. Expected numbers are worked out by hand from simple turns
 * about z, except in the scratchpad and heap comparison, where two poses must agree with each
 * other. The last tests cast lines against collision shapes hung on the bones.
 */
#include "anim/skeletal/Pose.h"

#include "base/system/ScratchpadStack.h"
#include "collision/resources/CollisionResourceBox.h"
#include "collision/resources/CollisionResourceSphere.h"
#include "core/object/AttributeRecord.h"
#include "tests/anim/skeletal/SkeletalTestSupport.h"

#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <random>

namespace
{
// The scratchpad stack empty at both ends, so that the poses' blocks come from it.
class ScratchpadGuard
{
public:
    // The tests declare the guard before their poses, so its destructor runs after the poses have
    // given their blocks back.
    ScratchpadGuard() { ScratchpadStack::Reset(); }
    ~ScratchpadGuard() { ScratchpadStack::Reset(); }
    ScratchpadGuard(const ScratchpadGuard&) = delete;
    ScratchpadGuard& operator=(const ScratchpadGuard&) = delete;
};

// A unit quaternion holds the sine and cosine of half the angle, so a quarter turn gives z = w =
// 0.7071. Turns about one axis simply add their angles, which keeps the expected results below
// easy to work out.
Quaternion AboutZ(float angle)
{
    return Quaternion(0.0f, 0.0f, std::sin(angle * 0.5f), std::cos(angle * 0.5f));
}

// Root (Full) - Spine (Rot) - Arm (RotTrans) - Finger (Axis): set 0 is the upper body, set 1 the root.
Skeleton* MixedSkeleton()
{
    // The bones have four different kinds, so each is slot 0 of its own section. Mask bits follow
    // the order of the sets: bit 0 (mask 1) is the upper body and bit 1 (mask 2) is the root.
    return MakeSkeleton({{"Root", "", kBoneFull},
                         {"Spine", "Root", kBoneRot, Vector3(0, 0, 1)},
                         {"Arm", "Spine", kBoneRotTrans},
                         {"Finger", "Arm", kBoneAxis, Vector3(0, 1, 0)}},
                        {"Upper = Spine Arm Finger", "Root = Root"});
}

// Bone indices in the order of MixedSkeleton's list; they mean nothing for the other skeletons
// made here, and must change along with that list.
constexpr int kRoot = 0, kSpine = 1, kArm = 2, kFinger = 3;

// What one bone reports on reading, which can differ from what was written, since a bone kind
// stores only some of these values.
struct BoneValues
{
    Quaternion rotation;
    Vector3 scale;
    Vector3 translation;
    float angle;
};

// Gives all bones the same transform, then overwrites the finger's angle, which SetBoneTransform
// would otherwise have taken from the rotation. The pose must use the mixed skeleton, because the
// finger's slot is looked up as an Axis slot.
void SetAll(Pose& pose, float angle, const Quaternion& rotation, const Vector3& translation, const Vector3& scale)
{
    const Skeleton& skeleton = *pose.GetSkeleton();
    for (int bone = 0; bone < skeleton.GetBoneCount(); ++bone)
    {
        Pose::SetBoneTransform(skeleton, pose.GetChannels(), bone, rotation, scale, translation);
    }
    *pose.GetChannels().GetAxis(skeleton.GetSlot(kFinger)) = angle;
    // Without this a pose that was just reset would still count as reset, and ComputeBoneMatrices
    // would build nothing from the new records.
    pose.SetState(Pose::kStateEvaluated);
}

// Reads a bone through GetBoneTransform and adds the Axis angle from its channel, because an Axis
// bone's transform comes back with an identity rotation.
BoneValues Get(const Pose& pose, int bone)
{
    BoneValues values;
    Pose::GetBoneTransform(*pose.GetSkeleton(), pose.GetChannels(), bone, values.rotation, values.scale,
                           values.translation);
    // Slots count within one kind, so a slot of another kind must not be used to index the Axis
    // section; those bones report 0.
    values.angle = pose.GetSkeleton()->GetKind(bone) == kBoneAxis
                       ? *pose.GetChannels().GetAxis(pose.GetSkeleton()->GetSlot(bone))
                       : 0.0f;
    return values;
}
// Two heap poses of the mixed skeleton.
class PoseCombineTest : public ::testing::Test
{
protected:
    PoseCombineTest()
    {
        a.SetSkeleton(mSkeleton.Get(), true);
        b.SetSkeleton(mSkeleton.Get(), true);
    }

    // Members are destroyed in reverse order: the poses go first, then the skeleton they refer to,
    // and the guard last.
    AnimObjectStateGuard mGuard;
    Held<Skeleton> mSkeleton{MixedSkeleton()};
    Pose a;
    Pose b;
};
} // namespace

// Sections follow the order Axis, Rot, RotTrans, Full, whatever order the bones are listed in.
// Four Axis floats take bytes 0 to 16, three Rot quaternions 16 to 64, and one Full record 64 to
// 112.
TEST(Pose, ChannelBlockHoldsTheSectionsBackToBack)
{
    AnimObjectStateGuard world;
    ScratchpadGuard scratchpad;
    Held<Skeleton> skeleton(MakeSkeleton({{"a0", "", kBoneAxis},
                                          {"r0", "", kBoneRot},
                                          {"a1", "", kBoneAxis},
                                          {"f0", "", kBoneFull},
                                          {"r1", "", kBoneRot},
                                          {"a2", "", kBoneAxis},
                                          {"r2", "", kBoneRot},
                                          {"a3", "", kBoneAxis}}));
    for (bool heapOnly : {true, false})
    {
        SCOPED_TRACE(heapOnly);
        Pose pose;
        pose.SetSkeleton(skeleton.Get(), heapOnly);
        const PoseChannelBlock& block = pose.GetChannels();
        EXPECT_EQ(block.GetSize(), 112u);
        EXPECT_EQ(block.GetOrigin(), heapOnly ? PoseChannelBlock::kOriginHeap : PoseChannelBlock::kOriginScratchpad);
        EXPECT_EQ(block.GetSectionBegin(kBoneAxis), block.GetBlock());
        EXPECT_EQ(block.GetSectionBegin(kBoneRot), block.GetBlock() + 16);
        // A kind without bones has null for both ends rather than an empty range inside the block,
        // so looping from begin to end does nothing.
        EXPECT_EQ(block.GetSectionBegin(kBoneRotTrans), nullptr);
        EXPECT_EQ(block.GetSectionEnd(kBoneRotTrans), nullptr);
        EXPECT_EQ(block.GetSectionBegin(kBoneFull), block.GetBlock() + 64);
        EXPECT_EQ(block.GetSectionEnd(kBoneFull), block.GetBlock() + 112);
    }
    // The pose lives inside the loop body, so the scratchpad pose of the second pass is already
    // destroyed here.
    EXPECT_EQ(ScratchpadStack::GetUsed(), 0u) << "the scratchpad block went back with its pose";
}

TEST(Pose, SettingTheSameSkeletonKeepsTheBlock)
{
    AnimObjectStateGuard world;
    ScratchpadGuard scratchpad;
    Held<Skeleton> skeleton(MixedSkeleton());
    Pose pose;
    pose.SetSkeleton(skeleton.Get(), false);
    pose.Reset();
    *pose.GetChannels().GetAxis(0) = 1.5f;
    uint8_t* block = pose.GetChannels().GetBlock();
    // The same skeleton with the same flag must be a no-op: the value 1.5 written above has to
    // survive, not just the address.
    pose.SetSkeleton(skeleton.Get(), false);
    EXPECT_EQ(pose.GetChannels().GetBlock(), block);
    EXPECT_EQ(*pose.GetChannels().GetAxis(0), 1.5f);
    pose.SetSkeleton(skeleton.Get(), true);
    EXPECT_EQ(pose.GetChannels().GetOrigin(), PoseChannelBlock::kOriginHeap) << "the other flag reallocates";
    // Moving to the heap has to release the old scratchpad block at once, not when the pose is
    // destroyed.
    EXPECT_EQ(ScratchpadStack::GetUsed(), 0u);
    // A null skeleton drops both the block and the pose's reference to the skeleton.
    pose.SetSkeleton(nullptr, true);
    EXPECT_TRUE(pose.GetChannels().IsEmpty());
    EXPECT_EQ(skeleton->GetReferenceCount(), 1) << "only the test's reference is left";
}

TEST(Pose, ResetsAndTheRootRecord)
{
    AnimObjectStateGuard world;
    Held<Skeleton> skeleton(MixedSkeleton());
    Pose pose;
    pose.SetSkeleton(skeleton.Get(), true);
    // Values that differ from the reset ones in all channels, so that a channel left alone can be
    // told from one that was reset.
    SetAll(pose, 0.7f, AboutZ(1.0f), Vector3(1, 2, 3), Vector3(2, 2, 2));
    pose.mRootMotionTranslation = Vector3(5, 0, 0);

    pose.ResetMasked(1u << 1); // the root's set
    ExpectNear(Get(pose, kRoot).rotation, Quaternion::Identity, 0.0f);
    EXPECT_EQ(Get(pose, kRoot).scale, Vector3::One);
    // The spine is outside set 1 and must keep its turn, compared with zero tolerance because
    // nothing may have been computed on it.
    ExpectNear(Get(pose, kSpine).rotation, AboutZ(1.0f), 0.0f);

    pose.ResetMasked(Pose::kAllBones);
    EXPECT_EQ(Get(pose, kFinger).angle, 0.0f);
    EXPECT_EQ(Get(pose, kArm).translation, Vector3::Zero);
    EXPECT_EQ(pose.GetState(), Pose::kStateEvaluated) << "a masked reset keeps the state";
    EXPECT_EQ(pose.mRootMotionTranslation, Vector3(5, 0, 0)) << "and the root motion";

    pose.Reset();
    EXPECT_EQ(pose.GetState(), Pose::kStateReset);
    EXPECT_EQ(pose.mRootMotionTranslation, Vector3::Zero);

    ASSERT_NE(pose.GetRootRecord(), nullptr);
    // The root record is not a copy: it points at the first record of the Full section, so writing
    // through it changes the root bone's channels.
    EXPECT_EQ(reinterpret_cast<uint8_t*>(pose.GetRootRecord()), pose.GetChannels().GetSectionBegin(kBoneFull));
    Held<Skeleton> rotRoot(MakeSkeleton({{"a", "", kBoneRot}}));
    Pose other;
    EXPECT_EQ(other.ResetMasked(1), -1) << "nothing without a skeleton";
    other.SetSkeleton(rotRoot.Get(), true);
    // A root of kind Rot has no Full record, so callers must be ready for null here.
    EXPECT_EQ(other.GetRootRecord(), nullptr);
}

TEST(Pose, BoneTransformsByKind)
{
    AnimObjectStateGuard world;
    Held<Skeleton> skeleton(MixedSkeleton());
    Pose pose;
    pose.SetSkeleton(skeleton.Get(), true);
    pose.Reset();
    Quaternion turn = AboutZ(0.5f);
    for (int bone = 0; bone < 4; ++bone)
    {
        // All four bones are offered the same rotation, scale and translation; the checks below
        // show what each kind keeps of them.
        Pose::SetBoneTransform(*skeleton.Get(), pose.GetChannels(), bone, turn, Vector3(3, 3, 3), Vector3(7, 8, 9));
    }
    BoneValues root = Get(pose, kRoot);
    ExpectNear(root.rotation, turn, 0.0f);
    EXPECT_EQ(root.scale, Vector3(3, 3, 3));
    EXPECT_EQ(root.translation, Vector3(7, 8, 9));
    BoneValues arm = Get(pose, kArm);
    // A RotTrans record has no room for a scale, so the 3 that was written is dropped and One is
    // reported.
    EXPECT_EQ(arm.scale, Vector3::One);
    EXPECT_EQ(arm.translation, Vector3(7, 8, 9));
    BoneValues spine = Get(pose, kSpine);
    ExpectNear(spine.rotation, turn, 0.0f);
    EXPECT_EQ(spine.translation, Vector3(0, 0, 1)) << "a Rot bone reports its rest translation";
    BoneValues finger = Get(pose, kFinger);
    EXPECT_NEAR(finger.angle, 0.5f, 1e-5f) << "an Axis bone keeps the rotation's angle";
    // The angle is kept but not turned back into a rotation, and the translation is the rest one
    // from the skeleton, not (7, 8, 9).
    ExpectNear(finger.rotation, Quaternion::Identity, 0.0f);
    EXPECT_EQ(finger.translation, Vector3(0, 1, 0));
}

TEST_F(PoseCombineTest, CombiningOperationsPerRecord)
{
    const Quaternion qa = AboutZ(0.4f);
    const Quaternion qb = AboutZ(1.2f);
    // The operations write their result into a, so both poses are filled again before the next
    // one.
    auto fill = [&]()
    {
        SetAll(a, 3.0f, qa, Vector3(1, 2, 3), Vector3(2, 2, 2));
        SetAll(b, -3.0f, qb, Vector3(3, 2, 1), Vector3(4, 1, 0.5f));
    };

    fill();
    // Three quarters of the way to b: the turn is 0.4 + 0.75 * 0.8 = 1.0 and the translation's x
    // is 1 + 0.75 * 2 = 2.5. From 3 to -3 the short way is 0.2832 forward, giving 3.2124, which
    // wraps to -3.0708.
    a.Blend(b, 0.75f);
    ExpectNear(Get(a, kSpine).rotation, AboutZ(1.0f), 1e-4f);
    ExpectNear(Get(a, kArm).translation, Vector3(2.5f, 2.0f, 1.5f));
    ExpectNear(Get(a, kRoot).scale, Vector3(3.5f, 1.25f, 0.875f));
    EXPECT_NEAR(Get(a, kFinger).angle, -3.0708f, 1e-4f) << "angles blend the short way round";

    fill();
    // Turns and translations add while scales multiply: 0.4 + 1.2 = 1.6, and (2, 2, 2) times (4,
    // 1, 0.5) is (8, 2, 1). A mask of 0 leaves no bone out.
    a.Add(b, 0);
    ExpectNear(Get(a, kSpine).rotation, AboutZ(1.6f));
    ExpectNear(Get(a, kArm).translation, Vector3(4, 4, 4));
    ExpectNear(Get(a, kRoot).scale, Vector3(8, 2, 1));
    EXPECT_EQ(Get(a, kFinger).angle, 0.0f) << "no wrapping: 3 + -3";

    fill();
    // The reverse of Add: scales divide, so 2 / 4 = 0.5 and 2 / 0.5 = 4. The Axis angle becomes 3
    // - (-3) = 6, which is more than half a turn and still not wrapped.
    a.Subtract(b, 0);
    ExpectNear(Get(a, kSpine).rotation, AboutZ(-0.8f));
    ExpectNear(Get(a, kRoot).scale, Vector3(0.5f, 2, 4));
    EXPECT_EQ(Get(a, kFinger).angle, 6.0f);

    fill();
    // The mask here names the bones to change, the opposite of CopyExcluding's. Half of b is
    // added: the turn gains 0.6, the arm's x becomes 1 + 1.5 = 2.5 and the finger's angle 3 - 1.5
    // = 1.5.
    a.AddWeighted(b, 1u, 0.5f); // the upper body only
    ExpectNear(Get(a, kSpine).rotation, AboutZ(0.4f + 0.6f), 1e-4f);
    ExpectNear(Get(a, kArm).translation, Vector3(2.5f, 3.0f, 3.5f));
    ExpectNear(Get(a, kRoot).rotation, qa, 0.0f);
    EXPECT_NEAR(Get(a, kFinger).angle, 1.5f, 1e-5f);

    fill();
    a.CopyExcluding(b, 1u); // every bone outside the upper body: the root
    ExpectNear(Get(a, kRoot).rotation, qb, 0.0f);
    EXPECT_EQ(Get(a, kRoot).scale, Vector3(4, 1, 0.5f));
    ExpectNear(Get(a, kSpine).rotation, qa, 0.0f);
}

TEST_F(PoseCombineTest, MasksChooseTheRecords)
{
    struct Case
    {
        const char* name;
        void (Pose::*blend)(const Pose&, uint32_t, float);
        // Bit n stands for bone set n. Mask 2 is therefore the root's set, and mask 4 names a
        // third set that the skeleton lacks, so including it selects no bone.
        uint32_t mask;
        bool rootChanges;
        bool spineChanges;
    } cases[] = {
        {"excluding nothing blends all", &Pose::BlendExcluding, 0, true, true},
        {"excluding the root's whole mask", &Pose::BlendExcluding, 2, false, true},
        {"excluding both sets", &Pose::BlendExcluding, 3, false, false},
        {"including all bits blends all", &Pose::BlendIncluding, Pose::kAllBones, true, true},
        {"including the upper body", &Pose::BlendIncluding, 1, false, true},
        {"including an undefined set", &Pose::BlendIncluding, 4, false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The poses differ only in rotation and the weight is 1, so a rotation that is no longer
        // the identity shows that the bone was blended. Refilling a keeps one case from leaking
        // into the next.
        SetAll(a, 0.0f, Quaternion::Identity, Vector3(), Vector3::One);
        SetAll(b, 0.0f, AboutZ(1.0f), Vector3(), Vector3::One);
        (a.*c.blend)(b, c.mask, 1.0f);
        EXPECT_EQ(Get(a, kRoot).rotation != Quaternion::Identity, c.rootChanges);
        EXPECT_EQ(Get(a, kSpine).rotation != Quaternion::Identity, c.spineChanges);
    }
}

TEST_F(PoseCombineTest, BlendEndsAndOppositeRotations)
{
    SetAll(a, 0.5f, AboutZ(0.3f), Vector3(1, 1, 1), Vector3::One);
    SetAll(b, 1.0f, AboutZ(2.0f), Vector3(2, 2, 2), Vector3::One);
    a.Blend(b, 0.0f);
    ExpectNear(Get(a, kSpine).rotation, AboutZ(0.3f), 1e-5f);
    // This continues from the result of the blend at weight 0, which must have left a as it was.
    a.Blend(b, 1.0f);
    ExpectNear(Get(a, kSpine).rotation, AboutZ(2.0f), 1e-5f);
    EXPECT_EQ(Get(a, kArm).translation, Vector3(2, 2, 2));

    // q and -q are one rotation: the shorter arc flips the second, so the blend stays at q.
    Quaternion q = AboutZ(0.3f);
    SetAll(a, 0.0f, q, Vector3(), Vector3::One);
    // Without the flip, halfway between q and -q would be the zero quaternion, which has no
    // direction to normalize.
    SetAll(b, 0.0f, Quaternion(-q.x, -q.y, -q.z, -q.w), Vector3(), Vector3::One);
    a.Blend(b, 0.5f);
    ExpectNear(Get(a, kSpine).rotation, q, 1e-6f);
}

TEST_F(PoseCombineTest, SubtractingAPoseFromItselfGivesIdentity)
{
    SetAll(a, 1.25f, AboutZ(0.9f), Vector3(4, -5, 6), Vector3(2, 0.5f, 3));
    // The copy has to be taken before the subtraction, which overwrites a.
    b.CopyFrom(a);
    a.Subtract(b, 0);
    for (int bone = 0; bone < 4; ++bone)
    {
        SCOPED_TRACE(bone);
        BoneValues values = Get(a, bone);
        ExpectNear(values.rotation, Quaternion::Identity, 1e-6f);
        ExpectNear(values.scale, Vector3::One, 1e-6f);
        EXPECT_EQ(values.angle, 0.0f);
        // Only Full and RotTrans bones store a translation. The spine and the finger report their
        // rest translations, which are not zero, whatever was subtracted.
        if (bone == kRoot || bone == kArm)
        {
            EXPECT_EQ(values.translation, Vector3::Zero);
        }
    }
}

TEST(Pose, MatricesFromTheRecords)
{
    AnimObjectStateGuard world;
    Held<Skeleton> skeleton(MixedSkeleton());
    Pose pose;
    pose.SetSkeleton(skeleton.Get(), true);
    pose.Reset();
    pose.ComputeBoneMatrices(false);
    EXPECT_EQ(pose.GetMatrices(), nullptr) << "a reset pose builds nothing";

    PoseFullRecord* root = pose.GetChannels().GetFull(0);
    root->mRotation = AboutZ(1.5707964f);
    root->mTranslation = Vector3(10, 0, 0);
    root->mScale = Vector3(2, 2, 2);
    pose.GetChannels().GetRotTrans(0)->mTranslation = Vector3(0, 0, 5);
    *pose.GetChannels().GetAxis(0) = 1.0f;
    // The records were written directly, which leaves the state at reset; this is what lets the
    // next call build matrices.
    pose.SetState(Pose::kStateEvaluated);
    pose.ComputeBoneMatrices(false);
    ASSERT_EQ(pose.GetState(), Pose::kStateMatrices);
    ASSERT_EQ(pose.GetMatrixCount(), 4);
    // The matrix array starts on a 64-byte boundary, the size of one matrix of sixteen floats.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(pose.GetMatrices()) % 64, 0u);
    const Matrix4x4* m = pose.GetMatrices();
    // The root turns x into y and doubles; the spine (Rot) stands at its rest translation (0, 0, 1) in it.
    ExpectNear(m[kRoot].GetRow3(0), Vector3(0, 2, 0));
    ExpectNear(m[kRoot].GetTranslation(), Vector3(10, 0, 0));
    // The root's scale of 2 reaches its children: the spine's rest offset of 1 becomes 2, and the
    // arm's 5 becomes 10 on top of that, giving 12.
    ExpectNear(m[kSpine].GetTranslation(), Vector3(10, 0, 2));
    ExpectNear(m[kArm].GetTranslation(), Vector3(10, 0, 12));
    // The finger's angle is not applied: its local matrix is the identity with its rest translation ignored.
    ExpectNear(m[kFinger].GetTranslation(), m[kArm].GetTranslation());

    // A second call does nothing until the pose is evaluated again.
    root->mTranslation = Vector3(20, 0, 0);
    pose.ComputeBoneMatrices(false);
    // The root record now says 20 but the matrices still say 10: changing records after a build
    // has no effect until the state is set back to evaluated.
    ExpectNear(pose.GetMatrices()[kRoot].GetTranslation(), Vector3(10, 0, 0));
}

TEST(Pose, RotationRowsCorrectTheQuaternionsLength)
{
    AnimObjectStateGuard world;
    Held<Skeleton> skeleton(MakeSkeleton({{"rot", "", kBoneRot}, {"full", "", kBoneFull}}));
    Pose pose;
    pose.SetSkeleton(skeleton.Get(), true);
    pose.Reset();
    // A half turn about x whose length is 1.1 instead of 1, so the result shows how well each kind
    // corrects the length.
    pose.GetChannels().GetRot(0)->mRotation = Quaternion(1.1f, 0, 0, 0);
    pose.GetChannels().GetFull(0)->mRotation = Quaternion(1.1f, 0, 0, 0);
    pose.SetState(Pose::kStateEvaluated);
    pose.ComputeBoneMatrices(false);
    // One Newton step: k = (3 - 1.21) / 2 = 0.895, squared length 0.969 afterwards.
    float k = (3.0f - 1.21f) * 0.5f;
    // The Rot bone gets only the approximate correction: 1.1 * 0.895 = 0.9845, squared 0.9692, so
    // the entry is about -0.9385 rather than the exact -1.
    EXPECT_NEAR(pose.GetMatrices()[0](1, 1), 1.0f - 2.0f * (1.1f * k) * (1.1f * k), 1e-5f);
    EXPECT_NEAR(pose.GetMatrices()[1](1, 1), -1.0f, 1e-6f) << "a Full bone's rotation is exact";

    // Normalizing a zero quaternion would divide by zero; the bone must come out unrotated
    // instead.
    pose.GetChannels().GetFull(0)->mRotation = Quaternion(0, 0, 0, 0);
    pose.SetState(Pose::kStateEvaluated);
    pose.ComputeBoneMatrices(false);
    EXPECT_EQ(pose.GetMatrices()[1], Matrix4x4::Identity) << "a zero quaternion leaves the identity";
}

TEST(Pose, BoundsTakeEachBonesBox)
{
    AnimObjectStateGuard world;
    Held<Skeleton> skeleton(MakeSkeleton({{"a", "", kBoneRotTrans}, {"b", "a", kBoneRotTrans}, {"c", "a", kBoneRot}}));
    skeleton->SetBoxCount(2); // the third bone has none
    skeleton->GetBoxes()[0] = BoneBox{Vector3(-1, -1, -1), Vector3(1, 1, 1)};
    // After the half turn about z, x runs from -2 to 0 and y from -1 to 0; moved by 5, x runs from
    // 3 to 5. Joined with the first box this gives a maximum of (5, 1, 1), while the minimum stays
    // (-1, -1, -1).
    skeleton->GetBoxes()[1] = BoneBox{Vector3(0, 0, 0), Vector3(2, 1, 1)};
    Pose pose;
    pose.SetSkeleton(skeleton.Get(), true);
    pose.Reset();
    pose.GetChannels().GetRotTrans(1)->mTranslation = Vector3(5, 0, 0);
    pose.GetChannels().GetRotTrans(1)->mRotation = AboutZ(3.1415927f);
    pose.SetState(Pose::kStateEvaluated);
    // Passing true asks for the bounds along with the matrices.
    pose.ComputeBoneMatrices(true);
    ExpectNear(pose.GetBounds().mMin, Vector3(-1, -1, -1));
    ExpectNear(pose.GetBounds().mMax, Vector3(5, 1, 1), 1e-5f);

    // An invalid box adds nothing; with no valid box the bounds stay empty.
    skeleton->GetBoxes()[0] = BoneBox{Vector3(1, 1, 1), Vector3(-1, -1, -1)};
    // The minimum lies above the maximum on all three axes, which is what makes the box invalid.
    skeleton->GetBoxes()[1] = BoneBox{Vector3(1, 1, 1), Vector3(-1, -1, -1)};
    pose.SetState(Pose::kStateEvaluated);
    pose.ComputeBoneMatrices(true);
    EXPECT_FALSE(pose.GetBounds().IsValid());
}

TEST(Pose, CopyTakesRecordsMatricesAndRootMotion)
{
    AnimObjectStateGuard world;
    ScratchpadGuard scratchpad;
    Held<Skeleton> skeleton(MixedSkeleton());
    skeleton->SetBoxCount(4);
    Pose a;
    a.SetSkeleton(skeleton.Get(), true);
    SetAll(a, 0.25f, AboutZ(0.7f), Vector3(1, 2, 3), Vector3(2, 2, 2));
    a.mRootMotionTranslation = Vector3(0, 3, 0);
    a.mRootMotionRotation = AboutZ(0.1f);
    // Building matrices and bounds before the copy lets the test see that they are carried over
    // and need no rebuild in the copy.
    a.ComputeBoneMatrices(true);
    {
        Pose b;
        b.CopyFrom(a);
        EXPECT_EQ(b.GetSkeleton(), skeleton.Get());
        ASSERT_EQ(b.GetChannels().GetSize(), a.GetChannels().GetSize());
        EXPECT_EQ(std::memcmp(b.GetChannels().GetBlock(), a.GetChannels().GetBlock(), a.GetChannels().GetSize()), 0);
        EXPECT_EQ(b.GetState(), Pose::kStateMatrices);
        ASSERT_EQ(b.GetMatrixCount(), 4);
        EXPECT_EQ(std::memcmp(b.GetMatrices(), a.GetMatrices(), 4 * sizeof(Matrix4x4)), 0);
        EXPECT_EQ(b.GetBounds().mMax, a.GetBounds().mMax);
        EXPECT_EQ(b.mRootMotionTranslation, Vector3(0, 3, 0));
        EXPECT_EQ(b.mRootMotionRotation, AboutZ(0.1f));
    }
    OrientationHelper helper;
    helper.mOffset.SetTranslation(Vector3(0, 0, 1));
    helper.mBone = kSpine;
    Matrix4x4 helperMatrix;
    ASSERT_TRUE(a.GetHelperMatrix(helper, helperMatrix));
    // The helper's offset is applied in the bone's space first, so its origin is the offset point
    // carried through the spine's matrix.
    ExpectNear(helperMatrix.GetTranslation(), a.GetMatrices()[kSpine].TransformPoint(Vector3(0, 0, 1)));
    // The pose has four matrices, so index 9 must be refused rather than read past their end.
    helper.mBone = 9;
    EXPECT_FALSE(a.GetHelperMatrix(helper, helperMatrix)) << "a helper on a bone the pose does not have";
}

// The channel block's origin never shows in the results: a scratchpad pose and a heap pose fed the same random records
// and the same operations agree to the bit.
TEST(Pose, ScratchpadAndHeapBlocksGiveTheSameResults)
{
    AnimObjectStateGuard world;
    ScratchpadGuard scratchpad;
    Held<Skeleton> skeleton(MixedSkeleton());
    // The fixed seed gives the same sequence on each run with the same library, so a failing trial
    // can be repeated.
    std::mt19937 random(77);
    std::uniform_real_distribution<float> value(-1.0f, 1.0f);
    for (int trial = 0; trial < 50; ++trial)
    {
        Pose heap[2];
        Pose fast[2];
        for (int i = 0; i < 2; ++i)
        {
            heap[i].SetSkeleton(skeleton.Get(), true);
            fast[i].SetSkeleton(skeleton.Get(), false);
            PoseChannelBlock& channels = heap[i].GetChannels();
            // The block is filled as one flat run of floats, so the quaternions are not unit
            // length and any padding gets values too. Both poses of a pair must still treat those
            // bytes alike.
            float* floats = reinterpret_cast<float*>(channels.GetBlock());
            for (uint32_t f = 0; f < channels.GetSize() / sizeof(float); ++f)
            {
                floats[f] = value(random);
            }
            std::memcpy(fast[i].GetChannels().GetBlock(), channels.GetBlock(), channels.GetSize());
        }
        // Had the scratchpad request fallen back to the heap, the comparison would pit two heap
        // blocks against each other and prove nothing.
        ASSERT_EQ(fast[1].GetChannels().GetOrigin(), PoseChannelBlock::kOriginScratchpad);
        // Maps the range from -1 to 1 onto blend weights from 0 to 1; for example -0.5 becomes
        // 0.25.
        float t = value(random) * 0.5f + 0.5f;
        // Either array decays to a pointer to its first pose: p[0] takes the results and p[1] is
        // the unchanged operand.
        for (Pose* p : {heap, fast})
        {
            p[0].Blend(p[1], t);
            p[0].AddWeighted(p[1], 1u, t);
            p[0].Subtract(p[1], 2u);
            p[0].SetState(Pose::kStateEvaluated);
            p[0].ComputeBoneMatrices(true);
        }
        // A byte comparison is stricter than comparing floats: it tells 0 from -0, and accepts a
        // NaN only if its bits are the same.
        ASSERT_EQ(std::memcmp(heap[0].GetChannels().GetBlock(), fast[0].GetChannels().GetBlock(),
                              heap[0].GetChannels().GetSize()),
                  0);
        ASSERT_EQ(std::memcmp(heap[0].GetMatrices(), fast[0].GetMatrices(), 4 * sizeof(Matrix4x4)), 0);
    }
    EXPECT_EQ(ScratchpadStack::GetUsed(), 0u);
}

namespace
{
// Three hit bones along x: a box at 10 (its shape 1 unit each way), a bone without a shape, and a sphere of radius 1
// at 40 on a bone turned half round.
class PoseLineTest : public ::testing::Test
{
protected:
    PoseLineTest()
    {
        mBox->SetLocalBounds(Box::Unit);
        mBox->SetMaterialType(7);
        mSphere->SetRadius(1.0f, kAttributeReasonDefault);
        mSphere->SetMaterialType(9);
        // Shapes and hit flags are put on the skeleton's own bones, so they must be in place
        // before a line is cast.
        Array<StaticBone>& bones = mSkeleton->GetBones();
        bones[1].SetShape(mBox.Get());
        bones[1].mFlags |= StaticBone::kFlagHitBone;
        // Flagged but given no shape: it can never be hit, yet it takes up an ordinal.
        bones[2].mFlags |= StaticBone::kFlagHitBone;
        bones[3].SetShape(mSphere.Get());
        bones[3].mFlags |= StaticBone::kFlagHitBone;
        mPose.SetSkeleton(mSkeleton.Get(), true);
        mPose.Reset();
        mPose.GetChannels().GetRotTrans(0)->mTranslation = Vector3(10, 0, 0);
        // Slots count RotTrans bones only. The root is a Rot bone, so slot 0 is bone 1 and slot 2
        // is bone 3, the ball.
        mPose.GetChannels().GetRotTrans(2)->mTranslation = Vector3(40, 0, 0);
        mPose.GetChannels().GetRotTrans(2)->mRotation = AboutZ(3.1415927f);
        // The matrices are left unbuilt on purpose, so that a test can first cast a line without
        // them.
        mPose.SetState(Pose::kStateEvaluated);
    }

    AnimObjectStateGuard mWorld;
    Held<CollisionResourceBox> mBox{new CollisionResourceBox()};
    Held<CollisionResourceSphere> mSphere{new CollisionResourceSphere()};
    Held<Skeleton> mSkeleton{MakeSkeleton({{"root", "", kBoneRot},
                                           {"box", "", kBoneRotTrans},
                                           {"empty", "", kBoneRotTrans},
                                           {"ball", "", kBoneRotTrans}})};
    Pose mPose;
};
} // namespace

TEST_F(PoseLineTest, TheNearestHitBoneAnswers)
{
    int ordinal = -1, bone = -1;
    uint16_t material = 0;
    // The point starts at a value no hit could give, which shows whether a failed call wrote to
    // it.
    Vector3 point(99, 99, 99), normal;
    Box shapeBox;
    Matrix4x4 boneMatrix;
    EXPECT_FALSE(mPose.IntersectLine(Ray(Vector3::Zero, Vector3::UnitX), &ordinal, &shapeBox, &boneMatrix, &point,
                                     &normal, &material, &bone));
    EXPECT_EQ(point, Vector3(99, 99, 99)) << "nothing is touched before the matrices are built";

    mPose.ComputeBoneMatrices(false);
    ASSERT_TRUE(mPose.IntersectLine(Ray(Vector3::Zero, Vector3::UnitX), &ordinal, &shapeBox, &boneMatrix, &point,
                                    &normal, &material, &bone));
    EXPECT_EQ(bone, 1);
    // The ordinal counts hit bones only, so bone 1 is number 0, the unflagged root being skipped.
    EXPECT_EQ(ordinal, 0);
    EXPECT_EQ(material, 7);
    ExpectNear(point, Vector3(9, 0, 0));
    ExpectNear(normal, Vector3(-1, 0, 0));
    // The shape's box comes back in the bone's own space; the bone matrix checked next is what
    // places it at 10.
    EXPECT_EQ(shapeBox.mMax, Vector3(1, 1, 1));
    ExpectNear(boneMatrix.GetTranslation(), Vector3(10, 0, 0));

    // From beyond the box going back: the sphere is nearer. The shapeless hit bone still counts in the ordinals, and
    // the normal comes back from the turned bone's space into model space.
    ASSERT_TRUE(mPose.IntersectLine(Ray(Vector3(50, 0, 0), Vector3(-1, 0, 0)), &ordinal, nullptr, nullptr, &point,
                                    &normal, &material, &bone));
    EXPECT_EQ(bone, 3);
    EXPECT_EQ(ordinal, 2);
    EXPECT_EQ(material, 9);
    ExpectNear(point, Vector3(41, 0, 0), 1e-4f);
    // In the ball's own space the hit is on the -x side; the bone's half turn brings that normal
    // round to +x.
    ExpectNear(normal, Vector3(1, 0, 0), 1e-4f);

    EXPECT_TRUE(mPose.IntersectLine(Ray(Vector3::Zero, Vector3::UnitX), nullptr, nullptr, nullptr, nullptr, nullptr,
                                    nullptr, nullptr))
        << "every output may be left out";
}

TEST_F(PoseLineTest, TheSegmentIsAHundredDirectionsLong)
{
    mPose.ComputeBoneMatrices(false);
    int bone = -1;
    // From -85 the box at 9 lies 94 along, the sphere beyond 100.
    ASSERT_TRUE(mPose.IntersectLine(Ray(Vector3(-85, 0, 0), Vector3::UnitX), nullptr, nullptr, nullptr, nullptr,
                                    nullptr, nullptr, &bone));
    // The segment from -85 ends at 15, past the box's face at 9 but well short of the sphere's
    // face at 39.
    EXPECT_EQ(bone, 1);
    // From -95 the segment ends at 5, and the box's face is 104 away, so nothing is hit.
    EXPECT_FALSE(mPose.IntersectLine(Ray(Vector3(-95, 0, 0), Vector3::UnitX), nullptr, nullptr, nullptr, nullptr,
                                     nullptr, nullptr, &bone));
    // The direction is not normalized: a length of 2 gives a reach of 200, so the line from -185
    // ends at 15 and meets the box 194 along.
    EXPECT_TRUE(mPose.IntersectLine(Ray(Vector3(-185, 0, 0), Vector3(2, 0, 0)), nullptr, nullptr, nullptr, nullptr,
                                    nullptr, nullptr, &bone))
        << "a longer direction reaches farther";
}

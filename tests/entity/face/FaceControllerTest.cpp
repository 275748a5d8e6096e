// The face controller: finding the face bones, the one-second lip blend between the expressions and the lip sync,
// and writing the face bones into the pose.

#include "entity/face/FaceController.h"
#include "anim/skeletal/Pose.h"
#include "tests/entity/face/FaceTestSupport.h"

#include <vector>

namespace
{

// Jaw angles in radians, all about the x axis so that they blend as plain numbers: halfway between
// the angry 0.5 and the lip sync's 0.9 is 0.7.
const float kExpressionJaw = 0.1f;
const float kAngryJaw = 0.5f;
const float kLipJaw = 0.9f;

// Holds a seven-bone face skeleton, a neutral face with two expressions, one two-second lip sync
// and a pose for the controller to write into. The expressions and the lip sync both have two
// channels and both key the jaw, so each can be told apart in the blended result.
class FaceControllerTest : public EntityWorld
{
protected:
    FaceControllerTest()
    {
        mSkeleton = MakeFaceSkeleton();
        mNeutral =
            MakeExpression("neutral", MakeShapes({0.1f, 0.2f}).Get(),
                           MakeFacePose({{"Jaw_Bone", TurnAbout(1, 0, 0, kExpressionJaw), {0, -0.01f, 0}}}).Get());
        mAngry = MakeExpression("angry", MakeShapes({1.0f, 0.5f}).Get(),
                                MakeFacePose({{"Jaw_Bone", TurnAbout(1, 0, 0, kAngryJaw), {0, -0.01f, 0}}}).Get());
        // Has no bone animation and leaves channel 0 alone, so its weight shows only in channel 1.
        mBlink = MakeExpression("blink", MakeShapes({0.0f, 0.25f}).Get(), nullptr);
        mSet = MakeExpressionSet(mNeutral.Get(), {mAngry.Get(), mBlink.Get()});
        // Two seconds of a held open jaw and two held channels.
        mLip = MakeLipSync("hello",
                           MakeBoneTrack("Jaw_Bone", {{0.0f, 2.0f},
                                                      {TurnAbout(1, 0, 0, kLipJaw), TurnAbout(1, 0, 0, kLipJaw)},
                                                      {{0, -0.05f, 0}, {0, -0.05f, 0}},
                                                      {}})
                               .Get(),
                           MakeShapes({0.8f, 0.6f}, 2.0f).Get());
        mPose.SetSkeleton(mSkeleton.Get(), true);
    }

    // The pose as the humanoid's model would hand it over: every bone at identity, matrices built.
    void ResetPose()
    {
        // The order matters: the state is set to evaluated first, and computing the matrices then
        // moves it on to kStateMatrices, which the tests read back.
        mPose.Reset();
        mPose.SetState(Pose::kStateEvaluated);
        mPose.ComputeBoneMatrices(true);
    }

    // Bone k's local transform in the pose.
    BoneTransform Local(int bone)
    {
        BoneTransform local;
        Vector3 scale;
        // The scale has to be received but is dropped; the checks compare rotation and translation
        // only.
        Pose::GetBoneTransform(*mSkeleton, mPose.GetChannels(), bone, local.mRotation, scale, local.mTranslation);
        return local;
    }

    Counted<Skeleton> mSkeleton;
    Counted<FacialExpressionResource> mNeutral;
    Counted<FacialExpressionResource> mAngry;
    Counted<FacialExpressionResource> mBlink;
    Counted<ExpressionSetResource> mSet;
    Counted<LipSyncAnimationResource> mLip;
    Pose mPose;
    // Declared last and so destroyed first, while the resources and the pose it was given still
    // exist.
    FaceController mFace;
};

TEST_F(FaceControllerTest, TheFaceBonesAreFoundByNameInTableOrderAndTheFaceSetByItsExactName)
{
    struct Case
    {
        const char* mName;
        std::vector<const char*> mBones;
        std::vector<const char*> mSets;
        bool mLipSync;
        int mFaceSet;
        // Skeleton indices in the order of the controller's own name table, not of the skeleton.
        // In the second case the jaw is bone 2 and the right eye bone 1, and the jaw comes first:
        // {2, 1}.
        std::vector<int> mFound;
    };
    const char* const kFaceSet = "Face=Neck_Bone Head_Bone Jaw_Bone left_eye_aimer right_eye_aimer";
    const Case cases[] = {
        {"all five",
         {"root", "Spine", "Neck_Bone", "Head_Bone", "Jaw_Bone", "left_eye_aimer", "right_eye_aimer"},
         {"Body=root Spine", kFaceSet},
         true,
         1,
         {2, 3, 4, 5, 6}},
        {"two, named in capitals and listed out of order",
         {"root", "right_eye_aimer", "JAW_BONE"},
         {kFaceSet},
         true,
         0,
         {2, 1}},
        {"a bone set \"face\" in lower case", {"root", "Jaw_Bone"}, {"face=Jaw_Bone"}, true, -1, {1}},
        {"no lip sync to bind", {"root", "Jaw_Bone"}, {kFaceSet}, false, -1, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mName);
        Counted<Skeleton> skeleton(new Skeleton());
        for (size_t i = 0; i < c.mBones.size(); ++i)
        {
            StaticBone bone;
            bone.mName = c.mBones[i];
            // The first bone is the root with no parent; the others hang directly from it.
            bone.mParentName = i == 0 ? "" : c.mBones[0];
            bone.mFlags = kBoneRotTrans;
            skeleton->GetBones().Add(bone);
        }
        for (const char* set : c.mSets)
        {
            skeleton->GetBoneSets().Add(String(set));
        }
        // Built only after the bones and sets are all in, since the tables are made from both
        // lists.
        ASSERT_TRUE(skeleton->BuildBoneTables());

        FaceController face;
        face.SetExpressionSet(mSet.Get());
        if (c.mLipSync)
        {
            // Played before the skeleton is bound, because BindSkeleton looks for the face bones
            // only when there is a lip sync. The last case leaves this out and finds none.
            face.PlayLipSync(mLip.Get(), skeleton.Get());
        }
        face.BindSkeleton(skeleton.Get());
        EXPECT_EQ(face.GetFaceBoneSet(), c.mFaceSet);
        EXPECT_EQ(std::vector<int>(face.GetFaceBones().begin(), face.GetFaceBones().end()), c.mFound);
        // Both instances are bound to what was found; without a lip sync the expressions are not bound at all.
        EXPECT_EQ(face.GetExpressions()->GetBones(), face.GetFaceBones());
        // An instance that was not bound reports -1, the same value as a skeleton without a set
        // named exactly "Face".
        EXPECT_EQ(face.GetExpressions()->GetFaceBoneSet(), c.mLipSync ? c.mFaceSet : -1);
        if (c.mLipSync)
        {
            EXPECT_EQ(face.GetLipSync()->GetBones(), face.GetFaceBones());
            EXPECT_EQ(face.GetLipSync()->GetFaceBoneSet(), c.mFaceSet);
        }
    }
}

TEST_F(FaceControllerTest, WithoutSpeechTheChannelsAreTheExpressionsAndAnUnboundFaceLeavesThePoseAlone)
{
    mFace.SetExpressionSet(mSet.Get());
    // The channel list has its size as soon as the set is given, before any binding or update.
    EXPECT_EQ(mFace.GetChannels().GetCount(), 2);
    mFace.BindSkeleton(mSkeleton.Get());
    EXPECT_TRUE(mFace.GetFaceBones().IsEmpty());
    ResetPose();
    const BoneTransform jawBefore = Local(kFaceJaw);

    mFace.SetExpressionWeight(String("Angry"), 0.5f);
    mFace.SetExpressionWeight(String("blink"), 1.0f);
    // Repeated to show that each frame starts again from the neutral values: the channels stay at
    // 0.6 and 0.7 and do not grow.
    for (int frame = 0; frame < 3; ++frame)
    {
        mFace.Update(&mPose, 1.0f / 30.0f);
        ASSERT_EQ(mFace.GetChannels().GetCount(), 2);
        EXPECT_EQ(mFace.GetChannels()[0], 0.1f + 0.5f * 1.0f + 1.0f * 0.0f);
        EXPECT_EQ(mFace.GetChannels()[1], 0.2f + 0.5f * 0.5f + 1.0f * 0.25f);
    }
    EXPECT_EQ(mFace.GetLipSyncBlend(), 0.0f);
    // No face bones were found, so the pose is neither changed nor recomputed.
    EXPECT_EQ(mPose.GetState(), Pose::kStateMatrices);
    ExpectSame(Local(kFaceJaw), jawBefore);
    // Set back by hand: had the update rebuilt the matrices, the state would read kStateMatrices
    // afterwards.
    mPose.SetState(Pose::kStateEvaluated);
    mFace.Update(&mPose, 1.0f / 30.0f);
    EXPECT_EQ(mPose.GetState(), Pose::kStateEvaluated);
}

TEST_F(FaceControllerTest, SpeechFadesInOverASecondAndOutFromItsLastFrame)
{
    mFace.SetExpressionSet(mSet.Get());
    mFace.PlayLipSync(mLip.Get(), mSkeleton.Get());
    mFace.BindSkeleton(mSkeleton.Get());
    mFace.SetExpressionWeight(String("angry"), 1.0f);
    EXPECT_TRUE(mFace.IsLipSyncActive());
    // Neutral plus the full angry offset, 1.1 and 0.7; the speech must fade between these and the
    // lip values.
    const float expression[2] = {0.1f + 1.0f, 0.2f + 0.5f};
    const float lip[2] = {0.8f, 0.6f};

    // A still frame first: the expressions alone, and the face bones take the expressions' pose.
    ResetPose();
    // A step of zero leaves the blend at 0, so the jaw shows the angry angle alone: 0.1 + 1.0 *
    // (0.5 - 0.1) = 0.5.
    mFace.Update(&mPose, 0.0f);
    ASSERT_EQ(mFace.GetFinalBones().GetCount(), 5);
    ExpectNear(Local(kFaceJaw).mRotation, ToQuaternion(TurnAbout(1, 0, 0, kAngryJaw)), 2e-3f);
    ExpectNear(Local(kFaceJaw).mTranslation, Vector3(0, -0.01f, 0), 1e-3f);
    EXPECT_EQ(mPose.GetState(), Pose::kStateMatrices);

    // Half a second into speech: half and half.
    for (int frame = 0; frame < 2; ++frame)
    {
        ResetPose();
        // The blend grows by the elapsed seconds, so two steps of 0.25 make 0.5.
        mFace.Update(&mPose, 0.25f);
    }
    EXPECT_FLOAT_EQ(mFace.GetLipSyncBlend(), 0.5f);
    for (int c = 0; c < 2; ++c)
    {
        // Channel 0 is 0.5 * 1.1 + 0.5 * 0.8 = 0.95 and channel 1 is 0.5 * 0.7 + 0.5 * 0.6 = 0.65.
        EXPECT_FLOAT_EQ(mFace.GetChannels()[c], 0.5f * expression[c] + 0.5f * lip[c]) << c;
    }
    // Both turns are about x, so the half blend is the mean angle, 0.7. The jaw's offset is
    // likewise the mean of -0.01 and -0.05.
    ExpectNear(Local(kFaceJaw).mRotation, ToQuaternion(TurnAbout(1, 0, 0, 0.5f * (kAngryJaw + kLipJaw))), 2e-3f);
    ExpectNear(Local(kFaceJaw).mTranslation, Vector3(0, -0.03f, 0), 1e-3f);

    // A full second in, the lip sync alone; past its end it is let go of and the face fades back from its last frame.
    for (int frame = 0; frame < 2; ++frame)
    {
        ResetPose();
        mFace.Update(&mPose, 0.25f);
    }
    EXPECT_FLOAT_EQ(mFace.GetChannels()[0], lip[0]);
    ResetPose();
    // One second has been played, so this step reaches 2.25 and passes the two-second end. The
    // instance is dropped in this update, but the blend is still 1 and starts to fall with the
    // next one.
    mFace.Update(&mPose, 1.25f);
    EXPECT_EQ(mFace.GetLipSync(), nullptr);
    EXPECT_FALSE(mFace.IsLipSyncActive());
    EXPECT_FLOAT_EQ(mFace.GetLipSyncBlend(), 1.0f);
    for (int frame = 0; frame < 2; ++frame)
    {
        ResetPose();
        mFace.Update(&mPose, 0.25f);
    }
    EXPECT_FLOAT_EQ(mFace.GetLipSyncBlend(), 0.5f);
    for (int c = 0; c < 2; ++c)
    {
        // The instance is gone, yet its values still count for half: the controller fades from the
        // last lip frame it kept.
        EXPECT_FLOAT_EQ(mFace.GetChannels()[c], 0.5f * expression[c] + 0.5f * lip[c]) << c;
    }
    for (int frame = 0; frame < 2; ++frame)
    {
        ResetPose();
        mFace.Update(&mPose, 0.25f);
    }
    EXPECT_EQ(mFace.GetLipSyncBlend(), 0.0f);
    // At blend 0 the comparison is exact, so no trace of the lip sync may remain.
    EXPECT_EQ(mFace.GetChannels()[0], expression[0]);
    EXPECT_EQ(mFace.GetChannels()[1], expression[1]);
    ExpectNear(Local(kFaceJaw).mRotation, ToQuaternion(TurnAbout(1, 0, 0, kAngryJaw)), 2e-3f);
}

TEST_F(FaceControllerTest, StoppingSpeechFadesOutAndNewSpeechKeepsTheBlend)
{
    mFace.SetExpressionSet(mSet.Get());
    mFace.PlayLipSync(mLip.Get(), mSkeleton.Get());
    mFace.BindSkeleton(mSkeleton.Get());
    ResetPose();
    mFace.Update(&mPose, 0.5f);
    EXPECT_FLOAT_EQ(mFace.GetLipSyncBlend(), 0.5f);

    // Another line during speech replaces the lip sync and keeps the blend.
    LipSyncAnimationInstance* first = mFace.GetLipSync();
    mFace.PlayLipSync(mLip.Get(), mSkeleton.Get());
    EXPECT_NE(mFace.GetLipSync(), first);
    // The new instance gets the bones found earlier, without a second BindSkeleton.
    EXPECT_EQ(mFace.GetLipSync()->GetBones(), mFace.GetFaceBones());
    mFace.Update(&mPose, 0.25f);
    // 0.5 + 0.25: a blend restarted by the new line would be at 0.25 here.
    EXPECT_FLOAT_EQ(mFace.GetLipSyncBlend(), 0.75f);

    mFace.StopLipSync();
    EXPECT_EQ(mFace.GetLipSync(), nullptr);
    EXPECT_FALSE(mFace.IsLipSyncActive());
    mFace.Update(&mPose, 0.5f);
    // The fade out runs at the same rate from wherever the blend stands: 0.75 - 0.5 = 0.25.
    EXPECT_FLOAT_EQ(mFace.GetLipSyncBlend(), 0.25f);
    // Stopping with nothing playing is allowed and does not disturb the fade. The next step is
    // longer than the 0.25 left, and the blend ends at 0, not below.
    mFace.StopLipSync();
    mFace.Update(&mPose, 0.5f);
    EXPECT_EQ(mFace.GetLipSyncBlend(), 0.0f);
}

} // namespace

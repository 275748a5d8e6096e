// Expression sets: poses sampled once at binding as offsets from the neutral face, weighted evaluation, weights by
// name, and sets whose channel counts do not agree.

#include "base/math/Quaternion.h"
#include "core/object/ClassRegistry.h"
#include "tests/entity/face/FaceTestSupport.h"

#include <cmath>

namespace
{

const keytrack::Quat kNeutralJaw = TurnAbout(1, 0, 0, 0.1f);
const keytrack::Quat kAngryJaw = TurnAbout(1, 0, 0, 0.5f);
const keytrack::Quat kNeutralEye = TurnAbout(0, 1, 0, 0.3f);
const keytrack::Quat kAngryEye = TurnAbout(1, 0, 0, 0.4f);
const keytrack::Quat kSpineTurn = TurnAbout(0, 0, 1, 0.7f);
const float kNeutralChannels[3] = {0.1f, 0.2f, 0.3f};
const float kAngryChannels[3] = {1.0f, -0.5f, 0.25f};

class ExpressionSetTest : public EntityWorld
{
protected:
    ExpressionSetTest()
    {
        mSkeleton = MakeFaceSkeleton();
        mNeutral = MakeExpression("neutral", MakeShapes({0.1f, 0.2f, 0.3f}).Get(),
                                  MakeFacePose({{"Jaw_Bone", kNeutralJaw, {0, -0.01f, 0}},
                                                {"left_eye_aimer", kNeutralEye, {}},
                                                {"Spine", kSpineTurn, {0, 2, 0}}})
                                      .Get());
        // The spine is outside the face bone set: its keys never reach an offset.
        mAngry = MakeExpression("angry", MakeShapes({1.0f, -0.5f, 0.25f}).Get(),
                                MakeFacePose({{"Jaw_Bone", kAngryJaw, {0, -0.04f, 0.01f}},
                                              {"left_eye_aimer", kAngryEye, {}},
                                              {"Spine", kSpineTurn, {0, 3, 0}}})
                                    .Get());
        mSecondAngry = MakeExpression("angry", MakeShapes({7.0f, 7.0f, 7.0f}).Get(), nullptr);
        // Many more channels than the neutral expression, and fewer.
        mBlink = MakeExpression(
            "blink", MakeShapes({0.5f, 0.5f, 0.5f, 9.0f, 9.0f, 9.0f, 9.0f, 9.0f, 9.0f, 9.0f, 9.0f, 9.0f}).Get(),
            nullptr);
        mSad = MakeExpression("sad", MakeShapes({0.5f}).Get(), nullptr);
        mSet = MakeExpressionSet(mNeutral.Get(), {mAngry.Get(), mSecondAngry.Get(), mBlink.Get(), mSad.Get()});
        mInstance =
            Counted<ExpressionSetInstance>(RttiCast<ExpressionSetInstance>(mSet->CreateInstance(mDatabase, false)));
        mBones.Add(kFaceJaw);
        mBones.Add(kFaceLeftEye);
        mBones.Add(kFaceSpine);
    }

    Counted<Skeleton> mSkeleton;
    Counted<FacialExpressionResource> mNeutral;
    Counted<FacialExpressionResource> mAngry;
    Counted<FacialExpressionResource> mSecondAngry;
    Counted<FacialExpressionResource> mBlink;
    Counted<FacialExpressionResource> mSad;
    Counted<ExpressionSetResource> mSet;
    Counted<ExpressionSetInstance> mInstance;
    Array<int> mBones;
    Array<float> mChannels;
    Array<BoneTransform> mBoneTransforms;
};

TEST_F(ExpressionSetTest, TheSetMakesAnInstanceWithOneZeroWeightPerExpression)
{
    ASSERT_NE(mInstance.Get(), nullptr);
    EXPECT_EQ(mInstance->GetResource(), mSet.Get());
    EXPECT_FALSE(mDatabase->Contains(mInstance.Get()));
    EXPECT_EQ(mInstance->GetWeights(), Array<float>(4, 0.0f));
    // Sized by the first expression's channels.
    EXPECT_EQ(mInstance->GetChannels(), Array<float>(3, 0.0f));

    Counted<ExpressionSetInstance> added(RttiCast<ExpressionSetInstance>(mSet->CreateInstance(mDatabase, true)));
    EXPECT_TRUE(mDatabase->Contains(added.Get()));
    mDatabase->RemoveObject(added.Get());

    // A set without expressions, or whose first expression has no blend shapes, has no channels.
    Counted<ExpressionSetResource> empty = MakeExpressionSet(mNeutral.Get(), {});
    Counted<FacialExpressionResource> bare = MakeExpression("bare", nullptr, nullptr);
    Counted<ExpressionSetResource> bareFirst = MakeExpressionSet(mNeutral.Get(), {bare.Get(), mAngry.Get()});
    for (ExpressionSetResource* set : {empty.Get(), bareFirst.Get()})
    {
        mInstance->SetResource(set);
        EXPECT_EQ(mInstance->GetChannels().GetCount(), 0);
    }
}

TEST_F(ExpressionSetTest, EveryWeightZeroGivesExactlyTheNeutralFace)
{
    mInstance->Bind(mSkeleton.Get(), kFaceSetIndex, mBones);
    EXPECT_EQ(mInstance->GetFaceBoneSet(), kFaceSetIndex);
    mInstance->Evaluate(mChannels, mBoneTransforms);

    ASSERT_EQ(mChannels.GetCount(), 3);
    for (int c = 0; c < 3; ++c)
    {
        EXPECT_EQ(mChannels[c], kNeutralChannels[c]);
    }
    ASSERT_EQ(mBoneTransforms.GetCount(), 3);
    for (int k = 0; k < 3; ++k)
    {
        ExpectSame(mBoneTransforms[k], mInstance->GetNeutralPose()[k]);
    }
    // The neutral pose is the neutral expression's keys on the face bones; the spine stays at rest.
    ExpectNear(mBoneTransforms[0].mRotation, ToQuaternion(kNeutralJaw), 1e-3f);
    ExpectNear(mBoneTransforms[0].mTranslation, Vector3(0, -0.01f, 0), 1e-3f);
    ExpectNear(mBoneTransforms[1].mRotation, ToQuaternion(kNeutralEye), 1e-3f);
    ExpectNear(mBoneTransforms[2].mRotation, Quaternion::Identity);
}

TEST_F(ExpressionSetTest, AWeightAddsItsShareOfTheExpressionAndExtrapolatesBeyondOne)
{
    mInstance->Bind(mSkeleton.Get(), kFaceSetIndex, mBones);
    const Vector3 neutralJaw = mInstance->GetNeutralPose()[0].mTranslation;
    const Vector3 jawOffset = mInstance->GetExpressionOffsets()[0][0].mTranslation;
    ExpectNear(jawOffset, Vector3(0, -0.03f, 0.01f), 1e-3f);

    struct Case
    {
        float mWeight;
        float mApplied; // what the weight counts as
    };
    for (const Case& c : {Case{1.0f, 1.0f}, Case{1e-30f, 0.0f}, Case{-0.5f, -0.5f}, Case{2.0f, 2.0f}})
    {
        SCOPED_TRACE(c.mWeight);
        mInstance->SetExpressionWeight(String("angry"), c.mWeight);
        mInstance->Evaluate(mChannels, mBoneTransforms);
        for (int i = 0; i < 3; ++i)
        {
            EXPECT_FLOAT_EQ(mChannels[i], kNeutralChannels[i] + c.mApplied * kAngryChannels[i]);
        }
        ExpectNear(mBoneTransforms[0].mTranslation, neutralJaw + c.mApplied * jawOffset, 1e-6f);
        // Turns about one axis add up: the jaw opens by the weighted difference of the two angles.
        ExpectNear(mBoneTransforms[0].mRotation, ToQuaternion(TurnAbout(1, 0, 0, 0.1f + 0.4f * c.mApplied)), 2e-3f);
        ExpectNear(mBoneTransforms[2].mRotation, Quaternion::Identity);
        ExpectNear(mBoneTransforms[2].mTranslation, mInstance->GetNeutralPose()[2].mTranslation);
    }

    // The offset is taken on the right of the neutral rotation and multiplied on the right again, so a full
    // expression of a turn about another axis shows neutral x (expression x inverse (neutral)).
    mInstance->SetExpressionWeight(String("angry"), 1.0f);
    mInstance->Evaluate(mChannels, mBoneTransforms);
    Quaternion inverseNeutral;
    inverseNeutral.Conjugate(ToQuaternion(kNeutralEye));
    ExpectNear(mBoneTransforms[1].mRotation, ToQuaternion(kNeutralEye) * (ToQuaternion(kAngryEye) * inverseNeutral),
               2e-3f);
}

TEST_F(ExpressionSetTest, NamesMatchWithoutCaseAndOnlyTheFirstOfTwoEqualNamesIsSet)
{
    mInstance->SetExpressionWeight(String("ANGRY"), 0.75f);
    mInstance->SetExpressionWeight(String("Angry"), 0.5f);
    mInstance->SetExpressionWeight(String("nobody"), 1.0f);
    mInstance->SetExpressionWeight(String("blin"), 1.0f);
    const float expected[4] = {0.5f, 0.0f, 0.0f, 0.0f};
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(mInstance->GetWeights()[i], expected[i]) << i;
    }
}

TEST_F(ExpressionSetTest, ExpressionsOfOtherChannelCountsAddOnlyToTheChannelsBothHave)
{
    mInstance->Bind(mSkeleton.Get(), kFaceSetIndex, mBones);
    // Twelve channels against the neutral three: only the first three are added, none written past them (a list
    // sized by the neutral count would be overrun, which the sanitizer build reports).
    mInstance->SetExpressionWeight(String("blink"), 1.0f);
    // One channel: the other two keep the neutral values.
    mInstance->SetExpressionWeight(String("sad"), 2.0f);
    mInstance->Evaluate(mChannels, mBoneTransforms);
    ASSERT_EQ(mChannels.GetCount(), 3);
    EXPECT_FLOAT_EQ(mChannels[0], 0.1f + 0.5f + 1.0f);
    EXPECT_FLOAT_EQ(mChannels[1], 0.2f + 0.5f);
    EXPECT_FLOAT_EQ(mChannels[2], 0.3f + 0.5f);
}

TEST_F(ExpressionSetTest, WithoutAFaceBoneSetNoBoneMoves)
{
    mInstance->Bind(mSkeleton.Get(), -1, mBones);
    mInstance->SetExpressionWeight(String("angry"), 1.0f);
    mInstance->Evaluate(mChannels, mBoneTransforms);
    ASSERT_EQ(mBoneTransforms.GetCount(), 3);
    for (int k = 0; k < 3; ++k)
    {
        SCOPED_TRACE(k);
        EXPECT_EQ(mBoneTransforms[k].mRotation, Quaternion::Identity);
        ExpectSame(mBoneTransforms[k], mInstance->GetNeutralPose()[k]);
    }
    // The channels still blend.
    EXPECT_FLOAT_EQ(mChannels[0], 1.1f);
}

TEST_F(ExpressionSetTest, BindingWithoutASetDoesNothingAndEveryFaceClassIsMadeByName)
{
    SendCreateCallback create(nullptr);
    Counted<ExpressionSetInstance> bare(
        RttiCast<ExpressionSetInstance>(ClassRegistry::CreateObjectByName(String("ExpressionSetInstance"), create)));
    ASSERT_NE(bare.Get(), nullptr);
    bare->Bind(mSkeleton.Get(), kFaceSetIndex, mBones);
    EXPECT_EQ(bare->GetFaceBoneSet(), -1);
    EXPECT_EQ(bare->GetBones().GetCount(), 0);
    bare->SetExpressionWeight(String("angry"), 1.0f);
    bare->Evaluate(mChannels, mBoneTransforms);
    EXPECT_EQ(mChannels.GetCount(), 0);
    EXPECT_EQ(mBoneTransforms.GetCount(), 0);

    for (const char* name :
         {"FacialExpressionResource", "ExpressionSetResource", "LipSyncAnimationResource", "LipSyncAnimationInstance"})
    {
        Counted<CoreObject> object(ClassRegistry::CreateObjectByName(String(name), create));
        ASSERT_NE(object.Get(), nullptr) << name;
        EXPECT_EQ(object->GetClassDescriptor(), ClassRegistry::FindClass(String(name)));
    }
}

} // namespace

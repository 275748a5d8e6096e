/*
 * Drives an AnimationPlayer by queueing starts and stops, advancing time and then inspecting its
 * node tree or the pose it evaluates. The fake animations write a known root translation, so a
 * blend result can be worked out by hand and compared. Static state tags link a queued command to
 * the leaf it creates, and tests find instances again through the same tag. The fixture holds a
 * reference on its animations for the length of a test, so their reference counts also show how
 * many instances are alive.
 */
#include "anim/player/AnimationPlayer.h"

#include "anim/skeletal/Pose.h"
#include "anim/skeletal/SkeletonAnimationInstance.h"
#include "anim/skeletal/SkeletonAnimationResource.h"
#include "base/system/ScratchpadStack.h"
#include "tests/anim/skeletal/SkeletalTestSupport.h"
#include "tests/support/Held.h"

#include <gtest/gtest.h>

// A skeletal animation of a set length whose instances hold the root bone at one translation, whatever the time.
class PlayerTestAnimation : public SkeletonBaseAnimationResource
{
    DROVMARK_DECLARE_CLASS(PlayerTestAnimation)

public:
    float GetLength() const override { return mLength; }
    AnimationInstance* CreateInstance(const AnimationStateContext* owner) override;

    float mLength = 1.0f;
    // Read through the resource at evaluation time, so a change also reaches instances that
    // already exist.
    Vector3 mRoot;
    // Copied into an instance when it is constructed, so a later change does not reach running
    // instances.
    uint32_t mChannels = SkeletonAnimationInstance::kAllBoneSets;
    bool mAdditive = false;
    // Counts calls to CreateInstance, not living instances: it does not fall when an instance is
    // dropped.
    int mCreated = 0;
};

DROVMARK_DEFINE_CLASS(PlayerTestAnimation, SkeletonBaseAnimationResource) {}

namespace
{
class PlayerTestInstance : public SkeletonAnimationInstance
{
public:
    explicit PlayerTestInstance(PlayerTestAnimation* animation) : SkeletonAnimationInstance(animation)
    {
        mChannelMask = animation->mChannels;
        SetAdditive(animation->mAdditive);
    }

    // Bit 0 stands for the root's bone set. With mask 1 and exclusion mask 1 nothing is left to
    // write: the pose stays untouched and 0 is returned.
    uint32_t Evaluate(Pose& pose, uint32_t exclusionMask) override
    {
        const uint32_t written = mChannelMask & ~exclusionMask;
        if (PoseRotTransRecord* root = pose.GetRootRecord(); root != nullptr && (written & 1u) != 0)
        {
            root->mTranslation = static_cast<PlayerTestAnimation*>(GetResource())->mRoot;
        }
        return written;
    }
};
} // namespace

AnimationInstance* PlayerTestAnimation::CreateInstance(const AnimationStateContext*)
{
    ++mCreated;
    return new PlayerTestInstance(this);
}

namespace
{
// States only serve as tags: their addresses are never read through.
AnimationState* StateTag(int n)
{
    // Static storage gives the same n the same address in every call, which makes tags comparable
    // across a test. n must lie in 0 to 7.
    static char states[8];
    return reinterpret_cast<AnimationState*>(&states[n]);
}

class AnimationPlayerTest : public ::testing::Test
{
protected:
    AnimationPlayerTest()
    {
        ScratchpadStack::Reset();
        mPose.SetSkeleton(mSkeleton.Get(), true);
        mPose.Reset();
        for (int i = 0; i < kAnimations; ++i)
        {
            mAnimations[i] = new PlayerTestAnimation;
            mAnimations[i]->AddRef();
            // Animation 0 sits at the origin and animation 2 at (2, 20, 0). Distinct values on two
            // axes show which animation a pose came from.
            mAnimations[i]->mRoot = Vector3(static_cast<float>(i), 10.0f * static_cast<float>(i), 0.0f);
        }
    }
    ~AnimationPlayerTest() override
    {
        // The player is a member and outlives this body, so without the call its instances would
        // still be there when the references below are released and the scratchpad is reset.
        mPlayer.Clear();
        for (PlayerTestAnimation* animation : mAnimations)
        {
            animation->Release();
        }
        ScratchpadStack::Reset();
    }

    // The tag takes the animation's index, so StateTag(n) finds animation n unless a test
    // overwrites mTargetState.
    AnimationStartRecord Start(int animation, float delay = 0.0f, float blend = 0.0f) const
    {
        AnimationStartRecord record;
        record.mAnimation = mAnimations[animation];
        record.mTargetState = StateTag(animation);
        record.mDelay = delay;
        record.mBlendTime = blend;
        return record;
    }
    // A start without delay takes effect inside this call; tests look up its instance with no Step
    // in between.
    void Queue(const AnimationStartRecord& record) { mPlayer.QueueStart(record, nullptr); }
    void Step(float dt)
    {
        Vector3 motion;
        mPlayer.Update(mPose, nullptr, motion, dt);
    }
    // The tag of the only leaf the tree holds, or null when it holds something else.
    const void* LoneTag() const
    {
        const AnimationPlayerNode* root = mPlayer.GetRoot();
        return root != nullptr && root->mKind == AnimationPlayerNode::kLeaf ? root->mTag : nullptr;
    }
    Vector3 EvaluatedRoot()
    {
        mPlayer.EvaluatePose(mPose, 0);
        return mPose.GetRootRecord()->mTranslation;
    }

    static constexpr int kAnimations = 4;
    // Declared before the skeleton, pose and player, so it is constructed before them and
    // destroyed after them.
    AnimObjectStateGuard mGuard;
    Held<Skeleton> mSkeleton{
        MakeSkeleton({{"Root", "", kBoneRotTrans}, {"Spine", "Root", kBoneRot}}, {"Body=Root", "Back=Spine"})};
    Pose mPose;
    PlayerTestAnimation* mAnimations[kAnimations] = {};
    AnimationPlayer mPlayer;
};

// With equal delays the queue order decides the outcome: start then stop leaves an empty tree,
// while a stop that runs first finds nothing to stop and animation 1 survives.
TEST_F(AnimationPlayerTest, CommandsDueAtTheSameTimeRunInQueueOrder)
{
    struct Case
    {
        const char* mName;
        bool mStopFirst;
        const void* mExpected;
    } cases[] = {{"start then stop", false, nullptr}, {"stop then start", true, StateTag(1)}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mName);
        mPlayer.Clear();
        if (c.mStopFirst)
        {
            mPlayer.QueueStop(StateTag(1), 0.5f, 0.0f);
        }
        Queue(Start(1, 0.5f));
        if (!c.mStopFirst)
        {
            mPlayer.QueueStop(StateTag(1), 0.5f, 0.0f);
        }
        EXPECT_EQ(mPlayer.GetCommandCount(), 2);
        Step(0.25f);
        EXPECT_EQ(mPlayer.GetRoot(), nullptr);
        EXPECT_EQ(mPlayer.GetCommandCount(), 2);
        // Waiting delays count down with the update: 0.5 - 0.25 = 0.25. In the second case command
        // 0 is the stop, so a stop keeps its delay in mStart too.
        EXPECT_FLOAT_EQ(mPlayer.GetCommand(0).mStart.mDelay, 0.25f);
        Step(0.5f);
        EXPECT_EQ(mPlayer.GetCommandCount(), 0);
        EXPECT_EQ(LoneTag(), c.mExpected);
        // LoneTag also gives null for a fade or a layer, so the empty tree needs its own check.
        EXPECT_EQ(mPlayer.GetRoot() == nullptr, c.mExpected == nullptr);
    }
}

TEST_F(AnimationPlayerTest, LaterCommandsAreInsertedAfterEarlierOnesWhateverTheQueueOrder)
{
    Queue(Start(2, 0.75f));
    Queue(Start(1, 0.25f));
    Queue(Start(3, 0.5f));
    ASSERT_EQ(mPlayer.GetCommandCount(), 3);
    EXPECT_EQ(mPlayer.GetCommand(0).mStart.mTargetState, StateTag(1));
    EXPECT_EQ(mPlayer.GetCommand(1).mStart.mTargetState, StateTag(3));
    EXPECT_EQ(mPlayer.GetCommand(2).mStart.mTargetState, StateTag(2));
    // 0.6 s passes the delays 0.25 and 0.5, so animation 1 starts and is replaced by 3 in the same
    // update. Animation 2 has 0.15 s left, which the next step of 0.2 s covers.
    Step(0.6f);
    EXPECT_EQ(LoneTag(), StateTag(3));
    Step(0.2f);
    EXPECT_EQ(LoneTag(), StateTag(2));
}

// The bound is inclusive: a delay of exactly 0.001 runs inside QueueStop and empties the tree,
// while 0.002 is queued and leaves animation 1 playing.
TEST_F(AnimationPlayerTest, StopsDueWithinAMillisecondRunAtOnce)
{
    struct Case
    {
        float mDelay;
        bool mQueued;
    } cases[] = {{0.0005f, false}, {0.001f, false}, {0.002f, true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mDelay);
        mPlayer.Clear();
        Queue(Start(1));
        mPlayer.QueueStop(StateTag(1), c.mDelay, 0.0f);
        EXPECT_EQ(mPlayer.GetCommandCount(), c.mQueued ? 1 : 0);
        EXPECT_EQ(mPlayer.GetRoot() != nullptr, c.mQueued);
    }
}

TEST_F(AnimationPlayerTest, AFadeTooShortToSeeCutsHard)
{
    struct Case
    {
        float mFade;
        int32_t mRootKind;
    } cases[] = {{0.005f, AnimationPlayerNode::kLeaf}, {0.02f, AnimationPlayerNode::kCrossFade}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mFade);
        mPlayer.Clear();
        Queue(Start(1));
        Queue(Start(2, 0.0f, c.mFade));
        ASSERT_NE(mPlayer.GetRoot(), nullptr);
        EXPECT_EQ(mPlayer.GetRoot()->mKind, c.mRootKind);
        EXPECT_EQ(mPlayer.FindInstance(StateTag(2)) != nullptr, true);
        // After a hard cut the outgoing instance is gone at once; in a real fade it lives on as
        // the other side of the node.
        EXPECT_EQ(mPlayer.FindInstance(StateTag(1)) != nullptr, c.mRootKind == AnimationPlayerNode::kCrossFade);
    }
}

TEST_F(AnimationPlayerTest, ACrossFadeCompletesIntoTheIncomingAnimation)
{
    Queue(Start(1));
    Queue(Start(2, 0.0f, 0.5f));
    Step(0.25f);
    ASSERT_EQ(mPlayer.GetRoot()->mKind, AnimationPlayerNode::kCrossFade);
    // 0.25 s of a 0.5 s fade. The second quarter second brings progress to 1, and the update
    // itself then replaces the fade node by the incoming leaf, with no pose evaluation needed.
    EXPECT_FLOAT_EQ(mPlayer.GetRoot()->mProgress, 0.5f);
    EXPECT_FALSE(mPlayer.IsFinished());
    Step(0.25f);
    EXPECT_EQ(LoneTag(), StateTag(2));
    EXPECT_EQ(mAnimations[1]->GetReferenceCount(), 1); // the outgoing instance was given back
}

TEST_F(AnimationPlayerTest, RestartingAFadingAnimationReversesTheFade)
{
    Queue(Start(1));
    // Kept to show later that the restart brings back this very instance instead of making a new
    // one.
    SkeletonAnimationInstance* first = mPlayer.FindInstance(StateTag(1));
    Queue(Start(2, 0.0f, 1.0f));
    Step(0.25f);
    Queue(Start(1, 0.0f, 2.0f));
    EXPECT_EQ(mAnimations[1]->mCreated, 1);
    const AnimationPlayerNode* root = mPlayer.GetRoot();
    ASSERT_EQ(root->mKind, AnimationPlayerNode::kCrossFade);
    // The sides swap, so the progress of 0.25 becomes 1 - 0.25 = 0.75 and the pose does not jump.
    // The new fade time of 2 s applies to the remaining quarter, which therefore takes 0.5 s, the
    // length of the next step.
    EXPECT_FLOAT_EQ(root->mProgress, 0.75f);
    EXPECT_FLOAT_EQ(root->mFadeTime, 2.0f);
    EXPECT_EQ(root->mSecond->mInstance, first);
    EXPECT_EQ(root->mFirst->mTag, StateTag(2));
    Step(0.5f);
    EXPECT_EQ(LoneTag(), StateTag(1));
}

TEST_F(AnimationPlayerTest, ACrossFadeTooShortToRunSettlesAtOnce)
{
    // The node is built outside any player, so the test has to delete it itself.
    AnimationPlayerNode* fade = AnimationPlayerNode::MakeCrossFade(nullptr, nullptr, 1.0f / 1048576.0f);
    EXPECT_TRUE(fade->mSettled);
    EXPECT_EQ(fade->mProgress, 1.0f);
    delete fade;
}

TEST_F(AnimationPlayerTest, ALayeredStartOfTheSameAnimationOnlyRetags)
{
    Queue(Start(1));
    AnimationStartRecord layer = Start(2, 0.0f, 0.5f);
    layer.mConcurrent = true;
    Queue(layer);
    ASSERT_EQ(mPlayer.GetRoot()->mKind, AnimationPlayerNode::kOverrideLayer);
    SkeletonAnimationInstance* layered = mPlayer.FindInstance(StateTag(2));
    AnimationStartRecord again = layer;
    again.mTargetState = StateTag(3);
    // Names the tag the running layer carries at this point.
    again.mPreviousState = StateTag(2);
    Queue(again);
    // The repeated start does create a second instance, but the layer keeps its first one and the
    // spare is dropped. Hence two creations but one living instance, now found under the new tag
    // alone.
    EXPECT_EQ(mAnimations[2]->mCreated, 2);
    EXPECT_EQ(mAnimations[2]->GetReferenceCount(), 2); // the test's and the one layered instance's
    EXPECT_EQ(mPlayer.FindInstance(StateTag(3)), layered);
    EXPECT_EQ(mPlayer.FindInstance(StateTag(2)), nullptr);
}

TEST_F(AnimationPlayerTest, UpdatingByNothingDoesNothing)
{
    Queue(Start(1, 0.0f));
    // Half a millisecond would run a stop at once, but a start with this delay stays queued. That
    // leaves a nearly due command which an update of zero length must not run.
    Queue(Start(2, 0.0005f));
    SkeletonAnimationInstance* instance = mPlayer.FindInstance(StateTag(1));
    const float before = instance->GetTime();
    Step(0.0f);
    EXPECT_EQ(instance->GetTime(), before);
    EXPECT_EQ(mPlayer.GetCommandCount(), 1);
    EXPECT_EQ(LoneTag(), StateTag(1));
}

TEST_F(AnimationPlayerTest, AnEmptyTreeGivesTheResetPose)
{
    // Both translations are made non-zero first; otherwise a pose that was never reset would pass
    // as well.
    mPose.GetRootRecord()->mTranslation = Vector3(5, 5, 5);
    mPose.mRootMotionTranslation = Vector3(1, 1, 1);
    ExpectNear(EvaluatedRoot(), Vector3());
    ExpectNear(mPose.mRootMotionTranslation, Vector3());
    EXPECT_EQ(mPose.GetState(), Pose::kStateEvaluated);
}

TEST_F(AnimationPlayerTest, TheBlendCurveWeighsTheIncomingSide)
{
    struct Case
    {
        int32_t mCurve;
        float mIncomingWeight;
    } cases[] = {
        {kBlendCurveLinear, 0.5f}, {kBlendCurveSmooth, 0.5f}, {kBlendCurveEaseIn, 0.25f}, {kBlendCurveEaseOut, 0.75f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mCurve);
        mPlayer.Clear();
        // Animation 0 holds the origin, so the blended root is simply the incoming root times its
        // weight: ease-in gives (2, 20, 0) * 0.25 = (0.5, 5, 0). Linear and smooth agree at the
        // midpoint, so these cases do not tell them apart.
        Queue(Start(0));
        AnimationStartRecord record = Start(2, 0.0f, 1.0f);
        record.mBlendMode = c.mCurve;
        Queue(record);
        Step(0.5f);
        ExpectNear(EvaluatedRoot(), mAnimations[2]->mRoot * c.mIncomingWeight);
    }
}

// Flagged axes stay at the outgoing bone's position during the fade: halfway, Y is 2 instead of
// the plain blend's 4. On completion the pose jumps to the incoming root and the root motion takes
// up the difference, 2 - 6 = -4. Bone names match whatever their case, and a name the skeleton
// lacks gives a plain fade.
TEST_F(AnimationPlayerTest, AlignmentKeepsOnlyTheFlaggedAxesOfTheBone)
{
    mAnimations[1]->mRoot = Vector3(1, 2, 3);
    mAnimations[2]->mRoot = Vector3(5, 6, 7);
    struct Case
    {
        uint32_t mFlags;
        const char* mBone;
        Vector3 mHalfway;
        Vector3 mRootMotionAtEnd;
    } cases[] = {
        {0, "", Vector3(3, 4, 5), Vector3()},
        {kAlignPositionY, "root", Vector3(3, 2, 5), Vector3(0, -4, 0)},
        {kAlignPositionAll, "ROOT", Vector3(1, 2, 3), Vector3(-4, -4, -4)},
        {kAlignPositionY, "Tail", Vector3(3, 4, 5), Vector3()},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mFlags);
        SCOPED_TRACE(c.mBone);
        mPlayer.Clear();
        Queue(Start(1));
        AnimationStartRecord record = Start(2, 0.0f, 1.0f);
        record.mTrackDescription.mValue = c.mFlags;
        record.mTrackDescription.mName = c.mBone;
        Queue(record);
        Step(0.5f);
        ExpectNear(EvaluatedRoot(), c.mHalfway);
        ExpectNear(mPose.mRootMotionTranslation, Vector3());
        // Progress reaches 1 here, but an aligned fade stays in the tree until the evaluation
        // below has handed over its root motion.
        Step(0.5f);
        ExpectNear(EvaluatedRoot(), mAnimations[2]->mRoot);
        ExpectNear(mPose.mRootMotionTranslation, c.mRootMotionAtEnd);
        EXPECT_EQ(LoneTag(), StateTag(2)); // the evaluation completed the aligned fade
    }
}

TEST_F(AnimationPlayerTest, AnUnknownAlignmentBoneIsDroppedForGood)
{
    Queue(Start(1));
    AnimationStartRecord record = Start(2, 0.0f, 1.0f);
    record.mTrackDescription.mValue = kAlignPositionY;
    record.mTrackDescription.mName = "Tail";
    Queue(record);
    Step(0.25f);
    mPlayer.EvaluatePose(mPose, 0);
    const AnimationPlayerNode* root = mPlayer.GetRoot();
    ASSERT_EQ(root->mKind, AnimationPlayerNode::kCrossFade);
    // The evaluation looked for the bone and failed. With the name emptied as well, later
    // evaluations have nothing left to look up, while the fade itself carries on.
    EXPECT_EQ(root->mAlignment & kAlignBoneKnown, 0u);
    EXPECT_EQ(root->mAlignmentBone.GetLength(), 0);
}

TEST_F(AnimationPlayerTest, ASettledOverrideLayerTakesItsBonesFromTheLayerAlone)
{
    // Must come before the layer is queued, because the instance copies the mask on creation.
    mAnimations[2]->mChannels = 1u; // the root's set only
    Queue(Start(1));
    AnimationStartRecord layer = Start(2);
    layer.mConcurrent = true;
    Queue(layer);
    ASSERT_EQ(mPlayer.GetRoot()->mKind, AnimationPlayerNode::kOverrideLayer);
    // With no blend time the layer has full weight at once, so the root is (2, 20, 0) with nothing
    // of the base's (1, 10, 0) mixed in. Stopping the layer collapses the tree to the base leaf.
    ExpectNear(EvaluatedRoot(), mAnimations[2]->mRoot);
    mPlayer.QueueStop(StateTag(2), 0.0f, 0.0f);
    EXPECT_EQ(LoneTag(), StateTag(1));
    ExpectNear(EvaluatedRoot(), mAnimations[1]->mRoot);
}
} // namespace

// Lip-sync animations: waiting for the resource, playing both animations from the time the speech began, writing the
// face bones and the channels, and letting go at the end.

#include "core/object/GlobalContext.h"
#include "core/streaming/StreamingManager.h"
#include "tests/entity/face/FaceTestSupport.h"

namespace
{

// Drives a LipSyncAnimationInstance by hand through Update and checks its state, its clock and the
// two arrays it fills. The fixture builds a one-second jaw track and two channels; Play joins them
// into a resource and returns an instance bound to the skeleton. Each test then steps time by
// chosen amounts: the first update that finds the resource ready goes from kWaiting to kPlaying,
// later ones write, and the one that passes the end of the longer animation goes to kIdle. The
// expected values follow from the summed steps, so changing one step changes what the later checks
// must say.
constexpr float kJawOpening = 0.6f;

class LipSyncAnimationTest : public EntityWorld
{
protected:
    LipSyncAnimationTest()
    {
        mSkeleton = MakeFaceSkeleton();
        // The jaw opens over the second; the first channel rises with it, the second holds 0.4.
        mJaw = MakeBoneTrack("Jaw_Bone", {{0.0f, 1.0f},
                                          {TurnAbout(1, 0, 0, 0.0f), TurnAbout(1, 0, 0, kJawOpening)},
                                          {{0, 0, 0}, {0, -0.03f, 0}},
                                          {}});
        // Kept as a member so that the tests can ask the channel itself for the value expected at
        // a given time.
        mRising.Reset(MakeRisingChannel(1.0f));
        mShapes.Reset(new BlendShapeAnimationResource());
        mShapes->AddChannel(mRising.Get());
        Counted<BlendShapeAnimator> steady(MakeConstantChannel(0.4f));
        mShapes->AddChannel(steady.Get());
        // The order here is the order of mBoneTransforms: entry 0 is the jaw, entry 1 the left
        // eye. The eye has no track in mJaw, so it shows what an undriven bone receives.
        mBones.Add(kFaceJaw);
        mBones.Add(kFaceLeftEye);
    }

    // Either animation may be null. The resource stays in mResource so that a test can compare it
    // or change its animations while the instance waits. Each call replaces the resource of the
    // call before.
    Counted<LipSyncAnimationInstance> Play(SkeletonAnimationResource* bones, BlendShapeAnimationResource* shapes,
                                           int faceBoneSet = kFaceSetIndex)
    {
        mResource = MakeLipSync("hello", bones, shapes);
        Counted<LipSyncAnimationInstance> instance(
            RttiCast<LipSyncAnimationInstance>(mResource->CreateInstance(mDatabase, false)));
        EXPECT_NE(instance.Get(), nullptr);
        // Binding comes before the first Update, since it names the skeleton, the face bone set
        // and the list of bones to write.
        instance->Bind(mSkeleton.Get(), faceBoneSet, mBones);
        return instance;
    }

    Counted<Skeleton> mSkeleton;
    Counted<SkeletonAnimationResource> mJaw;
    Counted<BlendShapeAnimator> mRising;
    Counted<BlendShapeAnimationResource> mShapes;
    Counted<LipSyncAnimationResource> mResource;
    Array<int> mBones;
    Array<float> mChannels;
    Array<BoneTransform> mBoneTransforms;
};

TEST_F(LipSyncAnimationTest, ItPlaysOnceFromTheMomentItsResourceWasSetAndThenLetsGo)
{
    Counted<LipSyncAnimationInstance> lipSync = Play(mJaw.Get(), mShapes.Get());
    EXPECT_EQ(lipSync->GetState(), LipSyncAnimationInstance::kWaiting);
    EXPECT_EQ(lipSync->GetResource(), mResource.Get());

    // The update that starts it writes nothing.
    lipSync->Update(mChannels, mBoneTransforms, 0.25f);
    EXPECT_EQ(lipSync->GetState(), LipSyncAnimationInstance::kPlaying);
    EXPECT_EQ(mChannels.GetCount(), 0);
    EXPECT_EQ(mBoneTransforms.GetCount(), 0);

    // Both animations started at 0.25 s, so the next quarter second shows them at 0.5 s.
    lipSync->Update(mChannels, mBoneTransforms, 0.25f);
    EXPECT_FLOAT_EQ(lipSync->GetTime(), 0.5f);
    ASSERT_EQ(mChannels.GetCount(), 2);
    // The clock stands at 0.25 + 0.25 = 0.5 s, and the channel is asked for its value at that same
    // time.
    EXPECT_FLOAT_EQ(mChannels[0], mRising->GetValue(0.5f));
    EXPECT_FLOAT_EQ(mChannels[1], 0.4f);
    ASSERT_EQ(mBoneTransforms.GetCount(), 2);
    // Half way through the second the jaw has done half its turn, 0.5 * 0.6 = 0.3, and half its
    // drop of 0.03. The tolerances are wider than for the channels because the pose is only
    // expected to come close to the exact blend.
    ExpectNear(mBoneTransforms[0].mRotation, ToQuaternion(TurnAbout(1, 0, 0, 0.5f * kJawOpening)), 2e-3f);
    ExpectNear(mBoneTransforms[0].mTranslation, Vector3(0, -0.015f, 0), 1e-3f);
    EXPECT_EQ(mBoneTransforms[1].mRotation, Quaternion::Identity);
    EXPECT_FALSE(lipSync->IsFinished());

    // The update that reaches the end writes the last frame and lets the resource go.
    lipSync->Update(mChannels, mBoneTransforms, 0.25f);
    EXPECT_EQ(lipSync->GetState(), LipSyncAnimationInstance::kPlaying);
    // This step takes the clock from 0.75 s to 1.25 s, past the end at 1 s. The values below are
    // those of the end itself, so the overshoot must not be carried into them.
    lipSync->Update(mChannels, mBoneTransforms, 0.5f);
    EXPECT_EQ(lipSync->GetState(), LipSyncAnimationInstance::kIdle);
    EXPECT_EQ(lipSync->GetResource(), nullptr);
    EXPECT_TRUE(lipSync->IsFinished());
    EXPECT_FLOAT_EQ(mChannels[0], 1.0f);
    ExpectNear(mBoneTransforms[0].mRotation, ToQuaternion(TurnAbout(1, 0, 0, kJawOpening)), 2e-3f);

    // Idle, it writes nothing more, though its clock still runs.
    mChannels[0] = 42.0f;
    lipSync->Update(mChannels, mBoneTransforms, 0.5f);
    EXPECT_EQ(mChannels[0], 42.0f);
    EXPECT_EQ(lipSync->GetState(), LipSyncAnimationInstance::kIdle);
}

TEST_F(LipSyncAnimationTest, AResourceWithOneAnimationWritesOnlyWhatThatAnimationDrives)
{
    struct Case
    {
        const char* mName;
        SkeletonAnimationResource* mBones;
        BlendShapeAnimationResource* mShapes;
    };
    for (const Case& c : {Case{"shapes only", nullptr, mShapes.Get()}, Case{"bones only", mJaw.Get(), nullptr}})
    {
        SCOPED_TRACE(c.mName);
        Counted<LipSyncAnimationInstance> lipSync = Play(c.mBones, c.mShapes);
        // Both arrays start with one marked entry. The side that is driven grows to two, and the
        // other must keep both its length and its mark.
        mChannels = Array<float>(1, 42.0f);
        mBoneTransforms = Array<BoneTransform>(1, BoneTransform{Quaternion(1, 0, 0, 0), Vector3(9, 9, 9)});
        lipSync->Update(mChannels, mBoneTransforms, 0.0f);
        lipSync->Update(mChannels, mBoneTransforms, 0.5f);
        EXPECT_EQ(lipSync->GetState(), LipSyncAnimationInstance::kPlaying);
        EXPECT_EQ(mChannels.GetCount(), c.mShapes != nullptr ? 2 : 1);
        EXPECT_EQ(mBoneTransforms.GetCount(), c.mBones != nullptr ? 2 : 1);
        if (c.mShapes == nullptr)
        {
            EXPECT_EQ(mChannels[0], 42.0f);
        }
        if (c.mBones == nullptr)
        {
            EXPECT_EQ(mBoneTransforms[0].mTranslation, Vector3(9, 9, 9));
        }
        // Its one animation ending ends it.
        lipSync->Update(mChannels, mBoneTransforms, 0.75f);
        EXPECT_EQ(lipSync->GetState(), LipSyncAnimationInstance::kIdle);
    }
}

TEST_F(LipSyncAnimationTest, ItEndsOnlyWhenTheLongerAnimationHasEnded)
{
    // The channels now end at 0.5 s and the jaw at 1 s. At 0.75 s one has ended and the other has
    // not, which is the case where ending on the shorter one would show.
    mShapes->SetDuration(0.5f);
    Counted<LipSyncAnimationInstance> lipSync = Play(mJaw.Get(), mShapes.Get());
    lipSync->Update(mChannels, mBoneTransforms, 0.0f);
    lipSync->Update(mChannels, mBoneTransforms, 0.75f);
    EXPECT_EQ(lipSync->GetState(), LipSyncAnimationInstance::kPlaying);
    EXPECT_FALSE(lipSync->IsFinished());
    lipSync->Update(mChannels, mBoneTransforms, 0.5f);
    EXPECT_EQ(lipSync->GetState(), LipSyncAnimationInstance::kIdle);
}

TEST_F(LipSyncAnimationTest, WithoutAFaceBoneSetTheBonesStayAtRest)
{
    // With -1 as the face bone set the jaw track is still there and its time still runs, but at
    // 0.5 s the jaw is at identity instead of turned by 0.3. The array is still sized for both
    // bones.
    Counted<LipSyncAnimationInstance> lipSync = Play(mJaw.Get(), mShapes.Get(), -1);
    lipSync->Update(mChannels, mBoneTransforms, 0.0f);
    lipSync->Update(mChannels, mBoneTransforms, 0.5f);
    ASSERT_EQ(mBoneTransforms.GetCount(), 2);
    EXPECT_EQ(mBoneTransforms[0].mRotation, Quaternion::Identity);
    // The channels still play.
    EXPECT_FLOAT_EQ(mChannels[1], 0.4f);
}

TEST_F(LipSyncAnimationTest, AResourceNotYetThereWaitsWhileTheSpeechRunsOn)
{
    StreamingManager manager;
    manager.SetClassProvider(&Resource::StaticClassDescriptor, nullptr, 0);
    Counted<SkeletonAnimationResource> streamed(new SkeletonAnimationResource());
    streamed->SetReferenceFlags(ObjectFlagStreamed, true);
    manager.RegisterLocation(streamed.Get(), PathString("host:level.CoreStream"), 0, 100);
    Counted<LipSyncAnimationInstance> lipSync = Play(mJaw.Get(), mShapes.Get());
    // The lip sync's resource waits for the streamed animation it refers to.
    mResource->mBoneAnimation = streamed;
    // The manager lives on this test's stack, so the global pointer to it has to be cleared again
    // before the test returns.
    gGlobalContext.mStreamingManager = &manager;
    ASSERT_FALSE(manager.IsResident(mResource.Get()));
    for (int frame = 0; frame < 3; ++frame)
    {
        lipSync->Update(mChannels, mBoneTransforms, 0.125f);
        EXPECT_EQ(lipSync->GetState(), LipSyncAnimationInstance::kWaiting);
    }
    // Three steps of 0.125 s were counted although nothing played.
    EXPECT_FLOAT_EQ(lipSync->GetTime(), 0.375f);

    // Once there, it starts where the speech has got to.
    mResource->mBoneAnimation = mJaw;
    // The global pointer is cleared before the manager is reset, so the update below runs without
    // a streaming manager.
    gGlobalContext.mStreamingManager = nullptr;
    manager.Reset();
    lipSync->Update(mChannels, mBoneTransforms, 0.125f);
    EXPECT_EQ(lipSync->GetState(), LipSyncAnimationInstance::kPlaying);
    // The update before this one started playback at 0.375 + 0.125 = 0.5 s, and this one brings it
    // to 0.75 s. Had the animations started from zero on arrival, they would show 0.25 s here.
    lipSync->Update(mChannels, mBoneTransforms, 0.25f);
    EXPECT_FLOAT_EQ(mChannels[0], mRising->GetValue(0.75f));
    ExpectNear(mBoneTransforms[0].mRotation, ToQuaternion(TurnAbout(1, 0, 0, 0.75f * kJawOpening)), 2e-3f);
}

} // namespace

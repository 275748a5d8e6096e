/*
 * Drives an animated skinned mesh instance with init and update messages and checks what reaches
 * the mesh it draws. The fixture gives a recording mesh a skeleton and hands it to the instance;
 * each test then sets its animations, sends the init message and steps time forward. Bone motion
 * comes from a stub animation that leaves the pose alone, while the blend-shape weights come from
 * a real channel. Draws end in the recording mesh's list, where the matrix and weight pointers can
 * be compared. The last test also checks that database membership controls the entry in the
 * collision world.
 */
#include "mesh/skinned/SimpleAnimatingSkinnedMeshInstance.h"

#include "anim/skeletal/SkeletonAnimationInstance.h"
#include "anim/skeletal/SkeletonAnimationResource.h"
#include "collision/world/CollisionWorld.h"
#include "core/object/ClassRegistry.h"
#include "core/object/GlobalContext.h"
#include "core/object/MsgBase.h"
#include "core/object/ObjectDatabase.h"
#include "mesh/drawable/RenderView.h"
#include "mesh/skinned/BlendShapeAnimation.h"
#include "mesh/skinned/SkinnedMeshLibrary.h"
#include "tests/mesh/MeshTestSupport.h"
#include "tests/mesh/skinned/SkinnedMeshTestSupport.h"
#include "tests/support/Held.h"
#include "tests/support/RenderHooksGuard.h"

#include <gtest/gtest.h>

namespace
{

// A one-second skeletal animation whose instances count their evaluations and report every bone set as written.
class CountingInstance : public SkeletonAnimationInstance
{
public:
    using SkeletonAnimationInstance::SkeletonAnimationInstance;
    // Leaves the pose untouched, so the matrices in these tests come from the instance's own pose
    // handling and not from animated bones.
    uint32_t Evaluate(Pose&, uint32_t) override
    {
        ++mEvaluations;
        return 1;
    }
    int mEvaluations = 0;
};

class CountingAnimation : public SkeletonBaseAnimationResource
{
public:
    // The tests count on this length: two steps of 0.25 s are still inside it, and a further 1 s
    // reaches 1.5 s and ends play.
    float GetLength() const override { return 1.0f; }
    AnimationInstance* CreateInstance(const AnimationStateContext*) override { return new CountingInstance(this); }
};

class SimpleAnimatingSkinnedMeshInstanceTest : public ::testing::Test
{
protected:
    // The guards are declared ahead of the held objects, so they are built before them and
    // destroyed after them.
    RenderHooksGuard mHooks;
    CreateFunctionGuard mCreate;
    SkinnedCreateFunctionGuard mSkinnedCreate;

    SimpleAnimatingSkinnedMeshInstanceTest()
    {
        RegisterMeshSkinned();
        ClassRegistry::RegisterClass(&RecordingSkinnedMesh::StaticClassDescriptor);
        // The mesh has its skeleton before the instance receives it, so the instance is never
        // given a mesh without bones.
        mMesh->SetSkeleton(mSkeleton.Get());
        mInstance->SetResource(mMesh.Get(), kAttributeReasonDefault);
        // A channel rising from 0 to 1 over its first two keys (1/24 s apart).
        mChannel->GetKeys().Add(int8_t(-128));
        mChannel->GetKeys().Add(int8_t(127));
        // The signed byte keys spread over this range: -128 reads as 0 and 127 as 1.
        mChannel->SetRange(0.0f, 1.0f);
        mShapes->AddChannel(mChannel.Get());
    }

    // Steps add up between calls, so a test's current time is the sum of the steps it has sent.
    void Update(float seconds)
    {
        MsgUpdate update;
        update.mDelta = seconds;
        mInstance->SendMessage(update);
    }

    // The tests set their default animations before sending this and look for playback or weights
    // after it.
    void Init()
    {
        MsgInit init;
        mInstance->SendMessage(init);
    }

    MeshWorldStateGuard mGuard;
    Held<Skeleton> mSkeleton{MakeChainSkeleton({Vector3(), Vector3(0.0f, 2.0f, 0.0f)})};
    Held<RecordingSkinnedMesh> mMesh{new RecordingSkinnedMesh()};
    Held<SimpleAnimatingSkinnedMeshInstance> mInstance{new SimpleAnimatingSkinnedMeshInstance()};
    Held<CountingAnimation> mAnimation{new CountingAnimation()};
    Held<BlendShapeAnimator> mChannel{new BlendShapeAnimator()};
    Held<BlendShapeAnimationResource> mShapes{new BlendShapeAnimationResource()};
    RenderView mView;
};

TEST_F(SimpleAnimatingSkinnedMeshInstanceTest, EachUpdatePlaysTheDefaultAnimationIntoThePoseAndItsMatrices)
{
    mInstance->SetDefaultAnimation(mAnimation.Get(), kAttributeReasonDefault);
    Init();
    ASSERT_TRUE(mInstance->IsAnimating());
    Update(0.25f);
    Update(0.25f);
    // The qualified call picks the base class's accessor whatever the derived class declares under
    // that name.
    EXPECT_EQ(mInstance->SkinnedMeshInstance::GetPose().GetState(), Pose::kStateMatrices);
    mInstance->Draw(&mView);
    ASSERT_EQ(mMesh->mDrawn.size(), 1u);
    EXPECT_NE(mMesh->mDrawn[0].mBoneMatrices, nullptr);
    EXPECT_EQ(mMesh->mDrawn[0].mShapeWeights, nullptr) << "no blend-shape animation";

    // A hold animation played past its end is no longer animating; a stopped one neither.
    Update(1.0f);
    EXPECT_FALSE(mInstance->IsAnimating());
    // Playing again counts as animating at once, with no update in between; a null animation stops
    // it just as directly.
    mInstance->SetAnimation(mAnimation.Get());
    EXPECT_TRUE(mInstance->IsAnimating());
    mInstance->SetAnimation(nullptr);
    EXPECT_FALSE(mInstance->IsAnimating());
}

TEST_F(SimpleAnimatingSkinnedMeshInstanceTest, TheBlendShapeWeightsFollowTheirAnimationAndReachTheDirectDraw)
{
    mInstance->SetShapeAnimation(mShapes.Get(), kAttributeReasonDefault);
    // The pose is reset every update: only an animation gives it matrices to draw with.
    mInstance->SetDefaultAnimation(mAnimation.Get(), kAttributeReasonDefault);
    Init();
    ASSERT_NE(mInstance->GetShapeWeights(), nullptr);
    const struct
    {
        float mStep;
        float mWeight;
    } steps[] = {{0.0f, 0.0f}, {1.0f / 48.0f, 0.5f}, {1.0f / 48.0f, 1.0f}};
    for (const auto& step : steps)
    {
        SCOPED_TRACE(step.mWeight);
        Update(step.mStep);
        EXPECT_NEAR(mInstance->GetShapeWeights()[0], step.mWeight, 1e-5f);
    }
    Update(0.0f);
    mInstance->Draw(&mView);
    ASSERT_FALSE(mMesh->mDrawn.empty());
    // Pointers are compared, not values: the draw must receive the instance's own weight array.
    EXPECT_EQ(mMesh->mDrawn.back().mShapeWeights, mInstance->GetShapeWeights());
    // Queued records carry no weights.
    Array<DrawRecord> records;
    mInstance->AddToDrawList(&mView, records);
    for (DrawRecord& record : records)
    {
        EXPECT_EQ(SkinnedMeshResource::GetShapeWeights(record), nullptr);
    }
}

TEST_F(SimpleAnimatingSkinnedMeshInstanceTest, TheInstanceIsFiledInTheCollisionWorldWhileInADatabase)
{
    Held<CollisionWorld> collision(new CollisionWorld());
    // The world has to be in place before the object is added, because adding is what files the
    // instance in it.
    gGlobalContext.mCollisionInterface = collision.Get();
    ObjectDatabase database;
    database.AddObject(mInstance.Get());
    ASSERT_EQ(collision->GetObjectCount(), 1);
    // The cast makes both sides pointers to the same base, since a base's address can differ from
    // that of the whole object.
    EXPECT_EQ(collision->GetObject(0), static_cast<CollidableObject*>(mInstance.Get()));
    mInstance->SetDefaultAnimation(mAnimation.Get(), kAttributeReasonDefault);
    Init();
    Update(0.1f);
    database.RemoveAllObjects();
    EXPECT_EQ(collision->GetObjectCount(), 0);
    // Cleared while the world still exists, so the global is not left pointing at a released
    // object.
    gGlobalContext.mCollisionInterface = nullptr;
}

} // namespace

/*
 * Checks how a skinned mesh instance ties a shared mesh resource to a pose of its own: binding,
 * matrices, bounds, drawing, draw distance, render state and skeleton replacement. The fixture
 * builds a two-bone skeleton, a recording mesh on it and one instance of that mesh. A draw goes
 * from the instance to its resource, where the recording mesh notes it in mDrawn for the tests to
 * read. Drawing needs an evaluated pose first and then an update, which turns that pose into
 * matrices.
 */
#include "mesh/skinned/SkinnedMeshInstance.h"

#include "core/object/ClassRegistry.h"
#include "mesh/drawable/RenderView.h"
#include "mesh/skinned/SkinnedMeshLibrary.h"
#include "mesh/skinned/SkinnedMeshResource.h"
#include "render/core/HwRenderer.h"
#include "tests/mesh/MeshTestSupport.h"
#include "tests/mesh/skinned/SkinnedMeshTestSupport.h"
#include "tests/support/Held.h"
#include "tests/support/RenderHooksGuard.h"

#include <gtest/gtest.h>

#include <cfloat>

namespace
{

class SkinnedMeshInstanceTest : public ::testing::Test
{
protected:
    RenderHooksGuard mHooks;
    CreateFunctionGuard mCreate;
    SkinnedCreateFunctionGuard mSkinnedCreate;

    // The classes are registered before MakeMesh runs, since it creates its mesh by class name.
    // The skeleton must exist by then too, because MakeMesh attaches it.
    SkinnedMeshInstanceTest()
    {
        RegisterMeshSkinned();
        ClassRegistry::RegisterClass(&RecordingSkinnedMesh::StaticClassDescriptor);
        mSavedScale = HwRenderer::Get()->GetDistanceScale();
        mSkeleton = MakeChainSkeleton({Vector3(), Vector3(0.0f, 3.0f, 0.0f)});
        mSkeleton->AddRef();
        mMesh = MakeMesh();
        mInstance = RttiCast<SkinnedMeshInstance>(mMesh->CreateInstance(nullptr, false));
        mInstance->AddRef();
    }
    // Gives back the constructor's references in reverse order. The distance scale belongs to the
    // renderer, not the fixture, so the saved value is put back for later tests.
    ~SkinnedMeshInstanceTest() override
    {
        mInstance->Release();
        mMesh->Release();
        mSkeleton->Release();
        HwRenderer::Get()->SetDistanceScale(mSavedScale);
    }

    // The caller owns one reference to the result and must release it.
    RecordingSkinnedMesh* MakeMesh()
    {
        SendCreateCallback create(nullptr);
        auto* mesh = RttiCast<RecordingSkinnedMesh>(ClassRegistry::CreateObjectByName("RecordingSkinnedMesh", create));
        mesh->AddRef();
        mesh->SetSkeleton(mSkeleton);
        return mesh;
    }

    void Update()
    {
        MsgUpdate update;
        mInstance->SendMessage(update);
    }

    MeshWorldStateGuard mGuard;
    RenderView mView;
    float mSavedScale = 1.0f;
    Skeleton* mSkeleton = nullptr;
    RecordingSkinnedMesh* mMesh = nullptr;
    SkinnedMeshInstance* mInstance = nullptr;
};

// No update has run yet, so the bounds are still a tiny box, 0.01 from the origin on the sides
// checked, and not the extent of the bones.
TEST_F(SkinnedMeshInstanceTest, CreationBindsThePoseToTheResourceSkeleton)
{
    EXPECT_EQ(mInstance->GetResource(), mMesh);
    EXPECT_EQ(mInstance->GetPose().GetSkeleton(), mSkeleton);
    const Box* bounds = mInstance->GetLocalBounds();
    EXPECT_FLOAT_EQ(bounds->mMin.x, -0.01f);
    EXPECT_FLOAT_EQ(bounds->mMax.z, 0.01f);
}

// The pose is marked evaluated but no update follows, so its matrices are never computed. Both the
// queued and the direct path must then do nothing.
TEST_F(SkinnedMeshInstanceTest, APoseWithStaleMatricesNeitherQueuesNorDraws)
{
    MarkPoseEvaluated(mInstance->GetPose());
    Array<DrawRecord> records;
    mInstance->AddToDrawList(&mView, records);
    mInstance->Draw(&mView);
    EXPECT_EQ(records.GetCount(), 0);
    EXPECT_TRUE(mMesh->mDrawn.empty());
}

TEST_F(SkinnedMeshInstanceTest, AnUpdateComputesTheMatricesAndTakesThePoseBounds)
{
    MarkPoseEvaluated(mInstance->GetPose());
    Update();
    ASSERT_EQ(mInstance->GetPose().GetState(), Pose::kStateMatrices);
    // Two unit boxes, the second three units up its chain.
    const Box* bounds = mInstance->GetLocalBounds();
    // The first box spans y from -0.5 to 0.5 and the second from 2.5 to 3.5, so together they run
    // from -0.5 to 3.5.
    EXPECT_FLOAT_EQ(bounds->mMin.y, -0.5f);
    EXPECT_FLOAT_EQ(bounds->mMax.y, 3.5f);

    Array<DrawRecord> records;
    mInstance->AddToDrawList(&mView, records);
    ASSERT_EQ(records.GetCount(), 1);
    EXPECT_EQ(SkinnedMeshResource::GetRecordSkeleton(records[0]), mSkeleton);
    // The record points at the pose's own matrices, not at a copy, so they must outlive it.
    EXPECT_EQ(SkinnedMeshResource::GetBoneMatrices(records[0]), mInstance->GetPose().GetMatrices());
    EXPECT_FLOAT_EQ(records[0].mBounds.mMax.y, 3.5f);

    mInstance->Draw(&mView);
    ASSERT_EQ(mMesh->mDrawn.size(), 1u);
    // A direct draw passes the matrices but no skeleton, unlike the queued record above.
    EXPECT_EQ(mMesh->mDrawn[0].mRecordSkeleton, nullptr);
    EXPECT_EQ(mMesh->mDrawn[0].mBoneMatrices, mInstance->GetPose().GetMatrices());
}

TEST_F(SkinnedMeshInstanceTest, TheShadowDrawUsesTheShadowMeshWithoutLights)
{
    RecordingSkinnedMesh* shadow = MakeMesh();
    MarkPoseEvaluated(mInstance->GetPose());
    Update();
    // With no shadow mesh set, the shadow draw does not fall back to the visible mesh.
    mInstance->DrawForShadow(&mView);
    EXPECT_TRUE(mMesh->mDrawn.empty());
    mMesh->SetShadowMesh(shadow, 0);
    mInstance->DrawForShadow(&mView);
    EXPECT_EQ(shadow->mDrawn.size(), 1u);
    EXPECT_TRUE(mMesh->mDrawn.empty());
    // Detached before the test drops its own reference, so that mMesh does not keep a pointer to a
    // released mesh.
    mMesh->SetShadowMesh(nullptr, 0);
    shadow->Release();
}

TEST_F(SkinnedMeshInstanceTest, TheDrawDistanceIsScaledUnlessUnlimited)
{
    HwRenderer::Get()->SetDistanceScale(2.0f);
    // At scale 2 a stored 10 becomes 20, while -1 and FLT_MAX must come back as they are: scaled,
    // they would turn into -2 and infinity.
    const struct
    {
        float mStored;
        float mExpected;
    } cases[] = {{-1.0f, -1.0f}, {FLT_MAX, FLT_MAX}, {10.0f, 20.0f}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.mStored);
        mMesh->SetMaximumVisibleDistanceForTest(c.mStored);
        EXPECT_EQ(mInstance->GetDrawDistance(), c.mExpected);
    }
    SkinnedMeshResource* none = nullptr;
    mInstance->SetResource(none, 0);
    EXPECT_EQ(mInstance->GetDrawDistance(), 0.0f);
}

TEST_F(SkinnedMeshInstanceTest, InstancesOfOneResourceShareItsRenderState)
{
    Held<SkinnedMeshInstance> other(RttiCast<SkinnedMeshInstance>(mMesh->CreateInstance(nullptr, false)));
    // This is a copy, so the new sort order reaches the other instance only through
    // SetRenderState.
    DrawableRenderState state = *mInstance->GetRenderState();
    ASSERT_TRUE(state.SetSortOrder(7));
    EXPECT_TRUE(mInstance->SetRenderState(state));
    EXPECT_EQ(other->GetRenderState()->GetSortOrder(), 7u);
    SkinnedMeshResource* none = nullptr;
    other->SetResource(none, 0);
    // Without a resource there is nowhere to store a state: the set fails, and reading gives the
    // common default object, compared by address.
    EXPECT_FALSE(other->SetRenderState(state));
    EXPECT_EQ(other->GetRenderState(), &DrawableRenderState::GetDefault());
}

// The second call names the old skeleton, which the pose no longer uses, so its null replacement
// must not reach the pose.
TEST_F(SkinnedMeshInstanceTest, ReplacingThePoseSkeletonRebindsThePose)
{
    Held<Skeleton> replacement(MakeChainSkeleton({Vector3()}));
    mInstance->ReplaceReferences(mSkeleton, replacement.Get());
    EXPECT_EQ(mInstance->GetPose().GetSkeleton(), replacement.Get());
    // Replacing some other object leaves the pose alone.
    mInstance->ReplaceReferences(mSkeleton, nullptr);
    EXPECT_EQ(mInstance->GetPose().GetSkeleton(), replacement.Get());
}

} // namespace

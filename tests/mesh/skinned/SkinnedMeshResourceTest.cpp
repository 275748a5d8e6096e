/*
 * Checks how skinned meshes hand skeletons and bone matrices from instances to draws. Instances or
 * the mesh itself append records, DrawRecords takes them in a given order, and a recording mesh
 * notes the skeleton it has at each draw. A record may name another skeleton, which the resource
 * takes on for that draw and then gives back, so the tests also watch reference counts.
 */
#include "mesh/skinned/SkinnedMeshResource.h"

#include "core/object/ClassRegistry.h"
#include "mesh/drawable/RenderView.h"
#include "mesh/skinned/SkinnedMeshInstance.h"
#include "mesh/skinned/SkinnedMeshLibrary.h"
#include "render/core/HwRenderer.h"
#include "tests/mesh/MeshTestSupport.h"
#include "tests/mesh/skinned/SkinnedMeshTestSupport.h"
#include "tests/support/Held.h"
#include "tests/support/RenderHooksGuard.h"

#include <gtest/gtest.h>

namespace
{

// The guards are members, so they have saved the create functions before the constructor's body
// registers the classes that change them.
class SkinnedMeshResourceTest : public ::testing::Test
{
protected:
    RenderHooksGuard mHooks;
    CreateFunctionGuard mCreate;
    SkinnedCreateFunctionGuard mSkinnedCreate;

    SkinnedMeshResourceTest()
    {
        RegisterMeshSkinned();
        // The recording class isn't part of the library's registration, and MakeMesh creates it by
        // name.
        ClassRegistry::RegisterClass(&RecordingSkinnedMesh::StaticClassDescriptor);
    }

    // Makes a recording mesh through the registry, as a loaded one would be, and gives it the
    // skeleton as its own.
    Held<RecordingSkinnedMesh> MakeMesh(Skeleton* skeleton)
    {
        SendCreateCallback create(nullptr);
        Held<RecordingSkinnedMesh> mesh(
            RttiCast<RecordingSkinnedMesh>(ClassRegistry::CreateObjectByName("RecordingSkinnedMesh", create)));
        mesh->SetSkeleton(skeleton);
        return mesh;
    }

    // An instance of the mesh whose pose has valid matrices.
    Held<SkinnedMeshInstance> MakePosedInstance(SkinnedMeshResource* mesh)
    {
        Held<SkinnedMeshInstance> instance(RttiCast<SkinnedMeshInstance>(mesh->CreateInstance(nullptr, false)));
        // The pose has to be marked evaluated before the update message, which is what brings its
        // matrices up to date.
        MarkPoseEvaluated(instance->GetPose());
        MsgUpdate update;
        instance->SendMessage(update);
        return instance;
    }

    MeshWorldStateGuard mGuard;
    RenderView mView;
};

TEST_F(SkinnedMeshResourceTest, InstancesWithOtherSkeletonsDrawWithTheirsAndTheResourceKeepsItsOwn)
{
    Held<Skeleton> own(MakeChainSkeleton({Vector3(), Vector3(0.0f, 1.0f, 0.0f)}));
    Held<Skeleton> other(MakeChainSkeleton({Vector3(), Vector3(0.0f, 2.0f, 0.0f)}));
    Held<RecordingSkinnedMesh> mesh = MakeMesh(own.Get());
    Held<SkinnedMeshInstance> first = MakePosedInstance(mesh.Get());
    Held<SkinnedMeshInstance> second = MakePosedInstance(mesh.Get());
    second->GetPose().SetSkeleton(other.Get(), true);
    // The new skeleton comes with channels that haven't been evaluated, so the mark and the update
    // are repeated before the instance is drawn.
    MarkPoseEvaluated(second->GetPose());
    MsgUpdate update;
    second->SendMessage(update);

    Array<DrawRecord> records;
    first->AddToDrawList(&mView, records);
    second->AddToDrawList(&mView, records);
    ASSERT_EQ(records.GetCount(), 2);
    // Visits the second record, the first, then the second again, so the mesh has to go to the
    // other skeleton, back to its own and out again: other, own, other.
    const uint32_t order[] = {1, 0, 1};
    // Taken just before the draws, so that the check at the end sees only what the swaps added or
    // dropped.
    const int32_t ownReferences = own->GetReferenceCount();
    mesh->DrawRecords(&mView, &records[0], order, 3);

    ASSERT_EQ(mesh->mDrawn.size(), 3u);
    EXPECT_EQ(mesh->mDrawn[0].mSkeleton, other.Get());
    EXPECT_EQ(mesh->mDrawn[0].mBoneMatrices, second->GetPose().GetMatrices());
    EXPECT_EQ(mesh->mDrawn[1].mSkeleton, own.Get());
    EXPECT_EQ(mesh->mDrawn[1].mBoneMatrices, first->GetPose().GetMatrices());
    EXPECT_EQ(mesh->mDrawn[2].mSkeleton, other.Get());
    EXPECT_EQ(mesh->GetSkeleton(), own.Get());
    EXPECT_EQ(own->GetReferenceCount(), ownReferences);
}

TEST_F(SkinnedMeshResourceTest, ASwapDoesNotDropTheLastReferenceOfTheResourceSkeleton)
{
    // The resource alone holds its skeleton: swapping it out for a record must not destroy it.
    Skeleton* own = MakeChainSkeleton({Vector3()});
    Held<Skeleton> other(MakeChainSkeleton({Vector3()}));
    Held<RecordingSkinnedMesh> mesh = MakeMesh(own);
    // The mesh's reference is the only one, so a swap that released it, even for a moment, would
    // destroy the skeleton.
    ASSERT_EQ(own->GetReferenceCount(), 1);
    DrawRecord record;
    SkinnedMeshResource::SetRecordSkeleton(record, other.Get());
    const uint32_t index = 0;
    mesh->DrawRecords(&mView, &record, &index, 1);
    EXPECT_EQ(mesh->GetSkeleton(), own);
    EXPECT_EQ(own->GetReferenceCount(), 1);
    EXPECT_EQ(mesh->mDrawn.at(0).mSkeleton, other.Get());
}

TEST_F(SkinnedMeshResourceTest, RecordsCarryTheBoneMatricesAndNoOtherWords)
{
    Held<Skeleton> own(MakeChainSkeleton({Vector3()}));
    Held<RecordingSkinnedMesh> mesh = MakeMesh(own.Get());
    Array<DrawRecord> records;
    Matrix4x4 world = Matrix4x4::Identity;
    world.SetTranslation(Vector3(1.0f, 2.0f, 3.0f));
    const Box bounds(Vector3(-1.0f, -1.0f, -1.0f), Vector3(4.0f, 4.0f, 4.0f));
    const Matrix4x4 bones[1] = {Matrix4x4::Identity};
    LightingRecord light;
    // Added on the resource with no instance in between, so the caller's matrix, bounds, light and
    // bones must arrive as given.
    mesh->AddToDrawList(&mView, world, bounds, records, &light, bones);
    ASSERT_EQ(records.GetCount(), 1);
    const DrawRecord& record = records[0];
    EXPECT_EQ(record.mResource, static_cast<DrawableObjectResource*>(mesh.Get()));
    EXPECT_EQ(record.mDrawable, nullptr);
    EXPECT_EQ(record.mLightInfo, &light);
    EXPECT_EQ(record.mBounds.mMax.x, 4.0f);
    EXPECT_EQ(record.mWorldMatrix.GetTranslation().y, 2.0f);
    // Compares addresses: the record refers to the caller's array, which must therefore live until
    // the record is drawn.
    EXPECT_EQ(SkinnedMeshResource::GetBoneMatrices(record), bones);
    // Null stands for the resource's own skeleton; a record carries one only when it is to replace
    // that.
    EXPECT_EQ(SkinnedMeshResource::GetRecordSkeleton(record), nullptr);
    EXPECT_EQ(SkinnedMeshResource::GetMaterialOverride(record), nullptr);
    EXPECT_EQ(SkinnedMeshResource::GetShapeWeights(record), nullptr);
    EXPECT_EQ(record.mClipFlags, DrawRecord::kAllClipPlanes);
}

} // namespace

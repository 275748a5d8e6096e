/*
 * Follows a static mesh attached to a bone: how the bone is found by name, how its matrix joins
 * the local and world matrices, and how requests pass on to the mesh. A bone name takes effect
 * only at a lookup, which SetSkeleton and MsgInit perform, so the tests set the name first. The
 * logging mesh writes to mLog and keeps the last record it was given, which shows what reached it.
 */
#include "mesh/linked/LinkedStaticMeshResource.h"

#include "core/object/MsgBase.h"
#include "tests/mesh/MeshTestSupport.h"
#include "tests/mesh/skinned/SkinnedMeshTestSupport.h"
#include "tests/mesh/static/LoggingStaticMesh.h"
#include "tests/support/Held.h"

#include <gtest/gtest.h>

namespace
{
class LinkedStaticMeshResourceTest : public ::testing::Test
{
protected:
    LinkedStaticMeshResourceTest()
    {
        mMesh->mLog = &mLog;
        mMesh->mTag = "mesh";
        // The skeleton is held by a raw pointer, so the fixture takes a reference of its own and
        // gives it back in the destructor.
        mSkeleton->AddRef();
    }
    ~LinkedStaticMeshResourceTest() override { mSkeleton->Release(); }

    Matrix4x4 Translation(float x, float y, float z)
    {
        Matrix4x4 m = Matrix4x4::Identity;
        // Row 3 holds the translation, so points multiply from the left as rows.
        m.SetRow3(3, Vector3(x, y, z));
        return m;
    }

    MeshWorldStateGuard mGuard;
    // Declared before the mesh that writes to it through a pointer, so the log is destroyed after
    // the mesh.
    std::vector<std::string> mLog;
    Held<LoggingStaticMesh> mMesh{new LoggingStaticMesh()};
    Held<LinkedStaticMeshResource> mLinked{new LinkedStaticMeshResource()};
    Skeleton* mSkeleton = MakeChainSkeleton({{0, 0, 0}, {0, 0, 1}, {0, 0, 1}});
};

TEST_F(LinkedStaticMeshResourceTest, BoneIsFoundByItsWholeNameIgnoringCase)
{
    struct Case
    {
        const char* mName;
        int32_t mBone;
    };
    // "bone" begins the name of every bone here and "bone10" begins with "bone1", so comparing
    // only a part of the name would find a bone for either.
    const Case cases[] = {{"bone1", 1}, {"BONE2", 2}, {"bone", -1}, {"bone10", -1}, {"", -1}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mName);
        mLinked->mBoneName = String(c.mName);
        // Passing the same skeleton again still repeats the lookup, which is how each row's name
        // takes effect.
        mLinked->SetSkeleton(mSkeleton);
        EXPECT_EQ(mLinked->GetBoneIndex(), c.mBone);
    }
    // A new name alone changes nothing until MsgInit (or a skeleton) looks again.
    mLinked->mBoneName = String("bone0");
    EXPECT_EQ(mLinked->GetBoneIndex(), -1);
    MsgInit init;
    mLinked->SendMessage(init);
    EXPECT_EQ(mLinked->GetBoneIndex(), 0);
    // The name still reads "bone0", but without a skeleton there is no bone to find.
    mLinked->SetSkeleton(nullptr);
    EXPECT_EQ(mLinked->GetBoneIndex(), -1);
}

TEST_F(LinkedStaticMeshResourceTest, MeshIsDrawnOnTheBoneThroughTheLocalMatrix)
{
    mLinked->SetStaticMesh(mMesh.Get(), 0);
    mLinked->mBoneName = String("bone1");
    mLinked->mLocalMatrix = Translation(0, 1, 0);
    mLinked->SetSkeleton(mSkeleton);
    Matrix4x4 bones[3] = {Matrix4x4::Identity, Matrix4x4::Identity, Matrix4x4::Identity};
    const Matrix4x4 world = Translation(10, 0, 0);

    // An identity bone: one unit along the skeleton's y axis, then placed by the world matrix.
    ::DrawRecord record;
    record.mWorldMatrix = world;
    // The record refers to this array and does not copy it: bones[1] changes further down and the
    // next draw sees it without a second call. The array must therefore outlive the record's use.
    SkinnedMeshResource::SetBoneMatrices(record, bones);
    mLinked->DrawRecord(nullptr, record);
    ASSERT_EQ(mLog.size(), 1u);
    EXPECT_EQ(mMesh->mLastRecord.mWorldMatrix.GetTranslation(), Vector3(10, 1, 0));
    EXPECT_EQ(record.mWorldMatrix.GetTranslation(), Vector3(10, 0, 0)) << "the caller's record is left alone";

    // The bone's own placement comes between the local and the world matrix.
    bones[1] = Translation(0, 0, 2);
    mLinked->DrawRecord(nullptr, record);
    EXPECT_EQ(mMesh->mLastRecord.mWorldMatrix.GetTranslation(), Vector3(10, 1, 2));

    // Without a bone the mesh sits at the world matrix, without the local matrix.
    mLinked->mBoneName = String();
    mLinked->SetSkeleton(mSkeleton);
    mLinked->DrawRecord(nullptr, record);
    EXPECT_EQ(mMesh->mLastRecord.mWorldMatrix.GetTranslation(), Vector3(10, 0, 0));
}

TEST_F(LinkedStaticMeshResourceTest, RequestsAreHandedToTheStaticMeshOnlyWhenThereIsOne)
{
    Array<::DrawRecord> records;
    StreamingRequest request;
    // With no mesh set, both requests must do nothing, and the bounds are the invalid box.
    mLinked->AddToDrawList(nullptr, Matrix4x4::Identity, Box::Unit, records, nullptr, nullptr);
    mLinked->Prefetch(&request, Matrix4x4::Identity, Box::Unit, nullptr);
    EXPECT_EQ(records.GetCount(), 0);
    EXPECT_TRUE(mLog.empty());
    EXPECT_FALSE(mLinked->GetLocalBounds()->IsValid());

    mLinked->SetStaticMesh(mMesh.Get(), 0);
    mLinked->AddToDrawList(nullptr, Translation(1, 2, 3), Box::Unit, records, nullptr, nullptr);
    ASSERT_EQ(records.GetCount(), 1);
    EXPECT_EQ(records[0].mResource, static_cast<DrawableObjectResource*>(mMesh.Get())) << "the record is the mesh's";
    mLinked->Prefetch(&request, Matrix4x4::Identity, Box::Unit, nullptr);
    // The draw list request has already shown itself by its record; the log may hold just one
    // entry for everything since the mesh was set.
    EXPECT_EQ(mLog.size(), 1u);
    // Compares pointers: the bounds are the mesh's own box, not a copy.
    EXPECT_EQ(mLinked->GetLocalBounds(), mMesh->GetLocalBounds());
}
} // namespace

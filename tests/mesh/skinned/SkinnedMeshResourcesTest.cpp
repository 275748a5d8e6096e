/*
 * Checks the skinned meshes built from other skinned meshes: the one that draws all its parts and
 * the one that picks a level by distance. The parts and levels are recording meshes with a
 * skeleton of their own, while the mesh above them has a shared one, so each recorded draw shows
 * which was in use. The residency fixture adds a streaming manager in which some levels aren't
 * loaded, and follows how draws, list entries and prefetches fall back to a coarser level.
 */
#include "mesh/skinned/SkinnedMeshResources.h"

#include "core/object/ClassRegistry.h"
#include "core/object/GlobalContext.h"
#include "core/object/MsgBase.h"
#include "core/streaming/StreamingManager.h"
#include "core/streaming/StreamingRequest.h"
#include "mesh/drawable/RenderView.h"
#include "mesh/skinned/SkinnedMeshLibrary.h"
#include "tests/mesh/MeshTestSupport.h"
#include "tests/mesh/skinned/SkinnedMeshTestSupport.h"
#include "tests/support/Held.h"
#include "tests/support/RenderHooksGuard.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{

// Builds the meshes under test and keeps references to the parts and levels it makes. The helpers
// return plain pointers that stay valid until the fixture is destroyed.
class SkinnedMeshResourcesTest : public ::testing::Test
{
protected:
    RenderHooksGuard mHooks;
    CreateFunctionGuard mCreate;
    SkinnedCreateFunctionGuard mSkinnedCreate;

    SkinnedMeshResourcesTest()
    {
        RegisterMeshSkinned();
        ClassRegistry::RegisterClass(&RecordingSkinnedMesh::StaticClassDescriptor);
    }

    // Makes an object by class name and casts it. The result comes back as a plain pointer, so
    // each caller puts it into a Held.
    template <typename T>
    T* Create(const char* className)
    {
        SendCreateCallback create(nullptr);
        return RttiCast<T>(ClassRegistry::CreateObjectByName(className, create));
    }

    // A recording mesh with a skeleton of its own.
    RecordingSkinnedMesh* Mesh()
    {
        auto* mesh = Create<RecordingSkinnedMesh>("RecordingSkinnedMesh");
        // Meshes are kept in the order they are made, so after ThreeLevels on a new fixture the
        // index into mHeld is the level number.
        mHeld.emplace_back(mesh);
        mesh->SetSkeleton(mOwnSkeleton.Get());
        return mesh;
    }

    // Levels 0, 1 and 2 switching at 10 and 30, posed by the shared skeleton.
    LodSkinnedMeshResource* ThreeLevels()
    {
        auto* lod = Create<LodSkinnedMeshResource>("LodSkinnedMeshResource");
        mHeldLod.emplace_back(lod);
        lod->SetSkeleton(mSharedSkeleton.Get());
        for (int i = 0; i < 3; ++i)
        {
            lod->AddLodMesh(Mesh());
        }
        // One distance for each mesh added above, in the same order: the distance at which that
        // level takes over.
        for (float distance : {0.0f, 10.0f, 30.0f})
        {
            lod->GetLodInfo().Add(distance);
        }
        return lod;
    }

    MeshWorldStateGuard mGuard;
    Held<Skeleton> mOwnSkeleton{MakeChainSkeleton({Vector3()})};
    Held<Skeleton> mSharedSkeleton{MakeChainSkeleton({Vector3()})};
    std::vector<Held<RecordingSkinnedMesh>> mHeld;
    std::vector<Held<LodSkinnedMeshResource>> mHeldLod;
    RenderView mView;
};

TEST_F(SkinnedMeshResourcesTest, NullPartsAreDroppedAtInitOnlyWithASkeleton)
{
    // Two real parts among five entries: with a skeleton the three nulls go and 2 remain, without
    // one the list keeps all 5.
    const struct
    {
        bool mSkeleton;
        int mExpected;
    } cases[] = {{true, 2}, {false, 5}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.mSkeleton);
        Held<MultiSkinnedMeshResource> multi(Create<MultiSkinnedMeshResource>("MultiSkinnedMeshResource"));
        multi->SetSkeleton(c.mSkeleton ? mSharedSkeleton.Get() : nullptr);
        // Two consecutive nulls, a part, a null, a part.
        multi->AddPart(nullptr);
        // Two nulls in a row catch a removal loop that steps past the entry which has moved into
        // the freed place.
        multi->AddPart(nullptr);
        multi->AddPart(Mesh());
        multi->AddPart(nullptr);
        multi->AddPart(Mesh());
        // Parts are dropped in answer to this message, so the list keeps its nulls until it is
        // sent.
        MsgInit init;
        multi->SendMessage(init);
        ASSERT_EQ(multi->GetParts().GetCount(), c.mExpected);
        if (c.mSkeleton)
        {
            EXPECT_NE(multi->GetParts()[0], nullptr);
            EXPECT_NE(multi->GetParts()[1], nullptr);
        }
    }
}

TEST_F(SkinnedMeshResourcesTest, EveryPartDrawsWithTheMultiMeshSkeletonAndGetsItsOwnBack)
{
    Held<MultiSkinnedMeshResource> multi(Create<MultiSkinnedMeshResource>("MultiSkinnedMeshResource"));
    multi->SetSkeleton(mSharedSkeleton.Get());
    RecordingSkinnedMesh* first = Mesh();
    RecordingSkinnedMesh* second = Mesh();
    multi->AddPart(first);
    multi->AddPart(second);
    DrawRecord record;
    multi->DrawRecord(&mView, record);
    for (RecordingSkinnedMesh* part : {first, second})
    {
        ASSERT_EQ(part->mDrawn.size(), 1u);
        EXPECT_EQ(part->mDrawn[0].mSkeleton, mSharedSkeleton.Get());
        // The shared skeleton was only lent for the draw: the part must have its own back once
        // DrawRecord returns.
        EXPECT_EQ(part->GetSkeleton(), mOwnSkeleton.Get());
    }
    // Every part appends its own record.
    Array<DrawRecord> records;
    LightingRecord light;
    multi->AddToDrawList(&mView, Matrix4x4::Identity, Box::Empty, records, &light, nullptr);
    ASSERT_EQ(records.GetCount(), 2);
    // The records name the parts and not the multi mesh, so each part is later drawn on its own.
    EXPECT_EQ(records[0].mResource, static_cast<DrawableObjectResource*>(first));
    EXPECT_EQ(records[1].mResource, static_cast<DrawableObjectResource*>(second));
}

TEST_F(SkinnedMeshResourcesTest, MultiPartBoundsArePartZeroExtendedByTheOthers)
{
    Held<MultiSkinnedMeshResource> multi(Create<MultiSkinnedMeshResource>("MultiSkinnedMeshResource"));
    RecordingSkinnedMesh* first = Mesh();
    RecordingSkinnedMesh* second = Mesh();
    // Reaches past the first part's default box of 0 to 1 at the low x and high y sides only. The
    // union is then -2 from this box, 1 from the first at the high x side, and 3 from this one in
    // y.
    second->mBounds = Box(Vector3(-2.0f, 0.5f, 0.5f), Vector3(0.0f, 3.0f, 0.5f));
    multi->AddPart(first);
    multi->AddPart(second);
    const Box* bounds = multi->GetLocalBounds();
    EXPECT_EQ(bounds->mMin.x, -2.0f);
    EXPECT_EQ(bounds->mMax.x, 1.0f);
    EXPECT_EQ(bounds->mMax.y, 3.0f);
}

TEST_F(SkinnedMeshResourcesTest, TheLevelMeshDrawsByDistanceWithItsOwnSkeleton)
{
    LodSkinnedMeshResource* lod = ThreeLevels();
    // With switches at 10 and 30, a distance of 5 stays on level 0, 20 lies between them and takes
    // level 1, and 40 is past both and takes level 2.
    const struct
    {
        float mX;
        int mLevel;
    } cases[] = {{5.0f, 0}, {20.0f, 1}, {40.0f, 2}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.mX);
        DrawRecord record;
        // A box without extent puts its centre exactly at the distance wanted.
        record.mBounds = Box(Vector3(c.mX, 0.0f, 0.0f), Vector3(c.mX, 0.0f, 0.0f));
        lod->DrawRecord(&mView, record);
        auto* level = static_cast<RecordingSkinnedMesh*>(lod->GetLodMeshes()[c.mLevel]);
        ASSERT_EQ(level->mDrawn.size(), 1u);
        EXPECT_EQ(level->mDrawn[0].mSkeleton, mSharedSkeleton.Get());
        EXPECT_EQ(level->GetSkeleton(), mOwnSkeleton.Get());
        level->mDrawn.clear();
    }
}

// Adds a streaming manager to the three levels: 0 and 1 are streamed and not yet loaded, while 2
// is flagged as not streaming and counts as resident.
class SkinnedLodResidencyTest : public SkinnedMeshResourcesTest
{
protected:
    SkinnedLodResidencyTest()
    {
        mManager.SetClassProvider(&Resource::StaticClassDescriptor, nullptr, 0);
        mLod = ThreeLevels();
        for (int level : {0, 1})
        {
            // The flag, the streamable answer and a registered location together make a level that
            // the manager knows of but hasn't loaded.
            mHeld[size_t(level)]->SetReferenceFlags(ObjectFlagStreamed, true);
            mHeld[size_t(level)]->mStreamable = true;
            mManager.RegisterLocation(mHeld[size_t(level)].Get(), PathString("host:level.CoreStream"),
                                      uint32_t(level) * 100u, 100);
        }
        mHeld[2]->SetReferenceFlags(ObjectFlagStreamed, true);
        // The second flag takes level 2 out of streaming again, so it is resident without having a
        // location.
        mHeld[2]->SetReferenceFlags(ObjectFlagNoStreaming, true);
        gGlobalContext.mStreamingManager = &mManager;
    }
    // The manager is reset while the meshes registered with it still exist; the base fixture
    // releases them later.
    ~SkinnedLodResidencyTest() override { mManager.Reset(); }

    StreamingManager mManager;
    LodSkinnedMeshResource* mLod = nullptr;
};

TEST_F(SkinnedLodResidencyTest, AWantedLevelThatIsNotResidentDrawsAndPrefetchesThroughTheCoarserOne)
{
    // Makes sure of the starting point, since the fallback below means nothing if level 1 were
    // loaded.
    ASSERT_FALSE(mManager.IsResident(mHeld[1].Get()));
    ASSERT_TRUE(mManager.IsResident(mHeld[2].Get()));
    // At distance 20 level 1 is the one wanted.
    const Box bounds(Vector3(20.0f, 0.0f, 0.0f), Vector3(20.0f, 0.0f, 0.0f));
    DrawRecord record;
    record.mBounds = bounds;
    mLod->DrawRecord(&mView, record);
    EXPECT_TRUE(mHeld[1]->mDrawn.empty());
    EXPECT_EQ(mHeld[2]->mDrawn.size(), 1u);
    // One resident level that can stand in is enough for the mesh to be ready.
    EXPECT_TRUE(mLod->IsReady(&mManager));

    Vector3 viewer(0.0f, 0.0f, 0.0f);
    StreamingRequest request;
    request.mViewer = &viewer;
    // The priority 1500 expected below is the distance 20 less this radius of 5, times the factor
    // 100.
    request.mViewerRadius = 5.0f;
    request.mFactor = 100.0f;
    request.mImportance = 777;
    request.mSpareImportance = 16384;
    request.mPriority = 10;
    request.mManager = &mManager;
    mLod->Prefetch(&request, Matrix4x4::Identity, bounds, nullptr);
    using Entry = std::pair<uint32_t, uint16_t>;
    // The finer level that isn't wanted goes in under the spare importance. The wanted level and
    // the coarser one that stands in for it both use the request's own importance and the same
    // priority.
    EXPECT_EQ(mHeld[0]->mPrefetched, (std::vector<Entry>{{16384u, 1000}}));
    EXPECT_EQ(mHeld[1]->mPrefetched, (std::vector<Entry>{{777u, 1500}}));
    EXPECT_EQ(mHeld[2]->mPrefetched, (std::vector<Entry>{{777u, 1500}}));
    // The request is changed for each level on the way, so its importance and priority must be put
    // back for the caller.
    EXPECT_EQ(request.mImportance, 777u);
    EXPECT_EQ(request.mPriority, 10);
}

TEST_F(SkinnedLodResidencyTest, WithNoLevelResidentNothingDrawsOrIsAppended)
{
    // Undoes the exemption of level 2 and registers it like the others, which leaves no level to
    // fall back to.
    mHeld[2]->SetReferenceFlags(ObjectFlagNoStreaming, false);
    mHeld[2]->mStreamable = true;
    mManager.RegisterLocation(mHeld[2].Get(), PathString("host:level.CoreStream"), 200u, 100);
    ASSERT_FALSE(mManager.IsResident(mHeld[2].Get()));
    EXPECT_FALSE(mLod->IsReady(&mManager));
    DrawRecord record;
    record.mBounds = Box(Vector3(20.0f, 0.0f, 0.0f), Vector3(20.0f, 0.0f, 0.0f));
    mLod->DrawRecord(&mView, record);
    Array<DrawRecord> records;
    mLod->AddToDrawList(&mView, Matrix4x4::Identity, record.mBounds, records, nullptr, nullptr);
    // The list stays empty, so no record is left behind for a level that couldn't be drawn later.
    EXPECT_EQ(records.GetCount(), 0);
    for (const auto& level : mHeld)
    {
        EXPECT_TRUE(level->mDrawn.empty());
    }
}

} // namespace

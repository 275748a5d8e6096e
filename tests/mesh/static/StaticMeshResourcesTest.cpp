/*
 * Drives the level-of-detail, multi-part and regular mesh resources and checks what they pass on
 * to the meshes inside them. Those inner meshes are logging meshes that write the calls they
 * receive to one shared list of strings, so comparing the whole list checks the calls, their
 * arguments and their order together. The first fixture registers the classes, creates objects by
 * class name and keeps the meshes alive for the length of a test. The second one adds a streaming
 * manager in which some levels are not resident, to show which level takes over.
 */
#include "mesh/static/StaticMeshResources.h"

#include "core/object/ClassRegistry.h"
#include "core/object/GlobalContext.h"
#include "core/object/MsgBase.h"
#include "core/streaming/StreamingManager.h"
#include "core/streaming/StreamingRequest.h"
#include "mesh/MeshRegistration.h"
#include "mesh/drawable/RenderView.h"
#include "mesh/static/StaticMeshRegistration.h"
#include "tests/mesh/MeshTestSupport.h"
#include "tests/mesh/static/LoggingStaticMesh.h"
#include "tests/support/Held.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
Matrix4x4 Translation(float x)
{
    Matrix4x4 m = Matrix4x4::Identity;
    m(3, 0) = x;
    return m;
}

class StaticMeshResourcesTest : public ::testing::Test
{
protected:
    StaticMeshResourcesTest()
    {
        // Create looks classes up by name, so these registrations must come before any test body
        // builds an object.
        ClassRegistry::RegisterClasses(kMeshClasses);
        ClassRegistry::RegisterClasses(kStaticMeshClasses);
        ClassRegistry::RegisterClass(&LoggingStaticMesh::StaticClassDescriptor);
    }

    template <typename T>
    T* Create(const char* className)
    {
        SendCreateCallback create(nullptr);
        return RttiCast<T>(ClassRegistry::CreateObjectByName(className, create));
    }

    // Meshes are appended to mHeld in the order they are made, and tests rely on that index: after
    // ThreeLevels() in a fresh fixture, mHeld[1] is the mesh of level 1.
    LoggingStaticMesh* Mesh(const char* tag)
    {
        LoggingStaticMesh* mesh = Create<LoggingStaticMesh>("LoggingStaticMesh");
        mesh->mTag = tag;
        mesh->mLog = &mLog;
        mHeld.emplace_back(mesh);
        return mesh;
    }

    // Levels 0, 1 and 2 switching at 10 and 30.
    LodStaticMeshResource* ThreeLevels()
    {
        LodStaticMeshResource* lod = Create<LodStaticMeshResource>("LodStaticMeshResource");
        mHeldLod.emplace_back(lod);
        lod->AddLodMesh(Mesh("0"));
        lod->AddLodMesh(Mesh("1"));
        lod->AddLodMesh(Mesh("2"));
        // Entry i is the distance at which level i takes over, so the distances must be added in
        // the same order as the meshes.
        for (float distance : {0.0f, 10.0f, 30.0f})
        {
            lod->GetLodInfo().Add(distance);
        }
        return lod;
    }

    // A request from a viewer at the origin with radius 5, 100 priority per unit of distance, entry 777 and the
    // given priority of its own.
    StreamingRequest PrefetchRequest(uint16_t priority)
    {
        StreamingRequest request;
        // The request keeps a pointer to the fixture's mViewer, so it must not be used after the
        // fixture is gone.
        request.mViewer = &mViewer;
        request.mViewerRadius = 5.0f;
        request.mFactor = 100.0f;
        // This value and the spare one differ so that the log shows which of them a level was
        // sent: 777 for the wanted level, 16384 for the others.
        request.mImportance = 777;
        request.mSpareImportance = 16384;
        request.mPriority = priority;
        return request;
    }

    MeshWorldStateGuard mGuard;
    Vector3 mViewer = Vector3(0.0f, 0.0f, 0.0f);
    // The meshes carry this list's address. It is declared before mHeld and therefore destroyed
    // after it.
    std::vector<std::string> mLog;
    std::vector<Held<LoggingStaticMesh>> mHeld;
    std::vector<Held<LodStaticMeshResource>> mHeldLod;
    RenderView mView;
};

using Log = std::vector<std::string>;

// The distance is taken to the record's box, not to the mesh's own bounds, which would give level
// 0 each time. 5 is below 10 and picks level 0, 20 lies between 10 and 30 and picks level 1, and
// 31 is past 30 and picks level 2.
TEST_F(StaticMeshResourcesTest, TheLevelMeshDrawsTheRecordByItsDistanceFromTheEye)
{
    LodStaticMeshResource* lod = ThreeLevels();
    struct Case
    {
        float x;
        const char* drawn;
    };
    // The record's box spans x .. x + 1 and the eye sits at the origin.
    const Case cases[] = {{5.0f, "0: draw"}, {20.0f, "1: draw"}, {31.0f, "2: draw"}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.x);
        mLog.clear();
        DrawRecord record;
        record.mBounds = Box(Vector3(c.x, 0.0f, 0.0f), Vector3(c.x + 1.0f, 1.0f, 1.0f));
        lod->DrawRecord(&mView, record);
        EXPECT_EQ(mLog, Log{c.drawn});
    }
}

TEST_F(StaticMeshResourcesTest, ALevelWithoutAMeshDrawsNothing)
{
    LodStaticMeshResource* lod = Create<LodStaticMeshResource>("LodStaticMeshResource");
    Held<LodStaticMeshResource> held(lod);
    lod->AddLodMesh(Mesh("0"));
    // Three distances are set but only one real mesh exists. At 20 the chosen level 1 was added as
    // null, and at 40 the chosen level 2 was never added; neither case may fall back to level 0.
    lod->AddLodMesh(nullptr);
    for (float distance : {0.0f, 10.0f, 30.0f})
    {
        lod->GetLodInfo().Add(distance);
    }
    for (float x : {20.0f, 40.0f})
    {
        DrawRecord record;
        // A box of zero size makes the distance exactly x.
        record.mBounds = Box(Vector3(x, 0.0f, 0.0f), Vector3(x, 0.0f, 0.0f));
        lod->DrawRecord(&mView, record);
        Array<DrawRecord> records;
        lod->AddToDrawList(&mView, Translation(x), record.mBounds, records, nullptr, nullptr);
        EXPECT_EQ(records.GetCount(), 0);
    }
    EXPECT_TRUE(mLog.empty());
    // Without a level 0 there are no bounds.
    Held<LodStaticMeshResource> empty(Create<LodStaticMeshResource>("LodStaticMeshResource"));
    EXPECT_FALSE(empty->GetLocalBounds()->IsValid());
}

TEST_F(StaticMeshResourcesTest, AnAddedRecordComesFromTheChosenLevelWithTheMeshBoundsAtTheMatrix)
{
    LodStaticMeshResource* lod = ThreeLevels();
    Array<DrawRecord> records;
    // This box contains the eye, so choosing by it would give distance 0 and level 0. Getting
    // mHeld[1] below shows that the passed box plays no part in the choice.
    const Box ignored(Vector3(-100.0f, -100.0f, -100.0f), Vector3(100.0f, 100.0f, 100.0f));
    lod->AddToDrawList(&mView, Translation(20.0f), ignored, records, nullptr, nullptr);
    ASSERT_EQ(records.GetCount(), 1);
    EXPECT_EQ(records[0].mResource, static_cast<DrawableObjectResource*>(mHeld[1].Get()));
    // The mesh spans 0 to 1 along x, and the matrix moves it by 20, which gives 20 to 21.
    EXPECT_EQ(records[0].mBounds.mMin.x, 20.0f);
    EXPECT_EQ(records[0].mBounds.mMax.x, 21.0f);
}

TEST_F(StaticMeshResourcesTest, PlacementsAreSortedByLevelAndEachLevelDrawsItsListOnce)
{
    LodStaticMeshResource* lod = ThreeLevels();
    StaticMeshResource::Instance instances[4];
    // By distance these fall into levels 2, 0, 1 and 0. Placements 1 and 3 therefore share one
    // call on level 0 and keep their input order.
    const float xs[4] = {40.0f, 5.0f, 15.0f, 7.0f};
    for (int i = 0; i < 4; ++i)
    {
        instances[i].mWorldMatrix = Translation(xs[i]);
    }
    lod->DrawInstances(&mView, instances, 4);
    EXPECT_EQ(mLog, (Log{"0: list 1 3", "1: list 2", "2: list 0"}));

    mLog.clear();
    // The entries are indices into instances, and the logged numbers are those same indices, not
    // positions in this list. Level 0 gets 3 before 1 because the list has them that way round,
    // and level 1, left without placements, is not called at all.
    const uint32_t listed[] = {3, 0, 1};
    lod->DrawInstanceList(&mView, instances, listed, 3);
    EXPECT_EQ(mLog, (Log{"0: list 3 1", "2: list 0"}));
}

TEST_F(StaticMeshResourcesTest, PrefetchGivesEachLevelItsOwnPriorityAndLeavesTheRequestAsItCame)
{
    LodStaticMeshResource* lod = ThreeLevels();
    StreamingRequest request = PrefetchRequest(1200);
    // The point lies 20 from the viewer, inside level 1's range and 10 from both of its switch
    // distances. The expected 1500 equals (20 - 5) * 100, and 1000 equals 10 * 100.
    const Box bounds(Vector3(20.0f, 0.0f, 0.0f), Vector3(20.0f, 0.0f, 0.0f));
    lod->Prefetch(&request, Matrix4x4::Identity, bounds);
    // Priorities {1000, 1500, 1000}, none below the request's 1200; only the wanted level 1 under its entry.
    EXPECT_EQ(mLog, (Log{"0: prefetch 16384 1200", "1: prefetch 777 1500", "2: prefetch 16384 1200"}));
    // The levels were sent differing values, yet the caller must find its own request unchanged so
    // that it can use it for the next object.
    EXPECT_EQ(request.mImportance, 777u);
    EXPECT_EQ(request.mPriority, 1200);
}

// Level 1 streams and is not loaded; level 2 is kept out of streaming, so always resident; level 0 streams too.
class LodResidencyTest : public StaticMeshResourcesTest
{
protected:
    LodResidencyTest()
    {
        mManager.SetClassProvider(&Resource::StaticClassDescriptor, nullptr, 0);
        // This fills mHeld, so it has to run before the loop indexes it. Nothing was created
        // earlier, so the index equals the level number.
        mLod = ThreeLevels();
        for (int level : {0, 1})
        {
            mHeld[size_t(level)]->SetReferenceFlags(ObjectFlagStreamed, true);
            mHeld[size_t(level)]->mStreamable = true;
            mManager.RegisterLocation(mHeld[size_t(level)].Get(), PathString("host:level.CoreStream"),
                                      uint32_t(level) * 100u, 100);
        }
        mHeld[2]->SetReferenceFlags(ObjectFlagStreamed, true);
        mHeld[2]->SetReferenceFlags(ObjectFlagNoStreaming, true);
        // DrawRecord is passed no manager; this global pointer is how the residency set up here
        // reaches it.
        gGlobalContext.mStreamingManager = &mManager;
    }
    // This body runs before the base fixture releases its meshes, so the manager is reset while
    // the mesh pointers it was given still refer to live objects.
    ~LodResidencyTest() override { mManager.Reset(); }

    StreamingManager mManager;
    LodStaticMeshResource* mLod = nullptr;
};

TEST_F(LodResidencyTest, AWantedLevelThatIsNotResidentDrawsTheNearestCoarserOne)
{
    ASSERT_FALSE(mManager.IsResident(mHeld[1].Get()));
    ASSERT_TRUE(mManager.IsResident(mHeld[2].Get()));
    DrawRecord record;
    record.mBounds = Box(Vector3(20.0f, 0.0f, 0.0f), Vector3(20.0f, 0.0f, 0.0f));
    mLod->DrawRecord(&mView, record);
    EXPECT_EQ(mLog, Log{"2: draw"});
    // Levels 0 and 1 are not loaded, but one drawable level is enough for the mesh to count as
    // ready.
    EXPECT_TRUE(mLod->IsReady(&mManager));
}

TEST_F(LodResidencyTest, PrefetchAsksForTheStandInUnderTheWantedLevelsEntryAndPriority)
{
    // The request's own priority of 10 lies below the computed ones, so the minimum it sets does
    // not hide them.
    StreamingRequest request = PrefetchRequest(10);
    request.mManager = &mManager;
    const Box bounds(Vector3(20.0f, 0.0f, 0.0f), Vector3(20.0f, 0.0f, 0.0f));
    mLod->Prefetch(&request, Matrix4x4::Identity, bounds);
    EXPECT_EQ(mLog, (Log{"0: prefetch 16384 1000", "1: prefetch 777 1500", "2: prefetch 777 1500"}));
    EXPECT_EQ(request.mImportance, 777u);
    EXPECT_EQ(request.mPriority, 10);
}

TEST_F(StaticMeshResourcesTest, TheResidentSearchPrefersCoarserLevelsThenFinerOnes)
{
    struct Case
    {
        int32_t wanted;
        uint32_t resident; // bit i: level i is resident
        int32_t found;
    };
    // The search tries the wanted level, then higher numbers, then lower ones. For wanted 2 with 0
    // and 1 resident nothing coarser exists, so it walks down and stops at 1, the nearest. With no
    // resident level the answer is -1.
    const Case cases[] = {
        {1, 0b110, 1}, {1, 0b100, 2}, {1, 0b001, 0}, {1, 0b000, -1}, {0, 0b101, 0}, {2, 0b011, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "wanted " << c.wanted << " resident " << c.resident);
        EXPECT_EQ(FindResidentLevel(c.wanted, 3, [&](int32_t i) { return (c.resident >> i & 1u) != 0; }), c.found);
    }
}

TEST_F(StaticMeshResourcesTest, InstancedDrawingNeedsEveryLevelToDrawInstanced)
{
    // With no levels there is none that refuses, so the answer is true.
    Held<LodStaticMeshResource> empty(Create<LodStaticMeshResource>("LodStaticMeshResource"));
    EXPECT_TRUE(empty->CanDrawInstanced());
    LodStaticMeshResource* lod = ThreeLevels();
    EXPECT_TRUE(lod->CanDrawInstanced());
    // One refusing level decides for the whole mesh. The answer was true just before, so it must
    // be worked out again on each call and not remembered.
    mHeld[2]->mInstanced = false;
    EXPECT_FALSE(lod->CanDrawInstanced());
}

TEST_F(StaticMeshResourcesTest, MultiPartBoundsAreThePartsUnionComputedOnce)
{
    Held<MultiStaticMeshResource> multi(Create<MultiStaticMeshResource>("MultiStaticMeshResource"));
    // This early invalid answer must not be kept as the computed one, because the same object is
    // asked again once it has parts.
    EXPECT_FALSE(multi->GetLocalBounds()->IsValid());
    LoggingStaticMesh* first = Mesh("a");
    LoggingStaticMesh* second = Mesh("b");
    second->mBounds = Box(Vector3(2.0f, 2.0f, 2.0f), Vector3(3.0f, 3.0f, 3.0f));
    multi->AddPart(first);
    multi->AddPart(nullptr);
    multi->AddPart(second);
    const Box* bounds = multi->GetLocalBounds();
    EXPECT_EQ(bounds->mMin, Vector3(0.0f, 0.0f, 0.0f));
    EXPECT_EQ(bounds->mMax, Vector3(3.0f, 3.0f, 3.0f));
    // The union is already stored by now, so a part that grows to 9 no longer changes it. Parts
    // need their final bounds before the first query.
    second->mBounds = Box(Vector3(2.0f, 2.0f, 2.0f), Vector3(9.0f, 9.0f, 9.0f));
    EXPECT_EQ(multi->GetLocalBounds()->mMax, Vector3(3.0f, 3.0f, 3.0f));
}

TEST_F(StaticMeshResourcesTest, EveryPartDrawsAppendsAndPrefetchesInOrder)
{
    Held<MultiStaticMeshResource> multi(Create<MultiStaticMeshResource>("MultiStaticMeshResource"));
    multi->AddPart(Mesh("a"));
    multi->AddPart(nullptr);
    multi->AddPart(Mesh("b"));
    DrawRecord record;
    multi->DrawRecord(&mView, record);
    // The placements pointer is null in this call, so the multi-part mesh must hand the list on
    // without reading placements, unlike the level mesh, which needs their distances.
    const uint32_t listed[] = {2};
    multi->DrawInstanceList(&mView, nullptr, listed, 1);
    StreamingRequest request;
    request.mImportance = 5;
    multi->Prefetch(&request, Matrix4x4::Identity, Box::Empty);
    EXPECT_EQ(mLog, (Log{"a: draw", "b: draw", "a: list 2", "b: list 2", "a: prefetch 5 0", "b: prefetch 5 0"}));

    Array<DrawRecord> records;
    multi->AddToDrawList(&mView, Translation(10.0f), Box::Empty, records, nullptr, nullptr);
    ASSERT_EQ(records.GetCount(), 2);
    EXPECT_EQ(records[0].mResource, static_cast<DrawableObjectResource*>(mHeld[0].Get()));
    // The null part made no mesh and yields no record, so "b" is index 1 in both lists.
    EXPECT_EQ(records[1].mResource, static_cast<DrawableObjectResource*>(mHeld[1].Get()));
    EXPECT_EQ(records[1].mBounds.mMin.x, 10.0f);
}

// The regular mesh answers from the current value of mBounds, so a write to the field shows in the
// next query.
TEST_F(StaticMeshResourcesTest, TheRegularMeshTakesItsBoundsFromTheAttribute)
{
    Held<RegularStaticMeshResource> mesh(Create<RegularStaticMeshResource>("RegularStaticMeshResource"));
    ASSERT_NE(mesh.Get(), nullptr);
    EXPECT_EQ(RegularStaticMeshResource::StaticClassDescriptor.GetClassFlags(), 0x1006u);
    // The attribute default is the all-space box.
    EXPECT_EQ(mesh->GetLocalBounds()->mMin, Box::Infinite.mMin);
    EXPECT_EQ(mesh->GetLocalBounds()->mMax, Box::Infinite.mMax);
    // Set-up keeps what the object file gave.
    mesh->mBounds = Box(Vector3(1.0f, 2.0f, 3.0f), Vector3(4.0f, 5.0f, 6.0f));
    MsgInit init(nullptr, nullptr);
    EXPECT_TRUE(mesh->SendMessage(init));
    EXPECT_EQ(mesh->GetLocalBounds()->mMax, Vector3(4.0f, 5.0f, 6.0f));
}
} // namespace

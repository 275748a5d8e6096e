/*
 * Runs the same questions against the resources that wrap an AABB tree or a BSP tree and checks
 * that they agree, and where they differ: polygon queries, gathering, material counts, memory size
 * and collected references. The fixture fills trees directly from packed polygons, while the last
 * test loads BSP resources from a level file held in memory. Most checks use two stacked floors,
 * so expected counts follow from how many heights a shape reaches. Line tests also carry a blocker
 * cache, whose words are checked before and after.
 */
#include "collision/resources/CollisionResourceAABBTree.h"

#include "base/files/FileSystem.h"
#include "collision/CollisionLibrary.h"
#include "collision/resources/CollisionResourceMeshBSP.h"
#include "collision/spatial/OrientedBox.h"
#include "core/object/ObjectDatabase.h"
#include "core/objectfile/BinaryObjectFile.h"
#include "core/streaming/Resource.h"
#include "tests/collision/CollisionTestSupport.h"
#include "tests/collision/trees/TreeTestSupport.h"
#include "tests/support/GlobalStateGuards.h"
#include "tests/support/MemoryFileDevice.h"
#include "tests/support/SystemReportCapture.h"
#include "tools/corefile/CoreFileWriter.h"

#include <gtest/gtest.h>

#include <memory>

// The three resource kinds that wrap a tree, through the collision interface as the transform object sees them.

namespace
{
// Members are destroyed in reverse order, so the world state guard, declared first, outlives the
// report capture.
class TreeResourceTest : public ::testing::Test
{
protected:
    static std::vector<collpack::MeshPolygon> Floor()
    {
        // Two 2 by 2 floors at z = 0 and z = 1 with materials 3 and 5, so that height and material
        // each tell them apart.
        return {FloorQuad(0, 0, 2, 2, 0, 3), FloorQuad(0, 0, 2, 2, 1, 5)};
    }

    template <typename Kind>
    Held<Kind> MakeAABBKind(const std::vector<collpack::MeshPolygon>& polygons)
    {
        Held<Kind> resource(new Kind());
        // EXPECT and not ASSERT: a fatal assertion returns without a value and does not compile in
        // a function that returns one. A failed read is recorded and the resource is still
        // returned.
        EXPECT_TRUE(ReadImage(resource->GetTree(), TreeImage(polygons)));
        return resource;
    }
    Held<CollisionResourceMeshBSP> MakeBSPKind(const std::vector<collpack::MeshPolygon>& polygons)
    {
        Held<CollisionResourceMeshBSP> resource(new CollisionResourceMeshBSP());
        std::vector<uint8_t> record = BspRecord(polygons);
        // Receives the number of bytes read; the record is passed whole, so the helper has no use
        // for it.
        size_t consumed = 0;
        EXPECT_TRUE(resource->GetTree().ReadRecord(record.data(), record.size(), consumed));
        return resource;
    }

    CollisionWorldStateGuard mGuard;
    SystemReportCapture mReports;
    const CollisionFilter& mFilter = gDefaultCollisionFilter;
};
} // namespace

TEST_F(TreeResourceTest, EveryKindAnswersAsItsTree)
{
    Held<CollisionResourceAABBTree> aabb = MakeAABBKind<CollisionResourceAABBTree>(Floor());
    Held<CollisionResourcePolySoup> soup = MakeAABBKind<CollisionResourcePolySoup>(Floor());
    Held<CollisionResourceMeshBSP> bsp = MakeBSPKind(Floor());
    // Held as base pointers so that the loop reaches each kind through the virtual interface.
    CollisionResource* kinds[] = {aabb.Get(), soup.Get(), bsp.Get()};
    for (CollisionResource* kind : kinds)
    {
        SCOPED_TRACE(kind->GetClassDescriptor()->GetName().GetText());
        EXPECT_EQ(kind->mGroup, 0x1c000000u);

        Segment down(Vector3(1, 1, 3), Vector3(1, 1, -1));
        HitResultLine lines[4];
        // Going from z = 3 to z = -1 the segment crosses both floors, hence two hits; without a
        // buffer the answer is 1.
        ASSERT_EQ(kind->QueryLine(down, lines, 4, mFilter), 2);
        EXPECT_EQ(kind->QueryLine(down, nullptr, 0, mFilter), 1);
        CollisionBlockerCache cache;
        EXPECT_TRUE(kind->TestLine(cache, down, mFilter));

        HitResultObject objects[4];
        // Spans z -0.25 to 0.75 and reaches the lower floor alone. The next sphere spans -0.25 to
        // 1.25 and reaches both.
        EXPECT_EQ(kind->QuerySphere(Sphere(Vector3(1, 1, 0.25f), 0.5f), objects, 4, mFilter), 1);
        EXPECT_EQ(kind->QuerySphere(Sphere(Vector3(1, 1, 0.5f), 0.75f), objects, 4, mFilter), 2);
        HitResultSweptObject swept;
        ASSERT_TRUE(kind->SweepSphere(Vector3(1, 1, 0.5f), Vector3(1, 1, -1.5f), &swept, mFilter, 0.25f));
        // The lower floor is at z = 0 and the radius is 0.25, so the centre stops at 0.25.
        ExpectVectorNear(swept.mPosition, Vector3(1, 1, 0.25f), 1e-3f);
        // The first three rows are the semi-axes and the last is the centre. With 0.25 along z
        // around 0.8 it spans 0.55 to 1.05 and touches the upper floor alone.
        Matrix4x3 ellipsoid(1, 0, 0, 0, 1, 0, 0, 0, 0.25f, 1, 1, 0.8f);
        EXPECT_EQ(kind->QueryEllipsoid(ellipsoid, objects, 4, mFilter), 1);
        EXPECT_TRUE(kind->SweepEllipsoid(Vector3(1, 1, 0.5f), Vector3(1, 1, -1),
                                         Matrix3x3(1, 0, 0, 0, 1, 0, 0, 0, 0.25f), &swept, mFilter));
        OrientedBox box;
        box.mCentre = Vector3(1, 1, 0.1f);
        box.mHalfExtents = Vector3(0.25f, 0.25f, 0.25f);
        EXPECT_EQ(kind->QueryOrientedBox(box, objects, 8, mFilter), 4);

        // Trees cannot be placed into another shape's question, and write nothing.
        objects[0].mDepth = 7.0f;
        Held<CollisionResourceSphere> ball = MakeSphereResource(1.0f);
        // The depth was set to 7 just before; finding it unchanged shows that the refusal left the
        // records alone.
        EXPECT_EQ(kind->QueryObject(Matrix4x4::Identity, *ball.Get(), objects, 4, mFilter), -1);
        EXPECT_EQ(objects[0].mDepth, 7.0f);
    }
    // Polygon and gathered queries: the AABB kinds answer from the tree, the BSP kind keeps the defaults.
    Box around(Vector3(0.5f, 0.5f, -0.5f), Vector3(1.5f, 1.5f, 0.5f));
    // The query box spans z -0.5 to 0.5, so it holds the floor at 0 and not the one at 1.
    PolygonHitResult polygons[4];
    EXPECT_EQ(aabb->QueryPolygons(around, polygons, 4, mFilter), 1);
    EXPECT_EQ(soup->QueryPolygons(around, polygons, 4, mFilter), 1);
    EXPECT_EQ(bsp->QueryPolygons(around, polygons, 4, mFilter), 0);
    CollisionCandidateStream stream;
    // True does not mean that something was gathered: the BSP kind returns it and leaves the
    // stream empty.
    EXPECT_TRUE(bsp->GatherCandidates(around, stream, mFilter));
    EXPECT_EQ(stream.GetCount(), 0);
    EXPECT_TRUE(aabb->GatherCandidates(around, stream, mFilter));
    EXPECT_GT(stream.GetCount(), 0);
}

TEST_F(TreeResourceTest, MaterialsAndMemoryUse)
{
    Held<CollisionResourceAABBTree> aabb = MakeAABBKind<CollisionResourceAABBTree>(Floor());
    Held<CollisionResourceMeshBSP> bsp = MakeBSPKind(Floor());
    uint32_t counters[6] = {};
    aabb->CountMaterialUse(counters, 6);
    EXPECT_EQ(counters[3], 1u);
    EXPECT_EQ(counters[5], 1u);
    // The counters are not cleared in between. Slot 0 is still zero here because the AABB floors
    // use materials 3 and 5.
    bsp->CountMaterialUse(counters, 6);
    EXPECT_EQ(counters[0], 2u) << "every BSP polygon counts under material 0";

    Held<CollisionResourceAABBTree> bigger = MakeAABBKind<CollisionResourceAABBTree>(RandomSoup(200, 3));
    EXPECT_GT(bigger->GetMemorySize(), aabb->GetMemorySize());
    Held<CollisionResourceMeshBSP> biggerBsp = MakeBSPKind(RandomSoup(200, 3));
    // The BSP kind reports the same size for two floors and for the larger soup: its figure does
    // not grow with the tree, unlike the AABB kind's.
    EXPECT_EQ(biggerBsp->GetMemorySize(), bsp->GetMemorySize());

    Array<CoreObject*> references;
    aabb->CollectReferences(references);
    // The AABB tree is listed among the resource's references, the BSP tree is not. Code that
    // walks references reaches the first kind's tree only.
    EXPECT_TRUE(references.Contains(&aabb->GetTree()));
    references.Clear(false);
    bsp->CollectReferences(references);
    EXPECT_FALSE(references.Contains(&bsp->GetTree()));
}

// The cache remembers the last blocker: a tree resource tests with it only when it names this resource, and replaces
// all five words only on a block found with a fresh record.
TEST_F(TreeResourceTest, LineTestsUseTheCacheOnlyWhenItNamesThisResource)
{
    Held<CollisionResourceMeshBSP> bsp = MakeBSPKind(Floor());
    Held<CollisionResourceAABBTree> aabb = MakeAABBKind<CollisionResourceAABBTree>(Floor());
    Segment down(Vector3(1, 1, 3), Vector3(1, 1, -1));
    Segment clear(Vector3(5, 5, 3), Vector3(5, 5, -1));
    // An address that matches neither resource, standing for a cache filled by some other blocker.
    const uintptr_t other = 0x1234;
    CollisionResource* kinds[] = {bsp.Get(), aabb.Get()};
    for (CollisionResource* kind : kinds)
    {
        SCOPED_TRACE(kind->GetClassDescriptor()->GetName().GetText());
        // Cache words are compared as CollisionInterface addresses, so the pointer is cast to that
        // base before it becomes an integer.
        const uintptr_t self = reinterpret_cast<uintptr_t>(static_cast<CollisionInterface*>(kind));
        struct Case
        {
            const char* name;
            uintptr_t resource;
            uintptr_t member;
            const Segment* segment;
            bool blocked;
            bool replaced;
        };
        // Just the first case both starts with a foreign name and finds a block, so it alone
        // expects new words. The clear cases must leave the names as they were, whether or not
        // they match this resource.
        const Case cases[] = {
            {"another resource, blocked", other, other, &down, true, true},
            {"another resource, clear", other, other, &clear, false, false},
            {"this resource, clear", self, other, &clear, false, false},
            {"this resource as the member, clear", other, self, &clear, false, false},
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.name);
            CollisionBlockerCache cache;
            // Non-zero markers: a word that is overwritten with zero can then be told from one
            // left alone.
            cache.mWords[CollisionBlockerCache::kCollidable] = 0x99;
            cache.mWords[CollisionBlockerCache::kResource] = c.resource;
            cache.mWords[CollisionBlockerCache::kMember] = c.member;
            cache.mWords[CollisionBlockerCache::kTreeFirst] = 0x77;
            // A copy, since TestLine changes the cache in place.
            CollisionBlockerCache before = cache;
            EXPECT_EQ(kind->TestLine(cache, *c.segment, mFilter), c.blocked);
            if (c.replaced)
            {
                // The names become zero and not this resource's address: the tree fills in a fresh
                // record without naming its owner.
                EXPECT_EQ(cache.mWords[CollisionBlockerCache::kCollidable], 0u);
                EXPECT_EQ(cache.mWords[CollisionBlockerCache::kResource], 0u);
                EXPECT_EQ(cache.mWords[CollisionBlockerCache::kMember], 0u);
            }
            else
            {
                EXPECT_EQ(cache.mWords[CollisionBlockerCache::kResource],
                          before.mWords[CollisionBlockerCache::kResource]);
                EXPECT_EQ(cache.mWords[CollisionBlockerCache::kMember], before.mWords[CollisionBlockerCache::kMember]);
                EXPECT_EQ(cache.mWords[CollisionBlockerCache::kCollidable], 0x99u);
            }
        }
    }
}

namespace
{
// A level file with mesh BSP resources, each record's tree after it; the second tree cut short by `cut` bytes.
std::string BSPLevelFile(size_t cut)
{
    std::vector<uint8_t> quad = BspRecord({FloorQuad(0, 0, 1, 1, 0)});
    std::vector<uint8_t> stack = BspRecord({FloorQuad(0, 0, 1, 1, 0), FloorQuad(0, 0, 1, 1, 2)});
    // A cut of 0 keeps the record whole. It must not exceed the record's size, as the unsigned
    // subtraction would wrap to a huge length.
    stack.resize(stack.size() - cut);
    CoreFileWriter writer;
    CoreFileWriter::Record& resources = writer.AddRecord("CollisionResourceMeshBSP");
    // The tree's bytes are appended to the object's own data, so the reader meets them right after
    // the fields of the record.
    resources.AddObject(1).OwnData().Bytes(std::string(quad.begin(), quad.end()));
    resources.AddObject(2).OwnData().Bytes(std::string(stack.begin(), stack.end()));
    std::string bytes;
    std::string error;
    EXPECT_TRUE(writer.Build(bytes, error)) << error;
    return bytes;
}
} // namespace

TEST_F(TreeResourceTest, BSPResourcesReadTheirTreeAfterTheirRecord)
{
    MountTableGuard mounts;
    // Done before the read, which has to create objects from the class name stored in the file.
    RegisterCollision();
    ObjectDatabase* database = new ObjectDatabase();
    database->AddManagerOfClass(&ResourceManager::StaticClassDescriptor);
    MemoryFileDevice* device = new MemoryFileDevice("mem:");
    device->SetFile("level.core", BSPLevelFile(0));
    device->SetFile("cut.core", BSPLevelFile(4));
    ASSERT_TRUE(FileSystem::Mount("mem:", device, false));
    Array<CoreObject*> loaded;
    ASSERT_TRUE(ReadBinaryFile("mem:level.core", database, nullptr, &loaded, nullptr, nullptr));
    // The list follows file order, which is why index 0 is the single floor and index 1 the stack.
    ASSERT_EQ(loaded.GetCount(), 2);
    auto* quad = RttiCast<CollisionResourceMeshBSP>(loaded[0]);
    auto* stack = RttiCast<CollisionResourceMeshBSP>(loaded[1]);
    ASSERT_NE(quad, nullptr);
    ASSERT_NE(stack, nullptr);
    HitResultLine lines[4];
    // Between z = 3 and z = -1 lie one floor of the first tree and two of the second, at 2 and 0.
    // The right counts show that each object got its own tree.
    EXPECT_EQ(quad->QueryLine(Segment(Vector3(0.5f, 0.5f, 3), Vector3(0.5f, 0.5f, -1)), lines, 4, mFilter), 1);
    EXPECT_EQ(stack->QueryLine(Segment(Vector3(0.5f, 0.5f, 3), Vector3(0.5f, 0.5f, -1)), lines, 4, mFilter), 2);

    // A tree cut short fails the load with a report.
    Array<CoreObject*> refused;
    EXPECT_FALSE(ReadBinaryFile("mem:cut.core", database, nullptr, &refused, nullptr, nullptr));
    EXPECT_TRUE(SystemReportCapture::Contains("mesh BSP"));
    // The database lets go of its objects first; the lists' references keep the named ones alive
    // until the loop below releases them.
    database->RemoveAllObjects();
    // The load's lists hold a reference on each object they name.
    for (const Array<CoreObject*>* list : {&loaded, &refused})
    {
        // The refused list is walked too: a failed load may already have named objects, and their
        // references would otherwise leak.
        for (CoreObject* object : *list)
        {
            object->Release();
        }
    }
    // Deleted last, once the objects read into it have been released.
    delete database;
}

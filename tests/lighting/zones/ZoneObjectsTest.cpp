/*
 * Builds small object files in memory, reads them back through the binary reader and checks the
 * zones and portals that come out. The fixture swaps a database of its own into the global
 * context, and its loading tests describe records with a CoreFileWriter, pass it to Load and look
 * at mLoaded. Two further groups need no file: one makes zone objects by class name and checks
 * their defaults, the other runs FindPolygonFault over hand-made polygons.
 */
#include "base/files/FileSystem.h"
#include "core/object/AttributeRecord.h"
#include "core/object/ClassRegistry.h"
#include "core/object/GlobalContext.h"
#include "core/object/ObjectReferenceTracker.h"
#include "core/objectfile/BinaryObjectFile.h"
#include "lighting/LightingLibrary.h"
#include "tests/lighting/LightingHooksGuard.h"
#include "tests/lighting/zones/ZoneTestSupport.h"
#include "tests/support/GlobalStateGuards.h"
#include "tests/support/MemoryFileDevice.h"
#include "tests/support/SystemReportCapture.h"
#include "tools/corefile/CoreFileWriter.h"

#include <gtest/gtest.h>

namespace
{

// The class registry and reference tracker empty at both ends, the zone classes registered, the current database
// the test's own, and object files read from a memory device.
class ZoneObjectFile : public testing::Test
{
protected:
    // The members are initialised before this body runs, so mSaved holds the context as it was,
    // and mDatabase already exists when the context is pointed at it.
    ZoneObjectFile() : mSaved(gGlobalContext)
    {
        ClassRegistry::Destroy();
        ObjectReferenceTracker::Reset();
        RegisterLighting();
        ClassRegistry::RegisterClass(&ZoneMesh::StaticClassDescriptor);
        gGlobalContext.mDatabase = mDatabase;
        mDevice = new MemoryFileDevice("mem:");
        EXPECT_TRUE(FileSystem::Mount("mem:", mDevice, false));
    }
    // Loaded objects are released while the database, the tracker and the registry still exist.
    // The saved context goes back last, so the global database pointer is the deleted one only
    // within this body. The two guards are destroyed after it.
    ~ZoneObjectFile() override
    {
        for (CoreObject* object : mLoaded)
        {
            object->Release();
        }
        mLoaded.Clear(false);
        mDatabase->RemoveAllObjects();
        delete mDatabase;
        ObjectReferenceTracker::Destroy();
        ClassRegistry::Destroy();
        gGlobalContext.Assign(mSaved);
    }

    // Every call writes the same path, so a later load in one test replaces the earlier file. A
    // failed build is recorded as a test failure but does not stop the read.
    bool Load(CoreFileWriter& writer)
    {
        std::string bytes;
        std::string error;
        EXPECT_TRUE(writer.Build(bytes, error)) << error;
        mDevice->SetFile("test.core", bytes);
        return ReadBinaryFile("mem:test.core", mDatabase, nullptr, &mLoaded, nullptr, nullptr);
    }

    // A portal record whose polygon data claims `count` points and holds the given ones.
    static void AddPortal(CoreFileWriter& writer, uint32_t count, const std::vector<Vector3>& points)
    {
        CoreFileData polygon;
        // The count is written as given, independent of the points that follow it, so a test can
        // make the two disagree.
        polygon.U32(count);
        for (const Vector3& p : points)
        {
            polygon.F32(p.x).F32(p.y).F32(p.z);
        }
        writer.AddRecord("Portal")
            .AddEntry("Portal Description.Polygon", kTypeCodeStructure,
                      MakeBinaryForm(1, SimplePolygonCore::kFileWidth))
            .AddEntry("Portal Description.BackZoneID", kTypeCodeInt, MakeBinaryForm(4, 4))
            .AddObject(1)
            .Set("Portal Description.Polygon", CoreFileValue::Structs({polygon}))
            .Set("Portal Description.BackZoneID", CoreFileValue::Ints({7}));
    }

    GlobalContext mSaved;
    // Both guards are constructed before the constructor body registers classes and mounts the
    // device.
    LightingHooksGuard mHooks;
    MountTableGuard mMounts;
    ObjectDatabase* mDatabase = new ObjectDatabase();
    MemoryFileDevice* mDevice = nullptr;
    // Holds one reference to each loaded object, given back by the destructor.
    Array<CoreObject*> mLoaded;
};

} // namespace

TEST_F(ZoneObjectFile, ThePortalPolygonIsReadWithItsCachesClear)
{
    CoreFileWriter writer;
    AddPortal(writer, 3, {Vector3(0, 1, 2), Vector3(3, 4, 5), Vector3(6, 7, 8.5f)});
    ASSERT_TRUE(Load(writer));
    ASSERT_EQ(mLoaded.GetCount(), 1);
    Portal* portal = RttiCast<Portal>(mLoaded[0]);
    ASSERT_NE(portal, nullptr);
    const SimplePolygon& polygon = portal->GetPolygon();
    ASSERT_EQ(polygon.mPoints.GetCount(), 3);
    EXPECT_EQ(polygon.mPoints[2], Vector3(6, 7, 8.5f));
    EXPECT_EQ(polygon.mPlaneValid, 0);
    // Must be checked before GetBounds below, which fills the bounds on demand and sets this flag
    // to 1.
    EXPECT_EQ(polygon.mBoundsValid, 0);
    EXPECT_EQ(portal->mBackZoneId, 7);
    EXPECT_EQ(portal->GetBounds().mMax, Vector3(6, 7, 8.5f));
    EXPECT_EQ(polygon.mBoundsValid, 1);
}

TEST_F(ZoneObjectFile, AZoneReadFromAFileHoldsItsMeshes)
{
    CoreFileWriter writer;
    // Loaded objects follow record order, not their ids: ids 1 and 3 come first as mLoaded[0] and
    // mLoaded[1], and the zone with id 2 is mLoaded[2].
    CoreFileWriter::Record& meshes = writer.AddRecord("ZoneMesh");
    meshes.AddObject(1);
    // Referred to by nothing: its count is what loading alone leaves.
    meshes.AddObject(3);
    writer.AddRecord("Zone")
        .AddEntry("Zone Description.ZoneID", kTypeCodeInt, MakeBinaryForm(4, 4))
        .AddEntry("Zone Description.StaticMeshes", kTypeCodeObjectReferenceList, MakeBinaryForm(4, 4))
        .AddObject(2)
        .Set("Zone Description.ZoneID", CoreFileValue::Ints({5}))
        .Set("Zone Description.StaticMeshes",
             CoreFileValue::References({CoreFileReference::Local(1), CoreFileReference::Local(1)}));
    ASSERT_TRUE(Load(writer));
    ASSERT_EQ(mLoaded.GetCount(), 3);
    Zone* zone = RttiCast<Zone>(mLoaded[2]);
    ASSERT_NE(zone, nullptr);
    EXPECT_EQ(zone->mZoneId, 5);
    ASSERT_EQ(zone->GetStaticMeshes().GetCount(), 2);
    EXPECT_EQ(zone->GetStaticMeshes()[0], mLoaded[0]);
    // One reference for each of the zone's two entries.
    const int32_t loaded = mLoaded[1]->GetReferenceCount();
    EXPECT_EQ(mLoaded[0]->GetReferenceCount(), loaded + 2);
    // An empty list must drop both references of the repeated mesh, bringing it back to the count
    // of the mesh nobody refers to.
    zone->SetStaticMeshes(Array<CoreObject*>(), 1);
    EXPECT_EQ(mLoaded[0]->GetReferenceCount(), loaded);
}

TEST_F(ZoneObjectFile, APolygonCountLargerThanItsDataFailsTheLoad)
{
    SystemReportCapture reports;
    // The data holds three points, 36 bytes. The counts are one too many, far too many, and the
    // largest 32-bit value, for which 12 bytes a point no longer fits in 32 bits.
    const uint32_t counts[] = {4, 1000000, 0xffffffffu};
    for (uint32_t count : counts)
    {
        SCOPED_TRACE(count);
        CoreFileWriter writer;
        AddPortal(writer, count, {Vector3(0, 1, 2), Vector3(3, 4, 5), Vector3(6, 7, 8)});
        EXPECT_FALSE(Load(writer));
        // A failed load leaves no objects behind, so the next count also starts from an empty
        // list.
        EXPECT_TRUE(mLoaded.IsEmpty());
    }
    // Checked once after the loop: it proves at least one report over the three loads, not one for
    // each.
    EXPECT_FALSE(SystemReportCapture::Reports().empty());
}

TEST_F(ZoneObjectFile, ZonesPortalsAndOccludersAreMadeByNameWithTheirDefaults)
{
    AddToDatabaseInitCallback callback(mDatabase);
    for (const char* name : {"Zone", "Portal", "Occluder"})
    {
        SCOPED_TRACE(name);
        CoreObject* object = ClassRegistry::CreateObjectByName(String(name), callback);
        ASSERT_NE(object, nullptr);
        // Unnamed objects answer their class name.
        EXPECT_STREQ(object->GetName().GetText(), name);
        EXPECT_TRUE(object->SetName(String("door")));
        EXPECT_STREQ(object->GetName().GetText(), "door");
        // The casts pick the checks that fit the class; an occluder matches neither and has only
        // its name checked.
        if (Zone* zone = RttiCast<Zone>(object))
        {
            EXPECT_EQ(zone->mZoneId, -1);
            EXPECT_FALSE(zone->mBounds.IsValid());
        }
        if (Portal* portal = RttiCast<Portal>(object))
        {
            EXPECT_TRUE(portal->mActive);
            EXPECT_EQ(portal->mFrontZoneId, -1);
            EXPECT_EQ(portal->mBackZoneId, -1);
        }
    }
}

TEST(PolygonFault, UnusablePolygonsAreNamed)
{
    struct Case
    {
        const char* mName;
        std::vector<Vector3> mPoints;
        // Null for a usable polygon, otherwise the exact text expected.
        const char* mFault;
    };
    const float nan = std::nanf("");
    // Each faulty entry is meant to reach its own answer. In "bent" the first three points span
    // the plane z = y, and the fourth, (0, 0, 1), lies about 0.71 off it. The "not a number" entry
    // has three points, so its count alone is no fault.
    const Case cases[] = {
        {"a square", {Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(1, 0, 1), Vector3(0, 0, 1)}, nullptr},
        {"two points", {Vector3(0, 0, 0), Vector3(1, 0, 0)}, "fewer than three points"},
        {"collinear", {Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(2, 0, 0)}, "no area"},
        {"bent", {Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(1, 1, 1), Vector3(0, 0, 1)}, "points off its plane"},
        {"not a number", {Vector3(0, 0, 0), Vector3(nan, 0, 0), Vector3(1, 0, 1)}, "a point that is not a number"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mName);
        SimplePolygon polygon;
        for (const Vector3& p : c.mPoints)
        {
            polygon.mPoints.Add(p);
        }
        const char* fault = FindPolygonFault(polygon);
        if (c.mFault == nullptr)
        {
            EXPECT_EQ(fault, nullptr);
        }
        else
        {
            // A missing fault ends the whole test here, so the cases after it are not run.
            ASSERT_NE(fault, nullptr);
            EXPECT_STREQ(fault, c.mFault);
        }
    }
}

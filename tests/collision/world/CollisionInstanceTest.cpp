/*
 * Checks how a collision instance places a shared resource in the world. The fixture sets up a
 * database, a current world and a box resource for each test; a typical test adds an instance to
 * the database, queries the world and removes the instance again, while others query the instance
 * directly. Between them they pin down when the world box, the cached inverse, the resource's
 * reference count and the world's filing change, and which of these need a live attribute change,
 * SetChanged or MsgInit. The last test loads resources and instances from a level file built in
 * memory.
 */
#include "collision/world/CollisionInstance.h"

#include "base/files/FileSystem.h"
#include "collision/CollisionLibrary.h"
#include "collision/spatial/OrientedBox.h"
#include "core/object/MsgBase.h"
#include "core/object/ObjectDatabase.h"
#include "core/objectfile/BinaryObjectFile.h"
#include "core/streaming/Resource.h"
#include "tests/collision/CollisionTestSupport.h"
#include "tests/support/GlobalStateGuards.h"
#include "tests/support/MemoryFileDevice.h"
#include "tools/corefile/CoreFileWriter.h"

#include <gtest/gtest.h>

namespace
{
// An object database with a current collision world in it, as the game system sets them up.
class CollisionInstanceTest : public ::testing::Test
{
protected:
    CollisionInstanceTest()
    {
        RegisterCollision();
        // Both globals are set before the world is added, so code that runs during AddObject
        // already finds the current database and world.
        gGlobalContext.mDatabase = mDatabase;
        gGlobalContext.mCollisionInterface = mWorld.Get();
        mDatabase->AddObject(mWorld.Get());
    }
    // The database is deleted in the destructor's body, before the members go, so the world and
    // the box are still held while it is torn down.
    ~CollisionInstanceTest() override { delete mDatabase; }

    // Declared first, so it is built before the constructor's body writes the globals and
    // destroyed after the other members.
    CollisionWorldStateGuard mGuard;
    ObjectDatabase* mDatabase = new ObjectDatabase();
    Held<CollisionWorld> mWorld{new CollisionWorld()};
    Held<CollisionResourceBox> mBox = MakeBoxResource(Box::Unit, 3);
};

// Runs through the origin. Box::Unit reaches from -1 to 1 on each axis, so a box at the origin is
// crossed at x = -1 and x = 1.
const Segment kAlongX(Vector3(-10.0f, 0.0f, 0.0f), Vector3(10.0f, 0.0f, 0.0f));
} // namespace

TEST_F(CollisionInstanceTest, InstancesEnterAndLeaveTheCurrentWorldWithTheDatabase)
{
    Held<CollisionInstance> instance = MakeInstance(mBox.Get(), Translation(5.0f, 0.0f, 0.0f));
    mDatabase->AddObject(instance.Get());
    ASSERT_EQ(mWorld->GetObjectCount(), 1);
    HitResultLine hits[2];
    // The box at 5 is entered at x = 4 and left at x = 6, which makes two hits, the nearer one
    // first.
    ASSERT_EQ(mWorld->QueryLine(kAlongX, hits, 2, gDefaultCollisionFilter), 2);
    // The hit names the instance and not the resource, which several instances may share.
    EXPECT_EQ(hits[0].mCollidable, static_cast<CollisionInterface*>(instance.Get()));
    EXPECT_FLOAT_EQ(hits[0].mPoint.x, 4.0f);
    EXPECT_EQ(hits[0].mMaterial, 3);
    mDatabase->RemoveObject(instance.Get());
    EXPECT_EQ(mWorld->GetObjectCount(), 0);
    EXPECT_EQ(mWorld->QueryLine(kAlongX, nullptr, 0, gDefaultCollisionFilter), 0);
}

TEST_F(CollisionInstanceTest, ADisabledInstanceIsNeverACandidateUntilEnabledLive)
{
    Held<CollisionInstance> instance = MakeInstance(mBox.Get(), Matrix4x4::Identity);
    // Disabled before it is added, so the world has not yet filed it when the first queries run.
    instance->SetEnabled(false, kAttributeReasonChange);
    mDatabase->AddObject(instance.Get());
    EXPECT_EQ(mWorld->GetObjectCount(), 1) << "still listed";
    EXPECT_EQ(mWorld->QueryLine(kAlongX, nullptr, 0, gDefaultCollisionFilter), 0);
    EXPECT_EQ(mWorld->QuerySphere(Sphere(Vector3::Zero, 0.5f), nullptr, 0, gDefaultCollisionFilter), 0);

    // A load-time write does not refile; a live one does, at once.
    instance->SetEnabled(true, kAttributeReasonReapply);
    EXPECT_EQ(mWorld->QueryLine(kAlongX, nullptr, 0, gDefaultCollisionFilter), 0);
    // The value passed is the same as in the call before; the reason alone makes the difference.
    instance->SetEnabled(true, kAttributeReasonChange);
    // Without a buffer the query returns 1 for this box, although the line crosses two of its
    // faces.
    EXPECT_EQ(mWorld->QueryLine(kAlongX, nullptr, 0, gDefaultCollisionFilter), 1);
    mDatabase->RemoveObject(instance.Get());
}

TEST_F(CollisionInstanceTest, AMovedInstanceIsRefiledAndAnsweredAtItsNewPlace)
{
    Held<CollisionInstance> instance = MakeInstance(mBox.Get(), Matrix4x4::Identity);
    mDatabase->AddObject(instance.Get());
    HitResultLine hit[1];
    ASSERT_EQ(mWorld->QueryLine(kAlongX, hit, 1, gDefaultCollisionFilter), 1);
    EXPECT_FLOAT_EQ(hit[0].mPoint.x, -1.0f);

    // No other call stands between the move and the queries, so SetTranslation itself has to bring
    // the world up to date. The box now spans y = 19 to 21, away from the old line.
    instance->SetTranslation(0.0f, 20.0f, 0.0f);
    EXPECT_EQ(mWorld->QueryLine(kAlongX, hit, 1, gDefaultCollisionFilter), 0);
    Segment moved(Vector3(-10.0f, 20.0f, 0.0f), Vector3(10.0f, 20.0f, 0.0f));
    ASSERT_EQ(mWorld->QueryLine(moved, hit, 1, gDefaultCollisionFilter), 1);
    ExpectVectorNear(hit[0].mPoint, Vector3(-1.0f, 20.0f, 0.0f));
    mDatabase->RemoveObject(instance.Get());
}

TEST_F(CollisionInstanceTest, AnInstanceScaledByTwoAnswersAsItsResourceDoesInLocalSpace)
{
    Held<CollisionResourceSphere> ball = MakeSphereResource(1.0f);
    Matrix4x4 placement = Matrix4x4::Identity;
    placement.SetRotationZ(0.7f);
    Matrix4x4 scale = Matrix4x4::Identity;
    scale.SetScale(Vector3(2.0f, 2.0f, 2.0f));
    // Vectors are rows here, so the product applies from left to right: scale, then rotation, then
    // translation. In another order the scale would also double the offset (1, 2, 3).
    placement = scale * placement * Translation(1.0f, 2.0f, 3.0f);
    Held<CollisionInstance> instance = MakeInstance(ball.Get(), placement);

    struct Case
    {
        Vector3 local; // the query centre in the resource's space
    };
    // The first two centres lie outside the unit ball but within reach of a query of radius 1. The
    // third is the ball's own centre, from which no direction leads away.
    const Case cases[] = {{Vector3(1.5f, 0.0f, 0.0f)}, {Vector3(0.3f, 1.2f, -0.6f)}, {Vector3(0.0f, 0.0f, 0.0f)}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.local.y);
        HitResultObject local[1];
        ASSERT_EQ(ball->QuerySphere(Sphere(c.local, 1.0f), local, 1, gDefaultCollisionFilter), 1);
        HitResultObject world[1];
        Vector3 centre = placement.TransformPoint(c.local);
        // The same query in world space: the centre goes through the placement and the radius of 1
        // doubles with the scale.
        ASSERT_EQ(instance->QuerySphere(Sphere(centre, 2.0f), world, 1, gDefaultCollisionFilter), 1);
        EXPECT_EQ(world[0].mCollidable, static_cast<CollisionInterface*>(instance.Get()));
        ExpectVectorNear(world[0].mPoint, placement.TransformPoint(local[0].mPoint), 1e-4f);
        // Transforming the unit normal also scales it to length 2, so the expected value is made
        // unit length again.
        ExpectVectorNear(world[0].mNormal, UnitLength(placement.TransformDirection(local[0].mNormal)), 1e-5f);
        EXPECT_NEAR(world[0].mNormal.Length(), 1.0f, 1e-6f);
        EXPECT_FLOAT_EQ(world[0].mDepth, local[0].mDepth) << "depths stay in the resource's units";
    }
}

TEST_F(CollisionInstanceTest, AResourceTheFilterRejectsAnswersNothing)
{
    Held<CollisionResourceBox> box = MakeBoxResource(Box::Unit);
    box->mGroup = 0x01000000u;
    Held<CollisionInstance> instance = MakeInstance(box.Get(), Matrix4x4::Identity);
    Held<CollisionInstance> other = MakeInstance(mBox.Get(), Matrix4x4::Identity);
    const CollisionFilter& filter = gDefaultCollisionFilter;
    // The filter accepts the instance itself, so the refusals below come from the resource's
    // group.
    ASSERT_TRUE(filter.Accept(instance.Get()));
    HitResultLine lines[2];
    HitResultObject hits[2];
    HitResultSweptObject swept;
    CollisionBlockerCache cache;
    CollisionCandidateStream stream;
    OrientedBox probe;
    probe.mHalfExtents = Vector3(0.5f, 0.5f, 0.5f);
    Matrix4x3 ellipsoid = Matrix4x3::Identity;
    // The line and the sweeps run through the box and the sphere overlaps it, so the empty answers
    // are not plain misses.
    EXPECT_EQ(instance->QueryLine(kAlongX, lines, 2, filter), 0);
    EXPECT_FALSE(instance->TestLine(cache, kAlongX, filter));
    EXPECT_EQ(instance->QuerySphere(Sphere(Vector3::Zero, 1.0f), hits, 2, filter), 0);
    EXPECT_FALSE(instance->SweepSphere(kAlongX.mStart, kAlongX.mEnd, &swept, filter, 0.5f));
    EXPECT_EQ(instance->QueryEllipsoid(ellipsoid, hits, 2, filter), 0);
    EXPECT_FALSE(instance->SweepEllipsoid(kAlongX.mStart, kAlongX.mEnd, Matrix3x3::Identity, &swept, filter));
    EXPECT_EQ(instance->QueryOrientedBox(probe, hits, 2, filter), 0);
    EXPECT_EQ(instance->QueryPolygons(Box::Unit, nullptr, 0, filter), 0);
    EXPECT_FALSE(instance->GatherCandidates(Box::Unit, stream, filter));
    EXPECT_EQ(stream.GetCount(), 0);
    // QueryObject reports a refusal as -1, where the other counting queries return 0.
    EXPECT_EQ(instance->QueryObject(Matrix4x4::Identity, *other.Get(), hits, 2, filter), -1);
    // The same instance with its resource accepted does answer.
    EXPECT_EQ(instance->QueryLine(kAlongX, lines, 2, CollisionFilter(0x1d000000u)), 2);
}

TEST_F(CollisionInstanceTest, WithoutAResourceAnInstanceIsAPointAtTheOriginThatAnswersNothing)
{
    Held<CollisionInstance> instance = MakeInstance(nullptr, Translation(5.0f, 5.0f, 5.0f));
    // The translation to (5, 5, 5) does not show in the bounds: without a resource there is no box
    // to move.
    EXPECT_EQ(instance->GetBounds().mMin, Vector3::Zero);
    EXPECT_EQ(instance->GetBounds().mMax, Vector3::Zero);
    // The sphere contains the point at the origin and still finds nothing.
    EXPECT_EQ(instance->QuerySphere(Sphere(Vector3::Zero, 1.0f), nullptr, 0, gDefaultCollisionFilter), 0);
    EXPECT_EQ(instance->QueryObject(Matrix4x4::Identity, *mBox.Get(), nullptr, 0, gDefaultCollisionFilter), -1);
}

TEST_F(CollisionInstanceTest, TheResourceReferenceIsCountedAndChangesOnlyWhenItDiffers)
{
    Held<CollisionInstance> instance = MakeInstance(mBox.Get(), Matrix4x4::Identity);
    // One reference is the fixture's and one the instance's.
    EXPECT_EQ(mBox->GetReferenceCount(), 2);
    // Setting the resource it already has must leave the count at 2, neither leaking a reference
    // nor dropping one.
    instance->SetResource(mBox.Get(), kAttributeReasonChange);
    EXPECT_EQ(mBox->GetReferenceCount(), 2);

    Held<CollisionResourceSphere> ball = MakeSphereResource(3.0f);
    instance->SetResource(ball.Get(), kAttributeReasonChange);
    // The instance has given up its reference to the box and taken one on the ball.
    EXPECT_EQ(mBox->GetReferenceCount(), 1);
    EXPECT_EQ(ball->GetReferenceCount(), 2);
    EXPECT_EQ(instance->GetBounds().mMax, Vector3(3.0f, 3.0f, 3.0f)) << "a live change refreshes the world box";
    instance->SetResource(nullptr, kAttributeReasonChange);
    EXPECT_EQ(ball->GetReferenceCount(), 1);
}

TEST_F(CollisionInstanceTest, TheInverseIsComputedAgainOnlyAfterAChange)
{
    Held<CollisionInstance> instance = MakeInstance(mBox.Get(), Translation(5.0f, 0.0f, 0.0f));
    EXPECT_TRUE(instance->IsChanged());
    Matrix4x4 inverse = instance->GetInverseWorldTransform();
    // Asking for the inverse clears the changed flag, and later calls return the cached matrix
    // until the flag is set again.
    EXPECT_FALSE(instance->IsChanged());
    // Row 3 holds the translation, so the inverse of a move by 5 along x has -5 at (3, 0).
    EXPECT_FLOAT_EQ(inverse(3, 0), -5.0f);
    // Moved without SetChanged, the cached inverse stays.
    Matrix4x4 moved = Translation(7.0f, 0.0f, 0.0f);
    // SetLocalTransform stores the matrix without setting the flag, so a caller that moves an
    // instance this way has to call SetChanged before it relies on the inverse.
    instance->SetLocalTransform(moved);
    EXPECT_FLOAT_EQ(instance->GetInverseWorldTransform()(3, 0), -5.0f);
    instance->SetChanged();
    EXPECT_FLOAT_EQ(instance->GetInverseWorldTransform()(3, 0), -7.0f);
    WorldNode* node = instance.Get();
    EXPECT_FLOAT_EQ(node->GetInverseWorldTransform()(3, 0), -7.0f) << "the world node's inverse is the same routine";
}

TEST_F(CollisionInstanceTest, InitialisationComputesTheBoxAndTheWorldRebuildsAfterTheInstances)
{
    // Put together by hand, with a reason other than a live change, so that the world box is not
    // computed before MsgInit.
    Held<CollisionInstance> instance(new CollisionInstance());
    instance->SetResource(mBox.Get(), kAttributeReasonDefault);
    instance->SetLocalTransform(Translation(5.0f, 0.0f, 0.0f));
    mDatabase->AddObject(instance.Get());
    // Until MsgInit its world box is the point at the origin, away from this segment.
    Segment segment(Vector3(3.0f, 0.0f, 0.0f), Vector3(10.0f, 0.0f, 0.0f));
    // The segment starts at x = 3, short of the box's place from 4 to 6 but past the origin, so it
    // tells the stale world box from the right one.
    EXPECT_EQ(mWorld->QueryLine(segment, nullptr, 0, gDefaultCollisionFilter), 0);
    MsgInit init(nullptr, mDatabase);
    // The fixture added the world to the database before this instance, yet the world's rebuild
    // has to see the box that the instance computes during the same broadcast.
    mDatabase->BroadcastMessage(init);
    EXPECT_EQ(instance->GetWorldBox().mMin, Vector3(4.0f, -1.0f, -1.0f));
    EXPECT_EQ(mWorld->QueryLine(segment, nullptr, 0, gDefaultCollisionFilter), 1);
    mDatabase->RemoveObject(instance.Get());
}

namespace
{
using namespace CoreFileType;

// A level file with a box and a sphere resource and two instances placing them, written with the designer attributes
// the classes register.
std::string CollisionLevelFile()
{
    CoreFileWriter writer;
    CoreFileWriter::Record& boxes = writer.AddRecord("CollisionResourceBox");
    // The second argument of SizeWord matches the bytes of the value set below: six floats make
    // 24, and the sixteen floats of an orientation make 64.
    boxes.AddEntry("General.LocalBounds", Code("BBOX"), SizeWord(4, 24))
        .AddEntry("General.CollisionGroup", Code("UINT"), SizeWord(4, 4))
        .AddEntry("General.MaterialType", Code("UNT2"), SizeWord(2, 2));
    boxes.AddObject(1)
        .Set("General.LocalBounds", CoreFileValue::Floats({-1, -2, -3, 1, 2, 3}))
        .Set("General.CollisionGroup", CoreFileValue::Words({0x04000000u}))
        .Set("General.MaterialType", CoreFileValue::Halves({12}));
    CoreFileWriter::Record& spheres = writer.AddRecord("CollisionResourceSphere");
    // This record has no CollisionGroup entry, so the loaded sphere has to keep the default group,
    // which the test checks.
    spheres.AddEntry("General.LocalBounds", Code("BBOX"), SizeWord(4, 24))
        .AddEntry("General.Radius", Code("FLOA"), SizeWord(4, 4))
        .AddEntry("General.MaterialType", Code("UNT2"), SizeWord(2, 2));
    spheres.AddObject(2)
        .Set("General.LocalBounds", CoreFileValue::Floats({-2, -2, -2, 2, 2, 2}))
        .Set("General.Radius", CoreFileValue::Floats({2.0f}))
        .Set("General.MaterialType", CoreFileValue::Halves({5}));
    CoreFileWriter::Record& instances = writer.AddRecord("CollisionInstance");
    instances.AddEntry("General.Orientation", Code("MPRJ"), SizeWord(4, 64))
        .AddEntry("Collision.Enabled", Code("BOOL"), SizeWord(1, 1))
        .AddEntry("Collision.CollisionGroup", Code("UINT"), SizeWord(4, 4))
        .AddEntry("Collision.CollisionResource", kResourceReference, SizeWord(4, 4));
    auto place = [&](uint32_t index, float x, uint8_t enabled, uint32_t group, uint32_t resource)
    {
        CoreFileWriter::Object& object = instances.AddObject(index);
        // The matrix is written row by row with the translation in the last row, so x is the
        // thirteenth float.
        object.Set("General.Orientation", CoreFileValue::Floats({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x, 0, 0, 1}))
            .Set("Collision.Enabled", CoreFileValue::Bytes({enabled}))
            .Set("Collision.CollisionGroup", CoreFileValue::Words({group}))
            .Set("Collision.CollisionResource", CoreFileValue::References({CoreFileReference::Local(resource)}));
        // The flag word goes into the object's own data, apart from the named attributes.
        object.OwnData().U32(WorldNode::kFlagVisible);
    };
    // Object 3 places the box at x = 10 and is enabled. Object 4 places the sphere at x = 20 and
    // is disabled. The last argument is the index given to the resource in AddObject.
    place(3, 10.0f, 1, 0x04000000u, 1);
    place(4, 20.0f, 0, 0x10000000u, 2);
    std::string bytes;
    std::string error;
    // An EXPECT and not an ASSERT, because a fatal assertion returns without a value and cannot
    // stand in a function that returns a string.
    EXPECT_TRUE(writer.Build(bytes, error)) << error;
    return bytes;
}
} // namespace

TEST_F(CollisionInstanceTest, DesignerAttributesComeFromTheObjectFile)
{
    MountTableGuard mounts;
    RegisterCollision();
    mDatabase->AddManagerOfClass(&ResourceManager::StaticClassDescriptor);
    MemoryFileDevice* device = new MemoryFileDevice("mem:");
    device->SetFile("level.core", CollisionLevelFile());
    ASSERT_TRUE(FileSystem::Mount("mem:", device, false));
    Array<CoreObject*> loaded;
    ASSERT_TRUE(ReadBinaryFile("mem:level.core", mDatabase, nullptr, &loaded, nullptr, nullptr));
    ASSERT_EQ(loaded.GetCount(), 4);
    // Loading only fills in the attributes. The broadcast then gives the instances their world
    // boxes and lets the world file them, as the queries below need.
    MsgInit init(nullptr, mDatabase);
    mDatabase->BroadcastMessage(init);

    // The list follows the order in which the file was written: the box, the sphere, then the two
    // instances.
    auto* box = RttiCast<CollisionResourceBox>(loaded[0]);
    auto* ball = RttiCast<CollisionResourceSphere>(loaded[1]);
    auto* crate = RttiCast<CollisionInstance>(loaded[2]);
    auto* hidden = RttiCast<CollisionInstance>(loaded[3]);
    ASSERT_TRUE(box != nullptr && ball != nullptr && crate != nullptr && hidden != nullptr);
    EXPECT_EQ(box->GetLocalBounds().mMax, Vector3(1, 2, 3));
    EXPECT_EQ(box->mGroup, 0x04000000u);
    EXPECT_EQ(box->GetMaterialType(), 12);
    EXPECT_FLOAT_EQ(ball->GetRadius(), 2.0f);
    EXPECT_EQ(ball->GetMaterialType(), 5);
    EXPECT_EQ(ball->mGroup, CollisionInterface::kDefaultGroup);
    EXPECT_EQ(crate->GetResource(), box);
    EXPECT_TRUE(crate->GetEnabled());
    EXPECT_EQ(crate->mGroup, 0x04000000u);
    EXPECT_EQ(hidden->GetResource(), ball);
    EXPECT_FALSE(hidden->GetEnabled());

    // Both entered the world; the disabled one answers nothing.
    EXPECT_EQ(mWorld->GetObjectCount(), 2);
    // Long enough to pass through both places. The sphere of radius 2 at x = 20 would add hits at
    // 18 and 22, and the buffer has room for them, so a count of 2 shows that it was left out.
    Segment along(Vector3(0, 0, 0), Vector3(30, 0, 0));
    HitResultLine hits[4];
    // The filter's value combines the groups of both instances, 0x04000000 and 0x10000000, so the
    // hidden one is not left out on account of its own group.
    ASSERT_EQ(mWorld->QueryLine(along, hits, 4, CollisionFilter(0x14000000u)), 2);
    EXPECT_EQ(hits[0].mCollidable, static_cast<CollisionInterface*>(crate));
    // The loaded box reaches 1 to each side along x, so the crate at 10 is crossed at 9 and 11.
    EXPECT_FLOAT_EQ(hits[0].mPoint.x, 9.0f);
    EXPECT_EQ(hits[0].mMaterial, 12);
    EXPECT_FLOAT_EQ(hits[1].mPoint.x, 11.0f);
    // The objects leave the database while the list still holds them, and the list's references go
    // last. The pointers taken from the list are not used after that.
    mDatabase->RemoveAllObjects();
    // The load's list holds a reference on each object it names.
    for (CoreObject* object : loaded)
    {
        object->Release();
    }
}

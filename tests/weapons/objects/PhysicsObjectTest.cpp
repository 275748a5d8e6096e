/*
 * Follows a physics prop from its resource to its resting place: the resource's init message
 * checks mass, bounce and shape, the prop's init takes them over, and the level's physics world
 * then moves it. The fixture puts that world into the database before a test makes a prop and
 * takes the props out before it. Mesh and shape share one box, so bounds and resting height can be
 * worked out from the prop's position. A second fixture adds the sample room's collision to give a
 * real floor.
 */
#include "weapons/objects/PhysicsObject.h"

#include "base/files/ArchiveDevice.h"
#include "base/files/File.h"
#include "base/files/FileSystem.h"
#include "collision/physics/PhysicsWorld.h"
#include "collision/resources/CollisionResourceAABBTree.h"
#include "collision/resources/CollisionResourceSphere.h"
#include "host/adapters/HostFolderDevice.h"
#include "tests/support/GlobalStateGuards.h"
#include "tests/support/SystemReportCapture.h"
#include "tests/weapons/objects/SceneryTestSupport.h"

#include <cmath>
#include <functional>

using namespace scenery_test;

namespace
{

// A static mesh that counts how often its bounds are read and keeps the records it is asked to draw.
class CountingMesh : public RegularStaticMeshResource
{
public:
    // The base class still supplies the bounds, so the counter tells a fresh read from a cached
    // box without changing the result.
    const Box* GetLocalBounds() override
    {
        ++mBoundsReads;
        return RegularStaticMeshResource::GetLocalBounds();
    }
    // The record is copied, so its matrix and bounds can be checked after Draw has returned. The
    // view is not touched, which is why the tests can pass a null one.
    void DrawRecord(RenderView*, ::DrawRecord& record) override { mDrawn.push_back(record); }
    int mBoundsReads = 0;
    std::vector<::DrawRecord> mDrawn;
};

Matrix4x4 At(const Vector3& position)
{
    Matrix4x4 m = Matrix4x4::Identity;
    m.SetTranslation(position);
    return m;
}

// A level with a physics world, and a prop's resource: a 0.6 m crate of 25 kg that bounces a little, its mesh and
// shape the same box.
class PhysicsObjectTest : public SceneryWorld
{
protected:
    PhysicsObjectTest()
    {
        mDatabase->AddObject(mPhysics.Get());
        mMesh->mBounds = kCrateBox;
        mShape = MakeShape(kCrateBox, 0x1C000000u, "CrateShape");
        mResource = Make<PhysicsObjectResource>();
        mResource->SetName(String("Crate"));
        mResource->mMesh.Reset(mMesh.Get());
        mResource->mCollision.Reset(mShape);
        mResource->mMass = 25.0f;
        mResource->mBounce = 0.3f;
    }
    ~PhysicsObjectTest() override
    {
        for (PhysicsObjectInstance* prop : mProps)
        {
            mDatabase->RemoveObject(prop);
        }
        mDatabase->RemoveObject(mPhysics.Get());
    }

    // A prop of the resource made by the resource, placed, initialised and in the level.
    PhysicsObjectInstance* MakeProp(const Vector3& at)
    {
        auto* prop = RttiCast<PhysicsObjectInstance>(mResource->CreateInstance(mDatabase, false));
        EXPECT_NE(prop, nullptr);
        Keep(prop);
        // The placement comes before the init message and the database, so the prop is initialised
        // and joins the physics world at its place and not at the origin.
        prop->SetLocalTransform(At(at));
        prop->SetChanged();
        MsgInit init(prop, mDatabase);
        prop->SendMessage(init);
        mDatabase->AddObject(prop);
        mProps.push_back(prop);
        return prop;
    }
    void Simulate(float seconds)
    {
        // Runs whole substeps only: a time that is no multiple of the substep is rounded up, and
        // zero seconds run none.
        for (float t = 0.0f; t < seconds; t += PhysicsWorld::kSubStep)
        {
            mPhysics->Step(PhysicsWorld::kSubStep);
        }
    }

    // Centred on the origin, so a prop's position is its middle and an upright prop on a floor at
    // height 0 has z = 0.3.
    static constexpr Box kCrateBox{Vector3(-0.3f, -0.3f, -0.3f), Vector3(0.3f, 0.3f, 0.3f)};
    Counted<PhysicsWorld> mPhysics{new PhysicsWorld()};
    Counted<CountingMesh> mMesh{new CountingMesh()};
    CollisionResourceBox* mShape = nullptr;
    PhysicsObjectResource* mResource = nullptr;
    std::vector<PhysicsObjectInstance*> mProps;
};

} // namespace

TEST_F(PhysicsObjectTest, AfterItsInitialisationThePropHasItsResourcesShapeMassAndBounce)
{
    auto* prop = Make<PhysicsObjectInstance>();
    // Mass 3 and bounce 0.9 differ from the resource's 25 and 0.3, so the checks below hold only
    // if the resource's values replace the prop's own.
    prop->SetMass(3.0f, kAttributeReasonDefault);
    prop->SetBouncyness(0.9f, kAttributeReasonDefault);
    PhysicsObjectResource* resource = mResource;
    prop->SetResource(resource, kAttributeReasonDefault);
    Place(*prop, Vector3(0.0f, 0.0f, 1.0f));
    EXPECT_EQ(prop->GetMass(), 25.0f);
    EXPECT_EQ(prop->GetBouncyness(), 0.3f);
    // The qualified call asks for the collision shape; GetResource on the prop itself gives the
    // PhysicsObjectResource, as checked for the second prop.
    EXPECT_EQ(prop->CollisionInstance::GetResource(), mShape);

    PhysicsObjectInstance* made = MakeProp(Vector3(2.0f, 0.0f, 1.0f));
    EXPECT_EQ(made->GetResource(), mResource);
    EXPECT_EQ(made->GetMass(), 25.0f);
    EXPECT_EQ(made->GetBouncyness(), 0.3f);
    EXPECT_TRUE(made->IsInWorld()) << "it joined the level's physics world";
    EXPECT_NE(made->GetBody(), nullptr);
}

TEST_F(PhysicsObjectTest, ItsNameIsItsOwnWhenSetElseTheClassName)
{
    auto* prop = Make<PhysicsObjectInstance>();
    // HasOwnName is true even before a name is set, so it cannot be used to tell the class name
    // from a given one.
    EXPECT_TRUE(prop->HasOwnName());
    EXPECT_EQ(prop->GetName(), String("PhysicsObjectInstance"));
    EXPECT_TRUE(prop->SetName(String("Barrel01")));
    EXPECT_EQ(prop->GetName(), String("Barrel01"));
}

TEST_F(PhysicsObjectTest, TwoMovesBeforeTheNextBoundsQueryTransformTheMeshBoundsOnce)
{
    PhysicsObjectInstance* prop = MakeProp(Vector3(0.0f, 0.0f, 1.0f));
    Box bounds;
    // This query brings the cached box up to date, so the count taken next holds no read still
    // owed from making the prop.
    prop->GetBounds(bounds);
    const int reads = mMesh->mBoundsReads;
    prop->SetLocalTransform(At(Vector3(1.0f, 0.0f, 1.0f)));
    prop->SetChanged();
    prop->SetLocalTransform(At(Vector3(4.0f, 0.0f, 1.0f)));
    prop->SetChanged();
    EXPECT_TRUE(prop->AreBoundsOutOfDate());
    prop->GetBounds(bounds);
    // The second query without a move in between must be answered from the cache, so both queries
    // together add one read.
    prop->GetBounds(bounds);
    EXPECT_EQ(mMesh->mBoundsReads, reads + 1);
    EXPECT_FALSE(prop->AreBoundsOutOfDate());
    // The crate reaches 0.3 to each side of (4, 0, 1): x runs from 3.7 to 4.3 and z from 0.7 to
    // 1.3.
    EXPECT_TRUE(SameBox(bounds, Box(Vector3(3.7f, -0.3f, 0.7f), Vector3(4.3f, 0.3f, 1.3f))));
}

TEST_F(PhysicsObjectTest, WithoutAMeshItDrawsNothingAndKeepsTheEmptyBoxAndTheDefaultRenderState)
{
    // Only the resource lets go of the mesh. The fixture's own reference keeps it alive, so its
    // list of drawn records can still be read below.
    mResource->mMesh.Reset(nullptr);
    PhysicsObjectInstance* prop = MakeProp(Vector3(0.0f, 0.0f, 1.0f));
    Box bounds;
    prop->GetBounds(bounds);
    EXPECT_TRUE(SameBox(bounds, Box::Empty));
    prop->Draw(nullptr);
    EXPECT_TRUE(mMesh->mDrawn.empty());
    EXPECT_EQ(prop->GetRenderState(), &DrawableRenderState::GetDefault());
    // This one has no resource at all, while the prop above has a resource without a mesh; both
    // must fall back to the default state.
    auto* bare = Make<PhysicsObjectInstance>();
    EXPECT_EQ(bare->GetRenderState(), &DrawableRenderState::GetDefault());
}

TEST_F(PhysicsObjectTest, ItDrawsItsMeshAtTheBodysPlaceWithTheCachedBounds)
{
    PhysicsObjectInstance* prop = MakeProp(Vector3(1.0f, 2.0f, 3.0f));
    Box bounds;
    prop->GetBounds(bounds);
    prop->Draw(nullptr);
    ASSERT_EQ(mMesh->mDrawn.size(), 1u);
    EXPECT_EQ(mMesh->mDrawn[0].mWorldMatrix, prop->GetWorldTransform());
    EXPECT_TRUE(SameBox(mMesh->mDrawn[0].mBounds, bounds));
    // Addresses are compared: the record points at the prop's own light info and does not carry a
    // copy.
    EXPECT_EQ(mMesh->mDrawn[0].mLightInfo, &prop->GetLightInfo());
    EXPECT_EQ(prop->GetRenderState(), &mMesh->GetResourceRenderState());
    EXPECT_FALSE(prop->SetRenderState(DrawableRenderState::GetDefault())) << "it keeps its mesh's";
}

TEST_F(PhysicsObjectTest, AMassOrBounceTheBodyCannotTakeIsReportedAndReplaced)
{
    struct Case
    {
        float mass;
        float bounce;
        float expectedMass;
        float expectedBounce;
        const char* report;
    };
    // One value is bad in each row, so the other shows that it is left alone. A refused mass
    // becomes 1000 whatever was wrong with it. A bounce that is not a number becomes 0.1, but one
    // out of range goes to the nearer end: 3 becomes 1 and -0.5 becomes 0.
    const Case cases[] = {
        {NAN, 0.3f, 1000.0f, 0.3f, "the mass nan is refused"},
        {-5.0f, 0.3f, 1000.0f, 0.3f, "the mass -5 is refused"},
        {0.0f, 0.3f, 1000.0f, 0.3f, "the mass 0 is refused"},
        {INFINITY, 0.3f, 1000.0f, 0.3f, "the mass inf is refused"},
        {25.0f, NAN, 25.0f, 0.1f, "the bounce is not a number"},
        {25.0f, 3.0f, 25.0f, 1.0f, "the bounce 3 is outside 0 to 1; it becomes 1"},
        {25.0f, -0.5f, 25.0f, 0.0f, "the bounce -0.5 is outside 0 to 1; it becomes 0"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.report);
        SystemReportCapture reports;
        mResource->mMass = c.mass;
        mResource->mBounce = c.bounce;
        // The correction is written back into the resource by its init message, so it must be sent
        // before a prop is made from it.
        MsgInit init(mResource, mDatabase);
        mResource->SendMessage(init);
        EXPECT_EQ(mResource->mMass, c.expectedMass);
        EXPECT_EQ(mResource->mBounce, c.expectedBounce);
        EXPECT_TRUE(SystemReportCapture::Contains(c.report));
        // Props stay in the world until the fixture ends, so by the last row seven overlap at this
        // point and are simulated together. The position must stay finite even then.
        PhysicsObjectInstance* prop = MakeProp(Vector3(0.0f, 0.0f, 1.0f));
        EXPECT_EQ(prop->GetMass(), c.expectedMass);
        Simulate(0.1f);
        const Vector3 p = prop->GetWorldTransform().GetTranslation();
        EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
    }
}

// The sample room's collision as the data build packed it: a prop dropped from two metres falls, lands on the floor
// and comes to rest there.
class PhysicsObjectInTheSampleRoomTest : public PhysicsObjectTest
{
protected:
    PhysicsObjectInTheSampleRoomTest()
    {
        // The order matters: the archive behind appdir: is itself opened through cdrom0:, so the
        // folder has to be mounted first.
        EXPECT_TRUE(FileSystem::Mount("cdrom0:", new HostFolderDevice(DROVMARK_DISC_DIR, "cdrom0:"), false));
        EXPECT_TRUE(FileSystem::Mount("appdir:", new ArchiveDevice("cdrom0:FILES.DAT", "appdir:"), false));
        File file;
        EXPECT_TRUE(file.Open(PathString("appdir:collision/room.aabb"), FileModeRead));
        auto* tree = Make<CollisionResourceAABBTree>();
        EXPECT_TRUE(tree->GetTree().Read(file));
        mRoom.Reset(new CollisionInstance());
        mRoom->SetResource(tree, kAttributeReasonDefault);
        mRoom->SetChanged();
        mWorld->Add(mRoom.Get());
        // The room is placed and added before the rebuild, so the rebuilt world includes it by the
        // time a test drops a prop.
        mWorld->Rebuild();
    }
    // This body runs before the members are destroyed, so the room leaves the collision world
    // while mRoom still holds it.
    ~PhysicsObjectInTheSampleRoomTest() override { mWorld->Remove(mRoom.Get()); }

    // As a member it is constructed before the constructor's body mounts the devices and destroyed
    // after the destructor's body has run, so it spans both mounts.
    MountTableGuard mMounts;
    Counted<CollisionInstance> mRoom;
};

TEST_F(PhysicsObjectInTheSampleRoomTest, APropFallsAndComesToRestOnTheFloor)
{
    PhysicsObjectInstance* prop = MakeProp(Vector3(0.9f, 0.6f, 2.0f));
    // Under Earth gravity a quarter of a second of free fall covers about 0.31 m, from 2.0 down to
    // about 1.69, which leaves a margin below the 1.8 checked.
    Simulate(0.25f);
    const float falling = prop->GetWorldTransform().GetTranslation().z;
    EXPECT_LT(falling, 1.8f) << "it falls";
    EXPECT_TRUE(prop->AreBoundsOutOfDate()) << "each move marks the bounds";
    Simulate(6.0f);
    const Vector3 rest = prop->GetWorldTransform().GetTranslation();
    EXPECT_NEAR(rest.z, 0.3f, 0.05f) << "on the floor, half its height up";
    EXPECT_LT(prop->GetLinearVelocity().Length(), 0.05f);
    Box bounds;
    prop->GetBounds(bounds);
    EXPECT_NEAR(bounds.mMin.z, 0.0f, 0.06f);
    // Two more seconds give the resting prop time to fall asleep; its height must not creep
    // meanwhile.
    Simulate(2.0f);
    EXPECT_FALSE(prop->IsActive()) << "at rest it sleeps";
    EXPECT_NEAR(prop->GetWorldTransform().GetTranslation().z, rest.z, 1e-3f);
}

TEST_F(PhysicsObjectTest, AShapeWithoutAUsableSizeIsReportedAndDropped)
{
    auto* sphere = Make<CollisionResourceSphere>();
    sphere->SetName(String("Ball"));
    struct Case
    {
        const char* name;
        CollisionResource* shape;
        std::function<void()> spoil;
        bool kept;
    };
    // The sphere serves three rows and the box three, so each row stores a function that sets its
    // size only when its turn comes. Sizes set while the table is built would leave just the last
    // one.
    const Case cases[] = {
        {"a NaN radius", sphere, [sphere]() { sphere->SetRadius(NAN, kAttributeReasonDefault); }, false},
        {"a negative radius", sphere, [sphere]() { sphere->SetRadius(-1.0f, kAttributeReasonDefault); }, false},
        {"a good radius", sphere, [sphere]() { sphere->SetRadius(0.4f, kAttributeReasonDefault); }, true},
        {"a NaN corner", mShape,
         [this]() { mShape->SetLocalBounds(Box(Vector3(NAN, 0.0f, 0.0f), Vector3(1.0f, 1.0f, 1.0f))); }, false},
        {"corners out of order", mShape, [this]() { mShape->SetLocalBounds(Box::Empty); }, false},
        {"a good box", mShape, [this]() { mShape->SetLocalBounds(kCrateBox); }, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Good rows expect no report, so each pass has its own capture and does not share one with
        // the bad row before it.
        SystemReportCapture reports;
        c.spoil();
        // A refused shape is dropped from the resource, so it has to be put back for every row.
        mResource->mCollision.Reset(c.shape);
        MsgInit init(mResource, mDatabase);
        mResource->SendMessage(init);
        EXPECT_EQ(mResource->mCollision.Get() != nullptr, c.kept);
        EXPECT_EQ(SystemReportCapture::Contains("has no usable size"), !c.kept);
    }
}

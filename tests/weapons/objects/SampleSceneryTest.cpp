// The sample disc's loose scenery as a level finds it: the object file "weapons/scenery" (two props and a scenery gun
// with two barrels), and the test level "Lumps/Level.Test", which stands the disc's crate, window and a barrel along
// its path over a ground slab and burns whoever stands on "Path5".

#include "base/files/ArchiveDevice.h"
#include "base/files/FileSystem.h"
#include "base/math/Random.h"
#include "collision/physics/PhysicsWorld.h"
#include "collision/world/CollisionResource.h"
#include "core/object/CountedLists.h"
#include "core/object/ResourceLocator.h"
#include "core/objectfile/BinaryObjectFile.h"
#include "host/adapters/HostFolderDevice.h"
#include "tests/support/GlobalStateGuards.h"
#include "tests/support/SystemReportCapture.h"
#include "tests/weapons/objects/SceneryTestSupport.h"
#include "weapons/WeaponFunctionInstance.h"
#include "weapons/WeaponFunctionResource.h"
#include "weapons/damage/BulletTrails.h"
#include "weapons/objects/BreakableObject.h"
#include "weapons/objects/DestructibleObject.h"
#include "weapons/objects/PhysicsObject.h"
#include "weapons/objects/RandomFireObject.h"
#include "weapons/triggers/HurtAreaInstance.h"
#include "weapons/triggers/HurtAreaResource.h"

namespace
{

// Length in seconds of one game frame in the flak gun's test, so a loop of 30 * 40 frames covers
// forty seconds.
constexpr float kFrame = 1.0f / 30.0f;

// Adds mounted devices, a physics world and a file loader to the base class's level. The base is
// built first, so mDatabase already exists when the constructor's body runs. It is also torn down
// last, so this class's destructor can still use the database.
class SampleSceneryTest : public scenery_test::SceneryWorld
{
protected:
    // The cache root is global and Load overwrites it, so it is copied before any test runs and
    // put back in the destructor.
    SampleSceneryTest() : mSavedRoot(ResourceLocator::GetGlobal().GetCacheRoot())
    {
        EXPECT_TRUE(FileSystem::Mount("cdrom0:", new HostFolderDevice(DROVMARK_DISC_DIR, "cdrom0:"), false));
        // The archive's own path starts with "cdrom0:", so it is reached through the device
        // mounted just before; the two mounts can't swap places.
        EXPECT_TRUE(FileSystem::Mount("appdir:", new ArchiveDevice("cdrom0:FILES.DAT", "appdir:"), false));
        // Put in before any test calls Load, so the physics world is already in the database when
        // the loaded objects receive MsgInit.
        mDatabase->AddObject(mPhysics.Get());
    }
    ~SampleSceneryTest() override
    {
        // The body runs before the members go, so the trails and the database's objects are
        // dropped while the physics world and the mounts still exist.
        BulletTrails::Destroy();
        mDatabase->RemoveAllObjects();
        ResourceLocator::GetGlobal().SetCacheRoot(mSavedRoot);
    }

    // The file loaded from the root and every object initialised, as a level does.
    void Load(const char* root, const char* name)
    {
        // The names passed in carry no device, so the root decides where they are sought. It must
        // be set before the load.
        ResourceLocator::GetGlobal().SetCacheRoot(root);
        Array<CoreObject*> loaded;
        // A fatal assertion in a helper returns from the helper alone. After a failed load the
        // test goes on and stops at its own null checks on Find.
        ASSERT_TRUE(LoadBinaryFile(PathString(name), mDatabase, nullptr, &loaded, nullptr, nullptr));
        // MsgInit goes out only once the whole file is in the database, so an object can already
        // find the others it came with. Keep takes the fixture's own hold on each object before
        // ReleaseAll gives up the array's.
        for (CoreObject* object : loaded)
        {
            MsgInit init(nullptr, mDatabase);
            object->SendMessage(init);
            Keep(object);
        }
        ReleaseAll(loaded);
    }

    // Searches by class as well as name, so a prop's resource and its instance are told apart by
    // T. Callers check the result for null before using it.
    template <typename T>
    T* Find(const char* name)
    {
        return RttiCast<T>(mDatabase->FindObject(&T::StaticClassDescriptor, String(name), String(), true));
    }

    // Declared first, so it is built before the constructor mounts anything and destroyed after
    // the two members below.
    MountTableGuard mMounts;
    PathString mSavedRoot;
    Counted<PhysicsWorld> mPhysics{new PhysicsWorld()};
};

} // namespace

TEST_F(SampleSceneryTest, TheSceneryFileHoldsTwoPropsAndATwoBarrelledGun)
{
    // Has to exist before Load, because the check at the end looks for reports made while the file
    // was loaded and initialised.
    SystemReportCapture reports;
    Load("appdir:", "weapons/scenery");
    struct Case
    {
        const char* name;
        float mass;
        float bounce;
        float top;
    };
    for (const Case& c : {Case{"Barrel", 40.0f, 0.05f, 0.45f}, Case{"Crate", 15.0f, 0.2f, 0.25f}})
    {
        SCOPED_TRACE(c.name);
        auto* prop = Find<PhysicsObjectResource>(c.name);
        ASSERT_NE(prop, nullptr);
        EXPECT_EQ(prop->mMass, c.mass);
        EXPECT_EQ(prop->mBounce, c.bounce);
        ASSERT_NE(prop->mMesh.Get(), nullptr);
        ASSERT_NE(prop->mCollision.Get(), nullptr);
        // The hull's top must match to the last bit, while the mesh may be off by 0.0001. The
        // barrel's 0.45 is also the height at which the level test expects it to rest.
        EXPECT_EQ(prop->mCollision->GetLocalBounds().mMax.z, c.top);
        EXPECT_NEAR(prop->mMesh->GetLocalBounds()->mMax.z, c.top, 1e-4f) << "the mesh matches its hull";
    }
    auto* gun = Find<RandomFireObjectResource>("Flak gun");
    ASSERT_NE(gun, nullptr);
    EXPECT_EQ(gun->mBarrelCount, 2);
    ASSERT_NE(gun->mFireMode.Get(), nullptr);
    EXPECT_EQ(gun->mFireMode->GetName(), String("Flak Auto"));
    EXPECT_TRUE(gun->mFireMode->mUnlimited);
    EXPECT_NE(gun->mFireMode->mFiringSound.Get(), nullptr);
    EXPECT_EQ(gun->mLeastPitch, 30.0f);
    EXPECT_EQ(gun->mGreatestPitch, 150.0f);
    EXPECT_FALSE(SystemReportCapture::Contains("RandomFire")) << "nothing in the file is refused";
}

TEST_F(SampleSceneryTest, TheFlakGunFiresClustersOfRealBulletsFromItsTwoBarrels)
{
    Load("appdir:", "weapons/scenery");
    BulletTrails::CreateForLevel();
    auto* resource = Find<RandomFireObjectResource>("Flak gun");
    ASSERT_NE(resource, nullptr);
    auto* gun = RttiCast<RandomFireObjectInstance>(resource->CreateInstance(mDatabase, true));
    ASSERT_NE(gun, nullptr);
    Keep(gun);
    // The instance is made here and not by Load, so it gets its MsgInit from Place.
    Place(*gun, Vector3(0.0f, 20.0f, 0.0f));
    // Makes the random draws repeatable from run to run; the checks still ask for a range of
    // bursts and not for one number.
    SetRandomSeed(2024u);
    int bursts = 0;
    // The game's frames: the entity pass, then the fire modes' update.
    const auto frame = [gun]()
    {
        gun->Update(kFrame);
        for (int i = 0; i < gun->GetBarrelCount(); ++i)
        {
            MsgUpdate update;
            update.mDelta = kFrame;
            gun->GetBarrel(i)->SendMessage(update);
        }
    };
    // Stops at the first frame in which the gun no longer waits. If forty seconds pass without
    // that, the assertion below fails instead of the loop running on.
    for (int i = 0; i < 30 * 40 && gun->GetState() == RandomFireState::Waiting; ++i)
    {
        frame();
    }
    ASSERT_EQ(gun->GetState(), RandomFireState::Cluster);
    bursts = gun->GetBurstsInCluster();
    EXPECT_GE(bursts, 3);
    EXPECT_LE(bursts, 5);
    ASSERT_EQ(gun->GetBarrelCount(), 2);
    // Half a second of firing. Nothing here calls BulletTrails::UpdateAll, so the test itself
    // doesn't move the bullets on before they are examined.
    for (int i = 0; i < 15; ++i)
    {
        frame();
    }
    BulletTrailList* list = BulletTrails::GetList();
    ASSERT_NE(list, nullptr);
    // Without this check an empty list would pass the loop below unnoticed.
    EXPECT_GT(list->mBullets.GetCount(), 0);
    for (const Bullet& bullet : list->mBullets)
    {
        // The sine of the pitch is 0.5 at both 30 and 150 degrees and larger between them, so each
        // bullet must climb.
        EXPECT_GT(bullet.pathVector.z, 0.0f) << "at the sky, between 30 and 150 degrees of pitch";
    }
}

TEST_F(SampleSceneryTest, TheTestLevelStandsItsSceneryAlongThePathAndTheBarrelRestsOnTheGround)
{
    SystemReportCapture reports;
    Load("appdir:LocalCache.PS2/", "Lumps/Level.Test");
    auto* crate = Find<DestructibleObjectInstance>("Crate1");
    ASSERT_NE(crate, nullptr);
    ASSERT_NE(crate->GetResource(), nullptr);
    EXPECT_EQ(crate->GetResource()->GetName(), String("Crate"));
    EXPECT_NE(crate->GetCollisionResource(), nullptr);
    auto* window = Find<BreakableObject>("Window1");
    ASSERT_NE(window, nullptr);
    EXPECT_NE(window->GetCurrentMesh(), nullptr);
    EXPECT_FALSE(SystemReportCapture::Contains("BreakableObject 'Window1'"));
    EXPECT_NE(window->GetCollisionResource(), nullptr) << "its hull";
    auto* embers = Find<HurtAreaInstance>("Embers");
    ASSERT_NE(embers, nullptr);
    EXPECT_NE(embers->GetArea(), nullptr);
    auto* barrel = Find<PhysicsObjectInstance>("Barrel1");
    ASSERT_NE(barrel, nullptr);
    ASSERT_NE(barrel->GetResource(), nullptr);
    EXPECT_EQ(barrel->GetMass(), 40.0f);
    EXPECT_TRUE(barrel->IsInWorld());
    // Brings the collision world up to date with the loaded level before the first physics step.
    mWorld->Rebuild();
    // It stands on the ground slab and stays there.
    for (int step = 0; step < 240; ++step)
    {
        mPhysics->Step(PhysicsWorld::kSubStep);
    }
    const Vector3 at = barrel->GetWorldTransform().GetTranslation();
    // The height equals the top of the barrel's hull above its origin. The tolerances on x and y
    // leave room for settling but not for rolling away.
    EXPECT_NEAR(at.z, 0.45f, 0.03f);
    EXPECT_NEAR(at.x, 1.5f, 0.05f);
    EXPECT_NEAR(at.y, 0.0f, 0.05f);
}

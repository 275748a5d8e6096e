// The sample disc's destructible scenery as a level finds it: the object file "weapons/destructibles" in the disc's
// archive, its crate destroyed by a grenade's blast (its mesh and shape change, its charge goes off) and its window
// broken by a bullet; the same pane placed without a hull warns and stays whole.

#include "base/files/ArchiveDevice.h"
#include "base/files/FileSystem.h"
#include "core/object/CountedLists.h"
#include "core/object/ResourceLocator.h"
#include "core/objectfile/BinaryObjectFile.h"
#include "entity/core/DrawableEntity.h"
#include "host/adapters/HostFolderDevice.h"
#include "mesh/skinned/SimpleAnimatingSkinnedMeshInstance.h"
#include "mesh/skinned/SkinnedMeshResource.h"
#include "sound/SoundResource.h"
#include "tests/support/GlobalStateGuards.h"
#include "tests/support/SystemReportCapture.h"
#include "tests/weapons/objects/SceneryTestSupport.h"
#include "weapons/devices/Explosive.h"
#include "weapons/objects/BreakableObject.h"
#include "weapons/objects/DestructibleObject.h"

namespace
{

class SampleDestructiblesTest : public scenery_test::SceneryWorld
{
protected:
    SampleDestructiblesTest() : mSavedRoot(ResourceLocator::GetGlobal().GetCacheRoot())
    {
        EXPECT_TRUE(FileSystem::Mount("cdrom0:", new HostFolderDevice(DROVMARK_DISC_DIR, "cdrom0:"), false));
        EXPECT_TRUE(FileSystem::Mount("appdir:", new ArchiveDevice("cdrom0:FILES.DAT", "appdir:"), false));
        ResourceLocator::GetGlobal().SetCacheRoot("appdir:");
    }
    ~SampleDestructiblesTest() override { ResourceLocator::GetGlobal().SetCacheRoot(mSavedRoot); }

    // The disc's file loaded and every object initialised, as a level does.
    void Load()
    {
        Array<CoreObject*> loaded;
        ASSERT_TRUE(LoadBinaryFile(PathString("weapons/destructibles"), mDatabase, nullptr, &loaded, nullptr, nullptr));
        for (CoreObject* object : loaded)
        {
            MsgInit init(nullptr, mDatabase);
            object->SendMessage(init);
            Keep(object);
        }
        // The load hands out a reference on each; the fixture keeps its own.
        ReleaseAll(loaded);
    }

    template <typename T>
    T* Find(const char* name)
    {
        return RttiCast<T>(mDatabase->FindObject(&T::StaticClassDescriptor, String(name), String(), true));
    }

    // One step of the frame's damage road: the blasts grow, then the hits they queued are delivered.
    void Step(float dt)
    {
        UpdateExplosionBlasts(dt);
        HitQueue::Instance().DeliverQueuedHits();
    }

    // The disc's devices go when the test ends, and the resource root is put back.
    MountTableGuard mMounts;
    PathString mSavedRoot;
};

TEST_F(SampleDestructiblesTest, TheCrateHasItsThreeMeshesShapesAndCharge)
{
    Load();
    auto* crate = Find<DestructibleObjectResource>("Crate");
    ASSERT_NE(crate, nullptr);
    EXPECT_EQ(crate->mHealth, 60.0f);
    EXPECT_EQ(crate->mDamageKinds, 27u);
    EXPECT_NE(crate->mNormalMesh.Get(), nullptr);
    EXPECT_NE(crate->mDestructedMesh.Get(), nullptr);
    EXPECT_NE(crate->mDestructionMesh.Get(), nullptr);
    EXPECT_NE(crate->mDestructionAnimation.Get(), nullptr);
    EXPECT_NE(crate->mParticles.Get(), nullptr);
    EXPECT_NE(crate->mSound.Get(), nullptr);
    ASSERT_NE(crate->mExplosive.Get(), nullptr);
    EXPECT_EQ(crate->mExplosive->mFuseTime, 1.0f);
    const CollisionResource* shapes[] = {crate->mNormalCollision.Get(), crate->mDestructionCollision.Get(),
                                         crate->mDestructedCollision.Get()};
    const float tops[] = {1.0f, 0.5f, 0.15f};
    for (int i = 0; i < 3; ++i)
    {
        SCOPED_TRACE(i);
        ASSERT_NE(shapes[i], nullptr);
        EXPECT_EQ(shapes[i]->GetLocalBounds().mMax.z, tops[i]);
        EXPECT_NE(shapes[i]->mGroup & 0x08000000u, 0u) << "blocks projectiles";
    }
}

TEST_F(SampleDestructiblesTest, AGrenadesBlastDestroysTheCrateAndSetsOffItsCharge)
{
    Load();
    auto* resource = Find<DestructibleObjectResource>("Crate");
    ASSERT_NE(resource, nullptr);
    auto* crate = RttiCast<DestructibleObjectInstance>(resource->CreateInstance(mDatabase, true));
    ASSERT_NE(crate, nullptr);
    Keep(crate);
    Place(*crate, Vector3(4.0f, 10.0f, 0.0f));
    mManager->RebuildTree();
    // Away from the file's windows, which stand at the origin.
    const Vector3 from(0.0f, 10.0f, 0.75f);
    const Vector3 to(8.0f, 10.0f, 0.75f);
    CoreObject* hit = nullptr;
    ASSERT_TRUE(LineHits(from, to, &hit));
    EXPECT_EQ(hit, crate);

    // The sample hand grenade's blast, a metre beside the crate.
    ExplosionBlastParams grenade;
    grenade.centre = Vector3(2.5f, 10.0f, 0.3f);
    grenade.range = 6.0f;
    grenade.damage = 120.0f;
    grenade.expansionSpeed = 12.0f;
    grenade.ammoType = 3;
    grenade.flags = ExplosionBlastParams::kFlagExplosion;
    StartExplosion(grenade);
    for (int step = 0; step < 30 && crate->GetState() == DestructionState::Normal; ++step)
    {
        Step(1.0f / 30.0f);
    }
    ASSERT_EQ(crate->GetState(), DestructionState::Destruction);
    EXPECT_FALSE(crate->IsAlive());
    EXPECT_FALSE(LineHits(from, to)) << "the falling crate is only half as high";
    ExplosiveInstance* charge = crate->GetExplosive();
    ASSERT_NE(charge, nullptr);
    EXPECT_TRUE(charge->IsActive());
    ClearExplosionBlasts();

    // The destruction plays out, the charge burns down with the crate's updates.
    SimpleAnimatingSkinnedMeshInstance* falling = crate->GetDestructionMeshInstance();
    ASSERT_NE(falling, nullptr);
    for (int step = 0; step < 300 && !crate->IsDestructed(); ++step)
    {
        MsgUpdate update;
        update.mDelta = 1.0f / 30.0f;
        falling->SendMessage(update);
        crate->Update(1.0f / 30.0f);
    }
    EXPECT_TRUE(crate->IsDestructed());
    EXPECT_TRUE(charge->mExploded);
    EXPECT_EQ(crate->GetCollisionResource(), resource->mDestructedCollision.Get());
    EXPECT_EQ(crate->GetCurrentModel(), resource->mDestructedMesh.Get());
    EXPECT_TRUE(LineHits(Vector3(0.0f, 10.0f, 0.1f), Vector3(8.0f, 10.0f, 0.1f))) << "the heap";
    EXPECT_FALSE(LineHits(Vector3(0.0f, 10.0f, 0.3f), Vector3(8.0f, 10.0f, 0.3f)));
}

TEST_F(SampleDestructiblesTest, ABulletBreaksTheWindowButNeverTheOneWithoutAHull)
{
    SystemReportCapture capture;
    Load();
    EXPECT_FALSE(SystemReportCapture::Contains("BreakableObject")) << "the disc's scenery loads without a warning";
    // The same pane without its hull, as a designer who forgot it would place it.
    BreakableObject* windows[2] = {Find<BreakableObject>("Window"), Make<BreakableObject>()};
    ASSERT_NE(windows[0], nullptr);
    ASSERT_NE(windows[1], nullptr);
    windows[1]->SetName(String("Window (no hull)"));
    windows[1]->mNormalMesh = windows[0]->mNormalMesh;
    windows[1]->mBrokenMesh = windows[0]->mBrokenMesh;
    mDatabase->AddObject(windows[1]);
    MsgInit init(nullptr, mDatabase);
    windows[1]->SendMessage(init);
    EXPECT_TRUE(SystemReportCapture::Contains(
        "(Warning !!!) BreakableObject 'Window (no hull)' does not have a collision-hull !!!"));
    for (int i = 0; i < 2; ++i)
    {
        SCOPED_TRACE(i);
        Matrix4x4 placement = Matrix4x4::Identity;
        placement.SetTranslation(Vector3(10.0f * float(i), 5.0f, 0.0f));
        windows[i]->SetLocalTransform(placement);
        windows[i]->SetChanged();
        const scenery_test::BulletShot shot =
            scenery_test::FireBullet(Vector3(10.0f * float(i), 0.0f, 1.2f), Vector3::UnitY, 25.0f);
        if (i == 1)
        {
            EXPECT_FALSE(shot.mImpact) << "nothing of the window without a hull is in the way";
            EXPECT_FALSE(windows[i]->IsBroken());
            continue;
        }
        EXPECT_EQ(shot.mHitObject, windows[i]);
        EXPECT_EQ(shot.mHitsQueued, 1);
        EXPECT_TRUE(windows[i]->IsBroken());
        EXPECT_EQ(windows[i]->GetCurrentMesh(), windows[i]->mBrokenMesh.Get());
        EXPECT_NE(windows[i]->GetParticles(), nullptr);
    }
}

} // namespace

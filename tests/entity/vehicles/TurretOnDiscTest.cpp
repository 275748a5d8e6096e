// The sample disc's turret and emplaced gun as a level finds them: the resources "Turret" (on the disc's soldier)
// and "EmplacedGun" (on its own model) of "entity/turrets".

#include "base/files/ArchiveDevice.h"
#include "base/files/FileSystem.h"
#include "base/math/Quaternion.h"
#include "core/object/CountedLists.h"
#include "core/object/MsgBase.h"
#include "core/object/ResourceLocator.h"
#include "core/objectfile/BinaryObjectFile.h"
#include "entity/animated/ModelSetBinding.h"
#include "entity/vehicles/EmplacedGun.h"
#include "entity/vehicles/TurretActor.h"
#include "host/adapters/HostFolderDevice.h"
#include "tests/entity/EntityTestSupport.h"
#include "tests/support/GlobalStateGuards.h"
#include "tests/support/RenderHooksGuard.h"

#include <gtest/gtest.h>

namespace
{

// Loads from the real disc archive, where the other turret tests build their objects by hand. What
// a test loads is collected in mLoaded, which holds the references to be given back at the end.
class TurretOnDiscTest : public EntityWorld
{
protected:
    TurretOnDiscTest()
    {
        EXPECT_TRUE(FileSystem::Mount("cdrom0:", new HostFolderDevice(DROVMARK_DISC_DIR, "cdrom0:"), false));
        // The archive lies on the first device, so that one must be mounted before this.
        EXPECT_TRUE(FileSystem::Mount("appdir:", new ArchiveDevice("cdrom0:FILES.DAT", "appdir:"), false));
        mSavedRoot = ResourceLocator::GetGlobal().GetCacheRoot();
        ResourceLocator::GetGlobal().SetCacheRoot("appdir:");
    }
    ~TurretOnDiscTest() override
    {
        // The database lets go of its objects first, then the loaded references are released. Both
        // happen while the guard members still exist, since members are destroyed after this body.
        mDatabase->RemoveAllObjects();
        ReleaseAll(mLoaded);
        ResourceLocator::GetGlobal().SetCacheRoot(mSavedRoot);
        // The cache is shared between bindings and outlives them, so it is emptied for the next
        // test.
        ModelSetBinding::ClearBoneValueCache();
    }

    RenderHooksGuard mHooks;
    MountTableGuard mMounts;
    PathString mSavedRoot;
    Array<CoreObject*> mLoaded;
};

TEST_F(TurretOnDiscTest, DiscTurretFindsItsEyeZonesTargetAndDetailBoneSets)
{
    ASSERT_TRUE(LoadBinaryFile(PathString("entity/turrets"), mDatabase, nullptr, &mLoaded, nullptr, nullptr));
    for (CoreObject* object : mLoaded)
    {
        // The loaded resources are initialised before one of them is asked for an instance.
        MsgInit loadedInit(nullptr, mDatabase);
        object->SendMessage(loadedInit);
    }
    auto* resource = RttiCast<TurretActorResource>(
        mDatabase->FindObject(&TurretActorResource::StaticClassDescriptor, String("Turret"), String(), true));
    ASSERT_NE(resource, nullptr);
    auto* turret = RttiCast<TurretActor>(resource->CreateInstance(mDatabase, true));
    ASSERT_NE(turret, nullptr);
    MsgInit init(nullptr, mDatabase);
    turret->SendMessage(init);
    ModelSetBinding* binding = turret->GetBinding();
    ASSERT_NE(binding, nullptr);
    EXPECT_GE(turret->GetEyeBone(), 0);
    EXPECT_TRUE(binding->HasBoneValues());
    // As a change of model set does: the eye becomes the one target point.
    turret->OnModelSetChanged(binding);
    EXPECT_EQ(turret->GetTargetPointCount(), 1);
    // The target point is listed by bone index, and must be the eye bone found at initialisation.
    EXPECT_EQ(binding->GetListedBone(0), uint32_t(turret->GetEyeBone()));
    EXPECT_TRUE(turret->BaseFollowsAim());
    EXPECT_GT(turret->GetHeight(), 1.0f);
    // "Hands", "Bags", "Head" at half rate at 32 units (one entry of the three sets), "Far" at full rate.
    turret->SetAnimationLodDistance(32.0f);
    const Array<ModelSetBinding::LodEntry>& table = binding->GetLodTable();
    ASSERT_EQ(table.GetCount(), 2);
    EXPECT_FLOAT_EQ(table[0].mThreshold, 0.5f);
    // One bit for each bone set: sets with the same rate share an entry, so three bits stand here
    // and one in the entry for "Far".
    EXPECT_EQ(__builtin_popcount(table[0].mBoneSetMask), 3);
    EXPECT_FLOAT_EQ(table[1].mThreshold, 1.0f);
    EXPECT_EQ(__builtin_popcount(table[1].mBoneSetMask), 1);
}

TEST_F(TurretOnDiscTest, DiscEmplacedGunTakesItsMountFrameFromItsMountPoint)
{
    ASSERT_TRUE(LoadBinaryFile(PathString("entity/turrets"), mDatabase, nullptr, &mLoaded, nullptr, nullptr));
    for (CoreObject* object : mLoaded)
    {
        MsgInit loadedInit(nullptr, mDatabase);
        object->SendMessage(loadedInit);
    }
    auto* resource = RttiCast<EmplacedGunResource>(
        mDatabase->FindObject(&EmplacedGunResource::StaticClassDescriptor, String("EmplacedGun"), String(), true));
    ASSERT_NE(resource, nullptr);
    auto* gun = RttiCast<EmplacedGun>(resource->CreateInstance(mDatabase, true));
    ASSERT_NE(gun, nullptr);
    MsgInit init(nullptr, mDatabase);
    gun->SendMessage(init);
    (void)gun->Teleport(Vector3(2.0f, 3.0f, 0.0f), Quaternion::Identity, true);
    ModelSetBinding* binding = gun->GetBinding();
    ASSERT_NE(binding, nullptr);
    // Without this node the gun would fall back to its own position, and the checks below would
    // fail for a less obvious reason.
    ASSERT_GE(binding->FindBone(String(EmplacedGun::kMountNodeName)), 0);
    // The posed model puts the mount point 0.9 m behind the gun.
    Vector3 root;
    Quaternion turn;
    // The pose comes before UpdateMountFrame, which reads the mount point from the posed bones.
    binding->ApplyPose(root, turn, gun->GetName(), 0.1f);
    gun->UpdateMountFrame();
    EXPECT_NEAR(gun->GetMountPosition().x, 2.0f, 1e-4f);
    // The gun stands at y = 3 facing +y, so 0.9 behind it is 2.1.
    EXPECT_NEAR(gun->GetMountPosition().y, 3.0f - 0.9f, 1e-4f);
    // The use box moves with the mount point but stays in the gun's own frame: -1 - 0.9 = -1.9,
    // with nothing of the teleport in it.
    EXPECT_NEAR(gun->GetUseBox().mMin.y, -1.9f, 1e-4f);
}

} // namespace

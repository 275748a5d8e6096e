// The sample disc's turret as a level finds it: the resource "Turret" of "entity/turrets" on the disc's soldier.

#include "base/files/ArchiveDevice.h"
#include "base/files/FileSystem.h"
#include "core/object/CountedLists.h"
#include "core/object/MsgBase.h"
#include "core/object/ResourceLocator.h"
#include "core/objectfile/BinaryObjectFile.h"
#include "entity/ModelSetBinding.h"
#include "entity/vehicles/TurretActor.h"
#include "host/adapters/HostFolderDevice.h"
#include "tests/entity/EntityTestSupport.h"
#include "tests/support/GlobalStateGuards.h"
#include "tests/support/RenderHooksGuard.h"

#include <gtest/gtest.h>

namespace
{

class TurretOnDiscTest : public EntityWorld
{
protected:
    TurretOnDiscTest()
    {
        EXPECT_TRUE(FileSystem::Mount("cdrom0:", new HostFolderDevice(DROVMARK_DISC_DIR, "cdrom0:"), false));
        EXPECT_TRUE(FileSystem::Mount("appdir:", new ArchiveDevice("cdrom0:FILES.DAT", "appdir:"), false));
        mSavedRoot = ResourceLocator::GetGlobal().GetCacheRoot();
        ResourceLocator::GetGlobal().SetCacheRoot("appdir:");
    }
    ~TurretOnDiscTest() override
    {
        mDatabase->RemoveAllObjects();
        ReleaseAll(mLoaded);
        ResourceLocator::GetGlobal().SetCacheRoot(mSavedRoot);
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
    EXPECT_EQ(binding->GetListedBone(0), uint32_t(turret->GetEyeBone()));
    EXPECT_TRUE(turret->BaseFollowsAim());
    EXPECT_GT(turret->GetHeight(), 1.0f);
    // "Hands", "Bags", "Head" at half rate at 32 units (one entry of the three sets), "Far" at full rate.
    turret->SetAnimationLodDistance(32.0f);
    const Array<ModelSetBinding::LodEntry>& table = binding->GetLodTable();
    ASSERT_EQ(table.GetCount(), 2);
    EXPECT_FLOAT_EQ(table[0].mThreshold, 0.5f);
    EXPECT_EQ(__builtin_popcount(table[0].mBoneSetMask), 3);
    EXPECT_FLOAT_EQ(table[1].mThreshold, 1.0f);
    EXPECT_EQ(__builtin_popcount(table[1].mBoneSetMask), 1);
}

} // namespace

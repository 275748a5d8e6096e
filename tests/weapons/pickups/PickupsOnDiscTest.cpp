// The sample disc's pickups as the test level places them: the level lump "Lumps/Level.Test" beside the disc's
// cache, whose four pickups link to their kinds in "weapons/pickups" and those to their generated meshes.

#include "base/files/ArchiveDevice.h"
#include "base/files/FileSystem.h"
#include "core/object/CountedLists.h"
#include "core/object/ResourceLocator.h"
#include "core/objectfile/BinaryObjectFile.h"
#include "host/adapters/HostFolderDevice.h"
#include "mesh/static/StaticMeshResource.h"
#include "sound/SoundResource.h"
#include "tests/support/GlobalStateGuards.h"
#include "tests/support/SystemReportCapture.h"
#include "tests/weapons/pickups/PickupTestWorld.h"
#include "weapons/pickups/Pickup.h"
#include "weapons/pickups/PickupResource.h"
#include "weapons/pickups/WeaponPickup.h"
#include "weapons/triggers/AreaTrigger.h"
#include "weapons/triggers/SphereArea.h"

#include <string>
#include <vector>

namespace
{

// Reads the level through the same two layers as the disc: a host folder stands in as cdrom0:, and
// the archive found on it is mounted as appdir:. The old cache root is read in the initialiser
// list, before the constructor's body replaces it.
class PickupsOnDiscTest : public PickupTestWorld
{
protected:
    PickupsOnDiscTest() : mSavedRoot(ResourceLocator::GetGlobal().GetCacheRoot())
    {
        // The order matters, since the archive is opened by a path on cdrom0:. These are EXPECT
        // checks because gtest's ASSERT macros return from the function, which a constructor does
        // not allow.
        EXPECT_TRUE(FileSystem::Mount("cdrom0:", new HostFolderDevice(DROVMARK_DISC_DIR, "cdrom0:"), false));
        EXPECT_TRUE(FileSystem::Mount("appdir:", new ArchiveDevice("cdrom0:FILES.DAT", "appdir:"), false));
        ResourceLocator::GetGlobal().SetCacheRoot("appdir:LocalCache.PS2/");
    }
    ~PickupsOnDiscTest() override
    {
        // The loader's references on what it read, given back while the level's database still holds them.
        ReleaseAll(mLoaded);
        ResourceLocator::GetGlobal().SetCacheRoot(mSavedRoot);
    }

    // Declared first, so it is built before the constructor's body mounts anything and destroyed
    // after the destructor's body has put the cache root back.
    MountTableGuard mMounts;
    PathString mSavedRoot;
    // A member and not a local of the test, so the destructor gives the references back even when
    // an ASSERT leaves the test early. The base class deletes the database only after that.
    Array<CoreObject*> mLoaded;
};

TEST_F(PickupsOnDiscTest, TheTestLevelsPickupsFindTheirKindsAndMeshes)
{
    SystemReportCapture reports;
    Array<CoreObject*>& loaded = mLoaded;
    ASSERT_TRUE(LoadBinaryFile(PathString("Lumps/Level.Test"), mDatabase, nullptr, &loaded, nullptr, nullptr));
    std::vector<std::string> placed;
    // Each loaded object gets its init message, not just the pickups, while only the two pickup
    // types go into the list.
    for (CoreObject* object : loaded)
    {
        Init(object);
        if (RttiCast<Pickup>(object) != nullptr || RttiCast<WeaponPickupInstance>(object) != nullptr)
        {
            placed.push_back(std::string(object->GetClassDescriptor()->GetName().GetText()) + " " +
                             object->GetName().GetText());
        }
    }
    // The comparison covers the loader's order as well as the classes and names.
    EXPECT_EQ(placed, (std::vector<std::string>{"PickupHealth Medkit1", "PickupAmmo PistolClips1",
                                                "PickupHandGrenades Grenades1", "WeaponPickupInstance Rifle1",
                                                "WeaponPickupInstance RoomRifle", "PickupAmmo RoomPistolClips"}));
    EXPECT_FALSE(SystemReportCapture::Contains("Error: Pickup creation")) << SystemReportCapture::Reports().size();

    struct Case
    {
        const char* pickup;
        const char* mesh;
        float respawn;
    };
    for (const Case& c : {Case{"Medkit1", "HealthPickup", 20.0f}, Case{"PistolClips1", "AmmoPickup", 30.0f},
                          Case{"Grenades1", "GrenadePickup", -1.0f}})
    {
        SCOPED_TRACE(c.pickup);
        auto* pickup =
            RttiCast<Pickup>(mDatabase->FindObject(&Pickup::StaticClassDescriptor, String(c.pickup), String(), true));
        ASSERT_NE(pickup, nullptr);
        ASSERT_NE(pickup->GetMesh(), nullptr);
        EXPECT_EQ(pickup->GetMesh()->GetName(), String(c.mesh));
        EXPECT_EQ(pickup->GetRespawnTime(), c.respawn);
        ASSERT_NE(pickup->GetResource(), nullptr);
        EXPECT_NE(pickup->GetResource()->mPickupSound.Get(), nullptr);
        // The sphere is scaled by the mesh and sits on the pickup's origin.
        Sphere sphere;
        pickup->GetAreaTrigger()->GetArea()->GetBoundingSphere(sphere);
        EXPECT_EQ(sphere.mCentre, pickup->GetPosition());
        const Box* box = pickup->GetMesh()->GetLocalBounds();
        // Half the box's diagonal plus a margin of 0.25, then halved. A box of 2 by 2 by 1 has a
        // diagonal of 3, which gives (1.5 + 0.25) * 0.5 = 0.875.
        EXPECT_NEAR(sphere.mRadius, (0.5f * (box->mMax - box->mMin).Length() + 0.25f) * 0.5f, 1e-5f);
    }
    // From here the lookups name the derived classes, as the amounts and the weapon type are asked
    // of those and not of Pickup.
    auto* medkit = RttiCast<PickupHealth>(
        mDatabase->FindObject(&PickupHealth::StaticClassDescriptor, String("Medkit1"), String(), true));
    EXPECT_FLOAT_EQ(medkit->GetAmount(), 25.0f);
    auto* clips = RttiCast<PickupAmmo>(
        mDatabase->FindObject(&PickupAmmo::StaticClassDescriptor, String("PistolClips1"), String(), true));
    EXPECT_EQ(clips->GetAmount(), 3);
    EXPECT_EQ(clips->GetWeaponType(), 4);
    auto* rifle = RttiCast<WeaponPickupInstance>(
        mDatabase->FindObject(&WeaponPickupInstance::StaticClassDescriptor, String("Rifle1"), String(), true));
    ASSERT_NE(rifle->GetResource(), nullptr);
    EXPECT_EQ(rifle->GetResource()->GetName(), String("Rifle"));
    // One entry for primary and one for secondary rounds; the level's rifle has 60 in the first.
    EXPECT_EQ(rifle->GetAmmo().GetCount(), 2);
    EXPECT_EQ(rifle->GetAmmo()[0], 60);
    EXPECT_TRUE(rifle->CanRespawn());
    ASSERT_NE(rifle->GetResource()->mMesh.Get(), nullptr);
    EXPECT_EQ(rifle->GetResource()->mMesh->GetName(), String("RiflePickup"));
}

} // namespace

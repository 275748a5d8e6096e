// The sample disc's guided and powered weapons as a level finds them: the object file "weapons/designator" in the
// disc's archive with Corwell's designator and guided missile and the rocket launcher with its rocket.

#include "base/files/ArchiveDevice.h"
#include "base/files/FileSystem.h"
#include "core/object/CountedLists.h"
#include "core/object/MsgBase.h"
#include "core/objectfile/BinaryObjectFile.h"
#include "effects/particles/ParticleSystemResource.h"
#include "entity/services/LaserDesignatorService.h"
#include "host/adapters/HostFolderDevice.h"
#include "mesh/static/StaticMeshResource.h"
#include "render/material/Material.h"
#include "render/texture/Texture.h"
#include "sound/SoundResource.h"
#include "tests/weapons/WeaponTestWorld.h"
#include "weapons/WeaponFunctionResource.h"
#include "weapons/WeaponResource.h"
#include "weapons/WeaponTypes.h"
#include "weapons/devices/LaserDesignator.h"
#include "weapons/devices/LaserDot.h"
#include "weapons/projectiles/GuidedProjectile.h"
#include "weapons/projectiles/PoweredProjectile.h"

#include <gtest/gtest.h>

namespace
{

// Mounts the disc, loads the object file and initialises its objects before each test, so a test
// body starts by looking up resources by name.
class SampleGuidedWeaponsTest : public WeaponTestWorld
{
protected:
    SampleGuidedWeaponsTest()
    {
        // The order matters: the archive is opened through a path on "cdrom0:", so the disc folder
        // must be mounted first, and the file is loaded only once both devices and the cache root
        // are in place. The checks are EXPECT because a fatal ASSERT cannot be used in a
        // constructor.
        EXPECT_TRUE(FileSystem::Mount("cdrom0:", new HostFolderDevice(DROVMARK_DISC_DIR, "cdrom0:"), false));
        EXPECT_TRUE(FileSystem::Mount("appdir:", new ArchiveDevice("cdrom0:FILES.DAT", "appdir:"), false));
        ResourceLocator::GetGlobal().SetCacheRoot("appdir:");
        Array<CoreObject*> loaded;
        EXPECT_TRUE(LoadBinaryFile(PathString("weapons/designator"), mDatabase, nullptr, &loaded, nullptr, nullptr));
        // Initialisation starts only when the whole file is loaded, so an object that refers to
        // another of the same file finds it in the database.
        for (CoreObject* object : loaded)
        {
            MsgInit init(nullptr, mDatabase);
            object->SendMessage(init);
            mLoaded.Add(object);
        }
    }

    // Looks up by class and name together, so T must have a class descriptor of its own. The tests
    // check the result for null before they use it.
    template <typename T>
    T* Find(const char* name)
    {
        return RttiCast<T>(mDatabase->FindObject(&T::StaticClassDescriptor, String(name), String(), true));
    }
};

TEST_F(SampleGuidedWeaponsTest, TheDesignatorPaintsWithTheBeamImageAndLaunchesTheGuidedMissile)
{
    auto* designator = Find<LaserDesignatorResource>("Laser designator");
    ASSERT_NE(designator, nullptr);
    EXPECT_EQ(designator->mDesignationTime, 10.0f);
    EXPECT_EQ(designator->mLaserRange, 75.0f);
    ASSERT_NE(designator->mLaserBeamTexture.Get(), nullptr);
    EXPECT_NE(designator->mLaserDotMaterial.Get(), nullptr);

    auto* missile = Find<GuidedProjectileResource>("Guided missile");
    ASSERT_NE(missile, nullptr);
    EXPECT_EQ(missile->mAmmoType, 4);
    EXPECT_EQ(missile->mViewConeAngle, 60.0f);
    // The two sounds asserted here are the sources of the flying and beeping sounds expected on
    // the launched missile at the end of the test.
    ASSERT_NE(missile->mFlying.Get(), nullptr);
    ASSERT_NE(missile->mBeepingSound.Get(), nullptr);
    EXPECT_NE(missile->mExplosionSound.Get(), nullptr);

    // The service returns the instance as a plain CoreObject, so it is cast back to reach the dot,
    // the beam and the missile.
    CoreObject* made = LaserDesignatorInstance::Service().CreateDesignator(designator, mDatabase);
    auto* instance = made != nullptr ? RttiCast<LaserDesignatorInstance>(made) : nullptr;
    ASSERT_NE(instance, nullptr);
    ASSERT_NE(instance->GetLaserDot(), nullptr);
    // Compares pointers: the dot must wear the very material of the resource, not one that merely
    // looks the same.
    EXPECT_EQ(instance->GetLaserDot()->GetMaterial(), designator->mLaserDotMaterial.Get());
    EXPECT_NE(instance->GetBeam(), nullptr);
    // Fired without a holder, from a point 2 up the z axis along +y. The last argument is the
    // speed, which the missile must report unchanged below.
    instance->Fire(nullptr, missile, Vector3(0.0f, 0.0f, 2.0f), Vector3(0.0f, 1.0f, 0.0f), 25.0f);
    auto* flying =
        instance->GetMissile() != nullptr ? RttiCast<GuidedProjectileInstance>(instance->GetMissile()) : nullptr;
    ASSERT_NE(flying, nullptr);
    EXPECT_EQ(flying->GetSpeed(), 25.0f);
    EXPECT_NE(flying->GetFlying(), nullptr);
    EXPECT_NE(flying->GetBeeping(), nullptr);
}

TEST_F(SampleGuidedWeaponsTest, TheRocketLauncherFiresAPoweredRocket)
{
    auto* launcher = Find<WeaponResource>("RocketLauncher");
    ASSERT_NE(launcher, nullptr);
    auto* mode = Find<WeaponFunctionResource>("Rocket launcher");
    ASSERT_NE(mode, nullptr);
    EXPECT_EQ(mode->mWeaponType, 12);
    EXPECT_EQ(mode->mAmmoType, 4);
    auto* rocket = Find<PoweredProjectileResource>("Rocket");
    ASSERT_NE(rocket, nullptr);
    // The reference in the file must resolve to the same object that the lookup by name finds.
    EXPECT_EQ(mode->mProjectile.Get(), rocket);
    // The expected value needs its f suffix: 0.2 has no exact binary form, so the stored float
    // would differ from the double 0.2.
    EXPECT_EQ(rocket->mIgnitionTime, 0.2f);
    EXPECT_EQ(rocket->mMaxSpeed, 70.0f);
    EXPECT_EQ(rocket->mAcceleration, 40.0f);
    EXPECT_NE(rocket->mIgnition.Get(), nullptr);
}

// Both projectiles wear the rocket mesh and leave the smoke column behind them; the rocket's motor lights with the
// sparks.
TEST_F(SampleGuidedWeaponsTest, TheMissileAndTheRocketHaveTheirModelTrailAndIgnitionParticles)
{
    auto* missile = Find<GuidedProjectileResource>("Guided missile");
    auto* rocket = Find<PoweredProjectileResource>("Rocket");
    ASSERT_NE(missile, nullptr);
    ASSERT_NE(rocket, nullptr);
    // The casts give both pointers the common base type, without which the braced list has no
    // single element type for the loop.
    for (ProjectileResource* projectile :
         {static_cast<ProjectileResource*>(missile), static_cast<ProjectileResource*>(rocket)})
    {
        SCOPED_TRACE(projectile->GetName().GetText());
        ASSERT_NE(projectile->mModel.Get(), nullptr);
        EXPECT_EQ(projectile->mModel->GetName(), String("rocket"));
        ASSERT_NE(projectile->mTrail.Get(), nullptr);
        EXPECT_EQ(projectile->mTrail->GetName(), String("smoke_column"));
    }
    // Checked outside the loop, since it is expected of the rocket alone.
    ASSERT_NE(rocket->mIgnitionParticles.Get(), nullptr);
    EXPECT_EQ(rocket->mIgnitionParticles->GetName(), String("sparks"));
}

} // namespace

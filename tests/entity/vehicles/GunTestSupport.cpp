/*
 * Builds the world the gun tests share: a weapon with two fire modes and mounting animations, a
 * gun that carries it, and users to stand beside it. The constructor makes the weapon resource
 * first, because MakeGun looks it up by name.
 */
#include "tests/entity/vehicles/GunTestSupport.h"

#include "core/object/ClassRegistry.h"
#include "core/object/MsgBase.h"

#include <gtest/gtest.h>

#include <cmath>

namespace gun_test
{

DROVMARK_DEFINE_CLASS(AIBodyEmplacedGun, CoreObject) {}

} // namespace gun_test

GunWorld::GunWorld()
{
    // Registered before a gun exists, since the gun makes its AI body by class name.
    ClassRegistry::RegisterClass(&gun_test::AIBodyEmplacedGun::StaticClassDescriptor);
    actor_test::FireModeSpec primary;
    primary.mClipSize = 50;
    primary.mSpareCapacity = 200;
    actor_test::FireModeSpec secondary;
    secondary.mPrimary = false;
    secondary.mClipSize = 4;
    mGunWeapon = MakeWeaponResource("GunWeapon", {primary, secondary});
    // Body and hands each get a record of their own, owned by the weapon resource, so a test can
    // remove one and leave the other.
    for (std::unique_ptr<WeaponAnimationRecord>* record : {&mGunWeapon->mBodyRecord, &mGunWeapon->mHandsRecord})
    {
        record->reset(new WeaponAnimationRecord());
        (*record)->mModel = mMesh;
        (*record)->mManagers[0] = mHumanMachine;
    }
}

GunWorld::~GunWorld() = default;

Quaternion GunWorld::AboutVertical(float radians)
{
    // Half the angle goes into the quaternion: 0.5 radians gives z = sin(0.25) and w = cos(0.25).
    return Quaternion(0.0f, 0.0f, std::sin(radians * 0.5f), std::cos(radians * 0.5f));
}

EmplacedGun* GunWorld::MakeGun(const char* name)
{
    AddToDatabaseCallback callback(mDatabase);
    auto* gun = RttiCast<EmplacedGun>(ClassRegistry::CreateObject(&EmplacedGun::StaticClassDescriptor, callback));
    EXPECT_NE(gun, nullptr);
    gun->SetName(String(name));
    MsgInit init(nullptr, mDatabase);
    gun->SendMessage(init);
    EXPECT_TRUE(gun->AddWeapon(String("GunWeapon"), 0, 0));
    gun->SelectWeapon(0);
    return gun;
}

humanoid_test::TestHumanoid* GunWorld::MakeUser(const char* name, const Vector3& position, float headingDegrees)
{
    humanoid_test::TestHumanoid* user = MakeHumanoid(name);
    (void)user->Teleport(position, AboutVertical(headingDegrees * 0.017453292f), true);
    return user;
}

#pragma once

#include "base/containers/Array.h"
#include "base/containers/Counted.h"
#include "core/object/ClassRegistration.h"
#include "core/object/CoreObject.h"
#include "entity/services/AIMountedWeaponService.h"
#include "entity/vehicles/EmplacedGun.h"
#include "tests/entity/HumanoidTestSupport.h"
#include "tests/support/FakeMountedAI.h"

namespace gun_test
{

// The AI body a gun makes by this class name once the AI exists.
class AIBodyEmplacedGun : public CoreObject
{
    DROVMARK_DECLARE_CLASS(AIBodyEmplacedGun)
};

// The AI's side as a record (the contract suite of the mounted-weapon service holds it to the real one's rules).
using FakeMountedAI = ::FakeMountedAI;
using Token = MountedToken;

} // namespace gun_test

// Humanoids beside an emplaced gun: the gun's weapon "GunWeapon" (two fire modes) carries body and hands animations
// on the test mesh, so the humanoids of the "Human" resource can mount it.
class GunWorld : public HumanoidWorld
{
protected:
    GunWorld();
    ~GunWorld() override;

    // A gun with the weapon, at the origin facing +Y, initialised and in the database.
    EmplacedGun* MakeGun(const char* name);
    // A humanoid standing at the position facing the heading (degrees).
    humanoid_test::TestHumanoid* MakeUser(const char* name, const Vector3& position, float headingDegrees);
    static Quaternion AboutVertical(float radians);

    actor_test::WeaponResource* mGunWeapon = nullptr;
};

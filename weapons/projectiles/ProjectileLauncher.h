#pragma once

#include "base/containers/Counted.h"
#include "weapons/WeaponFunctionInstanceServices.h"

#include <map>

class LaserDesignatorInstance;

// What fire modes launch, as far as the projectiles answer it: a projectile of the fire mode's ProjectileResource
// (thrown, fired, or an artillery shell dropped from the sky), created in the level's database, owned, launched and
// initialised; and the missiles of a fire mode that fires through a laser designator, which is made from the fire
// mode's "Laser designator" resource when it first fires and kept for it until the fire mode leaves the level. The
// start-up table installs Instance(). Main thread only.
class ProjectileLauncher : public FireModeLaunchService
{
public:
    static ProjectileLauncher& Instance();

    bool LaunchProjectile(const ProjectileLaunch& launch) override;
    void FireDesignator(WeaponFunctionInstance* fireMode, Entity* holder, Resource* projectile, const Vector3& position,
                        const Vector3& direction, float speed) override;
    void UpdateDesignator(WeaponFunctionInstance* fireMode, Entity* holder, const Vector3& origin,
                          const Vector3& muzzle, const Vector3& forward, float dt) override;
    void StopDesignator(WeaponFunctionInstance* fireMode) override;
    float GetDesignationTimeLeft(WeaponFunctionInstance* fireMode) override;
    void ForgetFireMode(WeaponFunctionInstance* fireMode) override;

    // The fire mode's designator, null before it first fired.
    LaserDesignatorInstance* FindDesignator(WeaponFunctionInstance* fireMode) const;
    // A designator leaving its database is kept for no fire mode any more: the level that held it is going, and the
    // launcher outlives every level.
    void ForgetDesignator(LaserDesignatorInstance* designator);

private:
    std::map<WeaponFunctionInstance*, Counted<LaserDesignatorInstance>> mDesignators;
};

#pragma once

#include "weapons/WeaponFunctionInstanceServices.h"

// What fire modes launch, as far as the projectiles answer it: a projectile of the fire mode's ProjectileResource
// (thrown, fired, or an artillery shell dropped from the sky), created in the level's database, owned, launched and
// initialised. The laser designator is not built yet: its calls are refused once with a report, launch nothing and
// use no round, as without any launcher. The start-up table installs Instance(). Main thread only.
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
    void SetLockBeam(WeaponFunctionInstance* fireMode, bool on, const Vector3& from, const Vector3& to,
                     Texture* texture) override;
    void ForgetFireMode(WeaponFunctionInstance* fireMode) override;
};

#pragma once

#include "base/math/Vector.h"
#include "core/world/InstalledService.h"

#include <cstdint>

class Entity;
class Resource;
class WeaponFunctionInstance;

// One projectile or artillery shell a fire mode launches: the projectile resource, its owner, the weapon type it
// carries (kNoWeaponType for artillery shells, which carry none), where it starts, its velocity and the point it
// flies at, and the fuse it gets (below 0: the resource's own).
struct ProjectileLaunch
{
    static constexpr int32_t kNoWeaponType = -1;

    Resource* mProjectile = nullptr;
    Entity* mOwner = nullptr;
    int32_t mWeaponType = kNoWeaponType;
    Vector3 mPosition;
    Vector3 mVelocity;
    Vector3 mTarget;
    float mFuseOverride = -1.0f;
};

// What fire modes launch beyond bullets, as the fire modes call it: projectiles and artillery shells, and the laser
// designator a fire mode fires its missiles through. The projectile and
// designator classes implement it once they exist and the start-up table installs it; until one is installed a fire
// mode that would launch something reports it once and launches nothing (it uses no round). Main thread only.
class FireModeLaunchService : public InstalledService<FireModeLaunchService>
{
public:
    virtual ~FireModeLaunchService() = default;

    // A new projectile in the level, initialised and launched; false when none could be made.
    virtual bool LaunchProjectile(const ProjectileLaunch& launch) = 0;
    // The fire mode's designator (made from its "Laser designator" resource on first use) fires the projectile
    // resource from the position along the direction at the speed.
    virtual void FireDesignator(WeaponFunctionInstance* fireMode, Entity* holder, Resource* projectile,
                                const Vector3& position, const Vector3& direction, float speed) = 0;
    virtual void UpdateDesignator(WeaponFunctionInstance* fireMode, Entity* holder, const Vector3& origin,
                                  const Vector3& muzzle, const Vector3& forward, float dt) = 0;
    virtual void StopDesignator(WeaponFunctionInstance* fireMode) = 0;
    // Seconds of designation left; 0 when the fire mode has no designator.
    virtual float GetDesignationTimeLeft(WeaponFunctionInstance* fireMode) = 0;
    // The fire mode leaves the level: whatever the service keeps for it goes.
    virtual void ForgetFireMode(WeaponFunctionInstance* fireMode) = 0;

protected:
    FireModeLaunchService() = default;
};

#pragma once

#include "base/math/Vector.h"
#include "core/world/InstalledService.h"

#include <cstdint>

class CoreObject;
class Entity;
class ObjectDatabase;
class Resource;

// What a character that carries a laser designator (Corwell) asks of it, as the character calls it: make its
// designator from its "Laser designator" resource, call the guided missile (spending a charge), aim the designator
// every frame, stop it, and read its designation time. The designator is a weapons object the character holds only
// as a CoreObject; weapons/ implements this service and the start-up table installs it. Until one is installed Get()
// is null and the character has no designator. Every operation takes a designator that is null or not one as "no
// designator". Main thread only.
class LaserDesignatorService : public InstalledService<LaserDesignatorService>
{
public:
    virtual ~LaserDesignatorService() = default;

    // A new designator of the resource in the database (added to it), its resource set and MsgInit sent; null when
    // the resource is none or not a designator's.
    virtual CoreObject* CreateDesignator(Resource* resource, ObjectDatabase* database) = 0;
    // Launches the projectile resource's missile for the owner from start along the direction at the speed and
    // starts designating (a designation already running starts again).
    virtual void Fire(CoreObject* designator, Entity* owner, Resource* projectile, const Vector3& start,
                      const Vector3& direction, float speed) = 0;
    // Fires as the character's ability does: refused (false, nothing changes) while a designation runs, with no
    // charge left, without an owner (the first-person view's actor), without a missile or without a designator;
    // otherwise fires and takes one charge.
    virtual bool CallMissile(CoreObject* designator, Entity* owner, Resource* projectile, const Vector3& start,
                             const Vector3& direction, float speed, int32_t& charges) = 0;
    // Once per frame, designating or not: keeps the dot where the owner looks from the eye along the unit direction
    // and the beam from beamStart to it.
    virtual void Update(CoreObject* designator, Entity* owner, const Vector3& eye, const Vector3& beamStart,
                        const Vector3& direction, float dt) = 0;
    // Ends the designation; the missile flies on.
    virtual void Stop(CoreObject* designator) = 0;
    // Seconds of designation left; above 0 while designating, 0 without a designator.
    virtual float GetRemainingTime(CoreObject* designator) = 0;

protected:
    LaserDesignatorService() = default;
};

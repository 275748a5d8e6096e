#pragma once

#include "core/world/InstalledService.h"

class Actor;
class CoreObject;
class Resource;
struct Vector3;

// What Corwell asks of his laser designator, an instance of the weapons' designator class that Corwell makes from
// his "Laser designator" resource: it is given its resource, it tells whether it marks a point (its designation time
// above 0), it is aimed each frame, and it launches the guided missile at what it marks. weapons/ implements the
// port over its designator and the start-up table installs it; while none is installed Corwell's designator does
// nothing and never marks. Main thread only.
class CorwellDesignatorPort : public InstalledService<CorwellDesignatorPort>
{
public:
    virtual ~CorwellDesignatorPort() = default;

    // The instance takes the resource (counted).
    virtual void SetResource(CoreObject* designator, Resource* resource) = 0;
    // The designation time value: above 0 while it marks a point.
    virtual float GetDesignationTime(CoreObject* designator) = 0;
    // Aims it for the actor from the eye, its beam leaving the start point along the unit direction.
    virtual void Aim(CoreObject* designator, Actor* actor, const Vector3& eye, const Vector3& start,
                     const Vector3& direction) = 0;
    // Launches the missile resource for the actor from the start point along the direction at the speed.
    virtual void Launch(CoreObject* designator, Actor* actor, Resource* missile, const Vector3& start,
                        const Vector3& direction, float speed) = 0;

protected:
    CorwellDesignatorPort() = default;
};

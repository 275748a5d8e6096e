#pragma once

#include "base/containers/Array.h"
#include "base/math/Vector.h"
#include "core/world/InstalledService.h"

class CoreObject;
class Entity;

// The bullet trails as the entities call them. weapons/ implements it (BulletTrails) and the start-up table installs
// it; callers skip their step while none is. Main thread only.
class BulletTrailsService : public InstalledService<BulletTrailsService>
{
public:
    virtual ~BulletTrailsService() = default;

    // Every trail names the new object wherever it named the old one (null clears it).
    virtual void ReplaceReference(CoreObject* oldObject, CoreObject* newObject) = 0;

    // The bullets of other shooters that pass the eye this step: for each trail that comes within the radius of the
    // eye and crosses the sphere of the squared radius around it, a point outside that sphere and the trail's velocity.
    // A game without trails finds none.
    virtual void CollectPassingBullets(Entity* owner, const Vector3& eye, Array<Vector3>& points,
                                       Array<Vector3>& velocities, float dt, float radius, float sphereSquared)
    {
        (void)owner;
        (void)eye;
        (void)points;
        (void)velocities;
        (void)dt;
        (void)radius;
        (void)sphereSquared;
    }

protected:
    BulletTrailsService() = default;
};

#pragma once

#include "base/containers/Array.h"
#include "base/math/Vector.h"
#include "entity/services/AIObjectRef.h"

#include <cstdint>

class Actor;
class CollisionFilter;
class Entity;
class EntityManager;
class WeaponFunctionResource;

// The world questions the AI weapons ask before they fire: the first hit of a line in the level's collision world, the
// live actors near a point or inside a volume (the level's entity manager, through the game system), and the values
// of a fire mode's projectile. Every query answers "nothing" while its world is missing. Main thread only; the entity
// lists are the callers' and are emptied by each query.
namespace AIWeaponQueries
{

// The collision groups a weapon's line queries meet; guns also pass by objects of kGunExcludedGroup.
constexpr uint32_t kWeaponGroup = 0x8000000u;
constexpr uint32_t kGunExcludedGroup = 0x1u;
// Below this a distance counts as no distance at all (about 1.7e-24).
constexpr float kNoDistance = 1.6543612e-24f;

// What a line met first: the point and the material type of the surface.
struct LineHit
{
    Vector3 mPoint;
    uint16_t mMaterial = 0;
};

// The nearest hit of the segment among the collision objects the filter accepts; false without a hit or a world.
bool FindFirstHit(const Vector3& from, const Vector3& to, const CollisionFilter& filter, LineHit& hit);

EntityManager* GetEntityManager();
// The live actors whose boxes meet the box about the centre.
void FindActorsNear(const Vector3& centre, float halfSize, Array<Entity*>& found);

// The friend an explosion at the target would hurt: the first live actor other than the shooter within the radius
// (3D) that is not hostile to the shooter; with kindTest, actors the AI sees as nothing (kind 0) are passed over.
bool FindFriendNearTarget(Actor* shooter, const Vector3& target, float radius, bool kindTest, AIObjectRef& friendRef);

// The fire mode's projectile values, the defaults without a projectile resource.
struct ProjectileValues
{
    float mGravity = -10.0f;
    float mExplosionRange = 6.0f;
};
ProjectileValues GetProjectileValues(const WeaponFunctionResource* resource);

} // namespace AIWeaponQueries

/*
 * World queries shared by the AI weapons: the first surface on a line, the actors around a point,
 * a friend near a target, and a projectile's flight values. They keep no state, and a missing
 * world, manager or resource gives an empty or default answer instead of an error.
 */
#include "ai/bodies/weapons/AIWeaponQueries.h"

#include "base/math/Box.h"
#include "collision/world/CollisionWorld.h"
#include "core/world/CollisionInterface.h"
#include "entity/actor/Actor.h"
#include "entity/core/EntityFlags.h"
#include "entity/core/EntityManager.h"
#include "entity/services/GameSystemService.h"
#include "weapons/WeaponFunctionResource.h"
#include "weapons/projectiles/ProjectileResource.h"

namespace AIWeaponQueries
{

bool FindFirstHit(const Vector3& from, const Vector3& to, const CollisionFilter& filter, LineHit& hit)
{
    CollisionWorld* world = CollisionWorld::GetCurrent();
    if (world == nullptr)
    {
        return false;
    }
    HitResultLine result;
    if (world->QueryLine(Segment(from, to), &result, 1, filter) <= 0)
    {
        return false;
    }
    // Written on a hit alone; after a false return the caller's hit holds whatever it held before.
    hit.mPoint = result.mPoint;
    hit.mMaterial = result.mMaterial;
    return true;
}

EntityManager* GetEntityManager()
{
    GameSystemService* game = GameSystemService::Get();
    return game != nullptr ? game->GetEntityManager() : nullptr;
}

void FindActorsNear(const Vector3& centre, float halfSize, Array<Entity*>& found)
{
    // Cleared ahead of the manager check, so without a manager the caller gets an empty list and
    // not the previous one.
    found.Clear(false);
    EntityManager* entities = GetEntityManager();
    if (entities == nullptr)
    {
        return;
    }
    const Vector3 extent(halfSize, halfSize, halfSize);
    entities->QueryBox(Box(centre - extent, centre + extent), found, kEntityActor, true);
}

bool FindFriendNearTarget(Actor* shooter, const Vector3& target, float radius, bool kindTest, AIObjectRef& friendRef)
{
    friendRef.Reset();
    Array<Entity*> found;
    FindActorsNear(target, radius, found);
    const AIObjectRef shooterRef = shooter != nullptr ? shooter->GetAIObjectRef() : AIObjectRef();
    for (Entity* entity : found)
    {
        // The box reaches beyond the radius at its corners (about 8.7 m for a radius of 5 m), so
        // the true distance is checked here.
        if (entity == shooter || (entity->GetPosition() - target).Length() > radius)
        {
            continue;
        }
        const AIObjectRef ref = entity->GetAIObjectRef();
        // Without kindTest, actors of kind 0 count as friends too.
        if ((kindTest && ref.Answers().GetKind(ref.mObject) == 0) || ref.IsEnemyOf(shooterRef))
        {
            continue;
        }
        friendRef = ref;
        return true;
    }
    return false;
}

ProjectileValues GetProjectileValues(const WeaponFunctionResource* resource)
{
    ProjectileValues values;
    Resource* projectile = resource != nullptr ? resource->mProjectile.Get() : nullptr;
    // With no resource, no projectile, or one of another class, both values keep their defaults.
    if (const ProjectileResource* launched = projectile != nullptr ? RttiCast<ProjectileResource>(projectile) : nullptr)
    {
        values.mGravity = launched->mGravity;
        values.mExplosionRange = launched->mExplosionRange;
    }
    return values;
}

} // namespace AIWeaponQueries

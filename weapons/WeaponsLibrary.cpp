/*
 * Makes the weapon folder's classes known to the class registry and connects projectiles with
 * sticky sensors. A single constant table lists the class descriptors, and RegisterWeapons hands
 * it over after the entity classes have been registered. Resources stand in the table beside the
 * instances that go with them, and general classes such as SensorResource or PickupResource come
 * before the more specific ones. Model sets are only registered here; attaching them to their
 * weapons is the separate job of LinkWeaponModelSets.
 */
#include "weapons/WeaponsLibrary.h"

#include "core/object/ClassRegistry.h"
#include "entity/EntityLibrary.h"
#include "weapons/WeaponFunctionInstance.h"
#include "weapons/WeaponFunctionResource.h"
#include "weapons/WeaponInstance.h"
#include "weapons/WeaponModelSetResource.h"
#include "weapons/WeaponResource.h"
#include "weapons/damage/BulletTrails.h"
#include "weapons/damage/MaterialInfo.h"
#include "weapons/devices/Explosive.h"
#include "weapons/devices/LaserDesignator.h"
#include "weapons/devices/LaserDot.h"
#include "weapons/devices/LaserSensorInstance.h"
#include "weapons/devices/ProximitySensorInstance.h"
#include "weapons/devices/SensorInstance.h"
#include "weapons/objects/BreakableObject.h"
#include "weapons/objects/DeadHumanoidRagdoll.h"
#include "weapons/objects/DestructibleObject.h"
#include "weapons/objects/DestructibleObjective.h"
#include "weapons/objects/DominationSwitch.h"
#include "weapons/objects/FlagInstance.h"
#include "weapons/objects/HomeBase.h"
#include "weapons/objects/PhysicsObject.h"
#include "weapons/objects/RandomFireObject.h"
#include "weapons/pickups/Pickup.h"
#include "weapons/pickups/PickupResource.h"
#include "weapons/pickups/WeaponPickup.h"
#include "weapons/projectiles/GuidedProjectile.h"
#include "weapons/projectiles/PoweredProjectile.h"
#include "weapons/projectiles/ProjectileInstance.h"
#include "weapons/projectiles/ProjectileResource.h"
#include "weapons/projectiles/TargetedProjectile.h"
#include "weapons/triggers/Area.h"
#include "weapons/triggers/AreaTrigger.h"
#include "weapons/triggers/BoxArea.h"
#include "weapons/triggers/HurtAreaInstance.h"
#include "weapons/triggers/HurtAreaResource.h"
#include "weapons/triggers/ParticleEventFunction.h"
#include "weapons/triggers/SendEventFunction.h"
#include "weapons/triggers/SphereArea.h"
#include "weapons/triggers/Trigger.h"
#include "weapons/triggers/TriggeredFunction.h"
#include "weapons/triggers/UseArea.h"

namespace
{

// The classes of the folder, in the order they are registered, ended by null.
ClassDescriptor* const kWeaponsClasses[] = {
    &WeaponResource::StaticClassDescriptor,
    &WeaponInstance::StaticClassDescriptor,
    &ActorWeaponInstance::StaticClassDescriptor,
    &WeaponFunctionResource::StaticClassDescriptor,
    &WeaponFunctionInstance::StaticClassDescriptor,
    &BulletTrails::StaticClassDescriptor,
    &WeaponModelSetResource::StaticClassDescriptor,
    &ZorMaterialInfoResource::StaticClassDescriptor,
    &TriggeredFunction::StaticClassDescriptor,
    &Trigger::StaticClassDescriptor,
    &SendEventFunction::StaticClassDescriptor,
    &Area::StaticClassDescriptor,
    &AreaTrigger::StaticClassDescriptor,
    &ParticleEventFunction::StaticClassDescriptor,
    &ProjectileResource::StaticClassDescriptor,
    &ProjectileInstance::StaticClassDescriptor,
    &ExplosiveResource::StaticClassDescriptor,
    &ExplosiveInstance::StaticClassDescriptor,
    &LaserDot::StaticClassDescriptor,
    &SensorResource::StaticClassDescriptor,
    &SensorInstance::StaticClassDescriptor,
    &LaserSensorResource::StaticClassDescriptor,
    &LaserSensorInstance::StaticClassDescriptor,
    &ProximitySensorResource::StaticClassDescriptor,
    &ProximitySensorInstance::StaticClassDescriptor,
    &GuidedProjectileResource::StaticClassDescriptor,
    &GuidedProjectileInstance::StaticClassDescriptor,
    &TargetedProjectileResource::StaticClassDescriptor,
    &TargetedProjectileInstance::StaticClassDescriptor,
    &PoweredProjectileResource::StaticClassDescriptor,
    &PoweredProjectileInstance::StaticClassDescriptor,
    &LaserDesignatorResource::StaticClassDescriptor,
    &LaserDesignatorInstance::StaticClassDescriptor,
    &HurtAreaResource::StaticClassDescriptor,
    &HurtAreaInstance::StaticClassDescriptor,
    &BoxArea::StaticClassDescriptor,
    &SphereArea::StaticClassDescriptor,
    &UseArea::StaticClassDescriptor,
    &PickupResource::StaticClassDescriptor,
    &HealthPickupResource::StaticClassDescriptor,
    &AmmoPickupResource::StaticClassDescriptor,
    &HandGrenadePickupResource::StaticClassDescriptor,
    &WeaponPickupResource::StaticClassDescriptor,
    &Pickup::StaticClassDescriptor,
    &PickupHealth::StaticClassDescriptor,
    &PickupAmmo::StaticClassDescriptor,
    &PickupHandGrenades::StaticClassDescriptor,
    &WeaponPickupInstance::StaticClassDescriptor,
    // Destructible objects, destructible objectives and breakable objects.
    &DestructibleObjectResource::StaticClassDescriptor,
    &DestructibleObjectInstance::StaticClassDescriptor,
    &DestructibleObjectiveResource::StaticClassDescriptor,
    &DestructibleObjectiveInstance::StaticClassDescriptor,
    &BreakableObject::StaticClassDescriptor,
    // Flags, home bases and domination switches.
    &FlagResource::StaticClassDescriptor,
    &FlagInstance::StaticClassDescriptor,
    &HomeBaseResource::StaticClassDescriptor,
    &HomeBaseInstance::StaticClassDescriptor,
    &DominationSwitchResource::StaticClassDescriptor,
    &DominationSwitchInstance::StaticClassDescriptor,
    // Physics objects, random-fire objects and dead humanoid ragdolls.
    &PhysicsObjectResource::StaticClassDescriptor,
    &PhysicsObjectInstance::StaticClassDescriptor,
    &RandomFireObjectResource::StaticClassDescriptor,
    &RandomFireObjectInstance::StaticClassDescriptor,
    &DeadHumanoidRagdoll::StaticClassDescriptor,
    nullptr,
};

} // namespace

// The one entry point for the folder, with three steps: the entity library, the folder's own
// classes, then the sensor hook. To add a class, include its header and put its descriptor in the
// table before the closing null; a row after the null would lie beyond the end mark. Place it
// after the classes it builds on, as LaserSensorResource follows SensorResource.
void RegisterWeapons()
{
    // Comes first so that the entity classes are registered before the weapon classes. A caller of
    // RegisterWeapons therefore gets the entity registration along with it.
    RegisterEntity();
    // Passes the table without a count, so the null at its end marks where it stops and must
    // remain the last row. Registration follows the table from WeaponResource down to
    // DeadHumanoidRagdoll.
    ClassRegistry::RegisterClasses(kWeaponsClasses);
    // Hands ProjectileInstance the address of the sensor class's placing function, which ties the
    // two classes together here at start-up. If this step were dropped, RegisterWeapons would
    // leave ProjectileInstance without this placer, although the classes themselves would still be
    // registered.
    ProjectileInstance::SetStickySensorPlacer(&SensorInstance::PlaceStickySensor);
}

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
#include "weapons/objects/BreakableObject.h"
#include "weapons/objects/DestructibleObject.h"
#include "weapons/objects/DestructibleObjective.h"
#include "weapons/projectiles/ProjectileInstance.h"
#include "weapons/projectiles/ProjectileResource.h"
#include "weapons/triggers/Area.h"
#include "weapons/triggers/AreaTrigger.h"
#include "weapons/triggers/ParticleEventFunction.h"
#include "weapons/triggers/SendEventFunction.h"
#include "weapons/triggers/Trigger.h"
#include "weapons/triggers/TriggeredFunction.h"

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
    // Destructible objects, destructible objectives and breakable objects.
    &DestructibleObjectResource::StaticClassDescriptor,
    &DestructibleObjectInstance::StaticClassDescriptor,
    &DestructibleObjectiveResource::StaticClassDescriptor,
    &DestructibleObjectiveInstance::StaticClassDescriptor,
    &BreakableObject::StaticClassDescriptor,
    nullptr,
};

} // namespace

void RegisterWeapons()
{
    RegisterEntity();
    ClassRegistry::RegisterClasses(kWeaponsClasses);
}

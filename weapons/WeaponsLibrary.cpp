#include "weapons/WeaponsLibrary.h"

#include "core/object/ClassRegistry.h"
#include "entity/EntityLibrary.h"
#include "weapons/damage/BulletTrails.h"
#include "weapons/damage/MaterialInfo.h"
#include "weapons/devices/Explosive.h"

namespace
{

// The classes of the folder, in the order they are registered, ended by null.
ClassDescriptor* const kWeaponsClasses[] = {
    &BulletTrails::StaticClassDescriptor,
    &ZorMaterialInfoResource::StaticClassDescriptor,
    &ExplosiveResource::StaticClassDescriptor,
    &ExplosiveInstance::StaticClassDescriptor,
    nullptr,
};

} // namespace

void RegisterWeapons()
{
    RegisterEntity();
    ClassRegistry::RegisterClasses(kWeaponsClasses);
}

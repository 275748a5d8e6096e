#include "weapons/WeaponsLibrary.h"

#include "core/object/ClassRegistry.h"
#include "entity/EntityLibrary.h"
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
    &TriggeredFunction::StaticClassDescriptor,
    &Trigger::StaticClassDescriptor,
    &SendEventFunction::StaticClassDescriptor,
    &Area::StaticClassDescriptor,
    &AreaTrigger::StaticClassDescriptor,
    &ParticleEventFunction::StaticClassDescriptor,
    nullptr,
};

} // namespace

void RegisterWeapons()
{
    RegisterEntity();
    ClassRegistry::RegisterClasses(kWeaponsClasses);
}

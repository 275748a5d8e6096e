/*
 * Keeps one constant table of class descriptors and passes it to the class registry in a single
 * call.
 */
#include "effects/game/GameEffectRegistration.h"

#include "core/object/ClassRegistry.h"
#include "effects/game/FunctionResource.h"
#include "effects/game/LightResource.h"
#include "effects/game/RumbleResource.h"

namespace
{

// No count is passed with the table; its last entry is null.
ClassDescriptor* const kGameEffectClasses[] = {
    &FunctionResource::StaticClassDescriptor,
    &LightResource::StaticClassDescriptor,
    &RumbleResource::StaticClassDescriptor,
    nullptr,
};

} // namespace

void RegisterGameEffectClasses()
{
    ClassRegistry::RegisterClasses(kGameEffectClasses);
}

#include "effects/game/GameEffectRegistration.h"

#include "core/object/ClassRegistry.h"
#include "effects/game/AmbientSoundZone.h"
#include "effects/game/Fade.h"
#include "effects/game/FunctionResource.h"
#include "effects/game/GameEffect.h"
#include "effects/game/LightResource.h"
#include "effects/game/MuzzleFlash.h"
#include "effects/game/RumbleResource.h"

namespace
{

ClassDescriptor* const kGameEffectClasses[] = {
    &AmbientSoundZone::StaticClassDescriptor,
    &AmbientSoundZoneManager::StaticClassDescriptor,
    &FadeResource::StaticClassDescriptor,
    &FadeInstance::StaticClassDescriptor,
    &FunctionResource::StaticClassDescriptor,
    &GameEffectResource::StaticClassDescriptor,
    &GameEffectInstance::StaticClassDescriptor,
    &GameEffectManager::StaticClassDescriptor,
    &LightResource::StaticClassDescriptor,
    &RumbleResource::StaticClassDescriptor,
    &MuzzleFlashResource::StaticClassDescriptor,
    &MultiMuzzleFlashResource::StaticClassDescriptor,
    &MuzzleFlashInstance::StaticClassDescriptor,
    nullptr, // one entry a line
};

} // namespace

void RegisterGameEffectClasses()
{
    ClassRegistry::RegisterClasses(kGameEffectClasses);
}

/*
 * Passes a fixed table of class descriptors to the class registry in a single call, so adding a
 * level effect class here means adding a table entry.
 */
#include "effects/EffectsRegistration.h"

#include "core/object/ClassRegistry.h"
#include "effects/grass/Grass.h"
#include "effects/rain/Rain.h"
#include "effects/scenery/DecalManager.h"
#include "effects/scenery/Mirror.h"
#include "effects/scenery/RandomRotator.h"
#include "effects/trails/LightTrail.h"
#include "effects/trails/SimpleLaserBeam.h"
#include "effects/trails/SkinTrail.h"

namespace
{

// The call passes no count: the null entry ends the list, and new classes go before it.
ClassDescriptor* const kLevelEffectClasses[] = {
    &LightTrail::StaticClassDescriptor, &SkinTrail::StaticClassDescriptor,       &DecalManager::StaticClassDescriptor,
    &Mirror::StaticClassDescriptor,     &RandomRotator::StaticClassDescriptor,   &Grass::StaticClassDescriptor,
    &Rain::StaticClassDescriptor,       &SimpleLaserBeam::StaticClassDescriptor, nullptr,
};

} // namespace

void RegisterLevelEffectClasses()
{
    ClassRegistry::RegisterClasses(kLevelEffectClasses);
}

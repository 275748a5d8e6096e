/*
 * Collects the descriptors of the particle classes in one table and passes it to the class
 * registry in a single call. The table holds pointers to the classes' static descriptors, not
 * copies.
 */
#include "effects/particles/ParticleRegistration.h"

#include "core/object/ClassRegistry.h"
#include "effects/particles/ParticleEmitter.h"
#include "effects/particles/ParticleModifierCollision.h"
#include "effects/particles/ParticleModifierColor.h"
#include "effects/particles/ParticleModifierLighting.h"
#include "effects/particles/ParticleModifierPhysics.h"
#include "effects/particles/ParticleModifierRotation2D.h"
#include "effects/particles/ParticleModifierSize.h"
#include "effects/particles/ParticleSystemInstance.h"
#include "effects/particles/ParticleSystemManager.h"
#include "effects/particles/ParticleSystemResource.h"

namespace
{

// The call passes no count, so the closing null marks the end of the list and must stay last; a
// further class goes in before it, at its place in the order.
ClassDescriptor* const kParticleClasses[] = {
    &ParticleSystemManager::StaticClassDescriptor,
    &ParticleSystemResource::StaticClassDescriptor,
    &ParticleSystemInstance::StaticClassDescriptor,
    &ParticleEmitter::StaticClassDescriptor,
    &ParticleModifierCollision::StaticClassDescriptor,
    &ParticleModifierColor::StaticClassDescriptor,
    &ParticleModifierPhysics::StaticClassDescriptor,
    &ParticleModifierLighting::StaticClassDescriptor,
    &ParticleModifierRotation2D::StaticClassDescriptor,
    &ParticleModifierSize::StaticClassDescriptor,
    nullptr,
};

} // namespace

void RegisterParticleClasses()
{
    ClassRegistry::RegisterClasses(kParticleClasses);
}

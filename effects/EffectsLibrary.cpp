/*
 * Runs the registration calls of the effects layer in a fixed order, with the libraries that
 * effects build on ahead of the particle classes and the game effect classes last.
 */
#include "effects/EffectsLibrary.h"

#include "collision/physics/PhysicsLibrary.h"
#include "effects/game/GameEffectRegistration.h"
#include "effects/particles/ParticleRegistration.h"
#include "lighting/LightingLibrary.h"
#include "mesh/collision/MeshCollisionLibrary.h"
#include "mesh/linked/LinkedMeshLibrary.h"
#include "mesh/skinned/SkinnedMeshLibrary.h"
#include "sound/SoundLibrary.h"

void RegisterEffects()
{
    RegisterCollisionPhysics();
    RegisterMeshSkinned();
    RegisterMeshLinked();
    RegisterMeshCollision();
    RegisterLighting();
    RegisterSound();
    RegisterParticleClasses();
    RegisterGameEffectClasses();
}

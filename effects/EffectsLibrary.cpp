#include "effects/EffectsLibrary.h"

#include "collision/physics/PhysicsLibrary.h"
#include "core/object/ClassRegistry.h"
#include "effects/EffectsRegistration.h"
#include "effects/corona/Corona.h"
#include "effects/flare/SolarFlare.h"
#include "effects/game/GameEffectRegistration.h"
#include "effects/particles/ParticleRegistration.h"
#include "effects/post/PostProcessPreset.h"
#include "effects/sky/SkyScene.h"
#include "lighting/LightingLibrary.h"
#include "mesh/collision/MeshCollisionLibrary.h"
#include "mesh/linked/LinkedMeshLibrary.h"
#include "mesh/skinned/SkinnedMeshLibrary.h"
#include "sound/SoundLibrary.h"

namespace
{

ClassDescriptor* const kViewEffectClasses[] = {
    &PostProcessPreset::StaticClassDescriptor,
    &SkyScene::StaticClassDescriptor,
    &SolarFlare::StaticClassDescriptor,
    &Corona::StaticClassDescriptor,
    nullptr,
};

} // namespace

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
    RegisterLevelEffectClasses();
    ClassRegistry::RegisterClasses(kViewEffectClasses);
}

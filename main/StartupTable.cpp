#include "main/StartupTable.h"

#include "anim/ragdoll/RagdollRegistration.h"
#include "anim/statemachine/AnimationRegistration.h"
#include "collision/physics/PhysicsRegistration.h"
#include "collision/world/CollisionRegistration.h"
#include "core/object/ClassRegistry.h"
#include "lighting/LightingRegistration.h"
#include "lighting/projectors/ProjectorRegistration.h"
#include "lighting/visibility/VisibilitySystem.h"
#include "mesh/collision/MeshCollisionRegistration.h"
#include "mesh/drawable/MeshRegistration.h"
#include "render/material/Material.h"
#include "render/material/MaterialPasses.h"
#include "render/material/MaterialRegistration.h"
#include "render/text/TextRegistration.h"
#include "render/texture/TextureRegistration.h"

void RunStartupTable()
{
    ClassRegistry::RegisterClasses(kCollisionClasses);
    ClassRegistry::RegisterClasses(kPhysicsClasses);
    ClassRegistry::RegisterClasses(kAnimationClasses);
    ClassRegistry::RegisterClasses(kTextureClasses);
    ClassRegistry::RegisterClasses(kTextClasses);
    ClassRegistry::RegisterClasses(kMaterialClasses);
    ClassRegistry::RegisterClasses(kMeshClasses);
    ClassRegistry::RegisterClasses(kMeshCollisionClasses);
    ClassRegistry::RegisterClasses(kRagdollClasses);
    ClassRegistry::RegisterClasses(kLightingClasses);
    ClassRegistry::RegisterClasses(kProjectorClasses);
    Material::SetLayeredDraw(&DrawMaterialPasses);
    VisibilitySystem::InstallRegistryHooks();
}

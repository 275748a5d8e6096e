#include "main/StartupTable.h"

#include "anim/blend/SkeletonBlendResources.h"
#include "anim/keyed/KeyedAnimationRegistration.h"
#include "anim/ragdoll/RagdollRegistration.h"
#include "anim/skeletal/Skeleton.h"
#include "anim/statemachine/AnimationRegistration.h"
#include "collision/physics/PhysicsRegistration.h"
#include "collision/world/CollisionRegistration.h"
#include "core/object/ClassRegistry.h"
#include "core/streaming/CoreRegistration.h"
#include "lighting/DecalLighting.h"
#include "lighting/LightingRegistration.h"
#include "lighting/projectors/ProjectorRegistration.h"
#include "lighting/visibility/VisibilitySystem.h"
#include "lighting/zones/ZoneRegistration.h"
#include "mesh/collision/MeshCollisionRegistration.h"
#include "mesh/decal/DecalRegistration.h"
#include "mesh/drawable/MeshRegistration.h"
#include "mesh/linked/LinkedMeshRegistration.h"
#include "mesh/skinned/SkinnedDeformRegistration.h"
#include "mesh/skinned/SkinnedMeshResourcePS2.h"
#include "mesh/static/RegularStaticMeshResourcePS2.h"
#include "mesh/static/StaticMeshRegistration.h"
#include "render/material/Material.h"
#include "render/material/MaterialPasses.h"
#include "render/material/MaterialRegistration.h"
#include "render/screen/CrashScreenPainter.h"
#include "render/text/TextRegistration.h"
#include "render/texture/TextureRegistration.h"
#include "sound/SoundRegistration.h"

void RunStartupTable()
{
    RegisterCoreClasses();
    ClassRegistry::RegisterClasses(kCollisionClasses);
    ClassRegistry::RegisterClasses(kPhysicsClasses);
    ClassRegistry::RegisterClasses(kAnimationClasses);
    ClassRegistry::RegisterClass(&Skeleton::StaticClassDescriptor);
    ClassRegistry::RegisterClasses(kKeyedAnimationClasses);
    ClassRegistry::RegisterClasses(kBlendAnimationClasses);
    ClassRegistry::RegisterClasses(kTextureClasses);
    ClassRegistry::RegisterClasses(kTextClasses);
    ClassRegistry::RegisterClasses(kMaterialClasses);
    ClassRegistry::RegisterClasses(kMeshClasses);
    InstallConsoleStaticMesh();
    ClassRegistry::RegisterClasses(kStaticMeshClasses);
    InstallSkinnedMeshResourcePS2();
    ClassRegistry::RegisterClasses(kSkinnedDeformClasses);
    ClassRegistry::RegisterClasses(kMeshCollisionClasses);
    ClassRegistry::RegisterClasses(kDecalClasses);
    ClassRegistry::RegisterClasses(kLinkedMeshClasses);
    ClassRegistry::RegisterClasses(kRagdollClasses);
    ClassRegistry::RegisterClasses(kLightingClasses);
    ClassRegistry::RegisterClasses(kZoneClasses);
    ClassRegistry::RegisterClasses(kProjectorClasses);
    ClassRegistry::RegisterClasses(kSoundClasses);
    Material::SetLayeredDraw(&DrawMaterialPasses);
    VisibilitySystem::InstallRegistryHooks();
    InstallCrashScreen();
    InstallDecalLighting();
}

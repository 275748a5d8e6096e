/*
 * Gathers the registration of the lighting classes into one call, with the animation and mesh
 * libraries entered first and the two hooks installed last, once the three class tables are
 * registered.
 */
#include "lighting/LightingLibrary.h"

#include "anim/AnimLibrary.h"
#include "core/object/ClassRegistry.h"
#include "lighting/DecalLighting.h"
#include "lighting/LightingRegistration.h"
#include "lighting/projectors/ProjectorRegistration.h"
#include "lighting/visibility/VisibilitySystem.h"
#include "lighting/zones/ZoneRegistration.h"
#include "mesh/MeshLibrary.h"

void RegisterLighting()
{
    RegisterAnim();
    RegisterMesh();
    ClassRegistry::RegisterClasses(kLightingClasses);
    ClassRegistry::RegisterClasses(kZoneClasses);
    ClassRegistry::RegisterClasses(kProjectorClasses);
    VisibilitySystem::InstallRegistryHooks();
    InstallDecalLighting();
}

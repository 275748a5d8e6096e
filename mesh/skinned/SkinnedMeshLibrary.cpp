/*
 * Registers the skinned mesh classes after the libraries they build on, installing the console
 * create function before either class list reaches ClassRegistry.
 */
#include "mesh/skinned/SkinnedMeshLibrary.h"

#include "anim/AnimLibrary.h"
#include "core/object/ClassRegistry.h"
#include "mesh/MeshLibrary.h"
#include "mesh/skinned/SkinnedDeformRegistration.h"
#include "mesh/skinned/SkinnedMeshRegistration.h"
#include "mesh/skinned/SkinnedMeshResourcePS2.h"

void RegisterMeshSkinned()
{
    RegisterAnim();
    RegisterMesh();
    InstallSkinnedMeshResourcePS2();
    ClassRegistry::RegisterClasses(kSkinnedMeshClasses);
    ClassRegistry::RegisterClasses(kSkinnedDeformClasses);
}

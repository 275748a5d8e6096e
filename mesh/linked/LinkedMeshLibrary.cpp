/*
 * Registers the skinned classes before the linked one, which derives from SkinnedMeshResource.
 */
#include "mesh/linked/LinkedMeshLibrary.h"

#include "core/object/ClassRegistry.h"
#include "mesh/linked/LinkedMeshRegistration.h"
#include "mesh/skinned/SkinnedMeshLibrary.h"

void RegisterMeshLinked()
{
    RegisterMeshSkinned();
    ClassRegistry::RegisterClasses(kLinkedMeshClasses);
}

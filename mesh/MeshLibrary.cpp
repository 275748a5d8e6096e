/*
 * Registers the renderer first and then the mesh layer's own class tables, with the console static
 * mesh installed before the static mesh table is registered.
 */
#include "mesh/MeshLibrary.h"

#include "core/object/ClassRegistry.h"
#include "mesh/MeshRegistration.h"
#include "mesh/decal/DecalRegistration.h"
#include "mesh/static/RegularStaticMeshResourcePS2.h"
#include "mesh/static/StaticMeshRegistration.h"
#include "render/RenderLibrary.h"

void RegisterMesh()
{
    RegisterRender();
    ClassRegistry::RegisterClasses(kMeshClasses);
    InstallConsoleStaticMesh();
    ClassRegistry::RegisterClasses(kStaticMeshClasses);
    ClassRegistry::RegisterClasses(kDecalClasses);
}

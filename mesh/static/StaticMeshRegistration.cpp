/*
 * Gathers the descriptors of mesh resources, then of level objects, in one array; the null must
 * stay last because no count goes with it.
 */
#include "mesh/static/StaticMeshRegistration.h"

#include "mesh/static/SkyBox.h"
#include "mesh/static/StaticMesh.h"
#include "mesh/static/StaticMeshResources.h"

ClassDescriptor* const kStaticMeshClasses[] = {
    &RegularStaticMeshResource::StaticClassDescriptor,
    &MultiStaticMeshResource::StaticClassDescriptor,
    &LodStaticMeshResource::StaticClassDescriptor,
    &StaticMesh::StaticClassDescriptor,
    &MultiStaticMeshInstance::StaticClassDescriptor,
    &SkyBox::StaticClassDescriptor,
    nullptr,
};

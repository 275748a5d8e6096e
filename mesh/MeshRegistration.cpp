/*
 * Holds the table of class descriptors that RegisterMesh hands to the class registry. It carries
 * no count, so the null entry must stay last.
 */
#include "mesh/MeshRegistration.h"

#include "core/object/CacheMessages.h"
#include "mesh/drawable/GeometryObject.h"
#include "mesh/drawable/MeshResource.h"
#include "mesh/static/StaticMeshInstance.h"
#include "mesh/static/StaticMeshResource.h"

ClassDescriptor* const kMeshClasses[] = {
    &MsgPrecache::StaticClassDescriptor,
    &MsgFreeCache::StaticClassDescriptor,
    &GeometryObject::StaticClassDescriptor,
    &MeshResource::StaticClassDescriptor,
    &StaticMeshInstance::StaticClassDescriptor,
    &StaticMeshResource::StaticClassDescriptor,
    nullptr,
};

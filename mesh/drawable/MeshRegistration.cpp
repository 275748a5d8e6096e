/*
 * Lists the descriptors of this layer's classes for registration; null ends the list, so new
 * entries go before it.
 */
#include "mesh/drawable/MeshRegistration.h"

#include "core/object/CacheMessages.h"
#include "mesh/drawable/GeometryObject.h"
#include "mesh/drawable/MeshResource.h"

ClassDescriptor* const kMeshClasses[] = {
    &MsgPrecache::StaticClassDescriptor,
    &MsgFreeCache::StaticClassDescriptor,
    &GeometryObject::StaticClassDescriptor,
    &MeshResource::StaticClassDescriptor,
    nullptr,
};

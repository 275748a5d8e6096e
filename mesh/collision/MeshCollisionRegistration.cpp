/*
 * Lists the two drawn instance classes for the registry; a new entry goes before the null.
 */
#include "mesh/collision/MeshCollisionRegistration.h"

#include "mesh/collision/CollisionMeshInstance.h"
#include "mesh/collision/PhysicsMeshInstance.h"

ClassDescriptor* const kMeshCollisionClasses[] = {
    &CollisionMeshInstance::StaticClassDescriptor,
    &PhysicsMeshInstance::StaticClassDescriptor,
    nullptr,
};

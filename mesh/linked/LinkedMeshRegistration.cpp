/*
 * Holds a one-entry descriptor table; null marks its end.
 */
#include "mesh/linked/LinkedMeshRegistration.h"

#include "mesh/linked/LinkedStaticMeshResource.h"

ClassDescriptor* const kLinkedMeshClasses[] = {
    &LinkedStaticMeshResource::StaticClassDescriptor,
    nullptr,
};

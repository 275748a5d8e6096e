#include "mesh/static/StaticMeshRegistration.h"

#include "mesh/static/StaticMeshResources.h"

ClassDescriptor* const kStaticMeshClasses[] = {
    &RegularStaticMeshResource::StaticClassDescriptor,
    &MultiStaticMeshResource::StaticClassDescriptor,
    &LodStaticMeshResource::StaticClassDescriptor,
    nullptr,
};

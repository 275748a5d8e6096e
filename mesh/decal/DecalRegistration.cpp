#include "mesh/decal/DecalRegistration.h"

#include "mesh/decal/DecalInstance.h"
#include "mesh/decal/DecalResource.h"

ClassDescriptor* const kDecalClasses[] = {
    &DecalResource::StaticClassDescriptor,
    &DecalInstance::StaticClassDescriptor,
    nullptr,
};

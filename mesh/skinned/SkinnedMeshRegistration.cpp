#include "mesh/skinned/SkinnedMeshRegistration.h"

#include "mesh/skinned/SkinnedMeshInstance.h"
#include "mesh/skinned/SkinnedMeshResource.h"

ClassDescriptor* const kSkinnedMeshClasses[] = {
    &SkinnedMeshResource::StaticClassDescriptor,
    &RegularSkinnedMeshResource::StaticClassDescriptor,
    &SkinnedMeshInstance::StaticClassDescriptor,
    nullptr,
};

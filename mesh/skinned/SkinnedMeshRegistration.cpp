/*
 * Lists the descriptors of the skinned mesh classes for ClassRegistry::RegisterClasses, with the
 * abstract SkinnedMeshResource first, the concrete resources after it and the instance classes
 * last before the closing null.
 */
#include "mesh/skinned/SkinnedMeshRegistration.h"

#include "mesh/skinned/SimpleAnimatingSkinnedMeshInstance.h"
#include "mesh/skinned/SkinnedMeshInstance.h"
#include "mesh/skinned/SkinnedMeshResource.h"
#include "mesh/skinned/SkinnedMeshResources.h"

ClassDescriptor* const kSkinnedMeshClasses[] = {
    &SkinnedMeshResource::StaticClassDescriptor,
    &RegularSkinnedMeshResource::StaticClassDescriptor,
    &LodSkinnedMeshResource::StaticClassDescriptor,
    &MultiSkinnedMeshResource::StaticClassDescriptor,
    &SkinnedMeshInstance::StaticClassDescriptor,
    &SimpleAnimatingSkinnedMeshInstance::StaticClassDescriptor,
    nullptr,
};

/*
 * Gathers the descriptors of the blend-shape classes and of the bone and skin nodes into one list
 * for ClassRegistry::RegisterClasses, which RegisterMeshSkinned calls with it.
 */
#include "mesh/skinned/SkinnedDeformRegistration.h"

#include "mesh/skinned/BlendShapeAnimation.h"
#include "mesh/skinned/SkinnedBlendShapeResource.h"
#include "mesh/skinned/SkinnedMeshNodes.h"

ClassDescriptor* const kSkinnedDeformClasses[] = {
    &BlendShapeAnimator::StaticClassDescriptor,        &BlendShapeAnimationResource::StaticClassDescriptor,
    &SkinnedMesh_BoneNode::StaticClassDescriptor,      &SkinnedMesh_SkinNode::StaticClassDescriptor,
    &SkinnedBlendShapeResource::StaticClassDescriptor, nullptr,
};

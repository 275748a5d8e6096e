/*
 * Holds the table of five keyed animation class descriptors, the abstract ObjectAnimationResource
 * ahead of the classes built on it, closed by a null.
 */
#include "anim/keyed/KeyedAnimationRegistration.h"

#include "anim/keyed/ObjectAnimationResource.h"

ClassDescriptor* const kKeyedAnimationClasses[] = {
    &ObjectAnimationResource::StaticClassDescriptor,         &FloatAnimationResource::StaticClassDescriptor,
    &FloatAttributeAnimationResource::StaticClassDescriptor, &MultiAnimationResource::StaticClassDescriptor,
    &PathAnimationResource::StaticClassDescriptor,           nullptr,
};

/*
 * Puts RagdollResource into the null-ended table of classes to register.
 */
#include "anim/ragdoll/RagdollRegistration.h"

#include "anim/ragdoll/RagdollResource.h"

ClassDescriptor* const kRagdollClasses[] = {
    &RagdollResource::StaticClassDescriptor,
    nullptr,
};

/*
 * Passes whole descriptor tables to the class registry after the collision library has registered
 * its own; Skeleton gets a call to itself because kAnimationClasses does not list it.
 */
#include "anim/AnimLibrary.h"

#include "anim/AnimationRegistration.h"
#include "anim/blend/SkeletonBlendResources.h"
#include "anim/keyed/KeyedAnimationRegistration.h"
#include "anim/ragdoll/RagdollRegistration.h"
#include "anim/skeletal/Skeleton.h"
#include "collision/CollisionLibrary.h"
#include "core/object/ClassRegistry.h"

void RegisterAnim()
{
    RegisterCollision();
    ClassRegistry::RegisterClasses(kAnimationClasses);
    ClassRegistry::RegisterClass(&Skeleton::StaticClassDescriptor);
    ClassRegistry::RegisterClasses(kKeyedAnimationClasses);
    ClassRegistry::RegisterClasses(kBlendAnimationClasses);
    ClassRegistry::RegisterClasses(kRagdollClasses);
}

#include "anim/AnimLibrary.h"

#include "anim/blend/SkeletonBlendResources.h"
#include "anim/keyed/KeyedAnimationRegistration.h"
#include "anim/ragdoll/RagdollRegistration.h"
#include "anim/skeletal/Skeleton.h"
#include "anim/statemachine/AnimationRegistration.h"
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

#include "main/StartupTable.h"

#include "anim/ragdoll/RagdollRegistration.h"
#include "anim/statemachine/AnimationRegistration.h"
#include "collision/physics/PhysicsRegistration.h"
#include "collision/world/CollisionRegistration.h"
#include "core/object/ClassRegistry.h"

void RunStartupTable()
{
    ClassRegistry::RegisterClasses(kCollisionClasses);
    ClassRegistry::RegisterClasses(kPhysicsClasses);
    ClassRegistry::RegisterClasses(kAnimationClasses);
    ClassRegistry::RegisterClasses(kRagdollClasses);
}

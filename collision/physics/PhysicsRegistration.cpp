/*
 * Lists the two rigid-body class descriptors in a null-ended table for the class registry.
 */
#include "collision/physics/PhysicsRegistration.h"

#include "collision/physics/PhysicsInstance.h"
#include "collision/physics/PhysicsWorld.h"

ClassDescriptor* const kPhysicsClasses[] = {
    &PhysicsWorld::StaticClassDescriptor,
    &PhysicsInstance::StaticClassDescriptor,
    nullptr,
};

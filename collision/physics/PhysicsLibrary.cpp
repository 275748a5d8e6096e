/*
 * Registers the collision library before the rigid-body classes, because PhysicsInstance derives
 * from CollisionInstance.
 */
#include "collision/physics/PhysicsLibrary.h"

#include "collision/CollisionLibrary.h"
#include "collision/physics/PhysicsRegistration.h"
#include "core/object/ClassRegistry.h"

void RegisterCollisionPhysics()
{
    RegisterCollision();
    ClassRegistry::RegisterClasses(kPhysicsClasses);
}

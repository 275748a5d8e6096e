/*
 * Chains two registrations, core before collision, so that one call covers both layers.
 */
#include "collision/CollisionLibrary.h"

#include "collision/CollisionRegistration.h"
#include "core/CoreLibrary.h"
#include "core/object/ClassRegistry.h"

void RegisterCollision()
{
    RegisterCore();
    ClassRegistry::RegisterClasses(kCollisionClasses);
}

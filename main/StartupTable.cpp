#include "main/StartupTable.h"

#include "collision/world/CollisionRegistration.h"
#include "core/object/ClassRegistry.h"

void RunStartupTable()
{
    ClassRegistry::RegisterClasses(kCollisionClasses);
}

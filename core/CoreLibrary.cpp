/*
 * Hands class descriptors to the registry, the base classes going before the prism.
 */
#include "core/CoreLibrary.h"

#include "core/object/ClassRegistry.h"
#include "core/streaming/CoreRegistration.h"
#include "core/world/ExtrusionPrism.h"

void RegisterCore()
{
    RegisterCoreClasses();
    ClassRegistry::RegisterClass(&ExtrusionPrism::StaticClassDescriptor);
}

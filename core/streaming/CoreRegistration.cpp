/*
 * Hands the static descriptors of the core classes to the class registry and creates no objects
 * itself. The two managers go through their own registration call first. The other classes follow
 * in array order, which puts BaseResource ahead of Resource, the class derived from it.
 */
#include "core/streaming/CoreRegistration.h"

#include "core/object/ClassRegistry.h"
#include "core/object/CoreObject.h"
#include "core/object/ObjectManager.h"
#include "core/object/RuntimeTypeInfoObject.h"
#include "core/object/SerializableObject.h"
#include "core/streaming/Resource.h"

void RegisterCoreClasses()
{
    ClassRegistry::RegisterManagerClass(&ObjectManager::StaticClassDescriptor);
    ClassRegistry::RegisterManagerClass(&ResourceManager::StaticClassDescriptor);
    ClassDescriptor* const classes[] = {
        &RuntimeTypeInfoObject::StaticClassDescriptor,
        &SerializableObject::StaticClassDescriptor,
        &CoreObject::StaticClassDescriptor,
        &BaseResource::StaticClassDescriptor,
        &Resource::StaticClassDescriptor,
    };
    for (ClassDescriptor* descriptor : classes)
    {
        ClassRegistry::RegisterClass(descriptor);
    }
}

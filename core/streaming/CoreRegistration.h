#pragma once

// Registers the object model's base classes at start-up, before any other list: the manager classes ObjectManager
// and ResourceManager, then RuntimeTypeInfoObject, SerializableObject, CoreObject, BaseResource and Resource, so that
// object files and scripts can name them.
void RegisterCoreClasses();

#pragma once

class ClassDescriptor;

// The registered static mesh resources and level objects built on the static mesh base, in the order the program
// registers them (after the mesh layer's own list, whose base classes they derive from), ended by null. Only the
// program's start-up table registers them (ClassRegistry::RegisterClasses).
extern ClassDescriptor* const kStaticMeshClasses[];

#pragma once

class ClassDescriptor;

// The registered classes of the drawn collision and physics instances, in the order the program registers them (after
// the collision, physics and mesh classes), ended by null. Only the program's start-up table registers them
// (ClassRegistry::RegisterClasses); tests create each by name.
extern ClassDescriptor* const kMeshCollisionClasses[];

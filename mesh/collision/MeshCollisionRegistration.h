#pragma once

class ClassDescriptor;

// The registered classes of the drawn collision and physics instances, in the order they are registered (after the
// collision, physics and mesh classes), ended by null. RegisterMeshCollision (mesh/collision/MeshCollisionLibrary.h)
// registers them; tests create each by name.
extern ClassDescriptor* const kMeshCollisionClasses[];

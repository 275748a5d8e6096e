#pragma once

class ClassDescriptor;

// The registered static mesh resources and level objects built on the static mesh base, in the order they are
// registered (after the mesh layer's own list, whose base classes they derive from), ended by null. RegisterMesh
// (mesh/MeshLibrary.h) registers them.
extern ClassDescriptor* const kStaticMeshClasses[];

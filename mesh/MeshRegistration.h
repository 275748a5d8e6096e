#pragma once

class ClassDescriptor;

// The registered classes of the mesh layer, with the cache messages the drawables answer to, in the order they are
// registered, ended by null. RegisterMesh (mesh/MeshLibrary.h) registers them.
extern ClassDescriptor* const kMeshClasses[];

#pragma once

class ClassDescriptor;

// The registered classes of the decals, the 2D shapes and the stencil shadow resources, in the order they are
// registered, ended by null. RegisterMesh (mesh/MeshLibrary.h) registers them.
extern ClassDescriptor* const kDecalClasses[];

#pragma once

class ClassDescriptor;

// The registered classes of the bone-linked meshes, ended by null. RegisterMeshLinked (mesh/linked/LinkedMeshLibrary.h)
// registers them.
extern ClassDescriptor* const kLinkedMeshClasses[];

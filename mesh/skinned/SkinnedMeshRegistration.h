#pragma once

class ClassDescriptor;

// The skinned mesh classes in registration order, null-terminated; RegisterMeshSkinned
// (mesh/skinned/SkinnedMeshLibrary.h) registers them.
extern ClassDescriptor* const kSkinnedMeshClasses[];

#pragma once

class ClassDescriptor;

// The skinned mesh classes in registration order, null-terminated.
extern ClassDescriptor* const kSkinnedMeshClasses[];

#pragma once

class ClassDescriptor;

// The registered classes of the bone-linked meshes, ended by null. Only the program's start-up table registers them.
extern ClassDescriptor* const kLinkedMeshClasses[];

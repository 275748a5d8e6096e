#pragma once

class ClassDescriptor;

// The registered classes of the decals, the 2D shapes and the stencil shadow resources, in the order the program
// registers them, ended by null. Only the program's start-up table registers them (ClassRegistry::RegisterClasses).
extern ClassDescriptor* const kDecalClasses[];

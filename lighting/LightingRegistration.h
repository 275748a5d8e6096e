#pragma once

class ClassDescriptor;

// The registered classes of the lighting layer, the lighting manager among them, in the order they are registered,
// ended by null. RegisterLighting (lighting/LightingLibrary.h) registers them.
extern ClassDescriptor* const kLightingClasses[];

#pragma once

class ClassDescriptor;

// The registered classes of the zones: zones, portals and occluders, ended by null. RegisterLighting
// (lighting/LightingLibrary.h) registers them.
extern ClassDescriptor* const kZoneClasses[];

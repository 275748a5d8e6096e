#pragma once

class ClassDescriptor;

// The registered classes of the zones: zones, portals and occluders, ended by null. Only the program's start-up table
// registers them (ClassRegistry::RegisterClasses).
extern ClassDescriptor* const kZoneClasses[];

#pragma once

class ClassDescriptor;

// The registered classes of the ragdolls, ended by null. Only the program's start-up table registers them
// (ClassRegistry::RegisterClasses); tests create each by name.
extern ClassDescriptor* const kRagdollClasses[];

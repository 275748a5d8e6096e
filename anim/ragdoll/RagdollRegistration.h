#pragma once

class ClassDescriptor;

// The registered classes of the ragdolls, ended by null. RegisterAnim (anim/AnimLibrary.h) registers them; tests create
// each by name.
extern ClassDescriptor* const kRagdollClasses[];

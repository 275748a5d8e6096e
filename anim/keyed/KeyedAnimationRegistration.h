#pragma once

class ClassDescriptor;

// The registered classes of the keyed object animations, ended by null; RegisterAnim (anim/AnimLibrary.h) registers
// them.
extern ClassDescriptor* const kKeyedAnimationClasses[];

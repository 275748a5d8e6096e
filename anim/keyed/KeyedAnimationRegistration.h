#pragma once

class ClassDescriptor;

// The registered classes of the keyed object animations, ended by null; the program's start-up table registers them.
extern ClassDescriptor* const kKeyedAnimationClasses[];

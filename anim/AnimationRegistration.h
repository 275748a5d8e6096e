#pragma once

class ClassDescriptor;

// The registered classes of the animation subsystem, in the order they are registered, ended by null: the resource
// classes, then the eight animation messages, which are thereby complete and can be made by name. RegisterAnim
// (anim/AnimLibrary.h) registers them; tests create each by name.
extern ClassDescriptor* const kAnimationClasses[];

#pragma once

class ClassDescriptor;

// The registered classes of the animation subsystem, in the order the program registers them, ended by null: the
// resource classes, then the eight animation messages, which are thereby complete and can be made by name. Only the
// program's start-up table registers them (ClassRegistry::RegisterClasses); tests create each by name.
extern ClassDescriptor* const kAnimationClasses[];

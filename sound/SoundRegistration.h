#pragma once

class ClassDescriptor;

// The registered classes of the sound layer, in the order they are registered, ended by null. RegisterSound
// (sound/SoundLibrary.h) registers them.
extern ClassDescriptor* const kSoundClasses[];

#pragma once

class ClassDescriptor;

// The registered classes of fonts and typefaces, in the order the program registers them (after the textures: Font
// derives from Texture), ended by null. Only the program's start-up table registers them.
extern ClassDescriptor* const kTextClasses[];

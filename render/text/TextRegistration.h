#pragma once

class ClassDescriptor;

// The registered classes of fonts and typefaces, in the order they are registered (after the textures: Font derives
// from Texture), ended by null. RegisterRender (render/RenderLibrary.h) registers them.
extern ClassDescriptor* const kTextClasses[];

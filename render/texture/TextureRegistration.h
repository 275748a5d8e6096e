#pragma once

class ClassDescriptor;

// The registered classes of the texture resources, in the order they are registered, ended by null. RegisterRender
// (render/RenderLibrary.h) registers them; tests create each by name.
extern ClassDescriptor* const kTextureClasses[];

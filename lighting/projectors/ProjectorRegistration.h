#pragma once

class ClassDescriptor;

// The registered projector classes, in the order they are registered (after the lighting classes), ended by null.
// RegisterLighting (lighting/LightingLibrary.h) registers them.
extern ClassDescriptor* const kProjectorClasses[];

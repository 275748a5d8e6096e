#pragma once

class ClassDescriptor;

// The registered projector classes, in the order the program registers them (after the lighting classes), ended by
// null. Only the program's start-up table registers them (ClassRegistry::RegisterClasses).
extern ClassDescriptor* const kProjectorClasses[];

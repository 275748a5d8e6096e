#pragma once

class ClassDescriptor;

// The registered classes of the rigid-body world, in the order they are registered, ended by null.
// RegisterCollisionPhysics (collision/physics/PhysicsLibrary.h) registers them; tests create each by name.
extern ClassDescriptor* const kPhysicsClasses[];

#pragma once

class ClassDescriptor;

// The registered classes of the collision layer, in the order they are registered, ended by null. RegisterCollision
// (collision/CollisionLibrary.h) registers them; tests create each by name.
extern ClassDescriptor* const kCollisionClasses[];

#pragma once

#include "base/containers/Counted.h"

class CollisionInstance;
class CollisionWorld;

// The sample room's collision as the data build packed it (its AABB tree, "appdir:collision/room.aabb"), placed at the
// origin and added to the world; null, with a line to standard error under the program's name, when the disc has none
// or it does not read. The caller removes it from the world when it is done.
Counted<CollisionInstance> LoadSampleRoomCollision(CollisionWorld& world, const char* program);
